/*
 * Connects scripts with the GUI environment as a whole: its root and focused elements, its skin
 * scripts and its fonts. Functions that need the environment fetch it through Environment() on
 * each call and test it for null, so they can be called before it exists. Elements travel as
 * handles, while a skin script travels as a number that CreateSkinScript gives out and that
 * SetSkinScript and RemoveSkinScript look up again before use.
 */
#include <lua.hpp>

#include "core/EngineInstance.h"
#include "gui/lua/GuiLua.h"
#include "tessel/core/ITQEngine.h"
#include "tessel/gui/IGUIElement.h"
#include "tessel/gui/IGUIEnvironment.h"
#include "tessel/gui/IGUIFont.h"
#include "tessel/resources/TQScriptFile.h"

// "TQGUI.ENV": focus, skin scripts and fonts of the engine's GUI environment.
// Skin scripts cross as their addresses; an address is only ever taken back
// when the environment holds a script there.

namespace tessel::gui::lua {

namespace env_table {
namespace {

// The nil is pushed and counted, so the script receives one result, unlike the functions here that
// return 0 and give none.
int GetVideoDriver(lua_State* L) {
    // Scripts reach the engine through "TQEngine"; this answers nil.
    lua_pushnil(L);
    return 1;
}

int GetRootGUIElement(lua_State* L) {
    IGUIEnvironment* env = Environment();
    return env != nullptr ? PushOwnHandle(L, env->GetRootGUIElement()) : 0;
}

// False has three causes: no environment, no live element, or the environment's own refusal.
int SetFocus(lua_State* L) {
    Args a(L, 1);
    IGUIEnvironment* env = Environment();
    IGUIElement* e = Element(a, 0);
    return PushBool(L, env != nullptr && e != nullptr && env->SetFocus(e));
}

int GetFocus(lua_State* L) {
    IGUIEnvironment* env = Environment();
    return env != nullptr ? PushOwnHandle(L, env->GetFocus()) : 0;
}

int RemoveFocus(lua_State* L) {
    Args a(L, 1);
    IGUIEnvironment* env = Environment();
    IGUIElement* e = Element(a, 0);
    return PushBool(L, env != nullptr && e != nullptr && env->RemoveFocus(e));
}

int IsFocus(lua_State* L) {
    Args a(L, 1);
    IGUIEnvironment* env = Environment();
    IGUIElement* e = Element(a, 0);
    return PushBool(L, env != nullptr && e != nullptr && env->IsFocus(e));
}

// Lua numbers are doubles here, which hold whole numbers exactly up to 2^53, so an address below
// that comes back unchanged. A null pointer becomes 0, the value SetSkinScript and
// RemoveSkinScript turn away.
double Address(const void* p) {
    return static_cast<double>(reinterpret_cast<uintptr_t>(p));
}

// A nil name gives no result, while a missing environment or engine, or a script that could not be
// made, gives 0.
int CreateSkinScript(lua_State* L) {
    Args a(L, 2);
    if (a.Text(0) == nullptr)
        return 0;
    IGUIEnvironment* env = Environment();
    ITQEngine* engine = tessel::GetEngine();
    if (env == nullptr || engine == nullptr)
        return PushInt(L, 0);
    std::u16string name = a.Wide(0);
    // Any number other than SCRIPTFILE_LIST is taken as SCRIPTFILE_CHUNK, so only these two modes
    // reach the environment.
    SCRIPTFILE_MODE mode = a.Int(1) == SCRIPTFILE_LIST ? SCRIPTFILE_LIST : SCRIPTFILE_CHUNK;
    void* data = nullptr;
    unsigned size = 0;
    CTQScriptFile* script = nullptr;
    // The engine's packet files are tried first and their bytes passed on under the same name. If
    // the load fails or yields no data, the environment is given only the name and mode.
    if (engine->PacketLoadFile(name.c_str(), &data, &size) && data != nullptr)
        script = env->CreateSkinScript(name.c_str(), static_cast<const char*>(data), size, mode);
    else
        script = env->CreateSkinScript(name.c_str(), mode);
    return PushInt(L, Address(script));
}

int SetSkinScript(lua_State* L) {
    Args a(L, 1);
    IGUIEnvironment* env = Environment();
    uintptr_t address = a.Handle(0);
    if (env == nullptr || address == 0)
        return 0;
    // Only a script the environment holds; any other number is no script.
    CTQScriptFile* script = env->FindSkinScript(address);
    if (script == nullptr)
        return 0;
    // The number returned is the address of whatever script the environment's SetSkinScript
    // answers with, or 0 if that is null.
    return PushInt(L, Address(env->SetSkinScript(script)));
}

// Always answers a bool: an address of 0 or one the environment does not hold gives false, without
// a removal being tried.
int RemoveSkinScript(lua_State* L) {
    Args a(L, 1);
    IGUIEnvironment* env = Environment();
    uintptr_t address = a.Handle(0);
    if (env == nullptr || address == 0)
        return PushBool(L, false);
    CTQScriptFile* script = env->FindSkinScript(address);
    return PushBool(L, script != nullptr && env->RemoveSkinScript(script));
}

int SetSkinScriptEnvVar(lua_State* L) {
    Args a(L, 2);
    IGUIEnvironment* env = Environment();
    if (env != nullptr && a.Text(0) != nullptr && a.Text(1) != nullptr)
        env->SetSkinScriptEnvVar(a.Text(0), a.Text(1));
    return 0;
}

int RESAddFont(lua_State*) {
    return 0;
}

// Only the font name is required. The colour is applied afterwards, and only if a font was
// returned and argument 4 can be read as a colour.
int DYTAddFont(lua_State* L) {
    Args a(L, 5);
    IGUIEnvironment* env = Environment();
    if (env == nullptr || a.Text(0) == nullptr)
        return 0;
    std::u16string name = a.Wide(0);
    std::u16string face = a.Wide(1);
    IGUIFont* font = env->AddFont(name.c_str(), face.c_str(), a.Int(2), a.Bool(3), false, false);
    CTQColor color;
    if (font != nullptr && ColorArg(a, 4, color))
        font->SetColor(color);
    return 0;
}

const Function kFunctions[] = {
    {"GetVideoDriver", &GetVideoDriver},
    {"GetRootGUIElement", &GetRootGUIElement},
    {"SetFocus", &SetFocus},
    {"GetFocus", &GetFocus},
    {"RemoveFocus", &RemoveFocus},
    {"IsFocus", &IsFocus},
    {"CreateSkinScript", &CreateSkinScript},
    {"SetSkinScript", &SetSkinScript},
    {"RemoveSkinScript", &RemoveSkinScript},
    {"SetSkinScriptEnvVar", &SetSkinScriptEnvVar},
    {"RESAddFont", &RESAddFont},
    {"DYTAddFont", &DYTAddFont},
};

} // namespace
} // namespace env_table

void RegisterEnvTable(lua_State* L) {
    SetFunctions(L, env_table::kFunctions, std::size(env_table::kFunctions));
}

} // namespace tessel::gui::lua
