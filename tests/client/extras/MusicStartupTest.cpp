/*
 * Checks that creating the application object leaves the media framework stopped, and that the
 * first WBMusic.Create call made from Lua starts it.
 */
#include <gtest/gtest.h>

#include <lua.hpp>

#include "extras/WBMusic.h"
#include "platform/Media.h"
#include "platform/Os.h"
#include "shell/TQApp.h"
#include "support/TempDir.h"
#include "support/WavBuilder.h"

TEST(MusicStartup, TheMediaFrameworkStartsWithTheFirstItem) {
    testsupport::TempDir dir;
    platform::SetProgramDirectory(dir.Path());
    std::vector<uint8_t> image = testwav::Make(testwav::Samples16(std::vector<int16_t>(800, 0)));
    dir.Write("a.wav", std::string(image.begin(), image.end()));
    platform::media::UseSilentOutput(true);
    lua_State* L = luaL_newstate();
    RegisterMusicLuaApi(L);
    CTQApp::Instance();
    // This reads process-wide state, so it holds only if nothing run earlier in the same process
    // has left the framework started.
    EXPECT_FALSE(platform::media::IsStarted());
    ASSERT_EQ(luaL_dostring(L, "id = WBMusic.Create('a.wav')"), 0);
    EXPECT_TRUE(platform::media::IsStarted());
    lua_getglobal(L, "id");
    EXPECT_EQ(lua_tonumber(L, -1), 1);
    lua_close(L);
    CTQApp::DestroyInstance();
    platform::SetProgramDirectory("");
}
