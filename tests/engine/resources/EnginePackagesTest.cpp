#include <gtest/gtest.h>

#include <lauxlib.h>
#include <lua.h>

#include <string>

#include "PackageWriter.h"
#include "platform/Os.h"
#include "support/TempDir.h"
#include "tessel/core/ITQEngine.h"
#include "tessel/resources/TQScriptFile.h"

namespace {

// While the engine exists, chunk lists look in its packages before the disk.
TEST(EnginePackages, ListsLoadChunksFromTheEnginesPackagesFirst) {
    testsupport::TempDir dir;
    platform::SetProgramDirectory(dir.Path());
    CTQPackageWriter writer;
    std::string error;
    ASSERT_TRUE(writer.AddData("Script\\a.luac", "order = (order or '') .. 'a'", error));
    ASSERT_TRUE(writer.Write(dir.Path() + "script.tqp", error)) << error;
    dir.Write("Script/a.luac", "order = 'disk a'");
    dir.Write("Script/b.luac", "order = order .. 'b'");

    ITQEngine* engine = CreateEngineObject(320, 240, true, nullptr);
    ASSERT_NE(engine, nullptr);
    ASSERT_TRUE(engine->PacketOpen(u"script.tqp"));

    lua_State* L = luaL_newstate();
    const char list[] = "Script\\a.lua\r\nScript\\b.lua";
    EXPECT_TRUE(CTQScriptFile::LoadListBuffer(L, list, sizeof list - 1));
    lua_getglobal(L, "order");
    EXPECT_STREQ(lua_tostring(L, -1), "ab");
    lua_settop(L, 0);

    // Once the package is gone, the disk answers.
    EXPECT_TRUE(engine->PacketRemove(u"script.tqp"));
    EXPECT_TRUE(CTQScriptFile::LoadListBuffer(L, list, sizeof list - 1));
    lua_getglobal(L, "order");
    EXPECT_STREQ(lua_tostring(L, -1), "disk ab");
    lua_close(L);
    engine->Release();
    platform::SetProgramDirectory("");
}

} // namespace
