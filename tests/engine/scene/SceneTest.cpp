/*
 * Runs the scene manager inside a real engine and checks box geometry, draw and step order, screen
 * pixels, animation frames and the Lua scene tables. The logging nodes and the logging GUI element
 * append to one shared g_log as the engine calls them, so a test compares the whole sequence of
 * entries with an expected list. SetUp empties that log, and a test empties it again between
 * passes it wants to judge apart. The engine must be made first in each test, because Scene,
 * Texture and DrawFrame all go through its instance.
 */
#include <lua.hpp>

#include <string>
#include <vector>

#include "GuiFixture.h"
#include "scene/SceneManager.h"
#include "scene/SceneNodes.h"
#include "tessel/core/ISprite.h"
#include "tessel/core/ITexture.h"

namespace {

// Outlives each fixture, so entries stay until somebody clears them.
std::vector<std::string> g_log;

// Nodes that note when they are drawn or stepped.
class LoggedTexture : public CTextureSceneNode {
public:
    LoggedTexture(CTQSceneManager* m, ISceneNode* p, const char* name, ITexture* t)
        : CTextureSceneNode(m, p, 0, t, CTQRect(0, 0, 0, 0)), m_tag(name) {}
    void Draw() override {
        // Logged ahead of the base call, so whatever the base draw causes to be drawn is noted
        // after this node.
        g_log.push_back(m_tag);
        CTextureSceneNode::Draw();
    }
    void OnAnimate(float time, uint32_t now) override {
        // The prefix keeps steps apart from draws, which log the bare tag.
        g_log.push_back(std::string("step ") + m_tag);
        CTextureSceneNode::OnAnimate(time, now);
    }
    std::string m_tag;
};

class LoggedSprite : public CSpriteSceneNode {
public:
    LoggedSprite(CTQSceneManager* m, ISceneNode* p, const char* name, ISprite* s)
        : CSpriteSceneNode(m, p, 0, s), m_tag(name) {}
    void Draw() override {
        g_log.push_back(m_tag);
        CSpriteSceneNode::Draw();
    }
    std::string m_tag;
};

class LoggedText : public CTextSceneNode {
public:
    LoggedText(CTQSceneManager* m, ISceneNode* p, const char* name)
        : CTextSceneNode(m, p, 0, u"t", nullptr, CTQColor()), m_tag(name) {}
    // Leaves out the base draw, unlike the texture and sprite versions: the node leaves an entry
    // but paints nothing, which is enough where only the log is compared.
    void Draw() override { g_log.push_back(m_tag); }
    std::string m_tag;
};

// Its entries are fixed texts without a tag, so two of these in one test could not be told apart.
class LoggedElement : public IGUIElement {
public:
    LoggedElement(IGUIEnvironment* env, IGUIElement* parent)
        : IGUIElement(1, CTQRect(0, 0, 5, 5), env, parent) {}
    void Draw() override {
        g_log.push_back("gui draw");
        IGUIElement::Draw();
    }
    void Update(float time, uint32_t ms) override {
        g_log.push_back("gui step");
        IGUIElement::Update(time, ms);
    }
};

// Hangs a logged node under a parent; the parent keeps it.
template <class T, class... A> T* Hang(A... args) {
    // T has to be named by the caller, since it cannot be deduced. The constructor attaches the
    // node to the parent among the arguments, and Drop then gives up the creator's reference. The
    // result is therefore borrowed: it is good only while the parent holds the node, and it must
    // not be dropped again.
    T* n = new T(args...);
    n->Drop();
    return n;
}

class SceneTest : public GuiFixture {
protected:
    void SetUp() override {
        GuiFixture::SetUp();
        g_log.clear();
    }
    CTQSceneManager* Scene() {
        // The cast is unchecked and passes a null manager through as null, which the first test
        // rules out before using it.
        return static_cast<CTQSceneManager*>(CTQEngineImpl::Instance()->GetSceneManager());
    }
    // The caller owns a reference to the new texture and drops it at the end of the test.
    ITexture* Texture() { return CTQEngineImpl::Instance()->TextureCreate(4, 4); }
    void DrawFrame() {
        CTQEngineImpl* engine = CTQEngineImpl::Instance();
        // A failed ASSERT leaves only this helper: the test is marked as failed, but the calling
        // test body runs on after DrawFrame.
        ASSERT_TRUE(engine->BeginScene(nullptr));
        engine->Render();
        engine->EndScene();
    }
};

TEST_F(SceneTest, ChildrenArePlacedFromTheParentsBoxCorner) {
    REQUIRE_GUI(MakeEngine());
    CTQSceneManager* s = Scene();
    ASSERT_NE(s, nullptr);
    ISceneNode* parent = s->AddEmptySceneNode(CTQRect(100, 50, 140, 90), nullptr, 1);
    ISceneNode* child = s->AddEmptySceneNode(CTQRect(10, 10, 20, 20), parent, 2);
    // The child's rectangle counts from the parent's corner at (100, 50), so 10,10,20,20 becomes
    // 110,60,120,70 on the screen.
    EXPECT_EQ(child->GetBoundingBox().x1, 110);
    EXPECT_EQ(child->GetBoundingBox().y1, 60);
    EXPECT_EQ(child->GetBoundingBox().x2, 120);
    EXPECT_EQ(child->GetBoundingBox().y2, 70);
    // One reference means that the tree is the only owner: a node from an Add call is borrowed and
    // needs no Drop, unlike one made with new.
    EXPECT_EQ(child->GetReferenceCount(), 1);
    // Moving the parent carries the child.
    parent->Move(5, 0);
    EXPECT_EQ(child->GetBoundingBox().x1, 115);
    // SetPosition puts the box centre on the point.
    child->SetPosition(200, 200);
    // The box keeps its size of 10, so each side lies 5 from the point: left is 200 - 5 and bottom
    // is 200 + 5.
    EXPECT_EQ(child->GetBoundingBox().x1, 195);
    EXPECT_EQ(child->GetBoundingBox().y2, 205);
    // SetRect writes only the absolute corners.
    child->SetRect(CTQRect(0, 0, 30, 30));
    // Corner 2 is the bottom right one, and corner 0 the top left.
    EXPECT_EQ(child->GetAbsoluteCorners()[2].x, 30);
    // Still the value that SetPosition left: the box's left edge at 195, less the parent's left
    // edge, which is 105 after the move, gives 90. Had SetRect updated the relative corners too,
    // this would differ.
    EXPECT_EQ(child->GetRelativeCorners()[0].x, 200 - 5 - 105);
    // The left and top edges belong to the box and the right edge does not, so x = 30 lies outside
    // a box from 0 to 30.
    EXPECT_TRUE(child->IsPointInside(0, 0));
    EXPECT_FALSE(child->IsPointInside(30, 10));
    // Turned by 90 degrees about its centre, a square keeps its box.
    ISceneNode* sq = s->AddEmptySceneNode(CTQRect(0, 0, 10, 10), nullptr, 3);
    sq->Rotate(3.14159265f / 2);
    // Corner 0 starts at (0, 0), which is (-5, -5) from the centre. The turn takes it to (5, -5),
    // which is (10, 0) on the screen. The tolerance allows for the rounding of pi and the float
    // sine and cosine.
    EXPECT_NEAR(sq->GetAbsoluteCorners()[0].x, 10, 1e-4);
    EXPECT_NEAR(sq->GetAbsoluteCorners()[0].y, 0, 1e-4);
    // Neither a node nor its descendant can become its own child.
    EXPECT_FALSE(child->AddChild(parent));
    EXPECT_FALSE(child->AddChild(child));
}

TEST_F(SceneTest, PassesCullingAndTheDeletionQueue) {
    REQUIRE_GUI(MakeEngine());
    CTQSceneManager* s = Scene();
    ITexture* t = Texture();
    ISprite* sp = CTQEngineImpl::Instance()->SpriteCreate(t, 0, 0, 4, 4);
    // Tree order: text, texture (with a child), sprite (with a child).
    Hang<LoggedText>(s, s->GetRoot(), "text");
    auto* tex = Hang<LoggedTexture>(s, s->GetRoot(), "texture", t);
    Hang<LoggedTexture>(s, tex, "under texture", t);
    auto* spr = Hang<LoggedSprite>(s, s->GetRoot(), "sprite", sp);
    auto* under = Hang<LoggedTexture>(s, spr, "under sprite", t);
    auto* hidden = Hang<LoggedTexture>(s, s->GetRoot(), "hidden", t);
    hidden->SetVisible(false);
    // Queued before the frame, yet still expected in that frame's log: the queue is emptied after
    // the drawing, so a node may be queued while others still use it during the pass.
    s->AddToDeletionQueue(under);
    DrawFrame();
    // "under texture" is absent because a texture node's children are not drawn, while a sprite's
    // child follows its parent directly. "hidden" is absent because it is not visible.
    EXPECT_EQ(g_log, (std::vector<std::string>{"texture", "sprite", "under sprite", "text"}));
    // By the end of the first frame the queued node has left its parent, so the second frame's log
    // lacks it.
    EXPECT_TRUE(spr->GetChildren().empty());
    g_log.clear();
    DrawFrame();
    EXPECT_EQ(g_log, (std::vector<std::string>{"texture", "sprite", "text"}));
    sp->Drop();
    t->Drop();
}

TEST_F(SceneTest, TheEngineStepsAndDrawsTheSceneBeforeTheGUI) {
    REQUIRE_GUI(MakeEngine());
    ITexture* t = Texture();
    Hang<LoggedTexture>(Scene(), Scene()->GetRoot(), "scene", t);
    Hang<LoggedElement>(m_env, Root());
    // A step of zero time still reaches both the scene and the GUI. Nothing is drawn by it, as the
    // log below shows.
    CTQEngineImpl::Instance()->Update(0.0f);
    EXPECT_EQ(g_log, (std::vector<std::string>{"step scene", "gui step"}));
    g_log.clear();
    DrawFrame();
    // The other half of the split: drawing a frame adds no "step" entries.
    EXPECT_EQ(g_log, (std::vector<std::string>{"scene", "gui draw"}));
    t->Drop();
}

// On the GL device: a white texture node tinted red by its colour, a child
// of it that is not drawn, and a sprite node's child that is.
TEST_F(SceneTest, TexturesTintedAndCulledOnTheScreen) {
    REQUIRE_GUI(MakeEngine(false, 160, 120));
    CTQEngineImpl* engine = CTQEngineImpl::Instance();
    ITexture* t = engine->TextureCreate(8, 8);
    // One opaque white pixel for each of the 8 x 8 texels. White times a tint is the tint itself,
    // so the expected colours are exact.
    std::vector<unsigned> white(64, 0xFFFFFFFFu);
    ASSERT_TRUE(t->SetRows(8, 8, white.data()));
    CTQSceneManager* s = Scene();
    ISceneNode* tex = s->AddTextureSceneNode(t, CTQRect(10, 10, 50, 50), CTQRect(0, 0, 0, 0), nullptr, 1);
    // The bytes run alpha, red, green, blue, so this is opaque red.
    tex->SetNodeColor(0xFFFF0000u);
    s->AddTextureSceneNode(t, CTQRect(50, 0, 70, 20), CTQRect(0, 0, 0, 0), tex, 2); // at (60, 10): not drawn
    ISprite* sp = engine->SpriteCreate(t, 0, 0, 8, 8);
    ISceneNode* spr = s->AddSpriteSceneNode(sp, CTQRect(100, 10, 120, 30), nullptr, 3);
    s->AddTextureSceneNode(t, CTQRect(0, 40, 20, 60), CTQRect(0, 0, 0, 0), spr, 4); // at (100, 50): drawn
    // Pixels that no node covers keep this black, which the checks below rely on.
    engine->Clear(0xFF000000u);
    DrawFrame();
    std::vector<uint32_t> p;
    int w = 0, h = 0;
    ASSERT_TRUE(engine->GetDevice()->ReadBackBuffer(p, w, h));
    // Rows follow one another, so (30, 30) on a 160 wide buffer is element 30 * 160 + 30 = 4830.
    // The mask drops the top byte, which makes the opaque black of the clear read as 0. The lambda
    // holds p and w by reference and needs the read above to have filled them.
    auto at = [&](int x, int y) { return p[static_cast<size_t>(y) * w + x] & 0xFFFFFFu; };
    EXPECT_EQ(at(30, 30), 0xFF0000u);
    // The child would cover x from 60 to 80 and y from 10 to 30, beside its parent and not over
    // it, so black here means that it was not drawn.
    EXPECT_EQ(at(65, 15), 0u);
    EXPECT_EQ(at(110, 20), 0xFFFFFFu);
    EXPECT_EQ(at(110, 60), 0xFFFFFFu);
    EXPECT_EQ(at(5, 5), 0u);
    sp->Drop();
    t->Drop();
}

// A 4 x 4 sheet of empty frames with one sequence "s".
IAnimation* Sheet(int start, int count, int dir, int mode, const std::string& custom = "") {
    std::string script = "SPRITE_ANIM = { ANIM_IMAGETYPE = 0, ANIM_COLS = 4, ANIM_ROWS = 4, "
                         "ANIM_TEXTURE = \"missing.png\", ANIM_LIST = { { ANIM_NAME = \"s\", ANIM_MODE = " +
                         std::to_string(mode) + ", ANIM_DIR = " + std::to_string(dir) +
                         ", ANIM_SPEED = 10, ANIM_STARTFRAME = " + std::to_string(start) +
                         ", ANIM_FRAMECOUNT = " + std::to_string(count) + ", ANIM_CUSTOMFRAME = \"" + custom +
                         "\" } } }";
    return CTQEngineImpl::Instance()->AnimationCreateScript(u"sheet", script.data(),
                                                            static_cast<unsigned>(script.size()));
}

// Stands in as an end listener, so its count is the number of times a node reported the end of its
// sequence.
class CountEnds : public ISceneNodeAnimator {
public:
    void AnimateNode(ISceneNode*, uint32_t) override { ++ends; }
    int ends = 0;
};

TEST_F(SceneTest, AnimationNodesStepByDirectionAndMode) {
    REQUIRE_GUI(MakeEngine());
    // The first entry of frames is what Play shows before any pass; each further entry takes one
    // pass, so the list's length also sets how many steps are run.
    struct Case {
        const char* name;
        int start, count, dir, mode;
        std::string custom;
        std::vector<int> frames;
        int ends;
    };
    // Ping-pong reports an end at each turn, at 3 and at 0, hence 2. "rows up" goes back 4 a step,
    // 12, 8, 4, then starts over. The custom case takes its frames from the list instead of the
    // start frame. "stop" rests on its last frame and reports once, however many passes follow.
    const Case cases[] = {
        {"ping-pong", 0, 4, ANIM_DIR_RIGHT, ANIM_MODE_PINGPONG, "", {0, 1, 2, 3, 2, 1, 0, 1}, 2},
        {"backward loop", 3, 4, ANIM_DIR_LEFT, ANIM_MODE_LOOP, "", {3, 2, 1, 0, 3, 2}, 1},
        {"rows up", 12, 3, ANIM_DIR_UP, ANIM_MODE_LOOP, "", {12, 8, 4, 12}, 1},
        {"rows down", 1, 2, ANIM_DIR_DOWN, ANIM_MODE_LOOP, "", {1, 5, 1}, 1},
        {"custom loop", 0, 3, ANIM_DIR_CUSTOM, ANIM_MODE_LOOP, "9,4,7", {9, 4, 7, 9, 4}, 1},
        {"stop", 0, 2, ANIM_DIR_RIGHT, ANIM_MODE_STOP, "", {0, 1, 1, 1}, 1},
    };
    for (const Case& c : cases) {
        IAnimation* a = Sheet(c.start, c.count, c.dir, c.mode, c.custom);
        ASSERT_NE(a, nullptr);
        auto* n = static_cast<CAnimSceneNode*>(Scene()->AddAnimSceneNode(a, CTQRect(0, 0, 8, 8), nullptr, 0));
        auto* ends = new CountEnds;
        n->SetEndListener(ends);
        // The node keeps the listener from here on, so the pointer stays usable only until the
        // node lets go of it.
        ends->Drop();
        ASSERT_TRUE(n->SetCurrentAnim(u"s"));
        n->Play();
        std::vector<int> seen{n->GetCurrentFrame()};
        // Play clears the clock, so the first pass steps at once; a pass
        // before the period has gone by does not step.
        uint32_t now = 1000;
        for (size_t i = 1; i < c.frames.size(); ++i) {
            n->OnAnimate(0.0f, now);
            seen.push_back(n->GetCurrentFrame());
            // Only 5 after a step, within the period of 10. The frame is not recorded here, but an
            // early step would shift the next recorded one.
            n->OnAnimate(0.0f, now + 5);
            now += 10;
        }
        EXPECT_EQ(seen, c.frames) << c.name;
        EXPECT_EQ(ends->ends, c.ends) << c.name;
        // Comes after the checks because the node holds the listener's remaining reference: ends
        // must not be read once the node is gone.
        n->Remove();
    }
}

// The TQScene tables: live nodes work; nil, forged, stale and wrong-type
// handles (a GUI element, a texture, a non-animation node) do nothing and the
// single results read false or 0.
TEST_F(SceneTest, SceneTablesAndBadHandles) {
    REQUIRE_GUI(MakeEngine());
    // A new state has no libraries, and none are opened here, so the script's assert, pairs and
    // pcall have to come from RegisterScript.
    lua_State* L = luaL_newstate();
    CTQEngineImpl::Instance()->RegisterScript(L);
    // Rectangles in the script are x, y, width, height, unlike CTQRect's corners, and corners[3]
    // is corner 2 in C++. SetRGB takes alpha first, and 4294901760 is 0xFFFF0000. The nested loops
    // call the functions with one to six bad arguments, then with one bad argument after good
    // ones; pcall swallows Lua errors, as the point is to survive. A select count of 0 means no
    // result at all, not a nil. Adding a function to a table changes the counts asserted at the
    // top.
    const char* script = R"(
        function count(t) local n = 0 for _ in pairs(t) do n = n + 1 end return n end
        assert(count(TQScene) == 10 and count(TQScene.Node) == 20 and count(TQScene.AnimNode) == 8)
        local tex = TQEngine.TextureCreate(4, 4)
        local g = TQScene.AddEmptySceneNode("100,50,40,40", nil, 1)
        assert(g.Type == "SceneNode" or g.Type == "CEmptySceneNode")
        local t = TQScene.AddTextureSceneNode(tex, "10,10,10,10", nil, g, 2)
        assert(t.Type == "CTextureSceneNode")
        local x1, y1, x2, y2 = TQScene.Node.GetBoundBox(t)
        assert(x1 == 110 and y1 == 60 and x2 == 120 and y2 == 70)
        local x, y, w, h = TQScene.Node.GetRect(t)
        assert(x == 110 and w == 10)
        local corners = TQScene.Node.GetAbsolute(t)
        assert(#corners == 4 and corners[3].X == 120 and corners[3].Y == 70)
        assert(TQScene.Node.GetRelative(t)[1].X == 10)
        assert(TQScene.Node.SetRGB(t, 255, 255, 0, 0) == 4294901760)
        assert(TQScene.Node.IsPointInside(t, 110, 60) == true)
        TQScene.Node.SetPosition(t, 0, 0)
        assert(TQScene.Node.IsPointInside(t, 0, 0) == true)
        assert(TQScene.AddSpriteNode(nil, "0,0,1,1", nil, 3) == nil)
        assert(TQScene.AddAnimSceneNode(tex, "0,0,1,1", nil, 3) == nil)
        -- a parent that names no node creates nothing
        assert(TQScene.AddEmptySceneNode("0,0,1,1", {Pointer = 12345}, 3) == nil)
        local txt = TQScene.AddTextSceneNode("hi", "0,0,40,20", nil, "255,255,255,255", nil, 4)
        assert(txt.Type == "CTextSceneNode")
        local stale = TQScene.AddEmptySceneNode("0,0,1,1", nil, 5)
        TQScene.Node.Remove(stale)
        assert(TQScene.Node.RemoveChild(g, t) == true and TQScene.Node.RemoveChild(g, t) == false)
        local button = TQGUI.BTN.DYTAddButton(nil, 9, "0,0,5,5")
        bad = { false, 0, -1, 0/0, "text", {}, {Pointer = 12345}, stale, tex, button,
                {Pointer = tex.Pointer, Type = "SceneNode"}, {Pointer = button.Pointer, Type = "SceneNode"} }
        for _, tbl in ipairs({TQScene, TQScene.Node, TQScene.AnimNode}) do
            for name, f in pairs(tbl) do
                if type(f) == "function" and name ~= "RemoveAllNode" then
                    for _, b in ipairs(bad) do
                        for n = 1, 6 do
                            local args = {}
                            for i = 1, n do args[i] = b end
                            pcall(f, unpack(args, 1, n))
                            local mixed = {g, 1, 1, 1, 1, 1}
                            mixed[n] = b
                            pcall(f, unpack(mixed, 1, n))
                        end
                    end
                end
            end
        end
        for _, h in ipairs({stale, {Pointer = 12345}, tex, button, nil}) do
            assert(TQScene.Node.IsPointInside(h, 0, 0) == false)
            assert(TQScene.Node.RemoveChild(h, g) == false)
            assert(TQScene.Node.GetPixel(h, 0, 0) == 0)
            assert(select('#', TQScene.Node.GetBoundBox(h)) == 0)
            assert(select('#', TQScene.Node.GetAbsolute(h)) == 0)
            assert(select('#', TQScene.Node.SetRGB(h, 1, 2, 3, 4)) == 0)
        end
        -- animation functions take only animation nodes
        TQScene.AnimNode.Play(g)
        TQScene.RemoveAllNode()
        assert(TQScene.Node.IsPointInside(g, 110, 60) == false)
    )";
    // A failed assert in the script ends it with a nonzero result and leaves its message on top of
    // the stack.
    ASSERT_EQ(luaL_dostring(L, script), 0) << lua_tostring(L, -1);
    EXPECT_TRUE(Scene()->GetRoot()->GetChildren().empty());
    lua_close(L);
}

} // namespace
