// Hall scripts handling files with the system's names: the program directory
// from TQGame.GetAppPath taken apart, Lua's own file functions and TQGame's on
// Windows-form names in the code page (GBK), in a portable installation and in
// one the user cannot write.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <lua.hpp>
#include <string>

#include "host/TQGameLuaApi.h"
#include "platform/Os.h"
#include "platform/Text.h"
#include "support/AsUser.h"
#include "support/TempDir.h"
#include "tessel/resources/LuaLibraries.h"

namespace {

namespace fs = std::filesystem;

// The script, written as a hall's author writes it (the test keeps it in
// UTF-8 and hands it to Lua in the code page). `installed` is a file of the
// installation, `folder` the program directory's last name.
const char* kScript = R"(
local function expect(actual, expected, what)
    if actual ~= expected then
        error(string.format("%s: got %s, expected %s", what, tostring(actual), tostring(expected)), 2)
    end
end

local app = TQGame.GetAppPath()
expect(string.match(app, "^%a:\\") ~= nil, true, "a drive letter")
expect(string.sub(app, -1), "\\", "a trailing backslash")
expect(string.find(app, "/", 1, true), nil, "no slash")
local parent, last = string.match(app, "^(.*)\\([^\\]+)\\$")
expect(last, folder, "the last folder's name")
expect(parent .. "\\" .. last .. "\\", app, "parent and name make the whole")

-- An installed file, read in any case through the Windows form.
local f = assert(io.open(app .. "DATA\\Installed.TXT", "r"))
expect(f:read("*a"), "安装", "installed file")
f:close()

-- Writing a new folder and file with Chinese names.
expect(TQGame.CreateFolder(app .. "中文目录"), true, "CreateFolder")
f = assert(io.open(app .. "中文目录\\文件.txt", "w"))
f:write("你好\n世界\n")
f:close()
local lines = {}
for line in io.lines("中文目录\\文件.TXT") do lines[#lines + 1] = line end
expect(table.concat(lines, ","), "你好,世界", "io.lines, relative and in another case")
expect(TQGame.IsExistFile("中文目录\\文件.txt"), true, "IsExistFile")

-- Appending keeps what the file held, also for an installed file.
f = assert(io.open(app .. "data\\installed.txt", "a"))
f:write("+")
f:close()
f = assert(io.open("Data\\Installed.txt", "rb"))
expect(f:read("*a"), "安装+", "appended to the installed file")
f:close()

-- TQGame's own files on the same names.
local h = TQGame.CreateFile(app .. "中文目录\\数据.bin", 1)
expect(h ~= -1, true, "CreateFile for writing")
TQGame.WriteFileInt(h, 7)
TQGame.CloseFile(h)
h = TQGame.CreateFile("中文目录\\数据.BIN", 0)
expect(TQGame.ReadFileInt(h), 7, "CreateFile for reading")
TQGame.CloseFile(h)

-- Chunks: dofile and loadfile.
f = assert(io.open("中文目录\\模块.lua", "w"))
f:write("return 40 + 2")
f:close()
expect(dofile(app .. "中文目录\\模块.LUA"), 42, "dofile")
expect(loadfile("中文目录\\模块.lua")(), 42, "loadfile")
local missing, message = loadfile("中文目录\\没有.lua")
expect(missing, nil, "loadfile of a missing file")
expect(type(message), "string", "its message")

-- io.output and io.input by name.
io.output(app .. "中文目录\\出.txt")
io.write("out")
io.close()
io.output(io.stdout)
io.input("中文目录\\出.TXT")
expect(io.read("*a"), "out", "io.input")
io.close(io.input())
io.input(io.stdin)

-- Renaming and removing.
expect(os.rename(app .. "中文目录\\出.txt", "中文目录\\改名.txt"), true, "os.rename")
expect(io.open("中文目录\\出.txt"), nil, "the old name is gone")
expect(os.remove(app .. "中文目录\\改名.TXT"), true, "os.remove")
expect(io.open("中文目录\\改名.txt"), nil, "removed")
)";

// Text of the code page as UTF-8; bytes that are none pass as they are.
std::string Utf8(const std::string& ansi) {
    platform::WString wide = platform::AnsiToWide(ansi);
    return wide.empty() ? ansi : platform::WideToUtf8(wide);
}

std::string Gbk(const std::string& utf8) {
    return platform::WideToAnsi(platform::Utf8ToWide(utf8));
}

// Runs the script in a state made as the client makes the hall's; the error
// text, or empty.
std::string RunScript(const std::string& folder) {
    lua_State* L = luaL_newstate();
    // Twice, as in the hall's state: the engine's tables open the libraries
    // and the GUI's open them again. A name must still be resolved once.
    tessel::OpenLuaLibraries(L);
    tessel::OpenLuaLibraries(L);
    RegisterGameLuaApi(L, nullptr);
    lua_pushstring(L, folder.c_str());
    lua_setglobal(L, "folder");
    std::string chunk = platform::WideToAnsi(platform::Utf8ToWide(kScript));
    std::string error;
    if (chunk.empty())
        error = "the script has no GBK form";
    else if (luaL_loadbuffer(L, chunk.data(), chunk.size(), "=hall") != 0 || lua_pcall(L, 0, 0, 0) != 0)
        error = Utf8(lua_tostring(L, -1));
    lua_close(L);
    return error;
}

class ScriptFiles : public ::testing::Test {
protected:
    void SetUp() override {
        m_program = m_dir.Path() + "lib/tessel/";
        m_dir.Write("lib/tessel/Data/installed.txt", Gbk("安装"));
        m_dir.Write("home/.keep", "");
    }
    void TearDown() override {
        testsupport::MakeReadOnly(m_program, false);
        platform::SetProgramDirectory("");
    }
    // What the script leaves where its files went.
    void ExpectLeftIn(const std::string& where) {
        // File names are UTF-8 on disk; what the script wrote is its text, GBK.
        EXPECT_EQ(testsupport::TempDir::Read(where + "中文目录/文件.txt"), Gbk("你好\n世界\n"));
        EXPECT_EQ(testsupport::TempDir::Read(where + "Data/installed.txt"), Gbk("安装+"));
        EXPECT_TRUE(fs::is_regular_file(where + "中文目录/数据.bin"));
        EXPECT_FALSE(fs::exists(where + "中文目录/改名.txt"));
        EXPECT_FALSE(fs::exists(where + "中文目录\\文件.txt")) << "a backslash in a name";
    }

    testsupport::TempDir m_dir;
    std::string m_program;
};

TEST_F(ScriptFiles, PortableInstallationKeepsThemInTheProgramDirectory) {
    platform::SetProgramDirectory(m_program);
    EXPECT_EQ(RunScript("tessel"), "");
    ExpectLeftIn(m_program);
}

TEST_F(ScriptFiles, ReadOnlyInstallationKeepsThemInTheUsersFolder) {
    testsupport::GiveToUser(m_dir.Path());
    testsupport::MakeReadOnly(m_program);
    const std::string data = m_dir.Path() + "home/data/";
    EXPECT_EQ(testsupport::RunAsUser([&] {
                  platform::SetProgramDirectory(m_program);
                  setenv("XDG_DATA_HOME", data.c_str(), 1);
                  return RunScript("tessel");
              }),
              "");
    ExpectLeftIn(data + "tessel/" + platform::InstallationId(m_program) + "/");
    EXPECT_EQ(testsupport::TempDir::Read(m_program + "Data/installed.txt"), Gbk("安装"));
    EXPECT_FALSE(fs::exists(m_program + "中文目录"));
}

} // namespace
