#pragma once

#include <string>

#include "core/LuaScript.h"
#include "tessel/foundation/TQColor.h"
#include "tessel/foundation/TQRect.h"
#include "tessel/foundation/TQSize.h"
#include "tessel/foundation/TQVector.h"
#include "tessel/gui/IGUIElement.h"
#include "tessel/gui/IGUIEnvironment.h"

struct lua_State;
class IGUIEnvironment;

// What the TQGUI tables share. Arguments are read from the top of the stack
// (tessel::lua::Args); element handles are checked against the live-object
// registry, so a forged, stale or mistyped handle reads as no element.
namespace tessel::gui::lua {

using tessel::lua::Args;

// The engine's GUI environment, or null.
IGUIEnvironment* Environment();
// The live element behind argument i, or null.
IGUIElement* Element(const Args& a, int i);
// The element behind argument i when it is a live element of this type name.
template <class T> T* Widget(const Args& a, int i, const char16_t* typeName);
// Pushes a handle {Pointer, Type = type}; nothing for null. Answers the count.
int PushHandle(lua_State* L, IGUIElement* element, const char* type);
// Pushes the element's own handle (its type name); nothing for null.
int PushOwnHandle(lua_State* L, IGUIElement* element);
int PushBool(lua_State* L, bool value);
int PushInt(lua_State* L, double value);
// A colour as a, r, g, b on 0..255 (each channel × 255, truncated).
int PushColor(lua_State* L, const CTQColor& color);

// A coordinate or size argument: a number that is not finite, or beyond any
// screen, is taken as 0 or clamped, so that geometry stays computable.
using tessel::lua::Coord;
using tessel::lua::SaneCoord;

// Structured values from their texts (coordinates made sane as above); false when the argument is no text.
using tessel::lua::RectArg;
bool SizeArg(const Args& a, int i, CTQSize& out);
bool PointArg(const Args& a, int i, CTQVector& out);
bool ColorArg(const Args& a, int i, CTQColor& out);
// The colour rule of a user's text in the multi-line edit box.
TQ_API CTQColor UserTextColor(const char* text);

// The parent argument of a creation function: nil means the root; anything
// else must be a live element (false: a handle that names none creates nothing).
bool ParentOrRoot(const Args& a, int i, IGUIElement*& parent);
// Creates a widget by the environment's factory: from a skin table named by
// argument `tableArg` (fromSkin), or with the given arguments; null when the
// environment, the parent or the table name is missing, or the factory yields nothing.
IGUIElement* CreateWidget(const Args& a, int kind, bool fromSkin, int parentArg, int idArg, int tableArg,
                          GUICreateArgs args);

// The "TQGUI" sub-tables, each registered into the table on top of the stack.
void RegisterEnvTable(lua_State* L);
void RegisterElemTable(lua_State* L);
void RegisterStaticTextTable(lua_State* L);
void RegisterImageTable(lua_State* L);
void RegisterImageListTable(lua_State* L);
void RegisterButtonTable(lua_State* L);
void RegisterCheckBoxTable(lua_State* L);
void RegisterAnimationImageTable(lua_State* L);
void RegisterListIconTable(lua_State* L);
void RegisterListReportTable(lua_State* L);
void RegisterListOfficeTable(lua_State* L);
void RegisterListWindowTable(lua_State* L);
void RegisterEditBoxTable(lua_State* L);
void RegisterMultiLineEditBoxTable(lua_State* L);
void RegisterComboBoxTable(lua_State* L);
void RegisterMenuTable(lua_State* L);
void RegisterTabControlTable(lua_State* L);
void RegisterTreeTable(lua_State* L);
void RegisterWindowTable(lua_State* L);
void RegisterScrollBoardTable(lua_State* L);
void RegisterScrollToolBarTable(lua_State* L);
void RegisterToolBarTable(lua_State* L);
void RegisterContainerTable(lua_State* L);
void RegisterHtmlViewTable(lua_State* L);
void RegisterMultiToolBarTable(lua_State* L);

// Sets t[name] = fn for each entry into the table on top of the stack.
struct Function {
    const char* name;
    int (*fn)(lua_State*);
};
void SetFunctions(lua_State* L, const Function* functions, size_t count);

template <class T> T* Widget(const Args& a, int i, const char16_t* typeName) {
    IGUIElement* e = Element(a, i);
    return e != nullptr && e->GetTypeName() == typeName ? static_cast<T*>(e) : nullptr;
}

} // namespace tessel::gui::lua
