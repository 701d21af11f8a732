#include <lua.hpp>

#include "gui/GUIHtmlView.h"
#include "gui/lua/GuiLua.h"

// "TQGUI.CBX": the HTML view. Functions of the widget take only handles of
// live HTML views; any other handle is no element.

namespace tessel::gui::lua {

namespace htmlview_table {
namespace {

int RESAddHtmlView(lua_State* L) {
    Args a(L, 3);
    return PushHandle(L, CreateWidget(a, EGUIK_HTML_VIEW, true, 0, 1, 2, GUICreateArgs{}), "GUIHtmlView");
}

int SetImage(lua_State* L) {
    Args a(L, 2);
    if (auto* v = Widget<CGUIHtmlView>(a, 0, CGUIHtmlView::kTypeName))
        v->SetImage(a.Texture(1));
    return 0;
}

const Function kFunctions[] = {
    {"RESAddHtmlView", &RESAddHtmlView},
    {"SetImage", &SetImage},
};

} // namespace
} // namespace htmlview_table

void RegisterHtmlViewTable(lua_State* L) {
    SetFunctions(L, htmlview_table::kFunctions, std::size(htmlview_table::kFunctions));
}

} // namespace tessel::gui::lua
