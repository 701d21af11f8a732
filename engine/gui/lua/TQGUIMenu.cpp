/*
 * Gives Lua scripts their functions for the context menu: two ways to create one, and setters that
 * resolve argument 0 through Menu and do nothing when it is not a live menu. The setters return no
 * values, so a script cannot see whether a call took effect.
 */
#include <lua.hpp>

#include "gui/GUIContextMenu.h"
#include "gui/lua/GuiLua.h"

// "TQGUI.MENU": the context menu. The skin-table creation answers the type
// text "GUIMenu", the explicit one the menu's own type; scripts rely on both.

namespace tessel::gui::lua {

namespace menu_table {
namespace {

CGUIContextMenu* Menu(const Args& a, int i) {
    return Widget<CGUIContextMenu>(a, i, CGUIContextMenu::kTypeName);
}

int RESAddMenu(lua_State* L) {
    Args a(L, 3);
    return PushHandle(L, CreateWidget(a, EGUIK_CONTEXT_MENU, true, 0, 1, 2, GUICreateArgs{}), "GUIMenu");
}

int DYTAddMenu(lua_State* L) {
    Args a(L, 3);
    GUICreateArgs args;
    // The rectangle starts empty and stays so if the script gives none, because RectArg's result
    // is not tested.
    args.rect = CTQRect(0.0f, 0.0f, 0.0f, 0.0f);
    RectArg(a, 2, args.rect);
    // Here false and -1 replace the true and 2 of RESAddMenu: no argument position holds a skin
    // table, and the rectangle in args is used instead.
    return PushHandle(L, CreateWidget(a, EGUIK_CONTEXT_MENU, false, 0, 1, -1, args), "GUIContextMenu");
}

int SetEnabledItem(lua_State* L) {
    Args a(L, 3);
    if (CGUIContextMenu* e = Menu(a, 0))
        e->SetEnabledItem(a.Int(1), a.Bool(2));
    return 0;
}

int AddItem(lua_State* L) {
    Args a(L, 2);
    if (CGUIContextMenu* e = Menu(a, 0); e != nullptr && a.Text(1) != nullptr)
        e->AddItem(a.Wide(1));
    return 0;
}

int SetItemHeight(lua_State* L) {
    Args a(L, 2);
    if (CGUIContextMenu* e = Menu(a, 0))
        e->SetItemHeight(Coord(a, 1));
    return 0;
}

const Function kFunctions[] = {
    {"RESAddMenu", &RESAddMenu}, {"DYTAddMenu", &DYTAddMenu},       {"SetEnabledItem", &SetEnabledItem},
    {"AddItem", &AddItem},       {"SetItemHeight", &SetItemHeight},
};

} // namespace
} // namespace menu_table

void RegisterMenuTable(lua_State* L) {
    SetFunctions(L, menu_table::kFunctions, std::size(menu_table::kFunctions));
}

} // namespace tessel::gui::lua
