// The windows' scale for large screens: the program keeps its coordinates and
// each of its pixels covers scale × scale pixels of the display. Sizes and
// places handed to SDL are multiplied, positions coming from SDL divided; the
// GL device's frame is stretched to the window when it is presented, the
// software frames when they are copied to it.

#include "WindowState.h"

namespace platform {

namespace win {

void EventFromDisplay(SDL_Event& event) {
    if (G().scale.load() == 1.0)
        return;
    switch (event.type) {
    case SDL_MOUSEMOTION:
        event.motion.x = FromDisplay(event.motion.x);
        event.motion.y = FromDisplay(event.motion.y);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        event.button.x = FromDisplay(event.button.x);
        event.button.y = FromDisplay(event.button.y);
        break;
    case SDL_MOUSEWHEEL:
        event.wheel.mouseX = FromDisplay(event.wheel.mouseX);
        event.wheel.mouseY = FromDisplay(event.wheel.mouseY);
        break;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_MOVED ||
            event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
            event.window.event == SDL_WINDOWEVENT_RESIZED) {
            event.window.data1 = FromDisplay(event.window.data1);
            event.window.data2 = FromDisplay(event.window.data2);
        }
        break;
    default:
        break;
    }
}

} // namespace win

using namespace win;

double ScaleStep(double scale) {
    if (!(scale > 0))
        return 1.0;
    return std::clamp(std::round(scale * 2) / 2, 1.0, 4.0);
}

bool SetWindowScale(double scale) {
    Global& g = G();
    std::lock_guard<std::mutex> lock(g.mutex);
    for (const auto& entry : g.windows)
        if (entry.second->sdl != nullptr)
            return false; // the open windows would no longer match their records
    g.scale.store(ScaleStep(scale));
    return true;
}

double GetWindowScale() {
    return G().scale.load();
}

double DisplayScale() {
    float dpi = 0;
    if (!InitWindowing() || SDL_GetDisplayDPI(0, nullptr, &dpi, nullptr) != 0 || !(dpi > 0))
        return 1.0;
    return ScaleStep(dpi / 96.0);
}

} // namespace platform
