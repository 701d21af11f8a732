/*
 * Drives the window API directly and checks the messages and state that result. Most tests create
 * windows whose procedure records each message in the shared Log, offers it to CurrentHook and
 * otherwise passes it to DefWindowProc. Sent messages reach the log at once, while posted ones
 * reach it only when Drain dispatches them. Clearing the log just before an action separates its
 * messages from those of creation. Hooks may capture a test's locals by reference because TearDown
 * removes the hook before it destroys leftover windows.
 */
#include <dlfcn.h>

#include <climits>

#include "WindowTestSupport.h"

// Creation and destruction, the default window procedure, visibility, geometry
// and styles.

namespace {

using namespace wintest;
using platform::MSG;

TEST_F(WindowTest, VisibleTopLevelWindowGetsCreateSizeMoveShowAndActivation) {
    int marker = 0;
    const platform::CREATESTRUCT* seen = nullptr;
    platform::CREATESTRUCT copy;
    CurrentHook() = [&](HWND, UINT message, WPARAM, LPARAM lParam, LRESULT&) {
        if (message == WM_CREATE) {
            seen = reinterpret_cast<const platform::CREATESTRUCT*>(lParam);
            // The structure is copied while WM_CREATE is being handled, because the pointer should
            // not be relied on after the call. Later, seen is only compared with null.
            copy = *seen;
        }
        return false;
    };
    HWND hwnd = platform::CreateWindowEx(0, kClass, u"标题", WS_POPUP | WS_VISIBLE, 100, 50, 320, 240,
                                         nullptr, &marker);
    m_windows.push_back(hwnd);
    ASSERT_NE(hwnd, nullptr);
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(copy.lpCreateParams, &marker);
    EXPECT_EQ(copy.x, 100);
    EXPECT_EQ(copy.cy, 240);
    EXPECT_EQ(std::u16string(copy.name), u"标题");
    EXPECT_EQ(copy.style & WS_VISIBLE, WS_VISIBLE);

    // The list is compared unfiltered, so an extra message fails the test as surely as a missing
    // one. Nothing has been drained, so all of these were sent from inside CreateWindowEx.
    std::vector<UINT> expected = {WM_CREATE,      WM_SIZE,     WM_MOVE,    WM_SHOWWINDOW,
                                  WM_ACTIVATEAPP, WM_ACTIVATE, WM_SETFOCUS};
    EXPECT_EQ(Log().Numbers(hwnd), expected);
    EXPECT_EQ(Log().Of(WM_SIZE)[0].lParam, MAKELPARAM(320, 240));
    EXPECT_EQ(Log().Of(WM_MOVE)[0].lParam, MAKELPARAM(100, 50));
    EXPECT_EQ(Log().Of(WM_ACTIVATE)[0].wParam, WA_ACTIVE);
    EXPECT_EQ(platform::GetActiveWindow(), hwnd);
    EXPECT_EQ(platform::GetFocus(), hwnd);
    EXPECT_EQ(platform::GetWindowText(hwnd), u"标题");
}

TEST_F(WindowTest, HiddenWindowIsCreatedWithoutShowOrActivation) {
    HWND hwnd = Create(WS_POPUP, 0, 0, 64, 64);
    ASSERT_NE(hwnd, nullptr);
    // Size and position are announced even for a window that is not shown; only the show,
    // activation and focus messages are absent.
    EXPECT_EQ(Log().Numbers(hwnd), (std::vector<UINT>{WM_CREATE, WM_SIZE, WM_MOVE}));
    EXPECT_FALSE(platform::IsWindowVisible(hwnd));
    EXPECT_EQ(platform::GetActiveWindow(), nullptr);
}

TEST_F(WindowTest, CreateFailsForMinusOneUnknownClassOrOrphanChild) {
    // Returning true makes the recording procedure answer with result and skip DefWindowProc. An
    // answer of -1 to WM_CREATE cancels the creation.
    CurrentHook() = [](HWND, UINT message, WPARAM, LPARAM, LRESULT& result) {
        if (message != WM_CREATE)
            return false;
        result = -1;
        return true;
    };
    EXPECT_EQ(Create(WS_POPUP | WS_VISIBLE, 0, 0, 10, 10), nullptr);
    // The refused window was destroyed properly and never shown.
    EXPECT_EQ(Log().Numbers(), (std::vector<UINT>{WM_CREATE, WM_DESTROY, WM_NCDESTROY}));
    // Create returned null, so the log is the only place to get the refused window's handle.
    HWND refused = Log().All()[0].hwnd;
    EXPECT_FALSE(platform::IsWindow(refused));
    // Without this the next two creations could fail because of the hook, hiding whether the
    // unknown class and the missing parent are refused on their own account.
    CurrentHook() = nullptr;

    EXPECT_EQ(Create(WS_POPUP, 0, 0, 10, 10, nullptr, u"NoSuchClass"), nullptr);
    EXPECT_EQ(Create(WS_CHILD, 0, 0, 10, 10, nullptr), nullptr);
}

TEST_F(WindowTest, DestroyDeactivatesThenDestroysParentBeforeChildrenAndFreesChildrenFirst) {
    // The tree is top with the children child and sibling, and grandchild below child. The extra
    // level tells a depth-first walk from a level-by-level one.
    HWND top = Create(WS_POPUP | WS_VISIBLE, 0, 0, 200, 200);
    HWND child = Create(WS_CHILD | WS_VISIBLE, 10, 10, 50, 50, top);
    HWND grandchild = Create(WS_CHILD, 1, 1, 5, 5, child);
    HWND sibling = Create(WS_CHILD, 60, 10, 50, 50, top);
    ASSERT_TRUE(top && child && grandchild && sibling);
    EXPECT_EQ(platform::GetParent(grandchild), child);
    // While the parent handles WM_DESTROY its children still exist.
    bool childAliveDuringParentDestroy = false;
    CurrentHook() = [&](HWND hwnd, UINT message, WPARAM, LPARAM, LRESULT&) {
        if (hwnd == top && message == WM_DESTROY)
            childAliveDuringParentDestroy = platform::IsWindow(child);
        return false;
    };
    Log().Clear();
    ASSERT_TRUE(platform::DestroyWindow(top));
    EXPECT_TRUE(childAliveDuringParentDestroy);

    std::vector<std::pair<HWND, UINT>> order;
    for (const Received& r : Log().All())
        if (r.message == WM_DESTROY || r.message == WM_NCDESTROY || r.message == WM_ACTIVATE ||
            r.message == WM_ACTIVATEAPP || r.message == WM_KILLFOCUS)
            order.emplace_back(r.hwnd, r.message);
    // Deactivation comes first, while the whole tree is alive. WM_DESTROY then goes from parent to
    // child, depth first: top, child, grandchild, sibling. WM_NCDESTROY runs the other way within
    // each branch: grandchild before child, then sibling, and top last.
    std::vector<std::pair<HWND, UINT>> expected = {
        {top, WM_ACTIVATE},    {top, WM_ACTIVATEAPP},    {top, WM_KILLFOCUS},   {top, WM_DESTROY},
        {child, WM_DESTROY},   {grandchild, WM_DESTROY}, {sibling, WM_DESTROY}, {grandchild, WM_NCDESTROY},
        {child, WM_NCDESTROY}, {sibling, WM_NCDESTROY},  {top, WM_NCDESTROY},
    };
    EXPECT_EQ(order, expected);
    for (HWND hwnd : {top, child, grandchild, sibling})
        EXPECT_FALSE(platform::IsWindow(hwnd));
    EXPECT_EQ(platform::GetActiveWindow(), nullptr);
    EXPECT_EQ(platform::GetFocus(), nullptr);
    // A handle that has already been destroyed is refused, not destroyed twice.
    EXPECT_FALSE(platform::DestroyWindow(top));
}

TEST_F(WindowTest, DestroyFromWithinWmDestroyIsRefused) {
    HWND hwnd = Create(WS_POPUP, 0, 0, 10, 10);
    // Starts as true so that a false at the end proves both that the hook ran and that the nested
    // call was refused.
    bool again = true;
    CurrentHook() = [&](HWND h, UINT message, WPARAM, LPARAM, LRESULT&) {
        if (message == WM_DESTROY)
            again = platform::DestroyWindow(h);
        return false;
    };
    EXPECT_TRUE(platform::DestroyWindow(hwnd));
    EXPECT_FALSE(again);
    // A single WM_NCDESTROY shows that the nested attempt did not make the teardown run twice.
    EXPECT_EQ(Log().Of(WM_NCDESTROY).size(), 1u);
}

TEST_F(WindowTest, CloseButtonBecomesSysCommandCloseAndDefaultProcessingDestroys) {
    HWND hwnd = Create(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    // The close request is only queued here. Drain dispatches WM_SYSCOMMAND, default processing
    // turns it into WM_CLOSE, and the default answer to that destroys the window.
    platform::InjectClose(hwnd);
    std::vector<MSG> got = Drain();
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got[0].message, WM_SYSCOMMAND);
    EXPECT_EQ(got[0].wParam, SC_CLOSE);
    EXPECT_FALSE(platform::IsWindow(hwnd));
    // The filter leaves out the deactivation messages that an active window also receives while it
    // is destroyed.
    EXPECT_EQ(Log().Numbers(hwnd, {WM_SYSCOMMAND, WM_CLOSE, WM_DESTROY, WM_NCDESTROY}),
              (std::vector<UINT>{WM_SYSCOMMAND, WM_CLOSE, WM_DESTROY, WM_NCDESTROY}));
}

TEST_F(WindowTest, CloseCanBeRefusedByTheWindowProcedure) {
    HWND hwnd = Create(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
    // Claiming WM_CLOSE keeps it from DefWindowProc, which would destroy the window. WM_SYSCOMMAND
    // is not claimed, so default processing still gets to send WM_CLOSE.
    CurrentHook() = [](HWND, UINT message, WPARAM, LPARAM, LRESULT&) { return message == WM_CLOSE; };
    platform::SendMessage(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_TRUE(platform::IsWindow(hwnd));
}

TEST_F(WindowTest, SysCommandMinimizeAndRestoreChangeStateWithSizeMessages) {
    HWND hwnd = Create(WS_POPUP | WS_VISIBLE, 0, 0, 300, 200);
    Log().Clear();
    platform::SendMessage(hwnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    EXPECT_TRUE(platform::IsIconic(hwnd));
    EXPECT_EQ(platform::GetWindowLong(hwnd, GWL_STYLE) & WS_MINIMIZE, static_cast<long>(WS_MINIMIZE));
    auto sizes = Log().Of(WM_SIZE, hwnd);
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_EQ(sizes[0].wParam, SIZE_MINIMIZED);
    // Minimising the active window deactivates it, with the minimised flag.
    auto activates = Log().Of(WM_ACTIVATE, hwnd);
    ASSERT_EQ(activates.size(), 1u);
    // The low word is the activation state and the high word the minimised flag, so the value is
    // 0x10000 and not plain WA_INACTIVE, which is 0.
    EXPECT_EQ(activates[0].wParam, MAKEWPARAM(WA_INACTIVE, 1));

    Log().Clear();
    platform::SendMessage(hwnd, WM_SYSCOMMAND, SC_RESTORE, 0);
    EXPECT_FALSE(platform::IsIconic(hwnd));
    sizes = Log().Of(WM_SIZE, hwnd);
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_EQ(sizes[0].wParam, SIZE_RESTORED);
    // The restored size is the one from before minimising, so it has to survive the minimised
    // state. Restoring also makes the window active again.
    EXPECT_EQ(sizes[0].lParam, MAKELPARAM(300, 200));
    EXPECT_EQ(platform::GetActiveWindow(), hwnd);
}

TEST_F(WindowTest, ShowWindowAnswersPreviousVisibilityAndChildrenFollowParents) {
    HWND top = Create(WS_POPUP, 0, 0, 100, 100);
    HWND child = Create(WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, top);
    EXPECT_FALSE(platform::IsWindowVisible(child)); // its parent is hidden
    // The result is the visibility before the call, not success: false for the first show, true
    // for the repeated one.
    EXPECT_FALSE(platform::ShowWindow(top, SW_SHOW));
    EXPECT_TRUE(platform::IsWindowVisible(child));
    EXPECT_TRUE(platform::ShowWindow(top, SW_SHOW));
    Log().Clear();
    EXPECT_TRUE(platform::ShowWindow(top, SW_HIDE));
    EXPECT_EQ(Log().Of(WM_SHOWWINDOW, top).size(), 1u);
    EXPECT_EQ(Log().Of(WM_SHOWWINDOW, top)[0].wParam, 0u);
    EXPECT_EQ(platform::GetActiveWindow(), nullptr);
    EXPECT_FALSE(platform::ShowWindow(top, SW_HIDE));
    // The log was not cleared after the first hide, so a count still at one shows that hiding a
    // hidden window sends nothing.
    EXPECT_EQ(Log().Of(WM_SHOWWINDOW, top).size(), 1u);
}

TEST_F(WindowTest, GeometryOfTopLevelAndChildWindows) {
    HWND top = Create(WS_POPUP, 100, 50, 320, 240);
    HWND child = Create(WS_CHILD, 10, 20, 30, 40, top);
    RECT r;
    ASSERT_TRUE(platform::GetWindowRect(top, &r));
    EXPECT_EQ(r.left, 100);
    EXPECT_EQ(r.top, 50);
    EXPECT_EQ(r.right, 420);
    EXPECT_EQ(r.bottom, 290);
    // A child's position is relative to its parent, while GetWindowRect answers in screen
    // coordinates: 100 + 10 = 110, 50 + 20 = 70, and the right edge is 110 + 30 = 140.
    ASSERT_TRUE(platform::GetWindowRect(child, &r));
    EXPECT_EQ(r.left, 110);
    EXPECT_EQ(r.top, 70);
    EXPECT_EQ(r.right, 140);
    ASSERT_TRUE(platform::GetClientRect(child, &r));
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.right, 30);
    EXPECT_EQ(r.bottom, 40);

    POINT p{1, 2};
    // Adds the child's screen origin: (1, 2) + (110, 70) = (111, 72). The call below subtracts the
    // origin of top, (100, 50), which leaves (11, 22).
    ASSERT_TRUE(platform::ClientToScreen(child, &p));
    EXPECT_EQ(p.x, 111);
    EXPECT_EQ(p.y, 72);
    ASSERT_TRUE(platform::ScreenToClient(top, &p));
    EXPECT_EQ(p.x, 11);
    EXPECT_EQ(p.y, 22);

    // Captions and dialog frames take no room, so code that adds these metrics to a client size
    // gets the same size back.
    EXPECT_EQ(platform::GetSystemMetrics(SM_CYCAPTION), 0);
    EXPECT_EQ(platform::GetSystemMetrics(SM_CXDLGFRAME), 0);
    EXPECT_EQ(platform::GetSystemMetrics(SM_CYDLGFRAME), 0);
    RECT work = platform::GetWorkArea();
    EXPECT_GT(work.right - work.left, 0);
    EXPECT_GT(work.bottom - work.top, 0);
}

TEST_F(WindowTest, SetWindowPosMovesAndSizesWithMessagesOnlyForWhatChanged) {
    HWND hwnd = Create(WS_POPUP, 0, 0, 100, 100);
    Log().Clear();
    // A call that changes both reports the move before the size, the reverse of the order at
    // creation.
    ASSERT_TRUE(platform::SetWindowPos(hwnd, nullptr, 30, 40, 200, 150, SWP_NOZORDER));
    EXPECT_EQ(Log().Numbers(hwnd, {WM_MOVE, WM_SIZE}), (std::vector<UINT>{WM_MOVE, WM_SIZE}));
    EXPECT_EQ(Log().Of(WM_MOVE)[0].lParam, MAKELPARAM(30, 40));
    EXPECT_EQ(Log().Of(WM_SIZE)[0].lParam, MAKELPARAM(200, 150));

    Log().Clear();
    // SWP_NOSIZE makes the 1 by 1 size ignored, so only a move is reported.
    ASSERT_TRUE(platform::SetWindowPos(hwnd, nullptr, 5, 6, 1, 1, SWP_NOSIZE | SWP_NOZORDER));
    EXPECT_EQ(Log().Numbers(hwnd, {WM_MOVE, WM_SIZE}), (std::vector<UINT>{WM_MOVE}));
    // This repeats the current position and size. The log still holds the WM_MOVE from the call
    // above, and that must remain the only entry.
    ASSERT_TRUE(platform::MoveWindow(hwnd, 5, 6, 200, 150, false));
    EXPECT_EQ(Log().Numbers(hwnd, {WM_MOVE, WM_SIZE}), (std::vector<UINT>{WM_MOVE}));
    RECT r;
    platform::GetWindowRect(hwnd, &r);
    EXPECT_EQ(r.left, 5);
    EXPECT_EQ(r.top, 6);
    EXPECT_EQ(r.right, 205);
    EXPECT_EQ(r.bottom, 156);
}

// A script can place a window anywhere: near the integer limits the window
// keeps its size and its far edge stays representable.
TEST_F(WindowTest, SetWindowPosNearTheIntegerLimitsKeepsTheEdgesInRange) {
    // The 160 by 120 size given here is what the rows with SWP_NOSIZE below expect to find.
    HWND hwnd = Create(WS_POPUP, 0, 0, 160, 120);
    struct Case {
        int x, y, cx, cy;
        UINT flags;
        RECT expected;
    };
    // With x at INT_MAX a width of 160 would overflow the right edge, so the origin is pulled back
    // to INT_MAX - 160. At INT_MIN no shift is needed. In the third row 10 + INT_MAX would
    // overflow, so the origin stays and the width shrinks to INT_MAX - 10. The last row is
    // ordinary: -5 + 30 = 25. The order matters: the rows that keep the size must run before those
    // that change it.
    const Case cases[] = {
        {INT_MAX, INT_MAX, 0, 0, SWP_NOSIZE, {INT_MAX - 160, INT_MAX - 120, INT_MAX, INT_MAX}},
        {INT_MIN, INT_MIN, 0, 0, SWP_NOSIZE, {INT_MIN, INT_MIN, INT_MIN + 160, INT_MIN + 120}},
        {10, 20, INT_MAX, INT_MAX, 0, {10, 20, INT_MAX, INT_MAX}},
        {-5, -6, 30, 40, 0, {-5, -6, 25, 34}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(platform::SetWindowPos(hwnd, nullptr, c.x, c.y, c.cx, c.cy, c.flags | SWP_NOZORDER));
        RECT r;
        platform::GetWindowRect(hwnd, &r);
        EXPECT_EQ(r.left, c.expected.left) << c.x;
        EXPECT_EQ(r.top, c.expected.top) << c.y;
        EXPECT_EQ(r.right, c.expected.right) << c.x;
        EXPECT_EQ(r.bottom, c.expected.bottom) << c.y;
    }
}

// The left and top edges are brought into the area first, then the right and bottom, so the latter
// win when the window is too large. In the last row the centred left is 512 - 600 = -88; it is
// pushed to 0, which puts the right edge at 1200, and pulling that back by 176 leaves -176.
TEST(WindowCentring, CenterRectCentresThenKeepsInsideTheArea) {
    struct Case {
        RECT window, over, area, expected;
    };
    // Halves are taken separately: 1024 / 2 - 101 / 2 = 512 - 50 = 462, where (1024 - 101) / 2
    // would give 461. In the third row the centre is x = 962, so the left edge starts at 862 and
    // the right at 1062; moving back by 38 gives 824.
    const Case cases[] = {
        // Centred over the area, integer halves.
        {{0, 0, 101, 51}, {0, 0, 1024, 768}, {0, 0, 1024, 768}, {462, 359, 563, 410}},
        // Centred over an owner near the left edge: pushed right into the area.
        {{0, 0, 200, 100}, {0, 0, 100, 100}, {0, 0, 1024, 768}, {0, 0, 200, 100}},
        // Near the bottom-right corner: pulled back inside.
        {{0, 0, 200, 100}, {900, 700, 1024, 768}, {0, 0, 1024, 768}, {824, 668, 1024, 768}},
        // Larger than the area: right and bottom edges are kept in last.
        {{0, 0, 1200, 900}, {0, 0, 1024, 768}, {0, 30, 1024, 768}, {-176, -132, 1024, 768}},
    };
    for (const Case& c : cases) {
        RECT r = platform::CenterRect(c.window, c.over, c.area);
        EXPECT_EQ(r.left, c.expected.left);
        EXPECT_EQ(r.top, c.expected.top);
        EXPECT_EQ(r.right, c.expected.right);
        EXPECT_EQ(r.bottom, c.expected.bottom);
    }
}

TEST_F(WindowTest, CenterWindowUsesAVisibleOwnerElseTheWorkArea) {
    HWND owner = Create(WS_POPUP | WS_VISIBLE, 100, 100, 400, 300);
    HWND dialog = Create(WS_POPUP, 0, 0, 200, 100, owner);
    // With no window named to centre over, the owner is used. Its centre is (300, 250), and taking
    // off half of 200 by 100 gives (200, 200).
    ASSERT_TRUE(platform::CenterWindow(dialog, nullptr));
    RECT r;
    platform::GetWindowRect(dialog, &r);
    EXPECT_EQ(r.left, 200);
    EXPECT_EQ(r.top, 200);

    // A minimised owner no longer serves as the reference, so the dialog is centred in the work
    // area.
    platform::ShowWindow(owner, SW_MINIMIZE);
    ASSERT_TRUE(platform::CenterWindow(dialog, nullptr));
    platform::GetWindowRect(dialog, &r);
    // The work area depends on the display, so the expected position is computed and not written
    // as fixed numbers.
    RECT expected =
        platform::CenterRect(RECT{0, 0, 200, 100}, platform::GetWorkArea(), platform::GetWorkArea());
    EXPECT_EQ(r.left, expected.left);
    EXPECT_EQ(r.top, expected.top);
}

TEST_F(WindowTest, StyleBitsReflectStateAndCaptionCanBeCleared) {
    HWND hwnd = Create(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 0, 0, 100, 100);
    long style = platform::GetWindowLong(hwnd, GWL_STYLE);
    EXPECT_EQ(static_cast<DWORD>(style) & WS_VISIBLE, WS_VISIBLE);
    // WS_CAPTION is made of two bits, so the masked value is compared with the whole constant; a
    // nonzero test would accept a border alone.
    EXPECT_EQ(static_cast<DWORD>(style) & WS_CAPTION, WS_CAPTION);
    long previous = platform::SetWindowLong(hwnd, GWL_STYLE, style & ~static_cast<long>(WS_CAPTION));
    EXPECT_EQ(previous, style);
    style = platform::GetWindowLong(hwnd, GWL_STYLE);
    EXPECT_EQ(static_cast<DWORD>(style) & WS_CAPTION, 0u);
    EXPECT_EQ(static_cast<DWORD>(style) & WS_VISIBLE, WS_VISIBLE); // state bits are not styles to set
    EXPECT_TRUE(platform::IsWindowVisible(hwnd));

    // Overlapped windows always have a caption.
    HWND overlapped = Create(WS_OVERLAPPED, 0, 0, 10, 10);
    // WS_OVERLAPPED is zero, so these caption bits cannot have come from the style passed to
    // Create.
    EXPECT_EQ(static_cast<DWORD>(platform::GetWindowLong(overlapped, GWL_STYLE)) & WS_CAPTION, WS_CAPTION);
}

TEST_F(WindowTest, InvalidatedWindowGetsOneLowPriorityPaintAndUpdateWindowPaintsAtOnce) {
    HWND hwnd = Create(WS_POPUP, 0, 0, 10, 10);
    Drain();
    // Two invalidations merge into one paint. It is also retrieved after WM_USER, although that
    // was posted later, because WM_PAINT waits until no other message is left.
    ASSERT_TRUE(platform::InvalidateRect(hwnd, nullptr, false));
    ASSERT_TRUE(platform::InvalidateRect(hwnd, nullptr, false));
    platform::PostMessage(hwnd, WM_USER, 0, 0);
    std::vector<MSG> got = Drain();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].message, WM_USER);
    EXPECT_EQ(got[1].message, WM_PAINT);

    Log().Clear();
    // The drained WM_PAINT left nothing invalid, so this call has no reason to send another.
    platform::UpdateWindow(hwnd);
    EXPECT_TRUE(Log().Of(WM_PAINT).empty()); // nothing to paint
    platform::InvalidateRect(hwnd, nullptr, false);
    // The paint goes straight to the window procedure, so it is logged without any draining. The
    // empty Take below shows that no second one is left waiting.
    platform::UpdateWindow(hwnd);
    EXPECT_EQ(Log().Of(WM_PAINT).size(), 1u);
    EXPECT_TRUE(Take(WM_PAINT).empty());
}

TEST_F(WindowTest, UserDataProcedureAndTextAccessors) {
    HWND hwnd = Create(WS_POPUP, 0, 0, 10, 10);
    int data = 0;
    platform::SetWindowUserData(hwnd, &data);
    EXPECT_EQ(platform::GetWindowUserData(hwnd), &data);
    EXPECT_EQ(platform::GetWindowProc(hwnd), &RecordingProc);
    ASSERT_TRUE(platform::SetWindowText(hwnd, u"游戏大厅 Hall"));
    EXPECT_EQ(platform::GetWindowText(hwnd), u"游戏大厅 Hall");

    // Static so that the lambda can count without capturing; only a lambda without captures
    // converts to a plain window procedure pointer.
    static int calls = 0;
    auto sub = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        ++calls;
        return platform::CallWindowProc(&RecordingProc, h, m, w, l);
    };
    // Returns the procedure being replaced, which is what a subclass needs in order to pass
    // messages on.
    EXPECT_EQ(platform::SetWindowProc(hwnd, sub), &RecordingProc);
    platform::SendMessage(hwnd, WM_USER + 9, 0, 0);
    EXPECT_EQ(calls, 1);
    // The new procedure forwards through CallWindowProc, so the message is still recorded, and
    // only once.
    EXPECT_EQ(Log().Of(WM_USER + 9).size(), 1u);
}

TEST_F(WindowTest, ClassCannotBeUnregisteredWhileItHasWindows) {
    HWND hwnd = Create(WS_POPUP, 0, 0, 10, 10);
    // The refusal must leave the class registered, because TearDown expects its own
    // UnregisterClass call to succeed.
    EXPECT_FALSE(platform::UnregisterClass(kClass));
    platform::WNDCLASS again;
    again.className = u"testwindow"; // names compare without regard to ASCII case
    EXPECT_FALSE(platform::RegisterClass(again));
    platform::DestroyWindow(hwnd);
}

} // namespace

namespace {

using namespace wintest;

TEST_F(WindowTest, ShutdownDestroysTheThreadsWindowsAndVideoStartsAgainOnDemand) {
    HWND hwnd = Create(WS_POPUP | WS_VISIBLE, 0, 0, 50, 50);
    ASSERT_NE(hwnd, nullptr);
    // The video shutdown unloads the GL driver, which keeps a block of its own
    // past its unloading; the leak checker would then charge that block to
    // whatever library later lands at the driver's old address, past any
    // suppression by name. Keeping the driver's libraries mapped keeps the
    // block charged to them (see SanitizerOptions.cpp).
    for (const char* library : {"libEGL_mesa.so.0", "libglapi.so.0"})
        dlopen(library, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    // Must follow the loop above: RTLD_NOLOAD loads nothing and only finds libraries already
    // mapped, so the driver has to be pinned while it is still loaded. The live window is
    // destroyed with its normal messages, not merely dropped.
    platform::ShutdownWindowing();
    EXPECT_FALSE(platform::IsWindow(hwnd));
    EXPECT_EQ(Log().Of(WM_NCDESTROY, hwnd).size(), 1u);
    EXPECT_EQ(platform::GetActiveWindow(), nullptr);
    // Nothing initialises windowing again by hand, so creation itself has to restart video. The
    // class registered in SetUp must also have outlived the shutdown, or this would return null.
    HWND again = Create(WS_POPUP | WS_VISIBLE, 0, 0, 50, 50);
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(platform::IsWindowVisible(again));
    EXPECT_NE(platform::LoadArrowCursor(), nullptr);
}

} // namespace
