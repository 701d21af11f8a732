/*
 * Owns a Lua state, fills it by running one chunk or a list of chunks, and reads the resulting
 * globals and table fields back as typed C++ values. Load and Open replace the state before
 * running anything, while the static loaders work on a state passed in. Named getters restore the
 * Lua stack. The find, array and traversal calls instead leave values on it for the next call, so
 * their order matters. Rectangles, vectors, sizes and colours are written in scripts as
 * comma-separated text.
 */
#include "tessel/resources/TQScriptFile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include <lauxlib.h>
#include <lua.h>

#include "core/EngineInstance.h"
#include "platform/Path.h"
#include "resources/GuiScriptEnvironment.h"
#include "tessel/core/ITQEngine.h"
#include "tessel/foundation/StrConvert.h"
#include "tessel/foundation/TQColor.h"
#include "tessel/foundation/TQLogManager.h"
#include "tessel/foundation/TQRect.h"
#include "tessel/foundation/TQSize.h"
#include "tessel/foundation/TQVector.h"
#include "tessel/resources/LuaChunk.h"
#include "tessel/resources/TQPackageList.h"

namespace {

// Longest name a chunk list may hold on one line.
constexpr size_t kMaxListName = 259;

// Room for the few values a getter pushes on top of whatever the chunks left.
constexpr int kGetterSlots = 4;

void LogError(const std::string& text) {
    if (CTQLogManager* log = CTQLogManager::GetSingletonPtr())
        log->LogMessage(CStrConvert::GetAnsiToWChar(text.c_str()), LML_ERROR);
}

// Sets string globals; run through lua_cpcall so that running out of memory
// cannot end the program.
int SetStringGlobals(lua_State* L) {
    const auto* vars = static_cast<const std::map<std::string, std::string>*>(lua_touserdata(L, 1));
    for (const auto& [name, value] : *vars) {
        lua_pushlstring(L, value.data(), value.size());
        lua_setfield(L, LUA_GLOBALSINDEX, name.c_str());
    }
    return 0;
}

bool PushStringGlobals(lua_State* L, const std::map<std::string, std::string>& vars) {
    if (vars.empty())
        return true;
    // The cast only satisfies the void pointer parameter; SetStringGlobals does not change the
    // map.
    if (lua_cpcall(L, SetStringGlobals, const_cast<std::map<std::string, std::string>*>(&vars)) == 0)
        return true;
    lua_pop(L, 1); // the error
    return false;
}

// Expects the table at 1 and the name as a raw pointer at 2. The Lua string for the name is
// therefore made inside the protected call, where an out-of-memory error is caught.
int GetFieldProtected(lua_State* L) {
    lua_getfield(L, 1, static_cast<const char*>(lua_touserdata(L, 2)));
    return 1;
}

// Pushes field `name` of the value on top: nil for anything that is not a
// table. A table with a metatable (a state the host attached may set one) is
// read in protected mode, so a failing __index cannot end the program.
void PushField(lua_State* L, const char* name) {
    if (!lua_istable(L, -1)) {
        lua_pushnil(L);
        return;
    }
    if (!lua_getmetatable(L, -1)) {
        lua_getfield(L, -1, name);
        return;
    }
    lua_pop(L, 1);
    lua_pushcfunction(L, GetFieldProtected);
    // With the function on top, -2 is the table. The call uses up this copy, so the original table
    // stays beneath the result, just as on the unprotected path.
    lua_pushvalue(L, -2);
    lua_pushlightuserdata(L, const_cast<char*>(name));
    if (lua_pcall(L, 2, 1, 0) != 0) {
        lua_pop(L, 1);
        lua_pushnil(L);
    }
}

// A function on top is replaced by its one result; a failing call leaves nil.
void ResolveTop(lua_State* L) {
    // The stack height is the same whether or not a call is made, so callers can go on reading at
    // -1. An error value is swapped for nil, which the typed readers then reject, except that no
    // reader ever sees the message as data.
    if (lua_isfunction(L, -1) && lua_pcall(L, 0, 1, 0) != 0) {
        lua_pop(L, 1);
        lua_pushnil(L);
    }
}

// Lua's integer conversion (truncation toward zero), defined for every number:
// values outside the 64-bit range and NaN read as 0. The 32-bit results keep the
// low bits, so 4294967295 reads as 0xFFFFFFFF unsigned and as -1 signed.
int64_t NumberToInteger(lua_Number n) {
    // Comparisons with NaN are false, so the negated test catches it too. Casting a double that
    // does not fit is undefined in C++, which is why the range is checked before the cast.
    if (!(n > -9223372036854775808.0 && n < 9223372036854775808.0))
        return 0;
    return static_cast<int64_t>(n);
}

// lua_isnumber also accepts strings that hold a number, so "12" reads as 12. As in the other
// readers, out is left alone when the result is false.
bool ReadInt(lua_State* L, int& out) {
    if (!lua_isnumber(L, -1))
        return false;
    out = static_cast<int>(static_cast<uint32_t>(NumberToInteger(lua_tonumber(L, -1))));
    return true;
}

bool ReadUint(lua_State* L, unsigned& out) {
    if (!lua_isnumber(L, -1))
        return false;
    out = static_cast<unsigned>(static_cast<uint32_t>(NumberToInteger(lua_tonumber(L, -1))));
    return true;
}

bool ReadFloat(lua_State* L, float& out) {
    if (!lua_isnumber(L, -1))
        return false;
    out = static_cast<float>(lua_tonumber(L, -1));
    return true;
}

// Only a real Lua boolean counts. A 1 or the string "true" is refused, and the getters then give
// their default.
bool ReadBool(lua_State* L, bool& out) {
    if (!lua_isboolean(L, -1))
        return false;
    out = lua_toboolean(L, -1) != 0;
    return true;
}

// Numbers pass as strings, and lua_tolstring turns such a number into a string in its stack slot;
// the table or global it came from keeps the number. Taking the length keeps zero bytes inside the
// text.
bool ReadChar(lua_State* L, std::string& out) {
    if (!lua_isstring(L, -1))
        return false;
    size_t length = 0;
    const char* text = lua_tolstring(L, -1, &length);
    out.assign(text, length);
    return true;
}

bool ReadWchar(lua_State* L, std::u16string& out) {
    std::string narrow;
    if (!ReadChar(L, narrow))
        return false;
    out = CStrConvert::GetAnsiToWChar(narrow.c_str());
    return true;
}

// The comma-separated pieces of a text, skipping empty ones as the system's
// tokenizer always did ("1,,2" holds two numbers).
std::vector<std::string> Pieces(const char* text, size_t most) {
    // At most `most` pieces are kept and the rest of the text is ignored: "1,,2,3" with a limit of
    // 2 gives "1" and "2". Since empty pieces vanish, a position cannot be skipped: "5,,7" read as
    // a vector sets x to 5 and y to 7.
    std::vector<std::string> pieces;
    if (text == nullptr)
        return pieces;
    std::string_view rest(text);
    while (!rest.empty() && pieces.size() < most) {
        size_t comma = rest.find(',');
        std::string_view piece = rest.substr(0, comma);
        if (!piece.empty())
            pieces.emplace_back(piece);
        if (comma == std::string_view::npos)
            break;
        rest.remove_prefix(comma + 1);
    }
    return pieces;
}

// strtod stops at the first character that does not fit and gives 0 when there is no number, so
// "12px" reads as 12 and "abc" as 0.
float Real(const std::string& piece) {
    return static_cast<float>(std::strtod(piece.c_str(), nullptr));
}

// Base 10 is fixed, so "010" is 10 and "0x10" stops at the x and gives 0.
long Integer(const std::string& piece) {
    return std::strtol(piece.c_str(), nullptr, 10);
}

// The structured getters read the value as text and parse it; empty text (or
// no text) is false.
template <class T> bool ParseText(const std::string& text, T& out, void (*parse)(const char*, T&)) {
    // The parsers return nothing, so true says only that there was text to parse, not that it held
    // every number.
    if (text.empty())
        return false;
    parse(text.c_str(), out);
    return true;
}

// How far a chunk file got.
enum class RunResult { NotLoaded, Failed, Ran };

// Separates a chunk that could not be loaded from one that failed while running, because Open
// accepts the second and LoadFile does not.
RunResult RunFile(lua_State* L, const char* path) {
    if (L == nullptr)
        return RunResult::NotLoaded;
    // The environment strings are set again before each file, so a chunk that overwrites one does
    // not change it for the next file in a list.
    if (tessel::GetEngine() != nullptr)
        PushStringGlobals(L, tessel::GuiScriptEnvironment());
    if (tessel::LoadLuaChunkFile(L, path) != 0)
        return RunResult::NotLoaded;
    // LUA_MULTRET leaves all results of the chunk on the stack, and a failed call leaves one error
    // value. The list loops reset the top afterwards for this reason.
    return lua_pcall(L, 0, LUA_MULTRET, 0) == 0 ? RunResult::Ran : RunResult::Failed;
}

} // namespace

CTQScriptFile::CTQScriptFile() {
    SetTypeName(u"CTQScriptFile");
}

CTQScriptFile::~CTQScriptFile() {
    Close();
}

// Takes ownership: the state is closed by Close, the destructor or the next Attach unless Detach
// comes first. L must not be the state already held, since that one is closed before L is stored.
void CTQScriptFile::Attach(lua_State* L) {
    Close();
    m_L = L;
}

// Ownership passes to the caller, who must close the state. Until a new one is attached or
// created, the getters return their defaults.
lua_State* CTQScriptFile::Detach() {
    lua_State* L = m_L;
    m_L = nullptr;
    return L;
}

// Only stored here. Create copies the variables into a state, so adding one does not alter a state
// that already exists, but it does reach every later Recreate.
void CTQScriptFile::AddEnvVar(const char* name, const char* value) {
    if (name != nullptr && value != nullptr)
        m_envVars[name] = value;
}

void CTQScriptFile::Close() {
    if (m_L != nullptr)
        lua_close(m_L);
    m_L = nullptr;
}

// Everything that earlier chunks defined is lost, and stack positions from the old state no longer
// mean anything. The standard Lua libraries are not opened here.
bool CTQScriptFile::Recreate() {
    Close();
    m_L = luaL_newstate();
    return m_L != nullptr && Create(m_L);
}

// Makes no state itself; it fills the given one with the stored variables and fails if Lua reports
// an error while setting them.
bool CTQScriptFile::Create(lua_State* L) {
    return L != nullptr && PushStringGlobals(L, m_envVars);
}

bool CTQScriptFile::Load(const char* chunkName, const char* data, unsigned size, SCRIPTFILE_MODE mode) {
    if (!Recreate())
        return false;
    if (mode == SCRIPTFILE_CHUNK)
        return LoadBuffer(m_L, chunkName, data, size);
    // Every mode other than SCRIPTFILE_CHUNK is handled as a list.
    return LoadListBuffer(m_L, data, size);
}

bool CTQScriptFile::Open(const char16_t* path, SCRIPTFILE_MODE mode) {
    std::string name = CStrConvert::GetWCharToAnsi(path);
    if (mode == SCRIPTFILE_LIST) {
        std::vector<std::string> names;
        // The list is read before Recreate, so a list that cannot be opened leaves the current
        // state and its values in place.
        if (!ReadListFile(name.c_str(), names) || !Recreate())
            return false;
        std::string appPath = CStrConvert::GetAppPathA();
        for (const std::string& chunk : names) {
            // Each chunk's results or error are dropped, so they do not pile up over a long list.
            // A chunk that fails does not stop the rest, and Open still returns true.
            int top = lua_gettop(m_L);
            RunFile(m_L, (appPath + chunk).c_str());
            lua_settop(m_L, top);
        }
        return true;
    }
    if (name.empty() || !Recreate())
        return false;
    // A chunk that loads but fails part-way still counts as opened, and the globals it had set by
    // then can be read. Its results or error value stay on the stack.
    return RunFile(m_L, (CStrConvert::GetAppPathA() + name).c_str()) != RunResult::NotLoaded;
}

bool CTQScriptFile::LoadBuffer(lua_State* L, const char* chunkName, const char* data, unsigned size) {
    if (L == nullptr)
        return false;
    // Null data is passed on with size 0, whatever size the caller gave.
    if (tessel::LoadLuaChunk(L, data, data != nullptr ? size : 0, chunkName) != 0)
        return false;
    return lua_pcall(L, 0, LUA_MULTRET, 0) == 0;
}

bool CTQScriptFile::LoadFile(lua_State* L, const char* path) {
    return RunFile(L, path) == RunResult::Ran;
}

namespace {

// Runs every chunk named in a list; `find` looks a name up in packages
// (wide name, data and size outputs) before the disk is tried.
template <class Find>
bool RunList(lua_State* L, const char* list, unsigned size, Find find,
             std::vector<std::string>* errors = nullptr) {
    if (L == nullptr || list == nullptr || size == 0)
        return false;
    // The list usually lies in a package's cache, and a listed chunk may free it
    // (removing the packages, freeing the file or all files of its package): the
    // runner reads its own copy.
    const std::string held(list, size);
    // This view points into held, so the copy must live as long as the loop.
    std::string_view rest(held);
    while (!rest.empty()) {
        // Lines end at a carriage return or a line feed; the empty pieces
        // between the two halves of a CR LF are skipped below.
        size_t end = rest.find_first_of("\r\n");
        std::string_view line = rest.substr(0, end);
        // The line is taken off before any check, so each `continue` below still moves forward and
        // the loop ends.
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        // A zero byte ends a name, as it always did.
        line = line.substr(0, line.find('\0'));
        if (line.empty())
            continue;
        if (line.size() > kMaxListName) {
            std::string text =
                "script list: line too long, skipped: " + std::string(line.substr(0, 64)) + "...";
            LogError(text);
            if (errors != nullptr)
                errors->push_back(text);
            continue;
        }
        std::string name = CTQScriptFile::ListedChunkName(std::string(line));

        int top = lua_gettop(L);
        void* data = nullptr;
        unsigned dataSize = 0;
        std::u16string wide = CStrConvert::GetAnsiToWChar(name.c_str());
        bool ok = false;
        // The disk is tried only when the lookup finds nothing. A chunk that was found but fails
        // to load or run is reported, not retried from disk.
        if (find(wide.c_str(), &data, &dataSize))
            ok = CTQScriptFile::LoadBuffer(L, name.c_str(), static_cast<const char*>(data), dataSize);
        else
            ok = CTQScriptFile::LoadFile(L, name.c_str());
        if (!ok) {
            // The top value is an error only if the stack grew; otherwise it belongs to the
            // caller. An error that is not text gives null, and "failed" is shown instead.
            const char* error = lua_gettop(L) > top ? lua_tostring(L, -1) : nullptr;
            std::string text = "script list: " + name + ": " + (error != nullptr ? error : "failed");
            LogError(text);
            if (errors != nullptr)
                errors->push_back(text);
        }
        lua_settop(L, top);
    }
    // True means the list was processed, even if every chunk in it failed; failures go to the log
    // and, when given, to errors.
    return true;
}

} // namespace

// Without an engine the lookup always misses, so every listed name is read from disk.
bool CTQScriptFile::LoadListBuffer(lua_State* L, const char* list, unsigned size) {
    ITQEngine* engine = tessel::GetEngine();
    return RunList(L, list, size, [engine](const char16_t* name, void** data, unsigned* dataSize) {
        return engine != nullptr && engine->PacketLoadFile(name, data, dataSize);
    });
}

bool CTQScriptFile::LoadListBuffer(lua_State* L, const char* list, unsigned size,
                                   std::vector<std::string>& errors) {
    ITQEngine* engine = tessel::GetEngine();
    return RunList(
        L, list, size,
        [engine](const char16_t* name, void** data, unsigned* dataSize) {
            return engine != nullptr && engine->PacketLoadFile(name, data, dataSize);
        },
        &errors);
}

// Looks names up in the given packages instead of the engine's.
bool CTQScriptFile::LoadListBuffer(lua_State* L, const char* list, unsigned size, CTQPackageList& packages) {
    return RunList(L, list, size, [&packages](const char16_t* name, void** data, unsigned* dataSize) {
        return packages.PacketLoadFile(name, data, dataSize);
    });
}

std::string CTQScriptFile::ListedChunkName(std::string name) {
    // "ui\main.lua" becomes "ui\main.luac", and a name that ends in ".luac" or has no ".lua" is
    // kept. The first ".lua" is cut out wherever it stands, so "a.lua.txt" becomes "a.txt.luac".
    size_t lua = name.find(".lua");
    bool compiled = name.size() >= 5 && name.compare(name.size() - 5, 5, ".luac") == 0;
    if (lua != std::string::npos && !compiled)
        name = name.erase(lua, 4) + ".luac";
    return name;
}

bool CTQScriptFile::ReadListFile(const char* path, std::vector<std::string>& names) {
    names.clear();
    std::string shown = path != nullptr ? path : "";
    FILE* file =
        shown.empty() ? nullptr : std::fopen(platform::ResolvePath(platform::AnsiToWide(shown)).c_str(), "r");
    if (file == nullptr)
        return false;
    std::string line;
    bool tooLong = false;
    // Ends the current line: stores or reports it, then resets both variables for the next one. It
    // runs at each line feed and once more after the loop, so a last line without a line feed is
    // not lost.
    auto finish = [&] {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (tooLong || line.size() > kMaxListName)
            LogError("script list " + shown + ": line too long, skipped: " + line.substr(0, 64) + "...");
        else if (!line.empty())
            names.push_back(line);
        line.clear();
        tooLong = false;
    };
    // An int keeps EOF apart from the byte 0xFF, which a char could not.
    int c = 0;
    // Up to 260 bytes are collected, one more than a name may have, to leave room for a carriage
    // return. A 259-byte name with CR LF thus passes after the CR is removed, while a 261st byte
    // marks the line as too long.
    while ((c = std::fgetc(file)) != EOF) {
        if (c == '\n')
            finish();
        else if (line.size() <= kMaxListName)
            line += static_cast<char>(c);
        else
            tooLong = true;
    }
    finish();
    std::fclose(file);
    return true;
}

int CTQScriptFile::GetTop() {
    return m_L != nullptr ? lua_gettop(m_L) : 0;
}

void CTQScriptFile::SetTop(int top) {
    if (m_L != nullptr)
        lua_settop(m_L, top);
}

bool CTQScriptFile::IsNil(int index) {
    return m_L != nullptr && lua_isnil(m_L, index);
}
// True for numbers as well, since Lua converts them to text; likewise IsNumber accepts numeric
// strings.
bool CTQScriptFile::IsString(int index) {
    return m_L != nullptr && lua_isstring(m_L, index);
}
bool CTQScriptFile::IsTable(int index) {
    return m_L != nullptr && lua_istable(m_L, index);
}
bool CTQScriptFile::IsNumber(int index) {
    return m_L != nullptr && lua_isnumber(m_L, index);
}
bool CTQScriptFile::IsBool(int index) {
    return m_L != nullptr && lua_isboolean(m_L, index);
}
bool CTQScriptFile::IsFunc(int index) {
    return m_L != nullptr && lua_isfunction(m_L, index);
}

bool CTQScriptFile::Findglobal(const char* name) {
    if (m_L == nullptr || name == nullptr || !lua_checkstack(m_L, kGetterSlots))
        return false;
    // The globals table is pushed as an ordinary value so that PushField can read it with its
    // metatable protection. It is then removed from under the result, so success adds exactly one
    // value to the stack and failure adds none.
    lua_pushvalue(m_L, LUA_GLOBALSINDEX);
    PushField(m_L, name);
    lua_remove(m_L, -2);
    if (lua_isnil(m_L, -1)) {
        lua_pop(m_L, 1);
        return false;
    }
    return true;
}

// Reads from the value on top, which stays beneath the result. Nested reads therefore unwind in
// reverse: Findglobal, Findfield, Freefield, Freeglobal. A top value that is not a table finds
// nothing.
bool CTQScriptFile::Findfield(const char* name) {
    if (m_L == nullptr || name == nullptr || lua_gettop(m_L) == 0 || lua_isnil(m_L, -1) ||
        !lua_checkstack(m_L, kGetterSlots))
        return false;
    PushField(m_L, name);
    if (lua_isnil(m_L, -1)) {
        lua_pop(m_L, 1);
        return false;
    }
    return true;
}

// Both pop the one value that Findglobal or Findfield pushed.
void CTQScriptFile::Freeglobal() {
    if (m_L != nullptr && lua_gettop(m_L) > 0)
        lua_pop(m_L, 1);
}

void CTQScriptFile::Freefield() {
    Freeglobal();
}
void CTQScriptFile::FreeArrayItem() {
    Freeglobal();
}

// A global that holds a function is called without arguments and its result is read. A missing
// name, a failed call or a value of the wrong type all give def.
template <class T, class Read> T CTQScriptFile::GlobalValue(const char* name, T def, Read read) {
    if (m_L == nullptr)
        return def;
    int top = lua_gettop(m_L);
    T value = def;
    if (Findglobal(name)) {
        ResolveTop(m_L);
        if (!read(m_L, value))
            value = def;
    }
    // Resetting the top covers the found and not-found paths alike, so named getters can be called
    // in the middle of other stack work.
    lua_settop(m_L, top);
    return value;
}

// Works like GlobalValue, but on a field of the value on top, which is still there afterwards for
// the next field.
template <class T, class Read> T CTQScriptFile::FieldValue(const char* name, T def, Read read) {
    if (m_L == nullptr)
        return def;
    int top = lua_gettop(m_L);
    T value = def;
    if (Findfield(name)) {
        ResolveTop(m_L);
        if (!read(m_L, value))
            value = def;
    }
    lua_settop(m_L, top);
    return value;
}

int CTQScriptFile::Getglobalint(const char* name, int def) {
    return GlobalValue(name, def, ReadInt);
}
unsigned CTQScriptFile::GetglobalUint(const char* name, unsigned def) {
    return GlobalValue(name, def, ReadUint);
}
float CTQScriptFile::Getglobalfloat(const char* name, float def) {
    return GlobalValue(name, def, ReadFloat);
}
bool CTQScriptFile::Getglobalbool(const char* name, bool def) {
    return GlobalValue(name, def, ReadBool);
}

// A null default is replaced by empty text, because a std::string must not be built from a null
// pointer.
std::string CTQScriptFile::Getglobalchar(const char* name, const char* def) {
    return GlobalValue(name, std::string(def != nullptr ? def : ""), ReadChar);
}

std::u16string CTQScriptFile::Getglobalwchar(const char* name, const char16_t* def) {
    return GlobalValue(name, std::u16string(def != nullptr ? def : u""), ReadWchar);
}

int CTQScriptFile::Getfieldint(const char* name, int def) {
    return FieldValue(name, def, ReadInt);
}
unsigned CTQScriptFile::GetfieldUint(const char* name, unsigned def) {
    return FieldValue(name, def, ReadUint);
}
float CTQScriptFile::Getfieldfloat(const char* name, float def) {
    return FieldValue(name, def, ReadFloat);
}
bool CTQScriptFile::Getfieldbool(const char* name, bool def) {
    return FieldValue(name, def, ReadBool);
}

std::string CTQScriptFile::Getfieldchar(const char* name, const char* def) {
    return FieldValue(name, std::string(def != nullptr ? def : ""), ReadChar);
}

std::u16string CTQScriptFile::Getfieldwchar(const char* name, const char16_t* def) {
    return FieldValue(name, std::u16string(def != nullptr ? def : u""), ReadWchar);
}

// A missing global and an empty one both arrive as empty text, so both return false and leave out
// unchanged.
bool CTQScriptFile::GetglobalRect(const char* name, CTQRect& out) {
    return ParseText(Getglobalchar(name, ""), out, GetRect);
}
bool CTQScriptFile::GetglobalVector(const char* name, CTQVector& out) {
    return ParseText(Getglobalchar(name, ""), out, GetVector);
}
bool CTQScriptFile::GetglobalSize(const char* name, CTQSize& out) {
    return ParseText(Getglobalchar(name, ""), out, GetSize);
}
bool CTQScriptFile::GetglobalColor(const char* name, CTQColor& out) {
    return ParseText(Getglobalchar(name, ""), out, GetColor);
}
bool CTQScriptFile::GetfieldRect(const char* name, CTQRect& out) {
    return ParseText(Getfieldchar(name, ""), out, GetRect);
}
bool CTQScriptFile::GetfieldVector(const char* name, CTQVector& out) {
    return ParseText(Getfieldchar(name, ""), out, GetVector);
}
bool CTQScriptFile::GetfieldSize(const char* name, CTQSize& out) {
    return ParseText(Getfieldchar(name, ""), out, GetSize);
}
bool CTQScriptFile::GetfieldColor(const char* name, CTQColor& out) {
    return ParseText(Getfieldchar(name, ""), out, GetColor);
}

// Unlike the named getters, this leaves the value on the stack for the caller to free. A function
// on top is replaced by its result, so a second read sees the result and does not call it again.
template <class T, class Read> bool CTQScriptFile::TopValue(T& out, Read read) {
    if (m_L == nullptr || lua_gettop(m_L) == 0)
        return false;
    ResolveTop(m_L);
    return read(m_L, out);
}

bool CTQScriptFile::GetValuewchar(std::u16string& out) {
    return TopValue(out, ReadWchar);
}
bool CTQScriptFile::GetValuechar(std::string& out) {
    return TopValue(out, ReadChar);
}
bool CTQScriptFile::GetValueint(int& out) {
    return TopValue(out, ReadInt);
}
bool CTQScriptFile::GetValueUint(unsigned& out) {
    return TopValue(out, ReadUint);
}
bool CTQScriptFile::GetValuefloat(float& out) {
    return TopValue(out, ReadFloat);
}
bool CTQScriptFile::GetValuebool(bool& out) {
    return TopValue(out, ReadBool);
}

bool CTQScriptFile::GetValueRect(CTQRect& out) {
    return ValueText(out, GetRect);
}
bool CTQScriptFile::GetValueVector(CTQVector& out) {
    return ValueText(out, GetVector);
}
bool CTQScriptFile::GetValueSize(CTQSize& out) {
    return ValueText(out, GetSize);
}
bool CTQScriptFile::GetValueColor(CTQColor& out) {
    return ValueText(out, GetColor);
}

int CTQScriptFile::GetArrayCount() {
    if (m_L == nullptr || lua_gettop(m_L) == 0 || !lua_istable(m_L, -1))
        return 0;
    // This is the raw length, without any metamethod. For a table with holes Lua may return any
    // index that is followed by nil, so the count is dependable only for arrays without gaps.
    return static_cast<int>(lua_objlen(m_L, -1));
}

bool CTQScriptFile::GetArrayItem(int index) {
    if (m_L == nullptr || lua_gettop(m_L) == 0 || !lua_istable(m_L, -1) || !lua_checkstack(m_L, kGetterSlots))
        return false;
    // Indices are Lua's and normally start at 1; metatables are bypassed. On success the item lies
    // above the table, and on failure the stack is as before.
    lua_rawgeti(m_L, -1, index);
    if (lua_isnil(m_L, -1)) {
        lua_pop(m_L, 1);
        return false;
    }
    return true;
}

// An array read consumes the element and, on success, the table beneath it.
template <class T> bool CTQScriptFile::ValueText(T& out, void (*parse)(const char*, T&)) {
    // Numbers count as text here, so an element 5 read as a size sets the width to 5 and leaves
    // the height.
    std::string text;
    return GetValuechar(text) && ParseText(text, out, parse);
}

template <class T> bool CTQScriptFile::ArrayValue(int index, T& out, bool (CTQScriptFile::*get)(T&)) {
    if (!GetArrayItem(index))
        return false;
    if ((this->*get)(out)) {
        // Pops the item and the table, so the table must be found again before the next index is
        // read. When the item is missing or has the wrong type the table stays, and the caller has
        // to free it.
        lua_pop(m_L, 2);
        return true;
    }
    lua_pop(m_L, 1);
    return false;
}

bool CTQScriptFile::GetArraywchar(int index, std::u16string& out) {
    return ArrayValue(index, out, &CTQScriptFile::GetValuewchar);
}
bool CTQScriptFile::GetArraychar(int index, std::string& out) {
    return ArrayValue(index, out, &CTQScriptFile::GetValuechar);
}
bool CTQScriptFile::GetArrayint(int index, int& out) {
    return ArrayValue(index, out, &CTQScriptFile::GetValueint);
}
bool CTQScriptFile::GetArrayUint(int index, unsigned& out) {
    return ArrayValue(index, out, &CTQScriptFile::GetValueUint);
}
bool CTQScriptFile::GetArrayfloat(int index, float& out) {
    return ArrayValue(index, out, &CTQScriptFile::GetValuefloat);
}
bool CTQScriptFile::GetArraybool(int index, bool& out) {
    return ArrayValue(index, out, &CTQScriptFile::GetValuebool);
}
bool CTQScriptFile::GetArrayRect(int index, CTQRect& out) {
    return ArrayValue(index, out, &CTQScriptFile::GetValueRect);
}
bool CTQScriptFile::GetArrayVector(int index, CTQVector& out) {
    return ArrayValue(index, out, &CTQScriptFile::GetValueVector);
}
bool CTQScriptFile::GetArraySize(int index, CTQSize& out) {
    return ArrayValue(index, out, &CTQScriptFile::GetValueSize);
}
bool CTQScriptFile::GetArrayColor(int index, CTQColor& out) {
    return ArrayValue(index, out, &CTQScriptFile::GetValueColor);
}

// One step of a traversal of the table beneath the key on top: key and value
// pushed, or (at the end) the table popped and false.
bool CTQScriptFile::Step() {
    // lua_next replaces the key with the next key and value, or at the end takes the key and
    // pushes nothing, which leaves the table on top for the pop below.
    if (lua_next(m_L, -2) != 0)
        return true;
    lua_pop(m_L, 1);
    return false;
}

// True leaves table, key and value on the stack; false leaves it as it was. For a table with one
// entry, this returns true and the following GetglobalNext returns false with all three gone. A
// caller that stops early must remove the three values itself.
bool CTQScriptFile::GetglobalFirst(const char* name) {
    if (!Findglobal(name))
        return false;
    if (!lua_istable(m_L, -1)) {
        lua_pop(m_L, 1);
        return false;
    }
    // A nil key asks lua_next for the first entry.
    lua_pushnil(m_L);
    return Step();
}

bool CTQScriptFile::GetglobalNext() {
    // The stack holds table, key, value from the previous step.
    if (m_L == nullptr || lua_gettop(m_L) < 3 || !lua_istable(m_L, -3))
        return false;
    // Drops only the value, because lua_next needs the key to find its place. Anything the caller
    // pushed during the step must be gone by now.
    lua_pop(m_L, 1);
    return Step();
}

bool CTQScriptFile::GetfieldFirst(const char* name) {
    if (!Findfield(name))
        return false;
    if (!lua_istable(m_L, -1)) {
        lua_pop(m_L, 1);
        return false;
    }
    lua_pushnil(m_L);
    return Step();
}

bool CTQScriptFile::GetfieldNext() {
    // Both kinds of traversal keep the same three values on the stack, so one step serves both.
    return GetglobalNext();
}

// The text holds x, y, width and height, while the rectangle stores corners: "10,20,30,40" gives
// x1 10, y1 20, x2 40 and y2 60. Fields without a piece keep their value, so "10" moves x1 and
// leaves x2 where it was.
void CTQScriptFile::GetRect(const char* text, CTQRect& out) {
    std::vector<std::string> p = Pieces(text, 4);
    if (p.empty())
        return;
    out.x1 = Real(p[0]);
    if (p.size() > 1)
        out.y1 = Real(p[1]);
    if (p.size() > 2)
        out.x2 = out.x1 + Real(p[2]);
    if (p.size() > 3)
        out.y2 = out.y1 + Real(p[3]);
    // Reached whenever at least x1 was written; text without pieces returns earlier and leaves the
    // flag alone.
    out.clean = false;
}

// With a single number only x changes; y keeps what the caller had in it.
void CTQScriptFile::GetVector(const char* text, CTQVector& out) {
    std::vector<std::string> p = Pieces(text, 2);
    if (p.size() > 0)
        out.x = Real(p[0]);
    if (p.size() > 1)
        out.y = Real(p[1]);
}

void CTQScriptFile::GetSize(const char* text, CTQSize& out) {
    std::vector<std::string> p = Pieces(text, 2);
    if (p.size() > 0)
        out.width = Real(p[0]);
    if (p.size() > 1)
        out.height = Real(p[1]);
}

void CTQScriptFile::GetColor(const char* text, CTQColor& out) {
    std::vector<std::string> p = Pieces(text, 4);
    // Components that are not given count as 0, unlike the other parsers, which keep the old
    // value: "255" packs as 0xFF000000.
    long n[4] = {};
    for (size_t i = 0; i < p.size(); ++i)
        n[i] = Integer(p[i]);
    // Alpha is taken as 8 bits, the others as 16, as the packed form always was.
    uint32_t packed = static_cast<uint8_t>(n[0]);
    // Each step shifts by 8 bits and adds, so "255,16,32,48" packs as 0xFF102030. A component
    // above 255 carries into the one before it: "0,0,1,256" gives 0x00000200.
    packed = packed * 256 + static_cast<uint16_t>(n[1]);
    packed = packed * 256 + static_cast<uint16_t>(n[2]);
    packed = packed * 256 + static_cast<uint16_t>(n[3]);
    out.SetHWColor(packed);
}
