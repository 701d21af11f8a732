#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Export.h"

// Image decoding and encoding. Pixels are 32-bit 0xAARRGGBB values, rows from top
// to bottom, the form the graphics device, icons and screenshots use.
namespace platform::image {

struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels; // width * height values
};

enum class Format { Unknown, Png, Bmp, Jpeg, Tga, Gif, Dds };

// Largest image the decoders accept. Headers that claim more are refused before
// anything is allocated for them.
constexpr int kMaxSide = 16384;
constexpr uint64_t kMaxPixels = 32ull * 1024 * 1024;

// The format from the leading bytes (TGA, which has no signature, from a header
// that passes its checks). Unknown when nothing fits.
PLATFORM_API Format DetectFormat(const void* data, size_t size);

// Decodes a PNG, BMP, JPEG or TGA image held in memory. False, with `out`
// emptied, for other formats and for input that is truncated, damaged or claims
// more than it holds.
PLATFORM_API bool Decode(const void* data, size_t size, Image& out);

// Encoders. PNG keeps the alpha channel; BMP is written as 24-bit (alpha dropped),
// the form screenshots take. False for empty images or a pixel count that does not
// match width * height.
PLATFORM_API bool EncodePng(int width, int height, const uint32_t* pixels, std::vector<uint8_t>& out);
PLATFORM_API bool EncodeBmp(int width, int height, const uint32_t* pixels, std::vector<uint8_t>& out);
// Write an encoded image to a file (a path on this file system, UTF-8).
PLATFORM_API bool WritePngFile(const std::string& path, int width, int height, const uint32_t* pixels);
PLATFORM_API bool WriteBmpFile(const std::string& path, int width, int height, const uint32_t* pixels);

} // namespace platform::image
