// The dialog window: modal loop, focus order, keyboard defaults, routing,
// dragging, centring, regions and hover tracking.

#include "DialogTestSupport.h"

using namespace platform;
using namespace platform::dialog;
using dialogtest::DialogFixture;
using dialogtest::Pump;
using dialogtest::TestDialog;

namespace {

// A control that wants the focus and records what reaches it.
class Probe : public Control {
public:
    // By default the probe takes part in the focus order; passing false gives one that Tab has to
    // skip.
    explicit Probe(int id, bool focus = true) : Control(id), m_wantsFocus(focus) {}
    bool WantsFocus() const override { return m_wantsFocus; }
    // Grows over the whole test, so a check about a later step has to clear it first or look only
    // at the last entry.
    std::vector<UINT> seen;
    int hovers = 0, leaves = 0;

protected:
    // Records the message before handing it on, so the base class behaves as usual and even
    // messages it ignores are seen.
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        seen.push_back(message);
        return Control::OnMessage(message, wParam, lParam);
    }
    void OnMouseHover(POINT) override { ++hovers; }
    void OnMouseLeave() override { ++leaves; }

private:
    bool m_wantsFocus;
};

// The dialog takes ownership through the unique_ptr. The returned raw pointer is only for
// inspection and must not be deleted or used after the control is gone.
Probe* AddProbe(Dialog& d, int id, RECT r, bool focus = true) {
    Probe* p = d.Add(std::make_unique<Probe>(id, focus));
    p->Move(r);
    return p;
}

// Posts input for the dialog once its modal loop runs.
struct Scripted {
    // The timer callback is a plain function pointer and cannot capture, so the work to run is
    // passed through this one static slot, shared by all modal tests.
    static std::function<void()>& Action() {
        static std::function<void()> action;
        return action;
    }
    static void Fire(HWND hwnd, UINT, uintptr_t id, DWORD) {
        // Timers repeat until killed. Stopping this one before the action runs makes the action
        // happen once, even if it ends the modal loop.
        KillTimer(hwnd, id);
        if (Action())
            Action()();
    }
};

} // namespace

TEST_F(DialogFixture, TabCyclesThroughVisibleEnabledControlsThatWantFocus) {
    Probe* a = AddProbe(*dialog, 10, {0, 0, 10, 10});
    AddProbe(*dialog, 11, {10, 0, 20, 10}, false); // no focus wanted
    Probe* c = AddProbe(*dialog, 12, {20, 0, 30, 10});
    Probe* d = AddProbe(*dialog, 13, {30, 0, 40, 10});
    Probe* e = AddProbe(*dialog, 14, {40, 0, 50, 10});
    // One probe is disabled but visible and the other hidden but enabled, so each condition is
    // tested by itself. Only a and c stay in the cycle.
    d->Enable(false);
    e->Show(false);
    Open();
    EXPECT_EQ(dialog->Focus(), a); // showing focuses the first control
    Key(VK_TAB);
    EXPECT_EQ(dialog->Focus(), c);
    Key(VK_TAB);
    EXPECT_EQ(dialog->Focus(), a); // wraps past the disabled and hidden ones
    Key(VK_TAB, /*shift=*/true);
    EXPECT_EQ(dialog->Focus(), c);
    // Focus changes reach the controls.
    EXPECT_NE(std::find(a->seen.begin(), a->seen.end(), WM_KILLFOCUS), a->seen.end());
    EXPECT_NE(std::find(c->seen.begin(), c->seen.end(), WM_SETFOCUS), c->seen.end());
}

TEST_F(DialogFixture, KeysGoToTheFocusedControlAndEnterEscapeBecomeCommands) {
    Probe* a = AddProbe(*dialog, 10, {0, 0, 10, 10});
    Open();
    Key('K');
    EXPECT_NE(std::find(a->seen.begin(), a->seen.end(), WM_KEYDOWN), a->seen.end());
    InjectText(dialog->Window(), u"中");
    Pump();
    EXPECT_NE(std::find(a->seen.begin(), a->seen.end(), WM_CHAR), a->seen.end());
    Key(VK_RETURN);
    Key(VK_ESCAPE);
    // Open() clears the recorded commands, so just these two keys count, in the order pressed and
    // with notification code 0.
    std::vector<std::pair<int, int>> expected = {{IDOK, 0}, {IDCANCEL, 0}};
    EXPECT_EQ(dialog->commands, expected);
}

TEST_F(DialogFixture, CustomMessagesReachTheDialog) {
    HWND h = Open();
    PostMessage(h, WM_USER + 7, 1, 2);
    SendMessage(h, WM_USER + 30, 0, 0);
    Pump();
    // SendMessage calls the window procedure at once, while the posted message waits in the queue
    // for Pump(). The second call is therefore recorded first.
    EXPECT_EQ(dialog->custom, (std::vector<UINT>{WM_USER + 30, WM_USER + 7}));
}

TEST_F(DialogFixture, MouseGoesToTopmostControlAndDisabledOnesSwallowClicks) {
    Probe* under = AddProbe(*dialog, 10, {0, 0, 50, 50});
    Probe* over = AddProbe(*dialog, 11, {20, 20, 40, 40});
    Open();
    // The point (25, 30) lies inside both rectangles; the control added later is on top and must
    // get the press.
    Click(25, 30);
    ASSERT_NE(std::find(over->seen.begin(), over->seen.end(), WM_LBUTTONDOWN), over->seen.end());
    EXPECT_EQ(std::find(under->seen.begin(), under->seen.end(), WM_LBUTTONDOWN), under->seen.end());
    EXPECT_EQ(dialog->Focus(), over);

    over->Enable(false);
    // Drops what the first click recorded, so the checks below see only the second one.
    under->seen.clear();
    over->seen.clear();
    Click(25, 30);
    EXPECT_TRUE(over->seen.empty() ||
                std::find(over->seen.begin(), over->seen.end(), WM_LBUTTONDOWN) == over->seen.end());
    // The disabled control still covers the point, so the press must not fall through to the one
    // beneath.
    EXPECT_EQ(std::find(under->seen.begin(), under->seen.end(), WM_LBUTTONDOWN), under->seen.end());
    EXPECT_NE(dialog->Focus(), over);
}

TEST_F(DialogFixture, CaptureRoutesMouseOutsideTheControl) {
    Probe* p = AddProbe(*dialog, 10, {10, 10, 30, 30});
    HWND h = Open();
    p->SetCapture();
    EXPECT_EQ(GetCapture(), h);
    // The point (150, 80) is inside the 200 x 100 client area but far from the probe's 10..30
    // square, so only the capture can bring the press there.
    InjectMouseButton(h, 0, true, 150, 80);
    Pump();
    ASSERT_FALSE(p->seen.empty());
    EXPECT_EQ(p->seen.back(), WM_LBUTTONDOWN);
    p->ReleaseCapture();
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_FALSE(p->HasCapture());
    InjectMouseButton(h, 0, false, 150, 80);
    Pump();
}

TEST_F(DialogFixture, PressOnTheBackgroundDragsTheWindow) {
    AddProbe(*dialog, 10, {0, 0, 20, 20});
    HWND h = Open();
    // SWP_NOSIZE makes the zero width and height ignored; only the position is set, giving the
    // drag a known start.
    SetWindowPos(h, nullptr, 100, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    InjectMouseMove(h, 50, 50);
    InjectMouseButton(h, 0, true, 50, 50);
    Pump();
    InjectMouseMove(h, 70, 60);
    Pump();
    InjectMouseButton(h, 0, false, 70, 60);
    Pump();
    RECT r{};
    GetWindowRect(h, &r);
    // The pointer went from (50, 50) to (70, 60), a shift of 20 and 10, so the corner moves from
    // (100, 100) to (120, 110).
    EXPECT_EQ(r.left, 120);
    EXPECT_EQ(r.top, 110);
    EXPECT_EQ(GetCapture(), nullptr);
    // A press on a control does not drag.
    InjectMouseButton(h, 0, true, 5, 5);
    Pump();
    InjectMouseMove(h, 30, 30);
    InjectMouseButton(h, 0, false, 30, 30);
    Pump();
    GetWindowRect(h, &r);
    // A drag from (5, 5) to (30, 30) would have added 25 and given 145.
    EXPECT_EQ(r.left, 120);
}

TEST_F(DialogFixture, HoverOnceAfterRestingAndLeaveOnceWhenOut) {
    Probe* p = AddProbe(*dialog, 10, {10, 10, 40, 40});
    HWND h = Open();
    InjectMouseMove(h, 20, 20);
    Pump();
    p->TrackMouse(30);
    InjectMouseMove(h, 21, 20);
    Pump(10);
    EXPECT_EQ(p->hovers, 0); // not rested long enough
    Pump(120);
    EXPECT_EQ(p->hovers, 1);
    Pump(80);
    EXPECT_EQ(p->hovers, 1); // one arming, one hover
    InjectMouseMove(h, 100, 80);
    InjectMouseMove(h, 120, 80);
    Pump();
    // The hover did not use up the leave: it still fires on the first move outside, and the second
    // move outside adds nothing.
    EXPECT_EQ(p->leaves, 1);
    InjectMouseMove(h, 20, 20);
    InjectMouseMove(h, 100, 20);
    Pump(60);
    // TrackMouse was not called again, so going in and out once more reports neither a hover nor a
    // leave.
    EXPECT_EQ(p->leaves, 1);
    EXPECT_EQ(p->hovers, 1);
    // Leaving the window fires an armed leave.
    InjectMouseMove(h, 20, 20);
    Pump();
    // The hover time is far longer than the test waits, so only the leave can fire.
    p->TrackMouse(1000);
    InjectMouseLeave(h);
    Pump();
    EXPECT_EQ(p->leaves, 2);
}

TEST_F(DialogFixture, CompositionErasesThenPaintsVisibleControlsClipped) {
    class Painter : public Control {
    public:
        Painter(int id, uint32_t c) : Control(id), colour(c) {}
        uint32_t colour;
        // Fills far more than either control's bounds, so only clipping by the dialog can keep the
        // colour inside them.
        void Paint(Canvas& canvas) override { canvas.Fill(RECT{-100, -100, 100, 100}, colour); }
    };
    auto* red = dialog->Add(std::make_unique<Painter>(1, 0xFF0000));
    red->Move(RECT{10, 10, 20, 20});
    auto* blue = dialog->Add(std::make_unique<Painter>(2, 0x0000FF));
    blue->Move(RECT{15, 15, 30, 30});
    EXPECT_EQ(PixelAt(5, 5), 0xF0F0F0u);
    EXPECT_EQ(PixelAt(12, 12), 0xFF0000u);
    EXPECT_EQ(PixelAt(17, 17), 0x0000FFu); // later added paints over
    EXPECT_EQ(PixelAt(31, 31), 0xF0F0F0u); // clipped to the control
    blue->Show(false);
    // PixelAt() redraws first, so the hidden control's old pixels are replaced and the red one
    // shows again.
    EXPECT_EQ(PixelAt(17, 17), 0xFF0000u);
}

TEST_F(DialogFixture, RegionIsRecordedOnTheWindow) {
    HWND h = Open();
    std::vector<RECT> rects = {{1, 0, 5, 1}, {0, 1, 6, 2}};
    dialog->SetRegion(rects);
    std::vector<RECT> got = GetWindowRegion(h);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1].right, 6);
    dialog->SetRegion({});
    EXPECT_TRUE(GetWindowRegion(h).empty());
}

TEST_F(DialogFixture, CentresOnTheWorkAreaWithoutOwner) {
    HWND h = Open();
    dialog->CenterOn(nullptr);
    RECT area = GetWorkArea();
    RECT r{};
    GetWindowRect(h, &r);
    // The size matches the client size set by the fixture, which assumes a window without a frame.
    RECT expected = CenterRect(RECT{0, 0, 200, 100}, area, area);
    EXPECT_EQ(r.left, expected.left);
    EXPECT_EQ(r.top, expected.top);
    EXPECT_EQ(r.right - r.left, 200);
}

TEST_F(DialogFixture, PresentsFramesOnlyToSystemWindows) {
    HWND h = Open();
    uint32_t pixels[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
    EXPECT_TRUE(PresentPixels(h, pixels, 2, 2, 2));
    EXPECT_FALSE(PresentPixels(h, pixels, 2, 2, 1)); // pitch shorter than a row
    EXPECT_FALSE(PresentPixels(nullptr, pixels, 2, 2, 2));
}

// ---- modal dialogs ---------------------------------------------------------------

class ModalTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(InitWindowing());
        Pump();
    }
    void TearDown() override {
        // The stored lambda may hold references to locals of the finished test, so it is dropped
        // before Pump() can run another timer.
        Scripted::Action() = nullptr;
        Pump();
    }
};

TEST_F(ModalTest, EnterAndEscapeEndTheModalLoopWithOkAndCancel) {
    struct Case {
        int key;
        intptr_t result;
    };
    for (Case k : {Case{VK_RETURN, IDOK}, Case{VK_ESCAPE, IDCANCEL}}) {
        TestDialog d;
        d.SetClientSize(100, 50);
        // The keys go in through a timer of the thread, which only the modal
        // loop can run.
        Scripted::Action() = [&] {
            // The window is looked up when the timer fires, because it does not exist until
            // DoModal() has created it.
            InjectKey(d.Window(), k.key, true);
            InjectKey(d.Window(), k.key, false);
        };
        // Must be set before DoModal(), which does not return until the dialog ends.
        SetTimer(nullptr, 1, 1, &Scripted::Fire);
        EXPECT_EQ(d.DoModal(nullptr), k.result);
        EXPECT_EQ(d.Window(), nullptr);
    }
}

TEST_F(ModalTest, OwnerIsDisabledWhileModalAndEnabledAfter) {
    WNDCLASS wc;
    wc.lpfnWndProc = &DefWindowProc;
    wc.className = u"ModalOwner";
    RegisterClass(wc);
    HWND owner = CreateWindowEx(0, u"ModalOwner", u"owner", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr);
    ASSERT_NE(owner, nullptr);
    ShowWindow(owner, SW_SHOW);
    // Starts as true, so the check for false also proves that the timer action ran.
    bool enabledDuring = true;
    TestDialog d;
    d.SetClientSize(100, 50);
    Scripted::Action() = [&] {
        enabledDuring = IsWindowEnabled(owner);
        // 42 is neither IDOK nor IDCANCEL, which shows that DoModal() returns the value given
        // here.
        d.EndDialog(42);
    };
    SetTimer(nullptr, 1, 1, &Scripted::Fire);
    EXPECT_EQ(d.DoModal(owner), 42);
    EXPECT_FALSE(enabledDuring);
    EXPECT_TRUE(IsWindowEnabled(owner));
    DestroyWindow(owner);
}

TEST_F(ModalTest, QuitDuringModalLoopEndsItAndIsPostedAgain) {
    TestDialog d;
    d.SetClientSize(100, 50);
    Scripted::Action() = [] { PostQuitMessage(5); };
    SetTimer(nullptr, 1, 1, &Scripted::Fire);
    EXPECT_EQ(d.DoModal(nullptr), IDCANCEL);
    MSG msg;
    // The quit message must still be queued with its exit code, so that an outer loop would end
    // too. Removing it here also keeps it from later tests.
    ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 5u);
}
