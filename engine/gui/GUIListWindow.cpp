#include "gui/GUIListWindow.h"

#include <algorithm>
#include <cmath>

#include "gui/GUIListCommon.h"
#include "gui/GUIScrollBar.h"
#include "gui/GUIScrollBars.h"
#include "gui/GUISkinTable.h"

CGUIListWindow::CGUIListWindow(int id, const CTQRect& rect, IGUIEnvironment* environment, IGUIElement* parent)
    : IGUIElement(id, rect, environment, parent) {
    SetTypeName(kTypeName);
    m_bars = std::make_unique<CGUIScrollBars>(this);
    m_bars->SetContentSize(0.0f, 0.0f);
}

CTQRect CGUIListWindow::GetViewRect() const {
    return m_bars != nullptr ? m_bars->GetViewRect() : m_absRect;
}

float CGUIListWindow::GetScrollX() const {
    return m_bars->GetOffsetX();
}

float CGUIListWindow::GetScrollY() const {
    return m_bars->GetOffsetY();
}

CGUIListWindow::~CGUIListWindow() {
    for (Item& item : m_items)
        item.element->Drop();
}

CTQSize CGUIListWindow::ContentSize() const {
    CTQSize content(0.0f, 0.0f);
    for (const Item& item : m_items) {
        CTQSize s = item.element->GetAbsoluteSize();
        content.width = std::max(content.width, item.position.x + s.width);
        content.height = std::max(content.height, item.position.y + s.height);
    }
    return content;
}

float CGUIListWindow::GetMaxScrollX() const {
    return m_bars->Horizontal()->GetRange();
}

float CGUIListWindow::GetMaxScrollY() const {
    return m_bars->Vertical()->GetRange();
}

void CGUIListWindow::ScrollTo(float x, float y) {
    m_bars->Horizontal()->SetPos(std::isfinite(x) ? x : 0.0f);
    m_bars->Vertical()->SetPos(std::isfinite(y) ? y : 0.0f);
    Layout();
}

void CGUIListWindow::Layout() {
    if (m_bars == nullptr)
        return;
    CTQSize content = ContentSize();
    m_bars->SetContentSize(content.width, content.height);
    const CTQRect view = GetViewRect();
    const float scrollX = GetScrollX(), scrollY = GetScrollY();
    for (Item& item : m_items) {
        if (item.element->GetParent() != this)
            continue;
        item.element->MoveTo(item.position.x - scrollX, item.position.y - scrollY);
        tessel::gui::list::ShowInView(item.element, view);
    }
}

void CGUIListWindow::OnSizeChanged() {
    if (m_bars == nullptr)
        return;
    m_bars->Layout();
    Layout();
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
    // The bars stay above the items.
    BringToTrail(m_bars->Vertical());
    BringToTrail(m_bars->Horizontal());
    Layout();
}

IGUIElement* CGUIListWindow::GetItem(int index) const {
    return index >= 0 && index < GetCount() ? m_items[static_cast<size_t>(index)].element : nullptr;
}

bool CGUIListWindow::DeleteItem(int index) {
    IGUIElement* element = GetItem(index);
    if (element == nullptr)
        return false;
    // An item that had already left the window is only forgotten.
    if (element->GetParent() == this)
        RemoveChild(element);
    else
        Forget(element);
    return true;
}

void CGUIListWindow::Forget(IGUIElement* element) {
    for (auto it = m_items.begin(); it != m_items.end(); ++it)
        if (it->element == element) {
            m_items.erase(it);
            element->Drop();
            Layout();
            return;
        }
}

void CGUIListWindow::RemoveChild(IGUIElement* child) {
    if (child == nullptr || child->GetParent() != this)
        return;
    child->Grab();
    IGUIElement::RemoveChild(child);
    // An item leaving the window, however it goes, is no longer held by it.
    Forget(child);
    child->Drop();
}

void CGUIListWindow::DeleteAllItem() {
    while (!m_items.empty())
        DeleteItem(GetCount() - 1);
}

bool CGUIListWindow::OnEvent(const InputEvent& event) {
    if (!m_enabled || !m_visible)
        return false;
    if (event.type == EET_GUI_EVENT && m_bars->IsBar(event.gui.caller) &&
        event.gui.guiKind == EGET_SCROLLBAR_CHANGED)
        Layout();
    if (event.type != EET_MOUSE_INPUT_EVENT)
        return IGUIElement::OnEvent(event);
    const CTQVector p(event.mouse.x, event.mouse.y);
    if (event.mouse.mouseKind == EMIE_MOUSE_WHEEL) {
        if (!tessel::gui::list::HasFocusWithin(this))
            return IGUIElement::OnEvent(event);
        // The bar's step, 10 pixels, per wheel unit.
        m_bars->Wheel(std::isfinite(event.mouse.wheel) ? event.mouse.wheel : 0.0f);
        Layout();
        return true;
    }
    if (IsPointInside(p) &&
        (event.mouse.mouseKind == EMIE_LMOUSE_PRESSED_DOWN || event.mouse.mouseKind == EMIE_LMOUSE_LEFT_UP))
        return true;
    return IGUIElement::OnEvent(event);
}

void CGUIListWindow::LoadAttributes(const char* table, bool onStack) {
    IGUIElement::LoadAttributes(table, onStack);
    tessel::gui::SkinTable skinTable(m_environment, table, onStack, false);
    if (skinTable.IsOpen())
        m_bars->LoadAttributes(skinTable.Skin(), true, true);
    Layout();
}
