/*
 * Implements the base scene node: tree links, walks over children and animators, and geometry. A
 * parent holds one reference to each child, while the child's m_parent is a plain back pointer
 * cleared on removal. Geometry is kept as four corners relative to the parent, from which
 * UpdateAbsolutePosition derives the absolute corners and their bounding box, then goes on to the
 * children. Most edits therefore change m_relative and finish with that call.
 */
#include <lua.hpp>

#include <algorithm>
#include <cmath>

#include "platform/Text.h"
#include "tessel/core/ObjectRegistry.h"
#include "tessel/scene/ISceneNode.h"

// Registers the node's address so that FromHandle can find it. With a parent, AddChild takes a
// second reference beside the creator's.
ISceneNode::ISceneNode(CTQSceneManager* manager, ISceneNode* parent, int id) : m_manager(manager), m_id(id) {
    SetTypeName(u"SceneNode");
    m_box = CTQRect(0.0f, 0.0f, 0.0f, 0.0f);
    tessel::ObjectRegistry::Add(static_cast<ISceneNode*>(this), kRegistryType);
    if (parent != nullptr)
        parent->AddChild(this);
}

ISceneNode::~ISceneNode() {
    // Unregistered first, so the handle no longer resolves while children and animators are being
    // dropped.
    tessel::ObjectRegistry::Remove(static_cast<ISceneNode*>(this));
    RemoveAll();
    RemoveAnimators();
}

ISceneNode* ISceneNode::FromHandle(uintptr_t handle) {
    return tessel::ObjectRegistry::Find<ISceneNode>(handle, kRegistryType);
}

// ---- tree ----

bool ISceneNode::AddChild(ISceneNode* child) {
    // A node cannot hang below itself or one of its descendants.
    for (ISceneNode* n = this; n != nullptr; n = n->m_parent)
        if (n == child)
            return false;
    // The loop above stops before comparing with null, so a null child gets this far.
    if (child == nullptr)
        return false;
    // Grab must come before Remove, because the old parent's reference may be the last one. Adding
    // a child again to the same parent moves it to the end of the list.
    child->Grab();
    child->Remove();
    child->m_parent = this;
    m_children.push_back(child);
    child->UpdateAbsolutePosition();
    return true;
}

bool ISceneNode::RemoveChild(ISceneNode* child) {
    auto it = std::find(m_children.begin(), m_children.end(), child);
    if (it == m_children.end())
        return false;
    // Unlinked before the Drop, which may destroy the child; a caller that wants to keep using it
    // needs its own reference.
    m_children.erase(it);
    child->m_parent = nullptr;
    child->Drop();
    return true;
}

void ISceneNode::RemoveAll() {
    std::vector<ISceneNode*> children;
    // The member list is already empty when the drops run, so code they trigger never sees a
    // half-released list.
    children.swap(m_children);
    for (ISceneNode* c : children) {
        c->m_parent = nullptr;
        c->Drop();
    }
}

void ISceneNode::Remove() {
    if (m_parent != nullptr)
        m_parent->RemoveChild(this);
}

// ---- animators and walks ----

void ISceneNode::AddAnimator(ISceneNodeAnimator* animator) {
    if (animator == nullptr)
        return;
    animator->Grab();
    m_animators.push_back(animator);
}

void ISceneNode::RemoveAnimator(ISceneNodeAnimator* animator) {
    // Only the first match goes, so an animator added twice stays on once.
    auto it = std::find(m_animators.begin(), m_animators.end(), animator);
    if (it == m_animators.end())
        return;
    m_animators.erase(it);
    animator->Drop();
}

void ISceneNode::RemoveAnimators() {
    std::vector<ISceneNodeAnimator*> animators;
    animators.swap(m_animators);
    for (ISceneNodeAnimator* a : animators)
        a->Drop();
}

namespace {

// Runs f on each child of a copy of the list, each held while it runs, so
// that a child removed on the way is neither lost nor freed under the walk.
template <class F> void EachChild(const std::vector<ISceneNode*>& children, F f) {
    std::vector<ISceneNode*> copy = children;
    for (ISceneNode* c : copy)
        c->Grab();
    for (ISceneNode* c : copy)
        f(c);
    for (ISceneNode* c : copy)
        c->Drop();
}

} // namespace

// A hidden node stops the walk for its whole subtree. The node holds itself because an animator
// may remove it from its parent, and m_children is still needed afterwards. Animators run from a
// held copy: one removed midway still runs this time, one added waits for the next call.
void ISceneNode::RunAnimators(uint32_t ms) {
    if (!m_visible)
        return;
    Grab();
    std::vector<ISceneNodeAnimator*> animators = m_animators;
    for (ISceneNodeAnimator* a : animators)
        a->Grab();
    for (ISceneNodeAnimator* a : animators)
        a->AnimateNode(this, ms);
    for (ISceneNodeAnimator* a : animators)
        a->Drop();
    EachChild(m_children, [ms](ISceneNode* c) { c->RunAnimators(ms); });
    Drop();
}

void ISceneNode::Render() {
    if (!m_visible)
        return;
    // Walks the live list, unlike RunAnimators and OnAnimate, so this node's children must not be
    // added or removed during Render.
    for (ISceneNode* c : m_children)
        c->Render();
}

// Visibility is not checked here, so hidden nodes keep receiving time.
void ISceneNode::OnAnimate(float time, uint32_t now) {
    EachChild(m_children, [time, now](ISceneNode* c) { c->OnAnimate(time, now); });
}

// ---- look ----

void ISceneNode::SetNodeColor(unsigned color) {
    // The base stores no colour; the request climbs to the parent and ends without effect at a
    // node that has none.
    if (m_parent != nullptr)
        m_parent->SetNodeColor(color);
}

void ISceneNode::SetClip(const CTQRect& rect) {
    if (m_parent != nullptr)
        m_parent->SetClip(rect);
}

unsigned ISceneNode::GetPixel(float, float) {
    return 0;
}

// Overwrites the depth of the whole subtree; a child added later keeps its own.
void ISceneNode::SetZ(float z) {
    m_z = z;
    for (ISceneNode* c : m_children)
        c->SetZ(z);
}

void ISceneNode::SetRotary(float degrees, float cx, float cy) {
    m_rotary[0] = degrees;
    m_rotary[1] = cx;
    m_rotary[2] = cy;
}

// ---- geometry ----

void ISceneNode::UpdateBoundingBox() {
    // Starts from a real corner rather than zero, which would stretch the box to the origin.
    float x1 = m_absolute[0].x, y1 = m_absolute[0].y, x2 = x1, y2 = y1;
    for (const CTQVector& p : m_absolute) {
        x1 = std::min(x1, p.x);
        y1 = std::min(y1, p.y);
        x2 = std::max(x2, p.x);
        y2 = std::max(y2, p.y);
    }
    m_box = CTQRect(x1, y1, x2, y2);
}

void ISceneNode::UpdateAbsolutePosition() {
    for (int i = 0; i < 4; ++i)
        m_absolute[i] = m_relative[i];
    UpdateBoundingBox();
    if (m_parent != nullptr) {
        // Only the parent's lowest x and y count, so a turned parent shifts its children but does
        // not turn them. With the parent's box starting at (100, 50), a relative corner (10, 5)
        // lands on (110, 55).
        const CTQRect& p = m_parent->m_box;
        for (CTQVector& v : m_absolute) {
            v.x += p.x1;
            v.y += p.y1;
        }
        UpdateBoundingBox();
    }
    // Children come last because they read this node's finished box.
    for (ISceneNode* c : m_children)
        c->UpdateAbsolutePosition();
}

void ISceneNode::SetRelativeRect(float x, float y, float w, float h) {
    m_relative[0] = CTQVector(x, y);
    m_relative[1] = CTQVector(x + w, y);
    m_relative[2] = CTQVector(x + w, y + h);
    m_relative[3] = CTQVector(x, y + h);
    UpdateAbsolutePosition();
}

// Sets absolute corners only: children stay put, and the next UpdateAbsolutePosition replaces
// these values from m_relative.
void ISceneNode::SetRect(const CTQRect& r) {
    m_absolute[0] = CTQVector(r.x1, r.y1);
    m_absolute[1] = CTQVector(r.x2, r.y1);
    m_absolute[2] = CTQVector(r.x2, r.y2);
    m_absolute[3] = CTQVector(r.x1, r.y2);
    UpdateBoundingBox();
}

CTQRect ISceneNode::GetRect() const {
    return m_box;
}

void ISceneNode::Move(float dx, float dy) {
    for (CTQVector& v : m_relative) {
        v.x += dx;
        v.y += dy;
    }
    UpdateAbsolutePosition();
}

void ISceneNode::SetPosition(float x, float y) {
    // Centres the box on an absolute point. The parent only adds an offset, so the same shift fits
    // the relative corners: a box (10, 10, 30, 20) has its centre at (20, 15), and a target of
    // (50, 50) moves it by (30, 35).
    Move(x - (m_box.x1 + m_box.x2) / 2.0f, y - (m_box.y1 + m_box.y2) / 2.0f);
}

namespace {

// A positive angle turns the x axis towards the y axis: (1, 0) turned by a quarter about the
// origin gives (0, 1).
CTQVector Turned(const CTQVector& p, float radians, float cx, float cy) {
    const float c = std::cos(radians), s = std::sin(radians);
    const float dx = p.x - cx, dy = p.y - cy;
    return CTQVector(cx + dx * c - dy * s, cy + dx * s + dy * c);
}

} // namespace

// The centre is in the parent's coordinates, as the relative corners are.
void ISceneNode::RotateAround(float radians, float cx, float cy) {
    for (CTQVector& v : m_relative)
        v = Turned(v, radians, cx, cy);
    UpdateAbsolutePosition();
}

void ISceneNode::Rotate(float radians) {
    const float cx = (m_box.x1 + m_box.x2) / 2.0f, cy = (m_box.y1 + m_box.y2) / 2.0f;
    const float ox = m_parent != nullptr ? m_parent->m_box.x1 : 0.0f;
    const float oy = m_parent != nullptr ? m_parent->m_box.y1 : 0.0f;
    for (int i = 0; i < 4; ++i) {
        CTQVector t = Turned(m_absolute[i], radians, cx, cy);
        // The turn was done in absolute coordinates, so the parent's offset comes off before
        // UpdateAbsolutePosition adds it again.
        m_relative[i] = CTQVector(t.x - ox, t.y - oy);
    }
    UpdateAbsolutePosition();
}

bool ISceneNode::IsPointInside(float x, float y) const {
    // Tests the bounding box, not the turned shape. The far edges are excluded, so boxes sharing
    // an edge never both claim a point, and an empty box contains none.
    return x >= m_box.x1 && x < m_box.x2 && y >= m_box.y1 && y < m_box.y2;
}

// On success leaves one new table on the Lua stack; on a null state pushes nothing. Pointer holds
// the same address the constructor registers.
bool ISceneNode::ToScriptHandler(lua_State* L) {
    if (L == nullptr)
        return false;
    lua_createtable(L, 0, 2);
    lua_pushstring(L, "Pointer");
    lua_pushnumber(L, static_cast<lua_Number>(reinterpret_cast<uintptr_t>(static_cast<ISceneNode*>(this))));
    lua_rawset(L, -3);
    lua_pushstring(L, "Type");
    lua_pushstring(L, platform::WideToAnsi(GetTypeName()).c_str());
    lua_rawset(L, -3);
    return true;
}
