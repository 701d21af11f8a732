/*
 * Creates picture elements for scripts and changes their texture, colour, clipping, rotation and
 * dragging. The two makers end in CreateWidget and push a handle; the other functions resolve that
 * handle with Image and forward to the widget. They differ in how they treat a missing rectangle:
 * some ignore the call, others pass on a zero or null one, so check each before relying on it.
 */
#include <lua.hpp>

#include "gui/GUIImage.h"
#include "gui/lua/GuiLua.h"
#include "tessel/core/ITexture.h"
#include "tessel/foundation/TQLogManager.h"

// "TQGUI.IMG": the picture element. Functions of the widget take only handles
// of live pictures; any other handle is no element.

namespace tessel::gui::lua {

namespace image_table {
namespace {

CGUIImage* Image(const Args& a, int i) {
    return Widget<CGUIImage>(a, i, CGUIImage::kTypeName);
}

// A failed creation is logged and gives no result. The log manager is tested too, since it may not
// exist.
int RESAddImage(lua_State* L) {
    Args a(L, 3);
    IGUIElement* e = CreateWidget(a, EGUIK_IMAGE, true, 0, 1, 2, GUICreateArgs{});
    if (e == nullptr) {
        if (CTQLogManager* log = CTQLogManager::GetSingletonPtr())
            log->LogMessage(u"加载位图控件错误！", LML_ERROR);
        return 0;
    }
    return PushHandle(L, e, "GUIImage");
}

int DYTAddImage(lua_State* L) {
    Args a(L, 5);
    GUICreateArgs args;
    args.texture = a.Texture(3);
    args.rect = CTQRect(0.0f, 0.0f, 0.0f, 0.0f);
    // RectArg stands first in the test, so it always runs and a given rectangle wins. Without one
    // the texture sets the size: a 64 by 32 texture gives (0, 0, 64, 32). With neither, the
    // rectangle stays at zero.
    if (!RectArg(a, 2, args.rect) && args.texture != nullptr) {
        const CTQSize* size = args.texture->GetSize();
        args.rect = CTQRect(0.0f, 0.0f, size->width, size->height);
    }
    RectArg(a, 4, args.clip);
    return PushHandle(L, CreateWidget(a, EGUIK_IMAGE, false, 0, 1, -1, args), "GUIImage");
}

int SetColor(lua_State* L) {
    Args a(L, 2);
    CTQColor c;
    if (CGUIImage* e = Image(a, 0); e != nullptr && ColorArg(a, 1, c))
        e->SetColor(c);
    return 0;
}

// A missing clip is sent as four zeros. The texture is not tested, so the widget's SetImage has to
// accept null.
int SetImage(lua_State* L) {
    Args a(L, 3);
    if (CGUIImage* e = Image(a, 0)) {
        CTQRect clip(0.0f, 0.0f, 0.0f, 0.0f);
        RectArg(a, 2, clip);
        e->SetImage(a.Texture(1), clip);
    }
    return 0;
}

int SetDrag(lua_State* L) {
    Args a(L, 2);
    if (CGUIImage* e = Image(a, 0))
        e->SetDrag(a.Bool(1));
    return 0;
}

// A missing rectangle is passed on as null instead of being ignored, unlike in SetClip. The
// pointer aims at a local, so it is good only during the call.
int SetDragRect(lua_State* L) {
    Args a(L, 2);
    if (CGUIImage* e = Image(a, 0)) {
        CTQRect r;
        e->SetDragRect(RectArg(a, 1, r) ? &r : nullptr);
    }
    return 0;
}

int SetRotary(lua_State* L) {
    Args a(L, 4);
    if (CGUIImage* e = Image(a, 0))
        e->SetRotary(Coord(a, 1), Coord(a, 2), Coord(a, 3));
    return 0;
}

int SetClip(lua_State* L) {
    Args a(L, 2);
    CTQRect r;
    if (CGUIImage* e = Image(a, 0); e != nullptr && RectArg(a, 1, r))
        e->SetClip(r);
    return 0;
}

// Scripts give two corners, the widget takes a corner and a size: (10, 20, 110, 70) becomes 10,
// 20, 100, 50.
int SetRevRect(lua_State* L) {
    Args a(L, 2);
    CTQRect r;
    if (CGUIImage* e = Image(a, 0); e != nullptr && RectArg(a, 1, r))
        e->SetRevRect(r.x1, r.y1, r.x2 - r.x1, r.y2 - r.y1);
    return 0;
}

const Function kFunctions[] = {
    {"RESAddImage", &RESAddImage}, {"DYTAddImage", &DYTAddImage}, {"SetColor", &SetColor},
    {"SetImage", &SetImage},       {"SetDrag", &SetDrag},         {"SetDragRect", &SetDragRect},
    {"SetRotary", &SetRotary},     {"SetClip", &SetClip},         {"SetRevRect", &SetRevRect},
};

} // namespace
} // namespace image_table

void RegisterImageTable(lua_State* L) {
    SetFunctions(L, image_table::kFunctions, std::size(image_table::kFunctions));
}

} // namespace tessel::gui::lua
