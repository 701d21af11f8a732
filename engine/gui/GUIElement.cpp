/*
 * Implements the base GUI element: a node in a tree whose parent holds one counted reference on
 * each linked child. Each element keeps an absolute rectangle for drawing and hit tests and a
 * relative one that scripts set as an offset from the parent; moves update the first through the
 * whole subtree. Draw, Update and Animate travel down the child list, whose order is also the
 * stacking order, while unhandled events travel up through OnEvent. Relinking code must take its
 * own reference before removing the child from its old parent, because that removal may give back
 * the last one.
 */
#include "tessel/gui/IGUIElement.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "core/EngineInstance.h"
#include "gui/GUIElementWalk.h"
#include "tessel/core/ITQEngine.h"
#include "tessel/core/ITexture.h"
#include "tessel/core/ObjectRegistry.h"
#include "tessel/foundation/TQLogManager.h"
#include "tessel/gui/IGUIEnvironment.h"
#include "tessel/gui/IGUIFont.h"
#include "tessel/resources/TQScriptFile.h"

// ---------------------------------------------------------------------------
// Skin resources

IResReferenceManager::~IResReferenceManager() = default;

// Empty names and names already listed are skipped, so ReleaseResources looks at each picture
// once.
void IResReferenceManager::AddResourceName(const std::u16string& name) {
    if (!name.empty() && std::find(m_resources.begin(), m_resources.end(), name) == m_resources.end())
        m_resources.push_back(name);
}

void IResReferenceManager::ReleaseResources() {
    ITQEngine* engine = tessel::GetEngine();
    if (engine != nullptr) {
        // Only pictures nobody else holds: the engine's registry keeps the one
        // reference of a texture that no element or script shares.
        for (const std::u16string& name : m_resources) {
            ITexture* texture = engine->TextureFind(name.c_str());
            if (texture != nullptr && texture->GetReferenceCount() == 1)
                engine->TextureFree(name.c_str());
        }
    }
    // The list is emptied even when the engine is gone or a texture was still shared, so a second
    // call has nothing left to release.
    m_resources.clear();
}

// ---------------------------------------------------------------------------
// Tree

IGUIElement::IGUIElement(int id, const CTQRect& rect, IGUIEnvironment* environment, IGUIElement* parent)
    : m_id(id), m_absRect(rect), m_relRect(rect), m_environment(environment) {
    SetTypeName(u"GUIElement");
    m_absRect.clean = false;
    m_relRect.clean = false;
    m_visibleRect = CTQRect(0.0f, 0.0f, 0.0f, 0.0f);
    tessel::ObjectRegistry::Add(static_cast<IGUIElement*>(this), kRegistryType);
    if (parent != nullptr) {
        parent->AddChild(this);
        // Example: a rect of (10, 10, 50, 30) under a parent whose corner is at (100, 200) gives
        // an absolute rectangle of (110, 210, 150, 230), while m_relRect keeps the values passed
        // in.
        m_lastParentRect = parent->m_absRect;
        // The rectangle is relative to the parent whatever the parent's own
        // rectangle is (a child given exactly the parent's rectangle, as a
        // full-size page is, is still placed inside it).
        m_absRect.Move(parent->m_absRect.x1, parent->m_absRect.y1);
    }
}

IGUIElement::~IGUIElement() {
    // Done first, so that handles stop resolving to this element before its parts are torn down.
    tessel::ObjectRegistry::Remove(static_cast<IGUIElement*>(this));
    std::vector<IGUIElement*> children;
    // The list is emptied before any child is dropped, so code reached from a child's destruction
    // finds no half-released entries here.
    children.swap(m_children);
    for (IGUIElement* child : children) {
        // A child that someone else still holds outlives this element and must not keep a pointer
        // to it.
        child->m_parent = nullptr;
        child->Drop();
    }
    if (m_font != nullptr)
        m_font->Drop();
    if (m_toolTip != nullptr)
        m_toolTip->Drop();
    // Comes after the children and the tooltip are dropped, since their references may be what
    // kept a texture above a count of one.
    ReleaseResources();
}

IGUIElement* IGUIElement::FromHandle(uintptr_t handle) {
    return tessel::ObjectRegistry::Find<IGUIElement>(handle, kRegistryType);
}

void IGUIElement::SetID(int id) {
    m_id = id;
}

int IGUIElement::GetID() {
    return m_id;
}

void IGUIElement::AddChildControl(IGUIElement* child, const CTQVector& position) {
    if (!CanAdopt(child))
        return;
    // This extra reference carries the child across Remove, which gives back the old parent's
    // reference. MoveTo must wait until AddChild has linked the child, because it measures from
    // the current parent's rectangle.
    child->Grab();
    child->Remove();
    child->SetParentReceive(true);
    AddChild(child);
    child->MoveTo(position.x, position.y);
    child->Drop();
}

bool IGUIElement::AddChild(IGUIElement* child) {
    // An element cannot hang below itself or below one of its descendants: the
    // tree would become a loop that owns itself.
    if (!CanAdopt(child))
        return false;
    // Grab comes before Remove so that a child held only by its old parent survives the change.
    // Adding a child that is already here moves it to the end of the list, on top of its siblings.
    // The rectangles are left alone; callers that want the child placed in its new parent call
    // MoveTo afterwards.
    child->Grab();
    child->Remove();
    child->m_parent = this;
    m_children.push_back(child);
    return true;
}

// Puts the child directly after the anchor, or at the end when the anchor is null. With children
// A, B, C, inserting C after A gives A, C, B. A refused call changes nothing.
bool IGUIElement::InsertChild(IGUIElement* anchor, IGUIElement* child) {
    if (!CanAdopt(child) || child == anchor)
        return false;
    if (anchor != nullptr && std::find(m_children.begin(), m_children.end(), anchor) == m_children.end())
        return false;
    child->Grab();
    child->Remove();
    child->m_parent = this;
    if (anchor == nullptr) {
        m_children.push_back(child);
    } else {
        // The anchor is searched for again because Remove may just have erased the child from this
        // same vector, which shifts positions and invalidates iterators.
        auto it = std::find(m_children.begin(), m_children.end(), anchor);
        m_children.insert(it + 1, child);
    }
    return true;
}

bool IGUIElement::CanAdopt(const IGUIElement* child) const {
    // Not itself, nor one of its ancestors (the tree would own itself), nor the
    // root of a tree.
    return child != nullptr && child != this && !child->IsAncestorOf(this) && !child->m_isRoot;
}

// Touches the list only: m_parent and the reference stay as they are. The reordering methods can
// therefore put the child straight back, while RemoveChild finishes the separation itself.
bool IGUIElement::Unlink(IGUIElement* child) {
    auto it = std::find(m_children.begin(), m_children.end(), child);
    if (it == m_children.end())
        return false;
    m_children.erase(it);
    return true;
}

// Compacts the list in place, keeping the order of those that stay: with A, B, C, D and a pick of
// B and D, the list becomes A, C and the result is 2. The pick function must not change the child
// list, which is being walked while it runs.
size_t IGUIElement::RemoveChildren(const std::function<bool(IGUIElement*)>& pick) {
    std::vector<IGUIElement*> gone;
    size_t kept = 0;
    for (IGUIElement* child : m_children) {
        if (pick(child))
            gone.push_back(child);
        else
            m_children[kept++] = child;
    }
    m_children.resize(kept);
    // References are dropped only after the list is consistent again, because a Drop may destroy a
    // child and run its destructor.
    for (IGUIElement* child : gone) {
        child->m_parent = nullptr;
        child->Drop();
    }
    return gone.size();
}

void IGUIElement::RemoveChild(IGUIElement* child) {
    if (child == nullptr || !Unlink(child))
        return;
    // The back pointer is cleared before Drop, after which the child may no longer exist.
    child->m_parent = nullptr;
    child->Drop();
}

const std::vector<IGUIElement*>& IGUIElement::GetChildren() {
    return m_children;
}

// Searches depth first and does not test this element itself. With duplicate ids, a match deep
// below an earlier child wins over a later direct child.
IGUIElement* IGUIElement::GetElementFromId(int id, bool searchChildren) {
    for (IGUIElement* child : m_children) {
        if (child->m_id == id)
            return child;
        if (searchChildren)
            if (IGUIElement* found = child->GetElementFromId(id, true))
                return found;
    }
    return nullptr;
}

bool IGUIElement::IsExist(IGUIElement* element) {
    return element != nullptr && IsAncestorOf(element);
}

// Strict test: the walk starts at the element's parent, so an element is not its own ancestor, and
// null gives false.
bool IGUIElement::IsAncestorOf(const IGUIElement* element) const {
    for (const IGUIElement* p = element != nullptr ? element->m_parent : nullptr; p != nullptr;
         p = p->m_parent)
        if (p == this)
            return true;
    return false;
}

IGUIElement* IGUIElement::GetElementFromPoint(const CTQVector& point) {
    if (!m_visible)
        return nullptr;
    // Walks backwards because the last child is drawn on top. Children are asked before this
    // element's own rectangle is tested, so a child reaching outside its parent can still be hit.
    for (auto it = m_children.rbegin(); it != m_children.rend(); ++it)
        if (IGUIElement* hit = (*it)->GetElementFromPoint(point))
            return hit;
    return IsPointInside(point) ? this : nullptr;
}

bool IGUIElement::IsTransparentAt(float, float) {
    return false;
}

bool IGUIElement::IsPointInside(const CTQVector& p) {
    // The right and bottom edges are exclusive: a box from 10 to 20 contains 10 but not 20, so two
    // boxes sharing an edge never both claim a point.
    return p.x >= m_absRect.x1 && p.x < m_absRect.x2 && p.y >= m_absRect.y1 && p.y < m_absRect.y2;
}

// Moves the child to the end of the list, where it is drawn last and hit first.
bool IGUIElement::BringToTrail(IGUIElement* child) {
    if (child == nullptr || !Unlink(child))
        return false;
    m_children.push_back(child);
    return true;
}

// Swaps the child with the sibling just above it; false when it is already topmost or is not a
// child of this element.
bool IGUIElement::BringToUp(IGUIElement* child) {
    auto it = std::find(m_children.begin(), m_children.end(), child);
    if (child == nullptr || it == m_children.end() || it + 1 == m_children.end())
        return false;
    std::iter_swap(it, it + 1);
    return true;
}

bool IGUIElement::BringToDown(IGUIElement* child) {
    auto it = std::find(m_children.begin(), m_children.end(), child);
    if (child == nullptr || it == m_children.end() || it == m_children.begin())
        return false;
    std::iter_swap(it, it - 1);
    return true;
}

// Layers count from 1 at the bottom, which leaves 0 to mean that the element is not a child here.
int IGUIElement::GetElemLayer(IGUIElement* child) {
    auto it = std::find(m_children.begin(), m_children.end(), child);
    return child == nullptr || it == m_children.end() ? 0 : static_cast<int>(it - m_children.begin()) + 1;
}

bool IGUIElement::BringToBottom(IGUIElement* child) {
    if (child == nullptr || !Unlink(child))
        return false;
    m_children.insert(m_children.begin(), child);
    return true;
}

// Pushes every edge out by d, so the width and height grow by 2d: with d = 2, a span of 10 to 50
// becomes 8 to 52. Only this element and its direct children change, and only their absolute
// rectangles; a call with −d reverses it.
void IGUIElement::SetZoom(float d) {
    auto grow = [d](CTQRect& r) {
        r.x1 -= d;
        r.y1 -= d;
        r.x2 += d;
        r.y2 += d;
    };
    grow(m_absRect);
    for (IGUIElement* child : m_children)
        grow(child->m_absRect);
}

// The parent's reference may be the last one, in which case the element is gone on return. Callers
// that go on using it must Grab it first, as AddChild does.
void IGUIElement::Remove() {
    if (m_parent != nullptr)
        m_parent->RemoveChild(this);
}

// Unlike Remove, this gives back no reference and leaves m_parent set; the reference the parent
// took when linking is still outstanding afterwards.
bool IGUIElement::Detach() {
    return m_parent != nullptr && m_parent->Unlink(this);
}

IGUIElement* IGUIElement::GetParent() {
    return m_parent;
}

void IGUIElement::Draw() {
    if (!m_visible)
        return;
    // By index: drawing runs no script, but a widget may still reorder its own
    // children while drawing.
    for (size_t i = 0; i < m_children.size(); ++i)
        m_children[i]->Draw();
}

void IGUIElement::Update(float time, uint32_t ms) {
    // One pass per frame, each child once. Scripts may run inside a child's
    // update (widgets send events from it) and remove any element: the pass
    // walks a snapshot whose members are kept alive, and skips those that left
    // this element meanwhile. An exception from one child is logged; its
    // siblings are still updated.
    tessel::gui::ChildSnapshot snapshot(m_children);
    // Visibility is not tested here, unlike in Draw and Animate, so hidden elements go on being
    // updated.
    for (size_t i = 0; i < snapshot.Size(); ++i) {
        IGUIElement* child = snapshot[i];
        if (child->m_parent != this)
            continue;
        try {
            child->Update(time, ms);
        } catch (const std::exception&) {
            CTQLogManager::GetSingleton().LogMessage(u"ERROR,调用刷新函数异常！", LML_WARNING);
        } catch (...) {
            CTQLogManager::GetSingleton().LogMessage(u"ERROR,调用刷新函数异常！", LML_WARNING);
        }
    }
}

void IGUIElement::Animate(uint32_t ms) {
    if (!m_visible)
        return;
    for (size_t i = 0; i < m_children.size(); ++i)
        m_children[i]->Animate(ms);
}

CTQRect IGUIElement::ParentRect() const {
    if (m_parent != nullptr)
        return m_parent->m_absRect;
    // Without a parent the origin is (0, 0), so MoveTo gives such an element equal absolute and
    // relative positions.
    CTQRect zero(0.0f, 0.0f, 0.0f, 0.0f);
    zero.clean = true;
    return zero;
}

void IGUIElement::NoteParentRect(const CTQRect& p) {
    if (p.x1 != m_lastParentRect.x1 || p.x2 != m_lastParentRect.x2 || p.y1 != m_lastParentRect.y1 ||
        p.y2 != m_lastParentRect.y2)
        m_lastParentRect = p;
}

void IGUIElement::Move(float dx, float dy) {
    CTQRect parentRect = ParentRect();
    m_absRect.Move(dx, dy);
    m_relRect.Move(dx, dy);
    NoteParentRect(parentRect);
    for (size_t i = 0; i < m_children.size(); ++i)
        m_children[i]->OnParentMoved(dx, dy);
}

void IGUIElement::OnParentMoved(float dx, float dy) {
    // Children keep their place relative to the parent: their relative
    // rectangles stay the offsets scripts set.
    m_absRect.Move(dx, dy);
    // The caller shifts its own rectangle before its children, so ParentRect already returns the
    // new position.
    NoteParentRect(ParentRect());
    for (size_t i = 0; i < m_children.size(); ++i)
        m_children[i]->OnParentMoved(dx, dy);
}

// Takes a position relative to the parent and keeps the size.
void IGUIElement::MoveTo(float x, float y) {
    CTQRect parentRect = ParentRect();
    float oldLeft = m_absRect.x1;
    float oldTop = m_absRect.y1;
    float w = m_absRect.x2 - m_absRect.x1;
    float h = m_absRect.y2 - m_absRect.y1;
    m_absRect.Set(parentRect.x1 + x, parentRect.y1 + y, parentRect.x1 + x + w, parentRect.y1 + y + h);
    float rw = m_relRect.x2 - m_relRect.x1;
    float rh = m_relRect.y2 - m_relRect.y1;
    m_relRect.Set(x, y, x + rw, y + rh);
    NoteParentRect(parentRect);
    // The descendants are shifted by the distance actually travelled. With the parent at (100, 50)
    // and this element at (110, 60), MoveTo(30, 5) puts it at (130, 55), so they move by (20, −5).
    float dx = m_absRect.x1 - oldLeft;
    float dy = m_absRect.y1 - oldTop;
    for (size_t i = 0; i < m_children.size(); ++i)
        m_children[i]->OnParentMoved(dx, dy);
}

void IGUIElement::SetRect(float x, float y, float w, float h) {
    // Size comes first, so an OnSizeChanged override runs while the element is still at its old
    // position.
    SetSize(w, h);
    MoveTo(x, y);
}

// Resizes from the top left corner, without touching the children, and calls OnSizeChanged once
// both rectangles hold the new size.
void IGUIElement::SetSize(float w, float h) {
    m_absRect.x2 = m_absRect.x1 + w;
    m_absRect.y2 = m_absRect.y1 + h;
    m_relRect.x2 = m_relRect.x1 + w;
    m_relRect.y2 = m_relRect.y1 + h;
    m_absRect.clean = false;
    m_relRect.clean = false;
    OnSizeChanged();
}

bool IGUIElement::SendKeyEvent(int key, bool pressed) {
    InputEvent e{};
    e.type = EET_KEY_INPUT_EVENT;
    // The low 16 bits carry the character and the high 16 bits the key code: 0x00250000 gives ch 0
    // and key 0x25. Converting to unsigned first keeps a negative value from being sign-extended
    // by the shift.
    e.key.ch = static_cast<uint16_t>(static_cast<uint32_t>(key) & 0xFFFFu);
    e.key.key = static_cast<uint16_t>(static_cast<uint32_t>(key) >> 16);
    e.key.pressedDown = pressed ? 1 : 0;
    // Offers the event to the direct children in list order until one handles it. A handler may
    // remove siblings, hence the snapshot and the parent test. A child that falls back on the base
    // OnEvent passes the event up to this element.
    tessel::gui::ChildSnapshot snapshot(m_children);
    for (size_t i = 0; i < snapshot.Size(); ++i)
        if (snapshot[i]->m_parent == this && snapshot[i]->OnEvent(e))
            return true;
    return false;
}

// Fills the element from a skin table, either a global found by name or, with onStack, the table
// on top of the Lua stack.
void IGUIElement::LoadAttributes(const char* table, bool onStack) {
    CTQScriptFile* skin = m_environment != nullptr ? m_environment->GetSkinScript() : nullptr;
    if (skin == nullptr || skin->GetLua() == nullptr)
        return;
    // The stack height is remembered so that each later exit leaves the stack as high as it was
    // found.
    int top = skin->GetTop();
    if (!onStack) {
        if (table == nullptr || !skin->Findglobal(table)) {
            skin->SetTop(top);
            return;
        }
    }
    // With onStack the table must be there: an empty stack holds none.
    if (skin->GetTop() == 0 || !skin->IsTable(-1)) {
        skin->SetTop(top);
        return;
    }
    SetID(skin->Getfieldint("ID", m_id));
    CTQRect rect(0.0f, 0.0f, 0.0f, 0.0f);
    // RECT holds two corners, so (10, 20, 110, 50) means position (10, 20) and size 100 by 30.
    // POS, SIZE and then WIDTH and HEIGHT are applied afterwards, and so override it where
    // present.
    if (skin->GetfieldRect("RECT", rect))
        SetRect(rect.x1, rect.y1, rect.x2 - rect.x1, rect.y2 - rect.y1);
    CTQVector pos(0.0f, 0.0f);
    if (skin->GetfieldVector("POS", pos))
        MoveTo(pos.x, pos.y);
    CTQSize size(0.0f, 0.0f);
    if (skin->GetfieldSize("SIZE", size))
        SetSize(size.width, size.height);
    // Written to the field directly, so a SetText override, such as the edit box's, does not run
    // here. A missing TEXT clears the text.
    m_text = skin->Getfieldwchar("TEXT", u"");
    CTQSize current = GetAbsoluteSize();
    // The current size serves as the default but passes through int: a width of 40.5 without a
    // WIDTH entry becomes 40.
    SetSize(static_cast<float>(skin->Getfieldint("WIDTH", static_cast<int>(current.width))),
            static_cast<float>(skin->Getfieldint("HEIGHT", static_cast<int>(current.height))));
    std::u16string fontName = skin->Getfieldwchar("FONT", u"DEFAULT_EFONT_1");
    SetFont(m_environment->GetFont(fontName.c_str()));
    m_hSpace = skin->Getfieldfloat("HSPACE", 0.0f);
    m_vSpace = skin->Getfieldfloat("VSPACE", 0.0f);
    skin->GetfieldColor("COLOR", m_textColor);
    // A fresh object on each load, so state colours from an earlier table do not linger.
    m_stateColors = std::make_unique<GUIStateColors>();
    skin->GetfieldColor("COLOR", m_stateColors->normal);
    skin->GetfieldColor("HOTCOLOR", m_stateColors->hot);
    skin->GetfieldColor("PESCOLOR", m_stateColors->pressed);
    skin->GetfieldColor("ENJOINCOLOR", m_stateColors->disabled);
    skin->GetfieldColor("BKCOLOR", m_bkColor);
    skin->GetfieldColor("FTHOVERCOLOR", m_textHoverColor);
    skin->GetfieldColor("BKHOVERCOLOR", m_bkHoverColor);
    m_hAlign = skin->Getfieldint("HALIGN", m_hAlign);
    m_vAlign = skin->Getfieldint("VALIGN", m_vAlign);
    skin->GetfieldSize("PADDING", m_textPadding);
    skin->SetTop(top);
}

void IGUIElement::ShowModal() {}

void IGUIElement::OnSizeChanged() {}

void IGUIElement::CenterParent() {
    if (m_parent == nullptr)
        return;
    CTQSize p = m_parent->GetAbsoluteSize();
    CTQSize s = GetAbsoluteSize();
    // MoveTo works relative to the parent, so half the spare room is the offset: 60 wide in 200
    // gives x = 70. An element larger than its parent gets a negative offset.
    MoveTo((p.width - s.width) / 2.0f, (p.height - s.height) / 2.0f);
}

CTQSize IGUIElement::ScreenSize() const {
    ITQEngine* engine = tessel::GetEngine();
    if (engine == nullptr)
        return CTQSize(0.0f, 0.0f);
    return CTQSize(static_cast<float>(engine->GetStateInt(22)), static_cast<float>(engine->GetStateInt(23)));
}

void IGUIElement::UpdateVisibleRect() {
    CTQSize screen = ScreenSize();
    m_visibleRect.Set(std::abs(m_absRect.x1), std::abs(m_absRect.y1), std::min(screen.width, m_absRect.x2),
                      std::min(screen.height, m_absRect.y2));
}

void IGUIElement::SetZBuffer(float z) {
    m_zValue = z;
    for (size_t i = 0; i < m_children.size(); ++i)
        m_children[i]->SetZBuffer(z);
}

void IGUIElement::SetText(const std::u16string& text) {
    m_text = text;
}

void IGUIElement::SetToolTip(IGUIElement* tip) {
    // An element cannot be the tooltip of itself or of its own descendants (the
    // root would be taken out of the screen).
    if (tip == this || (tip != nullptr && (tip->IsAncestorOf(this) || tip->m_isRoot)))
        return;
    if (tip != nullptr) {
        // Taken before Remove and before the old tip is dropped, so a tip held only by its parent,
        // or already set here, is not destroyed midway.
        tip->Grab();
        // A tooltip hangs in no tree while it is one.
        tip->Remove();
    }
    if (m_toolTip != nullptr)
        m_toolTip->Drop();
    m_toolTip = tip;
}

void IGUIElement::SetParentReceive(bool value) {
    m_parentReceive = value;
}

void IGUIElement::SetEnable(bool value) {
    m_enabled = value;
}

void IGUIElement::SetVisible(bool value) {
    m_visible = value;
}

// Covers direct children whose type name matches exactly, and clears every one in the group; a
// button meant to end up checked has to be set after this call.
void IGUIElement::UncheckRadioGroup(int group) {
    for (IGUIElement* child : m_children)
        if (child->GetTypeName() == u"GUIRadioButton" && child->GetRadioGroup() == group)
            child->SetRadioChecked(false);
}

bool IGUIElement::Hook42(int) {
    return false;
}

bool IGUIElement::Hook43(int) {
    return false;
}

void IGUIElement::SetTextPadding(const CTQSize& padding) {
    m_textPadding = padding;
}

void IGUIElement::SetTextColor(const CTQColor& color) {
    m_textColor = color;
}

void IGUIElement::SetBkColor(const CTQColor& color) {
    m_bkColor = color;
}

void IGUIElement::SetTextHoverColor(const CTQColor& color) {
    m_textHoverColor = color;
}

void IGUIElement::SetBkHoverColor(const CTQColor& color) {
    m_bkHoverColor = color;
}

void IGUIElement::SetUrlText(const std::u16string& text) {
    m_urlText = text;
}

void IGUIElement::SetUrlEvent(bool value) {
    m_urlEvent = value;
}

void IGUIElement::SetFont(IGUIFont* font) {
    if (font == m_font)
        return;
    // The new font is grabbed before the old one is dropped. Null is accepted and leaves the
    // element without a font of its own.
    if (font != nullptr)
        font->Grab();
    if (m_font != nullptr)
        m_font->Drop();
    m_font = font;
}

// The base element handles nothing itself: the event climbs from parent to parent until an
// override handles it, and an element without a parent answers false.
bool IGUIElement::OnEvent(const InputEvent& event) {
    if (m_parent == nullptr)
        return false;
    // The parent stays alive while it handles the event, even when a script it
    // reaches removes it from the tree.
    IGUIElement* parent = m_parent;
    // Grab and Drop go through the local pointer because m_parent may have changed by the time the
    // handler returns.
    parent->Grab();
    bool handled = parent->OnEvent(event);
    parent->Drop();
    return handled;
}
