/*
 * Gives Lua scripts their functions for two widgets, the tool bar and the multi tool bar, in two
 * separate tables. What both bars can do is written once as templates on the bar class, and each
 * table instantiates them for its own class. Item arguments are read in one place, ReadItem, and
 * then handed to the bar's Add, Append or AddToBlank. The answers are not uniform: the multi tool
 * bar reports placing an item as the number 1 or 0, the tool bar's Add as a boolean.
 */
#include <lua.hpp>

#include <cmath>
#include <type_traits>

#include "gui/GUIButton.h"
#include "gui/GUIStaticText.h"
#include "gui/GUIToolBar.h"
#include "gui/lua/GuiLua.h"
#include "platform/Text.h"

// "TQGUI.TB" (the tool bar, type "GUIPropBar") and "TQGUI.MTB" (the multi tool
// bar). Each table's functions take only live widgets of its own kind.

namespace tessel::gui::lua {

namespace toolbar_table {
namespace {

// The class supplies its own type name, so a multi tool bar's handle is refused by the tool bar's
// functions and the reverse.
template <class Bar> Bar* Get(const Args& a, int i) {
    return Widget<Bar>(a, i, Bar::kTypeName);
}

// The arguments of Add, Append and AddToBlank after the index: name, count,
// texture or nil, clip rectangle or nil, limit.
struct ItemArgs {
    std::u16string name;
    int count;
    ITexture* texture;
    // A zero rectangle stands for a clip the script did not give.
    CTQRect clip{0.0f, 0.0f, 0.0f, 0.0f};
    int limit;
};

// Reads five consecutive arguments starting at first, so Add, with an index in front, passes 2 and
// reads positions 2 to 6, while Append and AddToBlank pass 1 and read 1 to 5. A missing name
// becomes an empty string, and the count and limit are passed on without a range check.
ItemArgs ReadItem(const Args& a, int first) {
    ItemArgs item{a.Text(first) != nullptr ? a.Wide(first) : std::u16string(), a.Int(first + 1),
                  a.Texture(first + 2), CTQRect(0.0f, 0.0f, 0.0f, 0.0f), a.Int(first + 4)};
    // The result is ignored because the clip may be nil, in which case the zero rectangle set
    // above stays.
    RectArg(a, first + 3, item.clip);
    return item;
}

// ---- shared by both tables ----

template <class Bar> int Add(lua_State* L) {
    Args a(L, 7);
    Bar* b = Get<Bar>(a, 0);
    // For the multi tool bar a bad handle returns no value, for the tool bar it returns false. The
    // choice is made from the class, so each instance has a fixed behaviour.
    if (b == nullptr)
        return std::is_same_v<Bar, CGUIMultiToolBar> ? 0 : PushBool(L, false);
    ItemArgs i = ReadItem(a, 2);
    bool ok = b->Add(a.Int(1), i.name, i.count, i.texture, i.clip, i.limit);
    // Only the chosen push runs, so one value is returned. The difference matters to scripts: in
    // Lua the number 0 is true, so the multi tool bar's answer must be compared with 1 and not
    // tested directly.
    return std::is_same_v<Bar, CGUIMultiToolBar> ? PushInt(L, ok ? 1 : 0) : PushBool(L, ok);
}

template <class Bar> int Sub(lua_State* L) {
    Args a(L, 3);
    Bar* b = Get<Bar>(a, 0);
    return PushBool(L, b != nullptr && b->Sub(a.Int(1), a.Int(2)));
}

template <class Bar> int RemoveItem(lua_State* L) {
    Args a(L, 2);
    Bar* b = Get<Bar>(a, 0);
    return PushBool(L, b != nullptr && b->Remove(a.Int(1)));
}

template <class Bar> int RemoveAll(lua_State* L) {
    Args a(L, 1);
    Bar* b = Get<Bar>(a, 0);
    return PushBool(L, b != nullptr && b->RemoveAll());
}

template <class Bar> int GetCount(lua_State* L) {
    Args a(L, 1);
    Bar* b = Get<Bar>(a, 0);
    // The counting functions answer 0 for a handle that is no bar of this kind, so an empty bar
    // and a bad handle look alike.
    return PushInt(L, b != nullptr ? b->GetCount() : 0);
}

template <class Bar> int GetCurIndex(lua_State* L) {
    Args a(L, 1);
    Bar* b = Get<Bar>(a, 0);
    return PushInt(L, b != nullptr ? b->GetCurIndex() : 0);
}

template <class Bar> int GetItemCount(lua_State* L) {
    Args a(L, 2);
    Bar* b = Get<Bar>(a, 0);
    return PushInt(L, b != nullptr ? b->GetItemCount(a.Int(1)) : 0);
}

template <class Bar> int GetItemName(lua_State* L) {
    Args a(L, 2);
    Bar* b = Get<Bar>(a, 0);
    std::string name = b != nullptr ? platform::WideToAnsi(b->GetItemName(a.Int(1))) : std::string();
    // Lua copies the bytes by length, so the local string may be destroyed on return. A bad handle
    // gives an empty string.
    lua_pushlstring(L, name.data(), name.size());
    return 1;
}

template <class Bar> int SetItemTip(lua_State* L) {
    Args a(L, 3);
    Bar* b = Get<Bar>(a, 0);
    // The tip is an existing element given by its handle. SetTextTip and SetItemTextTip below take
    // a text instead.
    return PushBool(L, b != nullptr && b->SetItemTip(a.Int(1), Element(a, 2)));
}

template <class Bar> int SetTextTip(lua_State* L) {
    Args a(L, 4);
    Bar* b = Get<Bar>(a, 0);
    // Opaque black is used if the script gives no usable colour, since ColorArg's result is not
    // tested.
    CTQColor color(0.0f, 0.0f, 0.0f, 1.0f);
    ColorArg(a, 3, color);
    return PushBool(L, b != nullptr && a.Text(2) != nullptr && b->SetTextTip(a.Int(1), a.Wide(2), color));
}

template <class Bar> int SetItemTextTip(lua_State* L) {
    Args a(L, 5);
    Bar* b = Get<Bar>(a, 0);
    // The defaults are black text on an opaque white background. The background is argument 3 and
    // the text colour argument 4, whereas SetTextTip has its text colour at 3.
    CTQColor back(1.0f, 1.0f, 1.0f, 1.0f), color(0.0f, 0.0f, 0.0f, 1.0f);
    ColorArg(a, 3, back);
    ColorArg(a, 4, color);
    return PushBool(L, b != nullptr && a.Text(2) != nullptr &&
                           b->SetItemTextTip(a.Int(1), a.Wide(2), back, color));
}

// ---- the tool bar ----

int RESAddToolBar(lua_State* L) {
    Args a(L, 4);
    GUICreateArgs args;
    // Without a size argument the item size stays 0 by 0 and goes to the creation in that form.
    args.itemSize = CTQSize(0.0f, 0.0f);
    SizeArg(a, 3, args.itemSize);
    return PushHandle(L, CreateWidget(a, EGUIK_TOOL_BAR, true, 0, 1, 2, args), "GUIToolBar");
}

// The tool bar's Append: the multi tool bar's working form, answering nothing.
int AppendToolBar(lua_State* L) {
    Args a(L, 6);
    // The item's arguments are read only after the bar is found, and the outcome of Append is
    // dropped.
    if (CGUIToolBar* b = Get<CGUIToolBar>(a, 0)) {
        ItemArgs i = ReadItem(a, 1);
        b->Append(i.name, i.count, i.texture, i.clip, i.limit);
    }
    return 0;
}

// Both creation names lead to the same function, so DYTAddToolBar takes the skin table arguments
// too and no rectangle.
const Function kToolBar[] = {
    {"RESAddToolBar", &RESAddToolBar},
    {"DYTAddToolBar", &RESAddToolBar},
    {"Add", &Add<CGUIToolBar>},
    {"Append", &AppendToolBar},
    {"Sub", &Sub<CGUIToolBar>},
    {"Remove", &RemoveItem<CGUIToolBar>},
    {"RemoveAll", &RemoveAll<CGUIToolBar>},
    {"GetCount", &GetCount<CGUIToolBar>},
    {"GetCurIndex", &GetCurIndex<CGUIToolBar>},
    {"GetItemCount", &GetItemCount<CGUIToolBar>},
    {"GetItemName", &GetItemName<CGUIToolBar>},
    {"SetItemTip", &SetItemTip<CGUIToolBar>},
    {"SetTextTip", &SetTextTip<CGUIToolBar>},
    {"SetItemTextTip", &SetItemTextTip<CGUIToolBar>},
};

// ---- the multi tool bar ----

int RESAddMultiToolBar(lua_State* L) {
    Args a(L, 3);
    GUICreateArgs args;
    // This form has no size argument, so the item size is fixed at 25 by 25. DYTAddMultiToolBar
    // reads it from the script and starts from 0 by 0.
    args.itemSize = CTQSize(25.0f, 25.0f);
    args.flag2 = 0;
    return PushHandle(L, CreateWidget(a, EGUIK_MULTI_TOOL_BAR, true, 0, 1, 2, args), "GUIMultiToolBar");
}

int DYTAddMultiToolBar(lua_State* L) {
    Args a(L, 5);
    GUICreateArgs args;
    args.rect = CTQRect(0.0f, 0.0f, 0.0f, 0.0f);
    RectArg(a, 2, args.rect);
    args.itemSize = CTQSize(0.0f, 0.0f);
    SizeArg(a, 3, args.itemSize);
    args.flag2 = a.Int(4);
    // False and -1 say that no argument names a skin table. The rectangle, the item size and the
    // number in flag2 come from arguments 2, 3 and 4 instead.
    return PushHandle(L, CreateWidget(a, EGUIK_MULTI_TOOL_BAR, false, 0, 1, -1, args), "GUIMultiToolBar");
}

// The method is a template argument taken with auto, so any method that accepts the five item
// values and yields something testable fits without its type being spelled out.
template <auto Place> int PlaceItem(lua_State* L) {
    Args a(L, 6);
    CGUIMultiToolBar* b = Get<CGUIMultiToolBar>(a, 0);
    if (b == nullptr)
        return 0;
    ItemArgs i = ReadItem(a, 1);
    // The answer is a number, as in the multi tool bar's Add, while a bad handle above returns no
    // value.
    return PushInt(L, (b->*Place)(i.name, i.count, i.texture, i.clip, i.limit) ? 1 : 0);
}

int GetPages(lua_State* L) {
    Args a(L, 1);
    CGUIMultiToolBar* b = Get<CGUIMultiToolBar>(a, 0);
    return PushInt(L, b != nullptr ? b->GetPages() : 0);
}

int GetCurPage(lua_State* L) {
    Args a(L, 1);
    CGUIMultiToolBar* b = Get<CGUIMultiToolBar>(a, 0);
    return PushInt(L, b != nullptr ? b->GetCurPage() : 0);
}

// The only effect is to clear the current index. The second argument is not read.
int SetCurIndex(lua_State* L) {
    Args a(L, 2);
    if (CGUIMultiToolBar* b = Get<CGUIMultiToolBar>(a, 0))
        b->ClearCurIndex();
    return 0;
}

int GetCurItemPos(lua_State* L) {
    Args a(L, 1);
    CGUIMultiToolBar* b = Get<CGUIMultiToolBar>(a, 0);
    // The rectangle is that of the slot at the bar's current index. A bad handle gives a zero
    // rectangle, so the script still receives four numbers.
    CTQRect r = b != nullptr ? b->GetSlotRect(b->GetCurIndex()) : CTQRect(0.0f, 0.0f, 0.0f, 0.0f);
    PushInt(L, std::trunc(SaneCoord(r.x1)));
    PushInt(L, std::trunc(SaneCoord(r.y1)));
    // Width and height are cut after the subtraction, not before. For a slot from 10.6 to 35.4 the
    // width is 24.8 and becomes 24, where subtracting the already cut edges would give 25.
    PushInt(L, std::trunc(SaneCoord(r.x2 - r.x1)));
    PushInt(L, std::trunc(SaneCoord(r.y2 - r.y1)));
    // The count must match the four pushes above, in the order left, top, width, height.
    return 4;
}

// The type text is chosen at compile time: a CGUIStaticText is called "GUIStaticText" and any
// other class "GUIButton". A part of a third kind would need its own case here before being added
// to the table.
template <class Part, Part* (CGUIMultiToolBar::*GetPart)() const> int PartHandle(lua_State* L) {
    Args a(L, 1);
    CGUIMultiToolBar* b = Get<CGUIMultiToolBar>(a, 0);
    if (b == nullptr)
        return 0;
    return PushHandle(L, (b->*GetPart)(),
                      std::is_same_v<Part, CGUIStaticText> ? "GUIStaticText" : "GUIButton");
}

const Function kMultiToolBar[] = {
    {"RESAddMultiToolBar", &RESAddMultiToolBar},
    {"DYTAddMultiToolBar", &DYTAddMultiToolBar},
    {"Add", &Add<CGUIMultiToolBar>},
    {"Append", &PlaceItem<&CGUIMultiToolBar::Append>},
    {"AddToBlank", &PlaceItem<&CGUIMultiToolBar::AddToBlank>},
    {"Sub", &Sub<CGUIMultiToolBar>},
    {"Remove", &RemoveItem<CGUIMultiToolBar>},
    {"RemoveAll", &RemoveAll<CGUIMultiToolBar>},
    {"GetCount", &GetCount<CGUIMultiToolBar>},
    {"GetCurIndex", &GetCurIndex<CGUIMultiToolBar>},
    {"GetItemCount", &GetItemCount<CGUIMultiToolBar>},
    {"GetItemName", &GetItemName<CGUIMultiToolBar>},
    {"SetItemTip", &SetItemTip<CGUIMultiToolBar>},
    {"SetTextTip", &SetTextTip<CGUIMultiToolBar>},
    {"SetItemTextTip", &SetItemTextTip<CGUIMultiToolBar>},
    {"GetPages", &GetPages},
    {"GetCurPage", &GetCurPage},
    {"SetCurIndex", &SetCurIndex},
    {"GetCurItemPos", &GetCurItemPos},
    {"GetBackBtn", &PartHandle<CGUIButton, &CGUIMultiToolBar::GetBackBtn>},
    {"GetNextBtn", &PartHandle<CGUIButton, &CGUIMultiToolBar::GetNextBtn>},
    {"GetPageStx", &PartHandle<CGUIStaticText, &CGUIMultiToolBar::GetPageStx>},
};

} // namespace
} // namespace toolbar_table

void RegisterToolBarTable(lua_State* L) {
    SetFunctions(L, toolbar_table::kToolBar, std::size(toolbar_table::kToolBar));
}

// The two bars are registered separately, each with its own array and size, so a function added to
// one table does not appear in the other.
void RegisterMultiToolBarTable(lua_State* L) {
    SetFunctions(L, toolbar_table::kMultiToolBar, std::size(toolbar_table::kMultiToolBar));
}

} // namespace tessel::gui::lua
