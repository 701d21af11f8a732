/*
 * Runs the tqpack program as a child process and checks its exit status, its output and the
 * packages it writes. The fixture lays out a small source tree in a temporary folder, RunTqpack
 * collects a run's result, and ParseList turns the printed list into records to compare. Packages
 * are also opened with CTQPackageList, so that the tool is held to the reader and not just to
 * itself. Compiled scripts are loaded and run in a real Lua state. Text expected in the output is
 * matched as a fragment, so the tests depend on those words of the tool's messages.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Os.h"
#include "platform/Text.h"
#include "support/TempDir.h"
#include "tessel/foundation/StrConvert.h"
#include "tessel/resources/TQPackageList.h"

#include <lua.hpp>

extern char** environ;

namespace {

struct ToolResult {
    // Stays -1 when the program could not be started or was ended by a signal; otherwise the exit
    // code.
    int status = -1;
    std::string out;
    std::string err;
};

// Reads until end of file or an error; on a pipe the end comes only when the last write end is
// closed.
std::string ReadAll(int fd) {
    std::string text;
    char block[4096];
    ssize_t got = 0;
    while ((got = read(fd, block, sizeof block)) > 0)
        text.append(block, static_cast<size_t>(got));
    return text;
}

// Runs tqpack with an argument vector; standard error goes to a file so that
// neither pipe can fill up while the other is read.
ToolResult RunTqpack(const std::vector<std::string>& args) {
    ToolResult run;
    int out[2];
    if (pipe(out) != 0)
        return run;
    FILE* err = std::tmpfile();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, fileno(err), 2);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<char*> argv;
    std::string program = TQPACK_PATH;
    argv.push_back(program.data());
    // posix_spawn takes pointers to non-const characters, so the arguments are copied. `copies`
    // must not change after this, as argv points into its strings.
    std::vector<std::string> copies = args;
    for (std::string& a : copies)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write end has to go before ReadAll, which would otherwise wait for an end of
    // file that never comes.
    close(out[1]);
    if (spawned == 0) {
        run.out = ReadAll(out[0]);
        int status = 0;
        // Waited for only after the pipe is drained: a child blocked on a full pipe would never
        // exit.
        waitpid(pid, &status, 0);
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    close(out[0]);
    // The child wrote through a duplicate of this descriptor, which shares its file offset, so
    // reading has to go back to the start.
    std::rewind(err);
    run.err = ReadAll(fileno(err));
    std::fclose(err);
    return run;
}

// Code page 936 is the ANSI encoding the expected ids are computed from.
std::string Gbk(const std::string& utf8) {
    return platform::WideToAnsi(platform::Utf8ToWide(utf8), 936);
}

struct Listed {
    uint32_t id = 0;
    uint32_t size = 0;
    uint32_t offset = 0;
    std::string name;
};

// Reads lines of id, size, offset and name, skipping empty ones and those that start with '#'. A
// line "0x10 5 12 a b.txt" gives id 16, size 5, offset 12 and name "a b.txt".
std::vector<Listed> ParseList(const std::string& text) {
    std::vector<Listed> entries;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        Listed e;
        std::string id;
        fields >> id >> e.size >> e.offset;
        e.id = static_cast<uint32_t>(std::stoul(id, nullptr, 16));
        // Takes the rest of the line, so a name may contain spaces; an entry listed without a name
        // keeps an empty one.
        std::getline(fields >> std::ws, e.name);
        entries.push_back(e);
    }
    return entries;
}

class TqpackTool : public ::testing::Test {
protected:
    void SetUp() override {
        binary.resize(256);
        // Holds each byte value once, zero and line ends included, so that handling the content as
        // text would show.
        for (int i = 0; i < 256; ++i)
            binary[i] = static_cast<char>(i);
        // The tree covers mixed case, a name outside ASCII, an empty file, a deep path and a
        // content larger than one read block. The .ll list names a script that is not in the tree,
        // which the verify step of the round trip counts on.
        files = {
            {"Hall/Script/GameWnd.ll", "Hall\\Script\\a.lua\r\n"},
            {"Hall/Image/Bg.PNG", binary},
            {"大厅/说明.txt", "\xCB\xB5\xC3\xF7"},
            {"empty.bin", ""},
            {"Deep/a/b/c/d.txt", std::string(100000, 'd')},
        };
        for (const auto& [path, bytes] : files)
            dir.Write("root/" + path, bytes);
    }

    // Gives the name a file has in the package: "Hall/Image/Bg.PNG" becomes "Hall\Image\Bg.PNG".
    static std::string Stored(std::string path) {
        for (char& c : path)
            if (c == '/')
                c = '\\';
        return path;
    }

    testsupport::TempDir dir;
    std::string binary;
    std::map<std::string, std::string> files; // path below root -> bytes
};

TEST_F(TqpackTool, PackListExtractRoundTrip) {
    std::string pkg = dir.Path() + "out.tqp";
    ToolResult created = RunTqpack({"create", pkg, dir.Path() + "root"});
    ASSERT_EQ(created.status, 0) << created.err;

    ToolResult listed = RunTqpack({"list", pkg, "--names-from", dir.Path() + "root"});
    ASSERT_EQ(listed.status, 0) << listed.err;
    std::vector<Listed> entries = ParseList(listed.out);
    ASSERT_EQ(entries.size(), files.size()) << listed.out;
    // The names to extract are added in the loop below, once each has been found in the list.
    std::vector<std::string> args = {"extract", pkg, "-o", dir.Path() + "out"};
    for (const auto& [path, bytes] : files) {
        std::string name = Stored(path);
        auto e =
            std::find_if(entries.begin(), entries.end(), [&](const Listed& l) { return l.name == name; });
        // Has to stop the test here, since `e` is dereferenced next.
        ASSERT_NE(e, entries.end()) << name << "\n" << listed.out;
        // Stored under the engine's id of the name's ANSI bytes.
        EXPECT_EQ(e->id, CStrConvert::StringToId(Gbk(name).c_str())) << name;
        EXPECT_EQ(e->size, bytes.size()) << name;
        args.push_back(name);
    }

    ToolResult extracted = RunTqpack(args);
    ASSERT_EQ(extracted.status, 0) << extracted.err;
    // The files are looked up by their '/' paths: extracting turns the stored backslashes back
    // into folders.
    for (const auto& [path, bytes] : files)
        EXPECT_EQ(testsupport::TempDir::Read(dir.Path() + "out/" + path), bytes) << path;

    // The engine's reader finds every file by the name the content uses.
    CTQPackageList packages;
    ASSERT_TRUE(packages.PacketOpen(platform::Utf8ToWide(pkg).c_str()));
    for (const auto& [path, bytes] : files) {
        void* data = nullptr;
        unsigned size = 0;
        std::u16string wide = platform::Utf8ToWide(Stored(path));
        ASSERT_TRUE(packages.PacketLoadFile(wide.c_str(), &data, &size)) << path;
        EXPECT_EQ(std::string(static_cast<char*>(data), size), bytes) << path;
    }

    // Sound, but its script list names a chunk the package does not hold.
    ToolResult verified = RunTqpack({"verify", pkg});
    EXPECT_EQ(verified.status, 1) << verified.out;
    EXPECT_NE(verified.out.find(
                  "script list Hall\\Script\\GameWnd.ll names Hall\\Script\\a.luac: not in the package"),
              std::string::npos)
        << verified.out;
    // Shows that the status of 1 does not come from an entry that lies outside the package.
    EXPECT_EQ(verified.out.find("reach past"), std::string::npos) << verified.out;

    // A list of names matches the same entries; unknown ids list without a name.
    dir.Write("names.txt", "HALL\\SCRIPT\\GAMEWND.LL\r\nnot\\there\n");
    listed = RunTqpack({"list", pkg, "--name-list", dir.Path() + "names.txt"});
    ASSERT_EQ(listed.status, 0) << listed.err;
    entries = ParseList(listed.out);
    size_t named = 0;
    for (const Listed& e : entries)
        named += e.name.empty() ? 0 : 1;
    // The upper-case name still matches GameWnd.ll, the second matches nothing, and the other four
    // entries have no name: 1 of 5.
    EXPECT_EQ(named, 1u) << listed.out;
}

TEST_F(TqpackTool, NamingOptions) {
    std::string pkg = dir.Path() + "slash.tqp";
    ASSERT_EQ(RunTqpack({"create", pkg, dir.Path() + "root/Hall", "--slash", "--prefix", "Hall/"}).status, 0);
    CTQPackageList packages;
    ASSERT_TRUE(packages.PacketOpen(platform::Utf8ToWide(pkg).c_str()));
    void* data = nullptr;
    // Letter case does not matter to the lookup but the separator does: with --slash the
    // lower-case name with '/' is found, while the exact case with backslashes is not.
    EXPECT_TRUE(packages.PacketLoadFile(u"hall/script/gamewnd.ll", &data, nullptr));
    EXPECT_FALSE(packages.PacketLoadFile(u"Hall\\Script\\GameWnd.ll", &data, nullptr));

    // The first name is plain ASCII and has the same bytes in both encodings; the second is the
    // one that --codepage changes.
    ToolResult ids = RunTqpack({"id", "Hall\\Script\\GameWnd.ll", "大厅", "--codepage", "65001"});
    ASSERT_EQ(ids.status, 0) << ids.err;
    // A literal rather than a call to StringToId, so that a change to the id computation itself
    // fails here.
    EXPECT_NE(ids.out.find("0x27666F14"), std::string::npos) << ids.out;
    char utf8Id[16];
    // The literal is passed on as UTF-8 bytes, without Gbk(), to match code page 65001. The text
    // takes 2 + 8 characters and a terminator, 11 of the 16 bytes.
    std::snprintf(utf8Id, sizeof utf8Id, "0x%08X", CStrConvert::StringToId("大厅"));
    EXPECT_NE(ids.out.find(utf8Id), std::string::npos) << ids.out;
}

TEST_F(TqpackTool, ErrorsAndExitStatus) {
    std::string pkg = dir.Path() + "out.tqp";
    ASSERT_EQ(RunTqpack({"create", pkg, dir.Path() + "root"}).status, 0);
    // Two files whose names differ only in case would share an id.
    dir.Write("clash/Readme.txt", "1");
    dir.Write("clash/README.txt", "2");
    // Hand-made packages: an entry past the end, and the same id twice.
    auto u32 = [](uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
    // The explicit length keeps the zero byte that ends the tag; without it the string would stop
    // after three characters.
    std::string header = std::string("PQT\0", 4) + u32(0);
    // One directory entry of three 4-byte numbers, 12 bytes; its 10 does not fit the 3 bytes of
    // data that follow.
    dir.Write("past.tqp",
              header + u32(1) + u32(12) + std::string(32, '\0') + u32(1) + u32(10) + u32(0) + "abc");
    // Two entries, 24 bytes, both with id 7.
    dir.Write("dup.tqp", header + u32(2) + u32(24) + std::string(32, '\0') + u32(7) + u32(1) + u32(0) +
                             u32(7) + u32(1) + u32(1) + "ab");
    // Claims 1000 entries and holds none. The table expects `list` to cope with this and exit with
    // 0, while `verify` reports it and exits with 1.
    dir.Write("cut.tqp", header + u32(1000) + u32(0) + std::string(32, '\0'));

    struct Case {
        std::vector<std::string> args;
        // In the table 0 is success, 1 a command that failed or found a fault, and 2 a command
        // line that is not understood.
        int status;
        const char* says; // in standard output or error
    } cases[] = {
        {{"--help"}, 0, "Usage: tqpack"},
        {{}, 2, "no command"},
        {{"pack"}, 2, "unknown command pack"},
        {{"list", pkg, "--bogus"}, 2, "unknown option --bogus"},
        {{"create", pkg}, 2, "create needs OUT and ROOT"},
        {{"id", "x", "--codepage", "many"}, 2, "--codepage needs a number"},
        {{"create", dir.Path() + "x.tqp", dir.Path() + "nowhere"}, 1, "is not a folder"},
        {{"create", dir.Path() + "x.tqp", dir.Path() + "clash"}, 1, "same id"},
        {{"list", dir.Path() + "missing.tqp"}, 1, "cannot open"},
        {{"list", dir.Path() + "cut.tqp"}, 0, "other 1000 read as zero entries"},
        {{"verify", dir.Path() + "cut.tqp"}, 1, "directory cut short"},
        {{"extract", pkg, "not\\there", "-o", dir.Path() + "x"}, 1, "not in the package"},
        {{"extract", pkg, "..\\escape", "-o", dir.Path() + "x"}, 1, "inside the output folder"},
        {{"extract", pkg, "/etc/passwd", "-o", dir.Path() + "x"}, 1, "inside the output folder"},
        {{"verify", dir.Path() + "past.tqp"}, 1, "reach past the end"},
        {{"verify", dir.Path() + "dup.tqp"}, 1, "same id as entry 0"},
    };
    for (const auto& c : cases) {
        // The command line goes into the failure messages, so that a failing row can be told from
        // the others.
        std::string shown;
        for (const auto& a : c.args)
            shown += a + " ";
        ToolResult run = RunTqpack(c.args);
        EXPECT_EQ(run.status, c.status) << shown << "\n" << run.out << run.err;
        // Both streams are searched together, so a row does not fix which of them carries the
        // message.
        EXPECT_NE((run.out + run.err).find(c.says), std::string::npos) << shown << "\n" << run.out << run.err;
    }
    EXPECT_FALSE(std::filesystem::exists(dir.Path() + "x.tqp")) << "a failed create leaves no package";
    // "..\escape" taken from the output folder x would land here, one level up.
    EXPECT_FALSE(std::filesystem::exists(dir.Path() + "escape"));
}

// A hall's source folder packed for release: every file under "Hall\", each
// source compiled into its chunk (lines and file name kept for messages); the
// package's list checked against what it holds; a source that does not
// compile stops the build with its file and line.
TEST_F(TqpackTool, BuildPacksAHallFolderWithCompiledChunks) {
    // The list names two scripts, but gone.lua is not written until later: the first verify has to
    // miss it and the second has to find it.
    dir.Write("hall/Script/GameWnd.ll", "Hall\\Script\\main.lua\r\nHall\\Script\\gone.lua\r\n");
    dir.Write("hall/Script/main.lua", "answer = 6 * 7\nfunction fail()\n  error('here')\nend\n");
    dir.Write("hall/Image/Pic.bmp", binary);
    std::string pkg = dir.Path() + "hall.tqp";
    ToolResult built = RunTqpack({"build", dir.Path() + "hall", "-o", pkg});
    ASSERT_EQ(built.status, 0) << built.err;

    CTQPackageList packages;
    ASSERT_TRUE(packages.PacketOpen(platform::Utf8ToWide(pkg).c_str()));
    void* data = nullptr;
    unsigned size = 0;
    // The folder on disk is called "hall"; the "Hall\" in front of the name is added by build.
    ASSERT_TRUE(packages.PacketLoadFile(u"Hall\\Image\\Pic.bmp", &data, &size));
    EXPECT_EQ(std::string(static_cast<char*>(data), size), binary);
    EXPECT_FALSE(packages.PacketLoadFile(u"Hall\\Script\\main.lua", &data, &size)); // stored as its chunk
    ASSERT_TRUE(packages.PacketLoadFile(u"Hall\\Script\\main.luac", &data, &size));
    // Guards the read of the first four bytes below.
    ASSERT_GT(size, 4u);
    EXPECT_EQ(std::string(static_cast<char*>(data), 4), LUA_SIGNATURE); // compiled, not source text
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    // The chunk is loaded under the name main.luac, yet the error below names main.lua: file and
    // line come from what was compiled into the chunk.
    ASSERT_EQ(luaL_loadbuffer(L, static_cast<char*>(data), size, "Hall\\Script\\main.luac"), 0);
    // Loading only yields a function; running it is what defines `answer` and `fail`.
    ASSERT_EQ(lua_pcall(L, 0, 0, 0), 0);
    lua_getglobal(L, "answer");
    EXPECT_EQ(lua_tointeger(L, -1), 42);
    lua_getglobal(L, "fail");
    // A failed call leaves its message on top of the stack, where the next line reads it.
    ASSERT_NE(lua_pcall(L, 0, 0, 0), 0);
    EXPECT_STREQ(lua_tostring(L, -1), "Hall\\Script\\main.lua:3: here");
    lua_close(L);

    ToolResult verified = RunTqpack({"verify", pkg});
    EXPECT_EQ(verified.status, 1) << verified.out;
    EXPECT_NE(verified.out.find("names Hall\\Script\\gone.luac: not in the package"), std::string::npos)
        << verified.out;
    // main.lua in the list was matched with its compiled chunk, so the missing script is the other
    // one.
    EXPECT_EQ(verified.out.find("main.luac: not"), std::string::npos) << verified.out;
    dir.Write("hall/Script/gone.lua", "-- here now\n");
    // Written over the package of the first build, so verify now reads the new content.
    ASSERT_EQ(RunTqpack({"build", dir.Path() + "hall", "-o", pkg}).status, 0);
    verified = RunTqpack({"verify", pkg});
    EXPECT_EQ(verified.status, 0) << verified.out;
    EXPECT_NE(verified.out.find("2 names, 0 missing"), std::string::npos) << verified.out;
    // The package has just passed; asking for a list it does not hold has to fail rather than
    // count as nothing to check.
    ToolResult noList = RunTqpack({"verify", pkg, "--list", "Hall\\Script\\Other.ll"});
    EXPECT_EQ(noList.status, 1) << noList.out;

    // The second line is the one that does not parse, hence the ":2:" expected below.
    dir.Write("hall/Script/broken.lua", "x = 1\nthis is not lua\n");
    ToolResult failed = RunTqpack({"build", dir.Path() + "hall", "-o", dir.Path() + "broken.tqp"});
    EXPECT_EQ(failed.status, 1);
    EXPECT_NE(failed.err.find("Hall\\Script\\broken.lua:2:"), std::string::npos) << failed.err;
    EXPECT_FALSE(std::filesystem::exists(dir.Path() + "broken.tqp"));
    // broken.lua is still in the folder, so a status of 2 instead of 1 shows that the missing
    // option is reported ahead of any compile error.
    EXPECT_EQ(RunTqpack({"build", dir.Path() + "hall"}).status, 2); // no -o
}

} // namespace
