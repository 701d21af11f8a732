#include <lua.hpp>

#include "gui/lua/GuiLua.h"

// "TQGUI.STBR": the scroll tool bar, which scripts only create.

namespace tessel::gui::lua {

namespace scrolltoolbar_table {
namespace {

int RESAddScrollToolBar(lua_State* L) {
    Args a(L, 3);
    return PushHandle(L, CreateWidget(a, EGUIK_SCROLL_TOOL_BAR, true, 0, 1, 2, GUICreateArgs{}),
                      "GUIScrollToolBar");
}

const Function kFunctions[] = {
    {"RESAddScrollToolBar", &RESAddScrollToolBar},
};

} // namespace
} // namespace scrolltoolbar_table

void RegisterScrollToolBarTable(lua_State* L) {
    SetFunctions(L, scrolltoolbar_table::kFunctions, std::size(scrolltoolbar_table::kFunctions));
}

} // namespace tessel::gui::lua
