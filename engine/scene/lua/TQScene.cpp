/*
 * Lets scripts build and change the scene through plain Lua C functions gathered in nested tables.
 * RegisterSceneTable remembers the manager in one shared pointer and publishes the tables;
 * ForgetSceneManager clears that pointer when the manager goes away. The creating functions check
 * their arguments through Placement, call the manager and hand the new node back as a handle. The
 * others turn a handle into a node and call it directly, without consulting the manager. A C
 * function's return value is the number of results it leaves on the stack, so 0 reads as nil in
 * the script.
 */
#include <lua.hpp>

#include <algorithm>
#include <cmath>

#include "core/LuaScript.h"
#include "platform/Text.h"
#include "scene/SceneManager.h"
#include "scene/SceneNodes.h"
#include "tessel/core/ITQEngine.h"
#include "tessel/core/LuaHost.h"
#include "tessel/gui/IGUIEnvironment.h"
#include "tessel/resources/TQScriptFile.h"

// The global "TQScene" and its sub-tables "Node" and "AnimNode". Node handles
// are checked against the live-object registry: a forged, stale or mistyped
// handle is no node, and functions given one do nothing (single results read
// 0 or false).

namespace tessel::scene {

namespace {

using tessel::lua::Args;
using tessel::lua::Coord;
using tessel::lua::RectArg;

// Borrowed, never deleted here. Null before registration and after ForgetSceneManager, so each use
// tests it first, directly or through Placement.
CTQSceneManager* g_manager = nullptr;

ISceneNode* Node(const Args& a, int i) {
    return ISceneNode::FromHandle(a.Handle(i));
}

// The type name is compared exactly, and that test is what makes the static_cast valid: a node of
// another class reads as null even though its handle is live.
CAnimSceneNode* AnimNode(const Args& a, int i) {
    ISceneNode* n = Node(a, i);
    return n != nullptr && n->GetTypeName() == u"CAnimSceneNode" ? static_cast<CAnimSceneNode*>(n) : nullptr;
}

// nil: the root; anything else must be a live node.
bool ParentArg(const Args& a, int i, ISceneNode*& parent) {
    // Node gives null both for nil and for a bad handle, and Present tells them apart: nil
    // succeeds with a null parent, while a stale handle fails instead of silently putting the new
    // node under the root.
    parent = Node(a, i);
    return parent != nullptr || !a.Present(i);
}

int Push(lua_State* L, ISceneNode* node) {
    return node != nullptr && node->ToScriptHandler(L) ? 1 : 0;
}

int PushBool(lua_State* L, bool v) {
    lua_pushboolean(L, v ? 1 : 0);
    return 1;
}

// ---- TQScene ----

// Where a new node goes: the manager exists, the parent argument is nil or a
// live node, and the rectangle is read. False when the node cannot be made.
bool Placement(const Args& a, int rect, int parentIndex, CTQRect& r, ISceneNode*& parent) {
    if (g_manager == nullptr || !ParentArg(a, parentIndex, parent))
        return false;
    // The answer of RectArg does not decide here, unlike in SetClip and SetRect: once the manager
    // and parent are accepted, creation goes ahead.
    RectArg(a, rect, r);
    return true;
}

// (sprite, rectangle, parent or nil, id). The sprite needs no test here, because the manager
// answers null for a missing one and Push turns that into no result.
int AddSpriteNode(lua_State* L) {
    Args a(L, 4);
    ISceneNode* parent = nullptr;
    CTQRect r;
    if (!Placement(a, 1, 2, r, parent))
        return 0;
    return Push(L, g_manager->AddSpriteSceneNode(a.Sprite(0), r, parent, a.Int(3)));
}

// (texture, rectangle, source rectangle, parent or nil, id). The extra rectangle moves the parent
// to index 3, where the sprite and animation versions have it at 2.
int AddTextureSceneNode(lua_State* L) {
    Args a(L, 5);
    ISceneNode* parent = nullptr;
    CTQRect r, source;
    if (!Placement(a, 1, 3, r, parent))
        return 0;
    RectArg(a, 2, source);
    return Push(L, g_manager->AddTextureSceneNode(a.Texture(0), r, source, parent, a.Int(4)));
}

int AddEmptySceneNode(lua_State* L) {
    Args a(L, 3);
    ISceneNode* parent = nullptr;
    CTQRect r;
    if (!Placement(a, 0, 1, r, parent))
        return 0;
    return Push(L, g_manager->AddEmptySceneNode(r, parent, a.Int(2)));
}

int AddAnimSceneNode(lua_State* L) {
    Args a(L, 4);
    ISceneNode* parent = nullptr;
    CTQRect r;
    if (!Placement(a, 1, 2, r, parent))
        return 0;
    return Push(L, g_manager->AddAnimSceneNode(a.Animation(0), r, parent, a.Int(3)));
}

// (text, rectangle, font name or nil, colour "a,r,g,b" or nil, parent or nil, id)
int AddTextSceneNode(lua_State* L) {
    Args a(L, 6);
    ISceneNode* parent = nullptr;
    CTQRect r;
    // The text is tested before Placement, so a call without one ends before the parent and
    // rectangle are read.
    if (a.Text(0) == nullptr || !Placement(a, 1, 4, r, parent))
        return 0;
    IGUIEnvironment* gui = g_manager->GetGUIEnvironment();
    IGUIFont* font = nullptr;
    // A missing font name selects the default font. Without a GUI environment the font stays null
    // and is passed on as such.
    if (gui != nullptr)
        font = gui->GetFont(a.Text(2) != nullptr ? a.Wide(2).c_str() : u"DEFAULT_EFONT_1");
    // Opaque white is the starting value and stays in force when no colour text is given.
    CTQColor color(1.0f, 1.0f, 1.0f, 1.0f);
    if (const char* c = a.Text(3))
        CTQScriptFile::GetColor(c, color);
    return Push(L, g_manager->AddTextSceneNode(a.Wide(0), font, r, color, parent, a.Int(5)));
}

int RemoveAllNode(lua_State*) {
    if (g_manager != nullptr)
        g_manager->RemoveAllNodes();
    return 0;
}

int SetTexture(lua_State* L) {
    Args a(L, 2);
    ISceneNode* n = Node(a, 0);
    // SetTexture exists only on this class, so the exact type name must match before the cast;
    // other nodes are left alone.
    if (n != nullptr && n->GetTypeName() == u"CTextureSceneNode")
        static_cast<CTextureSceneNode*>(n)->SetTexture(a.Texture(1));
    return 0;
}

// ---- Node ----

int SetVisible(lua_State* L) {
    Args a(L, 2);
    if (ISceneNode* n = Node(a, 0))
        n->SetVisible(a.Bool(1));
    return 0;
}

int SetZBuffer(lua_State* L) {
    Args a(L, 2);
    if (ISceneNode* n = Node(a, 0))
        n->SetZ(Coord(a, 1));
    return 0;
}

int SetPosition(lua_State* L) {
    Args a(L, 3);
    if (ISceneNode* n = Node(a, 0))
        n->SetPosition(Coord(a, 1), Coord(a, 2));
    return 0;
}

int MoveDistance(lua_State* L) {
    Args a(L, 3);
    if (ISceneNode* n = Node(a, 0))
        n->Move(Coord(a, 1), Coord(a, 2));
    return 0;
}

int Roate(lua_State* L) {
    Args a(L, 2);
    if (ISceneNode* n = Node(a, 0))
        n->Rotate(Coord(a, 1));
    return 0;
}

int RoateDesignate(lua_State* L) {
    Args a(L, 4);
    if (ISceneNode* n = Node(a, 0))
        n->RotateAround(Coord(a, 1), Coord(a, 2), Coord(a, 3));
    return 0;
}

int RemoveChild(lua_State* L) {
    Args a(L, 2);
    ISceneNode* n = Node(a, 0);
    ISceneNode* child = Node(a, 1);
    // Both handles must be live before the parent is asked, so a bad one on either side answers
    // false.
    return PushBool(L, n != nullptr && child != nullptr && n->RemoveChild(child));
}

int Remove(lua_State* L) {
    Args a(L, 1);
    if (ISceneNode* n = Node(a, 0))
        n->Remove();
    return 0;
}

int RemoveAll(lua_State* L) {
    Args a(L, 1);
    if (ISceneNode* n = Node(a, 0))
        n->RemoveAll();
    return 0;
}

int IsPointInside(lua_State* L) {
    Args a(L, 3);
    ISceneNode* n = Node(a, 0);
    return PushBool(L, n != nullptr && n->IsPointInside(Coord(a, 1), Coord(a, 2)));
}

// Four results: the left, top, right and bottom edges, where GetRect gives a width and height in
// place of the last two.
int GetBoundBox(lua_State* L) {
    Args a(L, 1);
    ISceneNode* n = Node(a, 0);
    if (n == nullptr)
        return 0;
    const CTQRect& b = n->GetBoundingBox();
    for (float v : {b.x1, b.y1, b.x2, b.y2})
        lua_pushnumber(L, v);
    return 4;
}

// Expects exactly four corners and leaves one table, so that scripts read t[1].X to t[4].Y. Each
// value is pushed above the table that receives it, hence the index -2; rawseti then pops the
// finished inner table into the outer one, with i + 1 because Lua arrays start at 1.
int Corners(lua_State* L, const CTQVector* corners) {
    lua_createtable(L, 4, 0);
    for (int i = 0; i < 4; ++i) {
        lua_createtable(L, 0, 2);
        lua_pushnumber(L, corners[i].x);
        lua_setfield(L, -2, "X");
        lua_pushnumber(L, corners[i].y);
        lua_setfield(L, -2, "Y");
        lua_rawseti(L, -2, i + 1);
    }
    return 1;
}

int GetAbsolute(lua_State* L) {
    Args a(L, 1);
    ISceneNode* n = Node(a, 0);
    return n != nullptr ? Corners(L, n->GetAbsoluteCorners()) : 0;
}

int GetRelative(lua_State* L) {
    Args a(L, 1);
    ISceneNode* n = Node(a, 0);
    return n != nullptr ? Corners(L, n->GetRelativeCorners()) : 0;
}

int SetNodeColor(lua_State* L) {
    Args a(L, 2);
    if (ISceneNode* n = Node(a, 0)) {
        // Read as a double because a full 32-bit colour does not fit a signed int. The range test
        // must come before the cast, since converting a negative, NaN or too large value to
        // unsigned is undefined; such values become 0.
        double v = a.Number(1);
        n->SetNodeColor(std::isfinite(v) && v >= 0.0 && v <= 4294967295.0 ? static_cast<unsigned>(v) : 0u);
    }
    return 0;
}

int SetRGB(lua_State* L) {
    Args a(L, 5);
    ISceneNode* n = Node(a, 0);
    if (n == nullptr)
        return 0;
    // Clamping keeps one component from spilling into its neighbour, and the unsigned type keeps a
    // shift by 24 from overflowing a signed int. For example 255, 128, 0, 300 gives 0xFF8000FF,
    // the 300 having become 255.
    auto byte = [&](int i) { return static_cast<unsigned>(std::clamp(a.Int(i), 0, 255)); };
    unsigned color = (byte(1) << 24) | (byte(2) << 16) | (byte(3) << 8) | byte(4);
    n->SetNodeColor(color);
    // The packed colour is also the result, in the form SetNodeColor accepts.
    lua_pushnumber(L, color);
    return 1;
}

int SetClip(lua_State* L) {
    Args a(L, 2);
    CTQRect r;
    // An unreadable rectangle leaves the node's clip as it was.
    if (ISceneNode* n = Node(a, 0); n != nullptr && RectArg(a, 1, r))
        n->SetClip(r);
    return 0;
}

int SetRect(lua_State* L) {
    Args a(L, 2);
    CTQRect r;
    if (ISceneNode* n = Node(a, 0); n != nullptr && RectArg(a, 1, r))
        n->SetRect(r);
    return 0;
}

int GetRect(lua_State* L) {
    Args a(L, 1);
    ISceneNode* n = Node(a, 0);
    if (n == nullptr)
        return 0;
    const CTQRect& b = n->GetBoundingBox();
    // Position and size, computed from the edges: a box from (10, 20) to (110, 70) gives 10, 20,
    // 100, 50.
    for (float v : {b.x1, b.y1, b.x2 - b.x1, b.y2 - b.y1})
        lua_pushnumber(L, v);
    return 4;
}

int GetPixel(lua_State* L) {
    Args a(L, 3);
    ISceneNode* n = Node(a, 0);
    // Always one result, so a script cannot tell a dead handle from a pixel whose value is 0.
    lua_pushnumber(L, n != nullptr ? n->GetPixel(Coord(a, 1), Coord(a, 2)) : 0);
    return 1;
}

int SetRotary(lua_State* L) {
    Args a(L, 4);
    if (ISceneNode* n = Node(a, 0))
        n->SetRotary(Coord(a, 1), Coord(a, 2), Coord(a, 3));
    return 0;
}

// ---- AnimNode ----

int SetAnimation(lua_State* L) {
    Args a(L, 2);
    if (CAnimSceneNode* n = AnimNode(a, 0))
        n->SetAnimation(a.Animation(1));
    return 0;
}

int SetCurrentAnim(lua_State* L) {
    Args a(L, 2);
    // The name must be text before it is widened. Whether the animation has such a sequence is not
    // reported to the script.
    if (CAnimSceneNode* n = AnimNode(a, 0); n != nullptr && a.Text(1) != nullptr)
        n->SetCurrentAnim(a.Wide(1).c_str());
    return 0;
}

int SetCurrentFrame(lua_State* L) {
    Args a(L, 2);
    // An index outside the frames is refused by the node, and its false answer is dropped here.
    if (CAnimSceneNode* n = AnimNode(a, 0))
        n->SetCurrentFrame(a.Int(1));
    return 0;
}

int SetAnimationSpeed(lua_State* L) {
    Args a(L, 2);
    if (CAnimSceneNode* n = AnimNode(a, 0))
        n->SetAnimationSpeed(a.Int(1));
    return 0;
}

// The method is a template argument, so each instantiation is an ordinary function with no
// captured state and fits lua_CFunction. It suits only methods without parameters or results.
template <void (CAnimSceneNode::*Do)()> int Action(lua_State* L) {
    Args a(L, 1);
    if (CAnimSceneNode* n = AnimNode(a, 0))
        (n->*Do)();
    return 0;
}

struct Function {
    const char* name;
    lua_CFunction fn;
};

const Function kScene[] = {
    {"AddSpriteNode", &AddSpriteNode},
    {"AddTextureSceneNode", &AddTextureSceneNode},
    {"AddEmptySceneNode", &AddEmptySceneNode},
    {"AddAnimSceneNode", &AddAnimSceneNode},
    {"AddTextSceneNode", &AddTextSceneNode},
    {"RemoveAllNode", &RemoveAllNode},
    {"SetTexture", &SetTexture},
};

// The names are the keys scripts look up, exactly as spelled; changing one breaks the scripts that
// use it.
const Function kNode[] = {
    {"SetVisible", &SetVisible},
    {"SetZBuffer", &SetZBuffer},
    {"SetPosition", &SetPosition},
    {"MoveDistance", &MoveDistance},
    {"Roate", &Roate},
    {"RoateDesignate", &RoateDesignate},
    {"RemoveChild", &RemoveChild},
    {"Remove", &Remove},
    {"RemoveAll", &RemoveAll},
    {"IsPointInside", &IsPointInside},
    {"GetBoundBox", &GetBoundBox},
    {"GetAbsolute", &GetAbsolute},
    {"GetRelative", &GetRelative},
    {"SetNodeColor", &SetNodeColor},
    {"SetRGB", &SetRGB},
    {"SetClip", &SetClip},
    {"SetRect", &SetRect},
    {"GetRect", &GetRect},
    {"GetPixel", &GetPixel},
    {"SetRotary", &SetRotary},
};

const Function kAnimNode[] = {
    {"SetAnimation", &SetAnimation},
    {"SetCurrentAnim", &SetCurrentAnim},
    {"SetCurrentFrame", &SetCurrentFrame},
    {"SetAnimationSpeed", &SetAnimationSpeed},
    {"Play", &Action<&CAnimSceneNode::Play>},
    {"Stop", &Action<&CAnimSceneNode::Stop>},
    {"Resume", &Action<&CAnimSceneNode::Resume>},
    {"NextFrame", &Action<&CAnimSceneNode::NextFrame>},
};

// Expects the table to fill on top of the stack and leaves it there: each function is pushed above
// it, and setfield pops it again. The array's length is deduced, so a new entry needs no count or
// end marker.
template <size_t N> void Fill(lua_State* L, const Function (&functions)[N]) {
    for (const Function& f : functions) {
        tessel::lua::PushHostFunction(L, f.fn);
        lua_setfield(L, -2, f.name);
    }
}

} // namespace

// With a null state nothing changes, not even the remembered manager. Otherwise the stack ends as
// it began, because setglobal pops the finished table.
void RegisterSceneTable(lua_State* L, CTQSceneManager* manager) {
    if (L == nullptr)
        return;
    // Scripts of every state reach the engine's one scene.
    g_manager = manager;
    lua_newtable(L);
    // For scripts to read; the functions here use g_manager instead.
    lua_pushnumber(L, static_cast<lua_Number>(reinterpret_cast<uintptr_t>(manager)));
    lua_setfield(L, -2, "Pointer");
    Fill(L, kScene);
    // Each sub-table is filled while on top of the stack, then popped into the scene table below
    // it.
    lua_newtable(L);
    Fill(L, kNode);
    lua_setfield(L, -2, "Node");
    lua_newtable(L);
    Fill(L, kAnimNode);
    lua_setfield(L, -2, "AnimNode");
    lua_setglobal(L, "TQScene");
}

// Must run before the manager is destroyed, or g_manager would dangle. The comparison keeps an old
// manager's end from clearing a newer one registered since.
void ForgetSceneManager(CTQSceneManager* manager) {
    if (g_manager == manager)
        g_manager = nullptr;
}

} // namespace tessel::scene
