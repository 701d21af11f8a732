#pragma once

struct lua_State;

// Registers the global tables TQSocket and TQPacket, in that order, into a
// script state. Every function reads its fixed number of arguments from the top
// of the stack, so method-call syntax works and extra leading arguments are
// ignored; missing arguments count as nil. Packet handles are looked up in the
// live-object registry: a number that names no live packet does nothing and
// answers nothing (or 0/false where a number or boolean is answered).
void RegisterNetworkLuaApi(lua_State* L);

// How many packets made by TQPacket.New are alive (not yet deleted).
unsigned ScriptPacketCount();
