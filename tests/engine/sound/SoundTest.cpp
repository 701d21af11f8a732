/*
 * Checks the sound manager sample by sample with no output device. Time passes only when Pull or
 * PullStream asks the mixer for frames, so the value at each position can be worked out
 * beforehand. Test data is a ramp that begins 1, 2, 3, which makes a gap, a repeat or a skipped
 * frame visible. Streams go through PullStream, because a worker thread refills them and has to
 * catch up between blocks, while static sounds need only Pull.
 */
#include <gtest/gtest.h>

#include "platform/Os.h"
#include "sound/Sound.h"
#include "sound/SoundManager.h"
#include "support/TempDir.h"
#include "support/WavBuilder.h"

// The sound manager with a mixer that the tests pull block by block: the
// registry of names, static sounds, and streamed sounds whose halves the worker
// refills (the loop seam and the exact end checked on the mixed samples).

namespace {

class SoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Sound names are resolved from this directory, so a file written to m_dir can be opened
        // by its relative name.
        platform::SetProgramDirectory(m_dir.Path());
        m_manager = CSoundManager::Create();
        ASSERT_TRUE(m_manager->InitializeWithoutOutput());
        // Mono at the test files' rate: what a sound holds reaches the output as is.
        ASSERT_TRUE(m_manager->SetPrimaryBufferFormat(1, 8000, 16));
    }
    void TearDown() override {
        // Null when a test has already dropped the manager itself.
        if (m_manager != nullptr)
            m_manager->Drop();
        platform::SetProgramDirectory("");
    }

    void WriteWav(const std::string& name, const std::vector<int16_t>& samples) {
        std::vector<uint8_t> image = testwav::Make(testwav::Samples16(samples));
        m_dir.Write(name, std::string(image.begin(), image.end()));
    }

    std::vector<int16_t> Pull(size_t frames) {
        // One value for each frame holds only because SetUp chose mono; with two channels the
        // mixer would need twice the room.
        std::vector<int16_t> out(frames);
        m_manager->GetMixer()->Mix(out.data(), frames);
        return out;
    }

    // Pulls `blocks` blocks, letting the stream's worker catch up after each, as
    // real time would.
    std::vector<int16_t> PullStream(CMusicSound* music, size_t blocks, size_t frames) {
        std::vector<int16_t> out;
        for (size_t i = 0; i < blocks; ++i) {
            std::vector<int16_t> part = Pull(frames);
            out.insert(out.end(), part.begin(), part.end());
            // Without this wait the mixer could run into a half that the worker has not filled yet
            // and play old samples. The limit turns a stuck worker into a failure instead of a
            // hang.
            EXPECT_TRUE(music->WaitUntilRefilled(5000));
        }
        return out;
    }

    testsupport::TempDir m_dir;
    CSoundManager* m_manager = nullptr;
};

TEST_F(SoundTest, TheRegistryOfNames) {
    WriteWav("Sound/a.wav", testwav::Ramp(100));
    // Begins like a WAV but holds no usable chunks, so the file is found and then fails to load.
    m_dir.Write("Sound/bad.wav", "RIFF....WAVEnothing");
    ISound* a = nullptr;
    ISound* again = nullptr;
    // The file on disk is "Sound/a.wav": opening it ignores case, while the registry compares
    // names exactly.
    ASSERT_TRUE(m_manager->Create(&a, u"sound\\A.WAV", TQSOUND_DEFAULT_FLAGS, 0, 1));
    ASSERT_TRUE(m_manager->Create(&again, u"sound\\A.WAV", TQSOUND_DEFAULT_FLAGS, 0, 1));
    EXPECT_EQ(a, again);
    EXPECT_EQ(m_manager->GetSoundCount(), 1u);

    ISound* out = nullptr;
    EXPECT_FALSE(m_manager->Create(&out, u"sound\\missing.wav", TQSOUND_DEFAULT_FLAGS, 0, 1));
    EXPECT_FALSE(m_manager->Create(&out, u"sound\\bad.wav", TQSOUND_DEFAULT_FLAGS, 0, 1));
    EXPECT_FALSE(m_manager->Create(nullptr, u"sound\\A.WAV", TQSOUND_DEFAULT_FLAGS, 0, 1));
    EXPECT_FALSE(m_manager->Create(&out, nullptr, TQSOUND_DEFAULT_FLAGS, 0, 1));
    // Checked once for the failed calls above: none of them may write a pointer.
    EXPECT_EQ(out, nullptr);

    ISound* found = nullptr;
    EXPECT_TRUE(m_manager->Find(u"sound\\A.WAV", &found));
    EXPECT_EQ(found, a);
    EXPECT_FALSE(m_manager->Find(u"sound\\a.wav", &found)); // names are kept as given
    EXPECT_FALSE(m_manager->Find(nullptr, &found));
    EXPECT_FALSE(m_manager->Find(u"sound\\A.WAV", nullptr));

    std::vector<uint8_t> image = testwav::Make(testwav::Samples16(testwav::Ramp(10)));
    ISound* b = nullptr;
    ASSERT_TRUE(m_manager->CreateFromMemory(&b, u"b", image.data(), static_cast<unsigned>(image.size()),
                                            TQSOUND_DEFAULT_FLAGS, 2));
    EXPECT_EQ(static_cast<CSound*>(b)->GetBufferCount(), 2);
    // 20 bytes end inside the WAV header, before any sample.
    EXPECT_FALSE(m_manager->CreateFromMemory(&out, u"c", image.data(), 20, TQSOUND_DEFAULT_FLAGS, 1));

    EXPECT_TRUE(m_manager->Remove(u"b"));
    EXPECT_FALSE(m_manager->Remove(u"b"));
    EXPECT_TRUE(m_manager->Remove(a));
    // The pointer no longer names a registered sound, so it can only be looked up by its address
    // and must not be followed.
    EXPECT_FALSE(m_manager->Remove(a));
    EXPECT_EQ(m_manager->GetSoundCount(), 0u);
    // Removing a sound must also take its buffers out of the mixer, including both buffers of "b".
    EXPECT_EQ(m_manager->GetMixer()->BufferCount(), 0u);
    EXPECT_TRUE(m_manager->Create(&a, u"sound\\A.WAV", TQSOUND_DEFAULT_FLAGS, 0, 1));
    m_manager->Clear();
    EXPECT_EQ(m_manager->GetSoundCount(), 0u);
}

TEST_F(SoundTest, StaticSoundsPlayStopResumeAndReset) {
    std::vector<int16_t> ramp = testwav::Ramp(100);
    std::vector<uint8_t> image = testwav::Make(testwav::Samples16(ramp));
    ISound* s = nullptr;
    ASSERT_TRUE(m_manager->CreateFromMemory(&s, u"s", image.data(), static_cast<unsigned>(image.size()),
                                            TQSOUND_DEFAULT_FLAGS, 2));
    EXPECT_FALSE(s->IsSoundPlaying());
    ASSERT_TRUE(s->Play(false));
    std::vector<int16_t> out = Pull(40);
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[39], 40);
    EXPECT_TRUE(s->IsSoundPlaying());
    // Played again while it plays: the second buffer joins from its start.
    ASSERT_TRUE(s->Play(false));
    out = Pull(1);
    // The first buffer has played 40 samples and gives 41, the second gives its first sample, 1,
    // and the mixer adds them.
    EXPECT_EQ(out[0], 41 + 1);
    ASSERT_TRUE(s->Stop());
    EXPECT_FALSE(s->IsSoundPlaying());
    // A stopped buffer is silent and does not move on, so this pull costs no position.
    EXPECT_EQ(Pull(1)[0], 0);
    // Resume takes the first free buffer on from where it stopped.
    ASSERT_TRUE(s->Resume());
    // The first buffer's next sample is 42. The second one stays stopped; had it resumed as well,
    // its 2 would be added.
    EXPECT_EQ(Pull(1)[0], 42);
    s->Stop();
    ASSERT_TRUE(s->Reset());
    ASSERT_TRUE(s->Play(true));
    // 250 frames of a looping sound of 100 pass the seam twice, and Reset makes the first of them
    // sample 0.
    out = Pull(250);
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_EQ(out[i], ramp[i % 100]) << i;
    // Volume through the manager reaches every buffer of every sound.
    m_manager->SetVolume(-10000);
    // The sound is still looping, so the zero comes from the volume and not from the end of the
    // data.
    EXPECT_EQ(Pull(1)[0], 0);
}

struct StreamCase {
    size_t frames; // of the WAV
    size_t block;  // frames pulled at a time
};

TEST_F(SoundTest, ALoopingStreamStartsAgainAtItsDataWithoutAGap) {
    // The seam falls on a block's edge in the first case. In the second it falls inside one: 15
    // blocks of 64 are 960 frames, so it comes 41 frames into the 16th. The third loops a very
    // short sound one frame at a time.
    for (StreamCase c : {StreamCase{1000, 100}, StreamCase{1001, 64}, StreamCase{7, 1}}) {
        std::vector<int16_t> ramp = testwav::Ramp(c.frames);
        WriteWav("music.wav", ramp);
        ISound* s = nullptr;
        ASSERT_TRUE(m_manager->CreateStreaming(&s, u"music.wav", TQSOUND_DEFAULT_FLAGS));
        auto* music = static_cast<CMusicSound*>(s);
        ASSERT_TRUE(music->Play(true));
        // About three and a half times the data, rounded down to whole blocks: 3500 / 100 = 35,
        // 3503 / 64 = 54 and 24 / 1 = 24, which each pass the seam three times.
        size_t blocks = (3 * c.frames + c.frames / 2) / c.block;
        std::vector<int16_t> out = PullStream(music, blocks, c.block);
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_EQ(out[i], ramp[i % c.frames]) << "frames " << c.frames << " at " << i;
        EXPECT_TRUE(music->IsSoundPlaying());
        // Frees the name for the next case; a second stream made while it is taken could not be
        // reached by it.
        ASSERT_TRUE(m_manager->Remove(u"music.wav"));
    }
}

TEST_F(SoundTest, AStreamPlayedOnceStopsAfterExactlyItsData) {
    for (StreamCase c : {StreamCase{1000, 100}, StreamCase{1001, 64}, StreamCase{9, 1}}) {
        std::vector<int16_t> ramp = testwav::Ramp(c.frames);
        WriteWav("once.wav", ramp);
        ISound* s = nullptr;
        ASSERT_TRUE(m_manager->CreateStreaming(&s, u"once.wav", TQSOUND_DEFAULT_FLAGS));
        auto* music = static_cast<CMusicSound*>(s);
        ASSERT_TRUE(music->Play(false));
        // Rounded up, so the last block may run past the data: 1001 frames in blocks of 64 take 16
        // blocks, or 1024 frames, and the last 23 must be silence.
        size_t blocks = (c.frames + c.block - 1) / c.block;
        std::vector<int16_t> out = PullStream(music, blocks, c.block);
        if (c.frames % c.block == 0) {
            // The end of the data falls on a block's end: stopped right there.
            EXPECT_FALSE(music->IsSoundPlaying()) << c.frames;
            // Counted in bytes, and a 16-bit mono frame has two.
            EXPECT_EQ(music->GetTotalPlayed(), 2 * c.frames);
        }
        // Three further blocks show that the stream stays silent and neither repeats nor plays old
        // buffer contents.
        std::vector<int16_t> after = PullStream(music, 3, c.block);
        out.insert(out.end(), after.begin(), after.end());
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_EQ(out[i], i < c.frames ? ramp[i] : 0) << "frames " << c.frames << " at " << i;
        EXPECT_FALSE(music->IsSoundPlaying());
        ASSERT_TRUE(m_manager->Remove(u"once.wav"));
    }
}

TEST_F(SoundTest, AStreamStoppedResumesWhereItWas) {
    std::vector<int16_t> ramp = testwav::Ramp(400);
    WriteWav("m.wav", ramp);
    ISound* s = nullptr;
    ASSERT_TRUE(m_manager->CreateStreaming(&s, u"m.wav", TQSOUND_DEFAULT_FLAGS));
    auto* music = static_cast<CMusicSound*>(s);
    ASSERT_TRUE(music->Play(true));
    // Five blocks of 50 stop the stream at frame 250 of 400.
    std::vector<int16_t> out = PullStream(music, 5, 50);
    ASSERT_TRUE(music->Stop());
    // The silent block is not added to out, so the comparison below sees the data before and after
    // the stop as one unbroken run.
    EXPECT_EQ(PullStream(music, 1, 50), std::vector<int16_t>(50, 0));
    ASSERT_TRUE(music->Resume());
    std::vector<int16_t> more = PullStream(music, 20, 50);
    out.insert(out.end(), more.begin(), more.end());
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_EQ(out[i], ramp[i % 400]) << i;
    // Play starts the data over.
    ASSERT_TRUE(music->Play(true));
    // Going on would have given ramp[50], since 1250 frames had been played and 1250 % 400 is 50.
    EXPECT_EQ(PullStream(music, 1, 1)[0], ramp[0]);
}

TEST_F(SoundTest, StreamsThatNoNameReaches) {
    WriteWav("m.wav", testwav::Ramp(100));
    ISound* first = nullptr;
    ISound* second = nullptr;
    ASSERT_TRUE(m_manager->CreateStreaming(&first, u"m.wav", TQSOUND_DEFAULT_FLAGS));
    // Unlike Create, which returns the sound already held under a name, this makes a second
    // stream. The name stays with the first one, and the second counts as unnamed.
    ASSERT_TRUE(m_manager->CreateStreaming(&second, u"m.wav", TQSOUND_DEFAULT_FLAGS));
    EXPECT_NE(first, second);
    ISound* found = nullptr;
    ASSERT_TRUE(m_manager->Find(u"m.wav", &found));
    EXPECT_EQ(found, first);

    platform::audio::WaveFormat format;
    format.channels = 1;
    format.samplesPerSec = 8000;
    format.bitsPerSample = 8;
    format.blockAlign = 1;
    // Samples of 8 bits are unsigned around 0x80, so 0x90 is 0x10 above silence and comes out as
    // 0x10 << 8 = 4096 in 16 bits.
    std::vector<uint8_t> samples(64, 0x90);
    ISound* memory = nullptr;
    ASSERT_TRUE(
        m_manager->CreateStreamingFromMemory(&memory, samples.data(), 64, format, TQSOUND_DEFAULT_FLAGS));
    // A single byte is too little to stream. The failed call must also leave memory unchanged, as
    // it is played below.
    EXPECT_FALSE(
        m_manager->CreateStreamingFromMemory(&memory, samples.data(), 1, format, TQSOUND_DEFAULT_FLAGS));
    // These are second and the stream from memory; first is held under its name.
    EXPECT_EQ(m_manager->GetUnnamedCount(), 2u);
    ASSERT_TRUE(memory->Play(true));
    EXPECT_EQ(Pull(1)[0], 0x10 << 8);
    m_manager->Clear(); // does not reach them
    EXPECT_TRUE(memory->IsSoundPlaying());
    EXPECT_TRUE(second->Play(true));
    // The manager stops and frees them when it goes, workers included.
    m_manager->Drop();
    // Keeps TearDown from dropping the manager a second time.
    m_manager = nullptr;
}

} // namespace
