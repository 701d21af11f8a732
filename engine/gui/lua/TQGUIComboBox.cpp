/*
 * Exposes the combo box to Lua as a set of C functions, one for each script name in kFunctions,
 * which RegisterComboBoxTable hands to SetFunctions. A call wraps the Lua stack in Args, lets
 * Combo turn argument 0 into a widget pointer, and touches the widget only when that pointer is
 * not null. Otherwise setters do nothing, while getters fall back to 0, an empty string or no
 * result at all.
 */
#include <lua.hpp>

#include "gui/GUIButton.h"
#include "gui/GUIComboBox.h"
#include "gui/GUIStaticText.h"
#include "gui/lua/GuiLua.h"
#include "platform/Text.h"

// "TQGUI.CBBX": the combo box. Items are named by their place (from 0).

namespace tessel::gui::lua {

namespace combobox_table {
namespace {

CGUIComboBox* Combo(const Args& a, int i) {
    return Widget<CGUIComboBox>(a, i, CGUIComboBox::kTypeName);
}

// lua_pushstring makes its own copy, so the converted temporary may end with the statement. It
// stops at the first zero byte.
int PushText(lua_State* L, const std::u16string& text) {
    lua_pushstring(L, platform::WideToAnsi(text).c_str());
    return 1;
}

// Argument 3 has to be in args before CreateWidget runs, because the creation values travel in
// that struct.
int RESAddComboBox(lua_State* L) {
    Args a(L, 4);
    GUICreateArgs args;
    args.flag = a.Bool(3);
    return PushHandle(L, CreateWidget(a, EGUIK_COMBO_BOX, true, 0, 1, 2, args), "GUIComboBox");
}

// A nil text adds no item, not an empty one.
int AddString(lua_State* L) {
    Args a(L, 2);
    if (CGUIComboBox* e = Combo(a, 0); e != nullptr && a.Text(1) != nullptr)
        e->AddString(a.Wide(1));
    return 0;
}

// The fallback 0 is also the place of the first item; GetListSize is the call that tells a missing
// combo box from a live one.
int GetSelIndex(lua_State* L) {
    Args a(L, 1);
    CGUIComboBox* e = Combo(a, 0);
    return PushInt(L, e != nullptr ? e->GetSelIndex() : 0);
}

int SetSelIndex(lua_State* L) {
    Args a(L, 2);
    if (CGUIComboBox* e = Combo(a, 0))
        e->SetSelIndex(a.Int(1));
    return 0;
}

int GetString(lua_State* L) {
    Args a(L, 2);
    CGUIComboBox* e = Combo(a, 0);
    return PushText(L, e != nullptr ? e->GetString(a.Int(1)) : std::u16string());
}

int GetSelString(lua_State* L) {
    Args a(L, 1);
    CGUIComboBox* e = Combo(a, 0);
    return PushText(L, e != nullptr ? e->GetSelString() : std::u16string());
}

// Both colours must be readable before the widget is touched, so an item never gets one new colour
// and keeps the other.
int SetItemColor(lua_State* L) {
    Args a(L, 4);
    CTQColor color, highlight;
    if (CGUIComboBox* e = Combo(a, 0); e != nullptr && ColorArg(a, 2, color) && ColorArg(a, 3, highlight))
        e->SetItemColor(a.Int(1), color, highlight);
    return 0;
}

int Clear(lua_State* L) {
    Args a(L, 1);
    if (CGUIComboBox* e = Combo(a, 0))
        e->Clear();
    return 0;
}

// Scripts test this one's result against nil: without a combo box it answers nothing.
int GetListSize(lua_State* L) {
    Args a(L, 1);
    CGUIComboBox* e = Combo(a, 0);
    return e != nullptr ? PushInt(L, e->GetListSize()) : 0;
}

// The 0 in the last branch is the count of Lua results, not a number for the script, which
// therefore sees nil.
int GetStaticText(lua_State* L) {
    Args a(L, 1);
    CGUIComboBox* e = Combo(a, 0);
    return e != nullptr ? PushHandle(L, e->GetStaticText(), "GUIStaticText") : 0;
}

int GetArrowBtn(lua_State* L) {
    Args a(L, 1);
    CGUIComboBox* e = Combo(a, 0);
    return e != nullptr ? PushHandle(L, e->GetArrowBtn(), "GUIButton") : 0;
}

const Function kFunctions[] = {
    {"RESAddComboBox", &RESAddComboBox}, {"AddString", &AddString},
    {"GetSelIndex", &GetSelIndex},       {"SetSelIndex", &SetSelIndex},
    {"GetString", &GetString},           {"GetSelString", &GetSelString},
    {"SetItemColor", &SetItemColor},     {"Clear", &Clear},
    {"GetListSize", &GetListSize},       {"GetStaticText", &GetStaticText},
    {"GetArrowBtn", &GetArrowBtn},
};

} // namespace
} // namespace combobox_table

void RegisterComboBoxTable(lua_State* L) {
    SetFunctions(L, combobox_table::kFunctions, std::size(combobox_table::kFunctions));
}

} // namespace tessel::gui::lua
