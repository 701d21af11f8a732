// Text input and the input method: on or off per top-level window, and the
// rectangle where the input method shows its candidates. SDL keeps one text
// input state for the keyboard focus, so the active window's state is what
// the system is given.

#include <SDL.h>

#include "WindowState.h"
#include "platform/Window.h"

namespace platform {

namespace win {

namespace {

// The rectangle the system was last given, so that a caret placed every frame
// at the same spot costs no call.
struct Applied {
    bool known = false;
    bool hasRect = false;
    RECT rect{};
};

Applied& LastApplied() {
    static Applied applied;
    return applied;
}

bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

} // namespace

void ApplyTextInput() {
    if (!IsVideoThread())
        return;
    bool on = true, hasRect = false;
    RECT rect{};
    {
        Global& g = G();
        std::lock_guard<std::mutex> lock(g.mutex);
        if (auto active = FindLocked(g.active)) {
            on = !active->textInputOff;
            hasRect = active->hasTextInputRect;
            rect = active->textInputRect;
        }
    }
    Applied& last = LastApplied();
    bool wasOn = SDL_IsTextInputActive() == SDL_TRUE;
    if (wasOn != on) {
        if (on)
            SDL_StartTextInput();
        else
            SDL_StopTextInput();
    }
    if (on && hasRect && (!last.known || !last.hasRect || !SameRect(last.rect, rect) || !wasOn)) {
        SDL_Rect r{ToDisplay(rect.left), ToDisplay(rect.top), ToDisplay(rect.right - rect.left),
                   ToDisplay(rect.bottom - rect.top)};
        SDL_SetTextInputRect(&r);
    }
    last = Applied{true, hasRect, rect};
}

} // namespace win

using namespace win;

bool SetTextInput(HWND hwnd, bool on) {
    {
        Global& g = G();
        std::lock_guard<std::mutex> lock(g.mutex);
        auto top = FindLocked(TopLevelLocked(hwnd));
        if (!top)
            return false;
        top->textInputOff = !on;
    }
    ApplyTextInput();
    return true;
}

bool IsTextInputOn(HWND hwnd) {
    Global& g = G();
    std::lock_guard<std::mutex> lock(g.mutex);
    auto top = FindLocked(TopLevelLocked(hwnd));
    return top && !top->textInputOff;
}

bool GetTextInputRect(HWND hwnd, RECT* rect) {
    Global& g = G();
    std::lock_guard<std::mutex> lock(g.mutex);
    auto top = FindLocked(TopLevelLocked(hwnd));
    if (!top || !top->hasTextInputRect || rect == nullptr)
        return false;
    *rect = top->textInputRect;
    return true;
}

} // namespace platform
