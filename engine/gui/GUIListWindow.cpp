/*
 * Keeps items at fixed origins in a content area and shows the part of it that the scroll bars
 * select. The origins stay unscrolled; Layout turns them into positions by subtracting the bars'
 * offsets, so a change of offset or skin here ends in a Layout call.
 */
#include "gui/GUIListWindow.h"

#include <algorithm>
#include <cmath>

#include "gui/GUIListCommon.h"
#include "gui/GUIScrollBar.h"
#include "gui/GUIScrollBars.h"
#include "gui/GUISkinTable.h"

CGUIListWindow::CGUIListWindow(int id, const CTQRect& rect, IGUIEnvironment* environment, IGUIElement* parent)
    : CGUIListItems(id, rect, environment, parent) {
    SetTypeName(kTypeName);
}

float CGUIListWindow::GetScrollX() const {
    return m_bars->GetOffsetX();
}

// Measures from the origins, not the scrolled positions, so scrolling can't alter the result: an
// item at x 40, 100 wide, needs a width of 140. No items give 0 by 0.
CTQSize CGUIListWindow::ContentSize() const {
    CTQSize content(0.0f, 0.0f);
    for (const Item& item : m_items) {
        CTQSize s = item.element->GetAbsoluteSize();
        content.width = std::max(content.width, item.origin.x + s.width);
        content.height = std::max(content.height, item.origin.y + s.height);
    }
    return content;
}

float CGUIListWindow::GetMaxScrollX() const {
    return m_bars->Horizontal()->GetRange();
}

void CGUIListWindow::ScrollTo(float x, float y) {
    // NaN or infinity becomes 0 before it reaches a bar.
    m_bars->Horizontal()->SetPos(std::isfinite(x) ? x : 0.0f);
    m_bars->Vertical()->SetPos(std::isfinite(y) ? y : 0.0f);
    Layout();
}

void CGUIListWindow::Layout() {
    if (m_bars == nullptr)
        return;
    CTQSize content = ContentSize();
    // Comes before the view and offsets are read, so the placing below uses the bars' updated
    // state.
    m_bars->SetContentSize(content.width, content.height);
    const CTQRect view = GetViewRect();
    const float scrollX = GetScrollX(), scrollY = GetScrollY();
    for (Item& item : m_items) {
        if (item.element->GetParent() != this)
            continue;
        // With origin x 120 and offset 50, the element lands at 70.
        item.element->MoveTo(item.origin.x - scrollX, item.origin.y - scrollY);
        tessel::gui::list::ShowInView(item.element, view);
    }
}

bool CGUIListWindow::OnMouse(const InputEvent& event) {
    const CTQVector p(event.mouse.x, event.mouse.y);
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
