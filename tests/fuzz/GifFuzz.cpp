#include <cstddef>
#include <cstdint>

#include "platform/Gif.h"

// Animated GIF files from packages and disk, decoded frame by frame.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    platform::image::GifAnimation gif;
    platform::image::DecodeGif(data, size, gif);
    return 0;
}
