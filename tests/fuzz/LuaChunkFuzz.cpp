// Feeds arbitrary bytes to the chunk loader as the body of a compiled chunk of
// the original platform (the 32-bit header is put in front), so that every
// input goes through the rewrite into the native form before Lua reads it.

#include <lauxlib.h>
#include <lua.h>

#include <cstdint>
#include <string>

#include "tessel/resources/LuaChunk.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static lua_State* L = luaL_newstate();
    static const std::string header("\x1bLua\x51\x00\x01\x04\x04\x04\x08\x00", 12);
    std::string chunk = header + std::string(reinterpret_cast<const char*>(data), size);
    tessel::LoadLuaChunk(L, chunk.data(), chunk.size(), "=fuzz");
    lua_settop(L, 0);
    lua_gc(L, LUA_GCCOLLECT, 0);
    return 0;
}
