#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "GuiFrameFixture.h"
#include "gui/GUIButton.h"
#include "gui/GUIContainer.h"
#include "gui/GUIHtmlView.h"
#include "gui/GUIScrollBar.h"
#include "gui/GUIScrollBars.h"
#include "gui/GUIWindow.h"
#include "tessel/core/ITexture.h"
#include "tessel/core/ObjectRegistry.h"
#include "tessel/resources/TQScriptFile.h"

namespace {

class GUIWindowTest : public GuiFrameFixture {
protected:
    CGUIWindow* Window(const CTQRect& r, bool modal, IGUIElement* parent = nullptr) {
        CGUIWindow* w = CGUIWindow::Create(3, r, m_env, parent != nullptr ? parent : Root(), modal);
        w->Drop();
        return w;
    }
    int HostEvents(int kind) const {
        int n = 0;
        for (const InputEvent& e : m_host_receiver.events)
            n += e.type == EET_GUI_EVENT && e.gui.guiKind == kind ? 1 : 0;
        return n;
    }
    ITexture* Solid(int w, int h, unsigned colour) {
        ITexture* t = CTQEngineImpl::Instance()->TextureCreate(w, h);
        std::vector<unsigned> px(static_cast<size_t>(w) * h, colour);
        EXPECT_TRUE(t->SetRows(w, h, px.data()));
        return t;
    }
};

TEST_F(GUIWindowTest, NonModalWindowClosesSilently) {
    REQUIRE_GUI(MakeEngine());
    CGUIWindow* w = Window(CTQRect(20, 20, 120, 100), false);
    EXPECT_EQ(w->GetTypeName(), u"GUIWindow");
    EXPECT_EQ(w->GetModalScreen(), nullptr);
    CGUIButton* close = w->GetCloseButton(true);
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->GetAbsoluteRect().x2, 118); // top-right corner
    // A child added later lies under the close button.
    MakeProbe(5, CTQRect(0, 0, 100, 30), w);
    EXPECT_EQ(w->GetChildren().back(), close);
    m_host_receiver.events.clear();
    Mouse(EMIE_LMOUSE_PRESSED_DOWN, 110, 30);
    EXPECT_TRUE(Root()->GetChildren().empty());
    EXPECT_EQ(HostEvents(EGET_WINDOW_CLOSED), 0);
}

TEST_F(GUIWindowTest, ModalWindowAsksBeforeClosing) {
    REQUIRE_GUI(MakeEngine());
    CGUIWindow* w = Window(CTQRect(20, 20, 120, 100), true);
    CGUIModalScreen* screen = w->GetModalScreen();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->GetParent(), Root());
    EXPECT_EQ(screen->GetAbsoluteSize().width, 320); // the whole parent
    EXPECT_TRUE(m_env->IsFocus(w));
    w->GetCloseButton(true);
    // The script says no: the window stays.
    m_host_receiver.onEvent = [](const InputEvent&) { return false; };
    Mouse(EMIE_LMOUSE_PRESSED_DOWN, 110, 30);
    Mouse(EMIE_LMOUSE_LEFT_UP, 110, 30);
    ASSERT_EQ(HostEvents(EGET_WINDOW_CLOSED), 1);
    EXPECT_EQ(Root()->GetChildren().size(), 1u);
    // The script agrees: window and screen go.
    m_host_receiver.onEvent = [](const InputEvent& e) {
        return e.type == EET_GUI_EVENT && e.gui.guiKind == EGET_WINDOW_CLOSED;
    };
    Mouse(EMIE_LMOUSE_PRESSED_DOWN, 110, 30);
    EXPECT_EQ(HostEvents(EGET_WINDOW_CLOSED), 2);
    EXPECT_TRUE(Root()->GetChildren().empty());
}

TEST_F(GUIWindowTest, ScriptClosingItsWindowInsideTheEventIsSafe) {
    REQUIRE_GUI(MakeEngine());
    CGUIWindow* w = Window(CTQRect(20, 20, 120, 100), true);
    auto* ok = new CGUIButton(9, CTQRect(10, 40, 60, 60), m_env, w);
    ok->Drop();
    // The handler removes the window (and its screen) while the button and
    // the window are still handing the event up.
    m_host_receiver.onEvent = [&](const InputEvent& e) {
        if (e.type == EET_GUI_EVENT && e.gui.guiKind == EGET_BUTTON_LDOWN)
            w->Remove();
        return false;
    };
    Mouse(EMIE_LMOUSE_PRESSED_DOWN, 50, 70);
    EXPECT_TRUE(Root()->GetChildren().empty());
    Mouse(EMIE_LMOUSE_LEFT_UP, 50, 70);
    Mouse(EMIE_MOUSE_MOVED, 200, 200);
    Root()->Update(0, 100);
}

// A window that left the tree while it had the focus is held by the focus
// alone. A modal window made inside it takes the focus through its screen
// while it is being made: the old window must not go (and take the new screen
// and window with it) in the middle of that; it goes with the next update.
TEST_F(GUIWindowTest, ModalWindowMadeInsideAWindowHeldOnlyByTheFocus) {
    REQUIRE_GUI(MakeEngine());
    CGUIWindow* old = Window(CTQRect(20, 20, 200, 150), false);
    m_env->SetFocus(old);
    old->Remove();
    const auto live = [](const void* e) {
        return tessel::ObjectRegistry::Contains(reinterpret_cast<uintptr_t>(e), IGUIElement::kRegistryType);
    };
    ASSERT_TRUE(live(old));
    GUICreateArgs args;
    args.parent = old;
    args.rect = CTQRect(10, 10, 80, 60);
    args.flag = true; // modal
    IGUIElement* made = m_env->AddElement(EGUIK_WINDOW, false, args);
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(m_env->IsFocus(made));
    EXPECT_TRUE(live(old));
    m_env->Update(0.04f);
    // Out of the tree and held by nothing: the old window, its screen and the
    // new window are gone.
    EXPECT_TRUE(m_env->IsFocus(made));
    m_env->SetFocus(nullptr);
    m_env->Update(0.04f);
    EXPECT_FALSE(live(old));
    EXPECT_FALSE(live(made));
}

TEST_F(GUIWindowTest, DraggingStaysInsideTheScreenOrParent) {
    REQUIRE_GUI(MakeEngine());
    Probe* area = MakeProbe(1, CTQRect(10, 10, 210, 160));
    CGUIWindow* w = Window(CTQRect(20, 20, 80, 60), false, area); // absolute 30..90, 30..70
    Mouse(EMIE_LMOUSE_PRESSED_DOWN, 40, 40);
    EXPECT_TRUE(w->IsDragging());
    Mouse(EMIE_MOUSE_MOVED, 50, 45);
    EXPECT_EQ(w->GetAbsoluteRect().x1, 40);
    EXPECT_EQ(w->GetAbsoluteRect().y1, 35);
    Mouse(EMIE_MOUSE_MOVED, 500, 500); // far beyond: held at the corner
    EXPECT_EQ(w->GetAbsoluteRect().x2, 210);
    EXPECT_EQ(w->GetAbsoluteRect().y2, 160);
    Mouse(EMIE_MOUSE_MOVED, -500, -500);
    EXPECT_EQ(w->GetAbsoluteRect().x1, 10);
    EXPECT_EQ(w->GetAbsoluteRect().y1, 10);
    Mouse(EMIE_LMOUSE_LEFT_UP, -500, -500);
    EXPECT_FALSE(w->IsDragging());
    Mouse(EMIE_MOUSE_MOVED, 100, 100);
    EXPECT_EQ(w->GetAbsoluteRect().x1, 10);
    // Without drag the window stays.
    w->SetUseDrag(false);
    Mouse(EMIE_LMOUSE_PRESSED_DOWN, 20, 20);
    Mouse(EMIE_MOUSE_MOVED, 60, 60);
    EXPECT_EQ(w->GetAbsoluteRect().x1, 10);

    // A modal window is held inside its screen (the whole 320 × 240 area).
    CGUIWindow* m = Window(CTQRect(100, 100, 150, 140), true);
    Mouse(EMIE_LMOUSE_PRESSED_DOWN, 120, 120);
    Mouse(EMIE_MOUSE_MOVED, 1000, 1000);
    EXPECT_EQ(m->GetAbsoluteRect().x2, 320);
    EXPECT_EQ(m->GetAbsoluteRect().y2, 240);
}

TEST_F(GUIWindowTest, ModalScreenKeepsInputAndFadesOnLeave) {
    REQUIRE_GUI(MakeEngine());
    Probe* below = MakeProbe(1, CTQRect(0, 0, 320, 240));
    CGUIWindow* w = Window(CTQRect(100, 100, 200, 180), false);
    // Leave: the window gets a modal screen and fades out with it.
    w->ShowModal();
    CGUIModalScreen* screen = w->GetModalScreen();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(w->GetAbsoluteRect().x1, 100); // same place inside the screen
    EXPECT_TRUE(screen->IsFading());
    EXPECT_TRUE(m_env->IsFocus(screen));
    // Input beside the window reaches nothing under the screen.
    below->events.clear();
    EXPECT_TRUE(Mouse(EMIE_LMOUSE_PRESSED_DOWN, 10, 10));
    EXPECT_EQ(below->events.size(), 0u);
    // Real time on the GUI's clock: half way at 0.35 s.
    m_host_receiver.events.clear();
    Root()->Update(0, 5000);
    Root()->Update(0, 5350);
    EXPECT_NEAR(screen->GetFadeElapsed(), 0.35f, 1e-4);
    EXPECT_EQ(screen->GetFillColor().GetHWColor() >> 24, 89u); // 0.35 × 255
    EXPECT_TRUE(screen->IsVisible());
    Root()->Update(0, 5701);
    EXPECT_FALSE(screen->IsFading());
    EXPECT_FALSE(screen->IsVisible());
    EXPECT_FALSE(screen->IsEnabled());
    EXPECT_FALSE(w->IsVisible());
    EXPECT_FALSE(w->IsEnabled());
    EXPECT_EQ(m_env->GetFocus(), nullptr);
    EXPECT_EQ(HostEvents(EGET_WINDOW_LEAVE), 1);
    // The hidden, disabled screen lets events through again.
    below->events.clear();
    Mouse(EMIE_LMOUSE_PRESSED_DOWN, 10, 10);
    EXPECT_FALSE(below->events.empty());
}

TEST_F(GUIWindowTest, HandlerRemovingTheScreenAtTheFadeEndIsSafe) {
    REQUIRE_GUI(MakeEngine());
    CGUIWindow* w = Window(CTQRect(10, 10, 60, 60), true);
    auto* sibling = new CGUIButton(2, CTQRect(0, 0, 5, 5), m_env, Root());
    sibling->Drop();
    m_host_receiver.onEvent = [&](const InputEvent& e) {
        if (e.type == EET_GUI_EVENT && e.gui.guiKind == EGET_WINDOW_LEAVE) {
            w->Remove();
            sibling->Remove();
        }
        return false;
    };
    w->ShowModal();
    Root()->Update(0, 1000);
    Root()->Update(0, 2000);
    EXPECT_EQ(HostEvents(EGET_WINDOW_LEAVE), 1);
    EXPECT_TRUE(Root()->GetChildren().empty());
}

TEST_F(GUIWindowTest, ContainerPlacesByAlignmentAndIsNeverHit) {
    REQUIRE_GUI(MakeEngine());
    Probe* under = MakeProbe(1, CTQRect(0, 0, 320, 240));
    auto* c = new CGUIContainer(2, CTQRect(20, 20, 220, 120), m_env, Root());
    c->Drop();
    EXPECT_EQ(c->GetTypeName(), u"GUIElement");
    Probe* a = MakeProbe(3, CTQRect(0, 0, 20, 10));
    Probe* b = MakeProbe(4, CTQRect(0, 0, 20, 10));
    Probe* m = MakeProbe(5, CTQRect(0, 0, 40, 20));
    c->AddItemByAlign(a, 0, 0);
    c->AddItemByAlign(b, 1, 1);
    c->AddItemByAlign(m, 2, 2);
    EXPECT_EQ(a->GetParent(), c);
    EXPECT_EQ(a->GetAbsoluteRect().x1, 20);
    EXPECT_EQ(b->GetAbsoluteRect().x1, 200);
    EXPECT_EQ(b->GetAbsoluteRect().y1, 110);
    EXPECT_EQ(m->GetAbsoluteRect().x1, 100);
    EXPECT_EQ(m->GetAbsoluteRect().y1, 60);
    // Between the children the click goes to what lies under the container.
    EXPECT_EQ(Root()->GetElementFromPoint(CTQVector(60, 100)), under);
    EXPECT_EQ(Root()->GetElementFromPoint(CTQVector(205, 115)), b);
    under->events.clear();
    Mouse(EMIE_LMOUSE_PRESSED_DOWN, 60, 100);
    EXPECT_FALSE(under->events.empty());
}

TEST_F(GUIWindowTest, WindowSkinLoadsBackgroundAndCloseButton) {
    REQUIRE_GUI(MakeEngine());
    Skin("W = { RECT = '10,10,200,150', EWIN_BTN_CLOSE = { RECT = '170,4,20,20', TEXT = 'x' } }\n");
    GUICreateArgs a;
    a.table = "W";
    a.flag = true;
    auto* w = dynamic_cast<CGUIWindow*>(m_env->AddElement(EGUIK_WINDOW, true, a));
    ASSERT_NE(w, nullptr);
    ASSERT_NE(w->GetModalScreen(), nullptr);
    ASSERT_NE(w->GetCloseButton(false), nullptr);
    EXPECT_EQ(w->GetCloseButton(false)->GetText(), u"x");
    EXPECT_EQ(w->GetCloseButton(false)->GetAbsoluteRect().x1, 180);
    EXPECT_EQ(w->GetAbsoluteSize().width, 200);
}

TEST_F(GUIWindowTest, HtmlViewShowsItsPictureClippedAndScrolled) {
    REQUIRE_GUI(MakeEngine(false, 160, 120));
    Skin("H = { RECT = '10,10,100,60', SUBSCROLL_SIZE = 10, ELIST_SCROLL_V = {} }\n");
    GUICreateArgs a;
    a.table = "H";
    auto* v = dynamic_cast<CGUIHtmlView*>(m_env->AddElement(EGUIK_HTML_VIEW, true, a));
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(v->GetScrollBars().IsVerticalShown());
    EXPECT_FALSE(v->GetScrollBars().IsHorizontalShown());
    // A picture: red on top (40 rows), blue below (40 rows).
    ITexture* t = CTQEngineImpl::Instance()->TextureCreate(200, 80);
    std::vector<unsigned> px(200 * 80);
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 200; ++x)
            px[static_cast<size_t>(y) * 200 + x] = y < 40 ? 0xFFFF0000u : 0xFF0000FFu;
    ASSERT_TRUE(t->SetRows(200, 80, px.data()));
    v->SetImage(t);
    t->Drop();
    EXPECT_EQ(v->GetScrollBars().Vertical()->GetRange(), 20); // 80 - 60
    int w = 0;
    std::vector<uint32_t> p = Frame(w);
    EXPECT_EQ(At(p, w, 20, 20), 0xFF0000u);
    EXPECT_EQ(At(p, w, 20, 60), 0x0000FFu);
    EXPECT_EQ(At(p, w, 105, 20), 0x000000u); // clipped at the view's edge (before the bar)
    EXPECT_EQ(At(p, w, 20, 75), 0x000000u);  // and below it
    v->GetScrollBars().Vertical()->SetPos(20);
    p = Frame(w);
    EXPECT_EQ(At(p, w, 20, 35), 0x0000FFu); // row 45 of the picture
    // Moving the view moves the picture.
    v->Move(20, 0);
    p = Frame(w);
    EXPECT_EQ(At(p, w, 25, 35), 0x000000u);
    EXPECT_EQ(At(p, w, 35, 35), 0x0000FFu);
    v->SetImage(nullptr);
    p = Frame(w);
    EXPECT_EQ(At(p, w, 35, 35), 0x000000u);
}

// A window frame on the screen: its colour, its picture and its close button,
// drawn where the window is and moved with it.
TEST_F(GUIWindowTest, WindowFrameOnTheScreen) {
    REQUIRE_GUI(MakeEngine(false, 160, 120));
    CGUIWindow* win = Window(CTQRect(20, 10, 140, 100), false);
    win->SetBkColor(CTQColor(0.0f, 0.5f, 0.0f, 1.0f));
    ITexture* picture = Solid(8, 8, 0xFF0000FFu);
    CGUIButton* close = win->GetCloseButton(true);
    close->SetBkColor(CTQColor(1.0f, 0.0f, 0.0f, 1.0f));
    ITexture* red = Solid(16, 16, 0xFFFF0000u);
    close->SetNormalImage(red, CTQRect(0, 0, 16, 16));
    int w = 0;
    std::vector<uint32_t> p = Frame(w);
    EXPECT_EQ(At(p, w, 30, 50), 0x008000u);  // the window's colour
    EXPECT_EQ(At(p, w, 10, 50), 0x000000u);  // left of it
    EXPECT_EQ(At(p, w, 130, 17), 0xFF0000u); // the close button at the top right
    win->SetBkImage(picture);
    picture->Drop();
    red->Drop();
    p = Frame(w);
    EXPECT_EQ(At(p, w, 30, 50), 0x0000FFu); // the picture over the colour
    EXPECT_EQ(At(p, w, 130, 17), 0xFF0000u);
    // Dragged by the pointer: the frame follows.
    Mouse(EMIE_LMOUSE_PRESSED_DOWN, 60, 60);
    Mouse(EMIE_MOUSE_MOVED, 50, 70);
    Mouse(EMIE_LMOUSE_LEFT_UP, 50, 70);
    p = Frame(w);
    EXPECT_EQ(At(p, w, 15, 50), 0x0000FFu);
    EXPECT_EQ(At(p, w, 135, 50), 0x000000u);
    EXPECT_EQ(At(p, w, 120, 27), 0xFF0000u);
}

} // namespace
