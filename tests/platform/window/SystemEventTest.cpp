/*
 * Feeds hand-made SDL events into SDL's queue and compares the messages that the message functions
 * return for one popup window. The fixture looks up the SDL window by its title, because SDL
 * events name their window by an SDL id and not by an HWND. A test then reads with Take, which
 * picks a range of numbers and dispatches nothing, or with Drain, which empties the queue and
 * dispatches. Whatever a Take leaves behind would be counted by a later Drain, so the queue is
 * emptied between such steps.
 */
#include "WindowTestSupport.h"

#include <SDL.h>

#include <cstring>

#include "support/SdlEvents.h"

// Events as SDL delivers them, pumped by the message functions: the path real
// input and window-manager changes take.

namespace {

using namespace wintest;
using platform::MSG;

class SystemEventTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        m_hwnd = platform::CreateWindowEx(0, kClass, u"pumped", WS_POPUP | WS_VISIBLE, 100, 50, 320, 240,
                                          nullptr, nullptr);
        ASSERT_NE(m_hwnd, nullptr);
        // Created directly and not through Create, which gives the title "test", so it is listed
        // here for TearDown to destroy.
        m_windows.push_back(m_hwnd);
        m_sdl = sdltest::WindowTitled("pumped");
        ASSERT_NE(m_sdl, nullptr);
        // Creating and showing a window may queue messages of its own; the tests count only what
        // their events cause.
        Drain();
    }

    // The meaning of data1 and data2 depends on the kind: width and height for a size change, x
    // and y for a move.
    void PushWindowEvent(Uint8 kind, int data1 = 0, int data2 = 0) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = SDL_GetWindowID(m_sdl);
        e.window.event = kind;
        e.window.data1 = data1;
        e.window.data2 = data2;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    }

    // Leaves keysym.sym at zero, so the scancode and modifiers alone identify the key.
    void PushKey(SDL_Scancode scancode, bool down, Uint16 mod) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.windowID = SDL_GetWindowID(m_sdl);
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.scancode = scancode;
        e.key.keysym.mod = mod;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    }

    HWND m_hwnd = nullptr;
    SDL_Window* m_sdl = nullptr;
};

TEST_F(SystemEventTest, WindowManagerChangesBecomeMessagesOnce) {
    PushWindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 400, 300);
    PushWindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 400, 300); // the same size again: nothing
    PushWindowEvent(SDL_WINDOWEVENT_MOVED, 10, 20);
    std::vector<MSG> got = Take(WM_MOVE, WM_SIZE);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].message, WM_SIZE);
    EXPECT_EQ(got[0].wParam, SIZE_RESTORED);
    // Width in the low word, height in the high word.
    EXPECT_EQ(got[0].lParam, MAKELPARAM(400, 300));
    EXPECT_EQ(got[1].message, WM_MOVE);
    EXPECT_EQ(got[1].lParam, MAKELPARAM(10, 20));
    RECT r;
    platform::GetWindowRect(m_hwnd, &r);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 20);
    // Origin plus size: 10 + 400 = 410 and 20 + 300 = 320. Take dispatched neither message, so the
    // rectangle must already follow from pumping the events.
    EXPECT_EQ(r.right, 410);
    EXPECT_EQ(r.bottom, 320);

    PushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
    got = Take(WM_SIZE);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].wParam, SIZE_MINIMIZED);
    EXPECT_TRUE(platform::IsIconic(m_hwnd));
    PushWindowEvent(SDL_WINDOWEVENT_RESTORED);
    got = Take(WM_SIZE);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].wParam, SIZE_RESTORED);
    // The restore event carries no size, so 400 x 300 must have survived the minimizing.
    EXPECT_EQ(got[0].lParam, MAKELPARAM(400, 300));
    EXPECT_FALSE(platform::IsIconic(m_hwnd));

    Drain();
    PushWindowEvent(SDL_WINDOWEVENT_EXPOSED);
    got = Drain();
    // Drain dispatches and peeks until nothing is left, so one entry also shows that the paint
    // message does not return endlessly.
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].message, WM_PAINT);

    PushWindowEvent(SDL_WINDOWEVENT_HIDDEN);
    got = Take(WM_SHOWWINDOW);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].wParam, 0u);
    EXPECT_FALSE(platform::IsWindowVisible(m_hwnd));
}

TEST_F(SystemEventTest, KeypadFollowsNumLockAndTextAndClicksArrive) {
    PushKey(SDL_SCANCODE_KP_4, true, KMOD_NUM);
    PushKey(SDL_SCANCODE_KP_4, false, KMOD_NUM);
    PushKey(SDL_SCANCODE_KP_4, true, KMOD_NONE);
    PushKey(SDL_SCANCODE_KP_4, false, KMOD_NONE);
    std::vector<MSG> keys = Take(WM_KEYDOWN);
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].wParam, static_cast<WPARAM>(VK_NUMPAD0 + 4));
    EXPECT_EQ(keys[1].wParam, static_cast<WPARAM>(VK_LEFT));
    EXPECT_EQ(keys[1].lParam & (1 << 24), 0); // the keypad's arrow is not the extended one
    // Removes the key-up messages, which Take(WM_KEYDOWN) left queued.
    Drain();

    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    text.text.windowID = SDL_GetWindowID(m_sdl);
    std::strcpy(text.text.text, "中");
    ASSERT_EQ(SDL_PushEvent(&text), 1);
    SDL_Event click{};
    click.type = SDL_MOUSEBUTTONDOWN;
    click.button.windowID = SDL_GetWindowID(m_sdl);
    click.button.button = SDL_BUTTON_LEFT;
    click.button.state = SDL_PRESSED;
    // A single press that SDL counts as the second click is enough for a double-click message; the
    // window's class has CS_DBLCLKS.
    click.button.clicks = 2;
    click.button.x = 3;
    click.button.y = 4;
    ASSERT_EQ(SDL_PushEvent(&click), 1);
    click.type = SDL_MOUSEBUTTONUP;
    click.button.state = SDL_RELEASED;
    ASSERT_EQ(SDL_PushEvent(&click), 1);
    std::vector<MSG> got = Drain();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].message, WM_CHAR);
    // The three UTF-8 bytes of the text become one UTF-16 unit, hence one WM_CHAR.
    EXPECT_EQ(got[0].wParam, 0x4E2Du);
    EXPECT_EQ(got[1].message, WM_LBUTTONDBLCLK);
    EXPECT_EQ(got[1].lParam, MAKELPARAM(3, 4));
    EXPECT_EQ(got[2].message, WM_LBUTTONUP);
}

TEST_F(SystemEventTest, CloseButtonOfTheSystemWindowIsSysCommandClose) {
    PushWindowEvent(SDL_WINDOWEVENT_CLOSE);
    std::vector<MSG> got = Take(WM_SYSCOMMAND);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].wParam, SC_CLOSE);
    EXPECT_TRUE(platform::IsWindow(m_hwnd)); // nothing dispatched yet
}

} // namespace
