// The WBParticle table: scripts make and steer the main window's particle
// systems by their ids. Every function reads its fixed number of arguments from
// the top of the stack; an id of 0 or less or one not in the list does nothing.
#include <cmath>
#include <lua.hpp>
#include <string>

#include "extras/ExtrasLuaArgs.h"
#include "extras/WBParticle.h"
#include "tessel/core/LuaHost.h"
#include "tessel/resources/TQScriptFile.h"

namespace particle_table {
namespace {

using extraslua::ArgBool;
using extraslua::ArgFloat;
using extraslua::ArgInt;
using extraslua::ArgText;

// The id is argument 0 of `count`, and the caller must use the same `count` for its other
// arguments, since it fixes where they start on the stack. Each function looks its system up again
// because UpdateAll erases a system once it is dead, so a pointer must not be kept between calls.
CWBParticleSystem* ArgSystem(lua_State* L, int count) {
    int id = ArgInt(L, count, 0);
    CWBParticleManager* manager = CWBParticleManager::Current();
    return id > 0 && manager != nullptr ? manager->Find(id) : nullptr;
}

// Without a current manager the answer is -1, the same as for a load that failed. ArgSystem
// refuses -1, so a script may pass the result on unchecked and the later calls do nothing.
int AddPS(lua_State* L) {
    CWBParticleManager* manager = CWBParticleManager::Current();
    int id = manager != nullptr ? manager->AddPS(ArgText(L, 3, 0), ArgText(L, 3, 1), ArgText(L, 3, 2)) : -1;
    lua_pushinteger(L, id);
    return 1;
}

int Fire(lua_State* L) {
    if (CWBParticleSystem* ps = ArgSystem(L, 1))
        ps->Fire();
    return 0;
}

// Positions come as integers.
float ArgPosition(lua_State* L, int count, int i) {
    return static_cast<float>(ArgInt(L, count, i));
}

int FireAt(lua_State* L) {
    if (CWBParticleSystem* ps = ArgSystem(L, 3))
        ps->FireAt(ArgPosition(L, 3, 1), ArgPosition(L, 3, 2));
    return 0;
}

int MoveTo(lua_State* L) {
    if (CWBParticleSystem* ps = ArgSystem(L, 3))
        ps->MoveTo(ArgPosition(L, 3, 1), ArgPosition(L, 3, 2));
    return 0;
}

int SetPos(lua_State* L) {
    if (CWBParticleSystem* ps = ArgSystem(L, 4))
        ps->SetPos(ArgPosition(L, 4, 1), ArgPosition(L, 4, 2), ArgBool(L, 4, 3));
    return 0;
}

// The test is a negated less-than because a comparison with NaN is false, which sends NaN to the 0
// branch; a plain greater-or-equal would let it reach the cast. The cast drops the fraction
// towards zero, so 12.9 gives 12 and -12.9 gives -12.
lua_Integer Truncated(float value) {
    // Locations beyond the integer range (or NaN) answer 0 rather than an
    // out-of-range conversion.
    if (!(std::fabs(value) < 2.0e9f))
        return 0;
    return static_cast<lua_Integer>(value);
}

// Two values are pushed even for an unknown id, so a script can unpack x and y without a check. It
// cannot tell a missing system from one standing at 0, 0.
int GetVecLocation(lua_State* L) {
    CWBParticleSystem* ps = ArgSystem(L, 1);
    lua_pushinteger(L, ps != nullptr ? Truncated(ps->Location().x) : 0);
    lua_pushinteger(L, ps != nullptr ? Truncated(ps->Location().y) : 0);
    return 2;
}

int SetAmount(lua_State* L) {
    if (CWBParticleSystem* ps = ArgSystem(L, 2))
        ps->Params().emission = ArgInt(L, 2, 1);
    return 0;
}

int SetRelative(lua_State* L) {
    if (CWBParticleSystem* ps = ArgSystem(L, 2))
        ps->Params().relative = ArgBool(L, 2, 1);
    return 0;
}

// The member is a template argument, so each instantiation is a plain function that Lua can call
// without an upvalue. The number is stored as read: nothing here checks its range or compares a
// minimum with its maximum.
template <float ParticleParams::*Field> int SetNumber(lua_State* L) {
    if (CWBParticleSystem* ps = ArgSystem(L, 2))
        ps->Params().*Field = ArgFloat(L, 2, 1);
    return 0;
}

// Colour texts "a,r,g,b" through the engine's parser, assigned through the
// packed form.
template <CTQColor ParticleParams::*Field> int SetColour(lua_State* L) {
    CWBParticleSystem* ps = ArgSystem(L, 2);
    const char* text = ArgText(L, 2, 1);
    // A missing system or a missing text leaves the old colour in place.
    if (ps != nullptr && text != nullptr) {
        CTQColor colour;
        CTQScriptFile::GetColor(text, colour);
        ps->Params().*Field = colour;
    }
    return 0;
}

// The compiler accepts any float member in SetNumber, so the match of a script name with its
// member must be kept by hand here.
const luaL_Reg kFunctions[] = {
    {"AddPS", AddPS},
    {"Fire", Fire},
    {"FireAt", FireAt},
    {"MoveTo", MoveTo},
    {"SetPos", SetPos},
    {"GetVecLocation", GetVecLocation},
    {"SetAmount", SetAmount},
    {"SetLifetime", SetNumber<&ParticleParams::lifetime>},
    {"SetParticleLifeMin", SetNumber<&ParticleParams::particleLifeMin>},
    {"SetParticleLifeMax", SetNumber<&ParticleParams::particleLifeMax>},
    {"SetDirection", SetNumber<&ParticleParams::direction>},
    {"SetSpread", SetNumber<&ParticleParams::spread>},
    {"SetRelative", SetRelative},
    {"SetSpeedMin", SetNumber<&ParticleParams::speedMin>},
    {"SetSpeedMax", SetNumber<&ParticleParams::speedMax>},
    {"SetGravityMin", SetNumber<&ParticleParams::gravityMin>},
    {"SetGravityMax", SetNumber<&ParticleParams::gravityMax>},
    {"SetRadialAccelMin", SetNumber<&ParticleParams::radialAccelMin>},
    {"SetRadialAccelMax", SetNumber<&ParticleParams::radialAccelMax>},
    {"SetTangentialAccelMin", SetNumber<&ParticleParams::tangentialAccelMin>},
    {"SetTangentialAccelMax", SetNumber<&ParticleParams::tangentialAccelMax>},
    {"SetSizeStart", SetNumber<&ParticleParams::sizeStart>},
    {"SetSizeEnd", SetNumber<&ParticleParams::sizeEnd>},
    {"SetSizeVar", SetNumber<&ParticleParams::sizeVar>},
    {"SetSpinStart", SetNumber<&ParticleParams::spinStart>},
    {"SetSpinEnd", SetNumber<&ParticleParams::spinEnd>},
    {"SetSpinVar", SetNumber<&ParticleParams::spinVar>},
    {"SetStartColor", SetColour<&ParticleParams::colorStart>},
    {"SetEndColor", SetColour<&ParticleParams::colorEnd>},
    {"SetColorVar", SetNumber<&ParticleParams::colorVar>},
    {"SetAlphaVar", SetNumber<&ParticleParams::alphaVar>},
};

} // namespace
} // namespace particle_table

void RegisterParticleLuaApi(lua_State* L) {
    int top = lua_gettop(L);
    lua_newtable(L);
    for (const luaL_Reg& function : particle_table::kFunctions) {
        lua_pushstring(L, function.name);
        tessel::lua::PushHostFunction(L, function.func);
        lua_settable(L, -3);
    }
    lua_setglobal(L, "WBParticle");
    lua_settop(L, top);
}
