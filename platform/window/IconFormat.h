#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/WinTypes.h"

namespace platform::win {

constexpr int kMaxIconSide = 1024;

struct IconImage {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    POINT hotspot{};
};

// The best image of an .ico or .cur file: the largest 32-bit one, else the
// largest that decodes.
bool ParseIconContainer(const uint8_t* d, size_t n, IconImage& out);
// Animated cursors: a RIFF "ACON" file whose "fram" list holds one cursor file
// per frame. The first frame stands for the whole animation.
bool ParseAnimatedCursor(const uint8_t* d, size_t n, IconImage& out);

} // namespace platform::win
