/*
 * Gives scripts the operations common to all GUI elements, whatever their kind. Each function
 * opens with the ELEMENT macro, which reads the arguments and resolves the first one to an element
 * or null; the rest of the body forwards to IGUIElement when there is one. Results go back as
 * pushed Lua values, and the returned C++ int tells Lua how many there are, so returning 0 gives
 * the script nothing rather than the number 0. Further element arguments are resolved from their
 * handles in the same way.
 */
#include <lua.hpp>

#include "gui/lua/GuiLua.h"
#include "platform/Text.h"
#include "tessel/gui/IGUIElement.h"
#include "tessel/gui/IGUIEnvironment.h"
#include "tessel/gui/IGUIFont.h"

// "TQGUI.ELEM": the operations every element has. The element always comes
// first; a handle that names no live element makes the function do nothing,
// and the getters with one plain result answer 0, false or "".

namespace tessel::gui::lua {

namespace elem_table {
namespace {

// The element of a call with `count` arguments, or null.
#define ELEMENT(count)                                                                                       \
    Args a(L, count);                                                                                        \
    IGUIElement* e = Element(a, 0)

// Both `a` and `e` come from ELEMENT, which expands to two declarations. It must therefore stand
// once, at the top of a function body, and cannot be the unbraced body of an if.
int SetID(lua_State* L) {
    ELEMENT(2);
    if (e != nullptr)
        e->SetID(a.Int(1));
    return 0;
}

int GetID(lua_State* L) {
    ELEMENT(1);
    return PushInt(L, e != nullptr ? e->GetID() : 0);
}

// A nil text leaves the element's text unchanged.
int SetText(lua_State* L) {
    ELEMENT(2);
    if (e != nullptr && a.Text(1) != nullptr)
        e->SetText(a.Wide(1));
    return 0;
}

// The converted text is kept in a local because its pointer and length must come from the same
// string. Pushing with a length keeps zero bytes inside the text, which a push of a C string would
// cut at.
int GetText(lua_State* L) {
    ELEMENT(1);
    std::string text = e != nullptr ? platform::WideToAnsi(e->GetText()) : std::string();
    lua_pushlstring(L, text.data(), text.size());
    return 1;
}

int SetEnable(lua_State* L) {
    ELEMENT(2);
    if (e != nullptr)
        e->SetEnable(a.Bool(1));
    return 0;
}

// The null test must come first: && stops there, so IsEnabled is not called without an element.
int IsEnable(lua_State* L) {
    ELEMENT(1);
    return PushBool(L, e != nullptr && e->IsEnabled());
}

int SetVisible(lua_State* L) {
    ELEMENT(2);
    if (e != nullptr)
        e->SetVisible(a.Bool(1));
    return 0;
}

int IsVisible(lua_State* L) {
    ELEMENT(1);
    return PushBool(L, e != nullptr && e->IsVisible());
}

int SetZBuffer(lua_State* L) {
    ELEMENT(2);
    if (e != nullptr)
        e->SetZBuffer(Coord(a, 1));
    return 0;
}

// The font is looked up by name in the environment, so an environment is needed as well as an
// element. When the lookup finds no font, the element keeps the one it has.
int SetFont(lua_State* L) {
    ELEMENT(2);
    IGUIEnvironment* env = Environment();
    if (e == nullptr || env == nullptr || a.Text(1) == nullptr)
        return 0;
    if (IGUIFont* font = env->GetFont(a.Wide(1).c_str()))
        e->SetFont(font);
    return 0;
}

// `c` is passed on only after ColorArg has accepted the argument; an unreadable colour changes
// nothing.
int SetTextColor(lua_State* L) {
    ELEMENT(2);
    CTQColor c;
    if (e != nullptr && ColorArg(a, 1, c))
        e->SetTextColor(c);
    return 0;
}

// Without an element there is no result at all, since no colour could stand for "no element".
int GetTextColor(lua_State* L) {
    ELEMENT(1);
    return e != nullptr ? PushColor(L, e->GetTextColor()) : 0;
}

int SetBkColor(lua_State* L) {
    ELEMENT(2);
    CTQColor c;
    if (e != nullptr && ColorArg(a, 1, c))
        e->SetBkColor(c);
    return 0;
}

int GetBkColor(lua_State* L) {
    ELEMENT(1);
    return e != nullptr ? PushColor(L, e->GetBkColor()) : 0;
}

int SetBkHoverColor(lua_State* L) {
    ELEMENT(2);
    CTQColor c;
    if (e != nullptr && ColorArg(a, 1, c))
        e->SetBkHoverColor(c);
    return 0;
}

// Both handles must name live elements, so passing nil keeps the present tooltip and does not take
// it away.
int SetToolTip(lua_State* L) {
    ELEMENT(2);
    IGUIElement* tip = Element(a, 1);
    if (e != nullptr && tip != nullptr)
        e->SetToolTip(tip);
    return 0;
}

int GetToolTip(lua_State* L) {
    // The tooltip's own handle; nothing without one.
    ELEMENT(1);
    return e != nullptr ? PushOwnHandle(L, e->GetToolTip()) : 0;
}

int SetRect(lua_State* L) {
    ELEMENT(5);
    if (e != nullptr)
        e->SetRect(Coord(a, 1), Coord(a, 2), Coord(a, 3), Coord(a, 4));
    return 0;
}

// Reaches the wanted rectangle in two steps, a resize and then a move by the remaining distance.
// With a target of (10, 20, 110, 70) and an element whose relative corner is at (4, 5), it calls
// SetSize(100, 50) and then Move(6, 15).
int SetRelativeRect(lua_State* L) {
    ELEMENT(2);
    CTQRect r;
    if (e == nullptr || !RectArg(a, 1, r))
        return 0;
    e->SetSize(r.x2 - r.x1, r.y2 - r.y1);
    // Read after SetSize on purpose: if resizing shifts the corner, the distance is still measured
    // from where the element now is. `rel` is a reference, but both distances are worked out
    // before Move is entered.
    const CTQRect& rel = e->GetRelativeRect();
    e->Move(r.x1 - rel.x1, r.y1 - rel.y1);
    return 0;
}

// The result of SizeArg is ignored, so a call without a usable size sets the padding to 0 by 0.
int SetTextPadding(lua_State* L) {
    ELEMENT(2);
    if (e == nullptr)
        return 0;
    CTQSize s(0.0f, 0.0f);
    SizeArg(a, 1, s);
    e->SetTextPadding(s);
    return 0;
}

int SetSize(lua_State* L) {
    ELEMENT(3);
    if (e != nullptr)
        e->SetSize(Coord(a, 1), Coord(a, 2));
    return 0;
}

// Two results in the order pushed, as in `w, h = GetSize(e)`. The size comes from the absolute
// side of the element, not from its relative rectangle.
int GetSize(lua_State* L) {
    ELEMENT(1);
    if (e == nullptr)
        return 0;
    CTQSize s = e->GetAbsoluteSize();
    lua_pushnumber(L, s.width);
    lua_pushnumber(L, s.height);
    return 2;
}

int MoveTo(lua_State* L) {
    ELEMENT(3);
    if (e != nullptr)
        e->MoveTo(Coord(a, 1), Coord(a, 2));
    return 0;
}

// The two numbers are distances from the present place, which is how SetRelativeRect uses the same
// member.
int Move(lua_State* L) {
    ELEMENT(3);
    if (e != nullptr)
        e->Move(Coord(a, 1), Coord(a, 2));
    return 0;
}

// A missing parent gives no result, while a missing child gives false; otherwise the parent's own
// answer is passed on.
int AddChild(lua_State* L) {
    ELEMENT(2);
    if (e == nullptr)
        return 0;
    IGUIElement* child = Element(a, 1);
    return PushBool(L, child != nullptr && e->AddChild(child));
}

// The second element is not tested here, so IsAncestorOf has to accept null.
int IsMyChild(lua_State* L) {
    ELEMENT(2);
    if (e == nullptr)
        return 0;
    return PushBool(L, e->IsAncestorOf(Element(a, 1)));
}

// The anchor has three cases: nil goes on as a null anchor, a live handle as its element, and a
// present but dead handle ends in false before the parent is touched. The child is not tested
// here, so the element's InsertChild has to accept null for it.
int InsertChild(lua_State* L) {
    ELEMENT(3);
    if (e == nullptr)
        return 0;
    // A present anchor that names no live element is not the nil anchor.
    IGUIElement* anchor = Element(a, 1);
    if (anchor == nullptr && a.Present(1))
        return PushBool(L, false);
    return PushBool(L, e->InsertChild(anchor, Element(a, 2)));
}

int RemoveChild(lua_State* L) {
    ELEMENT(2);
    IGUIElement* child = Element(a, 1);
    if (e != nullptr && child != nullptr)
        e->RemoveChild(child);
    return 0;
}

// The point is optional: without a readable one the child is added at (0, 0).
int AddChildControl(lua_State* L) {
    ELEMENT(3);
    IGUIElement* child = Element(a, 1);
    if (e == nullptr || child == nullptr)
        return 0;
    CTQVector p(0.0f, 0.0f);
    PointArg(a, 2, p);
    e->AddChildControl(child, p);
    return 0;
}

int Remove(lua_State* L) {
    ELEMENT(1);
    if (e != nullptr)
        e->Remove();
    return 0;
}

// The search result goes straight to PushOwnHandle; as with the tooltip, a null element yields no
// result.
int GetElementFromId(lua_State* L) {
    ELEMENT(3);
    if (e == nullptr)
        return 0;
    return PushOwnHandle(L, e->GetElementFromId(a.Int(1), a.Bool(2)));
}

int IsPointInside(lua_State* L) {
    ELEMENT(3);
    return PushBool(L, e != nullptr && e->IsPointInside(CTQVector(Coord(a, 1), Coord(a, 2))));
}

// One body for the four reordering calls, with the IGUIElement member chosen at compile time.
// False covers a missing parent, a missing child and a refusal by the member alike.
template <bool (IGUIElement::*Op)(IGUIElement*)> int Bring(lua_State* L) {
    ELEMENT(2);
    IGUIElement* child = Element(a, 1);
    return PushBool(L, e != nullptr && child != nullptr && (e->*Op)(child));
}

int GetParent(lua_State* L) {
    ELEMENT(1);
    return e != nullptr ? PushOwnHandle(L, e->GetParent()) : 0;
}

int CenterParent(lua_State* L) {
    ELEMENT(1);
    if (e != nullptr)
        e->CenterParent();
    return 0;
}

// Helper of the two rectangle getters and not itself in the table. It pushes the corners, not a
// size: for (10, 20, 110, 70) the script gets those four numbers and finds the width as 110 - 10 =
// 100.
int PushRect(lua_State* L, const CTQRect& r) {
    lua_pushnumber(L, r.x1);
    lua_pushnumber(L, r.y1);
    lua_pushnumber(L, r.x2);
    lua_pushnumber(L, r.y2);
    return 4;
}

int GetAbsoluteRect(lua_State* L) {
    ELEMENT(1);
    return e != nullptr ? PushRect(L, e->GetAbsoluteRect()) : 0;
}

int GetRelativeRect(lua_State* L) {
    ELEMENT(1);
    return e != nullptr ? PushRect(L, e->GetRelativeRect()) : 0;
}

int SetTextHAlign(lua_State* L) {
    ELEMENT(2);
    if (e != nullptr)
        e->SetHAlign(a.Int(1));
    return 0;
}

int SetTextVAlign(lua_State* L) {
    ELEMENT(2);
    if (e != nullptr)
        e->SetVAlign(a.Int(1));
    return 0;
}

// The table name may be nil only when the third argument says the table is on the Lua stack; nil
// without that flag returns early.
int LoadAttributes(lua_State* L) {
    ELEMENT(3);
    if (e == nullptr)
        return 0;
    bool onStack = a.Bool(2);
    const char* table = a.Text(1);
    if (table == nullptr && !onStack)
        return 0;
    // A copy, so the name does not depend on the Lua value while LoadAttributes runs. It also
    // turns a nil name into an empty string, so the element receives a valid pointer.
    std::string name = table != nullptr ? table : "";
    e->LoadAttributes(name.c_str(), onStack);
    return 0;
}

int IsParentReceive(lua_State* L) {
    ELEMENT(1);
    return PushBool(L, e != nullptr && e->IsParentReceive());
}

int SetParentReceive(lua_State* L) {
    ELEMENT(2);
    if (e != nullptr)
        e->SetParentReceive(a.Bool(1));
    return 0;
}

int SetDragWindow(lua_State* L) {
    ELEMENT(2);
    if (e != nullptr)
        e->SetDragWindow(a.Bool(1));
    return 0;
}

int GetDragWindow(lua_State* L) {
    ELEMENT(1);
    return PushBool(L, e != nullptr && e->GetDragWindow());
}

// The argument is read as an integer and only then widened to float, so the zoom moves in whole
// steps.
int SetZoom(lua_State* L) {
    ELEMENT(2);
    if (e != nullptr)
        e->SetZoom(static_cast<float>(a.Int(1)));
    return 0;
}

// Null is passed on when the second handle names nothing, so the element's IsExist has to accept
// it.
int IsExist(lua_State* L) {
    ELEMENT(2);
    return PushBool(L, e != nullptr && e->IsExist(Element(a, 1)));
}

// && binds tighter than ?:, so both elements are tested before the layer is asked for; 0 stands
// for either one missing.
int GetElemLayer(lua_State* L) {
    ELEMENT(2);
    IGUIElement* child = Element(a, 1);
    return PushInt(L, e != nullptr && child != nullptr ? e->GetElemLayer(child) : 0);
}

int SendKeyEvent(lua_State* L) {
    ELEMENT(3);
    return PushBool(L, e != nullptr && e->SendKeyEvent(a.Int(1), a.Bool(2)));
}

int SetUrlText(lua_State* L) {
    ELEMENT(2);
    if (e != nullptr && a.Text(1) != nullptr)
        e->SetUrlText(a.Wide(1));
    return 0;
}

int SetUrlEvent(lua_State* L) {
    ELEMENT(2);
    if (e != nullptr)
        e->SetUrlEvent(a.Bool(1));
    return 0;
}

// Script and element use different words: kerning width is the element's HSpace and kerning height
// its VSpace. Both are read as whole numbers.
int SetKerningWidth(lua_State* L) {
    ELEMENT(2);
    if (e != nullptr)
        e->SetHSpace(static_cast<float>(a.Int(1)));
    return 0;
}

int SetKerningHeight(lua_State* L) {
    ELEMENT(2);
    if (e != nullptr)
        e->SetVSpace(static_cast<float>(a.Int(1)));
    return 0;
}

#undef ELEMENT

// The strings are what scripts call and the pointers may have other names, as with the Bring
// instantiations. A function left out of this list cannot be reached through the table.
const Function kFunctions[] = {
    {"SetID", &SetID},
    {"GetID", &GetID},
    {"SetText", &SetText},
    {"GetText", &GetText},
    {"SetEnable", &SetEnable},
    {"IsEnable", &IsEnable},
    {"SetVisible", &SetVisible},
    {"IsVisible", &IsVisible},
    {"SetZBuffer", &SetZBuffer},
    {"SetFont", &SetFont},
    {"SetTextColor", &SetTextColor},
    {"GetTextColor", &GetTextColor},
    {"SetBkColor", &SetBkColor},
    {"GetBkColor", &GetBkColor},
    {"SetBkHoverColor", &SetBkHoverColor},
    {"SetToolTip", &SetToolTip},
    {"GetToolTip", &GetToolTip},
    {"SetRect", &SetRect},
    {"SetRelativeRect", &SetRelativeRect},
    {"SetTextPadding", &SetTextPadding},
    {"SetSize", &SetSize},
    {"GetSize", &GetSize},
    {"MoveTo", &MoveTo},
    {"Move", &Move},
    {"AddChild", &AddChild},
    {"IsMyChild", &IsMyChild},
    {"InsertChild", &InsertChild},
    {"RemoveChild", &RemoveChild},
    {"AddChildControl", &AddChildControl},
    {"Remove", &Remove},
    {"GetElementFromId", &GetElementFromId},
    {"IsPointInside", &IsPointInside},
    {"BringToTrail", &Bring<&IGUIElement::BringToTrail>},
    {"BringToUp", &Bring<&IGUIElement::BringToUp>},
    {"BringToDown", &Bring<&IGUIElement::BringToDown>},
    {"BringToBottom", &Bring<&IGUIElement::BringToBottom>},
    {"GetParent", &GetParent},
    {"CenterParent", &CenterParent},
    {"GetAbsoluteRect", &GetAbsoluteRect},
    {"GetRelativeRect", &GetRelativeRect},
    {"SetTextHAlign", &SetTextHAlign},
    {"SetTextVAlign", &SetTextVAlign},
    {"LoadAttributes", &LoadAttributes},
    {"IsParentReceive", &IsParentReceive},
    {"SetParentReceive", &SetParentReceive},
    {"SetDragWindow", &SetDragWindow},
    {"GetDragWindow", &GetDragWindow},
    {"SetZoom", &SetZoom},
    {"IsExist", &IsExist},
    {"GetElemLayer", &GetElemLayer},
    {"SendKeyEvent", &SendKeyEvent},
    {"SetUrlText", &SetUrlText},
    {"SetUrlEvent", &SetUrlEvent},
    {"SetKerningWidth", &SetKerningWidth},
    {"SetKerningHeight", &SetKerningHeight},
};
// Adding or dropping an entry stops the build until this count is changed too, so the set of
// script names cannot change unnoticed.
static_assert(std::size(kFunctions) == 55);

} // namespace
} // namespace elem_table

void RegisterElemTable(lua_State* L) {
    SetFunctions(L, elem_table::kFunctions, std::size(elem_table::kFunctions));
}

} // namespace tessel::gui::lua
