#include "tessel/core/LuaHost.h"

#include <atomic>

namespace tessel::lua {

namespace {

// Whether any script reached a way to give userdata a finalizer. Until one has,
// host functions run without the guard's cost.
std::atomic<bool> g_finalizersPossible{false};

// Host functions running on this thread under the guard: only the outermost
// stops and restarts the collector.
thread_local int t_guardedDepth = 0;

int GuardedCall(lua_State* L) {
    if (!g_finalizersPossible.load(std::memory_order_relaxed))
        return lua_tocfunction(L, lua_upvalueindex(1))(L);
    // Nothing here has a destructor: an error raised again below unwinds only
    // this frame.
    const bool outermost = t_guardedDepth++ == 0;
    if (outermost)
        lua_gc(L, LUA_GCSTOP, 0);
    const int arguments = lua_gettop(L);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    const int status = lua_pcall(L, arguments, LUA_MULTRET, 0);
    --t_guardedDepth;
    if (outermost)
        lua_gc(L, LUA_GCRESTART, 0);
    if (status != 0)
        return lua_error(L);
    return lua_gettop(L);
}

// A library function that leads to finalizers: the guard goes on, then the
// original (upvalue 1) runs with the same arguments.
int OpensFinalizers(lua_State* L) {
    g_finalizersPossible.store(true, std::memory_order_relaxed);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

// getmetatable of anything but a userdata cannot reach a finalizer.
int GetMetatable(lua_State* L) {
    if (lua_type(L, 1) == LUA_TUSERDATA)
        g_finalizersPossible.store(true, std::memory_order_relaxed);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

// Wraps field `name` of the table at the top of the stack, when it is a function.
void Wrap(lua_State* L, const char* name, lua_CFunction wrapper) {
    lua_getfield(L, -1, name);
    if (lua_type(L, -1) != LUA_TFUNCTION || lua_tocfunction(L, -1) == wrapper) {
        lua_pop(L, 1);
        return;
    }
    lua_pushcclosure(L, wrapper, 1);
    lua_setfield(L, -2, name);
}

} // namespace

void PushHostFunction(lua_State* L, lua_CFunction function) {
    lua_pushcfunction(L, function);
    lua_pushcclosure(L, &GuardedCall, 1);
}

void GuardFinalizers(lua_State* L) {
    if (L == nullptr)
        return;
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    Wrap(L, "newproxy", &OpensFinalizers);
    Wrap(L, "getmetatable", &GetMetatable);
    lua_getfield(L, -1, "debug");
    if (lua_type(L, -1) == LUA_TTABLE)
        for (const char* name : {"getmetatable", "setmetatable", "getregistry"})
            Wrap(L, name, &OpensFinalizers);
    lua_pop(L, 2);
}

} // namespace tessel::lua
