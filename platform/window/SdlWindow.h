#pragma once

// What the graphics device needs of the window layer: the system window behind a
// top-level window handle (null for child windows, unknown handles and windows
// without a system window).

#include <SDL.h>

#include "platform/Win32.h"

namespace platform::win {

SDL_Window* SdlWindowOf(HWND hwnd);
bool IsVideoThread();

} // namespace platform::win
