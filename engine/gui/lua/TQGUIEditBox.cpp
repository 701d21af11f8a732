/*
 * Lets scripts create and drive a one-line edit box. Each widget function reads its arguments
 * through Args, resolves argument 0 with Box and forwards the rest to the matching CGUIEditBox
 * member, doing nothing when Box gives null. The functions hold no state of their own, and
 * RegisterEditBoxTable publishes them under the names in kFunctions.
 */
#include <lua.hpp>

#include "gui/GUIEditBox.h"
#include "gui/lua/GuiLua.h"

// "TQGUI.EBX": the one-line edit box. Functions of the widget take only
// handles of live edit boxes; any other handle is no element. There is no
// getter of the box's own: scripts read its text through TQGUI.ELEM.GetText.

namespace tessel::gui::lua {

namespace editbox_table {
namespace {

CGUIEditBox* Box(const Args& a, int i) {
    return Widget<CGUIEditBox>(a, i, CGUIEditBox::kTypeName);
}

int RESAddEditBox(lua_State* L) {
    Args a(L, 3);
    return PushHandle(L, CreateWidget(a, EGUIK_EDIT_BOX, true, 0, 1, 2, GUICreateArgs{}), "GUIEditBox");
}

// The result of RectArg is ignored, so the zeros set before it are what a call without a rectangle
// gets: a box of 0 by 0. Argument 2 is the rectangle here, which is why CreateWidget is given -1
// where RESAddEditBox gives 2.
int DYTADDEditBox(lua_State* L) {
    Args a(L, 3);
    GUICreateArgs args;
    args.rect = CTQRect(0.0f, 0.0f, 0.0f, 0.0f);
    RectArg(a, 2, args.rect);
    return PushHandle(L, CreateWidget(a, EGUIK_EDIT_BOX, false, 0, 1, -1, args), "GUIEditBox");
}

// The member to call is a template argument, not a runtime one, so each instantiation is a plain
// function whose address fits the Lua table. It serves the setters that take a single bool.
template <void (CGUIEditBox::*Set)(bool)> int Flag(lua_State* L) {
    Args a(L, 2);
    if (CGUIEditBox* e = Box(a, 0))
        (e->*Set)(a.Bool(1));
    return 0;
}

int Clear(lua_State* L) {
    Args a(L, 1);
    if (CGUIEditBox* e = Box(a, 0))
        e->Clear();
    return 0;
}

int SetLimit(lua_State* L) {
    Args a(L, 2);
    if (CGUIEditBox* e = Box(a, 0))
        e->SetLimit(a.Int(1));
    return 0;
}

int InsertText(lua_State* L) {
    Args a(L, 2);
    if (CGUIEditBox* e = Box(a, 0); e != nullptr && a.Text(1) != nullptr)
        e->InsertText(a.Wide(1));
    return 0;
}

// Nil is ignored and leaves the present text; it does not count as empty text.
int SetText(lua_State* L) {
    Args a(L, 2);
    if (CGUIEditBox* e = Box(a, 0); e != nullptr && a.Text(1) != nullptr)
        e->SetText(a.Wide(1));
    return 0;
}

// Stays outside Flag because the member takes a number besides the bool.
int SetFloatOnly(lua_State* L) {
    Args a(L, 3);
    if (CGUIEditBox* e = Box(a, 0))
        e->SetFloatOnly(a.Bool(1), a.Int(2));
    return 0;
}

int SetCurPos(lua_State* L) {
    Args a(L, 2);
    if (CGUIEditBox* e = Box(a, 0))
        e->SetCurPos(a.Int(1));
    return 0;
}

// The length of the text serves as the position: a box holding "abc" is sent SetCurPos(3), an
// empty one SetCurPos(0).
int SetCurEndPos(lua_State* L) {
    Args a(L, 1);
    if (CGUIEditBox* e = Box(a, 0))
        e->SetCurPos(static_cast<int>(e->GetText().size()));
    return 0;
}

const Function kFunctions[] = {
    {"RESAddEditBox", &RESAddEditBox},
    {"DYTADDEditBox", &DYTADDEditBox},
    {"Clear", &Clear},
    {"SetLimit", &SetLimit},
    {"SetPasswordMode", &Flag<&CGUIEditBox::SetPasswordMode>},
    {"InsertText", &InsertText},
    {"SetReadOnly", &Flag<&CGUIEditBox::SetReadOnly>},
    {"SetText", &SetText},
    {"SetNumberOnly", &Flag<&CGUIEditBox::SetNumberOnly>},
    {"SetFloatOnly", &SetFloatOnly},
    {"SetCurPos", &SetCurPos},
    {"SetCurEndPos", &SetCurEndPos},
};

} // namespace
} // namespace editbox_table

void RegisterEditBoxTable(lua_State* L) {
    SetFunctions(L, editbox_table::kFunctions, std::size(editbox_table::kFunctions));
}

} // namespace tessel::gui::lua
