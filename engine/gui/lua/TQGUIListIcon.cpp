/*
 * Lets scripts fill an icon list and ask for its items. Adding, fetching and deleting come from
 * the shared list_items templates, instantiated for CGUIListIcon, while creation, counting and the
 * two click queries are written here. Icons resolves the list handle for the functions written
 * here.
 */
#include <lua.hpp>

#include "gui/GUIListIcon.h"
#include "gui/lua/GuiLua.h"
#include "gui/lua/ListItemsLua.h"

// "TQGUI.LTIN": the icon list. Handles of items are made by the items
// themselves; nothing is returned for a missing item.

namespace tessel::gui::lua {

namespace listicon_table {
namespace {

CGUIListIcon* Icons(const Args& a, int i) {
    return Widget<CGUIListIcon>(a, i, CGUIListIcon::kTypeName);
}

int RESAddListIcon(lua_State* L) {
    Args a(L, 3);
    return PushHandle(L, CreateWidget(a, EGUIK_LIST_ICON, true, 0, 1, 2, GUICreateArgs{}), "GUIListIcon");
}

int GetCount(lua_State* L) {
    Args a(L, 1);
    CGUIListIcon* e = Icons(a, 0);
    return PushInt(L, e != nullptr ? e->GetCount() : 0);
}

// No result covers both a missing list and a list without a current item, so a script cannot tell
// them apart by this call.
int GetCurItem(lua_State* L) {
    Args a(L, 1);
    CGUIListIcon* e = Icons(a, 0);
    return e != nullptr ? PushOwnHandle(L, e->GetCurItem()) : 0;
}

int GetPrevClick(lua_State* L) {
    Args a(L, 1);
    CGUIListIcon* e = Icons(a, 0);
    return e != nullptr ? PushOwnHandle(L, e->GetPrevClick()) : 0;
}

// Changes to a list_items template also reach other lists that instantiate it.
const Function kFunctions[] = {
    {"RESAddListIcon", &RESAddListIcon},
    {"AddItem", &list_items::AddItem<CGUIListIcon>},
    {"GetItem", &list_items::GetItem<CGUIListIcon>},
    {"DeleteItem", &list_items::DeleteItem<CGUIListIcon>},
    {"DeleteAllItem", &list_items::DeleteAllItem<CGUIListIcon>},
    {"GetCount", &GetCount},
    {"GetCurItem", &GetCurItem},
    {"GetPrevClick", &GetPrevClick},
};

} // namespace
} // namespace listicon_table

void RegisterListIconTable(lua_State* L) {
    SetFunctions(L, listicon_table::kFunctions, std::size(listicon_table::kFunctions));
}

} // namespace tessel::gui::lua
