#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "net/NetLuaApi.h"
#include "net/PacketFields.h"
#include "net/support/NetTestSupport.h"
#include "platform/Os.h"
#include "support/TempDir.h"
#include "tessel/core/ObjectRegistry.h"

namespace {

class PacketApiTest : public ::testing::Test {
protected:
    nettest::LuaState lua;
};

} // namespace

TEST_F(PacketApiTest, FunctionsTakeTheirLastArgumentsSoMethodCallsWork) {
    ASSERT_EQ(lua.Run("T = TQPacket h = T.New(100, 64)"), "");
    struct Case {
        const char* expression;
        const char* value;
    } cases[] = {
        {"T.Size(h)", "0"}, // the size argument presets nothing
        {"T.Wpos(h)", "0"},
        {"(T:Write(h, T.UINT16, 0, 513) or true) and T.Size(h)", "2"},
        {"T:Rpos(h) == T.Rpos(h)", "true"},
        {"T:Read(h, T.UINT8, 0)", "1"},
        {"T.Rpos(h)", "1"},
        {"T.Read(h, 99, 5)", "5"}, // an unknown type gives back the last argument...
        {"T.Read(h, 99, 'five')", "\"five\""},
        {"T.Rpos(h)", "1"}, // ...and moves nothing
        // Two arguments to a function of three: they are its last two, so the
        // handle is missing and nothing is read.
        {"select('#', T.Read(h, 99))", "0"},
        {"T.Read('extra', 'leading', h, T.UINT8, 0)", "2"},
        {"(T.SetRPos(h, 0) or true) and (T.SetWPos(h, 7) or true) and T.Rpos(h) + T.Wpos(h)", "7"},
        {"T.UINT8 + T.TIME + T.DOUBLE + T.WCHAR", "29"},
        {"TQSocket.SOCKET_HALL .. TQSocket.SOCKET_GAME .. TQSocket.SOCKET_NAT .. TQSocket.SOCKET_PIC",
         "\"1457\""},
        // Fewer arguments than a function takes: the missing ones are nil.
        {"T.Size()", "0"},
        {"select('#', T.Read())", "0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lua.Eval(c.expression), c.value) << c.expression;
    unsigned before = ScriptPacketCount();
    lua.Run("T.Delete(h)");
    EXPECT_EQ(ScriptPacketCount(), before - 1);
}

// A number that is not the handle of a live packet is never used as an address:
// every function does nothing with it and answers nothing, 0 or false.
TEST_F(PacketApiTest, HandlesThatNameNoLivePacketDoNothing) {
    int other = 0;
    tessel::ObjectRegistry::Add(&other, "CTQSprite"); // a live object of another type
    lua_pushnumber(lua.L(), static_cast<lua_Number>(reinterpret_cast<uintptr_t>(&other)));
    lua_setglobal(lua.L(), "sprite");
    ASSERT_EQ(lua.Run("T = TQPacket dead = T.New(1, 0) T.Delete(dead)"), "");
    const char* handles[] = {"0",     "12345", "-8",  "1.5",  "1e300", "0/0",
                             "'abc'", "{}",    "nil", "dead", "sprite"};
    for (const char* h : handles) {
        std::string set = std::string("h = ") + h;
        ASSERT_EQ(lua.Run(set), "");
        struct Case {
            const char* expression;
            const char* value;
        } cases[] = {
            {"select('#', T.Read(h, T.UINT32, 0))", "0"},
            {"select('#', T.Read(h, 99, 5))", "0"},
            {"T.Size(h)", "0"},
            {"T.Rpos(h)", "0"},
            {"T.Wpos(h)", "0"},
            {"select('#', T.Write(h, T.UINT32, 0, 7))", "0"},
            {"select('#', T.SetRPos(h, 5))", "0"},
            {"select('#', T.SetWPos(h, 5))", "0"},
            {"select('#', T.Delete(h))", "0"},
            {"TQSocket.SaveToFile(1, 'x.bin', 0, h)", "false"},
            {"select('#', TQSocket.TCPSend(TQSocket.SOCKET_HALL, h))", "0"},
        };
        for (const auto& c : cases)
            EXPECT_EQ(lua.Eval(c.expression), c.value) << c.expression << " with h = " << h;
    }
    EXPECT_EQ(other, 0);
    tessel::ObjectRegistry::Remove(&other);
}

TEST_F(PacketApiTest, AReceivedPacketIsNotTheScriptsToDelete) {
    CTQPacket received(9, "abc", 3);
    lua_pushnumber(lua.L(), static_cast<lua_Number>(received.Handle()));
    lua_setglobal(lua.L(), "h");
    ASSERT_EQ(lua.Run("TQPacket.Delete(h)"), "");
    EXPECT_EQ(CTQPacket::FromHandle(received.Handle()), &received);
    EXPECT_EQ(lua.Eval("TQPacket.Read(h, TQPacket.ACHAR, 3)"), "\"abc\"");
}

// Field lists whose elements, values or list raise errors from their metatables:
// the lists are read raw, so the call completes, no error unwinds through the
// packet being built, and no packet is left behind.
TEST_F(PacketApiTest, FieldListsWithRaisingMetatablesCannotUnwindThroughThePacket) {
    ASSERT_EQ(lua.Run(R"(
        T = TQPacket
        raising = {__index = function() error('raised from __index') end}
        bad = setmetatable({}, raising)
        p = T.New(1, 0)
    )"),
              "");
    const char* calls[] = {
        "TQSocket.SendHall(7, 0, {bad})",
        "TQSocket.SendGame(7, 4, {{T = 'UINT8', V = 1}, bad, {T = 'UINT16', V = 2}})",
        "TQSocket.SendHall(7, 0, setmetatable({{T = 'UINT8', V = 1}}, raising))",
        "TQSocket.SendHall(7, 0, {{T = 'GAMECODE', V = bad}, {T = 'TIME', V = bad}})",
        "TQSocket.SendGame(7, 0, {setmetatable({T = 'ACHAR'}, raising)})",
        "TQSocket.SendGame(7, 0, {{T = bad, L = bad, V = bad}})",
        "T.Write(p, T.TIME, 0, bad)",
        "T.Write(p, T.ACHAR, 3, bad)",
    };
    const uint64_t live = tessel::ObjectRegistry::Count();
    for (const char* call : calls) {
        EXPECT_EQ(lua.Run(std::string("result = ") + call), "") << call;
        EXPECT_EQ(tessel::ObjectRegistry::Count(), live) << call;
    }
    lua.Run("T.Delete(p)");
}

// Sizes and positions from a script are bounded by the message limit: a call
// that would build a packet larger than any message may be fails and allocates
// nothing for it; a packet exactly as large as a message payload still works.
TEST_F(PacketApiTest, SizesAndPositionsAreBoundedByTheMessageLimit) {
    const std::string limit = std::to_string(MaxPacketPayload());
    ASSERT_EQ(MaxPacketPayload(), 16u * 1024u * 1024u - 8u);
    ASSERT_EQ(lua.Run("T = TQPacket limit = " + limit), "");
    struct Case {
        const char* calls;
        const char* check;
        const char* value;
    } cases[] = {
        {"ok = TQSocket.SendGame(1, 4294967295, {})", "ok", "false"},
        {"ok = TQSocket.SendHall(1, limit + 1, {})", "ok", "false"},
        {"ok = TQSocket.SendHall(1, limit, {{T = 'UINT8', V = 1}})", "ok", "false"},
        {"ok = TQSocket.SendHall(1, 0, {{T = 'ACHAR', L = 2^30, V = 'x'}})", "ok", "false"},
        {"ok = TQSocket.SendHall(1, 0, {{T = 'WCHAR', L = limit, V = 'x'}})", "ok", "false"},
        {"T.Write(p, T.ACHAR, 2^30, 'x')", "T.Size(p)", "0"},
        {"T.Write(p, T.ACHAR, limit, 'x')", "T.Size(p)", "0"},
        {"T.Write(p, T.WCHAR, limit / 2, 'x')", "T.Size(p)", "0"},
        {"T.SetWPos(p, 2^32 - 2) T.Write(p, T.UINT8, 0, 1)", "T.Size(p) == 1 and T.Wpos(p) == 1", "true"},
        {"T.SetWPos(p, limit + 1)", "T.Wpos(p)", "0"},
        {"T.SetRPos(p, 2^40)", "T.Rpos(p)", "0"},
        {"T.SetWPos(p, limit) T.Write(p, T.UINT8, 0, 1)", "T.Size(p)", "0"},
        {"T.SetWPos(p, limit - 4) T.Write(p, T.DOUBLE, 0, 1)", "T.Size(p)", "0"},
        // Up to the limit itself everything works as before.
        {"T.SetWPos(p, limit - 4) T.Write(p, T.UINT32, 0, 1)", "T.Size(p) == limit and T.Wpos(p) == limit",
         "true"},
        {"T.Write(p, T.ACHAR, limit - 1, 'x')", "T.Size(p) == limit", "true"},
        {"T.SetWPos(p, limit)", "T.Wpos(p) == limit", "true"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(lua.Run(std::string("p = T.New(1, 0) ") + c.calls), "") << c.calls;
        EXPECT_EQ(lua.Eval(c.check), c.value) << c.calls;
        lua.Run("T.Delete(p)");
    }
}

namespace {

// SaveToFile writes under the program directory, which the test points at a
// folder of its own.
class SaveToFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::SetProgramDirectory(m_dir.Path());
        ASSERT_EQ(lua.Run("T = TQPacket h = T.New(1, 0) T.Write(h, T.ACHAR, 7, 'payload')"), "");
    }
    void TearDown() override {
        lua.Run("T.Delete(h)");
        platform::SetProgramDirectory("");
    }
    std::string Save(int folder, const std::string& name, int n) {
        return lua.Eval("TQSocket.SaveToFile(" + std::to_string(folder) + ", '" + name + "', " +
                        std::to_string(n) + ", h)");
    }
    bool Exists(const std::string& relative) const {
        return std::filesystem::exists(m_dir.Path() + relative);
    }

    testsupport::TempDir m_dir;
    nettest::LuaState lua;
};

} // namespace

TEST_F(SaveToFileTest, WritesIntoTheDownloadFolderAndItsSubFolders) {
    struct Case {
        int folder;
        const char* name;
        int n;
        const char* file;
        const char* contents;
    } cases[] = {
        {3, "a.bin", 4, "DownLoad/a.bin", "payl"},          {1, "x.png", 0, "DownLoad/Hall/x.png", ""},
        {0, "face.bmp", 2, "DownLoad/Head/face.bmp", "oa"}, {2, "g.dat", 1, "DownLoad/Game/g.dat", "d"},
        {-1, "a.bin", 1, "DownLoad/a.bin", "\0"}, // replaces the earlier file
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Save(c.folder, c.name, c.n), "true") << c.name;
        ASSERT_TRUE(Exists(c.file)) << c.file;
        EXPECT_EQ(testsupport::TempDir::Read(m_dir.Path() + c.file), std::string(c.contents, c.n)) << c.file;
    }
    EXPECT_EQ(lua.Eval("T.Rpos(h)"), "8");
    // A folder of the download area that exists already may be named.
    std::filesystem::create_directories(m_dir.Path() + "DownLoad/Game/sub");
    lua.Run("T.SetRPos(h, 0)");
    EXPECT_EQ(Save(2, "sub\\\\s.bin", 3), "true");
    EXPECT_EQ(testsupport::TempDir::Read(m_dir.Path() + "DownLoad/Game/sub/s.bin"), "pay");
}

TEST_F(SaveToFileTest, RefusesNamesThatLeaveTheDownloadFolderOrNameAFolder) {
    std::filesystem::create_directories(m_dir.Path() + "DownLoad/Hall");
    const char* names[] = {
        "..\\\\evil.bin",
        "../evil.bin",
        "Hall\\\\..\\\\..\\\\evil.bin",
        "/tmp/evil.bin",
        "\\\\evil.bin",
        "C:\\\\evil.bin",
        "C:evil.bin",
        "sub\\\\",
        "",
        ".",
        "a\\\\\\\\b",
        "Hall",
        "missing\\\\f.bin",
    };
    for (const char* name : names) {
        lua.Run("T.SetRPos(h, 0)");
        EXPECT_EQ(Save(3, name, 1), "false") << name;
        // The packet's read position moves in any case, as with any failed file.
        EXPECT_EQ(lua.Eval("T.Rpos(h)"), "1") << name;
    }
    EXPECT_FALSE(Exists("evil.bin"));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(m_dir.Path()).parent_path().parent_path() /
                                         "evil.bin"));
    EXPECT_FALSE(Exists("DownLoad/missing"));
}

TEST_F(SaveToFileTest, ACountBeyondThePacketWritesNothingAndMovesNothing) {
    for (int n : {9, -1, 1 << 30}) {
        EXPECT_EQ(Save(3, "big.bin", n), "false") << n;
        EXPECT_EQ(lua.Eval("T.Rpos(h)"), "0") << n;
    }
    EXPECT_FALSE(Exists("DownLoad/big.bin"));
}
