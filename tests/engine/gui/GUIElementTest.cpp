/*
 * Checks the element tree: moving children, searching, hit testing, placement, per-frame updates,
 * event bubbling, destruction and loading from a skin table. Each test builds probes below the
 * root of a newly made environment, changes the tree, then compares lists, rectangles or counters
 * with exact values. The tree owns the elements and the raw pointers here are borrowed, so an
 * element that is taken out may be gone at once.
 */
#include <lua.hpp>

#include <cstring>
#include <stdexcept>

#include "GuiFixture.h"
#include "tessel/core/ObjectRegistry.h"
#include "tessel/gui/IGUIFont.h"
#include "tessel/resources/TQScriptFile.h"

namespace {

class GUIElementTest : public GuiFixture {
protected:
    void SetUp() override {
        GuiFixture::SetUp();
        REQUIRE_GUI(MakeEngine());
    }
};

TEST_F(GUIElementTest, ChildrenMoveBetweenParentsAndKeepTheirOrder) {
    Probe* a = MakeProbe(1, CTQRect(0, 0, 100, 100));
    Probe* b = MakeProbe(2, CTQRect(0, 0, 100, 100));
    Probe* c1 = MakeProbe(11, CTQRect(0, 0, 10, 10), a);
    Probe* c2 = MakeProbe(12, CTQRect(0, 0, 10, 10), a);
    Probe* c3 = MakeProbe(13, CTQRect(0, 0, 10, 10), a);
    // The 1 is the parent's own reference. MakeProbe leaves none with the test, so there is
    // nothing to drop.
    EXPECT_EQ(c1->GetReferenceCount(), 1);

    // Moving to another parent: out of the old list, appended, same count.
    EXPECT_TRUE(b->AddChild(c2));
    EXPECT_EQ(c2->GetParent(), b);
    EXPECT_EQ(a->GetChildren(), (std::vector<IGUIElement*>{c1, c3}));
    EXPECT_EQ(c2->GetReferenceCount(), 1);

    // Layers count from 1 in list order, and 0 means not a child: c2 now belongs to b.
    EXPECT_EQ(a->GetElemLayer(c1), 1);
    EXPECT_EQ(a->GetElemLayer(c2), 0);
    EXPECT_FALSE(a->BringToUp(c3));   // already last
    EXPECT_FALSE(a->BringToDown(c1)); // already first
    EXPECT_EQ(a->GetChildren(), (std::vector<IGUIElement*>{c1, c3}));
    EXPECT_TRUE(a->BringToBottom(c3));
    EXPECT_EQ(a->GetChildren(), (std::vector<IGUIElement*>{c3, c1}));
    EXPECT_TRUE(a->BringToTrail(c3));
    EXPECT_EQ(a->GetChildren(), (std::vector<IGUIElement*>{c1, c3}));

    // An anchor of another parent: nothing changes.
    EXPECT_FALSE(a->InsertChild(c2, c1));
    EXPECT_EQ(c1->GetParent(), a);
    // The first argument is the anchor, and the element goes in right behind it: c2 leaves b and
    // lands between c1 and c3.
    EXPECT_TRUE(a->InsertChild(c1, c2));
    EXPECT_EQ(a->GetChildren(), (std::vector<IGUIElement*>{c1, c2, c3}));

    // No loops: an element cannot go below itself or below a descendant, and
    // the root below nothing.
    EXPECT_FALSE(c1->AddChild(a));
    EXPECT_FALSE(a->AddChild(a));
    EXPECT_FALSE(c1->AddChild(Root()));
    EXPECT_FALSE(c1->InsertChild(nullptr, a));
    EXPECT_EQ(a->GetParent(), Root());
}

TEST_F(GUIElementTest, SearchesByIdDirectOrDepthFirst) {
    Probe* a = MakeProbe(1, CTQRect(0, 0, 10, 10));
    Probe* deep = MakeProbe(5, CTQRect(0, 0, 10, 10), a);
    Probe* later = MakeProbe(5, CTQRect(0, 0, 10, 10));
    // Both deep and later have ID 5. The direct search sees only the root's own children, so it
    // passes over deep, which lies below a.
    EXPECT_EQ(Root()->GetElementFromId(5, false), later);
    EXPECT_EQ(Root()->GetElementFromId(5, true), deep); // the subtree right after its element
    EXPECT_EQ(Root()->GetElementFromId(99, true), nullptr);
    EXPECT_TRUE(Root()->IsExist(deep));
    EXPECT_FALSE(a->IsExist(later));
}

TEST_F(GUIElementTest, HitTesting) {
    Probe* back = MakeProbe(1, CTQRect(0, 0, 100, 100));
    Probe* front = MakeProbe(2, CTQRect(50, 50, 150, 150));
    Probe* child = MakeProbe(3, CTQRect(0, 0, 20, 20), back);
    EXPECT_EQ(Root()->GetElementFromPoint(CTQVector(60, 60)), front); // the topmost
    EXPECT_EQ(Root()->GetElementFromPoint(CTQVector(10, 10)), child);
    // Rectangles are half open: child covers x 0 to 19, so x = 20 falls through to back. The next
    // two checks pin back's own edges at 100.
    EXPECT_EQ(Root()->GetElementFromPoint(CTQVector(20, 10)), back); // right edge is outside
    EXPECT_FALSE(back->IsPointInside(CTQVector(100, 5)));
    EXPECT_FALSE(back->IsPointInside(CTQVector(5, 100)));
    back->SetVisible(false);
    EXPECT_EQ(Root()->GetElementFromPoint(CTQVector(10, 10)), Root()); // not its visible child
    back->SetVisible(true);
    back->SetEnable(false);
    EXPECT_EQ(Root()->GetElementFromPoint(CTQVector(30, 30)), back); // disabled still hit
}

TEST_F(GUIElementTest, PlacementFollowsTheParent) {
    Probe* parent = MakeProbe(1, CTQRect(40, 30, 140, 130));
    // Given exactly the parent's rectangle, the child still lies inside it.
    Probe* page = MakeProbe(2, CTQRect(40, 30, 140, 130), parent);
    EXPECT_EQ(page->GetAbsoluteRect().x1, 80);
    EXPECT_EQ(page->GetAbsoluteRect().y1, 60);
    Probe* child = MakeProbe(3, CTQRect(10, 10, 20, 20), parent);
    Probe* grandchild = MakeProbe(4, CTQRect(1, 1, 2, 2), child);
    Probe* deepest = MakeProbe(6, CTQRect(0, 0, 1, 1), grandchild);
    EXPECT_EQ(grandchild->GetAbsoluteRect().x1, 51);

    // Move takes a distance: parent goes from (40, 30) to (45, 37), so child lands at 45 + 10 = 55
    // and 37 + 10 = 47.
    parent->Move(5, 7);
    EXPECT_EQ(child->GetAbsoluteRect().x1, 55);
    EXPECT_EQ(child->GetAbsoluteRect().y1, 47);
    EXPECT_EQ(child->GetRelativeRect().x1, 10); // still its offset from the parent
    EXPECT_EQ(grandchild->GetAbsoluteRect().x1, 56);

    parent->MoveTo(0, 0);
    EXPECT_EQ(parent->GetRelativeRect().x1, 0);
    EXPECT_EQ(child->GetAbsoluteRect().x1, 10);
    EXPECT_EQ(grandchild->GetAbsoluteRect().y1, 11);
    child->MoveTo(20, 20);
    EXPECT_EQ(child->GetAbsoluteRect().x1, 20);
    EXPECT_EQ(child->GetAbsoluteRect().x2, 30);
    EXPECT_EQ(grandchild->GetAbsoluteRect().x1, 21);

    // The zoom is a number of pixels per edge, not a factor: child's 20 to 30 becomes 18 to 32,
    // and grandchild's 21 to 22 becomes 19 to 24.
    child->SetZoom(2);
    EXPECT_EQ(child->GetAbsoluteRect().x1, 18);
    EXPECT_EQ(child->GetAbsoluteRect().x2, 32);
    EXPECT_EQ(grandchild->GetAbsoluteRect().x1, 19); // the direct child grows too
    EXPECT_EQ(grandchild->GetAbsoluteRect().x2, 24);
    EXPECT_EQ(deepest->GetAbsoluteRect().x1, 21); // one level only
    EXPECT_EQ(deepest->GetAbsoluteRect().x2, 22);

    Probe* centred = MakeProbe(5, CTQRect(0, 0, 20, 10), parent);
    centred->CenterParent();
    EXPECT_EQ(centred->GetRelativeRect().x1, 40);
    EXPECT_EQ(centred->GetRelativeRect().y1, 45);
}

TEST_F(GUIElementTest, UpdateRunsEveryElementOncePerFrame) {
    // A chain twelve deep: each element once, not 2^depth times.
    std::vector<Probe*> chain;
    IGUIElement* parent = Root();
    for (int i = 0; i < 12; ++i) {
        chain.push_back(MakeProbe(i, CTQRect(0, 0, 10, 10), parent));
        parent = chain.back();
    }
    // A disabled link in the middle must not cut the elements below it off from the update.
    chain[3]->SetEnable(false);
    m_env->Update(0.0f);
    for (Probe* p : chain)
        EXPECT_EQ(p->updates, 1);
}

TEST_F(GUIElementTest, UpdateSurvivesAnElementRemovingItselfItsParentOrASibling) {
    Probe* parent = MakeProbe(1, CTQRect(0, 0, 100, 100));
    Probe* first = MakeProbe(2, CTQRect(0, 0, 10, 10), parent);
    Probe* second = MakeProbe(3, CTQRect(0, 0, 10, 10), parent);
    Probe* third = MakeProbe(4, CTQRect(0, 0, 10, 10), parent);
    // Counted in a local variable: third may be destroyed before the check, and then its own
    // counter could not be read.
    int thirdUpdates = 0;
    third->onUpdate = [&] { ++thirdUpdates; };
    // The handler is stored in first, and only the tree holds first. After first->Remove() the
    // remaining lines still read their captures, so the update has to hold first until the handler
    // returns. third goes before parent, because removing parent releases what is still below it.
    first->onUpdate = [&] {
        first->Remove();  // itself
        third->Remove();  // a sibling not yet updated: skipped
        parent->Remove(); // its parent, with the rest of the subtree
    };
    m_env->Update(0.0f);
    EXPECT_EQ(thirdUpdates, 0);
    EXPECT_TRUE(Root()->GetChildren().empty());

    // Throwing children are logged and their siblings still updated.
    Probe* thrower = MakeProbe(5, CTQRect(0, 0, 10, 10));
    Probe* after = MakeProbe(6, CTQRect(0, 0, 10, 10));
    thrower->onUpdate = [] { throw std::runtime_error("boom"); };
    m_env->Update(0.0f);
    EXPECT_EQ(after->updates, 1);
    (void)second;
}

TEST_F(GUIElementTest, EventsBubbleToTheHostExceptMouseAndTheRootsOwn) {
    Probe* parent = MakeProbe(1, CTQRect(0, 0, 100, 100));
    Probe* child = MakeProbe(2, CTQRect(0, 0, 10, 10), parent);
    child->OnEvent(tessel::gui::MakeGuiEvent(child, nullptr, EGET_BUTTON_LUP));
    EXPECT_EQ(parent->GuiEvents(EGET_BUTTON_LUP), 1);
    ASSERT_EQ(m_host_receiver.events.size(), 1u);
    EXPECT_EQ(m_host_receiver.events[0].gui.caller, child);

    InputEvent mouse{};
    mouse.type = EET_MOUSE_INPUT_EVENT;
    EXPECT_FALSE(child->OnEvent(mouse));
    EXPECT_FALSE(Root()->OnEvent(tessel::gui::MakeGuiEvent(Root(), nullptr, EGET_BUTTON_LUP)));
    EXPECT_EQ(m_host_receiver.events.size(), 1u);

    // A handler that removes the parent the event is passing through.
    m_host_receiver.onEvent = [&](const InputEvent&) {
        parent->Remove();
        return true;
    };
    // Removing parent releases its reference to child, so the test takes one of its own to be able
    // to read child after the call.
    child->Grab();
    EXPECT_TRUE(child->OnEvent(tessel::gui::MakeGuiEvent(child, nullptr, EGET_BUTTON_LDOWN)));
    EXPECT_EQ(child->GetParent(), nullptr); // its parent went, the child is still held
    child->Drop();
}

TEST_F(GUIElementTest, DestructionReleasesTheSubtreeAndTheHandles) {
    Probe* parent = MakeProbe(1, CTQRect(0, 0, 100, 100));
    Probe* child = MakeProbe(2, CTQRect(0, 0, 10, 10), parent);
    // A handle is the address of the IGUIElement part as a number, hence the cast to that base
    // first; a probe's own address could differ.
    auto handle = reinterpret_cast<uintptr_t>(static_cast<IGUIElement*>(child));
    EXPECT_EQ(IGUIElement::FromHandle(handle), child);
    parent->Remove();
    EXPECT_EQ(IGUIElement::FromHandle(handle), nullptr);
}

TEST_F(GUIElementTest, LoadAttributesReadsTheSkinTable) {
    const char* skin = "T = { ID = 9, RECT = '5,6,40,20', TEXT = 'abc', COLOR = '255,255,0,0', "
                       "HOTCOLOR = '255,0,255,0', HALIGN = 0, PADDING = '3,4', FONT = 'DEFAULT_EFONT_9' }\n"
                       "U = { SIZE = '30,10' }\n";
    CTQScriptFile* script =
        m_env->CreateSkinScript(u"skin", skin, static_cast<unsigned>(strlen(skin)), SCRIPTFILE_CHUNK);
    ASSERT_NE(script, nullptr);
    // LoadAttributes gets only a table name, so the script has to be the current one before the
    // call.
    m_env->SetSkinScript(script);
    Probe* e = MakeProbe(0, CTQRect(0, 0, 100, 100));
    e->LoadAttributes("T", false);
    EXPECT_EQ(e->GetID(), 9);
    // RECT reads as left, top, width, height: '5,6,40,20' starts at x 5 and is 40 wide, not 35.
    EXPECT_EQ(e->GetRelativeRect().x1, 5);
    EXPECT_EQ(e->GetAbsoluteSize().width, 40); // RECT's size kept without WIDTH/HEIGHT
    EXPECT_EQ(e->GetAbsoluteSize().height, 20);
    EXPECT_EQ(e->GetText(), u"abc");
    EXPECT_EQ(e->GetTextColor().GetHWColor(), 0xFFFF0000u);
    ASSERT_NE(e->GetStateColors(), nullptr);
    EXPECT_EQ(e->GetStateColors()->hot.GetHWColor(), 0xFF00FF00u);
    // A negative alpha marks a state colour that the table left out.
    EXPECT_LT(e->GetStateColors()->pressed.a, 0.0f); // not given
    EXPECT_EQ(e->GetHAlign(), 0);
    EXPECT_EQ(e->GetVAlign(), 2);
    EXPECT_EQ(e->GetTextPadding().height, 4);
    EXPECT_EQ(e->GetFont(), m_env->GetFont(u"DEFAULT_EFONT_9"));

    e->LoadAttributes("U", false);
    EXPECT_EQ(e->GetText(), u""); // a table without TEXT clears it
    EXPECT_EQ(e->GetAbsoluteSize().width, 30);
    // Without FONT the element returns to DEFAULT_EFONT_1 instead of keeping the font that T gave
    // it.
    EXPECT_EQ(e->GetFont(), m_env->GetFont(u"DEFAULT_EFONT_1"));
    e->LoadAttributes("NoSuchTable", false); // changes nothing
    EXPECT_EQ(e->GetAbsoluteSize().width, 30);
    // Each load, even of the missing table, has to pop what it pushed, or the Lua stack would grow
    // with every call.
    EXPECT_EQ(lua_gettop(script->GetLua()), 0);
}

} // namespace
