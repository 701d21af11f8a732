#pragma once

#include <cstdint>

// The integer point, size and rectangle records of the Windows API. The system's
// interfaces (window rectangles, mouse positions, value-type conversions) speak in
// these, so they keep the Windows field names and widths.
struct POINT {
    int32_t x = 0;
    int32_t y = 0;
};

struct SIZE {
    int32_t cx = 0;
    int32_t cy = 0;
};

struct RECT {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};
