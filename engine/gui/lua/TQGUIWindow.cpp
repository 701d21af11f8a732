/*
 * Lets Lua scripts create windows, change them, and ask the engine to minimise or close its own
 * window. Widget calls resolve a handle first and do nothing when it yields no window; the Wnd_
 * calls take no handle and go through the GUI environment to the engine.
 */
#include <lua.hpp>

#include "gui/GUIWindow.h"
#include "gui/lua/GuiLua.h"
#include "tessel/core/ITQEngine.h"

// "TQGUI.WIN": the window. Functions of the widget take only handles of live
// windows; any other handle is no element.

namespace tessel::gui::lua {

namespace window_table {
namespace {

CGUIWindow* Window(const Args& a, int i) {
    return Widget<CGUIWindow>(a, i, CGUIWindow::kTypeName);
}

int RESAddWindow(lua_State* L) {
    Args a(L, 4);
    GUICreateArgs args;
    // Argument indexes count from 0, so 3 is the fourth Lua argument.
    args.flag = a.Bool(3);
    return PushHandle(L, CreateWidget(a, EGUIK_WINDOW, true, 0, 1, 2, args), "GUIWindow");
}

int DYTAddWindow(lua_State* L) {
    Args a(L, 4);
    GUICreateArgs args;
    // Zeros come first because the result of RectArg below is not checked.
    args.rect = CTQRect(0.0f, 0.0f, 0.0f, 0.0f);
    RectArg(a, 2, args.rect);
    args.flag = a.Bool(3);
    // Index 2 is the rectangle here, so -1 stands where RESAddWindow passes 2.
    return PushHandle(L, CreateWidget(a, EGUIK_WINDOW, false, 0, 1, -1, args), "GUIWindow");
}

int SetUseDrag(lua_State* L) {
    Args a(L, 2);
    if (CGUIWindow* w = Window(a, 0))
        w->SetUseDrag(a.Bool(1));
    return 0;
}

int Leave(lua_State* L) {
    Args a(L, 1);
    if (CGUIWindow* w = Window(a, 0))
        w->ShowModal();
    return 0;
}

int SetBkImage(lua_State* L) {
    Args a(L, 2);
    if (CGUIWindow* w = Window(a, 0))
        w->SetBkImage(a.Texture(1));
    return 0;
}

// Null when there is no environment, which turns Wnd_Min and Wnd_Close into no-ops.
ITQEngine* Engine() {
    IGUIEnvironment* env = Environment();
    return env != nullptr ? env->GetEngine() : nullptr;
}

int Wnd_Min(lua_State*) {
    if (ITQEngine* engine = Engine())
        engine->Minimize();
    return 0;
}

int Wnd_Close(lua_State*) {
    if (ITQEngine* engine = Engine())
        engine->CloseWindow();
    return 0;
}

const Function kFunctions[] = {
    {"RESAddWindow", &RESAddWindow}, {"DYTAddWindow", &DYTAddWindow},
    {"SetUseDrag", &SetUseDrag},     {"Leave", &Leave},
    {"SetBkImage", &SetBkImage},     {"Wnd_Min", &Wnd_Min},
    {"Wnd_Close", &Wnd_Close},
};

} // namespace
} // namespace window_table

void RegisterWindowTable(lua_State* L) {
    SetFunctions(L, window_table::kFunctions, std::size(window_table::kFunctions));
}

} // namespace tessel::gui::lua
