/*
 * Binds the animation image to Lua. The creation functions differ in where the look comes from (a
 * skin table, a given animation or a file) but meet in CreateWidget, and the new element goes back
 * as a handle. The other functions resolve argument 0 through Anim and do nothing, or answer false
 * or no value, when it is not a live animation image, so a script error is not raised for it.
 */
#include <lua.hpp>

#include "core/EngineInstance.h"
#include "gui/GUIAnimationImage.h"
#include "gui/lua/GuiLua.h"
#include "tessel/core/IAnimation.h"
#include "tessel/core/ITQEngine.h"

// "TQGUI.ANIM": the animation image. Functions of the widget take only handles
// of live animation images; any other handle is no element.

namespace tessel::gui::lua {

namespace animationimage_table {
namespace {

// Widget compares the type name before its static_cast, so the functions below need just a null
// test.
CGUIAnimationImage* Anim(const Args& a, int i) {
    return Widget<CGUIAnimationImage>(a, i, CGUIAnimationImage::kTypeName);
}

// Scripts have always received this creation's handle typed as a button.
int RESAddAnimationImage(lua_State* L) {
    // Index 0 is the parent, 1 the id, 2 the skin table's name and 3 the animation; the numbers
    // handed to CreateWidget are these positions.
    Args a(L, 4);
    GUICreateArgs args;
    args.animation = a.Animation(3);
    return PushHandle(L, CreateWidget(a, EGUIK_ANIMATION_IMAGE, true, 0, 1, 2, args), "GUIButton");
}

int DYTAddAnimationImage(lua_State* L) {
    Args a(L, 4);
    GUICreateArgs args;
    // Preset so that the rectangle has a defined value when no text is given.
    args.rect = CTQRect(0.0f, 0.0f, 0.0f, 0.0f);
    RectArg(a, 2, args.rect);
    args.animation = a.Animation(3);
    return PushHandle(L, CreateWidget(a, EGUIK_ANIMATION_IMAGE, false, 0, 1, -1, args), "GUIAnimationImage");
}

// Loads an animation from a file and shows it in a new element. A missing or empty file name ends
// the call before anything is loaded or created.
int CreateAnimation(lua_State* L) {
    Args a(L, 5);
    if (a.Text(1) == nullptr || a.Wide(1).empty())
        return 0;
    CTQRect r(0.0f, 0.0f, 0.0f, 0.0f);
    RectArg(a, 2, r);
    // The size asked for is the rectangle's extent: corners (10, 20) and (110, 70) give 100 × 50.
    IAnimation* animation = CGUIAnimationImage::CreateFromFile(
        tessel::GetEngine(), a.Wide(1), CTQSize(r.x2 - r.x1, r.y2 - r.y1), a.Int(3), a.Bool(4));
    GUICreateArgs args;
    args.rect = r;
    args.animation = animation;
    // Made with id 0; the image holds the animation (the engine's registry keeps its own reference).
    IGUIElement* e = CreateWidget(a, EGUIK_ANIMATION_IMAGE, false, 0, -1, -1, args);
    // PushHandle would cope with null, but MoveTo below needs a real element.
    if (e == nullptr)
        return 0;
    e->MoveTo(r.x1, r.y1);
    return PushHandle(L, e, "GUIAnimationImage");
}

int SetAnimation(lua_State* L) {
    Args a(L, 2);
    if (CGUIAnimationImage* e = Anim(a, 0))
        e->SetAnimation(a.Animation(1));
    return 0;
}

// Answers no value when the handle is not a live image, when the image has no animation, or when
// the animation cannot push itself.
int GetAnimation(lua_State* L) {
    Args a(L, 1);
    CGUIAnimationImage* e = Anim(a, 0);
    IAnimation* animation = e != nullptr ? e->GetAnimation() : nullptr;
    return animation != nullptr && animation->ToScriptHandler(L) ? 1 : 0;
}

int SetCurrentAnim(lua_State* L) {
    Args a(L, 2);
    if (CGUIAnimationImage* e = Anim(a, 0); e != nullptr && a.Text(1) != nullptr)
        e->SetCurrentAnim(a.Wide(1).c_str());
    return 0;
}

// The index is passed on as given; no range is checked here.
int SetCurrentFrame(lua_State* L) {
    Args a(L, 2);
    if (CGUIAnimationImage* e = Anim(a, 0))
        e->SetCurrentFrame(a.Int(1));
    return 0;
}

int SetAnimationSpeed(lua_State* L) {
    Args a(L, 2);
    if (CGUIAnimationImage* e = Anim(a, 0))
        e->SetAnimationSpeed(a.Int(1));
    return 0;
}

// Lua takes a plain function pointer with no bound state, so the method is a template argument: an
// instance is made for a method without parameters, such as Play or Stop.
template <void (CGUIAnimationImage::*Do)()> int Action(lua_State* L) {
    Args a(L, 1);
    if (CGUIAnimationImage* e = Anim(a, 0))
        (e->*Do)();
    return 0;
}

// A false answer can mean a stopped animation or a handle that is no live image.
int IsPlay(lua_State* L) {
    Args a(L, 1);
    CGUIAnimationImage* e = Anim(a, 0);
    return PushBool(L, e != nullptr && e->IsPlay());
}

// The strings are the keys scripts call by, so renaming one breaks those scripts, while the C++
// names can change freely.
const Function kFunctions[] = {
    {"RESAddAnimationImage", &RESAddAnimationImage},
    {"DYTAddAnimationImage", &DYTAddAnimationImage},
    {"CreateAnimation", &CreateAnimation},
    {"SetAnimation", &SetAnimation},
    {"GetAnimation", &GetAnimation},
    {"SetCurrentAnim", &SetCurrentAnim},
    {"SetCurrentFrame", &SetCurrentFrame},
    {"SetAnimationSpeed", &SetAnimationSpeed},
    {"Play", &Action<&CGUIAnimationImage::Play>},
    {"Stop", &Action<&CGUIAnimationImage::Stop>},
    {"Resume", &Action<&CGUIAnimationImage::Resume>},
    {"NextFrame", &Action<&CGUIAnimationImage::NextFrame>},
    {"IsPlay", &IsPlay},
};

} // namespace
} // namespace animationimage_table

void RegisterAnimationImageTable(lua_State* L) {
    SetFunctions(L, animationimage_table::kFunctions, std::size(animationimage_table::kFunctions));
}

} // namespace tessel::gui::lua
