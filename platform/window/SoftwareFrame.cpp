// Software frames, window regions and the enabled state: what the skinned
// dialogs need of the window layer. A dialog draws into memory and shows the
// frame through the window's SDL surface; its outline (the pixels of its
// background picture that are not the key colour) becomes an X11 window shape.

#include <SDL.h>
#include <SDL_syswm.h>

#if defined(TESSEL_HAVE_XSHAPE) && defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xlib.h>
#include <X11/extensions/shape.h>
#endif

#include <algorithm>
#include <cstring>

#include "WindowState.h"

namespace platform {

using namespace win;

bool EnableWindow(HWND hwnd, bool enable) {
    bool wasDisabled;
    {
        std::lock_guard<std::mutex> lock(G().mutex);
        auto w = FindLocked(hwnd);
        if (!w)
            return false;
        wasDisabled = (w->style & WS_DISABLED) != 0;
        if (wasDisabled == !enable)
            return wasDisabled;
        if (enable)
            w->style &= ~WS_DISABLED;
        else
            w->style |= WS_DISABLED;
    }
    if (!enable) {
        // A window losing its input gives up the keyboard focus and the capture
        // it holds, as on the system.
        HWND focus = GetFocus();
        if (focus) {
            std::lock_guard<std::mutex> lock(G().mutex);
            if (!IsInSubtreeLocked(hwnd, focus))
                focus = nullptr;
        }
        if (focus)
            SetFocus(nullptr);
        if (GetCapture() == hwnd)
            ReleaseCapture();
    }
    SendMessage(hwnd, 0x000A /* WM_ENABLE */, enable ? 1 : 0, 0);
    return wasDisabled;
}

bool IsWindowEnabled(HWND hwnd) {
    std::lock_guard<std::mutex> lock(G().mutex);
    auto w = FindLocked(hwnd);
    return w && !(w->style & WS_DISABLED);
}

bool PresentPixels(HWND hwnd, const uint32_t* pixels, int width, int height, int pitchPixels) {
    if (!pixels || width < 1 || height < 1 || pitchPixels < width || !IsVideoThread())
        return false;
    auto w = Find(hwnd);
    if (!w || !w->sdl)
        return false;
    SDL_Surface* target = SDL_GetWindowSurface(w->sdl);
    if (!target)
        return false;
    SDL_Surface* frame = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(pixels), width, height, 32,
                                                            pitchPixels * 4, SDL_PIXELFORMAT_RGB888);
    if (!frame)
        return false;
    // At a scale each pixel is repeated (whole steps) or the nearest one taken
    // (half steps) up to the window's size.
    SDL_Rect dst{0, 0, ToDisplay(width), ToDisplay(height)};
    bool ok = (dst.w == width && dst.h == height ? SDL_BlitSurface(frame, nullptr, target, &dst)
                                                 : SDL_BlitScaled(frame, nullptr, target, &dst)) == 0;
    SDL_FreeSurface(frame);
    return ok && SDL_UpdateWindowSurface(w->sdl) == 0;
}

namespace {

// Hands the region to the X server when the window is an X11 window; true when
// there is nothing to do on this driver.
bool ApplyShape(SDL_Window* sdl, const std::vector<RECT>& rects) {
#if defined(TESSEL_HAVE_XSHAPE) && defined(SDL_VIDEO_DRIVER_X11)
    if (!sdl)
        return true;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(sdl, &info) || info.subsystem != SDL_SYSWM_X11)
        return true;
    Display* display = info.info.x11.display;
    ::Window window = info.info.x11.window;
    int eventBase = 0, errorBase = 0;
    if (!XShapeQueryExtension(display, &eventBase, &errorBase))
        return true; // a server without shapes shows the whole rectangle
    if (rects.empty()) {
        XShapeCombineMask(display, window, ShapeBounding, 0, 0, None, ShapeSet);
        XShapeCombineMask(display, window, ShapeInput, 0, 0, None, ShapeSet);
    } else {
        std::vector<XRectangle> xr;
        xr.reserve(rects.size());
        for (const RECT& r : rects) {
            int w = r.right - r.left, h = r.bottom - r.top;
            if (w <= 0 || h <= 0)
                continue;
            // The region is in the system's pixels; the window shows them scaled.
            const int left = ToDisplay(r.left), top = ToDisplay(r.top);
            w = ToDisplay(r.right) - left;
            h = ToDisplay(r.bottom) - top;
            xr.push_back(XRectangle{static_cast<short>(std::clamp(left, -32768, 32767)),
                                    static_cast<short>(std::clamp(top, -32768, 32767)),
                                    static_cast<unsigned short>(std::min(w, 65535)),
                                    static_cast<unsigned short>(std::min(h, 65535))});
        }
        XShapeCombineRectangles(display, window, ShapeBounding, 0, 0, xr.data(), static_cast<int>(xr.size()),
                                ShapeSet, Unsorted);
        XShapeCombineRectangles(display, window, ShapeInput, 0, 0, xr.data(), static_cast<int>(xr.size()),
                                ShapeSet, Unsorted);
    }
    XFlush(display);
    return true;
#else
    (void)sdl;
    (void)rects;
    return true;
#endif
}

} // namespace

bool SetWindowRegion(HWND hwnd, const std::vector<RECT>& rects) {
    SDL_Window* sdl = nullptr;
    {
        std::lock_guard<std::mutex> lock(G().mutex);
        auto w = FindLocked(hwnd);
        if (!w)
            return false;
        w->region = rects;
        sdl = w->sdl;
    }
    if (sdl && IsVideoThread())
        return ApplyShape(sdl, rects);
    return true;
}

std::vector<RECT> GetWindowRegion(HWND hwnd) {
    std::lock_guard<std::mutex> lock(G().mutex);
    auto w = FindLocked(hwnd);
    return w ? w->region : std::vector<RECT>{};
}

} // namespace platform
