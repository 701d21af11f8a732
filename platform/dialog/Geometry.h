#pragma once

// Rectangle tests the controls share.

#include "platform/WinTypes.h"

namespace platform::dialog {

// Whether the point lies in the rectangle; its right and bottom edges are outside.
inline bool Inside(const RECT& r, POINT p) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

} // namespace platform::dialog
