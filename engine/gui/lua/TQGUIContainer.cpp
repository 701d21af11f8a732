#include <lua.hpp>

#include "gui/GUIContainer.h"
#include "gui/lua/GuiLua.h"

// "TQGUI.CTR": the container. Its type name is the base's ("GUIElement"), so
// its functions take live elements that are containers.

namespace tessel::gui::lua {

namespace container_table {
namespace {

int DYTAddContainer(lua_State* L) {
    Args a(L, 3);
    GUICreateArgs args;
    args.rect = CTQRect(0.0f, 0.0f, 0.0f, 0.0f);
    RectArg(a, 2, args.rect);
    return PushHandle(L, CreateWidget(a, EGUIK_CONTAINER, false, 0, 1, -1, args), "GUIContainer");
}

int AddItemByAlign(lua_State* L) {
    Args a(L, 4);
    auto* c = dynamic_cast<CGUIContainer*>(Element(a, 0));
    IGUIElement* element = Element(a, 1);
    if (c == nullptr || element == nullptr)
        return 0;
    // No type given: centred.
    int h = a.Present(2) ? a.Int(2) : 2;
    int v = a.Present(3) ? a.Int(3) : 2;
    c->AddItemByAlign(element, h, v);
    return 0;
}

const Function kFunctions[] = {
    {"DYTAddContainer", &DYTAddContainer},
    {"AddItemByAlign", &AddItemByAlign},
};

} // namespace
} // namespace container_table

void RegisterContainerTable(lua_State* L) {
    SetFunctions(L, container_table::kFunctions, std::size(container_table::kFunctions));
}

} // namespace tessel::gui::lua
