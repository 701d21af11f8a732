/*
 * Checks the DDS reader and the DXT block decoder against small inputs built in memory, whose
 * expected values can be worked out by hand. Single blocks go straight to DecodeDxt, while whole
 * files are put together by MakeDds and passed to ReadDds. Compressed levels must come back as raw
 * blocks, uncompressed ones as 0xAARRGGBB pixels. Refusal is tested by cutting short or altering a
 * file that was first shown to load.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/Image.h"

// DDS files: the header checks, the levels, and the DXT decoder.

namespace {

using platform::image::DdsFormat;
using platform::image::DdsImage;
using platform::image::DecodeDxt;
using platform::image::ReadDds;

// Stores v low byte first over four bytes that must already exist, as nothing here grows the
// vector. 16385 is 0x4001, so it becomes 01 40 00 00.
void Put32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

struct PixelFormat {
    uint32_t flags = 0x4; // four-character code
    // Exactly four bytes are copied from here, without a terminator, so it must point to at least
    // four readable bytes.
    const char* fourCC = "DXT1";
    uint32_t bitCount = 0;
    uint32_t masks[4] = {}; // R, G, B, A
};

// The flag 0x1 is added only for a non-zero alpha mask, which is how A8R8G8B8 and X8R8G8B8 come to
// differ below.
PixelFormat Rgb(uint32_t bits, uint32_t r, uint32_t g, uint32_t b, uint32_t a = 0) {
    PixelFormat pf;
    pf.flags = 0x40 | (a != 0 ? 0x1 : 0);
    pf.fourCC = "\0\0\0\0";
    pf.bitCount = bits;
    pf.masks[0] = r;
    pf.masks[1] = g;
    pf.masks[2] = b;
    pf.masks[3] = a;
    return pf;
}

// A DDS file: "DDS ", the 124-byte header, then the payload.
std::vector<uint8_t> MakeDds(int width, int height, const PixelFormat& pf, uint32_t mipCount,
                             const std::vector<uint8_t>& payload, uint32_t caps2 = 0) {
    std::vector<uint8_t> out(128, 0);
    std::memcpy(out.data(), "DDS ", 4);
    Put32(out, 4, 124);
    // Bit 0x20000 marks the mip count as valid, so a one-level file lacks it although offset 28 is
    // still written.
    Put32(out, 8, 0x1007 | (mipCount > 1 ? 0x20000 : 0));
    Put32(out, 12, static_cast<uint32_t>(height));
    Put32(out, 16, static_cast<uint32_t>(width));
    Put32(out, 28, mipCount);
    Put32(out, 76, 32);
    Put32(out, 80, pf.flags);
    std::memcpy(out.data() + 84, pf.fourCC, 4);
    Put32(out, 88, pf.bitCount);
    for (int i = 0; i < 4; ++i)
        Put32(out, 92 + 4 * i, pf.masks[i]);
    Put32(out, 108, 0x1000);
    Put32(out, 112, caps2);
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

// Blocks whose pixels are known: red/blue with four colours, blue/green with
// three and transparent black.
const uint8_t kFourColours[8] = {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0xE4, 0xE4, 0xE4}; // rows: 0 1 2 3
// Endpoints are little-endian 5-6-5 values. Here 0x001F (blue) is not above 0x07E0 (green), which
// selects three colours in DXT1; in the block above, 0xF800 exceeds 0x001F and selects four. 0xE4
// is 11 10 01 00 in binary, read from the low bits, so each row uses indices 0, 1, 2, 3.
const uint8_t kThreeColours[8] = {0x1F, 0x00, 0xE0, 0x07, 0xE4, 0xE4, 0xE4, 0xE4};

TEST(DdsDecode, BlocksDecodeAsDirect3DSamplesThem) {
    std::vector<uint32_t> out;
    ASSERT_TRUE(DecodeDxt(DdsFormat::Dxt1, 4, 4, kFourColours, 8, out));
    // Index 2 is (2 red + blue) / 3, hence 0xAA and 0x55. Starting at out[4] checks the second
    // row, and with it the row stride.
    const uint32_t four[4] = {0xFFFF0000u, 0xFF0000FFu, 0xFFAA0055u, 0xFF5500AAu};
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(out[4 + x], four[x]) << x;
    ASSERT_TRUE(DecodeDxt(DdsFormat::Dxt1, 4, 4, kThreeColours, 8, out));
    const uint32_t three[4] = {0xFF0000FFu, 0xFF00FF00u, 0xFF007F7Fu, 0x00000000u};
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(out[x], three[x]) << x;

    // DXT3: four-bit alpha per texel; the colour block always has four colours.
    uint8_t dxt3[16] = {0x10, 0x32, 0, 0, 0, 0, 0, 0xF0};
    // DXT1 would give this block three colours, so the mixes in thirds expected below show that
    // endpoint order is ignored for DXT3.
    std::memcpy(dxt3 + 8, kThreeColours, 8);
    ASSERT_TRUE(DecodeDxt(DdsFormat::Dxt3, 4, 4, dxt3, 16, out));
    // Alpha nibbles are read low one first and widened by repeating them: 0x32 gives 0x22 for
    // texel 2 and 0x33 for texel 3.
    EXPECT_EQ(out[0], 0x000000FFu);
    EXPECT_EQ(out[1], 0x1100FF00u);
    EXPECT_EQ(out[2], 0x220055AAu); // (2 blue + green) / 3
    EXPECT_EQ(out[3], 0x3300AA55u);
    EXPECT_EQ(out[15] >> 24, 0xFFu);

    // DXT5: eight interpolated alphas when the first is above the second, else
    // six with 0 and 255.
    uint8_t dxt5[16] = {0xFF, 0x00, 0x88, 0xC6, 0xFA, 0, 0, 0};
    std::memcpy(dxt5 + 8, kFourColours, 8);
    ASSERT_TRUE(DecodeDxt(DdsFormat::Dxt5, 4, 4, dxt5, 16, out));
    // Indices of the first row: 0, 1, 2, 3 (0x88 0xC6: 000 001 010 011 ...).
    EXPECT_EQ(out[0] >> 24, 0xFFu);
    EXPECT_EQ(out[1] >> 24, 0x00u);
    EXPECT_EQ(out[2] >> 24, (6u * 255) / 7);
    EXPECT_EQ(out[3] >> 24, (5u * 255) / 7);
    // The first alpha is now below the second, so indices 6 and 7 mean the constants 0 and 255.
    // With eight alphas, index 6 would be (2 × 0 + 5 × 160) / 7 = 114.
    dxt5[0] = 0x00;
    dxt5[1] = 0xA0;
    dxt5[2] = 0x30; // indices 0 (000), 6 (110), 0 ...: 0b110000 = 0x30
    dxt5[3] = 0x0E; // texel 3 = 7 (0b111 at bits 9..11), texel 2 = 0
    ASSERT_TRUE(DecodeDxt(DdsFormat::Dxt5, 4, 4, dxt5, 16, out));
    EXPECT_EQ(out[1] >> 24, 0u);
    EXPECT_EQ(out[3] >> 24, 255u);

    // Sizes that are not the level's block size, and other formats, are refused.
    EXPECT_FALSE(DecodeDxt(DdsFormat::Dxt1, 5, 4, kFourColours, 8, out));
    EXPECT_FALSE(DecodeDxt(DdsFormat::Dxt5, 4, 4, dxt5, 8, out));
    EXPECT_FALSE(DecodeDxt(DdsFormat::Argb32, 1, 1, dxt5, 4, out));
    // A level smaller than a block uses the block's top-left corner.
    ASSERT_TRUE(DecodeDxt(DdsFormat::Dxt1, 2, 1, kFourColours, 8, out));
    EXPECT_EQ(out, (std::vector<uint32_t>{0xFFFF0000u, 0xFF0000FFu}));
}

TEST(DdsRead, CompressedFilesKeepTheirBlocksAndLevels) {
    // 8 × 8 DXT5 with its four mip levels: 4, 1, 1 and 1 blocks.
    std::vector<uint8_t> payload;
    for (int i = 0; i < 7 * 16; ++i)
        payload.push_back(static_cast<uint8_t>(i));
    PixelFormat pf;
    pf.fourCC = "DXT5";
    std::vector<uint8_t> file = MakeDds(8, 8, pf, 4, payload);
    DdsImage dds;
    ASSERT_TRUE(ReadDds(file.data(), file.size(), dds));
    EXPECT_EQ(dds.format, DdsFormat::Dxt5);
    EXPECT_EQ(dds.width, 8);
    ASSERT_EQ(dds.levels.size(), 4u);
    EXPECT_EQ(dds.levels[0].blocks.size(), 64u);
    EXPECT_EQ(dds.levels[1].width, 4);
    EXPECT_EQ(dds.levels[3].width, 1);
    EXPECT_EQ(dds.levels[3].blocks.size(), 16u);
    // Payload bytes equal their own offsets, so this shows level 1 starting right after the 4 × 16
    // bytes of level 0.
    EXPECT_EQ(dds.levels[1].blocks[0], 64);
    EXPECT_EQ(dds.levels[3].blocks[15], 7 * 16 - 1);

    // Decode gives the first level as pixels.
    platform::image::Image image;
    EXPECT_EQ(platform::image::DetectFormat(file.data(), file.size()), platform::image::Format::Dds);
    ASSERT_TRUE(platform::image::Decode(file.data(), file.size(), image));
    EXPECT_EQ(image.width, 8);
    EXPECT_EQ(image.pixels.size(), 64u);
}

TEST(DdsRead, UncompressedChannelMasks) {
    struct Case {
        const char* what;
        PixelFormat pf;
        std::vector<uint8_t> pixel; // one pixel as stored
        DdsFormat format;
        uint32_t expected;
    };
    // Stored bytes form a little-endian number before masking. 1F F8 is 0xF81F in R5G6B5: red 31,
    // green 0, blue 31, widened to FF, 00, FF. 84 2F is 0x2F84 in A4R4G4B4: alpha 22, red FF,
    // green 88, blue 44. Without an alpha mask the pixel must come out opaque.
    const Case cases[] = {
        {"A8R8G8B8",
         Rgb(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u),
         {0x30, 0x20, 0x10, 0x80},
         DdsFormat::Argb32,
         0x80102030u},
        {"X8R8G8B8",
         Rgb(32, 0xFF0000, 0xFF00, 0xFF),
         {0x30, 0x20, 0x10, 0x80},
         DdsFormat::Xrgb32,
         0xFF102030u},
        {"A8B8G8R8",
         Rgb(32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000u),
         {0x30, 0x20, 0x10, 0x40},
         DdsFormat::Argb32,
         0x40302010u},
        {"R8G8B8", Rgb(24, 0xFF0000, 0xFF00, 0xFF), {0x03, 0x02, 0x01}, DdsFormat::Xrgb32, 0xFF010203u},
        {"R5G6B5", Rgb(16, 0xF800, 0x07E0, 0x001F), {0x1F, 0xF8}, DdsFormat::Xrgb32, 0xFFFF00FFu},
        {"A1R5G5B5", Rgb(16, 0x7C00, 0x03E0, 0x001F, 0x8000), {0x00, 0xFC}, DdsFormat::Argb32, 0xFFFF0000u},
        {"A4R4G4B4", Rgb(16, 0x0F00, 0x00F0, 0x000F, 0xF000), {0x84, 0x2F}, DdsFormat::Argb32, 0x22FF8844u},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> file = MakeDds(1, 1, c.pf, 1, c.pixel);
        DdsImage dds;
        ASSERT_TRUE(ReadDds(file.data(), file.size(), dds)) << c.what;
        EXPECT_EQ(dds.format, c.format) << c.what;
        ASSERT_EQ(dds.levels.size(), 1u);
        ASSERT_EQ(dds.levels[0].pixels.size(), 1u);
        EXPECT_EQ(dds.levels[0].pixels[0], c.expected)
            << c.what << std::hex << " " << dds.levels[0].pixels[0];
    }
}

TEST(DdsRead, DamagedOrLyingFilesAreRefused) {
    PixelFormat dxt1;
    std::vector<uint8_t> good = MakeDds(8, 8, dxt1, 1, std::vector<uint8_t>(32, 0xAB));
    DdsImage dds;
    ASSERT_TRUE(ReadDds(good.data(), good.size(), dds));
    // Every truncation fails.
    for (size_t n = 0; n < good.size(); ++n)
        EXPECT_FALSE(ReadDds(good.data(), n, dds)) << n;
    // The full file had filled dds before the loop, so a failed read must also drop the levels of
    // an earlier success.
    EXPECT_TRUE(dds.levels.empty());

    struct Case {
        const char* what;
        size_t offset;
        uint32_t value;
    };
    // Each row spoils one field. A height of 4096 needs 2 × 1024 blocks, 16384 bytes, where the
    // file holds 32. An 8 × 8 chain ends after 8, 4, 2, 1, so 5 levels are too many, and 3 levels
    // would need 32 + 8 + 8 = 48 bytes.
    const Case cases[] = {
        {"header size", 4, 100},
        {"pixel format size", 76, 24},
        {"zero width", 16, 0},
        {"width past the limit", 16, 16385},
        {"height claiming more data than the file holds", 12, 4096},
        {"cube map", 112, 0x200},
        {"volume", 112, 0x200000},
        {"premultiplied DXT2", 84, 0x32545844},
        {"DX10 header", 84, 0x30315844},
        {"neither code nor RGB", 80, 0x20000},
        {"more levels than the chain has", 28, 5},
        {"levels missing from the file", 28, 3},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> file = good;
        Put32(file, c.offset, c.value);
        if (c.offset == 28)
            Put32(file, 8, 0x21007); // the mip count counts
        EXPECT_FALSE(ReadDds(file.data(), file.size(), dds)) << c.what;
    }
    // Uncompressed: masks wider than the pixel, odd bit counts.
    std::vector<uint8_t> pixel = {1, 2};
    // 130 is the 128 bytes before the payload plus the two pixel bytes. The temporary vector lives
    // until the call has returned.
    EXPECT_FALSE(ReadDds(MakeDds(1, 1, Rgb(16, 0xFF0000, 0xFF00, 0xFF), 1, pixel).data(), 130, dds));
    EXPECT_FALSE(ReadDds(MakeDds(1, 1, Rgb(8, 0xE0, 0x1C, 0x03), 1, pixel).data(), 130, dds));
    EXPECT_FALSE(ReadDds(MakeDds(1, 1, Rgb(16, 0, 0, 0), 1, pixel).data(), 130, dds));
    EXPECT_FALSE(ReadDds(nullptr, 200, dds));
}

} // namespace
