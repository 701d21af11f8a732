#include <lua.hpp>

#include "gui/GUITree.h"
#include "gui/lua/GuiLua.h"

// "TQGUI.TVN": the tree.

namespace tessel::gui::lua {

namespace tree_table {
namespace {

int RESAddTree(lua_State* L) {
    Args a(L, 3);
    return PushHandle(L, CreateWidget(a, EGUIK_TREE, true, 0, 1, 2, GUICreateArgs{}), "GUITree");
}

// (tree, item size, parent item or nil, content element or nil) → the item.
// A parent item that is not one of the tree's, or a content that cannot hang
// in the tree, makes nothing.
int InsertItem(lua_State* L) {
    Args a(L, 4);
    auto* tree = Widget<CGUITree>(a, 0, CGUITree::kTypeName);
    CTQSize size(0.0f, 0.0f);
    if (tree == nullptr || !SizeArg(a, 1, size))
        return 0;
    CGUITreeItem* parentItem = nullptr;
    if (a.Present(2)) {
        parentItem = Widget<CGUITreeItem>(a, 2, CGUITreeItem::kTypeName);
        if (parentItem == nullptr)
            return 0;
    }
    IGUIElement* content = nullptr;
    if (a.Present(3) && (content = Element(a, 3)) == nullptr)
        return 0;
    return PushHandle(L, tree->InsertItem(size, parentItem, content), "GUITreeItem");
}

const Function kFunctions[] = {
    {"RESAddTree", &RESAddTree},
    {"InsertItem", &InsertItem},
};

} // namespace
} // namespace tree_table

void RegisterTreeTable(lua_State* L) {
    SetFunctions(L, tree_table::kFunctions, std::size(tree_table::kFunctions));
}

} // namespace tessel::gui::lua
