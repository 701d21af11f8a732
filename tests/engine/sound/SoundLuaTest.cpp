/*
 * Drives the engine's sound table from Lua and reads the outcome back in C++. A test writes its
 * WAV files to a temporary program directory, starts the engine with MakeEngine and runs a chunk
 * with Run; the chunk leaves its results in Lua globals, which Global returns as text. MakeEngine
 * has to come before Run and Global, since it creates the Lua state they share, and an empty
 * string from Run means that the chunk finished without an error.
 */
#include <lua.hpp>

#include "EngineHostFixture.h"
#include "PackageWriter.h"
#include "platform/Os.h"
#include "sound/SoundManager.h"
#include "support/TempDir.h"
#include "support/WavBuilder.h"
#include "tessel/core/ITexture.h"

// "TQSound" through the engine: state 4 makes the manager (silent on a machine
// without sound, as here), the table carries every function, and handles that
// name no live sound read as null in each of them.

namespace {

class SoundLuaTest : public EngineHostFixture {
protected:
    SoundLuaTest() : EngineHostFixture(u"SoundLuaTestHost") {}

    void SetUp() override {
        // The last argument of 0 keeps a driver already chosen in the environment. It is set
        // before any engine starts, since SDL reads it when audio is opened.
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        EngineHostFixture::SetUp();
        // Relative names such as "sound.tqp" are looked up from here.
        platform::SetProgramDirectory(m_dir.Path());
    }
    void TearDown() override {
        // Null when the test ended before MakeEngine got that far. The state is closed before the
        // base class tears down the engine whose functions are registered in it.
        if (m_L != nullptr)
            lua_close(m_L);
        EngineHostFixture::TearDown();
        platform::SetProgramDirectory("");
    }

    CTQEngineImpl* MakeEngine(bool sound) {
        CreateHost(64, 64);
        ITQEngine* engine = CreateEngineObject(64, 64, true, nullptr);
        // Set before Initiate, so that the engine knows while starting whether to make a sound
        // manager.
        engine->SetState(TQS_USESOUND, sound);
        // On failure the Lua state stays null, so a caller must check the result before it uses
        // Run or Global.
        if (!engine->Initiate(m_host))
            return nullptr;
        m_L = luaL_newstate();
        engine->RegisterScript(m_L);
        return CTQEngineImpl::Instance();
    }

    std::string Run(const char* chunk) {
        if (luaL_dostring(m_L, chunk) == 0)
            return "";
        // Copied before the pop, because Lua owns the text and may free it once it is off the
        // stack.
        std::string error = lua_tostring(m_L, -1);
        lua_pop(m_L, 1);
        return error;
    }

    std::string Global(const char* name) {
        lua_getglobal(m_L, name);
        // lua_isstring also accepts numbers, so those come back as their text. A global never set
        // reads "nil", just like one set to nil, and other types give their type name, which is
        // why a sound handle reads "table".
        std::string text = lua_isboolean(m_L, -1)  ? (lua_toboolean(m_L, -1) ? "true" : "false")
                           : lua_isnil(m_L, -1)    ? "nil"
                           : lua_isstring(m_L, -1) ? lua_tostring(m_L, -1)
                                                   : lua_typename(m_L, lua_type(m_L, -1));
        lua_pop(m_L, 1);
        return text;
    }

    testsupport::TempDir m_dir;
    lua_State* m_L = nullptr;
};

TEST_F(SoundLuaTest, StateFourMakesTheManagerEvenWithoutADevice) {
    CTQEngineImpl* engine = MakeEngine(true);
    ASSERT_NE(engine, nullptr);
    auto* manager = dynamic_cast<CSoundManager*>(engine->GetSoundManager());
    ASSERT_NE(manager, nullptr);
    EXPECT_FALSE(manager->HasDevice());
    EXPECT_EQ(manager->GetMixer()->Rate(), 44100u);
    // Gathers the names of absent functions instead of stopping at the first, so a failure lists
    // them all.
    ASSERT_EQ(Run(R"(
        names = {}
        for _, n in ipairs({"Create", "CreateMemory", "CreateMusic", "CreateMusicMemory", "Remove", "Find",
                            "Clear", "SetVolume", "Play", "LoopPlay", "Stop", "Reset", "Suspend", "Resume",
                            "IsSoundPlaying"}) do
            if type(TQSound[n]) ~= "function" then names[#names + 1] = n end
        end
        missing = table.concat(names, ",")
    )"),
              "");
    EXPECT_EQ(Global("missing"), "");
}

TEST_F(SoundLuaTest, WithoutStateFourThereIsNoTable) {
    CTQEngineImpl* engine = MakeEngine(false);
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(engine->GetSoundManager(), nullptr);
    EXPECT_EQ(Global("TQSound"), "nil");
}

TEST_F(SoundLuaTest, SoundsFromDiskAndPackages) {
    // 4000 samples at 8000 a second last half a second, so a sound just started is still playing
    // when the chunk asks.
    std::vector<uint8_t> image = testwav::Make(testwav::Samples16(testwav::Ramp(4000)), {.rate = 8000});
    std::string bytes(image.begin(), image.end());
    // Written as "Sound" but asked for as "sound\\click.wav": finding the file ignores case and
    // takes backslashes.
    m_dir.Write("Sound/click.wav", bytes);
    CTQPackageWriter writer;
    std::string error;
    ASSERT_TRUE(writer.AddData("Sound\\packed.wav", bytes, error));
    ASSERT_TRUE(writer.Write(m_dir.Path() + "sound.tqp", error)) << error;
    CTQEngineImpl* engine = MakeEngine(true);
    ASSERT_NE(engine, nullptr);
    ASSERT_TRUE(engine->PacketOpen(u"sound.tqp"));
    // CreateMusicMemory uses a name that CreateMemory already holds, so Find keeps giving the
    // earlier sound and Clear leaves the music playing. Resume is called with a colon, which
    // passes the table ahead of the handle, and has to work that way too.
    ASSERT_EQ(Run(R"(
        a = TQSound.Create("sound\\click.wav")
        b = TQSound.Create("sound\\click.wav")
        same = a.Pointer == b.Pointer
        found = TQSound.Find("sound\\click.wav").Pointer == a.Pointer
        missing = TQSound.Create("sound\\none.wav")
        packed = TQSound.CreateMemory("Sound\\packed.wav")
        notPacked = TQSound.CreateMemory("Sound\\none.wav")
        music = TQSound.CreateMusic("Sound\\click.wav")
        musicMemory = TQSound.CreateMusicMemory("Sound\\packed.wav")
        unreached = TQSound.Find("Sound\\packed.wav") ~= nil and musicMemory ~= nil
        played = TQSound.Play(a)
        playing = TQSound.IsSoundPlaying(a)
        looped = TQSound.LoopPlay(musicMemory)
        suspended = TQSound.Suspend(a)
        afterSuspend = TQSound.IsSoundPlaying(a)
        resumed = TQSound:Resume(a)
        reset = TQSound.Reset(a)
        stopped = TQSound.Stop(a)
        TQSound.SetVolume(-600)
        removed = TQSound.Remove("sound\\click.wav")
        removedAgain = TQSound.Remove("sound\\click.wav")
        staleFind = TQSound.Find("sound\\click.wav")
        TQSound.Clear()
        clearedPacked = TQSound.Find("Sound\\packed.wav")
        musicPlays = TQSound.IsSoundPlaying(musicMemory)
    )"),
              "");
    for (const char* name : {"same", "found", "unreached", "played", "playing", "looped", "suspended",
                             "resumed", "reset", "stopped", "removed", "musicPlays"})
        EXPECT_EQ(Global(name), "true") << name;
    // A sound that cannot be made or found is nil, whereas a Remove that finds nothing answers
    // false.
    for (const char* name : {"missing", "notPacked", "staleFind", "clearedPacked"})
        EXPECT_EQ(Global(name), "nil") << name;
    EXPECT_EQ(Global("music"), "table");
    EXPECT_EQ(Global("afterSuspend"), "false");
    EXPECT_EQ(Global("removedAgain"), "false");
}

TEST_F(SoundLuaTest, HandlesThatNameNoLiveSoundReadAsNull) {
    std::vector<uint8_t> image = testwav::Make(testwav::Samples16(testwav::Ramp(800)));
    m_dir.Write("s.wav", std::string(image.begin(), image.end()));
    m_dir.Write("t.wav", std::string(image.begin(), image.end()));
    CTQEngineImpl* engine = MakeEngine(true);
    ASSERT_NE(engine, nullptr);
    ITexture* texture = engine->TextureCreate(4, 4);
    ASSERT_NE(texture, nullptr);
    // A Lua number is a double, exact for whole numbers up to 2^53, so a usual user-space address
    // survives the trip.
    lua_pushnumber(m_L, static_cast<lua_Number>(reinterpret_cast<uintptr_t>(texture)));
    lua_setglobal(m_L, "textureAddress");
    // The texture is a live object of the wrong kind, and live.Pointer + 8 points into a real
    // sound but not at its start. The loop counts to 12 because ipairs would stop before the nil
    // at the end. Each wrong answer is listed with its function and its index in bad.
    ASSERT_EQ(Run(R"(
        stale = TQSound.Create("s.wav")
        live = TQSound.Create("t.wav")
        TQSound.Remove("s.wav")
        bad = {
            stale, stale.Pointer, {Pointer = 12345678}, 12345678, {Pointer = textureAddress}, textureAddress,
            {Pointer = live.Pointer + 8}, {Pointer = -1}, {Pointer = 0.5}, "text", {}, nil,
        }
        answers = {}
        for i = 1, 12 do
            local h = bad[i]
            for _, f in ipairs({"Play", "LoopPlay", "Stop", "Reset", "Suspend", "Resume", "IsSoundPlaying"}) do
                local r = TQSound[f](h)
                if r ~= false then answers[#answers + 1] = f .. "(" .. i .. ")=" .. tostring(r) end
            end
        end
        wrong = table.concat(answers, " ")
        livePlays = TQSound.Play(live)
    )"),
              "");
    EXPECT_EQ(Global("wrong"), "");
    // The calls with bad handles must not have disturbed the sound that is really there.
    EXPECT_EQ(Global("livePlays"), "true");
}

} // namespace
