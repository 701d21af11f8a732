#include <lua.hpp>

#include "gui/GUIListWindow.h"
#include "gui/lua/GuiLua.h"
#include "gui/lua/ListItemsLua.h"

// "TQGUI.LTWN": the list window. Its creation handle says "GUIListWindow";
// the handles the window makes of itself carry its type name, "CGUIListWindow".

namespace tessel::gui::lua {

namespace listwindow_table {
namespace {

int RESAddListWindow(lua_State* L) {
    Args a(L, 3);
    return PushHandle(L, CreateWidget(a, EGUIK_LIST_WINDOW, true, 0, 1, 2, GUICreateArgs{}), "GUIListWindow");
}

const Function kFunctions[] = {
    {"RESAddListWindow", &RESAddListWindow},
    {"AddItem", &list_items::AddItem<CGUIListWindow>},
    {"GetItem", &list_items::GetItem<CGUIListWindow>},
    {"DeleteItem", &list_items::DeleteItem<CGUIListWindow>},
    {"DeleteAllItem", &list_items::DeleteAllItem<CGUIListWindow>},
};

} // namespace
} // namespace listwindow_table

void RegisterListWindowTable(lua_State* L) {
    SetFunctions(L, listwindow_table::kFunctions, std::size(listwindow_table::kFunctions));
}

} // namespace tessel::gui::lua
