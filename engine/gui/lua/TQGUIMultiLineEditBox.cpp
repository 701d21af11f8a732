/*
 * Gives Lua scripts their functions for the multi-line edit box, plus the parser for the colour a
 * user's text may carry. The bound functions resolve argument 0 through Box, check the arguments
 * they need and forward to the widget. Adding text comes in several forms that differ in where the
 * colour comes from and in the flag passed on. Text read back goes through PushText, which
 * converts it from UTF-16 to a narrow string.
 */
#include <lua.hpp>

#include <algorithm>
#include <cctype>
#include <cstdint>

#include "gui/GUIMultiLineEditBox.h"
#include "gui/lua/GuiLua.h"
#include "platform/Text.h"
#include "tessel/resources/TQScriptFile.h"

// "TQGUI.MEB": the multi-line edit box (chat logs). Functions of the widget
// take only handles of live multi-line edit boxes; any other handle is no
// element.

namespace tessel::gui::lua {

// The colour of a user's text: the text read as a signed decimal number
// (beyond 32 bits it is held at the nearest 32-bit value); from −16777216 to
// −1, that is 0xFF000000 and above as an unsigned number, it is a packed
// opaque colour 0xAARRGGBB, anything else is read as "a,r,g,b".
CTQColor UserTextColor(const char* text) {
    // A null text gives the colour as its default constructor leaves it.
    CTQColor color;
    if (text == nullptr)
        return color;
    const char* p = text;
    // The cast matters because isspace is undefined for negative values, which a plain char can
    // have for bytes above 127.
    while (*p != 0 && std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    int64_t value = 0;
    // Digits stop being added once the value has passed 2 to the 32nd, though the loop still walks
    // over them. The largest value reachable is 4294967296 * 10 + 9, far inside 64 bits, so a
    // digit string of any length cannot overflow.
    for (; *p >= '0' && *p <= '9'; ++p)
        if (value <= INT64_C(0x100000000))
            value = value * 10 + (*p - '0');
    if (negative)
        value = -value;
    // The sign is applied before the clamp so that -2147483648 is kept exactly. An unsigned
    // spelling such as 4294967295 is held at 2147483647, or 0x7FFFFFFF, and so does not count as a
    // packed colour.
    value = std::clamp<int64_t>(value, INT32_MIN, INT32_MAX);
    // The conversion to unsigned wraps negative numbers to the top of the range: -1 becomes
    // 0xFFFFFFFF, opaque white, and -16776961 becomes 0xFF0000FF, opaque blue. The next lower
    // number after the limit, -16777217, becomes 0xFEFFFFFF and falls through to the list form.
    const uint32_t packed = static_cast<uint32_t>(static_cast<int32_t>(value));
    // The list form is parsed from the start of the text, not from p. For "255,0,0,0" the loop
    // above stops at the comma with 255, which is too small to be packed, so GetColor reads the
    // whole text.
    if (packed >= 0xFF000000u)
        color.SetHWColor(packed);
    else
        CTQScriptFile::GetColor(text, color);
    return color;
}

namespace multilineeditbox_table {
namespace {

CGUIMultiLineEditBox* Box(const Args& a, int i) {
    return Widget<CGUIMultiLineEditBox>(a, i, CGUIMultiLineEditBox::kTypeName);
}

// The length is passed explicitly, so zero bytes inside the text do not cut it short, and Lua
// copies the bytes before the local string is destroyed.
int PushText(lua_State* L, const std::u16string& text) {
    std::string narrow = platform::WideToAnsi(text);
    lua_pushlstring(L, narrow.data(), narrow.size());
    return 1;
}

int RESAddMultiLineEditBox(lua_State* L) {
    Args a(L, 4);
    GUICreateArgs args;
    // The fourth script argument travels in the general flag field of the creation arguments.
    args.flag = a.Bool(3);
    return PushHandle(L, CreateWidget(a, EGUIK_MULTI_LINE_EDIT_BOX, true, 0, 1, 2, args),
                      "GUIMultlineEditBox");
}

int InsertText(lua_State* L) {
    Args a(L, 2);
    if (CGUIMultiLineEditBox* e = Box(a, 0); e != nullptr && a.Text(1) != nullptr)
        e->InsertText(a.Wide(1));
    return 0;
}

// The widget method is a template argument, so each instance is an ordinary lua_CFunction that
// needs no upvalue to know its target. A method must have exactly this signature to be used, and
// it is always called with true as its second argument.
template <bool (CGUIMultiLineEditBox::*Add)(const std::u16string&, bool)> int AddLine(lua_State* L) {
    Args a(L, 2);
    CGUIMultiLineEditBox* e = Box(a, 0);
    return PushBool(L, e != nullptr && a.Text(1) != nullptr && (e->*Add)(a.Wide(1), true));
}

int AddColorText(lua_State* L) {
    Args a(L, 3);
    CGUIMultiLineEditBox* e = Box(a, 0);
    CTQColor color;
    // The colour is required here: without a usable one the text is not added at all and the
    // answer is false.
    if (e == nullptr || a.Text(1) == nullptr || !ColorArg(a, 2, color))
        return PushBool(L, false);
    return PushBool(L, e->AddColorText(a.Wide(1), color));
}

int AddUserColorText(lua_State* L) {
    Args a(L, 3);
    // The colour argument must be a text, which UserTextColor decodes, and the last flag is true.
    // AddUserColorTextA takes its colour through ColorArg instead and passes false.
    if (CGUIMultiLineEditBox* e = Box(a, 0); e != nullptr && a.Text(1) != nullptr && a.Text(2) != nullptr)
        e->AddUserColorText(a.Wide(1), UserTextColor(a.Text(2)), true);
    return 0;
}

int AddUserColorTextA(lua_State* L) {
    Args a(L, 3);
    CTQColor color;
    if (CGUIMultiLineEditBox* e = Box(a, 0); e != nullptr && a.Text(1) != nullptr && ColorArg(a, 2, color))
        e->AddUserColorText(a.Wide(1), color, false);
    return 0;
}

int DeleteOneText(lua_State* L) {
    Args a(L, 3);
    CGUIMultiLineEditBox* e = Box(a, 0);
    return PushBool(L, e != nullptr && e->DeleteOneText(a.Int(1), a.Int(2)));
}

int AddFaceImage(lua_State* L) {
    Args a(L, 3);
    // Only the text is required. The texture is passed on even when the argument gives none.
    if (CGUIMultiLineEditBox* e = Box(a, 0); e != nullptr && a.Text(1) != nullptr)
        e->AddFaceImage(a.Wide(1), a.Texture(2));
    return 0;
}

int AddFaceImageA(lua_State* L) {
    Args a(L, 4);
    CTQRect clip(0.0f, 0.0f, 0.0f, 0.0f);
    // The clip rectangle is required, since RectArg's result is part of the condition. The zero
    // rectangle above is only a starting value and does not reach the widget as a default.
    if (CGUIMultiLineEditBox* e = Box(a, 0); e != nullptr && a.Text(1) != nullptr && RectArg(a, 3, clip))
        e->AddFaceImageA(a.Wide(1), a.Texture(2), clip);
    return 0;
}

int AddAnimImage(lua_State* L) {
    Args a(L, 3);
    if (CGUIMultiLineEditBox* e = Box(a, 0); e != nullptr && a.Text(1) != nullptr)
        e->AddAnimImage(a.Wide(1), a.Animation(2));
    return 0;
}

int Clear(lua_State* L) {
    Args a(L, 1);
    if (CGUIMultiLineEditBox* e = Box(a, 0))
        e->Clear();
    return 0;
}

int SetLineSpace(lua_State* L) {
    Args a(L, 2);
    // The line space is read as a coordinate through Coord, while the text limit below is a plain
    // integer.
    if (CGUIMultiLineEditBox* e = Box(a, 0))
        e->SetLineSpace(Coord(a, 1));
    return 0;
}

int SetLimitText(lua_State* L) {
    Args a(L, 2);
    if (CGUIMultiLineEditBox* e = Box(a, 0))
        e->SetLimitText(a.Int(1));
    return 0;
}

int GetTextLength(lua_State* L) {
    Args a(L, 1);
    CGUIMultiLineEditBox* e = Box(a, 0);
    return PushInt(L, e != nullptr ? e->GetTextLength() : 0);
}

int GetString(lua_State* L) {
    Args a(L, 1);
    CGUIMultiLineEditBox* e = Box(a, 0);
    // No element gives an empty string, so both string getters return exactly one string in each
    // case.
    return PushText(L, e != nullptr ? e->GetString() : std::u16string());
}

int GetHitString(lua_State* L) {
    Args a(L, 1);
    CGUIMultiLineEditBox* e = Box(a, 0);
    return PushText(L, e != nullptr ? e->GetHitString() : std::u16string());
}

int MoveScrollBarLeft(lua_State* L) {
    Args a(L, 3);
    if (CGUIMultiLineEditBox* e = Box(a, 0))
        e->MoveScrollBarLeft(Coord(a, 1), Coord(a, 2));
    return 0;
}

const Function kFunctions[] = {
    {"RESAddMultiLineEditBox", &RESAddMultiLineEditBox},
    {"InsertText", &InsertText},
    {"AddTextLine", &AddLine<&CGUIMultiLineEditBox::AddTextLine>},
    {"AddUserTextLine", &AddLine<&CGUIMultiLineEditBox::AddUserTextLine>},
    {"AddColorText", &AddColorText},
    {"AddUserColorText", &AddUserColorText},
    {"AddUserColorTextA", &AddUserColorTextA},
    {"DeleteOneText", &DeleteOneText},
    {"AddFaceImage", &AddFaceImage},
    {"AddFaceImageA", &AddFaceImageA},
    {"AddAnimImage", &AddAnimImage},
    {"Clear", &Clear},
    {"SetLineSpace", &SetLineSpace},
    {"SetLimitText", &SetLimitText},
    {"GetTextLength", &GetTextLength},
    {"GetString", &GetString},
    {"GetHitString", &GetHitString},
    {"MoveScrollBarLeft", &MoveScrollBarLeft},
};

} // namespace
} // namespace multilineeditbox_table

void RegisterMultiLineEditBoxTable(lua_State* L) {
    SetFunctions(L, multilineeditbox_table::kFunctions, std::size(multilineeditbox_table::kFunctions));
}

} // namespace tessel::gui::lua
