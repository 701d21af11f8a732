#include <gtest/gtest.h>

#include <lauxlib.h>
#include <lua.h>

#include <cstring>
#include <string>
#include <vector>

#include "PackageWriter.h"
#include "platform/Os.h"
#include "support/TempDir.h"
#include "tessel/core/ITQEngine.h"
#include "tessel/resources/TQHallFolder.h"
#include "tessel/resources/TQScriptFile.h"

namespace {

// A hall folder beside a file it must not reach.
class HallFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_hall = m_dir.Path() + "hall/";
        m_dir.Write("hall/Script/hall.lua", "source = 'hall'");
        m_dir.Write("hall/Script/Both.lua", "source = 'both'");
        m_dir.Write("hall/Script/both.luac", "source = 'compiled'");
        m_dir.Write("hall/Image/Pic.PNG", "png");
        m_dir.Write("secret.txt", "not the hall's");
        CTQHallFolder::SetRoot(m_hall);
    }
    void TearDown() override { CTQHallFolder::SetRoot(""); }

    testsupport::TempDir m_dir;
    std::string m_hall;
};

TEST_F(HallFolderTest, NamesUnderHallFindTheirFilesInTheFolder) {
    struct Case {
        const char* name;
        const char* file; // below the folder; empty: not the folder's
    };
    const Case cases[] = {
        {"Hall\\Script\\hall.luac", "Script/hall.lua"}, // the source stands for its chunk
        {"hall\\SCRIPT\\Hall.LUAC", "Script/hall.lua"}, // any letter case
        {"Hall/Image/pic.png", "Image/Pic.PNG"},        // either separator
        {"Hall\\Script\\both.luac", "Script/Both.lua"}, // the source wins over an old chunk
        {"Hall\\Script\\both.lua", "Script/Both.lua"},
        {"Hall\\Script\\GameWnd.ll", ""}, // missing: the packages answer
        {"Script\\hall.luac", ""},        // not under Hall\ .
        {"Hall", ""},
        {"Hall\\Script", ""}, // a folder is no file
        {"Hall\\..\\secret.txt", ""},
        {"Hall\\Script\\..\\..\\secret.txt", ""},
    };
    for (const Case& c : cases) {
        std::string expected = *c.file != 0 ? m_hall + c.file : std::string();
        EXPECT_EQ(CTQHallFolder::Find(c.name), expected) << c.name;
    }
    CTQHallFolder::SetRoot("");
    EXPECT_EQ(CTQHallFolder::Find("Hall\\Script\\hall.luac"), "");
}

// The engine's package look-ups ask the folder first; a folder's chunk is
// named by its file, so errors point at the source.
TEST_F(HallFolderTest, TheFolderStandsOverTheEnginesPackages) {
    platform::SetProgramDirectory(m_dir.Path());
    CTQPackageWriter writer;
    std::string error;
    ASSERT_TRUE(writer.AddData("Hall\\Script\\hall.luac", "source = 'package'", error));
    ASSERT_TRUE(writer.AddData("Hall\\Script\\only.luac", "only = 'package'", error));
    ASSERT_TRUE(writer.Write(m_dir.Path() + "script.tqp", error)) << error;
    m_dir.Write("hall/Script/bad.lua", "x = 1\nthis is not lua\n");
    m_dir.Write("hall/Particle/spark.psi", "psi");

    ITQEngine* engine = CreateEngineObject(320, 240, true, nullptr);
    ASSERT_NE(engine, nullptr);
    ASSERT_TRUE(engine->PacketOpen(u"script.tqp"));
    lua_State* L = luaL_newstate();
    const char list[] = "Hall\\Script\\hall.lua\r\nHall\\Script\\only.lua\r\nHall\\Script\\bad.lua\r\n";
    std::vector<std::string> errors;
    EXPECT_TRUE(CTQScriptFile::LoadListBuffer(L, list, sizeof list - 1, errors));
    lua_getglobal(L, "source");
    EXPECT_STREQ(lua_tostring(L, -1), "hall");
    lua_getglobal(L, "only");
    EXPECT_STREQ(lua_tostring(L, -1), "package");
    lua_settop(L, 0);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("hall/Script/bad.lua:2:"), std::string::npos) << errors[0];

    // Read once and kept, like a package's file, until freed.
    void* first = nullptr;
    void* again = nullptr;
    unsigned size = 0;
    ASSERT_TRUE(engine->PacketLoadFile(u"Hall\\Script\\hall.luac", &first, &size));
    EXPECT_EQ(std::string(static_cast<const char*>(first), size), "source = 'hall'");
    m_dir.Write("hall/Script/hall.lua", "source = 'edited'");
    ASSERT_TRUE(engine->PacketLoadFile(u"Hall\\Script\\hall.luac", &again, &size));
    EXPECT_EQ(again, first);
    EXPECT_TRUE(engine->PacketFreeFile(u"Hall\\Script\\hall.luac"));
    ASSERT_TRUE(engine->PacketLoadFile(u"Hall\\Script\\hall.luac", &again, &size));
    EXPECT_EQ(std::string(static_cast<const char*>(again), size), "source = 'edited'");

    // Files read from the disk (particle definitions) find the folder's too.
    unsigned diskSize = 0;
    void* disk = engine->LoadDiskFile(u"hall\\Particle\\Spark.psi", &diskSize);
    ASSERT_NE(disk, nullptr);
    EXPECT_EQ(std::string(static_cast<const char*>(disk), diskSize), "psi");
    engine->FreeDiskFile(disk);

    // Without the folder the package answers again.
    CTQHallFolder::SetRoot("");
    EXPECT_TRUE(engine->PackeAllRemove());
    ASSERT_TRUE(engine->PacketOpen(u"script.tqp"));
    EXPECT_TRUE(CTQScriptFile::LoadListBuffer(L, list, sizeof list - 1, errors));
    lua_getglobal(L, "source");
    EXPECT_STREQ(lua_tostring(L, -1), "package");
    lua_close(L);
    engine->Release();
    platform::SetProgramDirectory("");
}

} // namespace
