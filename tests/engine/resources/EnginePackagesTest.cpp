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

// A listed chunk that frees the list it runs from (its package, the file, all
// files of the package, every package) does not stop the rest of the list, and
// the runner never reads the freed bytes.
TEST(EnginePackages, AChunkThatFreesItsOwnListDoesNotPullItFromTheRunner) {
    const char* const cases[] = {
        "TQEngine.PackeAllRemove()",
        "TQEngine.PacketFreeFile('Script\\GameWnd.ll')",
        "TQEngine.PacketFreeAllFile('script.tqp')",
        "TQEngine.PacketRemove('script.tqp')",
    };
    for (const char* freeing : cases) {
        testsupport::TempDir dir;
        platform::SetProgramDirectory(dir.Path());
        // Many lines after the freeing one, so that the rest of the list is
        // what the runner would read from the freed buffer.
        std::string list = "Script\\a.lua\r\n";
        for (int i = 0; i < 200; ++i)
            list += "Script\\b.lua\r\n";
        CTQPackageWriter writer;
        std::string error;
        ASSERT_TRUE(writer.AddData("Script\\GameWnd.ll", list, error));
        ASSERT_TRUE(writer.AddData("Script\\a.luac", std::string("order = 'a' ") + freeing, error));
        ASSERT_TRUE(writer.AddData("Script\\b.luac", "order = order .. 'b'", error));
        ASSERT_TRUE(writer.Write(dir.Path() + "script.tqp", error)) << error;
        dir.Write("Script/b.luac", "order = order .. 'b'");

        ITQEngine* engine = CreateEngineObject(320, 240, true, nullptr);
        ASSERT_NE(engine, nullptr);
        ASSERT_TRUE(engine->PacketOpen(u"script.tqp"));
        lua_State* L = luaL_newstate();
        engine->RegisterScript(L);
        void* data = nullptr;
        unsigned size = 0;
        ASSERT_TRUE(engine->PacketLoadFile(u"Script\\GameWnd.ll", &data, &size));
        EXPECT_TRUE(CTQScriptFile::LoadListBuffer(L, static_cast<const char*>(data), size)) << freeing;
        lua_getglobal(L, "order");
        EXPECT_EQ(std::string(lua_tostring(L, -1) != nullptr ? lua_tostring(L, -1) : ""),
                  "a" + std::string(200, 'b'))
            << freeing;
        lua_close(L);
        engine->Release();
        platform::SetProgramDirectory("");
    }
}

} // namespace
