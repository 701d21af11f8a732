/*
 * Small Lua sources play the part of a window's script here, and the tests check what
 * CTQBaseWindow passes to the callbacks in the global table l_GameWnd and what it makes of their
 * answers. A test loads a source with Run, sends events, messages or frames to the window, then
 * reads the script's globals back to see which arguments arrived. The Lua state lasts for the
 * whole test, so a later source builds on the globals of an earlier one. Several tests end by
 * expecting an empty Lua stack, because a value left behind by a call would pile up frame after
 * frame. The last test runs scripts from a list file, with the program directory set to a
 * temporary folder.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <lua.hpp>
#include <string>

#include "host/TQBaseWindow.h"
#include "net/ByteBuffer.h"
#include "platform/Os.h"
#include "platform/Text.h"
#include "support/TempDir.h"
#include "tessel/foundation/TQLogManager.h"
#include "tessel/gui/GUIEvents.h"
#include "tessel/gui/IGUIElement.h"

namespace {

// A script window with a Lua state running the given source.
class ScriptWindowTest : public ::testing::Test {
protected:
    void Run(const char* source) {
        // The state is made at the first call only; a second Run in the same test keeps the
        // globals and the window table set before it.
        if (m_window.GetLua() == nullptr)
            m_window.Attach(luaL_newstate());
        // A fatal assertion in a helper leaves only the helper: when a source fails, the test is
        // marked failed but goes on after the Run call.
        ASSERT_EQ(luaL_dostring(m_window.GetLua(), source), 0) << lua_tostring(m_window.GetLua(), -1);
    }
    // Reads a global as a number. Lua converts nil, booleans and tables to 0, so 0 can also mean
    // that the script never set the name.
    double Global(const char* name) {
        lua_getglobal(m_window.GetLua(), name);
        double v = lua_tonumber(m_window.GetLua(), -1);
        lua_pop(m_window.GetLua(), 1);
        return v;
    }
    std::string GlobalText(const char* name) {
        lua_getglobal(m_window.GetLua(), name);
        const char* s = lua_tostring(m_window.GetLua(), -1);
        // The text is copied before the pop, since Lua may free the string once it is off the
        // stack. A nil global gives an empty string, and a number gives its decimal text.
        std::string v = s != nullptr ? s : "";
        lua_pop(m_window.GetLua(), 1);
        return v;
    }
    InputEvent Key(uint16_t vk, bool down) {
        InputEvent e{};
        e.type = EET_KEY_INPUT_EVENT;
        e.key.key = vk;
        e.key.pressedDown = down ? 1 : 0;
        return e;
    }
    InputEvent Mouse() {
        InputEvent e{};
        e.type = EET_MOUSE_INPUT_EVENT;
        e.mouse.mouseKind = EMIE_MOUSE_MOVED;
        return e;
    }
    // GoogleTest builds a new fixture for each test, so every test starts with a window that has
    // had no state attached by Run.
    CTQBaseWindow m_window;
};

TEST_F(ScriptWindowTest, WithoutAStateEverythingButTheMouseCountsHandled) {
    EXPECT_TRUE(m_window.OnKeyEvent(InputEvent::KeyInput{}));
    EXPECT_TRUE(m_window.OnSystemMessage(SystemMessage{}));
    EXPECT_TRUE(m_window.OnUserMessage(7692, 0, 0));
    EXPECT_TRUE(m_window.FrameUpdate());
    EXPECT_TRUE(m_window.BeginRender());
    EXPECT_TRUE(m_window.EndRender());
    EXPECT_FALSE(m_window.OnEvent(Mouse()));
}

TEST_F(ScriptWindowTest, MissingTableOrCallbackIsNotHandled) {
    Run("x = 1");
    // The state exists but l_GameWnd does not; after the next Run the table exists but has no
    // callbacks. Both must give the same answer.
    EXPECT_FALSE(m_window.OnEvent(Key('A', true)));
    EXPECT_FALSE(m_window.FrameUpdate());
    EXPECT_FALSE(m_window.OnSystemMessage(SystemMessage{}));
    Run("l_GameWnd = {}");
    EXPECT_FALSE(m_window.OnEvent(Key('A', true)));
    EXPECT_FALSE(m_window.OnEvent(Mouse()));
    EXPECT_EQ(lua_gettop(m_window.GetLua()), 0); // nothing left on the stack
}

// A window table or global table whose __index raises: the callback counts as
// missing; the error neither ends the program nor unwinds through the host.
TEST_F(ScriptWindowTest, RaisingIndexMetamethodsMakeTheCallbackMissing) {
    // The first source raises when the callback is looked up in the window table. The second
    // removes the table, so the lookup of l_GameWnd itself falls through to the metatable of _G
    // and raises there. It has to come last, because from then on reading any unset global raises.
    const char* scripts[] = {
        "l_GameWnd = setmetatable({}, {__index = function() error('window') end})",
        "l_GameWnd = nil setmetatable(_G, {__index = function() error('globals') end})",
    };
    for (const char* script : scripts) {
        Run(script);
        EXPECT_FALSE(m_window.OnEvent(Key('A', true))) << script;
        EXPECT_FALSE(m_window.FrameUpdate()) << script;
        EXPECT_FALSE(m_window.OnSystemMessage(SystemMessage{})) << script;
        EXPECT_EQ(lua_gettop(m_window.GetLua()), 0) << script;
    }
}

// The number 1 and the string 'yes' are true in a Lua condition, yet here they count as not
// handled.
TEST_F(ScriptWindowTest, OnlyABooleanTrueCountsAsHandled) {
    Run("l_GameWnd = {}\n"
        "function l_GameWnd:lf_FrameUpdate() return 1 end\n"
        "function l_GameWnd:lf_BeginRender() return 'yes' end\n"
        "function l_GameWnd:lf_EndRender() return true end\n"
        "function l_GameWnd:lf_MouseEvent(kind, x, y, wheel) seen = {kind, x, y, wheel, self == l_GameWnd}; "
        "return true end\n");
    EXPECT_FALSE(m_window.FrameUpdate());
    EXPECT_FALSE(m_window.BeginRender());
    EXPECT_TRUE(m_window.EndRender());
    InputEvent e = Mouse();
    e.mouse.mouseKind = EMIE_MOUSE_WHEEL;
    e.mouse.x = 3;
    e.mouse.y = 4;
    e.mouse.wheel = -1;
    EXPECT_TRUE(m_window.OnEvent(e));
    // Global reads only plain globals, so the fields of the table are first spread over separate
    // names.
    Run("k, x, y, w, isSelf = seen[1], seen[2], seen[3], seen[4], seen[5]");
    EXPECT_EQ(Global("k"), 10);
    EXPECT_EQ(Global("x"), 3);
    EXPECT_EQ(Global("y"), 4);
    EXPECT_EQ(Global("w"), -1);
    // A boolean would read as 0 through Global whether true or false, so it is turned into 1 or 0
    // first.
    Run("selfOk = isSelf and 1 or 0");
    EXPECT_EQ(Global("selfOk"), 1);
    EXPECT_EQ(lua_gettop(m_window.GetLua()), 0);
}

TEST_F(ScriptWindowTest, GuiEventsReachTheScriptWithElementHandles) {
    // The callback returns true for kind 6 only, so one script shows both answers: the button-down
    // event arrives as 5 and is not handled, the button-up event arrives as 6 and is.
    Run("l_GameWnd = {}\n"
        "function l_GameWnd:lf_GUIEvent(kind, caller, other) "
        "  k = kind; ptr = caller.Pointer; ty = caller.Type; o = other; return kind == 6 end\n");
    auto* element = new IGUIElement(7, CTQRect(0, 0, 10, 10), nullptr, nullptr);
    EXPECT_FALSE(m_window.OnEvent(tessel::gui::MakeGuiEvent(element, nullptr, EGET_BUTTON_LDOWN)));
    EXPECT_EQ(Global("k"), 5);
    EXPECT_EQ(Global("ptr"), static_cast<double>(reinterpret_cast<uintptr_t>(element)));
    EXPECT_EQ(GlobalText("ty"), "GUIElement");
    EXPECT_EQ(Global("o"), 0); // a missing element is the number 0
    EXPECT_TRUE(m_window.OnEvent(tessel::gui::MakeGuiEvent(element, element, EGET_BUTTON_LUP)));
    // Gives up the reference held since new. It comes after the last event because both events
    // carry the raw pointer.
    element->Drop();
    EXPECT_EQ(lua_gettop(m_window.GetLua()), 0);
}

size_t Occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    // The search resumes one character after each match, so overlapping matches count too: "aa" is
    // found twice in "aaa".
    for (size_t pos = text.find(part); pos != std::string::npos; pos = text.find(part, pos + 1))
        ++count;
    return count;
}

// An error repeated every frame is written once, with the chunk's name, the
// line and the traceback of the script's frames, and then counted; another
// error is written in full again.
TEST_F(ScriptWindowTest, LuaErrorsAreLoggedOnceWithTracebackAndCounted) {
    testsupport::TempDir dir;
    CTQLogManager manager;
    std::u16string logPath = platform::Utf8ToWide(dir.Path() + "log.txt");
    manager.CreateLog(logPath.c_str(), true, false, true);
    ASSERT_EQ(m_window.Attach(luaL_newstate()), true);
    luaL_openlibs(m_window.GetLua());
    const char* source = "l_GameWnd = {}\nframes = 0\n"
                         "local function inner() error('boom') end\n"
                         "function l_GameWnd:lf_FrameUpdate()\n"
                         "  frames = frames + 1\n"
                         "  if frames > 3 then error('other') end\n"
                         "  inner()\n"
                         "end\n";
    // The leading @ tells Lua that the chunk name is a file name, so messages begin with the path
    // itself. Loading only compiles the chunk; the lua_pcall after it defines the callback.
    ASSERT_EQ(luaL_loadbuffer(m_window.GetLua(), source, std::strlen(source), "@Hall/Script/hall.lua"), 0);
    ASSERT_EQ(lua_pcall(m_window.GetLua(), 0, 0, 0), 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(m_window.FrameUpdate());
    // The callback ran in all three frames, so the single log entry comes from holding back
    // repeats and not from skipping calls.
    EXPECT_EQ(Global("frames"), 3);
    std::string log = testsupport::TempDir::Read(dir.Path() + "log.txt");
    EXPECT_EQ(Occurrences(log, "Lua error return function \xEF\xBC\x9A"), 1u) << log;
    EXPECT_NE(log.find("[ERROR]"), std::string::npos);
    EXPECT_NE(log.find("Hall/Script/hall.lua:3: boom"), std::string::npos) << log;
    EXPECT_NE(log.find("stack traceback:"), std::string::npos) << log;
    EXPECT_NE(log.find("Hall/Script/hall.lua:3: in function 'inner'"), std::string::npos) << log;
    EXPECT_NE(log.find("Hall/Script/hall.lua:7: in a function defined at line 4"), std::string::npos) << log;
    EXPECT_EQ(log.find("more time"), std::string::npos) << log; // not yet written

    // Another error: the count of the first is written before it.
    EXPECT_FALSE(m_window.FrameUpdate());
    log = testsupport::TempDir::Read(dir.Path() + "log.txt");
    EXPECT_EQ(Occurrences(log, "Lua error return function \xEF\xBC\x9A"), 2u) << log;
    // 'boom' was raised three times and the first was written in full, which leaves 2. The fourth
    // frame makes frames 4, past the limit of 3, and so raises 'other'.
    size_t count = log.find("the Lua error above came 2 more times");
    ASSERT_NE(count, std::string::npos) << log;
    EXPECT_LT(count, log.find("other")) << log;
    EXPECT_FALSE(m_window.FrameUpdate());
    // The fifth frame repeats 'other' once, and no different error follows to bring out its count,
    // so Flush writes it. The newline in the text searched for rules out the plural "times".
    m_window.Errors().Flush();
    log = testsupport::TempDir::Read(dir.Path() + "log.txt");
    EXPECT_NE(log.find("the Lua error above came 1 more time\n"), std::string::npos) << log;
    EXPECT_EQ(lua_gettop(m_window.GetLua()), 0);
}

TEST_F(ScriptWindowTest, MessagesReachTheirCallbacks) {
    Run("l_GameWnd = {}\n"
        "function l_GameWnd:lf_UserMessage(w, l) userW, userL = w, l; return true end\n"
        "function l_GameWnd:lf_SystemMessage(a, code, b, c, text) sys = {a, code, b, c, text}; return true "
        "end\n"
        "function l_GameWnd:lf_PacketMessage(cmd, handle) packetCmd = cmd; packetHandle = handle; return "
        "false end\n"
        "function l_GameWnd:lf_KeyEvent(vk, ch, down, ctrl, shift, alt) keys = (keys or 0) + 1; lastVk = vk; "
        "return true end\n");
    EXPECT_TRUE(m_window.OnUserMessage(7692, 12, static_cast<intptr_t>(0xFFFFFFFFu)));
    EXPECT_EQ(Global("userW"), 12);
    EXPECT_EQ(GlobalText("userL"), "4294967295");
    EXPECT_TRUE(m_window.OnUserMessage(7692, 0, -1)); // the low 32 bits, unsigned
    EXPECT_EQ(GlobalText("userL"), "4294967295");

    // The script receives the code second, not first: System(9, 1, 2, 3, text) arrives as 1, 9, 2,
    // 3, text.
    ClientMessage sys = ClientMessage::System(9, 1, 2, 3, "\xB4\xED");
    EXPECT_TRUE(m_window.OnMessage(sys));
    Run("s1, s2, s3, s4, s5 = sys[1], sys[2], sys[3], sys[4], sys[5]");
    EXPECT_EQ(Global("s1"), 1);
    EXPECT_EQ(Global("s2"), 9);
    EXPECT_EQ(Global("s4"), 3);
    // The two bytes reach the script unchanged, with no conversion to another encoding.
    EXPECT_EQ(GlobalText("s5"), "\xB4\xED");

    EXPECT_TRUE(m_window.OnMessage(ClientMessage::Packet(nullptr))); // no packet: handled, no call
    // packetCmd is still nil and reads as 0, which shows that the callback did not run.
    EXPECT_EQ(Global("packetCmd"), 0);
    CTQPacket packet(77, "ab", 2);
    EXPECT_FALSE(m_window.OnMessage(ClientMessage::Packet(&packet)));
    EXPECT_EQ(Global("packetCmd"), 77);
    // The handle is the packet's address passed as a Lua number; the packet is a local that
    // outlives the call.
    EXPECT_EQ(static_cast<uintptr_t>(Global("packetHandle")), reinterpret_cast<uintptr_t>(&packet));

    // Print Screen: pressing reaches the script, releasing takes a screenshot instead.
    EXPECT_TRUE(m_window.OnEvent(Key(44, true)));
    EXPECT_TRUE(m_window.OnEvent(Key(44, false)));
    // Only the press was counted; the release was reported as handled without reaching
    // lf_KeyEvent.
    EXPECT_EQ(Global("keys"), 1);
    EXPECT_EQ(Global("lastVk"), 44);
    InputEvent other{};
    other.type = EET_CHAR_INPUT_EVENT;
    EXPECT_FALSE(m_window.OnEvent(other));
}

TEST(ScriptListFile, RunsEachListedFileFromTheProgramDirectory) {
    testsupport::TempDir dir;
    platform::SetProgramDirectory(dir.Path());
    dir.Write("Script/a.lua", "order = (order or '') .. 'a'");
    dir.Write("Script/b.lua", "order = (order or '') .. 'b'");
    dir.Write("Script/bad.lua", "error('stops only itself')");
    // The list mixes line endings, has an empty line, names a missing file and ends without a
    // newline. Its backslashes and letter case also differ from the names on disk, as with
    // script\A.lua for Script/a.lua.
    dir.Write("Script/list.txt", "script\\A.lua\r\nScript\\bad.lua\n\nScript\\missing.lua\nSCRIPT\\b.LUA");

    CTQBaseWindow window;
    // Without a state, and not asked to make one, nothing runs.
    EXPECT_FALSE(window.LoadScriptListFile("script\\list.txt", false));
    EXPECT_EQ(window.GetLua(), nullptr);
    // Being allowed to make a state is not enough: when the list file is missing, none is made.
    EXPECT_FALSE(window.LoadScriptListFile("script\\nolist.txt", true));
    EXPECT_EQ(window.GetLua(), nullptr);

    ASSERT_TRUE(window.LoadScriptListFile("script\\list.txt", true));
    lua_State* L = window.GetLua();
    ASSERT_NE(L, nullptr);
    lua_getglobal(L, "order");
    // "ab" shows that the files ran in list order in one shared state, and that neither the
    // failing script nor the missing one stopped b.lua.
    EXPECT_STREQ(lua_tostring(L, -1), "ab");
    lua_pop(L, 1);
    EXPECT_EQ(lua_gettop(L), 0);
    // The program directory outlives the window and the test, so it is reset before the temporary
    // folder goes away.
    platform::SetProgramDirectory("");
}

} // namespace
