/*
 * Gives Lua scripts their functions for the list report. Each lua_CFunction wraps the stack in
 * Args, whose positions count from 0, and apart from the creation function turns argument 0 into a
 * widget through Report. It then checks the arguments it cannot do without, forwards to one method
 * of CGUIListReport and pushes the result. A call that fails its checks raises no Lua error here:
 * it answers 0, false, -1, an empty string or no value at all, depending on the function.
 * RegisterListReportTable hands the finished name table to Lua.
 */
#include <lua.hpp>

#include "gui/GUIListReport.h"
#include "gui/lua/GuiLua.h"
#include "platform/Text.h"
#include "tessel/core/ITexture.h"

// "TQGUI.LRT": the report list. Rows and columns count from 0. Functions of
// the widget take only handles of live report lists; any other handle is no
// element.

namespace tessel::gui::lua {

namespace listreport_table {
namespace {

// The type name is passed along with the C++ type so that a handle of another widget kind gives
// null instead of a wrongly cast pointer. Callers must test the result before using it.
CGUIListReport* Report(const Args& a, int i) {
    return Widget<CGUIListReport>(a, i, CGUIListReport::kTypeName);
}

// A picture's piece size: the text, or the whole texture without one.
CTQSize PieceSize(const Args& a, int i, ITexture* texture) {
    // The size is copied first, so SizeArg can overwrite the copy without touching the texture's
    // own size. With a 64 by 32 texture and no size argument the result stays 64 by 32. The
    // texture is dereferenced here without a test, so callers must have ruled out null.
    CTQSize size = *texture->GetSize();
    SizeArg(a, i, size);
    return size;
}

// The numbers 0, 1 and 2 are positions in the script's argument list, not values. The text at the
// end is the type the script sees on the handle.
int RESAddListReport(lua_State* L) {
    Args a(L, 3);
    return PushHandle(L, CreateWidget(a, EGUIK_LIST_REPORT, true, 0, 1, 2, GUICreateArgs{}), "GUIListReport");
}

// ---- text cells ----

int AppendItemText(lua_State* L) {
    Args a(L, 2);
    CGUIListReport* e = Report(a, 0);
    // Both failures answer 0 and leave the list unchanged. The text is tested through Text before
    // Wide converts it, a pattern that the other text functions here repeat.
    if (e == nullptr || a.Text(1) == nullptr)
        return PushInt(L, 0);
    return PushInt(L, e->AppendItemText(a.Wide(1)));
}

int InsertItemText(lua_State* L) {
    Args a(L, 3);
    CGUIListReport* e = Report(a, 0);
    // The && chain is also the order of safety: the widget is called only after the handle and the
    // text have both been found good.
    return PushBool(L, e != nullptr && a.Text(2) != nullptr && e->InsertItemText(a.Int(1), a.Wide(2)));
}

// SetItemText and UpdateItemText.
int SetItemText(lua_State* L) {
    Args a(L, 4);
    CGUIListReport* e = Report(a, 0);
    return PushBool(L, e != nullptr && a.Text(3) != nullptr && e->SetItemText(a.Int(1), a.Int(2), a.Wide(3)));
}

int GetItemText(lua_State* L) {
    Args a(L, 3);
    CGUIListReport* e = Report(a, 0);
    // A handle that is no list report gives an empty string, not nil, so scripts can go on using
    // string operations on the result.
    std::string text =
        e != nullptr ? platform::WideToAnsi(e->GetItemText(a.Int(1), a.Int(2))) : std::string();
    // Lua makes its own copy of the string, so the local may go away on return. The text is read
    // up to its first zero byte.
    lua_pushstring(L, text.c_str());
    return 1;
}

// ---- animation cells ----

int AppendItemAnimation(lua_State* L) {
    Args a(L, 2);
    CGUIListReport* e = Report(a, 0);
    IAnimation* animation = a.Animation(1);
    // An animation argument that does not resolve counts as a failure just like a bad handle, so
    // no empty cell is appended.
    if (e == nullptr || animation == nullptr)
        return PushInt(L, 0);
    return PushInt(L, e->AppendItemAnimation(animation));
}

int InsertItemAnimation(lua_State* L) {
    Args a(L, 3);
    CGUIListReport* e = Report(a, 0);
    IAnimation* animation = a.Animation(2);
    // The row comes before the animation in the script's arguments, so the animation is at
    // position 2 here but at position 1 in AppendItemAnimation.
    return PushBool(L, e != nullptr && animation != nullptr && e->InsertItemAnimation(a.Int(1), animation));
}

int SetItemAnimation(lua_State* L) {
    Args a(L, 4);
    CGUIListReport* e = Report(a, 0);
    IAnimation* animation = a.Animation(3);
    return PushBool(L, e != nullptr && animation != nullptr &&
                           e->SetItemAnimation(a.Int(1), a.Int(2), animation));
}

// The cell's animation image, by its own handle.
int GetItemAnimation(lua_State* L) {
    Args a(L, 3);
    CGUIListReport* e = Report(a, 0);
    // Returning 0 means no results, which a script that assigns the call sees as nil. This differs
    // from pushing the number 0.
    if (e == nullptr)
        return 0;
    return PushOwnHandle(L, e->GetCell(a.Int(1), a.Int(2), CGUIListReport::CELL_ANIMATION));
}

int PlayItemAnimation(lua_State* L) {
    Args a(L, 3);
    CGUIListReport* e = Report(a, 0);
    // False covers both a handle that is no list report and a refusal by the widget itself.
    return PushBool(L, e != nullptr && e->PlayItemAnimation(a.Int(1), a.Int(2)));
}

int StopItemAnimation(lua_State* L) {
    Args a(L, 3);
    CGUIListReport* e = Report(a, 0);
    return PushBool(L, e != nullptr && e->StopItemAnimation(a.Int(1), a.Int(2)));
}

int SetCurrentItemAnimation(lua_State* L) {
    Args a(L, 4);
    CGUIListReport* e = Report(a, 0);
    if (e == nullptr || a.Text(3) == nullptr)
        return PushBool(L, false);
    // The named string owns the buffer that c_str() points to and keeps it alive until the
    // widget's call has returned.
    std::u16string name = a.Wide(3);
    return PushBool(L, e->SetCurrentItemAnimation(a.Int(1), a.Int(2), name.c_str()));
}

// ---- picture cells ----

int AppendItemImage(lua_State* L) {
    Args a(L, 3);
    CGUIListReport* e = Report(a, 0);
    ITexture* texture = a.Texture(1);
    // This test has to come before PieceSize, which reads the size out of the texture.
    if (e == nullptr || texture == nullptr)
        return PushInt(L, 0);
    return PushInt(L, e->AppendItemImage(texture, PieceSize(a, 2, texture)));
}

int InsertItemImage(lua_State* L) {
    Args a(L, 4);
    CGUIListReport* e = Report(a, 0);
    ITexture* texture = a.Texture(2);
    // PieceSize sits inside the call at the end of the && chain, so it is evaluated only once the
    // texture is known not to be null. Moving it into a local above this line would lose that
    // protection.
    return PushBool(L, e != nullptr && texture != nullptr &&
                           e->InsertItemImage(a.Int(1), texture, PieceSize(a, 3, texture)));
}

int SetItemImage(lua_State* L) {
    Args a(L, 5);
    CGUIListReport* e = Report(a, 0);
    ITexture* texture = a.Texture(3);
    // The arguments are row, column, texture and optional size, one more than for InsertItemImage,
    // which takes no column.
    return PushBool(L, e != nullptr && texture != nullptr &&
                           e->SetItemImage(a.Int(1), a.Int(2), texture, PieceSize(a, 4, texture)));
}

int SetItemImageRect(lua_State* L) {
    Args a(L, 5);
    CGUIListReport* e = Report(a, 0);
    ITexture* texture = a.Texture(3);
    if (e == nullptr || texture == nullptr)
        return PushBool(L, false);
    // The clip starts as the whole texture, so a 64 by 32 texture without a rectangle argument is
    // shown from (0, 0) to (64, 32). RectArg's result is ignored because the rectangle is
    // optional.
    const CTQSize* size = texture->GetSize();
    CTQRect clip(0.0f, 0.0f, size->width, size->height);
    RectArg(a, 4, clip);
    return PushBool(L, e->SetItemImageRect(a.Int(1), a.Int(2), texture, clip));
}

// The picture cell's own handle, or -1 when the cell holds no picture.
int GetItemImage(lua_State* L) {
    Args a(L, 3);
    CGUIListReport* e = Report(a, 0);
    // Scripts can tell two failures apart: a handle that is no list report returns no value, while
    // a live report whose cell has no picture returns -1.
    if (e == nullptr)
        return 0;
    IGUIElement* cell = e->GetCell(a.Int(1), a.Int(2), CGUIListReport::CELL_IMAGE);
    if (cell == nullptr)
        return PushInt(L, -1);
    return PushOwnHandle(L, cell);
}

int SetItemBtn(lua_State* L) {
    Args a(L, 4);
    CGUIListReport* e = Report(a, 0);
    // Element is not given a widget type, unlike Report, so the test below establishes only that
    // there is an element to place in the cell.
    IGUIElement* button = Element(a, 3);
    return PushBool(L, e != nullptr && button != nullptr && e->SetItemBtn(a.Int(1), a.Int(2), button));
}

// ---- keys and rows ----

int SetItemKey(lua_State* L) {
    Args a(L, 3);
    CGUIListReport* e = Report(a, 0);
    // Nothing is returned in either case, so a script gets no sign that the key was not set.
    if (e != nullptr && a.Text(2) != nullptr)
        e->SetItemKey(a.Int(1), a.Wide(2));
    return 0;
}

int GetItemKey(lua_State* L) {
    Args a(L, 2);
    CGUIListReport* e = Report(a, 0);
    // The conversion yields a string owned by this function, which must outlive the push below. As
    // in GetItemText, no element means an empty string.
    std::string key = e != nullptr ? platform::WideToAnsi(e->GetItemKey(a.Int(1))) : std::string();
    lua_pushstring(L, key.c_str());
    return 1;
}

int FindItem(lua_State* L) {
    Args a(L, 2);
    CGUIListReport* e = Report(a, 0);
    // The two failures answer differently: a handle that is no list report gives 0, and a missing
    // key text on a live report gives -1.
    if (e == nullptr)
        return PushInt(L, 0);
    return PushInt(L, a.Text(1) != nullptr ? e->FindItem(a.Wide(1)) : -1);
}

int IsSelKey(lua_State* L) {
    Args a(L, 2);
    CGUIListReport* e = Report(a, 0);
    return PushBool(L, e != nullptr && a.Text(1) != nullptr && e->IsSelKey(a.Wide(1)));
}

int DeleteItem(lua_State* L) {
    Args a(L, 2);
    CGUIListReport* e = Report(a, 0);
    return PushBool(L, e != nullptr && e->DeleteItem(a.Int(1)));
}

int DeleteAllItem(lua_State* L) {
    Args a(L, 1);
    // The pointer is declared inside the condition, so it exists only where it is known not to be
    // null.
    if (CGUIListReport* e = Report(a, 0))
        e->DeleteAllItem();
    return 0;
}

int GetCount(lua_State* L) {
    Args a(L, 1);
    CGUIListReport* e = Report(a, 0);
    return PushInt(L, e != nullptr ? e->GetCount() : 0);
}

int GetSelIndex(lua_State* L) {
    Args a(L, 1);
    CGUIListReport* e = Report(a, 0);
    // A handle that is no list report also answers 0, the number of the first row, so the result
    // says something about a selection only when the handle is live.
    return PushInt(L, e != nullptr ? e->GetSelIndex() : 0);
}

int SetSelIndex(lua_State* L) {
    Args a(L, 2);
    if (CGUIListReport* e = Report(a, 0))
        e->SetSelIndex(a.Int(1));
    return 0;
}

int GetSelColumn(lua_State* L) {
    Args a(L, 1);
    CGUIListReport* e = Report(a, 0);
    return PushInt(L, e != nullptr ? e->GetSelColumn() : 0);
}

int Swap(lua_State* L) {
    Args a(L, 3);
    CGUIListReport* e = Report(a, 0);
    return PushBool(L, e != nullptr && e->Swap(a.Int(1), a.Int(2)));
}

// ---- look ----

int SetItemTextColor(lua_State* L) {
    Args a(L, 3);
    CGUIListReport* e = Report(a, 0);
    CTQColor color;
    // ColorArg both fills the colour and reports whether the argument was usable. A call without a
    // usable colour leaves the row as it was, since there is no default colour here.
    if (e != nullptr && ColorArg(a, 2, color))
        e->SetItemTextColor(a.Int(1), color);
    return 0;
}

int SetSubItemTextColor(lua_State* L) {
    Args a(L, 4);
    CGUIListReport* e = Report(a, 0);
    CTQColor color;
    // The column shifts the colour to position 3, where SetItemTextColor, which addresses the row
    // as a whole, has it at position 2.
    if (e != nullptr && ColorArg(a, 3, color))
        e->SetSubItemTextColor(a.Int(1), a.Int(2), color);
    return 0;
}

int SetItemTextFont(lua_State* L) {
    Args a(L, 3);
    CGUIListReport* e = Report(a, 0);
    IGUIEnvironment* env = Environment();
    // The font is given by name and looked up in the GUI environment, so the environment must
    // exist as well as the report and the name.
    if (e != nullptr && env != nullptr && a.Text(2) != nullptr)
        e->SetItemTextFont(a.Int(1), env->GetFont(a.Wide(2).c_str()));
    return 0;
}

int SetColItemTextHAlign(lua_State* L) {
    Args a(L, 3);
    if (CGUIListReport* e = Report(a, 0))
        e->SetColItemTextHAlign(a.Int(1), a.Int(2));
    return 0;
}

int SetHeadColorFont(lua_State* L) {
    Args a(L, 3);
    CGUIListReport* e = Report(a, 0);
    IGUIEnvironment* env = Environment();
    CTQColor color;
    // The colour is required but the font is not: without a colour nothing changes, not even the
    // font.
    if (e == nullptr || env == nullptr || !ColorArg(a, 1, color))
        return 0;
    // A missing font name is passed on as a null font, so the colour can be set without naming a
    // font.
    IGUIFont* font = a.Text(2) != nullptr ? env->GetFont(a.Wide(2).c_str()) : nullptr;
    e->SetHeadColorFont(color, font);
    return 0;
}

int SetHeadText(lua_State* L) {
    Args a(L, 3);
    CGUIListReport* e = Report(a, 0);
    if (e != nullptr && a.Text(2) != nullptr)
        e->SetHeadText(a.Int(1), a.Wide(2));
    return 0;
}

int GetFirstShow(lua_State* L) {
    Args a(L, 1);
    CGUIListReport* e = Report(a, 0);
    return PushInt(L, e != nullptr ? e->GetFirstShow() : 0);
}

int UpdatetShow(lua_State* L) {
    Args a(L, 1);
    if (CGUIListReport* e = Report(a, 0))
        e->UpdatetShow();
    return 0;
}

// The strings are the names scripts call, so renaming one breaks scripts while renaming the C++
// function does not. SetItemText and UpdateItemText share one function and therefore behave
// identically.
const Function kFunctions[] = {
    {"RESAddListReport", &RESAddListReport},
    {"AppendItemText", &AppendItemText},
    {"InsertItemText", &InsertItemText},
    {"SetItemText", &SetItemText},
    {"UpdateItemText", &SetItemText},
    {"GetItemText", &GetItemText},
    {"AppendItemAnimation", &AppendItemAnimation},
    {"InsertItemAnimation", &InsertItemAnimation},
    {"SetItemAnimation", &SetItemAnimation},
    {"GetItemAnimation", &GetItemAnimation},
    {"PlayItemAnimation", &PlayItemAnimation},
    {"StopItemAnimation", &StopItemAnimation},
    {"SetCurrentItemAnimation", &SetCurrentItemAnimation},
    {"AppendItemImage", &AppendItemImage},
    {"InsertItemImage", &InsertItemImage},
    {"SetItemImage", &SetItemImage},
    {"SetItemImageRect", &SetItemImageRect},
    {"GetItemImage", &GetItemImage},
    {"SetItemBtn", &SetItemBtn},
    {"SetItemKey", &SetItemKey},
    {"GetItemKey", &GetItemKey},
    {"FindItem", &FindItem},
    {"IsSelKey", &IsSelKey},
    {"DeleteItem", &DeleteItem},
    {"DeleteAllItem", &DeleteAllItem},
    {"GetCount", &GetCount},
    {"GetSelIndex", &GetSelIndex},
    {"SetSelIndex", &SetSelIndex},
    {"GetSelColumn", &GetSelColumn},
    {"Swap", &Swap},
    {"SetItemTextColor", &SetItemTextColor},
    {"SetSubItemTextColor", &SetSubItemTextColor},
    {"SetItemTextFont", &SetItemTextFont},
    {"SetColItemTextHAlign", &SetColItemTextHAlign},
    {"SetHeadColorFont", &SetHeadColorFont},
    {"SetHeadText", &SetHeadText},
    {"GetFirstShow", &GetFirstShow},
    {"UpdatetShow", &UpdatetShow},
};

} // namespace
} // namespace listreport_table

void RegisterListReportTable(lua_State* L) {
    // The count is taken from the array itself, so a new entry in the table needs no change here.
    SetFunctions(L, listreport_table::kFunctions, std::size(listreport_table::kFunctions));
}

} // namespace tessel::gui::lua
