#include <lua.hpp>

#include "gui/GUIListWindow.h"
#include "gui/lua/GuiLua.h"

// "TQGUI.LTWN": the list window. Its creation handle says "GUIListWindow";
// the handles the window makes of itself carry its type name, "CGUIListWindow".

namespace tessel::gui::lua {

namespace {

CGUIListWindow* Canvas(const Args& a, int i) {
    return Widget<CGUIListWindow>(a, i, CGUIListWindow::kTypeName);
}

int RESAddListWindow(lua_State* L) {
    Args a(L, 3);
    return PushHandle(L, CreateWidget(a, EGUIK_LIST_WINDOW, true, 0, 1, 2, GUICreateArgs{}), "GUIListWindow");
}

int AddItem(lua_State* L) {
    Args a(L, 2);
    CGUIListWindow* e = Canvas(a, 0);
    IGUIElement* item = Element(a, 1);
    if (e != nullptr && item != nullptr)
        e->AddItem(item);
    return 0;
}

int GetItem(lua_State* L) {
    Args a(L, 2);
    CGUIListWindow* e = Canvas(a, 0);
    return e != nullptr ? PushOwnHandle(L, e->GetItem(a.Int(1))) : 0;
}

int DeleteItem(lua_State* L) {
    Args a(L, 2);
    CGUIListWindow* e = Canvas(a, 0);
    return PushBool(L, e != nullptr && e->DeleteItem(a.Int(1)));
}

int DeleteAllItem(lua_State* L) {
    Args a(L, 1);
    if (CGUIListWindow* e = Canvas(a, 0))
        e->DeleteAllItem();
    return 0;
}

const Function kFunctions[] = {
    {"RESAddListWindow", &RESAddListWindow},
    {"AddItem", &AddItem},
    {"GetItem", &GetItem},
    {"DeleteItem", &DeleteItem},
    {"DeleteAllItem", &DeleteAllItem},
};

} // namespace

void RegisterListWindowTable(lua_State* L) {
    SetFunctions(L, kFunctions, std::size(kFunctions));
}

} // namespace tessel::gui::lua
