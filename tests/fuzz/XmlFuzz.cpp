// Fuzz target of TQXml.XML2LuaTable: any text either converts to a table or
// comes back as itself, with the Lua stack as it was.
#include <lua.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "extras/TQXml.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static lua_State* L = [] {
        lua_State* state = luaL_newstate();
        RegisterXmlLuaApi(state);
        return state;
    }();
    lua_settop(L, 0);
    lua_getglobal(L, "TQXml");
    lua_getfield(L, -1, "XML2LuaTable");
    lua_pushlstring(L, reinterpret_cast<const char*>(data), size);
    if (lua_pcall(L, 1, LUA_MULTRET, 0) != 0)
        abort();
    if (lua_gettop(L) != 2)
        abort();
    if (lua_type(L, -1) == LUA_TSTRING) {
        size_t length = 0;
        const char* back = lua_tolstring(L, -1, &length);
        if (length != size || (size != 0 && std::memcmp(back, data, size) != 0))
            abort();
    } else if (lua_type(L, -1) != LUA_TTABLE) {
        abort();
    }
    lua_settop(L, 0);
    lua_gc(L, LUA_GCSTEP, 0);
    return 0;
}
