#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/Export.h"

namespace platform::image {

// An animated GIF decoded frame by frame. Every frame is the whole logical
// screen as it looks once that frame has been drawn over what the earlier frames
// left (their disposal methods applied), in 0xAARRGGBB pixels; pixels no frame
// has drawn, and transparent ones over them, are 0.
struct GifAnimation {
    int width = 0; // the logical screen
    int height = 0;
    std::vector<int> delays;                   // per frame, hundredths of a second
    std::vector<std::vector<uint32_t>> frames; // width * height pixels each
};

// Most frames a file may have.
constexpr int kMaxGifFrames = 4096;

// Decodes a GIF (87a or 89a) held in memory. The screen size and every image's
// size are checked before anything is allocated for them, and all frames
// together are held to the decoders' pixel limit. False, with `out` emptied, for
// input that is not a GIF, is truncated or damaged, or has no frame.
PLATFORM_API bool DecodeGif(const void* data, size_t size, GifAnimation& out);

} // namespace platform::image
