#include <lua.hpp>

#include "gui/GUIListIcon.h"
#include "gui/lua/GuiLua.h"

// "TQGUI.LTIN": the icon list. Handles of items are made by the items
// themselves; nothing is returned for a missing item.

namespace tessel::gui::lua {

namespace {

CGUIListIcon* Icons(const Args& a, int i) {
    return Widget<CGUIListIcon>(a, i, CGUIListIcon::kTypeName);
}

int RESAddListIcon(lua_State* L) {
    Args a(L, 3);
    return PushHandle(L, CreateWidget(a, EGUIK_LIST_ICON, true, 0, 1, 2, GUICreateArgs{}), "GUIListIcon");
}

int AddItem(lua_State* L) {
    Args a(L, 2);
    CGUIListIcon* e = Icons(a, 0);
    IGUIElement* item = Element(a, 1);
    if (e != nullptr && item != nullptr)
        e->AddItem(item);
    return 0;
}

int GetItem(lua_State* L) {
    Args a(L, 2);
    CGUIListIcon* e = Icons(a, 0);
    return e != nullptr ? PushOwnHandle(L, e->GetItem(a.Int(1))) : 0;
}

int DeleteItem(lua_State* L) {
    Args a(L, 2);
    CGUIListIcon* e = Icons(a, 0);
    return PushBool(L, e != nullptr && e->DeleteItem(a.Int(1)));
}

int DeleteAllItem(lua_State* L) {
    Args a(L, 1);
    if (CGUIListIcon* e = Icons(a, 0))
        e->DeleteAllItem();
    return 0;
}

int GetCount(lua_State* L) {
    Args a(L, 1);
    CGUIListIcon* e = Icons(a, 0);
    return PushInt(L, e != nullptr ? e->GetCount() : 0);
}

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

const Function kFunctions[] = {
    {"RESAddListIcon", &RESAddListIcon},
    {"AddItem", &AddItem},
    {"GetItem", &GetItem},
    {"DeleteItem", &DeleteItem},
    {"DeleteAllItem", &DeleteAllItem},
    {"GetCount", &GetCount},
    {"GetCurItem", &GetCurItem},
    {"GetPrevClick", &GetPrevClick},
};

} // namespace

void RegisterListIconTable(lua_State* L) {
    SetFunctions(L, kFunctions, std::size(kFunctions));
}

} // namespace tessel::gui::lua
