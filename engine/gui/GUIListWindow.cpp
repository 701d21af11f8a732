#include "gui/GUIListWindow.h"

#include <algorithm>
#include <cmath>

#include "gui/GUIListCommon.h"

namespace {
constexpr float kWheelStep = 10.0f;
} // namespace

CGUIListWindow::CGUIListWindow(int id, const CTQRect& rect, IGUIEnvironment* environment, IGUIElement* parent)
    : IGUIElement(id, rect, environment, parent) {
    SetTypeName(kTypeName);
}

CGUIListWindow::~CGUIListWindow() {
    for (Item& item : m_items)
        item.element->Drop();
}

float CGUIListWindow::GetMaxScrollX() const {
    float right = 0.0f;
    for (const Item& item : m_items) {
        CTQSize s = item.element->GetAbsoluteSize();
        right = std::max(right, item.position.x + s.width);
    }
    CTQRect v = GetViewRect();
    return std::max(0.0f, right - (v.x2 - v.x1));
}

float CGUIListWindow::GetMaxScrollY() const {
    float bottom = 0.0f;
    for (const Item& item : m_items) {
        CTQSize s = item.element->GetAbsoluteSize();
        bottom = std::max(bottom, item.position.y + s.height);
    }
    CTQRect v = GetViewRect();
    return std::max(0.0f, bottom - (v.y2 - v.y1));
}

void CGUIListWindow::ScrollTo(float x, float y) {
    m_scrollX = std::clamp(std::isfinite(x) ? x : 0.0f, 0.0f, GetMaxScrollX());
    m_scrollY = std::clamp(std::isfinite(y) ? y : 0.0f, 0.0f, GetMaxScrollY());
    Layout();
}

void CGUIListWindow::Layout() {
    const CTQRect view = GetViewRect();
    for (Item& item : m_items) {
        if (item.element->GetParent() != this)
            continue;
        item.element->MoveTo(item.position.x - m_scrollX, item.position.y - m_scrollY);
        tessel::gui::list::ShowInView(item.element, view);
    }
}

void CGUIListWindow::OnSizeChanged() {
    ScrollTo(m_scrollX, m_scrollY);
}

void CGUIListWindow::AddItem(IGUIElement* element) {
    if (element == nullptr || element == this || element->IsAncestorOf(this))
        return;
    for (const Item& item : m_items)
        if (item.element == element)
            return;
    CTQRect rel = element->GetRelativeRect();
    if (!IGUIElement::AddChild(element))
        return;
    element->SetParentReceive(true);
    element->Grab();
    m_items.push_back(Item{element, CTQVector(rel.x1, rel.y1)});
    Layout();
}

IGUIElement* CGUIListWindow::GetItem(int index) const {
    return index >= 0 && index < GetCount() ? m_items[static_cast<size_t>(index)].element : nullptr;
}

bool CGUIListWindow::DeleteItem(int index) {
    IGUIElement* element = GetItem(index);
    if (element == nullptr)
        return false;
    m_items.erase(m_items.begin() + index);
    if (element->GetParent() == this)
        RemoveChild(element);
    element->Drop();
    ScrollTo(m_scrollX, m_scrollY);
    return true;
}

void CGUIListWindow::DeleteAllItem() {
    while (!m_items.empty())
        DeleteItem(GetCount() - 1);
}

bool CGUIListWindow::OnEvent(const InputEvent& event) {
    if (!m_enabled || !m_visible)
        return false;
    if (event.type != EET_MOUSE_INPUT_EVENT)
        return IGUIElement::OnEvent(event);
    const CTQVector p(event.mouse.x, event.mouse.y);
    if (event.mouse.mouseKind == EMIE_MOUSE_WHEEL) {
        if (!tessel::gui::list::HasFocusWithin(this))
            return IGUIElement::OnEvent(event);
        float wheel = std::isfinite(event.mouse.wheel) ? event.mouse.wheel : 0.0f;
        ScrollTo(m_scrollX, m_scrollY - wheel * kWheelStep);
        return true;
    }
    if (IsPointInside(p) &&
        (event.mouse.mouseKind == EMIE_LMOUSE_PRESSED_DOWN || event.mouse.mouseKind == EMIE_LMOUSE_LEFT_UP))
        return true;
    return IGUIElement::OnEvent(event);
}

void CGUIListWindow::LoadAttributes(const char* table, bool onStack) {
    IGUIElement::LoadAttributes(table, onStack);
}
