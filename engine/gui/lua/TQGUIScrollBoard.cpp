/*
 * Gives Lua scripts their functions for the scroll board. Functions other than the creation one
 * resolve argument 0 through Board and do nothing when it is no live board. Methods of the same
 * shape share a template, AddLine for those that take a text and a colour and Action for those
 * without arguments, and the table at the end picks the method for each script name.
 */
#include <lua.hpp>

#include "gui/GUIScrollBoard.h"
#include "gui/lua/GuiLua.h"

// "TQGUI.SBD": the scroll board. Functions of the widget take only handles of
// live scroll boards; any other handle is no element.

namespace tessel::gui::lua {

namespace scrollboard_table {
namespace {

CGUIScrollBoard* Board(const Args& a, int i) {
    return Widget<CGUIScrollBoard>(a, i, CGUIScrollBoard::kTypeName);
}

int RESAddScrollBoard(lua_State* L) {
    Args a(L, 3);
    return PushHandle(L, CreateWidget(a, EGUIK_SCROLL_BOARD, true, 0, 1, 2, GUICreateArgs{}),
                      "GUIScrollBoard");
}

// A line: its text, and its colour (opaque black without a colour text).
template <void (CGUIScrollBoard::*Add)(const std::u16string&, const CTQColor&)> int AddLine(lua_State* L) {
    Args a(L, 3);
    CGUIScrollBoard* b = Board(a, 0);
    if (b == nullptr || a.Text(1) == nullptr)
        return 0;
    CTQColor color(0.0f, 0.0f, 0.0f, 1.0f);
    // The result is ignored on purpose of the default above: when no colour can be read the line
    // is still added in black.
    ColorArg(a, 2, color);
    (b->*Add)(a.Wide(1), color);
    return 0;
}

int GetCount(lua_State* L) {
    Args a(L, 1);
    CGUIScrollBoard* b = Board(a, 0);
    return PushInt(L, b != nullptr ? b->GetCount() : 0);
}

// One instance is made per method named in the table. Only methods without parameters and without
// a result fit, so a script gets nothing back from them.
template <void (CGUIScrollBoard::*Act)()> int Action(lua_State* L) {
    Args a(L, 1);
    if (CGUIScrollBoard* b = Board(a, 0))
        (b->*Act)();
    return 0;
}

// The widget takes an unsigned speed, so a negative number is raised to 0 before the cast. Without
// that, -1 would turn into 4294967295 where unsigned has 32 bits.
int SetScrollSpeed(lua_State* L) {
    Args a(L, 2);
    if (CGUIScrollBoard* b = Board(a, 0))
        b->SetScrollSpeed(static_cast<unsigned>(a.Int(1) < 0 ? 0 : a.Int(1)));
    return 0;
}

int SetMoveStep(lua_State* L) {
    Args a(L, 2);
    if (CGUIScrollBoard* b = Board(a, 0))
        b->SetMoveStep(Coord(a, 1));
    return 0;
}

// AddItem and AddOnceItem differ only in the method given to AddLine, so a change to the template
// affects both.
const Function kFunctions[] = {
    {"RESAddScrollBoard", &RESAddScrollBoard},
    {"AddItem", &AddLine<&CGUIScrollBoard::AddItem>},
    {"AddOnceItem", &AddLine<&CGUIScrollBoard::AddOnceItem>},
    {"GetCount", &GetCount},
    {"Start", &Action<&CGUIScrollBoard::Start>},
    {"Stop", &Action<&CGUIScrollBoard::Stop>},
    {"DeleteAllItem", &Action<&CGUIScrollBoard::DeleteAllItem>},
    {"SetScrollSpeed", &SetScrollSpeed},
    {"SetMoveStep", &SetMoveStep},
};

} // namespace
} // namespace scrollboard_table

void RegisterScrollBoardTable(lua_State* L) {
    SetFunctions(L, scrollboard_table::kFunctions, std::size(scrollboard_table::kFunctions));
}

} // namespace tessel::gui::lua
