#pragma once

#include <lua.hpp>

#include "gui/lua/GuiLua.h"

// The item functions the icon list and the list window tables share; List is
// the widget class, whose type name the handle must carry.
namespace tessel::gui::lua::list_items {

template <class List> List* Target(const Args& a) {
    return Widget<List>(a, 0, List::kTypeName);
}

template <class List> int AddItem(lua_State* L) {
    Args a(L, 2);
    List* e = Target<List>(a);
    IGUIElement* item = Element(a, 1);
    if (e != nullptr && item != nullptr)
        e->AddItem(item);
    return 0;
}

template <class List> int GetItem(lua_State* L) {
    Args a(L, 2);
    List* e = Target<List>(a);
    return e != nullptr ? PushOwnHandle(L, e->GetItem(a.Int(1))) : 0;
}

template <class List> int DeleteItem(lua_State* L) {
    Args a(L, 2);
    List* e = Target<List>(a);
    return PushBool(L, e != nullptr && e->DeleteItem(a.Int(1)));
}

template <class List> int DeleteAllItem(lua_State* L) {
    Args a(L, 1);
    if (List* e = Target<List>(a))
        e->DeleteAllItem();
    return 0;
}

} // namespace tessel::gui::lua::list_items
