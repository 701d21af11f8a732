#include <gtest/gtest.h>

#include <vector>

#include "GuiFixture.h"
#include <string>

#include "gui/GUIAnimationImage.h"
#include "gui/GUIButton.h"
#include "gui/GUICheckBox.h"
#include "gui/GUIImage.h"
#include "gui/GUIImageList.h"
#include "tessel/core/ISprite.h"
#include "tessel/core/ITexture.h"

namespace {

class GUIPictureTest : public GuiFixture {
protected:
    // A texture whose columns are cut into equal cells of one colour each.
    ITexture* Stripes(const std::vector<uint32_t>& colours, int cellW, int cellH) {
        CTQEngineImpl* engine = CTQEngineImpl::Instance();
        int w = cellW * static_cast<int>(colours.size());
        ITexture* t = engine->TextureCreate(w, cellH);
        std::vector<unsigned> px(static_cast<size_t>(w) * cellH);
        for (int y = 0; y < cellH; ++y)
            for (int x = 0; x < w; ++x)
                px[static_cast<size_t>(y) * w + x] = colours[static_cast<size_t>(x / cellW)];
        EXPECT_TRUE(t->SetRows(w, cellH, px.data()));
        return t;
    }
    std::vector<uint32_t> Frame(int& w) {
        CTQEngineImpl* engine = CTQEngineImpl::Instance();
        engine->Clear(0xFF000000u);
        EXPECT_TRUE(engine->BeginScene(nullptr));
        m_env->Draw();
        engine->EndScene();
        std::vector<uint32_t> pixels;
        int h = 0;
        EXPECT_TRUE(engine->GetDevice()->ReadBackBuffer(pixels, w, h));
        return pixels;
    }
    static uint32_t At(const std::vector<uint32_t>& p, int w, int x, int y) {
        return p[static_cast<size_t>(y) * w + x] & 0xFFFFFFu;
    }
    template <class T> T* Make(const CTQRect& r, IGUIElement* parent = nullptr) {
        auto* e = new T(7, r, m_env, parent != nullptr ? parent : Root());
        e->Drop();
        return e;
    }
};

// ---- button events ----

TEST_F(GUIPictureTest, ButtonClicksReachTheParentOnlyWhenReleasedInside) {
    REQUIRE_GUI(MakeEngine());
    Probe* parent = MakeProbe(1, CTQRect(0, 0, 200, 200));
    auto* b = Make<CGUIButton>(CTQRect(10, 10, 60, 40), parent);
    EXPECT_FALSE(b->IsParentReceive());

    // Press and release inside: BUTTON_LDOWN then BUTTON_LUP; the button keeps
    // the raw mouse events from its parent.
    Mouse(EMIE_MOUSE_MOVED, 20, 20);
    EXPECT_TRUE(b->IsHovered());
    Mouse(EMIE_LMOUSE_PRESSED_DOWN, 20, 20);
    EXPECT_TRUE(b->IsPressed());
    EXPECT_TRUE(m_env->IsFocus(b));
    Mouse(EMIE_LMOUSE_LEFT_UP, 20, 20);
    EXPECT_FALSE(b->IsPressed());
    EXPECT_EQ(parent->GuiEvents(EGET_BUTTON_LDOWN), 1);
    EXPECT_EQ(parent->GuiEvents(EGET_BUTTON_LUP), 1);
    for (const InputEvent& e : parent->events)
        EXPECT_NE(e.type, EET_MOUSE_INPUT_EVENT);

    // Pressed inside, released outside: no click.
    Mouse(EMIE_LMOUSE_PRESSED_DOWN, 20, 20);
    Mouse(EMIE_MOUSE_MOVED, 150, 150);
    Mouse(EMIE_LMOUSE_LEFT_UP, 150, 150);
    EXPECT_FALSE(b->IsPressed());
    EXPECT_EQ(parent->GuiEvents(EGET_BUTTON_LDOWN), 2);
    EXPECT_EQ(parent->GuiEvents(EGET_BUTTON_LUP), 1);

    // A right click is told once, at its release, as BUTTON_RDOWN.
    Mouse(EMIE_MOUSE_MOVED, 20, 20);
    Mouse(EMIE_RMOUSE_PRESSED_DOWN, 20, 20);
    EXPECT_EQ(parent->GuiEvents(EGET_BUTTON_RDOWN), 0);
    Mouse(EMIE_RMOUSE_LEFT_UP, 20, 20);
    EXPECT_EQ(parent->GuiEvents(EGET_BUTTON_RDOWN), 1);
    EXPECT_EQ(parent->GuiEvents(EGET_BUTTON_LDOWN), 2);
    EXPECT_EQ(parent->GuiEvents(EGET_BUTTON_LUP), 1);

    // With parentReceive the parent is also given the raw press.
    b->SetParentReceive(true);
    parent->events.clear();
    Mouse(EMIE_LMOUSE_PRESSED_DOWN, 20, 20);
    int raw = 0;
    for (const InputEvent& e : parent->events)
        raw += e.type == EET_MOUSE_INPUT_EVENT ? 1 : 0;
    EXPECT_EQ(raw, 1);

    // A disabled button takes nothing.
    b->SetEnable(false);
    parent->events.clear();
    Mouse(EMIE_LMOUSE_PRESSED_DOWN, 20, 20);
    Mouse(EMIE_LMOUSE_LEFT_UP, 20, 20);
    EXPECT_EQ(parent->GuiEvents(EGET_BUTTON_LDOWN), 0);
    EXPECT_EQ(parent->GuiEvents(EGET_BUTTON_LUP), 0);
}

// A button on the root: its click goes up to the host program (the hall's
// lf_GUIEvent), raw mouse input does not.
TEST_F(GUIPictureTest, ButtonClicksOnTheRootReachTheHost) {
    REQUIRE_GUI(MakeEngine());
    auto* b = Make<CGUIButton>(CTQRect(10, 10, 60, 40));
    Mouse(EMIE_MOUSE_MOVED, 20, 20);
    Mouse(EMIE_LMOUSE_PRESSED_DOWN, 20, 20);
    Mouse(EMIE_LMOUSE_LEFT_UP, 20, 20);
    int clicks = 0, raw = 0;
    for (const InputEvent& e : m_host_receiver.events) {
        clicks += e.type == EET_GUI_EVENT && e.gui.guiKind == EGET_BUTTON_LUP && e.gui.caller == b ? 1 : 0;
        raw += e.type == EET_MOUSE_INPUT_EVENT ? 1 : 0;
    }
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(raw, 0);
}

TEST_F(GUIPictureTest, PushAndTabButtonsKeepTheirState) {
    REQUIRE_GUI(MakeEngine());
    auto* push = Make<CGUIButton>(CTQRect(10, 10, 60, 40));
    push->SetPushButton(true);
    auto* tab = Make<CGUIButton>(CTQRect(100, 10, 150, 40));
    tab->SetTabStyle(true);
    struct Step {
        float x;
        bool pushPressed, tabPressed;
    };
    // Press and release each, twice: the push button toggles, the tab stays pressed.
    const Step steps[] = {{20, true, false}, {120, true, true}, {20, false, true}, {120, false, true}};
    for (const Step& s : steps) {
        Mouse(EMIE_MOUSE_MOVED, s.x, 20);
        Mouse(EMIE_LMOUSE_PRESSED_DOWN, s.x, 20);
        Mouse(EMIE_LMOUSE_LEFT_UP, s.x, 20);
        EXPECT_EQ(push->IsPressed(), s.pushPressed) << s.x;
        EXPECT_EQ(tab->IsPressed(), s.tabPressed) << s.x;
    }
}

TEST_F(GUIPictureTest, ButtonStateColoursAndClickSoundWithoutSoundManager) {
    REQUIRE_GUI(MakeEngine());
    auto* b = Make<CGUIButton>(CTQRect(10, 10, 60, 40));
    b->SetBtnStateCor(CTQColor(1, 0, 0, 1), CTQColor(0, 1, 0, 1), CTQColor(0, 0, 1, 1));
    b->SetPressed(true);
    EXPECT_EQ(b->GetTextColor().GetHWColor(), 0xFF0000FFu);
    b->SetPressed(false);
    EXPECT_EQ(b->GetTextColor().GetHWColor(), 0xFFFF0000u);
    // Alpha 0 keeps the colour given before.
    b->SetBtnStateCor(CTQColor(1, 1, 1, 0), CTQColor(1, 1, 1, 0), CTQColor(1, 1, 1, 0));
    b->SetPressed(true);
    EXPECT_EQ(b->GetTextColor().GetHWColor(), 0xFF0000FFu);
    // The engine of these tests runs without sound: a click plays nothing and breaks nothing.
    b->SetSoundFile(u"click.wav");
    b->SetISound(true);
    EXPECT_FALSE(b->PlayClickSound());
    EXPECT_EQ(b->GetClickSoundsPlayed(), 0);
}

// Pictures added in some order take the looks in that order: hover first
// means the hover picture is the normal one.
TEST_F(GUIPictureTest, ButtonLooksFollowTheOrderOfAdding) {
    REQUIRE_GUI(MakeEngine());
    ITexture* t = Stripes({0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFF808080u}, 8, 8);
    auto* b = Make<CGUIButton>(CTQRect(0, 0, 8, 8));
    b->SetHoverImage(t, CTQRect(8, 0, 16, 8));
    b->SetNormalImage(t, CTQRect(0, 0, 8, 8));
    EXPECT_EQ(b->GetImageList()->GetImage(0)->GetClipRect().x1, 8);
    b->SetAllImage(t, 4);
    ASSERT_EQ(b->GetImageList()->GetCount(), 4);
    EXPECT_EQ(b->GetImageList()->GetImage(3)->GetClipRect().x1, 24);
    // Neither as high nor as wide as the button: nothing is cut.
    auto* big = Make<CGUIButton>(CTQRect(0, 0, 5, 5));
    big->SetAllImage(t, 4);
    EXPECT_EQ(big->GetImageList()->GetCount(), 0);
    b->SetAllImageEx(t, 2, CTQVector(16, 0));
    EXPECT_EQ(b->GetImageList()->GetCount(), 2);
    EXPECT_EQ(b->GetImageList()->GetImage(1)->GetClipRect().x1, 24);
    // Cells of zero size cut nothing (and divide by nothing).
    b->SetImageList(t, CTQSize(0, 0));
    EXPECT_EQ(b->GetImageList()->GetCount(), 0);
    t->Drop();
}

// ---- check box ----

TEST_F(GUIPictureTest, CheckBoxTogglesOnLeftPressOnly) {
    REQUIRE_GUI(MakeEngine());
    Probe* parent = MakeProbe(1, CTQRect(0, 0, 200, 200));
    auto* box = Make<CGUICheckBox>(CTQRect(10, 10, 30, 30), parent);
    Mouse(EMIE_MOUSE_MOVED, 15, 15);
    Mouse(EMIE_LMOUSE_PRESSED_DOWN, 15, 15);
    Mouse(EMIE_LMOUSE_LEFT_UP, 15, 15);
    EXPECT_TRUE(box->IsChecked());
    Mouse(EMIE_RMOUSE_PRESSED_DOWN, 15, 15);
    EXPECT_TRUE(box->IsChecked());
    Mouse(EMIE_LMOUSE_PRESSED_DOWN, 15, 15);
    EXPECT_FALSE(box->IsChecked());
    EXPECT_EQ(parent->GuiEvents(EGET_CHECKBOX_CHANGED), 2);
    // MoveTo puts the label 5 pixels right of the box, level with its top.
    box->MoveTo(50, 60);
    EXPECT_EQ(box->GetLabelRect().x1, 50 + 20 + 5);
    EXPECT_EQ(box->GetLabelRect().y1, 60);
}

// ---- image ----

TEST_F(GUIPictureTest, ImageDragsOnlyInsideItsDragRectangle) {
    REQUIRE_GUI(MakeEngine(true, 1200, 800));
    Probe* parent = MakeProbe(1, CTQRect(0, 0, 1200, 800));
    auto* img = Make<CGUIImage>(CTQRect(100, 100, 150, 150), parent);
    EXPECT_EQ(img->GetDragRect().x2, 1024);
    EXPECT_EQ(img->GetDragRect().y2, 724);
    // Without drag nothing moves.
    Mouse(EMIE_MOUSE_MOVED, 110, 110);
    Mouse(EMIE_LMOUSE_PRESSED_DOWN, 110, 110);
    Mouse(EMIE_MOUSE_MOVED, 120, 130);
    EXPECT_EQ(img->GetAbsoluteRect().x1, 100);
    Mouse(EMIE_LMOUSE_LEFT_UP, 120, 130);

    img->SetDrag(true);
    Mouse(EMIE_MOUSE_MOVED, 110, 110);
    Mouse(EMIE_LMOUSE_PRESSED_DOWN, 110, 110);
    EXPECT_TRUE(img->IsDragging());
    Mouse(EMIE_MOUSE_MOVED, 120, 130);
    EXPECT_EQ(img->GetAbsoluteRect().x1, 110);
    EXPECT_EQ(img->GetAbsoluteRect().y1, 120);
    // Outside the default limit the image stays.
    Mouse(EMIE_MOUSE_MOVED, 1100, 130);
    EXPECT_EQ(img->GetAbsoluteRect().x1, 110);
    EXPECT_EQ(parent->GuiEvents(EGET_IMG_MOVE), 1);
    Mouse(EMIE_LMOUSE_LEFT_UP, 1100, 130);
    EXPECT_FALSE(img->IsDragging());
    EXPECT_EQ(parent->GuiEvents(EGET_IMG_LPDOWN), 1);
    EXPECT_EQ(parent->GuiEvents(EGET_IMG_LEFTUP), 2);

    // A rectangle of the caller's is copied: changing it later changes nothing.
    CTQRect limit(0, 0, 200, 200);
    img->SetDragRect(&limit);
    limit = CTQRect(0, 0, 2000, 2000);
    EXPECT_EQ(img->GetDragRect().x2, 200);
    img->SetDragRect(nullptr);
    EXPECT_EQ(img->GetDragRect().x2, 1024);
}

TEST_F(GUIPictureTest, FocusedImageMovesWithArrowsAndDeletesItself) {
    REQUIRE_GUI(MakeEngine());
    Probe* parent = MakeProbe(1, CTQRect(0, 0, 300, 200));
    auto* img = Make<CGUIImage>(CTQRect(10, 10, 50, 50), parent);
    img->SetDrag(true);
    m_env->SetFocus(img);
    Key(39, true);
    Key(39, false);
    EXPECT_EQ(img->GetAbsoluteRect().x1, 12);
    Key(38, true);
    EXPECT_EQ(img->GetAbsoluteRect().y1, 9);
    bool stillChild = false;
    parent->onEvent = [&](const InputEvent& e) {
        if (e.type == EET_GUI_EVENT && e.gui.guiKind == EGET_IMG_KEYDEL)
            stillChild = parent->IsExist(e.gui.caller);
        return false;
    };
    Key(46, true);
    EXPECT_EQ(parent->GetChildren().size(), 1u);
    Key(46, false);
    EXPECT_TRUE(stillChild);
    EXPECT_EQ(parent->GuiEvents(EGET_IMG_KEYDEL), 1);
    EXPECT_TRUE(parent->GetChildren().empty());
}

// ---- animation image ----

// A 4 x 4 sheet of empty frames (its picture does not exist) with one
// sequence "s", described as content describes animations.
IAnimation* Sheet(const TQAnimSequence& seq, const std::string& custom = "") {
    std::string script = "SPRITE_ANIM = { ANIM_IMAGETYPE = 0, ANIM_COLS = 4, ANIM_ROWS = 4, "
                         "ANIM_TEXTURE = \"missing.png\", ANIM_LIST = { { ANIM_NAME = \"s\", ANIM_MODE = " +
                         std::to_string(seq.mode) + ", ANIM_DIR = " + std::to_string(seq.direction) +
                         ", ANIM_SPEED = " + std::to_string(seq.speed) +
                         ", ANIM_STARTFRAME = " + std::to_string(seq.startFrame) +
                         ", ANIM_FRAMECOUNT = " + std::to_string(seq.frameCount) + ", ANIM_CUSTOMFRAME = \"" +
                         custom + "\" } } }";
    IAnimation* a = CTQEngineImpl::Instance()->AnimationCreateScript(u"sheet", script.data(),
                                                                     static_cast<unsigned>(script.size()));
    EXPECT_NE(a, nullptr);
    EXPECT_EQ(a->GetFrameCount(), 16);
    return a;
}

TEST_F(GUIPictureTest, AnimationFramesStepByDirectionAndLoopMode) {
    REQUIRE_GUI(MakeEngine());
    struct Case {
        const char* name;
        int start, count, direction, mode;
        std::string custom;
        std::vector<int> frames; // after Play, then after each step
    };
    const Case cases[] = {
        {"row up", 13, 3, ANIM_DIR_UP, ANIM_MODE_LOOP, "", {13, 9, 5, 13, 9}},
        {"left", 6, 3, ANIM_DIR_LEFT, ANIM_MODE_LOOP, "", {6, 5, 4, 6}},
        {"right", 2, 3, ANIM_DIR_RIGHT, ANIM_MODE_LOOP, "", {2, 3, 4, 2, 3}},
        {"row down", 1, 4, ANIM_DIR_DOWN, ANIM_MODE_LOOP, "", {1, 5, 9, 13, 1}},
        {"custom", 0, 3, ANIM_DIR_CUSTOM, ANIM_MODE_LOOP, "7,2,11", {7, 2, 11, 7}},
        {"ping-pong", 0, 3, ANIM_DIR_RIGHT, ANIM_MODE_PINGPONG, "", {0, 1, 2, 1, 0, 1, 2}},
        {"stop", 0, 2, ANIM_DIR_RIGHT, ANIM_MODE_STOP, "", {0, 1, -1}},
        // Frames outside the animation show nothing instead of reading past it.
        {"past the end", 14, 3, ANIM_DIR_RIGHT, ANIM_MODE_LOOP, "", {14, 15, -1, 14}},
    };
    for (const Case& c : cases) {
        TQAnimSequence seq;
        seq.startFrame = c.start;
        seq.frameCount = c.count;
        seq.direction = c.direction;
        seq.mode = c.mode;
        seq.speed = 50;
        IAnimation* a = Sheet(seq, c.custom);
        auto* img = Make<CGUIAnimationImage>(CTQRect(0, 0, 8, 8));
        img->SetAnimation(a);
        ASSERT_TRUE(img->SetCurrentAnim(u"s")) << c.name;
        EXPECT_EQ(img->GetInterval(), 50u);
        img->Play();
        std::vector<int> seen{img->GetCurrentFrame()};
        uint32_t t = 100000;
        for (size_t i = 1; i < c.frames.size(); ++i) {
            t += 50;
            img->Update(0.0f, t);
            seen.push_back(img->GetCurrentFrame());
        }
        EXPECT_EQ(seen, c.frames) << c.name;
        img->Remove();
    }
}

TEST_F(GUIPictureTest, AnimationFrameChecksAndTiming) {
    REQUIRE_GUI(MakeEngine());
    TQAnimSequence seq;
    seq.frameCount = 4;
    seq.speed = 100;
    IAnimation* a = Sheet(seq);
    auto* img = Make<CGUIAnimationImage>(CTQRect(0, 0, 8, 8));
    img->SetAnimation(a);
    // The check is against the 16 frames, not the one sequence.
    EXPECT_TRUE(img->SetCurrentFrame(15));
    EXPECT_FALSE(img->SetCurrentFrame(16));
    img->SetCurrentAnim(u"s");
    img->Play();
    img->Update(0.0f, 200000);
    int f = img->GetCurrentFrame();
    img->Update(0.0f, 200050); // too soon
    EXPECT_EQ(img->GetCurrentFrame(), f);
    img->Stop();
    EXPECT_FALSE(img->IsPlay());
    img->Update(0.0f, 300000);
    EXPECT_EQ(img->GetCurrentFrame(), f);
    img->NextFrame();
    EXPECT_FALSE(img->IsPlay());
    EXPECT_EQ(img->GetCurrentFrame(), 1);
    img->Resume();
    EXPECT_TRUE(img->IsPlay());
    // Zero frame size: no animation and no division.
    EXPECT_EQ(
        CGUIAnimationImage::CreateFromFile(CTQEngineImpl::Instance(), u"x.png", CTQSize(0, 0), 100, true),
        nullptr);
}

// ---- pixels ----

TEST_F(GUIPictureTest, ButtonStatesOnTheScreen) {
    REQUIRE_GUI(MakeEngine(false, 160, 120));
    ITexture* t = Stripes({0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFF808080u}, 20, 10);
    auto* b = Make<CGUIButton>(CTQRect(40, 30, 80, 50));
    b->SetNormalImage(t, CTQRect(0, 0, 20, 10));
    b->SetHoverImage(t, CTQRect(20, 0, 40, 10));
    b->SetPressImage(t, CTQRect(40, 0, 60, 10));
    b->SetDisableImage(t, CTQRect(60, 0, 80, 10));
    int w = 0;
    auto p = Frame(w);
    EXPECT_EQ(At(p, w, 60, 40), 0xFF0000u);
    EXPECT_EQ(At(p, w, 44, 34), 0xFF0000u); // stretched over the whole button (edges are filtered)
    EXPECT_EQ(At(p, w, 76, 46), 0xFF0000u);
    EXPECT_EQ(At(p, w, 38, 40), 0u);
    EXPECT_EQ(At(p, w, 81, 40), 0u);
    Mouse(EMIE_MOUSE_MOVED, 60, 40);
    p = Frame(w);
    EXPECT_EQ(At(p, w, 60, 40), 0x00FF00u);
    // Under the mouse the hover look wins over a pressed normal button; a
    // pressed push button shows its pressed look.
    b->SetPushButton(true);
    Mouse(EMIE_LMOUSE_PRESSED_DOWN, 60, 40);
    EXPECT_TRUE(b->IsPressed());
    p = Frame(w);
    EXPECT_EQ(At(p, w, 60, 40), 0x0000FFu);
    b->SetEnable(false);
    p = Frame(w);
    EXPECT_EQ(At(p, w, 60, 40), 0x808080u);
    t->Drop();
}

TEST_F(GUIPictureTest, ImageClipTintAndRotationOnTheScreen) {
    REQUIRE_GUI(MakeEngine(false, 160, 120));
    ITexture* t = Stripes({0xFFFFFFFFu, 0xFF00FF00u}, 10, 10);
    auto* img = Make<CGUIImage>(CTQRect(20, 20, 60, 40));
    img->SetImage(t, CTQRect(0, 0, 10, 10)); // the white half only
    img->SetColor(CTQColor(1.0f, 0.0f, 0.0f, 1.0f));
    int w = 0;
    auto p = Frame(w);
    EXPECT_EQ(At(p, w, 40, 30), 0xFF0000u); // white tinted red, stretched; no green
    EXPECT_EQ(At(p, w, 54, 34), 0xFF0000u); // (the edges are filtered)
    EXPECT_EQ(At(p, w, 61, 30), 0u);
    // Turned by 90 degrees about its top-left corner: the whole 20 x 10
    // picture now hangs down-left of (20, 20), white above green.
    img->SetRotary(0.0f, 0.0f, 90.0f);
    p = Frame(w);
    EXPECT_EQ(At(p, w, 15, 25), 0xFFFFFEu); // turned pictures are drawn in 0xFFFFFFFE
    EXPECT_EQ(At(p, w, 15, 35), 0x00FF00u);
    EXPECT_EQ(At(p, w, 40, 30), 0u);
    t->Drop();
}

} // namespace
