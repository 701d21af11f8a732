/*
 * Gives Lua scripts their functions for the tab control. Apart from creation, they resolve
 * argument 0 through Tabs, pass the tab's place on as given and leave the judging of its range to
 * the widget. Most changes answer with the widget's own success flag, while AddTab and SetTabText
 * return nothing.
 */
#include <lua.hpp>

#include "gui/GUITabControl.h"
#include "gui/lua/GuiLua.h"

// "TQGUI.TBCL": the tab control. Tabs are named by their place (from 0).

namespace tessel::gui::lua {

namespace tabcontrol_table {
namespace {

CGUITabControl* Tabs(const Args& a, int i) {
    return Widget<CGUITabControl>(a, i, CGUITabControl::kTypeName);
}

int RESAddTabControl(lua_State* L) {
    Args a(L, 4);
    // The type is examined before the value because Lua counts every number as true, 0 included.
    // Asking for a boolean first could not tell direction 0 from direction 1. A numeric string has
    // the type string, so it takes the boolean branch.
    GUICreateArgs args;
    // A number is the direction itself (1 stacked); true also means stacked.
    if (lua_type(L, a.Index(3)) == LUA_TNUMBER)
        args.flag2 = a.Int(3);
    else
        args.flag2 = a.Bool(3) ? 1 : 0;
    return PushHandle(L, CreateWidget(a, EGUIK_TAB_CONTROL, true, 0, 1, 2, args), "GUITabControl");
}

int SetActiveTab(lua_State* L) {
    Args a(L, 2);
    CGUITabControl* e = Tabs(a, 0);
    return PushBool(L, e != nullptr && e->SetActiveTab(a.Int(1)));
}

int GetActiveTab(lua_State* L) {
    Args a(L, 1);
    CGUITabControl* e = Tabs(a, 0);
    // A handle that is no tab control also answers 0, which is the place of the first tab as well.
    return PushInt(L, e != nullptr ? e->GetActiveTab() : 0);
}

int GetTabCount(lua_State* L) {
    Args a(L, 1);
    CGUITabControl* e = Tabs(a, 0);
    return PushInt(L, e != nullptr ? e->GetTabCount() : 0);
}

int AddTab(lua_State* L) {
    Args a(L, 5);
    // Neither the text nor the child element is required: a missing text becomes an empty label,
    // and an element that does not resolve is passed on as null. The tab is added in both cases.
    if (CGUITabControl* e = Tabs(a, 0))
        e->AddTab(a.Int(1), a.Text(2) != nullptr ? a.Wide(2) : std::u16string(), Element(a, 3), a.Bool(4));
    return 0;
}

int SetChildWindow(lua_State* L) {
    Args a(L, 4);
    CGUITabControl* e = Tabs(a, 0);
    // False covers a bad handle and a refusal by the widget. The child is passed on without a
    // test, so a null element reaches the widget.
    return PushBool(L, e != nullptr && e->SetChildWindow(a.Int(1), Element(a, 2), a.Bool(3)));
}

int SetEnableTab(lua_State* L) {
    Args a(L, 3);
    CGUITabControl* e = Tabs(a, 0);
    return PushBool(L, e != nullptr && e->SetEnableTab(a.Int(1), a.Bool(2)));
}

int IsEnabledTab(lua_State* L) {
    Args a(L, 2);
    CGUITabControl* e = Tabs(a, 0);
    // A handle that is no tab control answers false, the same as a disabled tab.
    return PushBool(L, e != nullptr && e->IsEnabledTab(a.Int(1)));
}

int SetTabText(lua_State* L) {
    Args a(L, 3);
    // Unlike in AddTab, a missing text is not taken as an empty one here: the label stays as it
    // is.
    if (CGUITabControl* e = Tabs(a, 0); e != nullptr && a.Text(2) != nullptr)
        e->SetTabText(a.Int(1), a.Wide(2));
    return 0;
}

int SetVisibleTab(lua_State* L) {
    Args a(L, 3);
    CGUITabControl* e = Tabs(a, 0);
    return PushBool(L, e != nullptr && e->SetVisibleTab(a.Int(1), a.Bool(2)));
}

int IsVisibleTab(lua_State* L) {
    Args a(L, 2);
    CGUITabControl* e = Tabs(a, 0);
    return PushBool(L, e != nullptr && e->IsVisibleTab(a.Int(1)));
}

const Function kFunctions[] = {
    {"RESAddTabControl", &RESAddTabControl},
    {"SetActiveTab", &SetActiveTab},
    {"GetActiveTab", &GetActiveTab},
    {"GetTabCount", &GetTabCount},
    {"AddTab", &AddTab},
    {"SetChildWindow", &SetChildWindow},
    {"SetEnableTab", &SetEnableTab},
    {"IsEnabledTab", &IsEnabledTab},
    {"SetTabText", &SetTabText},
    {"SetVisibleTab", &SetVisibleTab},
    {"IsVisibleTab", &IsVisibleTab},
};

} // namespace
} // namespace tabcontrol_table

void RegisterTabControlTable(lua_State* L) {
    SetFunctions(L, tabcontrol_table::kFunctions, std::size(tabcontrol_table::kFunctions));
}

} // namespace tessel::gui::lua
