// DDS files: the header, the levels, and the DXT block decoder used where the
// graphics driver cannot draw compressed textures.

#include <algorithm>
#include <cstring>

#include "ByteReader.h"
#include "platform/Gfx.h"
#include "platform/Image.h"

namespace platform::image {
namespace {

using bytes::Le16;
using bytes::Le32;

constexpr size_t kHeaderSize = 128; // "DDS " and the 124-byte header

// Header flags, pixel-format flags and capabilities that matter here.
constexpr uint32_t kFlagMipMapCount = 0x20000;
constexpr uint32_t kFlagDepth = 0x800000;
constexpr uint32_t kPixelAlpha = 0x1;
constexpr uint32_t kPixelFourCC = 0x4;
constexpr uint32_t kPixelRgb = 0x40;
constexpr uint32_t kCaps2CubeMap = 0x200;
constexpr uint32_t kCaps2Volume = 0x200000;

// Puts the first character in the lowest byte, which matches Le32 over the same four bytes in file
// order: DXT1 is 0x31545844.
constexpr uint32_t FourCC(char a, char b, char c, char d) {
    return static_cast<uint32_t>(static_cast<uint8_t>(a)) |
           (static_cast<uint32_t>(static_cast<uint8_t>(b)) << 8) |
           (static_cast<uint32_t>(static_cast<uint8_t>(c)) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(d)) << 24);
}

// Sides round up to whole 4x4 blocks, so even a 1x1 level takes a full block. A 5x3 level has 2 x
// 1 blocks: 16 bytes as DXT1, 32 in the other formats.
uint64_t BlockLevelSize(DdsFormat format, int width, int height) {
    uint64_t blocks = static_cast<uint64_t>((width + 3) / 4) * static_cast<uint64_t>((height + 3) / 4);
    return blocks * (format == DdsFormat::Dxt1 ? 8u : 16u);
}

// One channel of an uncompressed pixel: where its mask sits and how wide it is.
struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    uint32_t max = 0;

    explicit Channel(uint32_t m) : mask(m) {
        // Without a set bit the loop below would shift past the width of the mask.
        if (mask == 0)
            return;
        while (((mask >> shift) & 1u) == 0)
            ++shift;
        // The largest value the field can hold, used as the divisor in Read. Mask 0xF800 gives
        // shift 11 and max 31.
        max = mask >> shift;
    }
    // Scales the field to 0..255 with rounding: 16 of 31 becomes (16 * 255 + 15) / 31 = 132. A
    // channel with no mask yields the caller's default, which also avoids dividing by a zero max.
    // The product is 64-bit because a wide mask times 255 overflows 32 bits.
    uint32_t Read(uint32_t value, uint32_t missing) const {
        if (mask == 0)
            return missing;
        uint32_t v = (value & mask) >> shift;
        return static_cast<uint32_t>((static_cast<uint64_t>(v) * 255u + max / 2) / max);
    }
};

uint32_t Expand565(uint16_t c) {
    uint32_t r = (c >> 11) & 0x1F, g = (c >> 5) & 0x3F, b = c & 0x1F;
    // The top bits are repeated in the low ones so that full scale stays full scale: 31 becomes
    // 255, where a plain shift would stop at 248.
    r = (r << 3) | (r >> 2);
    g = (g << 2) | (g >> 4);
    b = (b << 3) | (b >> 2);
    return (r << 16) | (g << 8) | b;
}

// Weighted mean of each colour byte, rounded down: 255 and 0 with weights 2 and 1 give 170. The
// top byte is not mixed and comes out zero, so callers add alpha themselves.
uint32_t Mix(uint32_t a, uint32_t b, unsigned wa, unsigned wb) {
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        uint32_t ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
        out |= ((ca * wa + cb * wb) / (wa + wb)) << shift;
    }
    return out;
}

// The four colours (RGB, alpha 0xFF) of a colour block; a DXT1 block whose first
// colour is not above the second has three and transparent black.
void ColourTable(const uint8_t* block, bool dxt1, uint32_t table[4]) {
    uint16_t c0 = Le16(block), c1 = Le16(block + 2);
    uint32_t a = Expand565(c0), b = Expand565(c1);
    table[0] = a | 0xFF000000u;
    table[1] = b | 0xFF000000u;
    // The order test uses the packed 16-bit values. DXT3 and DXT5 take the four-colour form
    // whatever the order, since their alpha is stored apart from the colours.
    if (!dxt1 || c0 > c1) {
        table[2] = Mix(a, b, 2, 1) | 0xFF000000u;
        table[3] = Mix(a, b, 1, 2) | 0xFF000000u;
    } else {
        table[2] = Mix(a, b, 1, 1) | 0xFF000000u;
        table[3] = 0;
    }
}

} // namespace

// Expands one level into row-by-row 0xAARRGGBB pixels. The size must equal the block size of the
// level exactly, neither shorter nor longer, and out stays empty when the input is refused.
bool DecodeDxt(DdsFormat format, int width, int height, const uint8_t* blocks, size_t size,
               std::vector<uint32_t>& out) {
    out.clear();
    if (format != DdsFormat::Dxt1 && format != DdsFormat::Dxt3 && format != DdsFormat::Dxt5)
        return false;
    // The sides are bounded before BlockLevelSize adds 3 to them as ints.
    if (blocks == nullptr || width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide ||
        static_cast<uint64_t>(width) * static_cast<uint64_t>(height) > kMaxPixels)
        return false;
    if (size != BlockLevelSize(format, width, height))
        return false;
    out.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0u);
    const size_t blockBytes = format == DdsFormat::Dxt1 ? 8 : 16;
    const int blocksWide = (width + 3) / 4;
    const int blocksHigh = (height + 3) / 4;
    for (int by = 0; by < blocksHigh; ++by) {
        for (int bx = 0; bx < blocksWide; ++bx) {
            const uint8_t* block = blocks + (static_cast<size_t>(by) * blocksWide + bx) * blockBytes;
            // In DXT3 and DXT5 the first 8 bytes of a block hold alpha and the colour half
            // follows.
            const uint8_t* colour = format == DdsFormat::Dxt1 ? block : block + 8;
            uint32_t table[4];
            ColourTable(colour, format == DdsFormat::Dxt1, table);
            // Sixteen 2-bit table indices, with the top left texel in the lowest bits.
            uint32_t indices = Le32(colour + 4);
            uint8_t alphas[8] = {};
            uint64_t alphaBits = 0;
            if (format == DdsFormat::Dxt5) {
                uint32_t a0 = block[0], a1 = block[1];
                alphas[0] = static_cast<uint8_t>(a0);
                alphas[1] = static_cast<uint8_t>(a1);
                // The order of the end points picks the table. With a0 = 210 and a1 = 0, six steps
                // lie between them: 180, 150 and so on down to 30. With a0 = 0 and a1 = 100 there
                // are four, 20 to 80, and the last two entries are fixed at 0 and 255.
                if (a0 > a1) {
                    for (unsigned i = 1; i < 7; ++i)
                        alphas[i + 1] = static_cast<uint8_t>(((7 - i) * a0 + i * a1) / 7);
                } else {
                    for (unsigned i = 1; i < 5; ++i)
                        alphas[i + 1] = static_cast<uint8_t>(((5 - i) * a0 + i * a1) / 5);
                    alphas[6] = 0;
                    alphas[7] = 255;
                }
                // The 3-bit indices cross byte boundaries, so the six bytes are joined into one
                // 48-bit number first.
                for (int i = 0; i < 6; ++i)
                    alphaBits |= static_cast<uint64_t>(block[2 + i]) << (8 * i);
            }
            for (int py = 0; py < 4; ++py) {
                int y = by * 4 + py;
                // Blocks on the right and bottom edges may reach outside the image, and those
                // texels are dropped. In a 5-pixel-wide image the second block supplies only
                // column 4.
                if (y >= height)
                    break;
                for (int px = 0; px < 4; ++px) {
                    int x = bx * 4 + px;
                    if (x >= width)
                        break;
                    int texel = py * 4 + px;
                    uint32_t c = table[(indices >> (2 * texel)) & 3u];
                    if (format == DdsFormat::Dxt3) {
                        // Each row of alpha is one 16-bit word, 4 bits per texel from the lowest
                        // up. Multiplying by 17 repeats the digit, so 0x8 becomes 0x88 and 0xF
                        // becomes 0xFF.
                        uint32_t a4 = (Le16(block + 2 * py) >> (4 * px)) & 0xFu;
                        c = (c & 0x00FFFFFFu) | ((a4 * 17u) << 24);
                    } else if (format == DdsFormat::Dxt5) {
                        uint32_t a = alphas[(alphaBits >> (3 * texel)) & 7u];
                        c = (c & 0x00FFFFFFu) | (a << 24);
                    }
                    out[static_cast<size_t>(y) * width + x] = c;
                }
            }
        }
    }
    return true;
}

// Validates the whole header and the total length before filling out, so a refused file leaves it
// empty. Compressed levels are kept as blocks for DecodeDxt or the driver; uncompressed ones are
// converted to 32-bit pixels here.
bool ReadDds(const void* data, size_t size, DdsImage& out) {
    out = DdsImage{};
    const auto* d = static_cast<const uint8_t*>(data);
    if (d == nullptr || size < kHeaderSize || std::memcmp(d, "DDS ", 4) != 0)
        return false;
    // Offsets count from the start of the file, so they include the 4 magic bytes.
    uint32_t headerSize = Le32(d + 4), flags = Le32(d + 8);
    uint32_t height = Le32(d + 12), width = Le32(d + 16), depth = Le32(d + 24);
    uint32_t mipCount = Le32(d + 28);
    uint32_t pfSize = Le32(d + 76), pfFlags = Le32(d + 80), fourCC = Le32(d + 84);
    uint32_t bitCount = Le32(d + 88);
    uint32_t masks[4] = {Le32(d + 92), Le32(d + 96), Le32(d + 100), Le32(d + 104)}; // R, G, B, A
    uint32_t caps2 = Le32(d + 112);
    if (headerSize != 124 || pfSize != 32)
        return false;
    // Cube maps and volumes are refused; a depth field of 0 or 1 still counts as a flat image.
    if ((caps2 & (kCaps2CubeMap | kCaps2Volume)) != 0 || ((flags & kFlagDepth) != 0 && depth > 1))
        return false;
    if (width == 0 || height == 0 || width > static_cast<uint32_t>(kMaxSide) ||
        height > static_cast<uint32_t>(kMaxSide) || static_cast<uint64_t>(width) * height > kMaxPixels)
        return false;

    DdsFormat format;
    size_t pixelBytes = 0;
    if ((pfFlags & kPixelFourCC) != 0) {
        if (fourCC == FourCC('D', 'X', 'T', '1'))
            format = DdsFormat::Dxt1;
        else if (fourCC == FourCC('D', 'X', 'T', '3'))
            format = DdsFormat::Dxt3;
        else if (fourCC == FourCC('D', 'X', 'T', '5'))
            format = DdsFormat::Dxt5;
        else
            return false; // premultiplied DXT2/DXT4, the DX10 header and the rest
    } else if ((pfFlags & kPixelRgb) != 0) {
        if (bitCount != 16 && bitCount != 24 && bitCount != 32)
            return false;
        // Shifting a 32-bit one by 32 is undefined, hence the separate case. For 16 bits this
        // gives 0xFFFF.
        uint32_t usable = bitCount == 32 ? 0xFFFFFFFFu : ((1u << bitCount) - 1u);
        bool hasAlpha = (pfFlags & kPixelAlpha) != 0 && masks[3] != 0;
        // A zero mask makes the alpha channel read as 0xFF, so such pixels come out opaque
        // whatever their spare bits hold.
        if (!hasAlpha)
            masks[3] = 0;
        if ((masks[0] | masks[1] | masks[2]) == 0)
            return false;
        // A mask may not select bits beyond the pixel, such as 0xFF000000 in a 24-bit one.
        for (uint32_t m : masks)
            if ((m & ~usable) != 0)
                return false;
        format = hasAlpha ? DdsFormat::Argb32 : DdsFormat::Xrgb32;
        // Stays zero for the block formats; the size sum and the copy loop below use that to tell
        // the two kinds apart.
        pixelBytes = bitCount / 8;
    } else {
        return false;
    }

    int w = static_cast<int>(width), h = static_cast<int>(height);
    int levels = 1;
    // Without the flag the count field is ignored and only the first level is read.
    if ((flags & kFlagMipMapCount) != 0 && mipCount > 1) {
        if (mipCount > static_cast<uint32_t>(gfx::FullMipChain(w, h)))
            return false;
        levels = static_cast<int>(mipCount);
    }
    // Every level must be in the file before anything is allocated for it.
    uint64_t needed = 0;
    // Each side halves separately and stops at 1: 8x2, 4x1, 2x1, 1x1. The copy loop below must
    // step in the same way, or its offset would no longer agree with this sum.
    for (int i = 0, lw = w, lh = h; i < levels; ++i, lw = std::max(1, lw / 2), lh = std::max(1, lh / 2))
        needed +=
            pixelBytes != 0 ? static_cast<uint64_t>(lw) * lh * pixelBytes : BlockLevelSize(format, lw, lh);
    // The subtraction cannot wrap, as the size was checked against the header at the top. Extra
    // bytes after the last level are accepted.
    if (needed > size - kHeaderSize)
        return false;

    out.width = w;
    out.height = h;
    out.format = format;
    out.levels.resize(static_cast<size_t>(levels));
    size_t offset = kHeaderSize;
    Channel red(masks[0]), green(masks[1]), blue(masks[2]), alpha(masks[3]);
    for (int i = 0, lw = w, lh = h; i < levels; ++i, lw = std::max(1, lw / 2), lh = std::max(1, lh / 2)) {
        DdsLevel& level = out.levels[static_cast<size_t>(i)];
        level.width = lw;
        level.height = lh;
        if (pixelBytes == 0) {
            size_t bytes = static_cast<size_t>(BlockLevelSize(format, lw, lh));
            level.blocks.assign(d + offset, d + offset + bytes);
            offset += bytes;
            continue;
        }
        size_t count = static_cast<size_t>(lw) * static_cast<size_t>(lh);
        level.pixels.resize(count);
        // Rows are taken as tightly packed, with no padding between them, so the offset simply
        // runs on from one to the next.
        for (size_t p = 0; p < count; ++p, offset += pixelBytes) {
            uint32_t v = 0;
            for (size_t b = 0; b < pixelBytes; ++b)
                v |= static_cast<uint32_t>(d[offset + b]) << (8 * b);
            level.pixels[p] = (alpha.Read(v, 0xFF) << 24) | (red.Read(v, 0) << 16) | (green.Read(v, 0) << 8) |
                              blue.Read(v, 0);
        }
    }
    return true;
}

} // namespace platform::image
