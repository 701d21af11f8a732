#include "extras/ResScript.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <limits>

#include <lua.hpp>

#include "tessel/foundation/TQRect.h"
#include "tessel/resources/LuaChunk.h"

namespace {

// Next token of `*cursor` delimited by ',' (leading commas skipped), cut in
// place; the cursor moves past it. Null when no token is left.
char* NextToken(char** cursor) {
    char* p = *cursor;
    if (p == nullptr)
        return nullptr;
    while (*p == ',')
        ++p;
    if (*p == '\0') {
        *cursor = p;
        return nullptr;
    }
    char* token = p;
    while (*p != '\0' && *p != ',')
        ++p;
    if (*p == ',')
        *p++ = '\0';
    *cursor = p;
    return token;
}

// A number as the C library's atof reads it, without its locale: leading white
// space, then the longest decimal number; 0 when there is none.
float ReadNumber(const char* text) {
    const char* p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;
    if (*p == '+' && *++p == '-')
        return 0.0f;
    double value = 0;
    const char* end = p;
    while (*end != '\0')
        ++end;
    std::from_chars(p, end, value);
    // Beyond the range of float the conversion would be undefined.
    if (std::fabs(value) > std::numeric_limits<float>::max())
        return value > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

int NumberToInt(lua_Number n) {
    if (std::isnan(n))
        return 0;
    if (n >= static_cast<lua_Number>(INT_MAX))
        return INT_MAX;
    if (n <= static_cast<lua_Number>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(n);
}

} // namespace

CResScript::~CResScript() {
    Close();
}

void CResScript::Close() {
    if (m_L != nullptr)
        lua_close(m_L);
    m_L = nullptr;
}

bool CResScript::LoadChunk(const char* data, size_t size) {
    Close();
    m_L = luaL_newstate();
    if (m_L == nullptr)
        return false;
    if (data == nullptr)
        size = 0;
    // Through the engine's loader, which also takes the chunks compiled for the
    // original 32-bit platform.
    if (tessel::LoadLuaChunk(m_L, data != nullptr ? data : "", size, "res") != 0 ||
        lua_pcall(m_L, 0, LUA_MULTRET, 0) != 0)
        lua_settop(m_L, 0); // drop the error message; the globals set so far stay
    return true;
}

bool CResScript::OpenGlobalTable(const char* name) {
    if (m_L == nullptr || name == nullptr || !lua_checkstack(m_L, 1))
        return false;
    lua_getglobal(m_L, name);
    if (lua_isnil(m_L, -1)) {
        lua_pop(m_L, 1);
        return false;
    }
    return true;
}

bool CResScript::OpenField(const char* name) {
    // A field of anything but a table would raise a Lua error outside any
    // protected call, which ends the process.
    if (m_L == nullptr || name == nullptr || !lua_istable(m_L, -1) || !lua_checkstack(m_L, 1))
        return false;
    lua_getfield(m_L, -1, name);
    if (lua_isnil(m_L, -1)) {
        lua_pop(m_L, 1);
        return false;
    }
    return true;
}

int CResScript::GetIntField(const char* name, int def) {
    if (!OpenField(name))
        return def;
    int value = lua_isnumber(m_L, -1) ? NumberToInt(lua_tonumber(m_L, -1)) : def;
    lua_pop(m_L, 1);
    return value;
}

std::string CResScript::GetStringField(const char* name, const char* def) {
    std::string value = def != nullptr ? def : "";
    if (!OpenField(name))
        return value;
    if (lua_type(m_L, -1) == LUA_TSTRING || lua_type(m_L, -1) == LUA_TNUMBER) {
        // lua_tolstring turns a number into text in place; it is popped anyway.
        size_t size = 0;
        const char* text = lua_tolstring(m_L, -1, &size);
        value.assign(text, size);
    }
    lua_pop(m_L, 1);
    return value;
}

void CResScript::Pop() {
    if (m_L != nullptr && lua_gettop(m_L) > 0)
        lua_pop(m_L, 1);
}

bool CResScript::FirstEntry(const char* name) {
    if (m_L == nullptr || name == nullptr || !lua_checkstack(m_L, 3))
        return false;
    lua_getglobal(m_L, name);
    if (!lua_istable(m_L, -1)) {
        lua_pop(m_L, 1);
        return false;
    }
    lua_pushnil(m_L);
    if (lua_next(m_L, -2) != 0)
        return true;
    lua_pop(m_L, 1); // lua_next took the key; the table goes as well
    return false;
}

bool CResScript::NextEntry() {
    // The walk leaves table, key, value on top; anything else there is not a
    // walk, and lua_next on it would raise an error outside a protected call.
    if (m_L == nullptr || lua_gettop(m_L) < 3 || !lua_istable(m_L, -3))
        return false;
    lua_pop(m_L, 1);
    if (lua_next(m_L, -2) != 0)
        return true;
    lua_pop(m_L, 1);
    return false;
}

char* CResScript::ParseRect(char* text, CTQRect& rect) {
    char* cursor = text;
    float numbers[4];
    for (float& number : numbers) {
        const char* token = NextToken(&cursor);
        if (token == nullptr)
            return nullptr;
        number = ReadNumber(token);
    }
    rect.Set(numbers[0], numbers[1], numbers[0] + numbers[2], numbers[1] + numbers[3]);
    return NextToken(&cursor);
}
