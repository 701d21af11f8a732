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

// Decodes a PNG, BMP, JPEG, TGA or DDS image held in memory (a DDS file gives
// its first level). False, with `out` emptied, for other formats and for input
// that is truncated, damaged or claims more than it holds.
PLATFORM_API bool Decode(const void* data, size_t size, Image& out);

// DDS files, Direct3D's texture files: DXT1, DXT3 and DXT5 blocks, and
// uncompressed RGB with any channel masks of 16, 24 or 32 bits. Compressed levels
// are kept as blocks, so that a device that can draw them receives them as they
// are; uncompressed levels are converted to 0xAARRGGBB (A8R8G8B8 when the file
// has an alpha channel, X8R8G8B8 with alpha 0xFF otherwise). Cube maps, volumes
// and the DX10 extension header are refused.
enum class DdsFormat { Argb32, Xrgb32, Dxt1, Dxt3, Dxt5 };

struct DdsLevel {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> blocks;  // compressed formats
    std::vector<uint32_t> pixels; // uncompressed formats, width * height
};

struct DdsImage {
    int width = 0;
    int height = 0;
    DdsFormat format = DdsFormat::Argb32;
    std::vector<DdsLevel> levels; // level 0 first; the mip levels the file holds
};

// Reads a DDS file held in memory. The header is checked against the file's
// size before anything is allocated; false, with `out` emptied, for anything
// truncated, damaged, lying about its size, or of another kind.
PLATFORM_API bool ReadDds(const void* data, size_t size, DdsImage& out);
// Decodes DXT1/3/5 blocks of a width × height level into 0xAARRGGBB pixels, as
// Direct3D samples them (a DXT1 block whose first colour is not above the second
// has three colours and transparent black). False when `size` is not the
// level's block size.
PLATFORM_API bool DecodeDxt(DdsFormat format, int width, int height, const uint8_t* blocks, size_t size,
                            std::vector<uint32_t>& out);

// Encoders. PNG keeps the alpha channel; BMP is written as 24-bit (alpha dropped),
// the form screenshots take. False for empty images or a pixel count that does not
// match width * height.
PLATFORM_API bool EncodePng(int width, int height, const uint32_t* pixels, std::vector<uint8_t>& out);
PLATFORM_API bool EncodeBmp(int width, int height, const uint32_t* pixels, std::vector<uint8_t>& out);
// Write an encoded image to a file (a path on this file system, UTF-8).
PLATFORM_API bool WritePngFile(const std::string& path, int width, int height, const uint32_t* pixels);
PLATFORM_API bool WriteBmpFile(const std::string& path, int width, int height, const uint32_t* pixels);

} // namespace platform::image
