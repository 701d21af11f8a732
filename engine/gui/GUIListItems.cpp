/*
 * Holds a counted list of child elements beside a pair of scroll bars and leaves their placing to
 * the virtual Layout. AddItem makes an element a child and takes a reference; removal runs through
 * Forget, which gives that reference back and closes the gap. Wheel input and bar changes lead to
 * a new Layout, and the remaining mouse input goes to OnMouse, which derived lists can replace.
 */
#include "gui/GUIListItems.h"

#include <cmath>

#include "gui/GUIListCommon.h"
#include "gui/GUIScrollBar.h"
#include "gui/GUIScrollBars.h"

CGUIListItems::CGUIListItems(int id, const CTQRect& rect, IGUIEnvironment* environment, IGUIElement* parent)
    : IGUIElement(id, rect, environment, parent) {
    m_bars = std::make_unique<CGUIScrollBars>(this);
    m_bars->SetContentSize(0.0f, 0.0f);
}

CGUIListItems::~CGUIListItems() {
    // The references are dropped directly, because virtual calls made here would no longer reach a
    // derived class.
    for (Item& item : m_items)
        item.element->Drop();
}

CTQRect CGUIListItems::GetViewRect() const {
    return m_bars != nullptr ? m_bars->GetViewRect() : m_absRect;
}

float CGUIListItems::GetScrollY() const {
    return m_bars->GetOffsetY();
}

float CGUIListItems::GetMaxScrollY() const {
    return m_bars->Vertical()->GetRange();
}

void CGUIListItems::OnSizeChanged() {
    if (m_bars == nullptr)
        return;
    // The bars come first, since GetViewRect takes the item area from them.
    m_bars->Layout();
    Layout();
}

void CGUIListItems::AddItem(IGUIElement* element) {
    // Adding the list itself or one of its ancestors would close a loop in the element tree.
    if (element == nullptr || element == this || element->IsAncestorOf(this))
        return;
    // A second entry for the same element would take a second reference, so duplicates are
    // ignored.
    for (const Item& item : m_items)
        if (item.element == element)
            return;
    // Read before AddChild, while the element still has its earlier position.
    CTQRect rel = element->GetRelativeRect();
    if (!IGUIElement::AddChild(element))
        return;
    element->SetParentReceive(true);
    element->Grab();
    m_items.push_back(Item{element, CTQVector(rel.x1, rel.y1)});
    // The bars stay above the items.
    BringToTrail(m_bars->Vertical());
    BringToTrail(m_bars->Horizontal());
    Layout();
}

IGUIElement* CGUIListItems::GetItem(int index) const {
    return index >= 0 && index < GetCount() ? m_items[static_cast<size_t>(index)].element : nullptr;
}

bool CGUIListItems::DeleteItem(int index) {
    IGUIElement* element = GetItem(index);
    if (element == nullptr)
        return false;
    // An item that had already left the list is only forgotten.
    if (element->GetParent() == this)
        RemoveChild(element);
    else
        Forget(element);
    return true;
}

void CGUIListItems::OnForget(IGUIElement*) {}

void CGUIListItems::Forget(IGUIElement* element) {
    for (auto it = m_items.begin(); it != m_items.end(); ++it)
        if (it->element == element) {
            // The entry goes first, so Layout no longer sees it; the reference goes after
            // OnForget, which still receives the pointer. Elements that are not items, such as a
            // bar, fall through the loop unchanged.
            m_items.erase(it);
            OnForget(element);
            element->Drop();
            Layout();
            return;
        }
}

void CGUIListItems::RemoveChild(IGUIElement* child) {
    if (child == nullptr || child->GetParent() != this)
        return;
    // Keeps the child alive past the base removal, as Forget still needs it and a child that is
    // not an item has no reference from the list.
    child->Grab();
    IGUIElement::RemoveChild(child);
    // An item leaving the list, however it goes, is no longer held by it.
    Forget(child);
    child->Drop();
}

void CGUIListItems::DeleteAllItem() {
    // Deleting from the end shifts no other entries.
    while (!m_items.empty())
        DeleteItem(GetCount() - 1);
}

bool CGUIListItems::OnEvent(const InputEvent& event) {
    if (!m_enabled || !m_visible)
        return false;
    // The items follow the bar at once, and the event still continues to the base class.
    if (event.type == EET_GUI_EVENT && m_bars->IsBar(event.gui.caller) &&
        event.gui.guiKind == EGET_SCROLLBAR_CHANGED)
        Layout();
    if (event.type != EET_MOUSE_INPUT_EVENT)
        return IGUIElement::OnEvent(event);
    if (event.mouse.mouseKind == EMIE_MOUSE_WHEEL) {
        // Focus on an item inside the list is enough for the wheel to scroll it.
        if (!tessel::gui::list::HasFocusWithin(this))
            return IGUIElement::OnEvent(event);
        // The bar's step, 10 pixels, per wheel unit.
        m_bars->Wheel(std::isfinite(event.mouse.wheel) ? event.mouse.wheel : 0.0f);
        Layout();
        return true;
    }
    return OnMouse(event);
}

bool CGUIListItems::OnMouse(const InputEvent& event) {
    return IGUIElement::OnEvent(event);
}
