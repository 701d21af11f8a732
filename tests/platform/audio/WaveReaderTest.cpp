/*
 * Checks ParseWave, which finds the format and the range of sample bytes in a WAV image, and
 * WaveSource, which reads those bytes from a file or from memory. Images are built by the testwav
 * helpers or by hand, then cut short or given wrong header fields. Sizes that claim too much are
 * trimmed to what is there, while formats other than 8 or 16-bit PCM in one or two channels are
 * refused.
 */
#include <gtest/gtest.h>

#include "platform/Audio.h"
#include "support/TempDir.h"
#include "support/WavBuilder.h"

using platform::audio::ParseWave;
using platform::audio::WaveLayout;
using platform::audio::WaveSource;

namespace {

struct ParseCase {
    const char* name;
    testwav::Layout layout;
    size_t samples; // bytes of samples
    size_t cut;     // bytes cut off the end of the image
    bool accepted;
    uint32_t dataSize; // when accepted
};

TEST(WaveReader, AcceptsPcmAndRefusesTheRest) {
    // Fields not named keep the layout's defaults. The partial block row has 102 bytes in frames
    // of 4, so 100 remain; the truncated one has 100 - 30 = 70. A RIFF size counts from byte 8, so
    // 30 ends at byte 38, just past a plain format chunk and before any samples.
    const ParseCase cases[] = {
        {"mono 16", {}, 200, 0, true, 200},
        {"stereo 8 at 22050", {.channels = 2, .rate = 22050, .bits = 8}, 64, 0, true, 64},
        {"mono 8 at an odd rate", {.rate = 11111, .bits = 8}, 7, 0, true, 7},
        {"a padded chunk before fmt", {.junkBeforeFmt = true}, 10, 0, true, 10},
        {"data size cut to the image", {.dataSizeField = 1000}, 100, 0, true, 100},
        {"a truncated image plays what is there", {}, 100, 30, true, 70},
        {"a partial block is dropped", {.channels = 2}, 102, 0, true, 100},
        {"riff size larger than the image", {.riffSize = 100000}, 20, 0, true, 20},
        {"riff size that hides the data", {.riffSize = 30}, 20, 0, false, 0},
        {"float samples", {.tag = 3, .bits = 32}, 16, 0, false, 0},
        {"ADPCM", {.tag = 2, .bits = 4}, 16, 0, false, 0},
        {"24 bits", {.bits = 24}, 12, 0, false, 0},
        {"no channels", {.channels = 0}, 16, 0, false, 0},
        {"three channels", {.channels = 3}, 18, 0, false, 0},
        {"rate 0", {.rate = 0}, 16, 0, false, 0},
        {"odd block align", {.blockAlign = 3}, 18, 0, false, 0},
        {"zero block align", {.blockAlign = 0}, 18, 0, false, 0},
        {"data before fmt", {.dataBeforeFmt = true}, 16, 0, false, 0},
        {"cut inside the format chunk", {}, 0, 26, false, 0},
    };
    for (const ParseCase& c : cases) {
        std::vector<uint8_t> image = testwav::Make(std::vector<uint8_t>(c.samples, 0x11), c.layout);
        image.resize(image.size() - c.cut);
        WaveLayout layout;
        EXPECT_EQ(ParseWave(image.data(), image.size(), layout), c.accepted) << c.name;
        if (c.accepted) {
            EXPECT_EQ(layout.dataSize, c.dataSize) << c.name;
            // Callers read the samples straight from this range, so it must never reach past the
            // image.
            EXPECT_LE(layout.dataOffset + layout.dataSize, image.size()) << c.name;
        }
    }
}

TEST(WaveReader, RefusesWhatIsNotRiffWave) {
    std::vector<uint8_t> image = testwav::Make(std::vector<uint8_t>(8, 0));
    WaveLayout layout;
    // Bytes 0 and 8 begin the "RIFF" and "WAVE" tags.
    for (size_t at : {0u, 8u}) {
        std::vector<uint8_t> bad = image;
        bad[at] = 'X';
        EXPECT_FALSE(ParseWave(bad.data(), bad.size(), layout));
    }
    // One byte short of the 12-byte header.
    EXPECT_FALSE(ParseWave(image.data(), 11, layout));
    EXPECT_FALSE(ParseWave(nullptr, 0, layout));
}

TEST(WaveReader, ExtensiblePcmIsPcm) {
    // WAVE_FORMAT_EXTENSIBLE with the PCM sub-format, 40-byte fmt chunk.
    std::vector<uint8_t> body;
    testwav::PutTag(body, "WAVE");
    testwav::PutTag(body, "fmt ");
    testwav::Put32(body, 40);
    // The fields follow in file order: tag, channels, rate, bytes a second, frame size, bits, then
    // the 22 bytes of extension with valid bits, speaker mask and sub-format.
    testwav::Put16(body, 0xFFFE);
    testwav::Put16(body, 2);
    testwav::Put32(body, 44100);
    testwav::Put32(body, 44100 * 4);
    testwav::Put16(body, 4);
    testwav::Put16(body, 16);
    testwav::Put16(body, 22);
    testwav::Put16(body, 16);
    testwav::Put32(body, 3);
    const uint8_t pcm[16] = {1, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
    body.insert(body.end(), pcm, pcm + 16);
    testwav::PutTag(body, "data");
    testwav::Put32(body, 8);
    body.resize(body.size() + 8, 0);
    std::vector<uint8_t> image;
    testwav::PutTag(image, "RIFF");
    // The RIFF size covers everything after itself, the "WAVE" tag included.
    testwav::Put32(image, static_cast<uint32_t>(body.size()));
    image.insert(image.end(), body.begin(), body.end());
    WaveLayout layout;
    ASSERT_TRUE(ParseWave(image.data(), image.size(), layout));
    // The tag is reported as plain PCM although the chunk holds 0xFFFE, so users of the layout
    // need not know the extended form.
    EXPECT_EQ(layout.format.formatTag, 1);
    EXPECT_EQ(layout.dataSize, 8u);
    // Skips the 12-byte header, the 8-byte chunk header and 24 bytes of format fields to reach the
    // first byte of the sub-format.
    image[12 + 8 + 24] = 3; // sub-format IEEE float
    EXPECT_FALSE(ParseWave(image.data(), image.size(), layout));
}

TEST(WaveReader, SourcesReadTheDataInPiecesAndRewind) {
    std::vector<int16_t> ramp = testwav::Ramp(1000);
    // The extra chunk moves the samples further back, so a reader that assumed a fixed offset
    // would fail here.
    std::vector<uint8_t> image = testwav::Make(testwav::Samples16(ramp), {.junkBeforeFmt = true});
    testsupport::TempDir dir;
    std::string path = dir.Write("ramp.wav", std::string(image.begin(), image.end()));
    WaveSource file, memory;
    ASSERT_TRUE(file.OpenFile(path));
    ASSERT_TRUE(memory.OpenMemory(image.data(), image.size()));
    // Both kinds of source must behave the same way.
    for (WaveSource* source : {&file, &memory}) {
        EXPECT_EQ(source->DataSize(), 2000u);
        std::vector<uint8_t> got;
        // An odd size splits 16-bit samples between reads: 2000 bytes come as six pieces of 333
        // and a last one of 2.
        uint8_t piece[333];
        size_t n;
        while ((n = source->Read(piece, sizeof piece)) > 0)
            got.insert(got.end(), piece, piece + n);
        EXPECT_EQ(got, testwav::Samples16(ramp));
        // At the end, reading goes on giving 0 until Reset.
        EXPECT_EQ(source->Read(piece, sizeof piece), 0u);
        source->Reset();
        ASSERT_EQ(source->Read(piece, 4), 4u);
        // The ramp's first sample is 1, stored low byte first.
        EXPECT_EQ(piece[0], 1);
    }
    EXPECT_FALSE(file.OpenFile(dir.Path() + "missing.wav"));
}

} // namespace
