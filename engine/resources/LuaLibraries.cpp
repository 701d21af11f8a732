#include "tessel/resources/LuaLibraries.h"

#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>

#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>

#include "platform/Os.h"
#include "platform/Path.h"
#include "platform/Text.h"
#include "tessel/resources/LuaChunk.h"

namespace tessel {
namespace {

// The functions whose file name arguments are resolved before Lua's own
// function runs; the number is the wrapper's second upvalue.
enum class Wrapped { IoOpen, IoLines, IoInput, IoOutput, OsRemove, OsRename };

enum class Use { Read, Replace, Update };

// A script's file name as a path here. Names are text of the code page; bytes
// that are no text of it are taken as a name of this file system.
std::string NativeName(const char* name, size_t length, Use use) {
    std::string_view bytes(name, length);
    platform::WString wide = platform::AnsiToWide(bytes);
    if (wide.empty() && !bytes.empty())
        return use == Use::Read ? platform::ResolvePath(bytes)
                                : platform::ResolvePathForWrite(bytes, use == Use::Update
                                                                           ? platform::WriteIntent::Update
                                                                           : platform::WriteIntent::Replace);
    if (use == Use::Read)
        return platform::ResolvePath(platform::WStringView(wide));
    return platform::ResolvePathForWrite(platform::WStringView(wide), use == Use::Update
                                                                          ? platform::WriteIntent::Update
                                                                          : platform::WriteIntent::Replace);
}

// What io.open's mode asks of the file: "r"/"rb" only read it, "w" replaces it,
// "a" and the "+" forms keep what it holds.
Use OpenUse(const char* mode) {
    if (std::strchr(mode, 'w') != nullptr)
        return Use::Replace;
    if (std::strchr(mode, 'a') != nullptr || std::strchr(mode, '+') != nullptr)
        return Use::Update;
    return Use::Read;
}

// Replaces a string argument by its resolved path; other values stay.
bool ResolveArgument(lua_State* L, int index, Use use, std::string& path) {
    if (lua_type(L, index) != LUA_TSTRING)
        return false;
    size_t length = 0;
    const char* name = lua_tolstring(L, index, &length);
    path = NativeName(name, length, use);
    lua_pushlstring(L, path.data(), path.size());
    lua_replace(L, index);
    return true;
}

// Calls Lua's own function (upvalue 1) with the arguments on the stack and
// answers what it answers.
int CallOriginal(lua_State* L) {
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

// The wrapper: resolves the names, then calls Lua's own function.
int ResolvedCall(lua_State* L) {
    auto kind = static_cast<Wrapped>(lua_tointeger(L, lua_upvalueindex(2)));
    std::string path;
    bool written = false;
    switch (kind) {
    case Wrapped::IoOpen: {
        Use use = OpenUse(luaL_optstring(L, 2, "r"));
        written = ResolveArgument(L, 1, use, path) && use != Use::Read;
        break;
    }
    case Wrapped::IoLines:
    case Wrapped::IoInput:
    case Wrapped::OsRemove:
        ResolveArgument(L, 1, Use::Read, path);
        break;
    case Wrapped::IoOutput:
        ResolveArgument(L, 1, Use::Replace, path);
        break;
    case Wrapped::OsRename: {
        std::string target;
        ResolveArgument(L, 1, Use::Read, path);
        ResolveArgument(L, 2, Use::Replace, target);
        break;
    }
    }
    int results = CallOriginal(L);
    // io.open answers nil, the message and the error number.
    if (written && lua_isnil(L, 1))
        platform::LogWriteFailure(path, static_cast<int>(lua_tointeger(L, 3)));
    return results;
}

// loadfile and dofile through the engine's chunk loader; without a name they
// read standard input as Lua's own do (upvalue 1).
int LoadFile(lua_State* L) {
    if (lua_isnoneornil(L, 1))
        return CallOriginal(L);
    const char* name = luaL_checkstring(L, 1);
    if (LoadLuaChunkFile(L, name) == 0)
        return 1;
    lua_pushnil(L);
    lua_insert(L, -2);
    return 2;
}

int DoFile(lua_State* L) {
    if (lua_isnoneornil(L, 1))
        return CallOriginal(L);
    const char* name = luaL_checkstring(L, 1);
    lua_settop(L, 1);
    if (LoadLuaChunkFile(L, name) != 0)
        return lua_error(L);
    lua_call(L, 0, LUA_MULTRET);
    return lua_gettop(L) - 1;
}

// Puts the wrapper in place of table[field] (the table on the top of the
// stack), once: a field that already holds one is left as it is.
void Wrap(lua_State* L, const char* field, lua_CFunction wrapper, int kind) {
    lua_getfield(L, -1, field);
    if (!lua_iscfunction(L, -1) || lua_tocfunction(L, -1) == wrapper) {
        lua_pop(L, 1);
        return;
    }
    lua_pushinteger(L, kind);
    lua_pushcclosure(L, wrapper, 2);
    lua_setfield(L, -2, field);
}

void WrapTable(lua_State* L, const char* table,
               std::initializer_list<std::pair<const char*, Wrapped>> fields) {
    lua_getglobal(L, table);
    if (lua_istable(L, -1))
        for (const auto& [field, kind] : fields)
            Wrap(L, field, ResolvedCall, static_cast<int>(kind));
    lua_pop(L, 1);
}

} // namespace

void OpenLuaLibraries(lua_State* L) {
    if (L == nullptr)
        return;
    luaL_openlibs(L);
    WrapTable(L, "io",
              {{"open", Wrapped::IoOpen},
               {"lines", Wrapped::IoLines},
               {"input", Wrapped::IoInput},
               {"output", Wrapped::IoOutput}});
    WrapTable(L, "os", {{"remove", Wrapped::OsRemove}, {"rename", Wrapped::OsRename}});
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    Wrap(L, "loadfile", LoadFile, 0);
    Wrap(L, "dofile", DoFile, 0);
    lua_pop(L, 1);
}

} // namespace tessel
