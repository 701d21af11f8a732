/*
 * Tests the image codec by encoding a known pixel pattern, detecting the format and decoding it
 * again. PNG and BMP come from the codec's own encoders, TGA and JPEG from stb_image_write, whose
 * output Append collects after Rgba has reordered the channels. What must survive depends on the
 * format: PNG and TGA keep each pixel, BMP loses alpha, and JPEG is only close. Other tests feed
 * in shortened files, inflated headers and foreign data, which must fail.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <stb_image_write.h>

#include "platform/Image.h"
#include "support/TempDir.h"

namespace {

using platform::image::Decode;
using platform::image::DetectFormat;
using platform::image::Format;
using platform::image::Image;

// Each channel varies with position, so swapped channels, rows or columns show up. Pixel (1, 2) is
// 0x47102018. Keep w and h at 16 or less: at x = 16 red would be 256 and spill into the alpha
// bits. Alpha stays below 0xFF, so losing it is visible.
std::vector<uint32_t> TestPixels(int w, int h) {
    std::vector<uint32_t> p(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p[y * w + x] = (static_cast<uint32_t>(0x40 + x * 7) << 24) |
                           (static_cast<uint32_t>(x * 16) << 16) | (static_cast<uint32_t>(y * 16) << 8) |
                           static_cast<uint32_t>((x + y) * 8);
    return p;
}

// The writer may deliver a file in several pieces, so each call adds to the vector passed as ctx
// and never clears it.
void Append(void* ctx, void* data, int size) {
    auto* out = static_cast<std::vector<uint8_t>*>(ctx);
    out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
}

// RGBA bytes (the writer library's form) from 0xAARRGGBB pixels.
std::vector<uint8_t> Rgba(const std::vector<uint32_t>& pixels) {
    std::vector<uint8_t> out;
    for (uint32_t p : pixels) {
        out.push_back(static_cast<uint8_t>(p >> 16));
        out.push_back(static_cast<uint8_t>(p >> 8));
        out.push_back(static_cast<uint8_t>(p));
        out.push_back(static_cast<uint8_t>(p >> 24));
    }
    return out;
}

TEST(ImageCodec, PngRoundTripKeepsEveryPixelAndAlpha) {
    std::vector<uint32_t> pixels = TestPixels(13, 7);
    std::vector<uint8_t> png;
    ASSERT_TRUE(platform::image::EncodePng(13, 7, pixels.data(), png));
    EXPECT_EQ(DetectFormat(png.data(), png.size()), Format::Png);
    Image img;
    ASSERT_TRUE(Decode(png.data(), png.size(), img));
    EXPECT_EQ(img.width, 13);
    EXPECT_EQ(img.height, 7);
    EXPECT_EQ(img.pixels, pixels);
}

TEST(ImageCodec, BmpRoundTripKeepsColourAndDropsAlpha) {
    std::vector<uint32_t> pixels = TestPixels(5, 3); // odd width: padded rows
    std::vector<uint8_t> bmp;
    ASSERT_TRUE(platform::image::EncodeBmp(5, 3, pixels.data(), bmp));
    EXPECT_EQ(DetectFormat(bmp.data(), bmp.size()), Format::Bmp);
    Image img;
    ASSERT_TRUE(Decode(bmp.data(), bmp.size(), img));
    ASSERT_EQ(img.pixels.size(), pixels.size());
    for (size_t i = 0; i < pixels.size(); ++i)
        EXPECT_EQ(img.pixels[i], pixels[i] | 0xFF000000u) << i;
}

TEST(ImageCodec, TgaAndJpegDecode) {
    std::vector<uint32_t> pixels = TestPixels(16, 16);
    std::vector<uint8_t> rgba = Rgba(pixels);
    std::vector<uint8_t> tga; // run-length coded by the writer
    ASSERT_TRUE(stbi_write_tga_to_func(Append, &tga, 16, 16, 4, rgba.data()));
    EXPECT_EQ(DetectFormat(tga.data(), tga.size()), Format::Tga);
    Image img;
    ASSERT_TRUE(Decode(tga.data(), tga.size(), img));
    EXPECT_EQ(img.pixels, pixels);

    // JPEG is lossy and has no alpha, so a flat grey is used, one channel of the centre pixel may
    // be off by 3, and alpha must read as 0xFF.
    std::vector<uint32_t> grey(16 * 16, 0xFF808080u);
    std::vector<uint8_t> jpg;
    ASSERT_TRUE(stbi_write_jpg_to_func(Append, &jpg, 16, 16, 4, Rgba(grey).data(), 95));
    EXPECT_EQ(DetectFormat(jpg.data(), jpg.size()), Format::Jpeg);
    ASSERT_TRUE(Decode(jpg.data(), jpg.size(), img));
    EXPECT_EQ(img.width, 16);
    uint32_t centre = img.pixels[8 * 16 + 8];
    EXPECT_EQ(centre >> 24, 0xFFu);
    EXPECT_NEAR(static_cast<int>((centre >> 16) & 0xFF), 0x80, 3);
}

// Every prefix of a valid file is refused: the decoders see no made-up bytes.
TEST(ImageCodec, TruncatedInputFailsForEveryFormat) {
    std::vector<uint32_t> pixels = TestPixels(16, 16);
    std::vector<uint8_t> rgba = Rgba(pixels);
    std::vector<std::pair<const char*, std::vector<uint8_t>>> files(4);
    files[0].first = "png";
    ASSERT_TRUE(platform::image::EncodePng(16, 16, pixels.data(), files[0].second));
    files[1].first = "bmp";
    ASSERT_TRUE(platform::image::EncodeBmp(16, 16, pixels.data(), files[1].second));
    files[2].first = "tga";
    ASSERT_TRUE(stbi_write_tga_to_func(Append, &files[2].second, 16, 16, 4, rgba.data()));
    files[3].first = "jpg";
    ASSERT_TRUE(stbi_write_jpg_to_func(Append, &files[3].second, 16, 16, 4, rgba.data(), 90));
    for (auto& [name, data] : files) {
        Image img;
        ASSERT_TRUE(Decode(data.data(), data.size(), img)) << name;
        // Lengths up to 64 are tried one by one, then in steps of 7 (64, 71, 78), which limits the
        // number of decodes. The full length is never reached.
        for (size_t cut = 0; cut < data.size(); cut += (cut < 64 ? 1 : 7)) {
            EXPECT_FALSE(Decode(data.data(), cut, img)) << name << " cut at " << cut;
            // The full decode above filled img, so the first pass also shows that a failure clears
            // old pixels.
            EXPECT_TRUE(img.pixels.empty());
        }
    }
}

TEST(ImageCodec, HeadersThatClaimMoreThanTheFileHoldsAreRefused) {
    std::vector<uint32_t> pixels = TestPixels(4, 4);
    std::vector<uint8_t> bmp, png;
    ASSERT_TRUE(platform::image::EncodeBmp(4, 4, pixels.data(), bmp));
    ASSERT_TRUE(platform::image::EncodePng(4, 4, pixels.data(), png));
    Image img;

    std::vector<uint8_t> tall = bmp; // 4 × 100000 rows from 64 bytes
    // The height is little-endian from byte 22: A0 86 01 reads as 0x0186A0, which is 100000.
    tall[22] = 0xA0;
    tall[23] = 0x86;
    tall[24] = 0x01;
    EXPECT_FALSE(Decode(tall.data(), tall.size(), img));

    std::vector<uint8_t> huge = png; // 30000 × 30000 from a few bytes
    huge[16] = huge[20] = 0x00;
    huge[17] = huge[21] = 0x00;
    // PNG sizes are big-endian, with width at 16 and height at 20, so 75 30 reads as 0x7530, or
    // 30000.
    huge[18] = huge[22] = 0x75;
    huge[19] = huge[23] = 0x30;
    EXPECT_FALSE(Decode(huge.data(), huge.size(), img));

    std::vector<uint8_t> wide = png; // 10000 × 4: within limits, but deflate cannot make that much
    // 0x2710 is 10000. At four bytes per pixel, that needs about 160000 bytes unpacked, and
    // deflate expands at most about 1032 to 1, so the few bytes of a 4 × 4 file cannot supply
    // them.
    wide[18] = 0x27;
    wide[19] = 0x10;
    EXPECT_FALSE(Decode(wide.data(), wide.size(), img));
}

TEST(ImageCodec, OtherInputIsRefused) {
    Image img;
    const char gif[] = "GIF89a\x01\x00\x01\x00\x00\x00\x00;";
    // The data contains zero bytes, so its length comes from sizeof, less the terminator, and not
    // from a string function.
    EXPECT_EQ(DetectFormat(gif, sizeof gif - 1), Format::Gif);
    EXPECT_FALSE(Decode(gif, sizeof gif - 1, img)); // GIF has its own reader
    const char garbage[] = "this is not an image at all, not even a TGA";
    EXPECT_EQ(DetectFormat(garbage, sizeof garbage - 1), Format::Unknown);
    EXPECT_FALSE(Decode(garbage, sizeof garbage - 1, img));
    EXPECT_FALSE(Decode(nullptr, 10, img));
    std::vector<uint8_t> out;
    uint32_t one = 0;
    EXPECT_FALSE(platform::image::EncodePng(0, 1, &one, out));
    EXPECT_FALSE(platform::image::EncodeBmp(1, 1, nullptr, out));
}

TEST(ImageCodec, FilesAreWrittenAndReadBack) {
    testsupport::TempDir dir;
    std::vector<uint32_t> pixels = TestPixels(6, 6);
    // File names are joined straight onto Path(), which therefore has to end in a separator.
    ASSERT_TRUE(platform::image::WritePngFile(dir.Path() + "shot.png", 6, 6, pixels.data()));
    ASSERT_TRUE(platform::image::WriteBmpFile(dir.Path() + "0000.bmp", 6, 6, pixels.data()));
    std::string png = testsupport::TempDir::Read(dir.Path() + "shot.png");
    std::string bmp = testsupport::TempDir::Read(dir.Path() + "0000.bmp");
    Image img;
    ASSERT_TRUE(Decode(png.data(), png.size(), img));
    EXPECT_EQ(img.pixels, pixels);
    ASSERT_TRUE(Decode(bmp.data(), bmp.size(), img));
    // Index 7 is x = 1, y = 1 in a six-wide image, so a BMP read upside down would give another
    // green value.
    EXPECT_EQ(img.pixels[7], pixels[7] | 0xFF000000u);
    EXPECT_FALSE(platform::image::WritePngFile(dir.Path() + "no/such/dir/x.png", 6, 6, pixels.data()));
}

} // namespace
