#include <cstddef>
#include <cstdint>

#include "platform/Image.h"

// Image files from packages and disk: every decoder, the DDS reader and the DXT
// decoder on each level the reader accepts.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    platform::image::Image image;
    platform::image::Decode(data, size, image);
    platform::image::DdsImage dds;
    if (platform::image::ReadDds(data, size, dds)) {
        std::vector<uint32_t> pixels;
        for (const platform::image::DdsLevel& level : dds.levels)
            if (!level.blocks.empty())
                platform::image::DecodeDxt(dds.format, level.width, level.height, level.blocks.data(),
                                           level.blocks.size(), pixels);
    }
    return 0;
}
