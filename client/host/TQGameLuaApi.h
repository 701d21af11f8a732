#pragma once

#include <cstddef>

struct lua_State;
class CTQGameMain;

// Registers the global table TQGame: the client's own functions for the hall
// and the games (script loading, messages and timers, options, the local
// player, connections, files and dialogs, INI files, time arithmetic, texts and
// digests, programs and pages, memory blocks, video chat), in the client's
// fixed order, with "Pointer" naming the game-main object.
//
// File handles and memory blocks cross into Lua as integers that the table
// keeps a record of; an integer that it did not hand out (or that was closed
// or freed already) does nothing and answers the failure value.
void RegisterGameLuaApi(lua_State* L, const CTQGameMain* gameMain);

// The names in the order in which the table is filled.
const char* const* GameLuaApiNames(size_t& count);

// Open files and blocks that scripts hold, for tests.
size_t OpenScriptFileCount();
size_t ScriptBufferCount();
// Closes the files and frees the blocks that scripts still hold: their Lua
// state is closing (the hall reloads).
void CloseScriptHandles();
