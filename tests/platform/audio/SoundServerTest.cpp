// Sound through a real sound server: a PulseAudio server of the test's own with
// a null sink, played into through the real outputs (the mixer through SDL's
// PulseAudio driver, a media file through GStreamer) and recorded from the
// sink's monitor; what arrives is held against what was played.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <random>

#include "platform/Audio.h"
#include "platform/Media.h"
#include "platform/Os.h"
#include "support/MissingPart.h"
#include "support/Service.h"
#include "support/SoundServer.h"
#include "support/WavBuilder.h"

namespace {

using namespace platform::audio;
constexpr int kRate = testsupport::SoundServer::kRate;

// A click: 50 ms of seeded noise under a raised-cosine envelope, so that
// exactly one alignment matches it.
std::vector<int16_t> Click(size_t frames = 2205, unsigned seed = 29) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> noise(-12000, 12000);
    std::vector<int16_t> out(frames);
    for (size_t i = 0; i < frames; ++i) {
        double envelope =
            0.5 - 0.5 * std::cos(2 * M_PI * static_cast<double>(i) / static_cast<double>(frames));
        out[i] = static_cast<int16_t>(noise(random) * envelope);
    }
    return out;
}

std::vector<double> Channel(const std::vector<int16_t>& stereo, int channel) {
    std::vector<double> out(stereo.size() / 2);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = stereo[2 * i + static_cast<size_t>(channel)];
    return out;
}

// Where `reference` lies in `signal`: the lag of the largest cross-correlation
// over the signal (its first `within` frames when given); -1 when nothing loud
// arrived.
long FindLag(const std::vector<double>& signal, const std::vector<int16_t>& reference, double loud = 300,
             long within = -1) {
    if (std::none_of(signal.begin(), signal.end(), [&](double v) { return std::abs(v) >= loud; }))
        return -1;
    long best = -1;
    double bestScore = -1;
    const long last = static_cast<long>(signal.size()) - static_cast<long>(reference.size());
    for (long lag = 0; lag <= (within >= 0 ? std::min(within, last) : last); ++lag) {
        double score = 0;
        for (size_t i = 0; i < reference.size(); ++i)
            score += signal[static_cast<size_t>(lag) + i] * reference[i];
        if (score > bestScore) {
            bestScore = score;
            best = lag;
        }
    }
    return best;
}

struct Fit {
    double gain = 0;     // least-squares gain of the reference in the signal
    double residual = 1; // what is left, relative to the reference's level
};
Fit FitAt(const std::vector<double>& signal, const std::vector<int16_t>& reference, long lag) {
    Fit fit;
    if (lag < 0 || lag + reference.size() > signal.size())
        return fit;
    double xy = 0, xx = 0;
    for (size_t i = 0; i < reference.size(); ++i) {
        xy += signal[static_cast<size_t>(lag) + i] * reference[i];
        xx += static_cast<double>(reference[i]) * reference[i];
    }
    fit.gain = xy / xx;
    double error = 0;
    for (size_t i = 0; i < reference.size(); ++i) {
        double e = signal[static_cast<size_t>(lag) + i] - fit.gain * reference[i];
        error += e * e;
    }
    fit.residual = std::sqrt(error / xx);
    return fit;
}

WaveFormat Mono16() {
    WaveFormat f;
    f.channels = 1;
    f.samplesPerSec = kRate;
    f.bitsPerSample = 16;
    f.blockAlign = 2;
    f.avgBytesPerSec = kRate * 2;
    return f;
}

class SoundServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!m_server.Started())
            SKIP_WITHOUT("pulseaudio", "a PulseAudio server of its own");
        setenv("SDL_AUDIODRIVER", "pulseaudio", 1);
        m_mixer = std::make_shared<Mixer>(kRate, 2);
        m_output = std::make_unique<Output>(m_mixer);
        ASSERT_TRUE(m_output->Open());
        ASSERT_TRUE(m_output->HasDevice()) << "SDL's PulseAudio driver did not reach the server";
    }
    void TearDown() override {
        m_output.reset();
        unsetenv("SDL_AUDIODRIVER");
    }
    std::shared_ptr<Buffer> MonoBuffer(const std::vector<int16_t>& samples) {
        auto buffer = m_mixer->CreateBuffer(Mono16(), static_cast<uint32_t>(samples.size() * 2));
        buffer->Write(0, samples.data(), static_cast<uint32_t>(samples.size() * 2));
        return buffer;
    }

    testsupport::SoundServer m_server;
    std::shared_ptr<Mixer> m_mixer;
    std::unique_ptr<Output> m_output;
};

// The click arrives sample for sample, each side at the gain that the volume
// and the pan (attenuation of the other side, in hundredths of a decibel) give.
TEST_F(SoundServerTest, TheClickArrivesWithItsVolumeAndPan) {
    struct Case {
        int volume, pan;
        double left, right;
    };
    const Case cases[] = {
        {0, 0, 1.0, 1.0},
        {-600, 0, 0.501, 0.501},     // -6 dB both sides
        {0, -1000, 1.0, 0.316},      // towards the left: the right 10 dB down
        {-300, 2000, 0.0708, 0.708}, // towards the right: the left 23 dB down in all
    };
    const std::vector<int16_t> click = Click();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "volume " << c.volume << ", pan " << c.pan);
        ASSERT_TRUE(m_server.StartRecording());
        auto buffer = MonoBuffer(click);
        buffer->SetVolume(c.volume);
        buffer->SetPan(c.pan);
        buffer->Play(false);
        platform::SleepMs(350);
        EXPECT_FALSE(buffer->IsPlaying());
        const std::vector<int16_t> recorded = m_server.StopRecording();
        ASSERT_GT(recorded.size(), 2 * click.size());
        // Found on the louder side; both sides carry it at the same place.
        const auto left = Channel(recorded, 0), right = Channel(recorded, 1);
        const long lag = FindLag(c.left >= c.right ? left : right, click);
        ASSERT_GE(lag, 0) << "nothing arrived";
        SCOPED_TRACE(testing::Message() << "found " << lag << " frames into " << left.size());
        const Fit l = FitAt(left, click, lag), r = FitAt(right, click, lag);
        EXPECT_NEAR(l.gain, c.left, 0.01 + 0.01 * c.left);
        EXPECT_NEAR(r.gain, c.right, 0.01 + 0.01 * c.right);
        // Nothing but the click (16-bit rounding at most).
        EXPECT_LT(l.residual, 0.01);
        EXPECT_LT(r.residual, 0.01);
    }
}

// A looped buffer plays on without a gap: ten seconds of the recording are the
// buffer repeated sample for sample from where it started, and the server saw
// no underrun of the stream.
TEST_F(SoundServerTest, ALoopPlaysTenSecondsWithoutAGap) {
    const std::vector<int16_t> period = Click(4410, 7); // 0.1 s, repeated
    ASSERT_TRUE(m_server.StartRecording());
    const size_t logBefore = m_server.Log().size();
    auto buffer = MonoBuffer(period);
    buffer->Play(true);
    platform::SleepMs(10400);
    const std::string log = m_server.Log().substr(logBefore);
    const std::vector<int16_t> recorded = m_server.StopRecording();
    buffer->Stop();
    const auto left = Channel(recorded, 0);
    const long start = FindLag(left, period, 50, kRate); // it starts within the first second
    ASSERT_GE(start, 0) << "nothing arrived";
    const size_t tenSeconds = 10 * kRate;
    ASSERT_GE(left.size(), static_cast<size_t>(start) + tenSeconds) << "the recording is short";
    size_t wrong = 0, firstWrong = 0;
    for (size_t i = 0; i < tenSeconds; ++i) {
        if (std::abs(left[static_cast<size_t>(start) + i] - period[i % period.size()]) > 2) {
            if (wrong++ == 0)
                firstWrong = i;
        }
    }
    EXPECT_EQ(wrong, 0u) << "first wrong sample " << firstWrong << " (" << firstWrong * 1000.0 / kRate
                         << " ms after the start)";
    EXPECT_EQ(log.find("nderrun"), std::string::npos) << log.substr(log.find("nderrun") - 200, 400);
}

// A media file (the music's path) through GStreamer's sink into the server.
TEST_F(SoundServerTest, MusicArrivesThroughTheMediaFramework) {
    const std::vector<int16_t> click = Click(8820, 11); // 0.2 s
    std::vector<uint8_t> samples(click.size() * 4);
    for (size_t i = 0; i < click.size(); ++i)
        for (int side = 0; side < 2; ++side) {
            samples[i * 4 + side * 2] = static_cast<uint8_t>(click[i]);
            samples[i * 4 + side * 2 + 1] = static_cast<uint8_t>(static_cast<uint16_t>(click[i]) >> 8);
        }
    testwav::Layout layout;
    layout.channels = 2;
    layout.rate = kRate;
    const std::vector<uint8_t> wav = testwav::Make(samples, layout);
    testsupport::TempDir dir;
    const std::string path = dir.Write("tune.wav", std::string(wav.begin(), wav.end()));

    ASSERT_TRUE(m_server.StartRecording());
    auto player = platform::media::Player::Open(path);
    ASSERT_NE(player, nullptr);
    ASSERT_TRUE(player->Play());
    bool completed = false;
    for (int i = 0; i < 50 && !completed; ++i)
        completed = player->PollEvent(100) == platform::media::Player::Event::Completed;
    EXPECT_TRUE(completed);
    platform::SleepMs(200);
    const std::vector<int16_t> recorded = m_server.StopRecording();
    player.reset();
    for (int side = 0; side < 2; ++side) {
        const auto channel = Channel(recorded, side);
        const long lag = FindLag(channel, click);
        ASSERT_GE(lag, 0) << "nothing arrived on side " << side;
        const Fit fit = FitAt(channel, click, lag);
        EXPECT_NEAR(fit.gain, 1.0, 0.02) << side;
        EXPECT_LT(fit.residual, 0.02) << side;
    }
}

// No sound device at all (no server to reach, no sound card): the output plays
// silently and says so in one line; the sound libraries print nothing.
TEST(NoSoundDevice, OneLineAndNothingFromTheSoundLibraries) {
    if (getenv("TESSEL_NO_SOUND_CHILD") != nullptr) {
        // The child: plays music and opens the mixer's output, as the client does,
        // with SDL free to try every driver it has.
        unsetenv("SDL_AUDIODRIVER");
        testsupport::TempDir dir;
        testwav::Layout layout;
        layout.rate = kRate;
        const std::vector<uint8_t> wav = testwav::Make(std::vector<uint8_t>(4410, 0), layout);
        auto player =
            platform::media::Player::Open(dir.Write("tune.wav", std::string(wav.begin(), wav.end())));
        ASSERT_NE(player, nullptr);
        EXPECT_TRUE(player->Play());
        bool completed = false;
        for (int i = 0; i < 30 && !completed; ++i)
            completed = player->PollEvent(100) == platform::media::Player::Event::Completed;
        EXPECT_TRUE(completed);
        auto mixer = std::make_shared<Mixer>(kRate, 2);
        Output output(mixer);
        EXPECT_TRUE(output.Open());
        EXPECT_FALSE(output.HasDevice());
        return;
    }
    std::error_code ec;
    if (std::filesystem::exists("/dev/snd", ec) && !std::filesystem::is_empty("/dev/snd", ec))
        SKIP_WITHOUT("soundless", "a machine without a sound card");
    testsupport::Service child;
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    ASSERT_TRUE(child.Start({self, "--gtest_filter=NoSoundDevice.*"},
                            {"TESSEL_NO_SOUND_CHILD=1", "PULSE_SERVER=unix:/nonexistent/native"}));
    child.WaitUntil([] { return false; }, 10000); // until it ends
    EXPECT_FALSE(child.Running());
    EXPECT_NE(child.Output().find("[  PASSED  ] 1 test"), std::string::npos) << child.Output();
    const std::string errors = child.Errors();
    EXPECT_EQ(errors, "No audio device: sounds and music play silently.\n");
}

} // namespace
