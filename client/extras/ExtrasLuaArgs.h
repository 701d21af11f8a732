#pragma once

// Argument readers of the extras' Lua functions (particles, video chat). A
// function of `count` arguments reads the last `count` values on the stack, so
// the table of a method call is ignored; an argument the call did not give
// reads as 0, false or no text.

#include <cstdint>
#include <lua.hpp>

namespace extraslua {

// The stack index of argument i (0-based), or 0 when the call had fewer.
inline int ArgIndex(lua_State* L, int count, int i) {
    int index = lua_gettop(L) - count + 1 + i;
    return index >= 1 ? index : 0;
}

// Numbers beyond the 32-bit range (or NaN) read as 0 rather than being
// converted out of range.
inline int ArgInt(lua_State* L, int count, int i) {
    int index = ArgIndex(L, count, i);
    lua_Number n = index != 0 ? lua_tonumber(L, index) : 0;
    return n > -2147483649.0 && n < 2147483648.0 ? static_cast<int>(n) : 0;
}

// User ids and window handles also arrive as text (NNVAddUser answers its
// handle as decimal text); both forms read as an unsigned 32-bit number.
inline uint32_t ArgUnsigned(lua_State* L, int count, int i) {
    int index = ArgIndex(L, count, i);
    if (index == 0 || lua_isnumber(L, index) == 0)
        return 0;
    double value = lua_tonumber(L, index);
    if (!(value >= -2147483648.0 && value <= 4294967295.0))
        return 0;
    return value < 0 ? static_cast<uint32_t>(static_cast<int32_t>(value)) : static_cast<uint32_t>(value);
}

inline float ArgFloat(lua_State* L, int count, int i) {
    int index = ArgIndex(L, count, i);
    return index != 0 ? static_cast<float>(lua_tonumber(L, index)) : 0.0f;
}

inline bool ArgBool(lua_State* L, int count, int i) {
    int index = ArgIndex(L, count, i);
    return index != 0 && lua_toboolean(L, index) != 0;
}

// Text or a number (as Lua converts it); null for anything else.
inline const char* ArgText(lua_State* L, int count, int i) {
    int index = ArgIndex(L, count, i);
    return index != 0 && lua_isstring(L, index) != 0 ? lua_tostring(L, index) : nullptr;
}

} // namespace extraslua
