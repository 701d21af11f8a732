/*
 * Lets scripts build a list of groups with items in them. Insert calls take a place and append
 * calls do not; item calls also name their group by number. All four resolve the list with Office,
 * read their numbers and leave the optional text and table name to WithTextAndTable, which runs
 * the operation and pushes its integer result, with 0 for a missing list.
 */
#include <lua.hpp>

#include <string>

#include "gui/GUIListOffice.h"
#include "gui/lua/GuiLua.h"

// "TQGUI.LOF": the grouped list. A nil text or table name leaves the made
// button's text or skin as they are.

namespace tessel::gui::lua {

namespace listoffice_table {
namespace {

CGUIListOffice* Office(const Args& a, int i) {
    return Widget<CGUIListOffice>(a, i, CGUIListOffice::kTypeName);
}

int RESAddListOffice(lua_State* L) {
    Args a(L, 3);
    return PushHandle(L, CreateWidget(a, EGUIK_LIST_OFFICE, true, 0, 1, 2, GUICreateArgs{}), "GUIListOffice");
}

// Reads the text and table arguments and calls the operation.
template <class Call>
int WithTextAndTable(lua_State* L, const Args& a, int textArg, int tableArg, Call call) {
    // The operation receives pointers into these locals, so they must live until `call` returns
    // and the operation must not keep them.
    std::u16string text = a.Wide(textArg);
    // Wide alone gives a string object in either case, so Text is asked whether the argument was
    // there; null tells the operation that no text was given.
    const std::u16string* textPtr = a.Text(textArg) != nullptr ? &text : nullptr;
    std::string table = a.Text(tableArg) != nullptr ? a.Text(tableArg) : "";
    const char* tablePtr = a.Text(tableArg) != nullptr ? table.c_str() : nullptr;
    return PushInt(L, call(textPtr, tablePtr));
}

int InsertGroup(lua_State* L) {
    Args a(L, 4);
    CGUIListOffice* e = Office(a, 0);
    if (e == nullptr)
        return PushInt(L, 0);
    // The lambda captures by reference, which works because WithTextAndTable calls it before
    // returning.
    int index = a.Int(1);
    return WithTextAndTable(
        L, a, 2, 3, [&](const std::u16string* t, const char* s) { return e->InsertGroup(index, t, s); });
}

int AppendGroup(lua_State* L) {
    Args a(L, 3);
    CGUIListOffice* e = Office(a, 0);
    if (e == nullptr)
        return PushInt(L, 0);
    return WithTextAndTable(L, a, 1, 2,
                            [&](const std::u16string* t, const char* s) { return e->AppendGroup(t, s); });
}

int InsertItem(lua_State* L) {
    Args a(L, 5);
    CGUIListOffice* e = Office(a, 0);
    if (e == nullptr)
        return PushInt(L, 0);
    // Group comes before index in the script's arguments, and text and table follow at 3 and 4;
    // AppendItem has no index, so there they move to 2 and 3.
    int group = a.Int(1), index = a.Int(2);
    return WithTextAndTable(L, a, 3, 4, [&](const std::u16string* t, const char* s) {
        return e->InsertItem(group, index, t, s);
    });
}

int AppendItem(lua_State* L) {
    Args a(L, 4);
    CGUIListOffice* e = Office(a, 0);
    if (e == nullptr)
        return PushInt(L, 0);
    int group = a.Int(1);
    return WithTextAndTable(
        L, a, 2, 3, [&](const std::u16string* t, const char* s) { return e->AppendItem(group, t, s); });
}

const Function kFunctions[] = {
    {"RESAddListOffice", &RESAddListOffice},
    {"InsertGroup", &InsertGroup},
    {"AppendGroup", &AppendGroup},
    {"InsertItem", &InsertItem},
    {"AppendItem", &AppendItem},
};

} // namespace
} // namespace listoffice_table

void RegisterListOfficeTable(lua_State* L) {
    SetFunctions(L, listoffice_table::kFunctions, std::size(listoffice_table::kFunctions));
}

} // namespace tessel::gui::lua
