#pragma once

#include <SDL.h>

#include <cstring>

// The system's side of a window for tests: SDL's windows found as the system
// knows them, and input pushed as SDL delivers it from the display (in the
// display's pixels), so that it takes the path real input takes.
namespace sdltest {

inline SDL_Window* WindowTitled(const char* title) {
    for (Uint32 id = 1; id < 100000; ++id)
        if (SDL_Window* w = SDL_GetWindowFromID(id))
            if (std::strcmp(SDL_GetWindowTitle(w), title) == 0)
                return w;
    return nullptr;
}

// The first window that shows (tests that show one window at a time).
inline SDL_Window* ShownWindow() {
    for (Uint32 id = 1; id < 100000; ++id)
        if (SDL_Window* w = SDL_GetWindowFromID(id);
            w != nullptr && (SDL_GetWindowFlags(w) & SDL_WINDOW_SHOWN))
            return w;
    return nullptr;
}

// A press and release of the left button at display pixels of the window.
inline void PushClick(SDL_Window* window, int x, int y) {
    for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
        SDL_Event e{};
        e.type = type;
        e.button.windowID = SDL_GetWindowID(window);
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = 1;
        e.button.x = x;
        e.button.y = y;
        SDL_PushEvent(&e);
    }
}

// The pixel of a window surface at (x, y) as 0xRRGGBB.
inline uint32_t SurfacePixel(SDL_Surface* surface, int x, int y) {
    const auto* row = static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch;
    uint32_t raw = 0;
    std::memcpy(&raw, row + x * surface->format->BytesPerPixel, surface->format->BytesPerPixel);
    Uint8 r, g, b;
    SDL_GetRGB(raw, surface->format, &r, &g, &b);
    return (uint32_t(r) << 16) | (uint32_t(g) << 8) | b;
}

} // namespace sdltest
