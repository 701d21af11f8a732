/*
 * Builds the global Lua table through which scripts reach the GUI, and holds the helpers shared by
 * the widget bindings. RegisterScriptHandler fills one sub-table per widget kind through the
 * registrars in kWidgetTables, which add their functions with SetFunctions. An element goes out to
 * a script as a small table made by PushHandle and comes back through Element, which has
 * IGUIElement::FromHandle find the object. The Push helpers answer how many values they left on
 * the stack, so a bound function can return their result straight to Lua.
 */
#include <lua.hpp>

#include <algorithm>
#include <cmath>

#include "core/EngineInstance.h"
#include "gui/lua/GuiLua.h"
#include "platform/Text.h"
#include "tessel/core/ITQEngine.h"
#include "tessel/core/LuaHost.h"
#include "tessel/gui/GUIEvents.h"
#include "tessel/gui/IGUIElement.h"
#include "tessel/gui/IGUIEnvironment.h"
#include "tessel/resources/LuaLibraries.h"
#include "tessel/resources/TQScriptFile.h"

// The global "TQGUI": the environment's functions, the event names, the common
// element functions and one table per widget kind; and element handles.

namespace tessel::gui::lua {

IGUIEnvironment* Environment() {
    ITQEngine* engine = tessel::GetEngine();
    return engine != nullptr ? engine->GetGUIEnvironment() : nullptr;
}

IGUIElement* Element(const Args& a, int i) {
    return IGUIElement::FromHandle(a.Handle(i));
}

int PushHandle(lua_State* L, IGUIElement* element, const char* type) {
    if (element == nullptr)
        return 0;
    lua_createtable(L, 0, 2);
    lua_pushstring(L, "Pointer");
    // The address travels as a Lua number. With the usual double, integers up to 2^53 are exact,
    // so a pointer below that comes back unchanged.
    lua_pushnumber(L, static_cast<lua_Number>(reinterpret_cast<uintptr_t>(element)));
    lua_rawset(L, -3);
    lua_pushstring(L, "Type");
    lua_pushstring(L, type);
    lua_rawset(L, -3);
    return 1;
}

int PushOwnHandle(lua_State* L, IGUIElement* element) {
    return element != nullptr && element->PushToLua(L) ? 1 : 0;
}

int PushBool(lua_State* L, bool value) {
    lua_pushboolean(L, value ? 1 : 0);
    return 1;
}

int PushInt(lua_State* L, double value) {
    lua_pushnumber(L, static_cast<lua_Number>(value));
    return 1;
}

int PushColor(lua_State* L, const CTQColor& c) {
    auto channel = [](float v) {
        // Clamped before scaling, so the result stays within 0..255: 1.5 gives 255, -0.2 gives 0,
        // and 0.5 gives 127 (127.5 truncated).
        v = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
        return static_cast<lua_Number>(static_cast<int>(v * 255.0f));
    };
    lua_pushnumber(L, channel(c.a));
    lua_pushnumber(L, channel(c.r));
    lua_pushnumber(L, channel(c.g));
    lua_pushnumber(L, channel(c.b));
    return 4;
}

bool SizeArg(const Args& a, int i, CTQSize& out) {
    const char* text = a.Text(i);
    if (text == nullptr)
        return false;
    // Zeroed before parsing, so a part that the parser does not write reads as 0 and not as the
    // caller's old value.
    out = CTQSize(0.0f, 0.0f);
    CTQScriptFile::GetSize(text, out);
    out.width = SaneCoord(out.width);
    out.height = SaneCoord(out.height);
    return true;
}

bool PointArg(const Args& a, int i, CTQVector& out) {
    const char* text = a.Text(i);
    if (text == nullptr)
        return false;
    out = CTQVector(0.0f, 0.0f);
    CTQScriptFile::GetVector(text, out);
    out.x = SaneCoord(out.x);
    out.y = SaneCoord(out.y);
    return true;
}

bool ColorArg(const Args& a, int i, CTQColor& out) {
    const char* text = a.Text(i);
    if (text == nullptr)
        return false;
    // Unlike the size and point readers, nothing resets `out` first: what the parser leaves alone
    // keeps the caller's colour.
    CTQScriptFile::GetColor(text, out);
    return true;
}

bool ParentOrRoot(const Args& a, int i, IGUIElement*& parent) {
    parent = Element(a, i);
    // Nil gives a null parent and true; a stale handle also gives a null parent, but false, so
    // callers must test the result and not the pointer.
    return parent != nullptr || !a.Present(i);
}

IGUIElement* CreateWidget(const Args& a, int kind, bool fromSkin, int parentArg, int idArg, int tableArg,
                          GUICreateArgs args) {
    IGUIEnvironment* env = Environment();
    IGUIElement* parent = nullptr;
    if (env == nullptr || !ParentOrRoot(a, parentArg, parent))
        return nullptr;
    std::string table;
    if (fromSkin) {
        if (a.Text(tableArg) == nullptr)
            return nullptr;
        // The local string owns the characters args.table points to, so it has to outlive the
        // AddElement call below.
        table = a.Text(tableArg);
        args.table = table.c_str();
    }
    // A negative idArg means the script function takes no id; the element then gets id 0.
    args.id = idArg >= 0 ? a.Int(idArg) : 0;
    args.parent = parent;
    return env->AddElement(static_cast<EGUI_ELEMENT_KIND>(kind), fromSkin, args);
}

void SetFunctions(lua_State* L, const Function* functions, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        lua_pushstring(L, functions[i].name);
        tessel::lua::PushHostFunction(L, functions[i].fn);
        // Takes the name and function off again, so the target table is back on top for the next
        // entry and for the caller.
        lua_rawset(L, -3);
    }
}

namespace {

void RegisterNames(lua_State* L, const char* table, int first, int count) {
    lua_pushstring(L, table);
    lua_createtable(L, 0, count);
    for (int i = 0; i < count; ++i) {
        lua_pushstring(L, tessel::gui::EventName(first + i));
        // The value counts from 0 within this table, whatever `first` is: with first = 12, the
        // name of event 12 maps to 0 and that of event 13 to 1.
        lua_pushinteger(L, i);
        lua_rawset(L, -3);
    }
    lua_rawset(L, -3);
}

using Registrar = void (*)(lua_State*);

// The widget tables in the order scripts expect them; a widget kind's table
// joins here with its class.
struct WidgetTable {
    const char* name;
    Registrar fill;
};
const WidgetTable kWidgetTables[] = {
    {"STX", &RegisterStaticTextTable},     {"IMG", &RegisterImageTable},
    {"IMGLT", &RegisterImageListTable},    {"BTN", &RegisterButtonTable},
    {"CKBX", &RegisterCheckBoxTable},      {"ANIM", &RegisterAnimationImageTable},
    {"LTIN", &RegisterListIconTable},      {"LRT", &RegisterListReportTable},
    {"LOF", &RegisterListOfficeTable},     {"LTWN", &RegisterListWindowTable},
    {"CBBX", &RegisterComboBoxTable},      {"MENU", &RegisterMenuTable},
    {"TBCL", &RegisterTabControlTable},    {"TVN", &RegisterTreeTable},
    {"WIN", &RegisterWindowTable},         {"SBD", &RegisterScrollBoardTable},
    {"EBX", &RegisterEditBoxTable},        {"MEB", &RegisterMultiLineEditBoxTable},
    {"STBR", &RegisterScrollToolBarTable}, {"TB", &RegisterToolBarTable},
    {"CTR", &RegisterContainerTable},      {"CBX", &RegisterHtmlViewTable},
    {"MTB", &RegisterMultiToolBarTable},
};

} // namespace

} // namespace tessel::gui::lua

bool IGUIElement::PushToLua(lua_State* L) {
    if (L == nullptr)
        return false;
    // The converted type name is a temporary that lives until this full expression ends, long
    // enough for PushHandle, where Lua copies the string.
    return tessel::gui::lua::PushHandle(L, this, platform::WideToAnsi(GetTypeName()).c_str()) == 1;
}

void IGUIElement::RegisterScriptHandler(lua_State* L) {
    using namespace tessel::gui::lua;
    if (L == nullptr)
        return;
    tessel::OpenLuaLibraries(L);
    tessel::lua::GuardFinalizers(L);
    int top = lua_gettop(L);
    lua_createtable(L, 0, 4);
    lua_pushstring(L, "ENV");
    lua_newtable(L);
    // The registrar needs the new table on top with its key just below, and must leave the stack
    // that way for the rawset that follows.
    RegisterEnvTable(L);
    lua_rawset(L, -3);
    RegisterNames(L, "MouseEvent", 0, tessel::gui::kMouseEventCount);
    RegisterNames(L, "GUIEvent", 12, tessel::gui::kScriptGuiEventCount);
    lua_pushstring(L, "ELEM");
    lua_newtable(L);
    RegisterElemTable(L);
    lua_rawset(L, -3);
    for (const WidgetTable& t : kWidgetTables) {
        lua_pushstring(L, t.name);
        lua_newtable(L);
        t.fill(L);
        lua_rawset(L, -3);
    }
    lua_setglobal(L, "TQGUI");
    // lua_setglobal pops whatever is on top, so it may run only when a handle was really pushed.
    if (PushToLua(L))
        lua_setglobal(L, "TQGUI_Handler");
    lua_settop(L, top);
}
