#include "WindowTestSupport.h"

#include <cmath>

#include "support/SdlEvents.h"

// The windows' scale: the display shows each of the program's pixels larger,
// the program's coordinates and the mouse messages stay as at scale 1.

namespace {

using namespace wintest;

TEST(WindowScale, StepsAreWholeOrHalfFromOneToFour) {
    const struct {
        double asked, step;
    } cases[] = {{1, 1},   {2, 2},   {1.5, 1.5}, {1.2, 1}, {1.25, 1.5}, {1.74, 1.5}, {1.75, 2},
                 {2.9, 3}, {0.5, 1}, {9, 4},     {0, 1},   {-2, 1},     {NAN, 1},    {INFINITY, 4}};
    for (const auto& c : cases)
        EXPECT_EQ(platform::ScaleStep(c.asked), c.step) << c.asked;
}

class ScaledWindow : public WindowTest {
protected:
    void TearDown() override {
        WindowTest::TearDown();
        EXPECT_TRUE(platform::SetWindowScale(1));
    }
};

// A frame of four coloured quarters shown at each scale: every display pixel
// shows the program's pixel under it; a press at display coordinates arrives
// at the program's; the window's rectangle and client area stay its own.
TEST_F(ScaledWindow, FramesAreShownLargerAndClicksMappedBack) {
    const struct {
        double scale;
        int pressX, pressY; // display pixels of the window
        int x, y;           // where the program hears of the press
    } cases[] = {{1, 31, 7, 31, 7},
                 {2, 62, 14, 31, 7},
                 {2, 63, 15, 31, 7},
                 {1.5, 45, 30, 30, 20},
                 {3, 119, 89, 39, 29}};
    constexpr int kWidth = 40, kHeight = 30;
    const uint32_t quarters[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00};
    std::vector<uint32_t> frame(kWidth * kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            frame[y * kWidth + x] = quarters[(y >= kHeight / 2) * 2 + (x >= kWidth / 2)];
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "scale " << c.scale);
        ASSERT_TRUE(platform::SetWindowScale(c.scale));
        HWND hwnd = platform::CreateWindowEx(0, kClass, u"scaled", WS_POPUP | WS_VISIBLE, 10, 20, kWidth,
                                             kHeight, nullptr, nullptr);
        ASSERT_NE(hwnd, nullptr);
        EXPECT_FALSE(platform::SetWindowScale(1)) << "changed under an open window";
        SDL_Window* sdl = sdltest::WindowTitled("scaled");
        ASSERT_NE(sdl, nullptr);
        int w = 0, h = 0;
        SDL_GetWindowSize(sdl, &w, &h);
        EXPECT_EQ(w, std::lround(kWidth * c.scale));
        EXPECT_EQ(h, std::lround(kHeight * c.scale));
        Drain();
        RECT client{}, window{};
        platform::GetClientRect(hwnd, &client);
        platform::GetWindowRect(hwnd, &window);
        EXPECT_EQ(client.right, kWidth);
        EXPECT_EQ(client.bottom, kHeight);
        EXPECT_EQ(window.left, 10);
        EXPECT_EQ(window.top, 20);

        ASSERT_TRUE(platform::PresentPixels(hwnd, frame.data(), kWidth, kHeight, kWidth));
        SDL_Surface* shown = SDL_GetWindowSurface(sdl);
        ASSERT_NE(shown, nullptr);
        ASSERT_EQ(shown->w, w);
        SDL_LockSurface(shown);
        int wrong = 0;
        for (int dy = 0; dy < h; ++dy)
            for (int dx = 0; dx < w; ++dx) {
                // Display pixels on the line between two quarters may show
                // either neighbour at half steps.
                const double lx = dx / c.scale, ly = dy / c.scale;
                if (std::abs(lx - kWidth / 2) < 1 || std::abs(ly - kHeight / 2) < 1)
                    continue;
                uint32_t want = quarters[(ly >= kHeight / 2) * 2 + (lx >= kWidth / 2)];
                if (sdltest::SurfacePixel(shown, dx, dy) != want)
                    ++wrong;
            }
        SDL_UnlockSurface(shown);
        EXPECT_EQ(wrong, 0);

        Log().Clear();
        sdltest::PushClick(sdl, c.pressX, c.pressY);
        Drain();
        auto presses = Log().Of(WM_LBUTTONDOWN, hwnd);
        ASSERT_EQ(presses.size(), 1u);
        EXPECT_EQ(static_cast<int16_t>(LOWORD(presses[0].lParam)), c.x);
        EXPECT_EQ(static_cast<int16_t>(HIWORD(presses[0].lParam)), c.y);
        platform::DestroyWindow(hwnd);
        Drain();
    }
}

} // namespace
