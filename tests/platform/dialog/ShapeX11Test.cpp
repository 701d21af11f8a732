// The window region as the X server sees it: run under xvfb-run with the x11
// video driver; elsewhere the test skips itself.

#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/extensions/shape.h>

#include <cstring>

#include "platform/Dialog.h"
#include "support/MissingPart.h"

using namespace platform;

namespace {

// The SDL window of the given client size (the test makes only one of it).
SDL_Window* FindSdlWindow(int width, int height) {
    for (Uint32 id = 1; id < 256; ++id) {
        SDL_Window* w = SDL_GetWindowFromID(id);
        if (!w)
            continue;
        int cx = 0, cy = 0;
        SDL_GetWindowSize(w, &cx, &cy);
        if (cx == width && cy == height)
            return w;
    }
    return nullptr;
}

} // namespace

TEST(ShapeX11Test, RegionBecomesTheWindowShape) {
    ASSERT_TRUE(InitWindowing());
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "x11") != 0)
        SKIP_WITHOUT("x11", "the x11 video driver");
    dialog::Dialog d;
    d.SetClientSize(123, 77);
    ASSERT_TRUE(d.Create(nullptr));
    d.Show();
    Canvas picture(123, 77, kKeyColour);
    picture.Fill(RECT{10, 5, 60, 40}, 0x123456);
    picture.Fill(RECT{70, 5, 100, 6}, 0x123456);
    d.SetRegion(KeyColourRegion(picture));

    SDL_Window* sdl = FindSdlWindow(123, 77);
    ASSERT_NE(sdl, nullptr);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(sdl, &info));
    ASSERT_EQ(info.subsystem, SDL_SYSWM_X11);
    int count = 0, ordering = 0;
    XRectangle* rects =
        XShapeGetRectangles(info.info.x11.display, info.info.x11.window, ShapeBounding, &count, &ordering);
    ASSERT_NE(rects, nullptr);
    // Whatever banding the server chose, the shape covers exactly the picture's
    // non-key pixels.
    long area = 0;
    bool insideRow5 = false, insideHole = false;
    for (int i = 0; i < count; ++i) {
        area += static_cast<long>(rects[i].width) * rects[i].height;
        auto covers = [&](int x, int y) {
            return x >= rects[i].x && x < rects[i].x + rects[i].width && y >= rects[i].y &&
                   y < rects[i].y + rects[i].height;
        };
        insideRow5 |= covers(80, 5);
        insideHole |= covers(65, 5) || covers(5, 5);
    }
    XFree(rects);
    EXPECT_EQ(area, 50L * 35 + 30);
    EXPECT_TRUE(insideRow5);
    EXPECT_FALSE(insideHole);

    d.SetRegion({});
    rects =
        XShapeGetRectangles(info.info.x11.display, info.info.x11.window, ShapeBounding, &count, &ordering);
    ASSERT_NE(rects, nullptr);
    ASSERT_EQ(count, 1); // the whole window again
    EXPECT_EQ(rects[0].width, 123);
    XFree(rects);
}
