/*
 * Lets scripts build a list of pictures and choose which to show. Images are added one by one as a
 * texture with a rectangle of it, and ShowImage then picks one by number. List resolves the handle
 * for each widget function; without a live list, the calls that change it do nothing and the
 * queries answer false or 0.
 */
#include <lua.hpp>

#include "gui/GUIImageList.h"
#include "gui/lua/GuiLua.h"
#include "tessel/core/ITexture.h"

// "TQGUI.IMGLT": the image list. Functions of the widget take only handles of
// live image lists; any other handle is no element.

namespace tessel::gui::lua {

namespace imagelist_table {
namespace {

CGUIImageList* List(const Args& a, int i) {
    return Widget<CGUIImageList>(a, i, CGUIImageList::kTypeName);
}

int RESAddImageList(lua_State* L) {
    Args a(L, 3);
    return PushHandle(L, CreateWidget(a, EGUIK_IMAGE_LIST, true, 0, 1, 2, GUICreateArgs{}), "GUIImageList");
}

// Without a readable rectangle the list is created at 0 by 0, from the zeros set beforehand.
int DYTAddImageList(lua_State* L) {
    Args a(L, 3);
    GUICreateArgs args;
    args.rect = CTQRect(0.0f, 0.0f, 0.0f, 0.0f);
    RectArg(a, 2, args.rect);
    return PushHandle(L, CreateWidget(a, EGUIK_IMAGE_LIST, false, 0, 1, -1, args), "GUIImageList");
}

// The number goes to the widget as given; false means no list or the widget's own refusal.
int ShowImage(lua_State* L) {
    Args a(L, 2);
    CGUIImageList* e = List(a, 0);
    return PushBool(L, e != nullptr && e->ShowImage(a.Int(1)));
}

int GetCount(lua_State* L) {
    Args a(L, 1);
    CGUIImageList* e = List(a, 0);
    return PushInt(L, e != nullptr ? e->GetCount() : 0);
}

// The texture must be tested before its size is read.
int AddImage(lua_State* L) {
    Args a(L, 3);
    CGUIImageList* e = List(a, 0);
    ITexture* texture = a.Texture(1);
    if (e == nullptr || texture == nullptr)
        return 0;
    // Without a rectangle, the whole picture.
    const CTQSize* size = texture->GetSize();
    // Filled before RectArg, which replaces it only when a rectangle is given: a 128 by 64 texture
    // defaults to (0, 0, 128, 64).
    CTQRect r(0.0f, 0.0f, size->width, size->height);
    RectArg(a, 2, r);
    e->AddImage(texture, r);
    return 0;
}

int Clear(lua_State* L) {
    Args a(L, 1);
    if (CGUIImageList* e = List(a, 0))
        e->Clear();
    return 0;
}

const Function kFunctions[] = {
    {"RESAddImageList", &RESAddImageList},
    {"DYTAddImageList", &DYTAddImageList},
    {"ShowImage", &ShowImage},
    {"GetCount", &GetCount},
    {"AddImage", &AddImage},
    {"Clear", &Clear},
};

} // namespace
} // namespace imagelist_table

void RegisterImageListTable(lua_State* L) {
    SetFunctions(L, imagelist_table::kFunctions, std::size(imagelist_table::kFunctions));
}

} // namespace tessel::gui::lua
