#pragma once

#include <cstdint>

namespace tessel {

// Float to int truncation toward zero as the x86 conversion instruction does it:
// NaN and values outside the int range give INT32_MIN instead of undefined behaviour.
inline int32_t TruncToInt(float v) {
    if (!(v > -2147483904.0f && v < 2147483648.0f))
        return INT32_MIN;
    return static_cast<int32_t>(v);
}

} // namespace tessel
