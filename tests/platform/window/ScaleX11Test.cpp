// The windows' scale as the X server shows them: run under xvfb-run with the
// x11 video driver; elsewhere the test skips itself. The GL device's frame and
// a dialog's window shape are shown scale times larger.

#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>

#include <cstring>

#include "platform/Dialog.h"
#include "platform/Gfx.h"
#include "platform/Os.h"
#include "platform/Window.h"
#include "support/MissingPart.h"

using namespace platform;

namespace {

bool OnX11() {
    const char* driver = InitWindowing() ? SDL_GetCurrentVideoDriver() : nullptr;
    return driver != nullptr && std::strcmp(driver, "x11") == 0;
}

// The X window of the one SDL window of that display size.
bool FindXWindow(int width, int height, Display*& display, ::Window& window) {
    for (Uint32 id = 1; id < 256; ++id) {
        SDL_Window* w = SDL_GetWindowFromID(id);
        int cx = 0, cy = 0;
        if (w != nullptr)
            SDL_GetWindowSize(w, &cx, &cy);
        if (w == nullptr || cx != width || cy != height)
            continue;
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (!SDL_GetWindowWMInfo(w, &info) || info.subsystem != SDL_SYSWM_X11)
            return false;
        display = info.info.x11.display;
        window = info.info.x11.window;
        return true;
    }
    return false;
}

LRESULT PlainProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProc(hwnd, message, wParam, lParam);
}

class ScaleX11 : public ::testing::Test {
protected:
    void SetUp() override {
        if (!OnX11())
            SKIP_WITHOUT("x11", "the x11 video driver");
        ASSERT_TRUE(SetWindowScale(2));
    }
    void TearDown() override { SetWindowScale(1); }
};

// The device keeps its back buffer at the window's own size; the display shows
// every pixel of it as a 2 × 2 block of the same colour, up to the edge
// between the colours.
TEST_F(ScaleX11, TheGLFrameFillsTheLargerWindow) {
    WNDCLASS wc;
    wc.lpfnWndProc = PlainProc;
    wc.className = u"ScaledGL";
    ASSERT_TRUE(RegisterClass(wc));
    HWND hwnd = CreateWindowEx(0, u"ScaledGL", u"gl", WS_POPUP | WS_VISIBLE, 0, 0, 64, 48, nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    gfx::DeviceSetup setup;
    setup.width = 64;
    setup.height = 48;
    auto device = gfx::CreateGLDevice(hwnd, setup);
    ASSERT_NE(device, nullptr);
    Display* display = nullptr;
    ::Window window = 0;
    ASSERT_TRUE(FindXWindow(128, 96, display, window));
    // Red, with a blue quarter at the bottom right.
    XImage* image = nullptr;
    for (int attempt = 0; attempt < 20; ++attempt) {
        device->SetViewport(0, 0, 64, 48, 0, 1);
        device->Clear(0xFFFF0000, false);
        device->SetViewport(32, 24, 32, 24, 0, 1);
        device->Clear(0xFF0000FF, false);
        device->SetViewport(0, 0, 64, 48, 0, 1);
        device->Present();
        XSync(display, False);
        SleepMs(50);
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&msg);
        if (image != nullptr)
            XDestroyImage(image);
        image = XGetImage(display, window, 0, 0, 128, 96, AllPlanes, ZPixmap);
        if (image != nullptr && (XGetPixel(image, 127, 95) & 0xFFFFFF) == 0x0000FF)
            break;
    }
    ASSERT_NE(image, nullptr);
    int wrong = 0;
    for (int y = 0; y < 96; ++y)
        for (int x = 0; x < 128; ++x) {
            unsigned long want = (x >= 64 && y >= 48) ? 0x0000FF : 0xFF0000;
            if ((XGetPixel(image, x, y) & 0xFFFFFF) != want)
                ++wrong;
        }
    XDestroyImage(image);
    EXPECT_EQ(wrong, 0);
    int width = 0, height = 0;
    std::vector<uint32_t> back;
    ASSERT_TRUE(device->ReadBackBuffer(back, width, height));
    EXPECT_EQ(width, 64); // what screenshots read stays the window's own size
    EXPECT_EQ(height, 48);
    device.reset();
    DestroyWindow(hwnd);
    UnregisterClass(u"ScaledGL");
}

// A dialog's region in its own pixels becomes a shape twice as large.
TEST_F(ScaleX11, TheWindowShapeIsScaled) {
    dialog::Dialog d;
    d.SetClientSize(123, 77);
    ASSERT_TRUE(d.Create(nullptr));
    d.Show();
    Canvas picture(123, 77, kKeyColour);
    picture.Fill(RECT{10, 5, 60, 40}, 0x123456);
    d.SetRegion(KeyColourRegion(picture));
    Display* display = nullptr;
    ::Window window = 0;
    ASSERT_TRUE(FindXWindow(246, 154, display, window));
    int count = 0, ordering = 0;
    XRectangle* rects = XShapeGetRectangles(display, window, ShapeBounding, &count, &ordering);
    ASSERT_NE(rects, nullptr);
    long area = 0;
    int left = 1 << 20, top = 1 << 20;
    for (int i = 0; i < count; ++i) {
        area += static_cast<long>(rects[i].width) * rects[i].height;
        left = std::min<int>(left, rects[i].x);
        top = std::min<int>(top, rects[i].y);
    }
    XFree(rects);
    EXPECT_EQ(area, 100L * 70);
    EXPECT_EQ(left, 20);
    EXPECT_EQ(top, 10);
}

} // namespace
