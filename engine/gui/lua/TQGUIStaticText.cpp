/*
 * Gives Lua scripts their functions for the static text. Unlike the other widgets' creation
 * functions, the two here do not go through CreateWidget: they find the environment and the parent
 * themselves and call AddStaticText directly. The remaining functions resolve argument 0 through
 * Text and forward to the widget, and the setters do nothing when it is no live static text.
 */
#include <lua.hpp>

#include <cmath>

#include "gui/GUIStaticText.h"
#include "gui/lua/GuiLua.h"
#include "tessel/core/ITexture.h"
#include "tessel/gui/IGUIEnvironment.h"
#include "tessel/gui/IGUIFont.h"

// "TQGUI.STX": the static text. Functions of the widget take only handles of
// live static texts; any other handle is no element.

namespace tessel::gui::lua {

namespace statictext_table {
namespace {

CGUIStaticText* Text(const Args& a, int i) {
    return Widget<CGUIStaticText>(a, i, CGUIStaticText::kTypeName);
}

int RESAddStaticText(lua_State* L) {
    Args a(L, 3);
    IGUIEnvironment* env = Environment();
    IGUIElement* parent = nullptr;
    // All three must hold before anything is created. ParentOrRoot fills in parent and reports
    // failure for an argument it cannot use, and the skin table's name is required in this form.
    if (env == nullptr || !ParentOrRoot(a, 0, parent) || a.Text(2) == nullptr)
        return 0;
    std::string table = a.Text(2);
    return PushHandle(L, env->AddStaticText(a.Int(1), parent, table.c_str(), false), "GUIStaticText");
}

int DYTAddStaticText(lua_State* L) {
    Args a(L, 5);
    IGUIEnvironment* env = Environment();
    IGUIElement* parent = nullptr;
    if (env == nullptr || !ParentOrRoot(a, 0, parent))
        return 0;
    // Without a rectangle argument the text is created with an empty rectangle, since RectArg's
    // result is not tested.
    CTQRect rect(0.0f, 0.0f, 0.0f, 0.0f);
    RectArg(a, 2, rect);
    IGUIElement* text = env->AddStaticText(a.Int(1), parent, rect, a.Wide(3));
    if (text == nullptr)
        return 0;
    // The font is optional twice over: a missing name and a name the environment does not know
    // both leave the font the text was created with. The text must exist first, so creation is
    // checked above.
    if (a.Text(4) != nullptr)
        if (IGUIFont* font = env->GetFont(a.Wide(4).c_str()))
            text->SetFont(font);
    return PushHandle(L, text, "GUIStaticText");
}

int SetBkColor(lua_State* L) {
    Args a(L, 2);
    CTQColor c;
    // A call without a usable colour changes nothing, so these functions cannot be used to remove
    // a colour by leaving the argument out.
    if (CGUIStaticText* t = Text(a, 0); t != nullptr && ColorArg(a, 1, c))
        t->SetBkColor(c);
    return 0;
}

int SetDrawBorder(lua_State* L) {
    Args a(L, 2);
    CTQColor c;
    if (CGUIStaticText* t = Text(a, 0); t != nullptr && ColorArg(a, 1, c))
        t->SetDrawBorder(c);
    return 0;
}

int SetScrollSpeed(lua_State* L) {
    Args a(L, 2);
    // Negative speeds become 0 before the cast to unsigned, so -5 sets 0 and not a huge value.
    if (CGUIStaticText* t = Text(a, 0))
        t->SetScrollSpeed(static_cast<unsigned>(a.Int(1) < 0 ? 0 : a.Int(1)));
    return 0;
}

int ScrollText(lua_State* L) {
    Args a(L, 2);
    if (CGUIStaticText* t = Text(a, 0))
        t->ScrollText(a.Bool(1));
    return 0;
}

int SetAutoSize(lua_State* L) {
    Args a(L, 2);
    if (CGUIStaticText* t = Text(a, 0))
        t->SetAutoSize(a.Bool(1));
    return 0;
}

int SetAutoWarp(lua_State* L) {
    Args a(L, 2);
    if (CGUIStaticText* t = Text(a, 0))
        t->SetAutoWarp(a.Bool(1));
    return 0;
}

int SetBkImage(lua_State* L) {
    Args a(L, 3);
    CGUIStaticText* t = Text(a, 0);
    if (t == nullptr)
        return 0;
    // A missing rectangle is passed on as the zero rectangle, not widened to the whole texture
    // here. The texture itself is not tested either before it is passed on.
    CTQRect clip(0.0f, 0.0f, 0.0f, 0.0f);
    RectArg(a, 2, clip);
    t->SetBkImage(a.Texture(1), clip);
    return 0;
}

int GetTextShowXPos(lua_State* L) {
    Args a(L, 1);
    CGUIStaticText* t = Text(a, 0);
    // The position goes to the script as a whole number, cut toward zero: 12.7 becomes 12 and -3.9
    // becomes -3. SaneCoord has to run before the cut. No element returns no value, which keeps it
    // apart from a real position of 0.
    return t != nullptr ? PushInt(L, std::trunc(SaneCoord(t->GetTextShowXPos()))) : 0;
}

const Function kFunctions[] = {
    {"RESAddStaticText", &RESAddStaticText},
    {"DYTAddStaticText", &DYTAddStaticText},
    {"SetBkColor", &SetBkColor},
    {"SetDrawBorder", &SetDrawBorder},
    {"SetScrollSpeed", &SetScrollSpeed},
    {"ScrollText", &ScrollText},
    {"SetAutoSize", &SetAutoSize},
    {"SetAutoWarp", &SetAutoWarp},
    {"SetBkImage", &SetBkImage},
    {"GetTextShowXPos", &GetTextShowXPos},
};

} // namespace
} // namespace statictext_table

void RegisterStaticTextTable(lua_State* L) {
    SetFunctions(L, statictext_table::kFunctions, std::size(statictext_table::kFunctions));
}

} // namespace tessel::gui::lua
