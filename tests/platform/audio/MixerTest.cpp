/*
 * Checks the software mixer and the output that drives it. Most tests write samples to a buffer,
 * start it and pull frames by hand, so the mixer moves exactly as far as asked, with no device or
 * clock involved. Many buffers hold a ramp 1, 2, 3 and so on, which lets each output sample tell
 * which input frame it came from. The last test leaves the pulling to Output and measures how long
 * the sound takes.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/Audio.h"
#include "support/WavBuilder.h"

using namespace platform::audio;

namespace {

WaveFormat Pcm(uint16_t channels, uint32_t rate, uint16_t bits) {
    WaveFormat f;
    f.channels = channels;
    f.samplesPerSec = rate;
    f.bitsPerSample = bits;
    // One frame in bytes: 16-bit stereo gives 2 * 16 / 8 = 4, and at 8000 Hz 32000 bytes a second.
    f.blockAlign = static_cast<uint16_t>(channels * bits / 8);
    f.avgBytesPerSec = rate * f.blockAlign;
    return f;
}

// Sizes are in bytes, so 100 samples make a buffer of 200. A refused format comes back as null for
// the caller to check.
std::shared_ptr<Buffer> RampBuffer(Mixer& mixer, size_t count, uint32_t rate = 8000) {
    std::vector<uint8_t> bytes = testwav::Samples16(testwav::Ramp(count));
    auto buffer = mixer.CreateBuffer(Pcm(1, rate, 16), static_cast<uint32_t>(bytes.size()));
    if (buffer)
        buffer->Write(0, bytes.data(), static_cast<uint32_t>(bytes.size()));
    return buffer;
}

// Pulls `frames` frames of stereo output.
std::vector<int16_t> Pull(Mixer& mixer, size_t frames) {
    // Frames are interleaved, so in stereo the left sample of frame i is at 2 * i and the right
    // one just after it.
    std::vector<int16_t> out(frames * static_cast<size_t>(mixer.Channels()));
    mixer.Mix(out.data(), frames);
    return out;
}

TEST(Mixer, FullVolumeAtTheOutputRateIsSampleExactAndStopsRewoundAtTheEnd) {
    auto mixer = std::make_shared<Mixer>(8000, 2);
    auto buffer = RampBuffer(*mixer, 100);
    ASSERT_NE(buffer, nullptr);
    buffer->Play(false);
    std::vector<int16_t> out = Pull(*mixer, 60);
    // The second pull crosses the end of the sound: 40 frames of ramp, then 20 of silence.
    std::vector<int16_t> more = Pull(*mixer, 60);
    out.insert(out.end(), more.begin(), more.end());
    for (size_t i = 0; i < 120; ++i) {
        int16_t want = i < 100 ? static_cast<int16_t>(1 + i) : 0;
        ASSERT_EQ(out[2 * i], want) << i;
        ASSERT_EQ(out[2 * i + 1], want) << i;
    }
    EXPECT_FALSE(buffer->IsPlaying());
    // Starting at 99 shows that the 0 was really written by the call.
    uint32_t play = 99, write = 99;
    buffer->GetCurrentPosition(&play, &write);
    EXPECT_EQ(play, 0u);
    // Played again, it starts from the beginning.
    buffer->Play(false);
    EXPECT_EQ(Pull(*mixer, 1)[0], 1);
}

TEST(Mixer, LoopsWithoutAGapAndNotifiesAtTheHalves) {
    auto mixer = std::make_shared<Mixer>(8000, 1);
    auto buffer = RampBuffer(*mixer, 50);
    std::vector<size_t> seen;
    // Positions are byte offsets: 50 is frame 25 and 100 is the end of the 50 samples. The
    // callback receives the index in this list, not the offset.
    buffer->SetNotifications({50, 100}, [&seen](size_t i) { seen.push_back(i); });
    buffer->Play(true);
    std::vector<int16_t> out;
    std::vector<std::vector<size_t>> perBlock;
    for (int block = 0; block < 10; ++block) {
        // Emptied for each block, so a notification is booked to the block that raised it.
        seen.clear();
        std::vector<int16_t> part = Pull(*mixer, 20);
        out.insert(out.end(), part.begin(), part.end());
        perBlock.push_back(seen);
    }
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_EQ(out[i], static_cast<int16_t>(1 + i % 50)) << i;
    // 20 frames a block: the half (frame 25) is passed in block 1, the end
    // (frame 50) in block 2, then 75 in block 3 and 100 in block 4.
    EXPECT_EQ(perBlock[0], std::vector<size_t>{});
    EXPECT_EQ(perBlock[1], std::vector<size_t>{0});
    EXPECT_EQ(perBlock[2], std::vector<size_t>{1});
    EXPECT_EQ(perBlock[3], std::vector<size_t>{0});
    EXPECT_EQ(perBlock[4], std::vector<size_t>{1});
    EXPECT_TRUE(buffer->IsPlaying());
}

TEST(Mixer, VolumePanRateAndFormats) {
    auto mixer = std::make_shared<Mixer>(8000, 2);
    std::vector<int16_t> loud(16, 20000);
    auto buffer = mixer->CreateBuffer(Pcm(1, 8000, 16), 32);
    buffer->Write(0, loud.data(), 32);

    // Volume and pan count hundredths of a decibel: -600 is -6 dB, a factor of 0.501, so 20000
    // becomes 10024. A negative pan lowers the right side, a positive one the left, and -10000 is
    // silence.
    struct Case {
        int volume, pan;
        int left, right; // expected, within 1%
    } cases[] = {
        {0, 0, 20000, 20000},   {-600, 0, 10024, 10024}, {0, -10000, 20000, 0},  {0, 10000, 0, 20000},
        {0, 600, 10024, 20000}, {-10000, 0, 0, 0},       {500, 0, 20000, 20000}, // clamped to full
    };
    for (const Case& c : cases) {
        buffer->SetVolume(c.volume);
        buffer->SetPan(c.pan);
        buffer->SetCurrentPosition(0);
        buffer->Play(false);
        std::vector<int16_t> out = Pull(*mixer, 1);
        EXPECT_NEAR(out[0], c.left, 200) << c.volume << " " << c.pan;
        EXPECT_NEAR(out[1], c.right, 200) << c.volume << " " << c.pan;
        buffer->Stop();
    }

    // Two loud buffers clip instead of wrapping.
    buffer->SetVolume(0);
    buffer->SetPan(0);
    auto other = mixer->CreateBuffer(Pcm(1, 8000, 16), 32);
    other->Write(0, loud.data(), 32);
    buffer->SetCurrentPosition(0);
    buffer->Play(false);
    other->Play(false);
    // 20000 + 20000 = 40000 is held at 32767; wrapped to 16 bits it would be -25536.
    EXPECT_EQ(Pull(*mixer, 1)[0], 32767);
    buffer->Stop();
    // The buffer is still playing when its last owner here lets go, yet the count must drop, so
    // the mixer may not keep it alive.
    other.reset();
    EXPECT_EQ(mixer->BufferCount(), 1u);

    // 8-bit stereo: 0x80 is silence, each channel to its side.
    auto eight = mixer->CreateBuffer(Pcm(2, 8000, 8), 4);
    // A sample becomes (byte - 0x80) * 256: 0x8A gives 2560 and 0xFF gives 32512.
    const uint8_t bytes[4] = {0x80 + 10, 0x80 - 10, 0x80, 0xFF};
    eight->Write(0, bytes, 4);
    eight->Play(false);
    std::vector<int16_t> out = Pull(*mixer, 2);
    EXPECT_EQ(out, (std::vector<int16_t>{10 << 8, -10 << 8, 0, 127 << 8}));

    // Twice the rate passes every other sample; the position follows.
    auto ramp = RampBuffer(*mixer, 100);
    // At 16000 Hz into an 8000 Hz mixer each output frame moves two input frames, so frames 0, 2
    // and 4 are heard as 1, 3 and 5. The position is then frame 6, or byte 12.
    ramp->SetFrequency(16000);
    EXPECT_EQ(ramp->GetFrequency(), 16000u);
    ramp->Play(false);
    out = Pull(*mixer, 3);
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[2], 3);
    EXPECT_EQ(out[4], 5);
    uint32_t play = 0;
    ramp->GetCurrentPosition(&play, nullptr);
    EXPECT_EQ(play, 12u);
    // Half the rate interpolates between neighbours.
    ramp->SetFrequency(4000);
    ramp->SetCurrentPosition(0);
    out = Pull(*mixer, 2);
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[2], 1); // 1.5 rounded towards the first
}

// In turn: three channels, 24 bits, a rate of 50 Hz, and 3 bytes where a single frame needs 4.
TEST(Mixer, RefusesWhatItCannotPlay) {
    auto mixer = std::make_shared<Mixer>();
    EXPECT_EQ(mixer->CreateBuffer(Pcm(3, 8000, 16), 60), nullptr);
    EXPECT_EQ(mixer->CreateBuffer(Pcm(1, 8000, 24), 60), nullptr);
    EXPECT_EQ(mixer->CreateBuffer(Pcm(1, 50, 16), 60), nullptr);
    EXPECT_EQ(mixer->CreateBuffer(Pcm(2, 8000, 16), 3), nullptr);
    // Its format is fine, but a mixer not held by a shared_ptr cannot give buffers a reference to
    // itself.
    Mixer unshared;
    EXPECT_EQ(unshared.CreateBuffer(Pcm(1, 8000, 16), 8), nullptr);
}

// Without a device (SDL's dummy driver counts as none, since it takes samples
// as fast as they come) the silent output pulls the mixer in real time.
TEST(Output, WithoutADeviceTheMixerIsPulledInRealTime) {
    for (const char* driver : {"dummy", "no-such-driver"}) {
        // SDL reads this variable when audio starts, so it has to be set before Open.
        setenv("SDL_AUDIODRIVER", driver, 1);
        auto mixer = std::make_shared<Mixer>(8000, 2);
        auto buffer = RampBuffer(*mixer, 800); // 0.1 s
        buffer->Play(false);
        Output output(mixer);
        ASSERT_TRUE(output.Open()) << driver;
        EXPECT_FALSE(output.HasDevice()) << driver;
        auto start = std::chrono::steady_clock::now();
        // The 5 second bound keeps an output that never pulls from hanging the test.
        while (buffer->IsPlaying() && std::chrono::steady_clock::now() - start < std::chrono::seconds(5))
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        auto took = std::chrono::steady_clock::now() - start;
        EXPECT_FALSE(buffer->IsPlaying()) << driver;
        // Not at once (the output waits for the clock), and well within seconds.
        EXPECT_GE(took, std::chrono::milliseconds(50)) << driver;
        output.Close();
        EXPECT_FALSE(output.IsOpen());
    }
    // Leaves a driver name that exists for whatever runs later in this process.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
}

} // namespace
