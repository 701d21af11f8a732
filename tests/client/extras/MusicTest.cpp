/*
 * Plays short generated files through a music list and checks ids, sound options, completion,
 * looping, focus changes, trace output, compressed formats and the Lua table. The fixture makes a
 * temporary folder the program directory, so the bare names given to Create find the files written
 * there. Playback runs in real time, while the tests look for removal, restart and focus effects
 * after calling Tick, either directly or through TickUntil. The Lua test works through the WBMusic
 * table, which is registered with nothing but a Lua state, so its items are not those of the
 * fixture's own list.
 */
#include <gtest/gtest.h>

#include <gst/gst.h>
#include <lua.hpp>

#include <chrono>
#include <thread>

#include "extras/WBMusic.h"
#include "platform/Media.h"
#include "platform/Os.h"
#include "shell/OptionBlock.h"
#include "shell/TQApp.h"
#include "support/TempDir.h"
#include "support/WavBuilder.h"

// The music list: every item is a real pipeline playing into the silent sink
// that keeps time, so completion comes at the file's length.

namespace {

using Clock = std::chrono::steady_clock;

class MusicTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::SetProgramDirectory(m_dir.Path());
        platform::media::UseSilentOutput(true);
        // The options are global, so they are reset both here and in TearDown. Otherwise a test
        // that switches a sound off would change the result of the next one.
        Options() = OptionBlock{};
        // The query reads the member each time it is called, so a test changes the focus by
        // assigning m_focus and then ticking.
        m_music.SetFocusQuery([this] { return m_focus; });
    }
    void TearDown() override {
        // The items go while the files they play still exist, since m_dir is removed only with the
        // fixture itself.
        m_music.Clear();
        Options() = OptionBlock{};
        platform::SetProgramDirectory("");
    }

    // A WAV of `seconds` of a quiet tone.
    void WriteWav(const std::string& name, double seconds) {
        // The count is for 8000 samples a second, so 0.5 seconds gives 4000 samples.
        std::vector<int16_t> samples(static_cast<size_t>(8000 * seconds));
        // The tone is a sawtooth that climbs from 0 to 3900 in steps of 100 and starts over every
        // 40 samples.
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<int16_t>((i % 40) * 100);
        std::vector<uint8_t> image = testwav::Make(testwav::Samples16(samples));
        m_dir.Write(name, std::string(image.begin(), image.end()));
    }

    // Ticks every 40 ms, as the main loop does, until `done` or the time is up.
    template <class F> bool TickUntil(F done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        auto end = Clock::now() + limit;
        while (Clock::now() < end) {
            // The tick comes before the question, so `done` judges the state that the tick has
            // just left. When the time runs out the result is false without asking again.
            m_music.Tick();
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
        }
        return false;
    }

    // Members are destroyed in reverse order, so declaring the folder before the list makes the
    // list go first.
    testsupport::TempDir m_dir;
    CWBMusic m_music;
    bool m_focus = true;
};

// Only a successful Create uses up an id. Ids 1, 2 and 3 go to readable files, the three failed
// calls return 0, and the next good file gets 4. Neither Remove nor Clear sets the counter back.
TEST_F(MusicTest, IdsStartAtOneAndAreNeverReused) {
    WriteWav("a.wav", 0.5);
    // The name ends in .wav and the file exists, so only its content can make Create fail.
    m_dir.Write("text.wav", "not a media file at all, only words");
    EXPECT_EQ(m_music.Create(u"a.wav"), 1u);
    EXPECT_EQ(m_music.Create(u"A.WAV"), 2u); // names as the system gives them
    m_music.Remove(1);
    EXPECT_FALSE(m_music.Has(1));
    EXPECT_EQ(m_music.Create(u"a.wav"), 3u);
    EXPECT_EQ(m_music.Create(u"missing.wav"), 0u);
    EXPECT_EQ(m_music.Create(u"text.wav"), 0u);
    EXPECT_EQ(m_music.Create(u""), 0u);
    EXPECT_EQ(m_music.Count(), 2u);
    EXPECT_EQ(m_music.Create(u"a.wav"), 4u);
    m_music.Clear();
    EXPECT_EQ(m_music.Count(), 0u);
    EXPECT_EQ(m_music.Create(u"a.wav"), 5u);
}

TEST_F(MusicTest, TheOptionsGatePlay) {
    WriteWav("a.wav", 2.0);
    uint32_t id = m_music.Create(u"a.wav");
    Options().bGameSound = 0;
    // With bGameSound off, Play removes the item instead of keeping it silent, so the id is dead
    // and a new Create is needed below.
    m_music.Play(id);
    EXPECT_FALSE(m_music.Has(id));
    EXPECT_FALSE(m_music.IsPlaying(id));
    m_music.Stop(id); // names no item: nothing

    id = m_music.Create(u"a.wav");
    Options().bBkSound = 0;
    // LoopPlay with bBkSound off neither starts nor marks the item, but keeps it: the same id
    // still plays further down.
    m_music.LoopPlay(id);
    EXPECT_FALSE(m_music.IsLooping(id));
    EXPECT_FALSE(m_music.IsPlaying(id));
    // An unmarked item is not started by a focus gain either.
    Options().bBkSound = 1;
    m_music.Tick();
    EXPECT_FALSE(m_music.IsPlaying(id));

    Options().bGameSound = 1;
    m_music.Play(id);
    EXPECT_TRUE(m_music.IsPlaying(id));
    m_music.Stop(id);
    EXPECT_FALSE(m_music.IsPlaying(id));
    EXPECT_TRUE(m_music.Has(id));
    for (uint32_t none : {0u, 999u}) {
        m_music.Play(none);
        m_music.LoopPlay(none);
        m_music.Remove(none);
        EXPECT_FALSE(m_music.IsPlaying(none));
    }
}

TEST_F(MusicTest, AOneShotItemGoesAtTheTickAfterItsEnd) {
    WriteWav("short.wav", 0.4);
    uint32_t id = m_music.Create(u"short.wav");
    ASSERT_NE(id, 0u);
    m_music.Play(id);
    auto start = Clock::now();
    ASSERT_TRUE(TickUntil([&] { return !m_music.Has(id); }));
    auto took = Clock::now() - start;
    // It played its length in real time, and went within a tick or two after.
    EXPECT_GE(took, std::chrono::milliseconds(300));
    // The file lasts 400 ms. The lower limit allows for the clock being read after Play has begun,
    // and the upper one for a slow machine.
    EXPECT_LT(took, std::chrono::milliseconds(5000));
    EXPECT_FALSE(m_music.IsPlaying(id));
}

TEST_F(MusicTest, ALoopingItemStartsAgainFromZero) {
    WriteWav("loop.wav", 0.4);
    uint32_t id = m_music.Create(u"loop.wav");
    m_music.LoopPlay(id);
    ASSERT_TRUE(m_music.IsLooping(id));
    double last = 0.0;
    bool wrapped = TickUntil([&] {
        double now = m_music.Position(id);
        // Only a drop of more than 0.1 seconds counts as a restart, so small jitter does not. From
        // 0.38 to 0.02, for example, 0.12 is less than 0.38 and the item has wrapped.
        bool back = now + 0.1 < last;
        last = now;
        return back;
    });
    ASSERT_TRUE(wrapped);
    // `last` now holds the position after the drop. From at most about 0.4, a fall of more than
    // 0.1 ends below 0.3.
    EXPECT_LT(last, 0.3);
    EXPECT_TRUE(m_music.Has(id));
    EXPECT_TRUE(m_music.IsPlaying(id));
}

TEST_F(MusicTest, FocusLossPausesLoopsAndDiscardsTheRest) {
    // Five seconds is far longer than the test runs, so an item that is missing was discarded and
    // did not simply finish.
    WriteWav("a.wav", 5.0);
    uint32_t loop = m_music.Create(u"a.wav");
    uint32_t once = m_music.Create(u"a.wav");
    uint32_t unmarked = m_music.Create(u"a.wav");
    m_music.LoopPlay(loop);
    m_music.Play(once);
    m_music.Tick(); // has the focus: the looping items were resumed
    m_focus = false;
    m_music.Tick();
    EXPECT_TRUE(m_music.Has(loop));
    EXPECT_FALSE(m_music.IsPlaying(loop));
    EXPECT_FALSE(m_music.Has(once));
    EXPECT_FALSE(m_music.Has(unmarked)); // not looping: discarded as well
    m_focus = true;
    m_music.Tick();
    EXPECT_TRUE(m_music.IsPlaying(loop));

    // Without "bBkSound" a focus gain resumes nothing.
    m_focus = false;
    m_music.Tick();
    Options().bBkSound = 0;
    m_focus = true;
    m_music.Tick();
    EXPECT_FALSE(m_music.IsPlaying(loop));
    // While the window never had the focus since, one-shot items stay.
    uint32_t later = m_music.Create(u"a.wav");
    m_music.Play(later);
    // The last focus gain came with bBkSound at 0 and resumed nothing. The loss after it discards
    // nothing either, unlike the first loss, which removed the one-shot item.
    m_focus = false;
    m_music.Tick();
    EXPECT_TRUE(m_music.Has(later));
}

TEST_F(MusicTest, TheTraceLines) {
    WriteWav("a.wav", 1.0);
    // The capture spans both calls, so one string holds both messages. Searching it, rather than
    // comparing it whole, lets other output stand around them.
    testing::internal::CaptureStderr();
    uint32_t id = m_music.Create(u"a.wav");
    m_music.Remove(id);
    std::string trace = testing::internal::GetCapturedStderr();
    EXPECT_NE(trace.find("\n\n添加文件:\n\na.wav++++++++++++++++++++++++++++++++++\n\n"), std::string::npos)
        << trace;
    EXPECT_NE(trace.find("\n\n删除文件:\n\n- - - - - - - - - - - - - - - - - - - -\n\n"), std::string::npos)
        << trace;
}

// The framework's own encoders make the compressed files the player must take.
TEST_F(MusicTest, PlaysWhatTheInstalledPluginsDecode) {
    struct Format {
        const char* file;
        const char* encoder;
    } formats[] = {
        {"tone.ogg", "audioconvert ! vorbisenc ! oggmux"},
        {"tone.flac", "audioconvert ! flacenc"},
        {"tone.mp3", "audioconvert ! lamemp3enc"},
    };
    // GStreamer must be initialised before a pipeline is parsed. If that has already happened, the
    // call does nothing.
    gst_init(nullptr, nullptr);
    for (const Format& f : formats) {
        // The limited buffer count makes the source end by itself. Without it no end of stream
        // would come and the wait below would time out.
        std::string description = std::string("audiotestsrc num-buffers=20 ! ") + f.encoder +
                                  " ! filesink location=\"" + m_dir.Path() + f.file + "\"";
        GError* error = nullptr;
        GstElement* pipeline = gst_parse_launch(description.c_str(), &error);
        // ADD_FAILURE does not leave the test, so the remaining formats are still tried. The
        // ASSERT_NE further down ends the whole test instead.
        if (pipeline == nullptr) {
            ADD_FAILURE() << f.file << ": " << (error != nullptr ? error->message : "");
            g_clear_error(&error);
            continue;
        }
        gst_element_set_state(pipeline, GST_STATE_PLAYING);
        GstBus* bus = gst_element_get_bus(pipeline);
        // The end-of-stream message means the sink has received everything, so the file is
        // complete. A null message means that ten seconds passed without an end or an error.
        GstMessage* m = gst_bus_timed_pop_filtered(
            bus, 10 * GST_SECOND, static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
        EXPECT_TRUE(m != nullptr && GST_MESSAGE_TYPE(m) == GST_MESSAGE_EOS) << f.file;
        if (m != nullptr)
            gst_message_unref(m);
        gst_object_unref(bus);
        // An element has to be in the NULL state before its last reference is dropped. This also
        // closes the output file before Create opens it.
        gst_element_set_state(pipeline, GST_STATE_NULL);
        gst_object_unref(pipeline);

        // Each byte is widened to one UTF-16 unit, which is correct only for ASCII names such as
        // these.
        std::u16string name(f.file, f.file + std::strlen(f.file));
        uint32_t id = m_music.Create(name);
        ASSERT_NE(id, 0u) << f.file;
        m_music.Play(id);
        EXPECT_TRUE(TickUntil([&] { return !m_music.Has(id); })) << f.file;
    }
}

class MusicLuaTest : public MusicTest {
protected:
    void TearDown() override {
        if (m_L != nullptr)
            lua_close(m_L);
        CTQApp::DestroyInstance();
        MusicTest::TearDown();
    }
    // Null until a test opens a state, hence the check in TearDown.
    lua_State* m_L = nullptr;
};

TEST_F(MusicLuaTest, TheTable) {
    WriteWav("a.wav", 3.0);
    m_L = luaL_newstate();
    luaL_openlibs(m_L);
    RegisterMusicLuaApi(m_L);
    // Create is called with a dot and with a colon, which passes the table as an extra first
    // argument, and both forms must work. An id given as the text "2" is accepted, while "x" and
    // 1.5 name no item.
    ASSERT_EQ(luaL_dostring(m_L, R"(
        first = WBMusic.Create("a.wav")
        second = WBMusic:Create("a.wav")
        missing = WBMusic.Create("none.wav")
        WBMusic.Play(first)
        playing = WBMusic.IsPlaying(first)
        WBMusic.Stop(first)
        stopped = WBMusic.IsPlaying(first)
        WBMusic.LoopPlay(second)
        WBMusic.PlayAll(false)
        WBMusic.PlayGroudMusic(true)
        loopPlaying = WBMusic.IsPlaying(second)
        noItem = WBMusic.IsPlaying(0) or WBMusic.IsPlaying(77) or WBMusic.IsPlaying("x") or WBMusic.IsPlaying(1.5)
        textId = WBMusic.IsPlaying("2")
        WBMusic.Remove(first)
        removed = WBMusic.IsPlaying(first)
        WBMusic.Clear()
        cleared = WBMusic.IsPlaying(second)
        third = WBMusic.Create("a.wav")
    )"),
              0)
        << lua_tostring(m_L, -1);
    // A nil global reads as -1. So `missing` shows that Create gives Lua nil for a file it cannot
    // open, where the C++ method returns 0.
    auto number = [&](const char* name) {
        lua_getglobal(m_L, name);
        double v = lua_isnil(m_L, -1) ? -1 : lua_tonumber(m_L, -1);
        lua_pop(m_L, 1);
        return v;
    };
    auto boolean = [&](const char* name) {
        lua_getglobal(m_L, name);
        bool v = lua_toboolean(m_L, -1) != 0;
        lua_pop(m_L, 1);
        return v;
    };
    EXPECT_EQ(number("first"), 1);
    EXPECT_EQ(number("second"), 2);
    EXPECT_EQ(number("missing"), -1);
    // The failed Create took no id and Clear did not restart the count, so the third item gets 3.
    EXPECT_EQ(number("third"), 3);
    EXPECT_TRUE(boolean("playing"));
    EXPECT_TRUE(boolean("loopPlaying"));
    EXPECT_TRUE(boolean("textId"));
    for (const char* name : {"stopped", "noItem", "removed", "cleared"})
        EXPECT_FALSE(boolean(name)) << name;
}

} // namespace
