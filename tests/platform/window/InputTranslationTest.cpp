/*
 * Each test injects keys, mouse actions, text or focus changes for a window, then takes the
 * resulting messages from the queue and compares their numbers, order and packed parameters. The
 * fixture provides a visible window at a known screen position and empties the queue first, so
 * that later counts include only what the test caused. Keyboard and button state is shared between
 * tests, which is why the fixture releases whatever is still down. The character table is checked
 * without a window, because it depends only on the key and the state array passed in.
 */
#include <SDL.h>

#include "WindowTestSupport.h"

// Synthetic input goes through the same translation as the system's events:
// these tests check the messages and the keyboard and mouse state that result.

namespace {

using namespace wintest;
using platform::MSG;

// The window's origin is (100, 50), so screen coordinates are client coordinates plus those
// numbers. The expected values in the tests rely on it.
class InputTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        m_hwnd = Create(WS_POPUP | WS_VISIBLE, 100, 50, 320, 240);
        ASSERT_NE(m_hwnd, nullptr);
        // Creating and showing the window queues messages of its own; they are dropped here so
        // that tests can count from zero.
        Drain();
    }
    void TearDown() override {
        // Keys and buttons a test left down would leak into the next one.
        BYTE state[256];
        // One snapshot serves both loops. The releases are injected into m_hwnd, so they come
        // before the base class tears down.
        platform::GetKeyboardState(state);
        // Only bit 0x80 means down; the low bit is a toggle and is left alone. Mouse buttons
        // appear in the same array but have to be released through the mouse call below.
        for (int vk = 1; vk < 256; ++vk)
            if (vk != VK_LBUTTON && vk != VK_RBUTTON && vk != VK_MBUTTON && (state[vk] & 0x80))
                platform::InjectKey(m_hwnd, vk, false);
        // The array order is the button numbering of InjectMouseButton: 0 left, 1 right, 2 middle.
        const int buttons[3] = {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON};
        for (int button = 0; button < 3; ++button)
            if (state[buttons[button]] & 0x80)
                platform::InjectMouseButton(m_hwnd, button, false, 0, 0);
        WindowTest::TearDown();
    }
    HWND m_hwnd = nullptr;
};

TEST_F(InputTest, WheelNotchIsPlusOneHundredTwentyWithScreenCoordinates) {
    // The position is given in client coordinates, but wheel messages report the screen: 10 + 100
    // = 110 and 20 + 50 = 70.
    platform::InjectMouseWheel(m_hwnd, 1, 10, 20);
    // Two notches in one call make one message of -240, not two of -120.
    platform::InjectMouseWheel(m_hwnd, -2, 0, 0);
    auto wheel = Take(WM_MOUSEWHEEL);
    ASSERT_EQ(wheel.size(), 2u);
    EXPECT_EQ(wheel[0].hwnd, m_hwnd);
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(wheel[0].wParam), 120);
    EXPECT_EQ(GET_X_LPARAM(wheel[0].lParam), 110);
    EXPECT_EQ(GET_Y_LPARAM(wheel[0].lParam), 70);
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(wheel[1].wParam), -240);
}

TEST_F(InputTest, SecondClickIsADoubleClickOnlyForClassesThatAskForIt) {
    // The same clicks go to both windows; only the window class differs, so any difference in the
    // messages comes from it.
    HWND plain = Create(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, kPlainClass);
    struct Case {
        int button;
        UINT down, up, dbl;
    };
    const Case cases[] = {{0, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK},
                          {1, WM_RBUTTONDOWN, WM_RBUTTONUP, WM_RBUTTONDBLCLK},
                          {2, WM_MBUTTONDOWN, WM_MBUTTONUP, WM_MBUTTONDBLCLK}};
    for (const Case& c : cases) {
        for (HWND hwnd : {m_hwnd, plain}) {
            Drain();
            // The last argument is the click count. The sequence 1, 2, 3 stands for three quick
            // clicks, and each press is followed by its release.
            platform::InjectMouseButton(hwnd, c.button, true, 5, 6, 1);
            platform::InjectMouseButton(hwnd, c.button, false, 5, 6, 1);
            platform::InjectMouseButton(hwnd, c.button, true, 5, 6, 2);
            platform::InjectMouseButton(hwnd, c.button, false, 5, 6, 2);
            platform::InjectMouseButton(hwnd, c.button, true, 5, 6, 3); // a third click is a plain press
            platform::InjectMouseButton(hwnd, c.button, false, 5, 6, 3);
            std::vector<UINT> got;
            for (const MSG& m : Drain()) {
                got.push_back(m.message);
                EXPECT_EQ(m.hwnd, hwnd);
                EXPECT_EQ(m.lParam, MAKELPARAM(5, 6));
            }
            // Only the second press depends on the class. A window that does not ask for double
            // clicks gets an ordinary press, so no click is lost.
            UINT second = hwnd == m_hwnd ? c.dbl : c.down;
            EXPECT_EQ(got, (std::vector<UINT>{c.down, c.up, second, c.up, c.down, c.up})) << c.button;
        }
    }
}

TEST_F(InputTest, MouseMessagesCarryButtonAndModifierFlagsAndMovesAreMerged) {
    platform::InjectKey(m_hwnd, VK_SHIFT, true);
    platform::InjectMouseButton(m_hwnd, 0, true, 1, 2);
    platform::InjectMouseMove(m_hwnd, 3, 4);
    platform::InjectMouseMove(m_hwnd, 7, 8); // merged with the one before
    auto down = Take(WM_LBUTTONDOWN);
    ASSERT_EQ(down.size(), 1u);
    // The flags describe the state including this event, so a press already carries its own
    // button.
    EXPECT_EQ(down[0].wParam, MK_LBUTTON | MK_SHIFT);
    auto moves = Take(WM_MOUSEMOVE);
    // Only the last position survives the merge, which is why (3, 4) is not seen.
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].lParam, MAKELPARAM(7, 8));
    EXPECT_EQ(moves[0].wParam, MK_LBUTTON | MK_SHIFT);
    EXPECT_NE(platform::GetKeyState(VK_LBUTTON) & 0x8000, 0);
    POINT p;
    ASSERT_TRUE(platform::GetCursorPos(&p));
    // The cursor position is in screen coordinates: 100 + 7 and 50 + 8.
    EXPECT_EQ(p.x, 107);
    EXPECT_EQ(p.y, 58);

    platform::InjectMouseButton(m_hwnd, 0, false, 7, 8);
    auto up = Take(WM_LBUTTONUP);
    ASSERT_EQ(up.size(), 1u);
    // A release no longer carries its own button, while Shift, still held, remains.
    EXPECT_EQ(up[0].wParam, MK_SHIFT);
    EXPECT_EQ(platform::GetKeyState(VK_LBUTTON) & 0x8000, 0);
}

TEST_F(InputTest, CapturedMouseReportsToTheCapturingWindowInItsCoordinates) {
    HWND other = Create(WS_POPUP | WS_VISIBLE, 500, 300, 100, 100);
    Drain();
    // SetCapture returns the window that held the capture before; null shows that none did.
    EXPECT_EQ(platform::SetCapture(m_hwnd), nullptr);
    EXPECT_EQ(platform::GetCapture(), m_hwnd);
    // The move is aimed at the other window, but capture redirects it and converts the point by
    // way of the screen. Vertically that is 300 + 10 - 50 = 260.
    platform::InjectMouseMove(other, 10, 10);
    auto moves = Take(WM_MOUSEMOVE);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].hwnd, m_hwnd);
    EXPECT_EQ(GET_X_LPARAM(moves[0].lParam), 410); // 500 + 10 - 100
    EXPECT_EQ(GET_Y_LPARAM(moves[0].lParam), 260);

    // Outside the capturing window coordinates become negative, so they must be read as signed
    // 16-bit values; the GET_X and GET_Y macros do that.
    platform::InjectMouseMove(m_hwnd, -20, -30); // left of and above the window
    moves = Take(WM_MOUSEMOVE);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(GET_X_LPARAM(moves[0].lParam), -20);
    EXPECT_EQ(GET_Y_LPARAM(moves[0].lParam), -30);

    EXPECT_TRUE(platform::ReleaseCapture());
    EXPECT_EQ(platform::GetCapture(), nullptr);
    // The same move as before now reaches the window it was aimed at, so the release really ended
    // the redirection.
    platform::InjectMouseMove(other, 10, 10);
    moves = Take(WM_MOUSEMOVE);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].hwnd, other);
}

TEST_F(InputTest, TrackedLeaveGivesOneMouseLeave) {
    platform::InjectMouseLeave(m_hwnd); // not tracked: nothing
    EXPECT_TRUE(Take(WM_MOUSELEAVE).empty());

    platform::InjectMouseMove(m_hwnd, 5, 5);
    // One request gives one message. The first leave uses it up, so the second leave below
    // produces nothing.
    ASSERT_TRUE(platform::TrackMouseLeave(m_hwnd));
    EXPECT_TRUE(Take(WM_MOUSELEAVE).empty()); // the pointer is inside
    platform::InjectMouseLeave(m_hwnd);
    platform::InjectMouseLeave(m_hwnd);
    auto leaves = Take(WM_MOUSELEAVE);
    ASSERT_EQ(leaves.size(), 1u);
    EXPECT_EQ(leaves[0].hwnd, m_hwnd);

    // Asked for while the pointer is already outside: at once.
    ASSERT_TRUE(platform::TrackMouseLeave(m_hwnd));
    EXPECT_EQ(Take(WM_MOUSELEAVE).size(), 1u);
}

TEST_F(InputTest, AltMakesSystemKeysAndF10IsOne) {
    // Alt's own press is a system key too, and so is its release, although Alt is no longer down
    // afterwards.
    platform::InjectKey(m_hwnd, VK_MENU, true);
    platform::InjectKey(m_hwnd, 'X', true);
    platform::InjectKey(m_hwnd, 'X', false);
    platform::InjectKey(m_hwnd, VK_MENU, false);
    platform::InjectKey(m_hwnd, 'X', true);
    platform::InjectKey(m_hwnd, 'X', false);
    // VK_F1 + 9 is F10, which makes system key messages with no Alt held.
    platform::InjectKey(m_hwnd, VK_F1 + 9, true);
    platform::InjectKey(m_hwnd, VK_F1 + 9, false);
    platform::InjectKey(m_hwnd, VK_CONTROL, true); // Ctrl+Alt is AltGr: ordinary keys
    platform::InjectKey(m_hwnd, VK_MENU, true);
    // Ctrl, Alt and Q stay down at the end; TearDown releases them.
    platform::InjectKey(m_hwnd, 'Q', true);
    std::vector<std::pair<UINT, WPARAM>> got;
    // The messages are kept whole as well as in pairs, because the checks at the end need their
    // lParam.
    std::vector<MSG> all = Drain();
    for (const MSG& m : all)
        got.emplace_back(m.message, m.wParam);
    std::vector<std::pair<UINT, WPARAM>> expected = {
        {WM_SYSKEYDOWN, VK_MENU}, {WM_SYSKEYDOWN, 'X'},  {WM_SYSKEYUP, 'X'},         {WM_SYSKEYUP, VK_MENU},
        {WM_KEYDOWN, 'X'},        {WM_KEYUP, 'X'},       {WM_SYSKEYDOWN, VK_F1 + 9}, {WM_SYSKEYUP, VK_F1 + 9},
        {WM_KEYDOWN, VK_CONTROL}, {WM_KEYDOWN, VK_MENU}, {WM_KEYDOWN, 'Q'},
    };
    EXPECT_EQ(got, expected);
    // The indexes below are valid only if the count matches, so this check has to stop the test.
    ASSERT_EQ(all.size(), expected.size());
    EXPECT_NE(all[1].lParam & (1 << 29), 0); // Alt context bit
    EXPECT_EQ(all[4].lParam & (1 << 29), 0);
}

TEST_F(InputTest, KeyMessagesCarryVirtualKeyScanCodeAndTransitionBits) {
    // lParam packs the repeat count in bits 0-15, the scan code in 16-23, the extended flag in 24,
    // the earlier state in 30 and the transition in 31.
    platform::InjectKey(m_hwnd, VK_SNAPSHOT, true);
    platform::InjectKey(m_hwnd, 'A', true);
    // A press without a release in between counts as a repeat. It stays a message of its own, so
    // four arrive in total.
    platform::InjectKey(m_hwnd, 'A', true); // auto-repeat
    platform::InjectKey(m_hwnd, 'A', false);
    std::vector<MSG> got = Drain();
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0].message, WM_KEYDOWN);
    EXPECT_EQ(got[0].wParam, 44u);           // Print Screen
    EXPECT_NE(got[0].lParam & (1 << 24), 0); // extended key

    // Unsigned 32-bit copies keep the tests of bit 31 free of sign extension.
    uint32_t first = static_cast<uint32_t>(got[1].lParam), repeat = static_cast<uint32_t>(got[2].lParam),
             up = static_cast<uint32_t>(got[3].lParam);
    EXPECT_EQ(got[1].wParam, static_cast<WPARAM>('A'));
    EXPECT_EQ(first & 0xFFFF, 1u);            // repeat count
    EXPECT_EQ((first >> 16) & 0xFF, 0x1Eu);   // scan code of A
    EXPECT_EQ(first & (3u << 30), 0u);        // was up, pressed
    EXPECT_EQ(repeat & (3u << 30), 1u << 30); // was down already
    EXPECT_EQ(up & (3u << 30), 3u << 30);     // was down, released
    EXPECT_EQ(got[3].message, WM_KEYUP);
}

TEST_F(InputTest, KeyboardStateTracksBothSidesAndToggles) {
    platform::InjectKey(m_hwnd, VK_RSHIFT, true);
    // The generic Shift code is down while either side is down, but the left code must not follow
    // the right key.
    EXPECT_NE(platform::GetKeyState(VK_SHIFT) & 0x8000, 0);
    EXPECT_NE(platform::GetAsyncKeyState(VK_RSHIFT) & 0x8000, 0);
    EXPECT_EQ(platform::GetKeyState(VK_LSHIFT) & 0x8000, 0);
    auto down = Take(WM_KEYDOWN);
    ASSERT_EQ(down.size(), 1u);
    EXPECT_EQ(down[0].wParam, static_cast<WPARAM>(VK_SHIFT)); // the message names the generic key
    // The left key goes down before the right one comes up, so at no moment is Shift fully
    // released.
    platform::InjectKey(m_hwnd, VK_LSHIFT, true);
    platform::InjectKey(m_hwnd, VK_RSHIFT, false);
    EXPECT_NE(platform::GetKeyState(VK_SHIFT) & 0x8000, 0); // the left one is still down
    platform::InjectKey(m_hwnd, VK_LSHIFT, false);
    EXPECT_EQ(platform::GetKeyState(VK_SHIFT) & 0x8000, 0);

    // Caps Lock may be on or off when the test starts, so the check compares with the earlier
    // value. The second press and release restores it for later tests.
    int toggledBefore = platform::GetKeyState(VK_CAPITAL) & 1;
    platform::InjectKey(m_hwnd, VK_CAPITAL, true);
    platform::InjectKey(m_hwnd, VK_CAPITAL, false);
    EXPECT_NE(platform::GetKeyState(VK_CAPITAL) & 1, toggledBefore);
    platform::InjectKey(m_hwnd, VK_CAPITAL, true);
    platform::InjectKey(m_hwnd, VK_CAPITAL, false);
    EXPECT_EQ(platform::GetKeyState(VK_CAPITAL) & 1, toggledBefore);
}

TEST(KeyToCharTest, UsLayoutCharacters) {
    struct Case {
        int vk;
        bool shift, caps, ctrl;
        char16_t expected;
    };
    // Caps Lock and Shift cancel out for letters, so both together give 'a'. Ctrl with C gives 'C'
    // - 0x40 = 3. A result of 0 means that the key has no character.
    const Case cases[] = {
        {'A', false, false, false, u'a'},       {'A', true, false, false, u'A'},
        {'A', false, true, false, u'A'},        {'A', true, true, false, u'a'},
        {'1', false, false, false, u'1'},       {'1', true, false, false, u'!'},
        {'0', true, false, false, u')'},        {VK_OEM_1, true, false, false, u':'},
        {VK_OEM_7, false, false, false, u'\''}, {VK_OEM_2, true, false, false, u'?'},
        {VK_SPACE, false, false, false, u' '},  {VK_NUMPAD0 + 7, false, false, false, u'7'},
        {VK_RETURN, false, false, false, 13},   {VK_ESCAPE, false, false, false, 27},
        {'C', false, false, true, 3},           {VK_F1, false, false, false, 0},
        {VK_LEFT, false, false, false, 0},
    };
    for (const Case& c : cases) {
        // A fresh array per case keeps one case's modifiers out of the next. 0x80 marks a key as
        // down and 0x01 as toggled, which is how Caps Lock is read.
        BYTE state[256] = {};
        if (c.shift)
            state[VK_SHIFT] = 0x80;
        if (c.caps)
            state[VK_CAPITAL] = 0x01;
        if (c.ctrl)
            state[VK_CONTROL] = 0x80;
        EXPECT_EQ(platform::KeyToChar(c.vk, state), c.expected) << c.vk;
    }
}

TEST_F(InputTest, TextArrivesAsUtf16UnitsAtTheFocusWindow) {
    HWND child = Create(WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, m_hwnd);
    platform::InjectText(m_hwnd, u"a中😀");
    auto chars = Take(WM_CHAR);
    // Three characters make four messages: U+1F600 lies above 0xFFFF and is split into 0xD83D and
    // 0xDE00.
    ASSERT_EQ(chars.size(), 4u);
    EXPECT_EQ(chars[0].wParam, static_cast<WPARAM>(u'a'));
    EXPECT_EQ(chars[1].wParam, 0x4E2Du);
    EXPECT_EQ(chars[2].wParam, 0xD83Du);
    EXPECT_EQ(chars[3].wParam, 0xDE00u);
    // Creating the child did not move the focus, so the text still goes to the top-level window.
    EXPECT_EQ(chars[0].hwnd, m_hwnd);

    // Long text is handed over in pieces and still arrives whole and in order.
    std::u16string longText;
    // This gives 80 UTF-16 units, or 240 bytes in UTF-8, well beyond the 32-byte text buffer of an
    // SDL text event.
    for (int i = 0; i < 40; ++i)
        longText += u"汉字";
    // Text is still injected for m_hwnd afterwards; it is the focus that sends it to the child.
    // The drain removes what the change itself queued.
    platform::SetFocus(child);
    Drain();
    platform::InjectText(m_hwnd, longText);
    chars = Take(WM_CHAR);
    std::u16string received;
    for (const MSG& m : chars) {
        EXPECT_EQ(m.hwnd, child);
        received += static_cast<char16_t>(m.wParam);
    }
    EXPECT_EQ(received, longText);

    // Keys go to the focus window as well.
    platform::InjectKey(m_hwnd, 'K', true);
    auto keys = Take(WM_KEYDOWN);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].hwnd, child);
}

TEST_F(InputTest, FocusEventsActivateAndDeactivateInTheSystemsOrder) {
    // The steps below expect an active window to begin with; creating the visible window in SetUp
    // has made it so.
    ASSERT_EQ(platform::GetActiveWindow(), m_hwnd);
    platform::InjectFocus(m_hwnd, false);
    std::vector<std::pair<UINT, WPARAM>> got;
    for (const MSG& m : Drain())
        got.emplace_back(m.message, m.wParam);
    // The order is not simply reversed between the two directions: WM_ACTIVATE comes first on
    // losing focus, but after WM_ACTIVATEAPP on gaining it. Code that saves or restores focus
    // depends on this.
    EXPECT_EQ(got, (std::vector<std::pair<UINT, WPARAM>>{
                       {WM_ACTIVATE, WA_INACTIVE}, {WM_ACTIVATEAPP, 0}, {WM_KILLFOCUS, 0}}));
    EXPECT_EQ(platform::GetActiveWindow(), nullptr);
    EXPECT_EQ(platform::GetFocus(), nullptr);

    platform::InjectFocus(m_hwnd, true);
    got.clear();
    for (const MSG& m : Drain())
        got.emplace_back(m.message, m.wParam);
    // WM_SETFOCUS carries 0 because no window of the program had the focus before.
    EXPECT_EQ(got, (std::vector<std::pair<UINT, WPARAM>>{
                       {WM_ACTIVATEAPP, 1}, {WM_ACTIVATE, WA_ACTIVE}, {WM_SETFOCUS, 0}}));
    EXPECT_EQ(platform::GetFocus(), m_hwnd);
    // Gaining focus again changes nothing.
    platform::InjectFocus(m_hwnd, true);
    EXPECT_TRUE(Drain().empty());
}

TEST_F(InputTest, SetFocusMovesFocusWithKillAndSetMessages) {
    HWND child = Create(WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, m_hwnd);
    // Cleared after the child exists, since its creation is logged too. The log is read without
    // emptying the queue, so SetFocus must deliver both messages before it returns.
    Log().Clear();
    EXPECT_EQ(platform::SetFocus(child), m_hwnd);
    EXPECT_EQ(Log().Numbers(nullptr, {WM_KILLFOCUS, WM_SETFOCUS}),
              (std::vector<UINT>{WM_KILLFOCUS, WM_SETFOCUS}));
    EXPECT_EQ(Log().Of(WM_KILLFOCUS)[0].hwnd, m_hwnd);
    EXPECT_EQ(Log().Of(WM_SETFOCUS)[0].hwnd, child);
    Log().Clear();
    EXPECT_EQ(platform::SetFocus(child), child); // already there: no messages
    EXPECT_TRUE(Log().All().empty());
}

} // namespace

namespace {

TEST_F(InputTest, TextInputOffDropsTextAndTheCaretPlacesTheCandidates) {
    HWND child = Create(WS_CHILD | WS_VISIBLE, 30, 40, 100, 20, m_hwnd);
    ASSERT_EQ(platform::GetActiveWindow(), m_hwnd);
    EXPECT_TRUE(platform::IsTextInputOn(m_hwnd));
    EXPECT_TRUE(platform::IsTextInputOn(child)); // the child names its top-level window
    // The switch belongs to the top-level window, so turning it off through the child turns it off
    // for the parent, and SDL's own state follows.
    EXPECT_TRUE(platform::SetTextInput(child, false));
    EXPECT_FALSE(platform::IsTextInputOn(m_hwnd));
    EXPECT_FALSE(SDL_IsTextInputActive());
    platform::InjectText(m_hwnd, u"中文");
    EXPECT_TRUE(Take(WM_CHAR).empty());
    // Keys still arrive, and Return still makes its character.
    platform::InjectKey(m_hwnd, VK_RETURN, true);
    platform::InjectKey(m_hwnd, VK_RETURN, false);
    EXPECT_EQ(Take(WM_KEYDOWN).size(), 1u);
    EXPECT_TRUE(platform::SetTextInput(m_hwnd, true));
    EXPECT_TRUE(SDL_IsTextInputActive());
    platform::InjectText(m_hwnd, u"中文");
    // Exactly two characters arrive: the text injected while input was off was dropped, not held
    // back.
    EXPECT_EQ(Take(WM_CHAR).size(), 2u);

    // The candidate window follows the caret, in the top-level window's
    // coordinates.
    RECT r{};
    // With no caret there is nothing to follow, so the call fails.
    EXPECT_FALSE(platform::GetTextInputRect(m_hwnd, &r));
    ASSERT_TRUE(platform::CreateCaret(child, 1, 16));
    ASSERT_TRUE(platform::SetCaretPos(5, 2));
    ASSERT_TRUE(platform::GetTextInputRect(m_hwnd, &r));
    // The child's offset is added to the caret: 30 + 5 = 35 and 40 + 2 = 42. The caret's size of 1
    // by 16 then gives 36 and 58.
    EXPECT_EQ(r.left, 35);
    EXPECT_EQ(r.top, 42);
    EXPECT_EQ(r.right, 36);
    EXPECT_EQ(r.bottom, 58);
    platform::DestroyCaret();
    EXPECT_FALSE(platform::SetTextInput(nullptr, true));
}

} // namespace
