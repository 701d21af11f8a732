/*
 * Binds the picture button to Lua: creation from a skin table or a rectangle, state queries,
 * looks, sound and animation. Most calls follow one path: Args reads the arguments, Button
 * resolves argument 0, and the matching CGUIButton method is called. Methods of the same shape
 * share a template (Query, Flag, Action, Look), and kFunctions ties the instances to their script
 * names. With a handle that is no live button, setters do nothing and queries answer false.
 */
#include <lua.hpp>

#include "gui/GUIButton.h"
#include "gui/lua/GuiLua.h"
#include "tessel/core/ITexture.h"

// "TQGUI.BTN": the picture button. Functions of the widget take only handles
// of live buttons; any other handle is no element.

namespace tessel::gui::lua {

namespace button_table {
namespace {

CGUIButton* Button(const Args& a, int i) {
    return Widget<CGUIButton>(a, i, CGUIButton::kTypeName);
}

// Takes parent, id and skin table name; the remaining creation arguments keep their defaults.
int RESAddButton(lua_State* L) {
    Args a(L, 3);
    return PushHandle(L, CreateWidget(a, EGUIK_BUTTON, true, 0, 1, 2, GUICreateArgs{}), "GUIButton");
}

int DYTAddButton(lua_State* L) {
    Args a(L, 3);
    GUICreateArgs args;
    args.rect = CTQRect(0.0f, 0.0f, 0.0f, 0.0f);
    RectArg(a, 2, args.rect);
    // The -1 stands for no table argument; it is not read because fromSkin is false.
    return PushHandle(L, CreateWidget(a, EGUIK_BUTTON, false, 0, 1, -1, args), "GUIButton");
}

// The getter is a template argument, so a new const bool getter needs just a line in kFunctions. A
// script cannot tell a false state from a dead handle by this answer.
template <bool (CGUIButton::*Get)() const> int Query(lua_State* L) {
    Args a(L, 1);
    CGUIButton* e = Button(a, 0);
    return PushBool(L, e != nullptr && (e->*Get)());
}

// Wraps a setter with one bool parameter; the value is read from argument 1 only once the button
// is known to be live.
template <void (CGUIButton::*Set)(bool)> int Flag(lua_State* L) {
    Args a(L, 2);
    if (CGUIButton* e = Button(a, 0))
        (e->*Set)(a.Bool(1));
    return 0;
}

template <void (CGUIButton::*Set)()> int Action(lua_State* L) {
    Args a(L, 1);
    if (CGUIButton* e = Button(a, 0))
        (e->*Set)();
    return 0;
}

// Without a text the button still gets the call, with an empty name in place of the file.
int SetSoundFile(lua_State* L) {
    Args a(L, 2);
    if (CGUIButton* e = Button(a, 0))
        e->SetSoundFile(a.Text(1) != nullptr ? a.Wide(1) : std::u16string());
    return 0;
}

// A look picture: the part of the texture, or the whole of it without a rectangle.
template <void (CGUIButton::*Set)(ITexture*, const CTQRect&)> int Look(lua_State* L) {
    Args a(L, 3);
    CGUIButton* e = Button(a, 0);
    ITexture* texture = a.Texture(1);
    // The texture is tested here because its size is read next; a call without one leaves the look
    // as it was.
    if (e == nullptr || texture == nullptr)
        return 0;
    const CTQSize* size = texture->GetSize();
    // The default clip covers the full texture, for example (0, 0, 64, 32) for a 64 × 32 picture;
    // a rectangle in argument 2 replaces it.
    CTQRect clip(0.0f, 0.0f, size->width, size->height);
    RectArg(a, 2, clip);
    (e->*Set)(texture, clip);
    return 0;
}

// The cell size is required: if argument 2 is no text, the image list is not touched. The texture
// is passed on without a test of its own.
int SetImageList(lua_State* L) {
    Args a(L, 3);
    CTQSize cell;
    if (CGUIButton* e = Button(a, 0); e != nullptr && SizeArg(a, 2, cell))
        e->SetImageList(a.Texture(1), cell);
    return 0;
}

int SetAllImage(lua_State* L) {
    Args a(L, 3);
    if (CGUIButton* e = Button(a, 0))
        e->SetAllImage(a.Texture(1), a.Int(2));
    return 0;
}

// Needs a rectangle text but uses just its first corner: (32, 16) to (64, 48) passes the vector
// (32, 16), and the far corner is dropped.
int SetAllImageEx(lua_State* L) {
    Args a(L, 4);
    CTQRect r;
    if (CGUIButton* e = Button(a, 0); e != nullptr && RectArg(a, 3, r))
        e->SetAllImageEx(a.Texture(1), a.Int(2), CTQVector(r.x1, r.y1));
    return 0;
}

int SetAnimation(lua_State* L) {
    Args a(L, 2);
    if (CGUIButton* e = Button(a, 0))
        e->SetAnimation(a.Animation(1));
    return 0;
}

// A call without a text leaves the current choice alone, unlike SetSoundFile, which passes an
// empty name on.
int SetCurrentAnim(lua_State* L) {
    Args a(L, 2);
    if (CGUIButton* e = Button(a, 0); e != nullptr && a.Text(1) != nullptr)
        e->SetCurrentAnim(a.Wide(1).c_str());
    return 0;
}

int SetBtnStateCor(lua_State* L) {
    Args a(L, 4);
    CGUIButton* e = Button(a, 0);
    if (e == nullptr)
        return 0;
    // A colour not given counts as alpha 0: it changes nothing.
    CTQColor c[3] = {CTQColor(0.0f, 0.0f, 0.0f, 0.0f), CTQColor(0.0f, 0.0f, 0.0f, 0.0f),
                     CTQColor(0.0f, 0.0f, 0.0f, 0.0f)};
    // Arguments 1 to 3 fill c[0] to c[2]. ColorArg leaves its target alone when there is no text,
    // so if just argument 2 is given, c[0] and c[2] keep the preset with alpha 0.
    for (int i = 0; i < 3; ++i)
        ColorArg(a, 1 + i, c[i]);
    e->SetBtnStateCor(c[0], c[1], c[2]);
    return 0;
}

// The instances of a template differ just in the method they name, so a wrong pairing here still
// compiles and shows up only when a script calls it.
const Function kFunctions[] = {
    {"RESAddButton", &RESAddButton},
    {"DYTAddButton", &DYTAddButton},
    {"IsPushButton", &Query<&CGUIButton::IsPushButton>},
    {"IsPressed", &Query<&CGUIButton::IsPressed>},
    {"IsPlayAnim", &Query<&CGUIButton::IsPlayAnim>},
    {"SetPushButton", &Flag<&CGUIButton::SetPushButton>},
    {"SetPressed", &Flag<&CGUIButton::SetPressed>},
    {"SetTabStyle", &Flag<&CGUIButton::SetTabStyle>},
    {"ShowAnimation", &Flag<&CGUIButton::ShowAnimation>},
    {"SetISound", &Flag<&CGUIButton::SetISound>},
    {"SetSoundFile", &SetSoundFile},
    {"SetNormalImage", &Look<&CGUIButton::SetNormalImage>},
    {"SetHoverImage", &Look<&CGUIButton::SetHoverImage>},
    {"SetPressImage", &Look<&CGUIButton::SetPressImage>},
    {"SetDisableImage", &Look<&CGUIButton::SetDisableImage>},
    {"SetImageList", &SetImageList},
    {"SetAllImage", &SetAllImage},
    {"SetAllImageEx", &SetAllImageEx},
    {"SetAnimation", &SetAnimation},
    {"SetCurrentAnim", &SetCurrentAnim},
    {"PlayAnimation", &Action<&CGUIButton::PlayAnimation>},
    {"StopAnimation", &Action<&CGUIButton::StopAnimation>},
    {"SetBtnStateCor", &SetBtnStateCor},
};

} // namespace
} // namespace button_table

// std::size takes the count from the array itself, so a new entry is registered without a change
// here.
void RegisterButtonTable(lua_State* L) {
    SetFunctions(L, button_table::kFunctions, std::size(button_table::kFunctions));
}

} // namespace tessel::gui::lua
