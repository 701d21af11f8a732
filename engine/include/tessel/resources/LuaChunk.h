#pragma once

#include <cstddef>

#include "tessel/Export.h"

struct lua_State;

namespace tessel {

// Every Lua chunk of the system is loaded through these two functions. They
// answer what luaL_loadbuffer answers (0, LUA_ERRSYNTAX, LUA_ERRMEM; the file
// variant also LUA_ERRFILE) and leave the function or the error message on the
// stack, as it does.
//
// Source text and native compiled chunks pass to Lua unchanged. Compiled chunks
// of the original platform were made by a 32-bit compiler: their header differs
// from ours only in the size of size_t (4 bytes). Such a chunk is rewritten into
// the native form before loading. Anything else malformed reaches Lua as it is
// and is refused the way Lua refuses it.
TQ_API int LoadLuaChunk(lua_State* L, const char* data, size_t size, const char* chunkName);

// Loads a chunk from a file, like luaL_loadfile (a first line starting with '#'
// is skipped, the chunk is named "@" + name). `name` is a file name of the
// system: ANSI code page, Windows form, relative to the program directory or
// absolute, resolved by the platform's path rule.
TQ_API int LoadLuaChunkFile(lua_State* L, const char* name);

} // namespace tessel
