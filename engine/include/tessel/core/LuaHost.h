#pragma once

#include <lua.hpp>

#include "tessel/Export.h"

// Host functions, the C++ functions that scripts call through the global Lua
// tables, and the finalizers ("__gc") scripts can give userdata. In Lua 5.1 a
// collection step runs inside any allocation, also one that a host function
// makes through the Lua API, and an error raised by a finalizer it runs would
// unwind that function's C++ frames without their destructors (locks held,
// memory lost). Every host function is pushed through PushHostFunction: once
// scripts can have finalizers, the collector waits while a host function runs,
// and a finalizer's error surfaces in the script instead, at its next
// allocation.
namespace tessel::lua {

// Pushes `function` as a host function (a closure of the guard around it).
TQ_API void PushHostFunction(lua_State* L, lua_CFunction function);

// Replaces the library functions through which a script reaches a finalizer
// (newproxy, getmetatable of a userdata, debug.getmetatable, debug.setmetatable,
// debug.getregistry) with ones that first turn the guard on; each then does
// what the original does. Called after the standard libraries are opened.
TQ_API void GuardFinalizers(lua_State* L);

} // namespace tessel::lua
