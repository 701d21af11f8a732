// The client's Lua tables as the hall sees them: TQGame (with the video
// functions) and WBParticle, in a bare state and inside a running main window.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <lua.hpp>
#include <string>

#include "PackageWriter.h"
#include "extras/WBParticle.h"
#include "host/TQGameLuaApi.h"
#include "host/TQPlayer.h"
#include "host/WBMainWnd.h"
#include "platform/Image.h"
#include "platform/Os.h"
#include "platform/Window.h"
#include "shell/OptionBlock.h"
#include "shell/TQApp.h"
#include "support/TempDir.h"
#include "videochat/NCVideoChat.h"

namespace {

// Lua helpers every test chunk can use: expect(actual, expected, what) fails
// the chunk with both values.
const char* kLuaHelpers = R"(
function expect(actual, expected, what)
    if actual ~= expected then
        error(string.format("%s: got %s, expected %s", what, tostring(actual), tostring(expected)), 2)
    end
end
)";

std::string RunChunk(lua_State* L, const std::string& chunk) {
    int top = lua_gettop(L);
    std::string error;
    if (luaL_dostring(L, chunk.c_str()) != 0)
        error = lua_tostring(L, -1) != nullptr ? lua_tostring(L, -1) : "error";
    lua_settop(L, top);
    return error;
}

// A state with the client's tables and no main window.
class BareApi : public ::testing::Test {
protected:
    void SetUp() override {
        platform::SetProgramDirectory(m_dir.Path());
        L = luaL_newstate();
        luaL_openlibs(L);
        RegisterGameLuaApi(L, nullptr);
        RegisterParticleLuaApi(L);
        ASSERT_EQ(RunChunk(L, kLuaHelpers), "");
        lua_pushstring(L, m_dir.Path().c_str());
        lua_setglobal(L, "dir");
    }
    void TearDown() override {
        lua_close(L);
        platform::SetProgramDirectory("");
    }
    std::string Run(const std::string& chunk) { return RunChunk(L, chunk); }

    testsupport::TempDir m_dir;
    lua_State* L = nullptr;
};

TEST_F(BareApi, TimeArithmetic) {
    EXPECT_EQ(Run(R"(
        local t = {2026, 3, 0, 14, 10, 20, 30, 0}
        local s, d, h, m, sec, total = TQGame.GetTimeValue(t, t)
        expect(s, 0, "same: sign"); expect(d + h + m + sec + total, 0, "same: parts")

        -- time1 one day and one second before time2
        s, d, h, m, sec, total = TQGame.GetTimeValue({2026, 3, 0, 14, 10, 20, 29, 0}, {2026, 3, 0, 15, 10, 20, 30, 0})
        expect(s, 2, "before: sign"); expect(d, -1, "days"); expect(h, 0, "hours"); expect(m, 0, "minutes")
        expect(sec, -1, "seconds"); expect(total, -86401, "total")

        s, d, h, m, sec, total = TQGame.GetTimeValue({2026, 3, 0, 15, 12, 22, 33, 0}, {2026, 3, 0, 14, 10, 20, 30, 0})
        expect(s, 1, "after: sign"); expect(d, 1, "days"); expect(h, 2, "hours"); expect(m, 2, "minutes")
        expect(sec, 3, "seconds"); expect(total, 86400 + 7200 + 123, "total")

        -- a year before 1900 is the time value 0
        s, d, h, m, sec, total = TQGame.GetTimeValue({1800, 1, 0, 1, 0, 0, 0, 0}, {1801, 1, 0, 1, 0, 0, 0, 0})
        expect(total, 0, "before 1900")

        for _, case in ipairs({
            {{2026, 1, 0, 31, 23, 59, 59, 0}, {2026, 2, 1, 0, 0, 0}},
            {{2026, 4, 0, 30, 23, 59, 59, 0}, {2026, 5, 1, 0, 0, 0}},
            {{2024, 2, 0, 29, 23, 59, 59, 0}, {2024, 3, 1, 0, 0, 0}},
            {{2026, 12, 0, 31, 23, 59, 59, 0}, {2027, 1, 1, 0, 0, 0}},
            {{2026, 6, 0, 10, 8, 30, 0, 0}, {2026, 6, 10, 8, 30, 1}},
        }) do
            local y, mo, dow, day, hh, mm, ss, ms = TQGame.GetNewSystemTime(case[1])
            local e = case[2]
            local what = string.format("%d-%d-%d", case[1][1], case[1][2], case[1][4])
            expect(y, e[1], what .. " year"); expect(mo, e[2], what .. " month"); expect(day, e[3], what .. " day")
            expect(hh, e[4], what .. " hour"); expect(mm, e[5], what .. " minute"); expect(ss, e[6], what .. " second")
            expect(ms, 0, what .. " ms")
            expect(dow, tonumber(os.date("*t", os.time({year = y, month = mo, day = day, hour = 12})).wday) - 1,
                   what .. " day of week")
        end

        local y, mo, day = TQGame.AddSysTimeDay({2024, 2, 0, 20, 12, 0, 0, 0}, 10)
        expect(y * 10000 + mo * 100 + day, 20240301, "ten days after 20 February of a leap year")
        y, mo, day = TQGame.AddSysTimeDay({2026, 1, 0, 5, 12, 0, 0, 0}, -10)
        expect(y * 10000 + mo * 100 + day, 20251226, "ten days back over the year's end")
    )"),
              "");
}

TEST_F(BareApi, FilesAnswerTheirFailureValueForHandlesNeverHandedOut) {
    EXPECT_EQ(Run(R"(
        expect(TQGame.CreateFile("missing.bin", 0), -1, "mode 0 on a missing file")

        local h = TQGame.CreateFile("data.bin", 1)
        expect(h ~= -1, true, "create")
        expect(TQGame.WriteFileInt(h, -2), 4, "int bytes")
        expect(TQGame.WriteFileString(h, "hello"), 6, "text with its zero")
        TQGame.CloseFile(h)

        -- closed, never given, -1, a text, nil: nothing happens, failure values come back
        for _, bad in ipairs({h, h + 1000, -1, 0, 123456789, "x"}) do
            expect(TQGame.WriteFileInt(bad, 5), 0, "write int to " .. tostring(bad))
            expect(TQGame.WriteFileString(bad, "x"), 0, "write text to " .. tostring(bad))
            expect(TQGame.ReadFileInt(bad), 0, "read int from " .. tostring(bad))
            expect(TQGame.ReadFileString(bad, 10), "", "read text from " .. tostring(bad))
            TQGame.CloseFile(bad)
        end

        h = TQGame.CreateFile("DATA.BIN", 0) -- names resolve without regard to case
        expect(h ~= -1, true, "open for reading")
        expect(TQGame.ReadFileInt(h), -2, "int back")
        expect(TQGame.ReadFileString(h, 0), "", "count 0 reads nothing")
        expect(TQGame.ReadFileString(h, 100), "hello\0", "past the end: the bytes there are")
        expect(TQGame.ReadFileInt(h), 0, "nothing left")
        TQGame.CloseFile(h)

        h = TQGame.CreateFile("ten.bin", 1)
        TQGame.WriteFileString(h, "123456789")
        TQGame.CloseFile(h)
        h = TQGame.CreateFile("ten.bin", 0)
        expect(#TQGame.ReadFileString(h, 100), 10, "ten bytes for a count of 100")
        TQGame.CloseFile(h)
    )"),
              "");
    EXPECT_EQ(OpenScriptFileCount(), 0u);
}

// A script that opens files without closing them runs out of files, not the
// process of descriptors: 128 are open at most, and closing one makes room.
TEST_F(BareApi, OpenFilesAreBounded) {
    EXPECT_EQ(Run(R"(
        handles = {}
        for i = 1, 200 do
            local h = TQGame.CreateFile("open" .. i .. ".bin", 1)
            if h == -1 then break end
            handles[#handles + 1] = h
        end
        expect(#handles, 128, "files open at once")
        TQGame.CloseFile(handles[1])
        local h = TQGame.CreateFile("again.bin", 1)
        expect(h ~= -1, true, "room again after a close")
        handles[1] = h
        for _, f in ipairs(handles) do TQGame.CloseFile(f) end
    )"),
              "");
    EXPECT_EQ(OpenScriptFileCount(), 0u);
}

TEST_F(BareApi, MemoryBlocksAreFreedOnlyWithTheirOwnSize) {
    size_t before = ScriptBufferCount();
    EXPECT_EQ(Run(R"(
        local p = TQGame.AllocBuffer(16)
        expect(type(p), "number", "a block")
        block = p
        TQGame.FreeBuffer(p, 8)       -- wrong size
        TQGame.FreeBuffer(p + 8, 16)  -- not a block handed out
        TQGame.FreeBuffer(12345, 16)
        TQGame.FreeBuffer(-1, 16)
        TQGame.FreeBuffer("x", 16)
        expect(TQGame.AllocBuffer(0), nil, "size 0")
        expect(TQGame.AllocBuffer(4096), nil, "beyond the allocator's blocks")
    )"),
              "");
    EXPECT_EQ(ScriptBufferCount(), before + 1);
    EXPECT_EQ(Run("TQGame.FreeBuffer(block, 16); TQGame.FreeBuffer(block, 16)"), "");
    EXPECT_EQ(ScriptBufferCount(), before);
}

TEST_F(BareApi, DigestsAndScripts) {
    m_dir.Write("file.txt", std::string("abc"));
    m_dir.Write("script.lua", "fromFile = 42");
    EXPECT_EQ(Run(R"(
        expect(TQGame.GetMD5("abc"), "900150983cd24fb0d6963f7d28e17f72", "md5 of abc")
        expect(TQGame.GetMD5("abc\0def"), "900150983cd24fb0d6963f7d28e17f72", "up to the first zero")
        expect(TQGame.GetMD5(nil), "", "no text")
        expect(TQGame.GetFileMD5("file.txt"), "900150983cd24fb0d6963f7d28e17f72", "file")
        expect(TQGame.GetFileMD5("nothing.txt"), "", "missing file")

        expect(TQGame.DoStringScript("fromString = 7"), 1, "string ran")
        expect(fromString, 7, "its effect")
        expect(TQGame.DoStringScript("error 'x'"), nil, "a failing string")
        expect(TQGame.DoStringScript("this is not lua"), nil, "a string that does not compile")
        expect(TQGame.DoFileScript("script.lua"), true, "file beside the program")
        expect(fromFile, 42, "its effect")
        expect(TQGame.DoFileScript("none.lua"), nil, "missing")
        expect(TQGame.IsExistFile("file.txt"), true, "exists")
        expect(TQGame.IsExistFile("none.txt"), false, "does not")
        expect(TQGame.CreateFolder("sub"), true, "folder")
        expect(TQGame.IsExistFile("sub"), true, "folder exists")
        expect(TQGame.OpationInfo().WndSize, "1024X724", "WndSize of the default options")
        expect(TQGame.OpationInfo().bAni, 1, "flags as integers")
        expect(TQGame.OpationInfo().bBkSound, true, "sound flags as booleans")
    )"),
              "");
}

TEST_F(BareApi, FunctionsThatNeedTheWindowDoNothingBeforeIt) {
    int users = videochat::UserCount();
    EXPECT_EQ(Run(R"(
        expect(TQGame.NNVAddUser(77, "x", 10, 20, true), "", "NNVAddUser answers no handle")
        expect(TQGame.StringExchange("abc", "b"), nil, "StringExchange")
        expect(TQGame.GetStrLen("abc"), nil, "GetStrLen")
        expect(TQGame.NNVGetVideoDevice(), false, "video device")
        expect(TQGame.NNVSetVideoSize(1), false, "video size")
        expect(select("#", TQGame.Sleep(100000)), 0, "Sleep returns at once")
        expect(WBParticle.AddPS("a.psi", "a.png", "0,0,8,8"), -1, "no particle list")
        local x, y = WBParticle.GetVecLocation(1)
        expect(x + y, 0, "no system")
    )"),
              "");
    EXPECT_EQ(videochat::UserCount(), users); // the kit was not called
}

// A program of the test's own that writes the arguments it was given, one a
// line, into args.txt beside it.
void WriteArgumentRecorder(const testsupport::TempDir& dir, const std::string& name,
                           const std::string& echo) {
    std::string path = dir.Write(name, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" +
                                           dir.Path() + name + ".args\"\n" + echo);
    chmod(path.c_str(), 0755);
}

TEST_F(BareApi, ProgramsGetAnArgumentVectorNeverAShellLine) {
    WriteArgumentRecorder(m_dir, "tool", "");
    EXPECT_EQ(Run(R"(TQGame.WaitEXE("tool.exe", [[a "b c" ; rm -rf x $(id) `id` \"q\"]]))"), "");
    EXPECT_EQ(testsupport::TempDir::Read(m_dir.Path() + "tool.args"),
              "a\nb c\n;\nrm\n-rf\nx\n$(id)\n`id`\n\"q\"\n");
    EXPECT_EQ(Run(R"(expect(TQGame.OpenEXE("missing.exe", "x"), false, "a missing program"))"), "");
}

TEST_F(BareApi, FileDialogsThroughZenityOrTheEmptyAnswer) {
    std::string oldPath = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
    // No dialog program on the path: the empty answer.
    setenv("PATH", (m_dir.Path() + "empty").c_str(), 1);
    EXPECT_EQ(Run(R"(expect(TQGame.OpenFileDialog("a.txt", "Text\0*.txt\0\0"), "", "no zenity"))"), "");

    WriteArgumentRecorder(m_dir, "zenity", "echo /home/chosen.txt\n");
    setenv("PATH", m_dir.Path().c_str(), 1);
    std::string result = Run(R"(
        expect(TQGame.SaveFileDialog("save.txt", "Text|files\0*.txt;*.ini\0All\0*.*\0\0"), "/home/chosen.txt", "chosen")
    )");
    setenv("PATH", oldPath.c_str(), 1);
    EXPECT_EQ(result, "");
    std::string args = testsupport::TempDir::Read(m_dir.Path() + "zenity.args");
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    EXPECT_EQ(args, std::string("--file-selection\n--save\n--confirm-overwrite\n--filename=") + cwd +
                        "/save.txt\n--file-filter=Text/files | *.txt *.ini\n--file-filter=All | *.*\n");
}

// ---------------------------------------------------------------------------
// Inside a running main window

const char* kHallScript = R"(
l_GameWnd = {}
frames = 0
function l_GameWnd:lf_InitWindow()
    seenPlayer = TQGame.LocalPlayer()
    if hall_init then hall_init() end
    if quit_at_init ~= false then TQGame.MainMessage(7, 1, 8, 9, "bye") end
end
function l_GameWnd:lf_FrameUpdate() frames = frames + 1; return false end
function l_GameWnd:lf_SystemMessage(p0, code, p2, p3, text)
    seen = {p0, code, p2, p3, text, frames}
    return true
end
)";

class WindowApi : public ::testing::Test {
protected:
    void SetUp() override {
        platform::SetProgramDirectory(m_dir.Path());
        // No video login at the window's opening: Type 2.
        m_dir.Write("local.ini", "[Name]\r\nName=Demo\r\n[Video]\r\nType=2\r\n");
        m_dir.Write("game.ini", "[VERSION]\r\nversion=1.0\r\n");
        uint8_t block[CTQPlayer::kSize] = {};
        block[0] = 0x11; // user id 10001
        block[1] = 0x27;
        block[7] = 0xD2; // money 1234
        block[8] = 0x04;
        const char16_t nick[] = u"Tester";
        std::memcpy(block + 41, nick, sizeof nick);
        LocalPlayer().Fill(block, sizeof block);
        Options() = OptionBlock{};
        platform::MSG stale;
        while (platform::PeekMessage(&stale, nullptr, 0, 0, PM_REMOVE)) {
        }
    }
    void TearDown() override {
        CTQApp::Instance()->Shutdown();
        CTQApp::DestroyInstance();
        LocalPlayer().Fill(std::string(CTQPlayer::kSize, '\0').data(), CTQPlayer::kSize);
        platform::SetProgramDirectory("");
    }
    // Runs the game phase with the hall script (and `extra` run before
    // lf_InitWindow's end, through hall_init) until it ends.
    int RunHall(const std::string& extra = "") {
        m_dir.Write("hall/Script/.keep", "");
        CTQPackageWriter writer;
        std::string error;
        EXPECT_TRUE(writer.AddData("Hall\\Script\\GameWnd.ll",
                                   "Hall\\Script\\main.lua\r\nHall\\Script\\extra.lua", error));
        EXPECT_TRUE(writer.AddData("Hall\\Script\\main.luac", kHallScript, error));
        EXPECT_TRUE(writer.AddData("Hall\\Script\\extra.luac", std::string(kLuaHelpers) + extra, error));
        EXPECT_TRUE(writer.Write(m_dir.Path() + "hall/Script/script.tqp", error)) << error;
        EXPECT_TRUE(CTQApp::Instance()->InitRuntime());
        return CTQApp::Instance()->RunMainLoop();
    }
    lua_State* Lua() {
        CWBMainWnd* wnd = CWBMainWnd::Existing();
        return wnd != nullptr ? wnd->ScriptWindow().GetLua() : nullptr;
    }
    std::string Run(const std::string& chunk) {
        return Lua() != nullptr ? RunChunk(Lua(), chunk) : "no window";
    }

    testsupport::TempDir m_dir;
};

TEST_F(WindowApi, CodeOneEndsTheGamePhaseAfterTheScriptSawIt) {
    EXPECT_EQ(RunHall(), 0);
    ASSERT_NE(CWBMainWnd::Existing(), nullptr);
    EXPECT_EQ(Run(R"(
        expect(seen ~= nil, true, "lf_SystemMessage ran")
        expect(seen[1], 7, "p0"); expect(seen[2], 1, "code"); expect(seen[3], 8, "p2"); expect(seen[4], 9, "p3")
        expect(seen[5], "bye", "text")
        expect(seenPlayer.NickName, "Tester", "the local player")
        expect(seenPlayer.ACCID, 10001, "its id")
    )"),
              "");
}

TEST_F(WindowApi, TextFunctions) {
    ASSERT_EQ(RunHall(), 0);
    EXPECT_EQ(Run(R"(
        for _, c in ipairs({
            {"abcabc", "bc", "a**a**"},
            {"aaaa", "aa", "****"},
            {"x*bb", "*b", "x***"},  -- a replacement that makes a new occurrence
            {"abc", "", "abc"},       -- never-ending words answer the text unchanged
            {"a**b", "**", "a**b"},
            {"abc", "*", "abc"},
            {"abc", "zz", "abc"},
        }) do
            expect(TQGame.StringExchange(c[1], c[2]), c[3], c[1] .. "/" .. c[2])
        end
        expect(TQGame.GetStrLen("abc"), 3, "length")
        expect(TQGame.GetStrLen(""), 0, "empty")
    )"),
              "");
}

TEST_F(WindowApi, VideoFunctions) {
    ASSERT_EQ(RunHall(), 0);
    HWND local = videochat::LocalWindow();
    ASSERT_NE(local, nullptr);
    // A user the kit knows under the local player's own id.
    NNVAddUserI(CWBMainWnd::Existing()->GetWindow(), 10001, 0);
    int users = videochat::UserCount();
    videochat::RelayStatus before = videochat::GetRelayStatus();

    EXPECT_EQ(Run(R"(
        hidden = TQGame.NNVAddUser(501, "x", 10, 20, false)
        shown = TQGame.NNVAddUser(502, "Bob", 30, 40, true)
        expect(type(hidden), "string", "a handle as text")
        expect(tonumber(hidden) ~= nil and tonumber(hidden) ~= 0, true, "a window")
        TQGame.NNVLoginToServer()   -- Type 2: nothing
    )"),
              "");
    HWND hidden = videochat::UserWindow(501);
    HWND shown = videochat::UserWindow(502);
    ASSERT_NE(hidden, nullptr);
    ASSERT_NE(shown, nullptr);
    EXPECT_FALSE(platform::IsWindowVisible(hidden));
    EXPECT_NE(platform::GetWindowText(hidden), u"x");
    RECT r{};
    platform::GetWindowRect(hidden, &r);
    EXPECT_FALSE(r.left == 10 && r.top == 20);
    EXPECT_TRUE(platform::IsWindowVisible(shown));
    EXPECT_EQ(platform::GetWindowText(shown), u"Bob");
    platform::GetWindowRect(shown, &r);
    POINT corner{r.left, r.top};
    platform::ScreenToClient(CWBMainWnd::Existing()->GetWindow(), &corner);
    EXPECT_EQ(corner.x, 30);
    EXPECT_EQ(corner.y, 40);
    EXPECT_EQ(videochat::GetRelayStatus().requests, before.requests);

    // Local video: opened towards a user shows it with the nickname; the own
    // id hides it again without a kit call; its position hides it too.
    EXPECT_EQ(Run("TQGame.NNVOpenVideoTo(501)"), "");
    EXPECT_TRUE(platform::IsWindowVisible(local));
    EXPECT_EQ(platform::GetWindowText(local), u"Tester");
    EXPECT_TRUE(videochat::IsVideoOpenTo(501));
    EXPECT_EQ(Run("TQGame.NNVRemoveUser(10001)"), "");
    EXPECT_FALSE(platform::IsWindowVisible(local));
    EXPECT_EQ(videochat::UserCount(), users + 2); // user 10001 is still there
    platform::ShowWindow(local, SW_SHOW);
    EXPECT_EQ(Run("TQGame.SetLocalVideoPos(5, 6)"), "");
    EXPECT_FALSE(platform::IsWindowVisible(local));

    EXPECT_EQ(Run(R"(
        TQGame.NNVCloseVideoTo(501)
        TQGame.ReShowVideo(hidden)
        TQGame.ReShowVideo(987654321)   -- names no window: nothing
        TQGame.NNVRemoveUser(502)
        TQGame.NNVRemoveUser(0)
        expect(TQGame.NNVSetVideoSize(2), true, "a size the kit knows")
        expect(TQGame.NNVSetVideoSize(9), false, "one it does not")
        expect(type(TQGame.NNVGetVideoDevice()), "boolean", "device answer")
        expect(type(TQGame.NNVGetAudioDevice()), "boolean", "device answer")
    )"),
              "");
    EXPECT_FALSE(videochat::IsVideoOpenTo(501));
    EXPECT_TRUE(platform::IsWindowVisible(hidden));
    EXPECT_EQ(videochat::UserWindow(502), nullptr);
    EXPECT_EQ(videochat::VideoSizeCode(), 2);
}

// A definition of a red, motionless, long-lived spark (8 x 8 at size 1).
std::string RedSpark(int emission) {
    ParticleParams p;
    p.emission = emission;
    p.lifetime = -1.0f;
    p.particleLifeMin = p.particleLifeMax = 100.0f;
    p.sizeStart = p.sizeEnd = 1.0f;
    p.colorStart = CTQColor(1.0f, 0.0f, 0.0f, 1.0f);
    p.colorEnd = CTQColor(1.0f, 0.0f, 0.0f, 1.0f);
    uint8_t bytes[kParticleDefinitionSize];
    WriteParticleDefinition(p, bytes);
    return std::string(reinterpret_cast<char*>(bytes), sizeof bytes);
}

void WriteSquare(const testsupport::TempDir& dir, const std::string& name, uint32_t colour) {
    std::vector<uint32_t> pixels(8 * 8, colour);
    dir.Write(name, "");
    ASSERT_TRUE(platform::image::WritePngFile(dir.Path() + name, 8, 8, pixels.data()));
}

TEST_F(WindowApi, AddPSFailsCleanlyWithoutItsFiles) {
    m_dir.Write("fx/spark.psi", RedSpark(100));
    m_dir.Write("fx/short.psi", RedSpark(100).substr(0, 127));
    WriteSquare(m_dir, "fx/dot.png", 0xFFFFFFFF);
    ASSERT_EQ(RunHall(), 0);
    EXPECT_EQ(Run(R"(
        expect(WBParticle.AddPS(nil, "fx\\dot.png", "0,0,8,8"), -1, "no definition name")
        expect(WBParticle.AddPS("fx\\spark.psi", nil, "0,0,8,8"), -1, "no texture name")
        expect(WBParticle.AddPS("fx\\missing.psi", "fx\\dot.png", "0,0,8,8"), -1, "missing definition")
        expect(WBParticle.AddPS("fx\\short.psi", "fx\\dot.png", "0,0,8,8"), -1, "short definition")
        expect(WBParticle.AddPS("fx\\spark.psi", "fx\\none.png", "0,0,8,8"), -1, "missing texture")
        id = WBParticle.AddPS("fx\\spark.psi", "fx\\dot.png", "0,0,8,8")
        expect(id, 1, "the first id")
        WBParticle.SetPos(id, 40, 30, false)
        local x, y = WBParticle.GetVecLocation(id)
        expect(x * 1000 + y, 40030, "location")
        expect(select("#", WBParticle.GetVecLocation(0)), 2, "an id of 0 still answers two numbers")
    )"),
              "");
    CWBParticleManager* particles = CWBMainWnd::Existing()->Particles();
    ASSERT_NE(particles, nullptr);
    ASSERT_NE(particles->Find(1), nullptr);
    particles->UpdateAll(); // not fired: gone
    EXPECT_EQ(particles->Find(1), nullptr);
}

TEST_F(WindowApi, ParticlesAreDrawnOverTheGuiAndTheScriptsDrawing) {
    m_dir.Write("fx/spark.psi", RedSpark(250));
    WriteSquare(m_dir, "fx/dot.png", 0xFFFFFFFF);
    WriteSquare(m_dir, "fx/blue.png", 0xFF0000FF);
    CWBMainWnd::SetClosingScreenshot(u"shot.png", 6);
    // The script covers the whole window in blue after the GUI; the sparks
    // must still show over it.
    int result = RunHall(R"(
        function hall_init()
            local id = WBParticle.AddPS("fx\\spark.psi", "fx\\dot.png", "0,0,8,8")
            WBParticle.SetPos(id, 100, 100, false)
            WBParticle.Fire(id)
        end
        quit_at_init = false
        blue = nil
        function l_GameWnd:lf_EndRender()
            blue = blue or TQEngine.TextureLoad("fx\\blue.png")
            TQEngine.TextureRenderStretch(blue, 0, 0, 1024, 724, 0.5, 0xFFFFFFFF)
            return false
        end
    )");
    CWBMainWnd::SetClosingScreenshot(u"", 0);
    EXPECT_EQ(result, 1); // closed by the window after its picture
    std::string png = testsupport::TempDir::Read(m_dir.Path() + "shot.png");
    platform::image::Image shot;
    ASSERT_TRUE(platform::image::Decode(png.data(), png.size(), shot)) << "no picture";
    auto at = [&shot](int x, int y) {
        return shot.pixels[static_cast<size_t>(y * shot.width + x)] & 0xFFFFFF;
    };
    EXPECT_EQ(at(103, 103), 0xFF0000u); // a spark
    EXPECT_EQ(at(400, 400), 0x0000FFu); // the script's drawing
    EXPECT_EQ(at(90, 90), 0x0000FFu);   // beyond the sparks' jitter
}

} // namespace

namespace {

// The demo hall's own effects: its particles.lua with the definition files and
// sprite that the build made, a click and the timer's fountain on screen.
TEST_F(WindowApi, TheDemoHallsSparksAndFountainShow) {
    for (const char* file :
         {"hall/Particle/spark.psi", "hall/Particle/fountain.psi", "hall/Image/particle.png"})
        m_dir.Write(file, testsupport::TempDir::Read(std::string(DEMO_BIN_DIR) + "/" + file));
    std::string script =
        testsupport::TempDir::Read(std::string(DEMO_SOURCE_DIR) + "/hall/Script/particles.lua");
    ASSERT_FALSE(script.empty());
    CWBMainWnd::SetClosingScreenshot(u"shot.png", 36);
    int result = RunHall(script + R"(
        quit_at_init = false
        hall_log = function(text) logged = (logged or "") .. text .. "\n" end
        function hall_init() hall_particles.init() end
        function l_GameWnd:lf_FrameUpdate()
            frames = frames + 1
            hall_particles.frame(frames)
            -- a left press at 200, 200, as lf_MouseEvent hands it on
            if frames == 30 then hall_particles.mouse(0, 200, 200) end
            if frames == 31 then
                -- the window closes after its picture: what the hall saw goes to a file
                local h = TQGame.CreateFile("seen.txt", 1)
                TQGame.WriteFileString(h, hall_particles.nickname .. "," .. hall_particles.money .. "," .. logged)
                TQGame.CloseFile(h)
            end
            return false
        end
    )");
    CWBMainWnd::SetClosingScreenshot(u"", 0);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(testsupport::TempDir::Read(m_dir.Path() + "seen.txt"),
              std::string("Tester,1234,player Tester, money 1234\n") + '\0');
    std::string png = testsupport::TempDir::Read(m_dir.Path() + "shot.png");
    platform::image::Image shot;
    ASSERT_TRUE(platform::image::Decode(png.data(), png.size(), shot)) << "no picture";
    auto lit = [&shot](int x0, int y0, int x1, int y1) {
        int count = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if ((shot.pixels[static_cast<size_t>(y * shot.width + x)] & 0xFFFFFF) != 0)
                    ++count;
        return count;
    };
    EXPECT_GT(lit(140, 140, 260, 260), 50); // the sparks around the click
    EXPECT_GT(lit(452, 520, 572, 640), 50); // the fountain above its place
    EXPECT_EQ(lit(700, 100, 900, 300), 0);  // nothing elsewhere
}

} // namespace

namespace {

// The particles advance by 0.04 s at every engine update, before
// lf_FrameUpdate, however long a frame took (here one that sleeps).
TEST_F(WindowApi, ParticlesAdvanceByTheFixedStepEveryFrame) {
    m_dir.Write("fx/spark.psi", RedSpark(25)); // one particle a step
    WriteSquare(m_dir, "fx/dot.png", 0xFFFFFFFF);
    uint32_t start = platform::TickCount();
    EXPECT_EQ(RunHall(R"(
        quit_at_init = false
        function hall_init()
            system = WBParticle.AddPS("fx\\spark.psi", "fx\\dot.png", "0,0,8,8")
            WBParticle.SetLifetime(system, 100)
            WBParticle.Fire(system)
        end
        function l_GameWnd:lf_FrameUpdate()
            frames = frames + 1
            if frames == 3 then TQGame.Sleep(300) end
            if frames == 10 then TQGame.MainMessage(0, 1, 0, 0, "") end
            return false
        end
    )"),
              0);
    EXPECT_GE(platform::TickCount() - start, 300u + 9u * 40u - 20u); // the sleep blocked the frames
    lua_State* L = Lua();
    ASSERT_NE(L, nullptr);
    lua_getglobal(L, "frames");
    int frames = static_cast<int>(lua_tonumber(L, -1));
    lua_pop(L, 1);
    EXPECT_EQ(frames, 10);
    CWBParticleSystem* system = CWBMainWnd::Existing()->Particles()->Find(1);
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->Count(), frames);
    EXPECT_NEAR(system->Age(), frames * 0.04f, 1e-4f);
}

} // namespace
