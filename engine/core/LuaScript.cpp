#include "core/LuaScript.h"

#include <lua.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/Text.h"
#include "tessel/core/IAnimation.h"
#include "tessel/core/ISprite.h"
#include "tessel/core/ITexture.h"
#include "tessel/foundation/TQRect.h"
#include "tessel/resources/TQScriptFile.h"

namespace tessel::lua {

// With 5 values on the stack and a count of 3, m_first is 3. With 1 value and a count of 3 it is
// -1, so arguments 0 and 1 are missing and argument 2 is at index 1. The top is read only here, so
// values pushed later do not shift the arguments.
Args::Args(lua_State* L, int count) : m_lua(L), m_first(lua_gettop(L) - count + 1) {}

bool Args::Present(int i) const {
    int index = Index(i);
    return index != 0 && !lua_isnoneornil(m_lua, index);
}

double Args::Number(int i) const {
    int index = Index(i);
    return index != 0 ? static_cast<double>(lua_tonumber(m_lua, index)) : 0.0;
}

int Args::Int(int i) const {
    // Through the number, so that a large or odd value cannot overflow the cast.
    double v = Number(i);
    // Written as a negated range test so that NaN, which fails both comparisons, also gives 0.
    if (!(v > -2147483648.0 && v < 2147483648.0))
        return 0;
    return static_cast<int>(v);
}

bool Args::Bool(int i) const {
    int index = Index(i);
    return index != 0 && lua_toboolean(m_lua, index) != 0;
}

const char* Args::Text(int i) const {
    int index = Index(i);
    // Lua's own conversion: a number reads as its text.
    if (index == 0 || (lua_type(m_lua, index) != LUA_TSTRING && lua_type(m_lua, index) != LUA_TNUMBER))
        return nullptr;
    // For a number Lua replaces the stack slot by the string. The text belongs to Lua and holds
    // only while the value stays on the stack.
    return lua_tostring(m_lua, index);
}

std::u16string Args::Wide(int i) const {
    const char* text = Text(i);
    return text != nullptr ? platform::AnsiToWide(text) : std::u16string();
}

uintptr_t Args::Handle(int i) const {
    int index = Index(i);
    return index != 0 ? HandleAt(m_lua, index) : 0;
}

float SaneCoord(float v) {
    constexpr float kLimit = 1.0e7f;
    if (!std::isfinite(v))
        return 0.0f;
    return std::clamp(v, -kLimit, kLimit);
}

float Coord(const Args& a, int i) {
    return SaneCoord(a.Float(i));
}

bool RectArg(const Args& a, int i, CTQRect& out) {
    const char* text = a.Text(i);
    if (text == nullptr)
        return false;
    out = CTQRect(0.0f, 0.0f, 0.0f, 0.0f);
    CTQScriptFile::GetRect(text, out);
    out.x1 = SaneCoord(out.x1);
    out.y1 = SaneCoord(out.y1);
    out.x2 = SaneCoord(out.x2);
    out.y2 = SaneCoord(out.y2);
    return true;
}

uintptr_t HandleAt(lua_State* L, int index) {
    switch (lua_type(L, index)) {
    case LUA_TNUMBER:
        return ObjectRegistry::HandleFromNumber(static_cast<double>(lua_tonumber(L, index)));
    case LUA_TTABLE: {
        // A raw read: a handle table with a metatable must not run script code here.
        lua_pushlstring(L, "Pointer", sizeof "Pointer" - 1);
        // The key just pushed moves a relative index by one: a table at -1 is now at -2. Absolute
        // indices and pseudo-indices stay as they are.
        lua_rawget(L, index < 0 && index > LUA_REGISTRYINDEX ? index - 1 : index);
        uintptr_t handle = lua_type(L, -1) == LUA_TNUMBER
                               ? ObjectRegistry::HandleFromNumber(static_cast<double>(lua_tonumber(L, -1)))
                               : 0;
        lua_pop(L, 1);
        return handle;
    }
    default:
        return 0;
    }
}

void PushPointerTable(lua_State* L, const void* address) {
    lua_createtable(L, 0, 1);
    lua_pushstring(L, "Pointer");
    lua_pushnumber(L, static_cast<lua_Number>(reinterpret_cast<uintptr_t>(address)));
    lua_rawset(L, -3);
}

namespace {

struct Resolver {
    const char* type;
    CountedResolver resolve;
};

IReferenceCounted* TextureObject(uintptr_t h) {
    return ObjectRegistry::Find<ITexture>(h, "Texture");
}
IReferenceCounted* SpriteObject(uintptr_t h) {
    return ObjectRegistry::Find<ISprite>(h, "Sprite");
}
IReferenceCounted* AnimationObject(uintptr_t h) {
    return ObjectRegistry::Find<IAnimation>(h, "Animation");
}

// The five type names scripts use; the GUI elements and scene nodes resolve once
// their subsystems say how.
std::vector<Resolver>& Resolvers() {
    static std::vector<Resolver> resolvers = {
        {"Animation", &AnimationObject}, {"Sprite", &SpriteObject}, {"Texture", &TextureObject},
        {"GUIElement", nullptr},         {"SceneNode", nullptr},
    };
    return resolvers;
}

} // namespace

IReferenceCounted* CountedObject(const char* type, uintptr_t handle) {
    if (type == nullptr || handle == 0)
        return nullptr;
    for (const Resolver& r : Resolvers())
        if (std::strcmp(r.type, type) == 0)
            return r.resolve != nullptr ? r.resolve(handle) : nullptr;
    return nullptr;
}

void SetCountedResolver(const char* type, CountedResolver resolver) {
    if (type == nullptr)
        return;
    // Only the resolver of a listed type is replaced; an unknown name adds no entry and is
    // ignored.
    for (Resolver& r : Resolvers())
        if (std::strcmp(r.type, type) == 0) {
            r.resolve = resolver;
            return;
        }
}

} // namespace tessel::lua

namespace tessel {

void ReleaseScriptReferences() {
    // A drop may free other objects of the list (a sprite its texture): each
    // is looked up again before its references go.
    for (const ObjectRegistry::ScriptHeld& held : ObjectRegistry::ScriptHeldObjects()) {
        const auto handle = reinterpret_cast<uintptr_t>(held.object);
        for (uint32_t i = 0; i < held.references; ++i) {
            IReferenceCounted* object = lua::CountedObject(held.type, handle);
            if (object == nullptr || lua::DropScriptReference(object, handle) < 0)
                break;
        }
    }
}

} // namespace tessel
