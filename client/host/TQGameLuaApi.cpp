#include "host/TQGameLuaApi.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <lua.hpp>
#include <map>
#include <string>
#include <vector>

#include "extras/VideoChatLua.h"
#include "host/TQGameMain.h"
#include "host/TQPlayer.h"
#include "host/WBMainWnd.h"
#include "login/LocalIni.h"
#include "net/TQMD5.h"
#include "net/WBNet.h"
#include "platform/FileDialog.h"
#include "platform/Ini.h"
#include "platform/Os.h"
#include "platform/Path.h"
#include "platform/Process.h"
#include "platform/Text.h"
#include "platform/Window.h"
#include "shell/OptionBlock.h"
#include "shell/TQApp.h"
#include "tessel/core/ITQEngine.h"
#include "tessel/core/LuaHost.h"
#include "tessel/foundation/TQAllocator.h"
#include "tessel/resources/LuaChunk.h"
#include "tessel/resources/TQScriptFile.h"

namespace {

// ---------------------------------------------------------------------------
// Arguments: a function of N arguments reads the last N values on the stack;
// missing ones read as nil, 0, false or no text.

class Args {
public:
    // The first position is computed from the current top, so an Args must be made before anything
    // is pushed. With 3 values on the stack and a count of 2, the arguments are at 2 and 3. With 1
    // value and a count of 3, m_first is -1: arguments 0 and 1 are missing and the value passed is
    // argument 2, so a short call loses its leading arguments.
    Args(lua_State* L, int count) : m_lua(L), m_first(lua_gettop(L) - count + 1) {}
    // Zero is not a valid Lua stack index, so it can stand for a missing argument.
    int Index(int i) const { return m_first + i >= 1 ? m_first + i : 0; }
    bool Has(int i) const { return Index(i) != 0; }
    lua_Integer Integer(int i) const {
        int index = Index(i);
        if (index == 0)
            return 0;
        // Numbers beyond the integer range read as 0 instead of an
        // out-of-range conversion.
        lua_Number n = lua_tonumber(m_lua, index);
        // NaN fails both comparisons and reads as 0 too. A fraction is dropped towards zero.
        return n > -9.0e15 && n < 9.0e15 ? static_cast<lua_Integer>(n) : 0;
    }
    // Keeps the low 32 bits, so a script may pass a 32-bit value in unsigned form: 4294967295
    // reads as -1.
    int Int(int i) const { return static_cast<int>(static_cast<int32_t>(static_cast<int64_t>(Integer(i)))); }
    bool Bool(int i) const {
        int index = Index(i);
        return index != 0 && lua_toboolean(m_lua, index) != 0;
    }
    // Unlike Text, this accepts strings only. Functions that must refuse a number ask this first.
    bool IsText(int i) const {
        int index = Index(i);
        return index != 0 && lua_type(m_lua, index) == LUA_TSTRING;
    }
    bool IsTable(int i) const {
        int index = Index(i);
        return index != 0 && lua_istable(m_lua, index);
    }
    // Numbers count as text here, as lua_tolstring converts them.
    bool Text(int i, std::string& out) const {
        // lua_tolstring turns a number into a string in its stack slot, so IsText answers true for
        // that argument afterwards. The text is copied because Lua owns the original, and the
        // length keeps embedded zero bytes.
        int index = Index(i);
        size_t length = 0;
        const char* text = index != 0 ? lua_tolstring(m_lua, index, &length) : nullptr;
        if (text == nullptr)
            return false;
        out.assign(text, length);
        return true;
    }
    std::string Text(int i) const {
        std::string text;
        Text(i, text);
        return text;
    }

private:
    lua_State* m_lua;
    int m_first;
};

// Functions that use this as a gate do nothing until the window exists and is ready.
CWBMainWnd* ReadyWindow() {
    CWBMainWnd* wnd = CWBMainWnd::Existing();
    return wnd != nullptr && wnd->IsReady() ? wnd : nullptr;
}

// Readiness is not asked for here, so loading from packages does not depend on IsReady.
ITQEngine* Engine() {
    CWBMainWnd* wnd = CWBMainWnd::Existing();
    return wnd != nullptr ? wnd->GetEngine() : nullptr;
}

void PushText(lua_State* L, const std::string& text) {
    lua_pushlstring(L, text.data(), text.size());
}

void PushWide(lua_State* L, platform::WStringView text) {
    PushText(L, platform::WideToAnsi(text));
}

// A file name of the scripts (ANSI, Windows form) as a path here.
std::string NativePath(const std::string& ansiName) {
    return platform::ResolvePath(platform::AnsiToWide(ansiName));
}

// ---------------------------------------------------------------------------
// Handles: files and memory blocks that scripts hold. Each lives in a table
// while it is open; an integer that is not in it names nothing.

std::map<lua_Integer, std::FILE*>& Files() {
    static std::map<lua_Integer, std::FILE*> files;
    return files;
}
// Handles count up and are not given out again, so a handle kept after CloseFile finds nothing
// instead of another script's file.
lua_Integer g_nextFile = 1;
// Files scripts may hold open at once: a script that opens without closing
// would otherwise take every descriptor of the process, and with them the
// connections, fonts and pictures the client still has to open.
constexpr size_t kMaxOpenFiles = 128;

std::FILE* FileOf(lua_Integer handle) {
    auto it = Files().find(handle);
    return it != Files().end() ? it->second : nullptr;
}

CTQAllocator& Allocator() {
    static CTQAllocator allocator;
    return allocator;
}

// Maps the address of each live block to the size it was asked for; FreeBuffer needs both to
// match.
std::map<uintptr_t, int>& Buffers() {
    static std::map<uintptr_t, int> buffers;
    return buffers;
}

// ---------------------------------------------------------------------------
// Script loading

// Runs the chunk on the top of the stack with all its results; the stack is
// back at `top` afterwards either way.
bool RunLoaded(lua_State* L, int top) {
    // `top` must be the height from before the chunk was loaded, so that resetting to it removes
    // the results or the error message.
    bool ok = lua_pcall(L, 0, LUA_MULTRET, 0) == 0;
    lua_settop(L, top);
    return ok;
}

// False covers a name not found in the packages, a chunk that does not load and a chunk that
// raises an error; the caller cannot tell them apart.
bool RunFromPackages(lua_State* L, const std::string& name) {
    ITQEngine* engine = Engine();
    if (engine == nullptr || name.empty())
        return false;
    void* data = nullptr;
    unsigned size = 0;
    if (!engine->PacketLoadFile(platform::AnsiToWide(name).c_str(), &data, &size))
        return false;
    int top = lua_gettop(L);
    if (tessel::LoadLuaChunk(L, static_cast<const char*>(data), size, name.c_str()) != 0) {
        lua_settop(L, top);
        return false;
    }
    return RunLoaded(L, top);
}

int DoTQPScript(lua_State* L) {
    Args args(L, 1);
    if (!RunFromPackages(L, args.Text(0)))
        return 0;
    lua_pushboolean(L, 1);
    return 1;
}

int DoFileScript(lua_State* L) {
    Args args(L, 1);
    std::string name = args.Text(0);
    if (!RunFromPackages(L, name)) {
        if (name.empty())
            return 0;
        int top = lua_gettop(L);
        std::string path = platform::WideToAnsi(platform::ToWindowsPath(platform::ProgramDirectory())) + name;
        if (tessel::LoadLuaChunkFile(L, path.c_str()) != 0) {
            lua_settop(L, top);
            return 0;
        }
        if (!RunLoaded(L, top))
            return 0;
    }
    lua_pushboolean(L, 1);
    return 1;
}

// A path of a list line, taken relative to the current directory as the list
// itself is.
std::string FromCurrentDirectory(const std::string& ansiName) {
    // Backslashes are replaced only after the conversion to UTF-8. In some ANSI code pages the
    // second byte of a character can equal a backslash, while in UTF-8 that byte is only ever the
    // character itself.
    std::string utf8 = platform::WideToUtf8(platform::AnsiToWide(ansiName));
    for (char& c : utf8)
        if (c == '\\')
            c = '/';
    // An absolute path is returned as it is. Otherwise `data\a.lua` under a current directory of
    // /opt/game becomes /opt/game/data/a.lua, and if getcwd fails the relative path is used.
    if (!utf8.empty() && utf8.front() == '/')
        return utf8;
    std::vector<char> cwd(4096);
    if (getcwd(cwd.data(), cwd.size()) == nullptr)
        return utf8;
    return std::string(cwd.data()) + "/" + utf8;
}

// The packages are tried first, then a list file under the current directory. The script gets no
// value in either case.
int DoPacketScript(lua_State* L) {
    Args args(L, 1);
    std::string listName = args.Text(0);
    if (listName.empty())
        return 0;
    int top = lua_gettop(L);
    ITQEngine* engine = Engine();
    void* data = nullptr;
    unsigned size = 0;
    if (engine != nullptr && engine->PacketLoadFile(platform::AnsiToWide(listName).c_str(), &data, &size) &&
        CTQScriptFile::LoadListBuffer(L, static_cast<const char*>(data), size)) {
        lua_settop(L, top);
        return 0;
    }
    // Clears whatever the attempt with the packages left before the loose list is tried.
    lua_settop(L, top);
    std::FILE* list = std::fopen(FromCurrentDirectory(listName).c_str(), "r");
    if (list == nullptr)
        return 0;
    // With its terminator the buffer holds 259 bytes of a line; fgets returns a longer line in
    // pieces, and each piece is then taken as a name.
    char line[260];
    while (std::fgets(line, sizeof line, list) != nullptr) {
        size_t length = std::strlen(line);
        // Both line-end characters are stripped, so lists with Windows line ends work as well.
        while (length > 0 && (line[length - 1] == '\n' || line[length - 1] == '\r'))
            line[--length] = 0;
        if (length == 0)
            continue;
        std::string path = FromCurrentDirectory(line);
        std::string ansi = platform::WideToAnsi(platform::Utf8ToWide(path));
        // A script that fails to load or run does not stop the list, and the reset below drops its
        // message or results.
        if (tessel::LoadLuaChunkFile(L, ansi.c_str()) == 0)
            lua_pcall(L, 0, LUA_MULTRET, 0);
        lua_settop(L, top);
    }
    std::fclose(list);
    return 0;
}

// Only a real string is run; a number is refused although Lua could convert it.
int DoStringScript(lua_State* L) {
    Args args(L, 1);
    std::string text;
    if (!args.IsText(0) || !args.Text(0, text))
        return 0;
    int top = lua_gettop(L);
    // luaL_loadstring takes a C string, so the chunk ends at the first zero byte of the text.
    if (luaL_loadstring(L, text.c_str()) != 0) {
        lua_settop(L, top);
        return 0;
    }
    if (!RunLoaded(L, top))
        return 0;
    lua_pushinteger(L, 1);
    return 1;
}

// ---------------------------------------------------------------------------
// Messages, timers, flashing

int MainMessage(lua_State* L) {
    // Four arguments are enough although five are read. With four, m_first is 0, so argument 0 is
    // missing and reads as 0, and the values passed become arguments 1 to 4, with the text last.
    if (ReadyWindow() == nullptr || lua_gettop(L) < 4)
        return 0;
    Args args(L, 5);
    std::string text = args.Text(4);
    // The first two script arguments change places here: argument 1 goes into the message first,
    // then argument 0.
    CTQApp::Instance()->PostClientMessage(
        ClientMessage::System(args.Int(1), args.Int(0), args.Int(2), args.Int(3), text.c_str()));
    return 0;
}

int StartTimer(lua_State* L) {
    Args args(L, 3);
    CTQApp::Instance()->StartTimer(args.Int(0), args.Int(1), args.Int(2));
    return 0;
}

int KillTimer(lua_State* L) {
    Args args(L, 2);
    CTQApp::Instance()->KillTimer(args.Int(0), args.Int(1));
    return 0;
}

int KillWinTimer(lua_State* L) {
    Args args(L, 1);
    CTQApp::Instance()->KillWinTimer(args.Int(0));
    return 0;
}

// Flashes only while another window is the active one.
int FlashWindow(lua_State*) {
    CWBMainWnd* wnd = ReadyWindow();
    if (wnd != nullptr && platform::GetActiveWindow() != wnd->GetWindow())
        platform::FlashWindow(wnd->GetWindow());
    return 0;
}

// Blocks the main thread, frames and queue included: the scripts ask for it.
int Sleep(lua_State* L) {
    Args args(L, 1);
    lua_Integer ms = args.Integer(0);
    // Zero and negative times return at once. Larger ones are capped at 0x7FFFFFFF before the
    // cast, so a huge number cannot wrap to a short sleep.
    if (ReadyWindow() != nullptr && ms > 0)
        platform::SleepMs(static_cast<unsigned>(ms > 0x7FFFFFFF ? 0x7FFFFFFF : ms));
    return 0;
}

// ---------------------------------------------------------------------------
// Options and login settings

void SetField(lua_State* L, const char* key, bool value) {
    // After the push the table is at -2, so the table to fill must be on the top of the stack when
    // a SetField is called; lua_setfield then pops the value.
    lua_pushboolean(L, value ? 1 : 0);
    lua_setfield(L, -2, key);
}

// Callers cast to lua_Integer because a plain int would fit this overload and the bool one equally
// well and would not compile.
void SetField(lua_State* L, const char* key, lua_Integer value) {
    lua_pushinteger(L, value);
    lua_setfield(L, -2, key);
}

// The value must already be a std::string: a string literal would convert to bool first and store
// true.
void SetField(lua_State* L, const char* key, const std::string& value) {
    PushText(L, value);
    lua_setfield(L, -2, key);
}

// Reads at most 7 units and stops at the first zero, so a full array needs no terminator.
std::u16string PassText(const OptionBlock& options) {
    size_t n = 0;
    while (n < 7 && options.szPass[n] != 0)
        ++n;
    return std::u16string(options.szPass, n);
}

int OpationInfo(lua_State* L) {
    const OptionBlock& o = Options();
    lua_newtable(L);
    SetField(L, "bBkSound", o.bBkSound != 0);
    SetField(L, "bGBkSound", o.bGBkSound != 0);
    SetField(L, "bGameSound", o.bGameSound != 0);
    // The size is given twice, as text and as numbers: 1024 and 768 give "1024X768" besides nWidth
    // and nHeight.
    SetField(L, "WndSize", std::to_string(o.nWidth) + "X" + std::to_string(o.nHeight));
    SetField(L, "nWidth", static_cast<lua_Integer>(o.nWidth));
    SetField(L, "nHeight", static_cast<lua_Integer>(o.nHeight));
    SetField(L, "bAni", static_cast<lua_Integer>(o.bAni != 0));
    SetField(L, "bOne", static_cast<lua_Integer>(o.bOne != 0));
    SetField(L, "bTwo", static_cast<lua_Integer>(o.bTwo != 0));
    SetField(L, "bTwoUp", static_cast<lua_Integer>(o.bTwoUp != 0));
    SetField(L, "bNo", static_cast<lua_Integer>(o.bNo != 0));
    SetField(L, "nEscape", static_cast<lua_Integer>(o.nEscape));
    SetField(L, "nWage", static_cast<lua_Integer>(o.nWage));
    SetField(L, "szPass", platform::WideToAnsi(PassText(o)));
    SetField(L, "UseNet", true);
    SetField(L, "UseTQPFile", true);
    return 1;
}

// A key the table lacks reads as nil and is stored as 0 or an empty szPass. A script must
// therefore hand over the whole set of options, not only those it changes.
int SaveOpation(lua_State* L) {
    Args args(L, 1);
    if (!args.IsTable(0))
        return 0;
    // This index counts from the bottom of the stack, so it still names the table while the
    // helpers below push and pop values.
    int table = args.Index(0);
    auto truth = [L, table](const char* key) -> uint8_t {
        lua_getfield(L, table, key);
        uint8_t value = lua_toboolean(L, -1) != 0 ? 1 : 0;
        lua_pop(L, 1);
        return value;
    };
    auto integer = [L, table](const char* key) -> int32_t {
        lua_getfield(L, table, key);
        lua_Number n = lua_tonumber(L, -1);
        lua_pop(L, 1);
        // NaN and numbers outside the int32 range become 0, which avoids a conversion the language
        // leaves undefined.
        return n > -2147483649.0 && n < 2147483648.0 ? static_cast<int32_t>(n) : 0;
    };
    OptionBlock& o = Options();
    o.bBkSound = truth("bBkSound");
    o.bGBkSound = truth("bGBkSound");
    o.bGameSound = truth("bGameSound");
    // The window size is a number of pixels, not a flag.
    o.nWidth = integer("nWidth");
    o.nHeight = integer("nHeight");
    o.bAni = truth("bAni");
    o.bOne = truth("bOne");
    o.bTwo = truth("bTwo");
    o.bTwoUp = truth("bTwoUp");
    o.bNo = truth("bNo");
    o.nEscape = integer("nEscape");
    o.nWage = integer("nWage");
    lua_getfield(L, table, "szPass");
    size_t length = 0;
    const char* pass = lua_tolstring(L, -1, &length);
    // The copy is made before lua_pop, because the characters belong to Lua and may be collected
    // once the value leaves the stack.
    std::u16string wide = pass != nullptr ? platform::AnsiToWide(std::string_view(pass, length)) : u"";
    lua_pop(L, 1);
    // The whole array is cleared first, so a shorter text leaves nothing of the old one behind. At
    // most 6 units are copied, which keeps a zero after them for PassText.
    std::memset(o.szPass, 0, sizeof o.szPass);
    for (size_t i = 0; i < wide.size() && i < 6; ++i)
        o.szPass[i] = wide[i];
    CTQApp::Instance()->SaveOptions();
    return 0;
}

int IsAutoLogin(lua_State* L) {
    lua_pushboolean(L, CTQApp::Instance()->IsAutoLoginStored() ? 1 : 0);
    return 1;
}

int SetAutoLogin(lua_State* L) {
    Args args(L, 1);
    CTQApp::Instance()->SetAutoLoginStored(args.Bool(0));
    return 0;
}

int GetAppVersion(lua_State* L) {
    PushWide(L, LocalIni::Version());
    return 1;
}

// ---------------------------------------------------------------------------
// Local player and connections

int LocalPlayerTable(lua_State* L) {
    LocalPlayer().ToLua(L);
    return 1;
}

// Both arguments must be strings, so a number has to be passed as text or the call does nothing.
int UpdatePlayer(lua_State* L) {
    Args args(L, 2);
    if (!args.IsText(0) || !args.IsText(1))
        return 0;
    std::u16string key = platform::AnsiToWide(args.Text(0));
    std::u16string value = platform::AnsiToWide(args.Text(1));
    LocalPlayer().SetField(key.c_str(), value.c_str());
    return 0;
}

int ConnectServer(lua_State* L) {
    Args args(L, 4);
    // Without an address text the answer is false and nothing is stored or connected.
    if (!args.IsText(3)) {
        lua_pushboolean(L, 0);
        return 1;
    }
    int mode = args.Int(0);
    int kind = args.Int(1);
    auto port = static_cast<uint16_t>(args.Int(2));
    std::string address = args.Text(3);
    CTQApp* app = CTQApp::Instance();
    bool result = true;
    // Mode 1 opens no connection: it only stores the address and port for kinds 1, 3 and 7. Mode 4
    // connects at once and answers with the outcome. Other modes and kinds change nothing and
    // still answer true.
    if (mode == 1) {
        if (kind == 1) {
            app->hallServer = address;
            app->hallPort = port;
        } else if (kind == 3) {
            app->videoServer = address;
            app->videoPort = port;
        } else if (kind == 7) {
            app->pictureServer = address;
            app->picturePort = port;
        }
    } else if (mode == 4) {
        result = CWBGameNet::Instance()->Connect(address.c_str(), static_cast<unsigned>(args.Int(2))) != 0;
    }
    lua_pushboolean(L, result ? 1 : 0);
    return 1;
}

// ---------------------------------------------------------------------------
// Files

int CreateFile(lua_State* L) {
    Args args(L, 2);
    std::string name = args.Text(0);
    const bool write = args.Int(1) != 0;
    std::FILE* file = nullptr;
    if (!name.empty() && Files().size() < kMaxOpenFiles) {
        std::string path =
            write ? platform::ResolvePathForWrite(platform::AnsiToWide(name)) : NativePath(name);
        file = std::fopen(path.c_str(), write ? "wb" : "rb");
        if (file == nullptr && write)
            platform::LogWriteFailure(path, errno);
    }
    if (file == nullptr) {
        lua_pushinteger(L, -1);
        return 1;
    }
    lua_Integer handle = g_nextFile++;
    Files().emplace(handle, file);
    lua_pushinteger(L, handle);
    return 1;
}

// An unknown or already closed handle is ignored, so closing twice does no harm.
int CloseFile(lua_State* L) {
    Args args(L, 1);
    auto it = Files().find(args.Integer(0));
    if (it != Files().end()) {
        std::fclose(it->second);
        Files().erase(it);
    }
    return 0;
}

int WriteFileInt(lua_State* L) {
    Args args(L, 2);
    std::FILE* file = FileOf(args.Integer(0));
    size_t written = 0;
    if (file != nullptr) {
        auto value = static_cast<uint32_t>(args.Int(1));
        // The bytes are laid out lowest first whatever the machine's own order, so 258 is written
        // as 2, 1, 0, 0. ReadFileInt puts them together in the same order.
        uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                            static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
        written = std::fwrite(bytes, 1, sizeof bytes, file);
        // Passes the bytes to the system at once, so they can be read through another handle
        // before this one is closed.
        std::fflush(file);
    }
    lua_pushinteger(L, static_cast<lua_Integer>(written));
    return 1;
}

int WriteFileString(lua_State* L) {
    Args args(L, 2);
    std::FILE* file = FileOf(args.Integer(0));
    size_t written = 0;
    std::string text;
    if (file != nullptr && args.Text(1, text)) {
        // The zero byte counts in the result, so "abc" answers 4. ReadFileString does not stop at
        // that byte: reading the text back and moving past it takes a count of 4.
        written = std::fwrite(text.c_str(), 1, text.size() + 1, file); // with its zero byte
        std::fflush(file);
    }
    lua_pushinteger(L, static_cast<lua_Integer>(written));
    return 1;
}

int ReadFileInt(lua_State* L) {
    Args args(L, 1);
    std::FILE* file = FileOf(args.Integer(0));
    // The bytes start at zero, so an unknown handle or the end of the file reads as 0, which a
    // script cannot tell from a stored 0.
    uint8_t bytes[4] = {};
    if (file != nullptr)
        std::fread(bytes, 1, sizeof bytes, file);
    uint32_t value = bytes[0] | static_cast<uint32_t>(bytes[1]) << 8 | static_cast<uint32_t>(bytes[2]) << 16 |
                     static_cast<uint32_t>(bytes[3]) << 24;
    // The cast through int32_t restores the sign: four bytes of 255 read as -1.
    lua_pushinteger(L, static_cast<int32_t>(value));
    return 1;
}

int ReadFileString(lua_State* L) {
    Args args(L, 2);
    std::FILE* file = FileOf(args.Integer(0));
    lua_Integer count = args.Integer(1);
    // One call returns at most 65535 bytes, and a longer file needs several. The cap also bounds
    // the memory a script can ask for with a large count.
    if (count > 65535)
        count = 65535;
    std::string bytes;
    if (file != nullptr && count > 0) {
        bytes.resize(static_cast<size_t>(count));
        // Shrinks the text to what was really read, so the end of the file gives a shorter or
        // empty text without padding.
        bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
    }
    PushText(L, bytes);
    return 1;
}

int FileDialog(lua_State* L, bool save) {
    Args args(L, 2);
    // The buffers of the system's dialog hold 259 bytes each.
    std::string initial = args.Text(0).substr(0, 259);
    std::string filter = args.Text(1).substr(0, 259);
    // The initial name goes to the dialog as UTF-8, while the filter is passed in the script's own
    // bytes.
    std::string utf8 =
        platform::FileDialog(save, platform::WideToUtf8(platform::AnsiToWide(initial)), filter);
    PushWide(L, platform::Utf8ToWide(utf8));
    return 1;
}

int OpenFileDialog(lua_State* L) {
    return FileDialog(L, false);
}

int SaveFileDialog(lua_State* L) {
    return FileDialog(L, true);
}

int IsExistFile(lua_State* L) {
    Args args(L, 1);
    std::string name = args.Text(0);
    struct stat info {};
    // Only existence is tested, so a folder answers true as well.
    lua_pushboolean(L, !name.empty() && stat(NativePath(name).c_str(), &info) == 0);
    return 1;
}

int CreateFolder(lua_State* L) {
    Args args(L, 1);
    std::string name = args.Text(0);
    std::string path =
        name.empty() ? std::string() : platform::ResolvePathForWrite(platform::AnsiToWide(name));
    bool made = !path.empty() && mkdir(path.c_str(), 0777) == 0;
    if (!made && !path.empty() && errno != EEXIST)
        platform::LogWriteFailure(path, errno);
    lua_pushboolean(L, made);
    return 1;
}

int GetAppPath(lua_State* L) {
    PushWide(L, platform::ToWindowsPath(platform::ProgramDirectory()));
    return 1;
}

int ReadIniFile(lua_State* L) {
    Args args(L, 3);
    std::u16string section = platform::AnsiToWide(args.Text(0));
    std::u16string key = platform::AnsiToWide(args.Text(1));
    std::u16string file = platform::AnsiToWide(args.Text(2));
    PushWide(L, platform::IniGetString(section, key, u"", 260, file));
    return 1;
}

// ---------------------------------------------------------------------------
// Time: date-time tables {year, month, day of week, day, hour, minute, second,
// milliseconds} in local time.

int64_t TimeFromTable(lua_State* L, int index) {
    // The result is 0 for a missing table, a year before 1900 or a date mktime refuses. The index
    // must count from the bottom of the stack, as Args::Index gives it, because field() pushes
    // values while reading.
    if (index == 0 || !lua_istable(L, index))
        return 0;
    auto field = [L, index](int i) -> int {
        lua_rawgeti(L, index, i);
        lua_Number n = lua_tonumber(L, -1);
        lua_pop(L, 1);
        return n > -2147483648.0 && n < 2147483647.0 ? static_cast<int>(n) : 0;
    };
    int year = field(1);
    if (year < 1900)
        return 0;
    // Field 3, the day of the week, is not read, since mktime works it out from the date. Values
    // beyond their range are carried over, so day 32 of January becomes 1 February.
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = field(2) - 1;
    tm.tm_mday = field(4);
    tm.tm_hour = field(5);
    tm.tm_min = field(6);
    tm.tm_sec = field(7);
    // With -1 mktime decides by itself whether daylight saving time applies on that date.
    tm.tm_isdst = -1;
    std::time_t t = std::mktime(&tm);
    return t == static_cast<std::time_t>(-1) ? 0 : static_cast<int64_t>(t);
}

bool LocalTime(int64_t seconds, std::tm& out) {
    // localtime_r returns null when the year does not fit its field; the callers then give the
    // script no values.
    auto t = static_cast<std::time_t>(seconds);
    return localtime_r(&t, &out) != nullptr;
}

// The first result is 1 when the first time is later, 0 when both are equal and 2 when it is
// earlier. Days, hours, minutes, seconds and the whole difference in seconds follow.
int GetTimeValue(lua_State* L) {
    Args args(L, 2);
    int64_t d = TimeFromTable(L, args.Index(0)) - TimeFromTable(L, args.Index(1));
    lua_pushinteger(L, d > 0 ? 1 : d == 0 ? 0 : 2);
    // For a difference of 93784 seconds the parts are 1 day, 26 - 24 = 2 hours, 1563 - 1560 = 3
    // minutes and 93784 - 93780 = 4 seconds. Division rounds towards zero, so a negative
    // difference gives the same parts with a minus sign.
    lua_pushnumber(L, static_cast<lua_Number>(d / 86400));
    lua_pushnumber(L, static_cast<lua_Number>(d / 3600 - 24 * (d / 86400)));
    lua_pushnumber(L, static_cast<lua_Number>(d / 60 - 60 * (d / 3600)));
    lua_pushnumber(L, static_cast<lua_Number>(d - 60 * (d / 60)));
    lua_pushnumber(L, static_cast<lua_Number>(d));
    return 6;
}

int GetNewSystemTime(lua_State* L) {
    Args args(L, 1);
    std::tm tm{};
    // The second is added before the split into fields, so it carries into all of them: 23:59:59
    // on 31 December becomes 00:00:00 on 1 January. The results follow the order of the date-time
    // table, with milliseconds always 0.
    if (!LocalTime(TimeFromTable(L, args.Index(0)) + 1, tm))
        return 0;
    lua_pushinteger(L, tm.tm_year + 1900);
    lua_pushinteger(L, tm.tm_mon + 1);
    lua_pushinteger(L, tm.tm_wday);
    lua_pushinteger(L, tm.tm_mday);
    lua_pushinteger(L, tm.tm_hour);
    lua_pushinteger(L, tm.tm_min);
    lua_pushinteger(L, tm.tm_sec);
    lua_pushinteger(L, 0);
    return 8;
}

// The days are added as seconds and localtime_r finds the date, so 31 January plus 1 gives 1
// February, and a negative count goes back. Only year, month and day are returned.
int AddSysTimeDay(lua_State* L) {
    Args args(L, 2);
    lua_Integer days = args.Integer(1);
    // Beyond a few million years local time has no answer anyway.
    if (days > 1000000000 || days < -1000000000)
        return 0;
    std::tm tm{};
    if (!LocalTime(TimeFromTable(L, args.Index(0)) + static_cast<int64_t>(days) * 86400, tm))
        return 0;
    lua_pushinteger(L, tm.tm_year + 1900);
    lua_pushinteger(L, tm.tm_mon + 1);
    lua_pushinteger(L, tm.tm_mday);
    return 3;
}

// ---------------------------------------------------------------------------
// Texts and digests

int GetStrLen(lua_State* L) {
    Args args(L, 1);
    if (ReadyWindow() == nullptr)
        return 0;
    // Counts UTF-16 units after the conversion, so a character of two ANSI bytes can count as one.
    lua_pushinteger(L, static_cast<lua_Integer>(platform::AnsiToWide(args.Text(0)).size()));
    return 1;
}

// Every occurrence of `word` becomes as many "*" as it has UTF-16 units. A word
// that is empty or made of "*" only would be found again in its own
// replacement for ever; the text then comes back unchanged.
std::u16string MaskWord(std::u16string text, const std::u16string& word) {
    if (word.find_first_not_of(u'*') == std::u16string::npos)
        return text;
    // A replacement can only make a new occurrence that overlaps it (when the
    // word holds "*"), so the search goes on from just before it.
    size_t from = 0;
    for (size_t at; (at = text.find(word, from)) != std::u16string::npos;) {
        // The replacement is as long as the word, so the positions in the text stay valid.
        text.replace(at, word.size(), word.size(), u'*');
        // Takes the word "a*" in the text "aa*": it is found at 1, the text becomes "a**" and the
        // search restarts at 1 + 1 - 2 = 0, where the new "a*" is found and the result is "***".
        // The loop ends because each step turns at least one other character into a "*".
        from = at + 1 >= word.size() ? at + 1 - word.size() : 0;
    }
    return text;
}

int StringExchange(lua_State* L) {
    Args args(L, 2);
    if (ReadyWindow() == nullptr)
        return 0;
    std::u16string text = platform::AnsiToWide(args.Text(0));
    std::u16string word = platform::AnsiToWide(args.Text(1));
    PushWide(L, MaskWord(std::move(text), word));
    return 1;
}

int GetMD5(lua_State* L) {
    Args args(L, 1);
    std::string text;
    if (!args.IsText(0) || !args.Text(0, text)) {
        lua_pushstring(L, "");
        return 1;
    }
    PushWide(L, CTQMD5(text.c_str()).HexText()); // up to its first zero byte
    return 1;
}

// The whole file is read into memory before it is hashed. It is opened and closed within the call,
// so it takes no place in the table of script files.
int GetFileMD5(lua_State* L) {
    Args args(L, 1);
    std::string name = args.Text(0);
    std::FILE* file = name.empty() ? nullptr : std::fopen(NativePath(name).c_str(), "rb");
    if (file == nullptr) {
        lua_pushstring(L, "");
        return 1;
    }
    std::string data;
    char buffer[65536];
    size_t got = 0;
    bool failed = false;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        data.append(buffer, got);
    // The error flag must be read before fclose, which ends the stream. After a read error the
    // answer is empty text, not the digest of a part.
    failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        lua_pushstring(L, "");
        return 1;
    }
    PushWide(L, CTQMD5(data.data(), data.size()).HexText());
    return 1;
}

// ---------------------------------------------------------------------------
// Programs and pages: started with an argument vector, never through a shell.

// The parameters text split as a Windows program would split its command line:
// at blanks, with double quotes grouping and \" standing for a quote.
std::vector<std::string> SplitParameters(const std::string& text) {
    std::vector<std::string> args;
    std::string current;
    // `any` says that an argument has begun, even an empty one. So -a "b c" "" gives three
    // arguments, the last one empty, while a run of blanks gives none.
    bool inQuotes = false, any = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // A backslash is special only directly before a quote; elsewhere it is kept, so C:\dir
        // passes unchanged.
        if (c == '\\' && i + 1 < text.size() && text[i + 1] == '"') {
            current += '"';
            any = true;
            ++i;
        } else if (c == '"') {
            inQuotes = !inQuotes;
            any = true;
        } else if ((c == ' ' || c == '\t') && !inQuotes) {
            if (any)
                args.push_back(current);
            current.clear();
            any = false;
        } else {
            current += c;
            any = true;
        }
    }
    // Ends the last argument. If a quote was left open, everything after it, blanks included, is
    // part of this argument.
    if (any)
        args.push_back(current);
    return args;
}

// A program file of the installation: the Windows name resolved, ".exe" dropped.
std::string ProgramPath(const std::string& ansiName) {
    return platform::ResolvePath(platform::ProgramFileName(platform::AnsiToWide(ansiName)));
}

// The test for a regular file is needed because access with X_OK also succeeds for a folder that
// may be entered.
bool IsProgram(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

// Whatever is not a program of ours (a page, a document) goes to the desktop's
// handler, as one argument.
bool OpenTarget(const std::string& ansiTarget) {
    std::string utf8 = platform::WideToUtf8(platform::AnsiToWide(ansiTarget));
    // A target with "://" is passed on as it stands. Any other is replaced by its resolved path if
    // that exists; if not, the text itself goes to the handler.
    if (utf8.find("://") == std::string::npos) {
        std::string path = NativePath(ansiTarget);
        struct stat info {};
        if (stat(path.c_str(), &info) == 0)
            utf8 = path;
    }
    return platform::ShellOpen(utf8);
}

int OpenURL(lua_State* L) {
    Args args(L, 1);
    std::string url = args.Text(0);
    lua_pushboolean(L, !url.empty() && OpenTarget(url));
    return 1;
}

// A name that is no program goes to the desktop's handler only when there are no parameters, since
// that handler takes a single argument. With parameters the answer is false.
int OpenEXE(lua_State* L) {
    Args args(L, 2);
    std::string name = args.Text(0);
    std::string parameters = args.Text(1);
    bool ok = false;
    if (!name.empty()) {
        std::string program = ProgramPath(name);
        if (IsProgram(program)) {
            std::vector<std::string> argv;
            for (std::string& arg : SplitParameters(parameters))
                argv.push_back(platform::WideToUtf8(platform::AnsiToWide(arg)));
            ok = platform::StartProcess(program, argv);
        } else if (parameters.empty()) {
            ok = OpenTarget(name);
        }
    }
    lua_pushboolean(L, ok ? 1 : 0);
    return 1;
}

// Blocks the main thread until the program ends: the scripts ask for it.
int WaitEXE(lua_State* L) {
    Args args(L, 2);
    std::string name = args.Text(0);
    if (name.empty())
        return 0;
    std::string program = ProgramPath(name);
    if (!IsProgram(program))
        return 0;
    std::vector<std::string> argv;
    for (std::string& arg : SplitParameters(args.Text(1)))
        argv.push_back(platform::WideToUtf8(platform::AnsiToWide(arg)));
    platform::ProcessId pid = platform::SpawnProcess(program, argv);
    int exitCode = 0;
    if (pid != 0)
        platform::WaitProcess(pid, exitCode, -1);
    return 0;
}

// Opens the home address with the desktop's handler. It does nothing before the window is ready or
// when the address is empty.
int RegisterHomeEvent(lua_State*) {
    if (ReadyWindow() == nullptr)
        return 0;
    std::u16string home = LocalIni::HomeUrl();
    if (!home.empty())
        platform::ShellOpen(platform::WideToUtf8(home));
    return 0;
}

// ---------------------------------------------------------------------------
// Memory blocks

int AllocBuffer(lua_State* L) {
    Args args(L, 1);
    lua_Integer size = args.Integer(0);
    // The limit is checked before the cast to int, so a large number cannot be cut down to a valid
    // size.
    if (size <= 0 || size > CTQAllocator::kMaxBlockSize)
        return 0;
    void* block = Allocator().Allocate(static_cast<int>(size));
    if (block == nullptr)
        return 0;
    Buffers().emplace(reinterpret_cast<uintptr_t>(block), static_cast<int>(size));
    lua_pushnumber(L, static_cast<lua_Number>(reinterpret_cast<uintptr_t>(block)));
    return 1;
}

int FreeBuffer(lua_State* L) {
    Args args(L, 2);
    int index = args.Index(0);
    if (index == 0 || lua_isnumber(L, index) == 0)
        return 0;
    lua_Number number = lua_tonumber(L, index);
    // The range is checked before the conversion to an integer; written this way, the test refuses
    // NaN too.
    if (!(number > 0 && number < 9.0e15))
        return 0;
    // The number is only looked up: a block is freed when the table handed it
    // out and the size is the one it was asked for.
    auto it = Buffers().find(static_cast<uintptr_t>(number));
    if (it == Buffers().end() || it->second != args.Integer(1))
        return 0;
    // Free comes before erase, because erasing the entry invalidates the iterator that supplies
    // the address and size.
    Allocator().Free(reinterpret_cast<void*>(it->first), it->second);
    Buffers().erase(it);
    return 0;
}

// ---------------------------------------------------------------------------
// The table, in its order

const luaL_Reg kFunctions[] = {
    {"GetAppPath", GetAppPath},
    {"GetMD5", GetMD5},
    {"GetFileMD5", GetFileMD5},
    {"CreateFolder", CreateFolder},
    {"OpenURL", OpenURL},
    {"OpenEXE", OpenEXE},
    {"WaitEXE", WaitEXE},
    {"IsExistFile", IsExistFile},
    {"ConnectServer", ConnectServer},
    {"MainMessage", MainMessage},
    {"AppMessage", MainMessage},
    {"OpationInfo", OpationInfo},
    {"LocalPlayer", LocalPlayerTable},
    {"UpdatePlayer", UpdatePlayer},
    {"AllocBuffer", AllocBuffer},
    {"FreeBuffer", FreeBuffer},
    {"DoFileScript", DoFileScript},
    {"DoStringScript", DoStringScript},
    {"DoPacketScript", DoPacketScript},
    {"DoTQPScript", DoTQPScript},
    {"StartTimer", StartTimer},
    {"KillTimer", KillTimer},
    {"KillWinTimer", KillWinTimer},
    {"IsAutoLogin", IsAutoLogin},
    {"SaveOpation", SaveOpation},
    {"SetAutoLogin", SetAutoLogin},
    {"GetAppVersion", GetAppVersion},
    {"FlashWindow", FlashWindow},
    {"NNVAddUser", videolua::NNVAddUser},
    {"NNVOpenVideoTo", videolua::NNVOpenVideoTo},
    {"NNVCloseVideoTo", videolua::NNVCloseVideoTo},
    {"NNVRemoveUser", videolua::NNVRemoveUser},
    {"NNVGetVideoDevice", videolua::NNVGetVideoDevice},
    {"NNVGetAudioDevice", videolua::NNVGetAudioDevice},
    {"NNVSetVideoSize", videolua::NNVSetVideoSize},
    {"SetLocalVideoPos", videolua::SetLocalVideoPos},
    {"ReShowVideo", videolua::ReShowVideo},
    {"NNVDestroyClient", videolua::NNVDestroyClient},
    {"NNVCreateClient", videolua::NNVCreateClient},
    {"NNVLoginToServer", videolua::NNVLoginToServer},
    {"Sleep", Sleep},
    {"RegisterHomeEvent", RegisterHomeEvent},
    {"ReadIniFile", ReadIniFile},
    {"GetStrLen", GetStrLen},
    {"StringExchange", StringExchange},
    {"GetTimeValue", GetTimeValue},
    {"GetNewSystemTime", GetNewSystemTime},
    {"AddSysTimeDay", AddSysTimeDay},
    {"OpenFileDialog", OpenFileDialog},
    {"SaveFileDialog", SaveFileDialog},
    {"CreateFile", CreateFile},
    {"CloseFile", CloseFile},
    {"WriteFileInt", WriteFileInt},
    {"WriteFileString", WriteFileString},
    {"ReadFileInt", ReadFileInt},
    {"ReadFileString", ReadFileString},
};

constexpr size_t kFunctionCount = sizeof kFunctions / sizeof kFunctions[0];
// Adding or removing an entry stops the build until this number is changed too, so the table
// cannot change in size unnoticed.
static_assert(kFunctionCount == 56);

} // namespace

void RegisterGameLuaApi(lua_State* L, const CTQGameMain* gameMain) {
    int top = lua_gettop(L);
    lua_newtable(L);
    lua_pushstring(L, "Pointer");
    lua_pushnumber(L, static_cast<lua_Number>(reinterpret_cast<uintptr_t>(gameMain)));
    lua_settable(L, -3);
    for (const luaL_Reg& function : kFunctions) {
        lua_pushstring(L, function.name);
        tessel::lua::PushHostFunction(L, function.func);
        lua_settable(L, -3);
    }
    lua_setglobal(L, "TQGame");
    lua_settop(L, top);
}

// The array is static and the names are string literals, so the result stays valid for the life of
// the program and must not be freed. Its order is that of the function table.
const char* const* GameLuaApiNames(size_t& count) {
    static const char* names[kFunctionCount];
    for (size_t i = 0; i < kFunctionCount; ++i)
        names[i] = kFunctions[i].name;
    count = kFunctionCount;
    return names;
}

// Counts the files scripts hold open now; at kMaxOpenFiles CreateFile refuses another.
size_t OpenScriptFileCount() {
    return Files().size();
}

// Counts the blocks handed out by AllocBuffer and not yet freed.
size_t ScriptBufferCount() {
    return Buffers().size();
}

void CloseScriptHandles() {
    for (auto& [handle, file] : Files())
        std::fclose(file);
    Files().clear();
    for (auto& [block, size] : Buffers())
        Allocator().Free(reinterpret_cast<void*>(block), size);
    Buffers().clear();
}
