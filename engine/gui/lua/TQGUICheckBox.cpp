#include <lua.hpp>

#include "gui/GUICheckBox.h"
#include "gui/lua/GuiLua.h"

// "TQGUI.CKBX": the check box. Functions of the widget take only handles of
// live check boxes; any other handle is no element.

namespace tessel::gui::lua {

namespace checkbox_table {
namespace {

CGUICheckBox* Box(const Args& a, int i) {
    return Widget<CGUICheckBox>(a, i, CGUICheckBox::kTypeName);
}

int RESAddCheckBox(lua_State* L) {
    Args a(L, 3);
    return PushHandle(L, CreateWidget(a, EGUIK_CHECK_BOX, true, 0, 1, 2, GUICreateArgs{}), "GUICheckBox");
}

int IsChecked(lua_State* L) {
    Args a(L, 1);
    CGUICheckBox* e = Box(a, 0);
    return PushBool(L, e != nullptr && e->IsChecked());
}

int SetChecked(lua_State* L) {
    Args a(L, 2);
    if (CGUICheckBox* e = Box(a, 0))
        e->SetChecked(a.Bool(1));
    return 0;
}

const Function kFunctions[] = {
    {"RESAddCheckBox", &RESAddCheckBox},
    {"IsChecked", &IsChecked},
    {"SetChecked", &SetChecked},
};

} // namespace
} // namespace checkbox_table

void RegisterCheckBoxTable(lua_State* L) {
    SetFunctions(L, checkbox_table::kFunctions, std::size(checkbox_table::kFunctions));
}

} // namespace tessel::gui::lua
