/*
 * Arranges the items in rows and columns and remembers which were clicked. Column count and
 * default spacing follow from the view width and cell size, and the content height follows from
 * the column count. Changes to cell size, spacing or scroll position end in Layout, which moves
 * the items and hides those outside the view. A left press looks for the item under the mouse and
 * reports it to the parent.
 */
#include "gui/GUIListIcon.h"

#include <algorithm>
#include <cmath>

#include "gui/GUIListCommon.h"
#include "gui/GUIScrollBar.h"
#include "gui/GUIScrollBars.h"
#include "gui/GUISkinTable.h"
#include "tessel/resources/TQScriptFile.h"

CGUIListIcon::CGUIListIcon(int id, const CTQRect& rect, IGUIEnvironment* environment, IGUIElement* parent)
    : CGUIListItems(id, rect, environment, parent) {
    SetTypeName(kTypeName);
}

int CGUIListIcon::GetColumns() const {
    // Cells wider than the list, or of no width, still make one column: the
    // items would otherwise be spread over columns that do not exist.
    CTQRect v = GetViewRect();
    if (!(m_cell.width >= 1.0f))
        return 1;
    // A view 200 wide with cells of 32 gives floor(6.25) = 6 columns. The cap keeps the conversion
    // to int in range.
    double columns = std::floor((static_cast<double>(v.x2) - v.x1) / m_cell.width);
    return columns >= 1.0 ? static_cast<int>(std::min(columns, 1.0e6)) : 1;
}

float CGUIListIcon::DefaultSpacing() const {
    CTQRect v = GetViewRect();
    int columns = GetColumns();
    // The width left over is shared among the gaps, one more than there are columns: (200 - 6 *
    // 32) / 7 rounds to 1. Cells wider than the view would give a negative gap, which becomes 0.
    float spacing = std::round((v.x2 - v.x1 - static_cast<float>(columns) * m_cell.width) /
                               static_cast<float>(columns + 1));
    return std::isfinite(spacing) && spacing > 0.0f ? spacing : 0.0f;
}

float CGUIListIcon::GetSpacingX() const {
    return m_spaceX >= 0.0f ? m_spaceX : DefaultSpacing();
}

float CGUIListIcon::GetSpacingY() const {
    // The vertical default is also taken from the width, so that rows and columns are equally far
    // apart.
    return m_spaceY >= 0.0f ? m_spaceY : DefaultSpacing();
}

void CGUIListIcon::SetCellSize(const CTQSize& size) {
    m_cell = CTQSize(std::isfinite(size.width) ? std::max(size.width, 0.0f) : 0.0f,
                     std::isfinite(size.height) ? std::max(size.height, 0.0f) : 0.0f);
    Layout();
}

void CGUIListIcon::SetSpacing(float horizontal, float vertical) {
    // A value that is not finite becomes -1, meaning not given; 0 is a real spacing and puts the
    // cells edge to edge.
    m_spaceX = std::isfinite(horizontal) ? horizontal : -1.0f;
    m_spaceY = std::isfinite(vertical) ? vertical : -1.0f;
    Layout();
}

float CGUIListIcon::ContentHeight() const {
    int columns = GetColumns();
    // Rounds up, so a partly filled row counts: 13 items in 6 columns make (13 + 5) / 6 = 3 rows.
    int rows = (GetCount() + columns - 1) / columns;
    float sy = GetSpacingY();
    return sy + static_cast<float>(rows) * (m_cell.height + sy);
}

void CGUIListIcon::ScrollTo(float y) {
    m_bars->Vertical()->SetPos(std::isfinite(y) ? y : 0.0f);
    Layout();
}

void CGUIListIcon::Layout() {
    if (m_bars == nullptr)
        return;
    // The bars learn the content height before the offset and view are read from them.
    m_bars->SetContentSize(0.0f, ContentHeight());
    const float scrollY = GetScrollY();
    const int columns = GetColumns();
    const float sx = GetSpacingX(), sy = GetSpacingY();
    const CTQRect view = GetViewRect();
    for (size_t i = 0; i < m_items.size(); ++i) {
        IGUIElement* item = m_items[i].element;
        // An item that now has another parent is not moved, but its place in the grid stays empty.
        if (item->GetParent() != this)
            continue;
        float col = static_cast<float>(i % static_cast<size_t>(columns));
        float row = static_cast<float>(i / static_cast<size_t>(columns));
        // With 6 columns, cells of 32 and gaps of 1, item 7 is in column 1, row 1, at x = 34 and y
        // = 34 before scrolling.
        item->MoveTo(sx + col * (m_cell.width + sx), sy + row * (m_cell.height + sy) - scrollY);
        tessel::gui::list::ShowInView(item, view);
    }
}

void CGUIListIcon::OnForget(IGUIElement* element) {
    // These pointers hold no reference, so they must be cleared before the list drops the item.
    if (m_current == element)
        m_current = nullptr;
    if (m_previous == element)
        m_previous = nullptr;
}

bool CGUIListIcon::OnMouse(const InputEvent& event) {
    const CTQVector p(event.mouse.x, event.mouse.y);
    if (!IsPointInside(p))
        return IGUIElement::OnEvent(event);
    if (event.mouse.mouseKind == EMIE_LMOUSE_PRESSED_DOWN) {
        for (const Item& held : m_items) {
            IGUIElement* item = held.element;
            if (item->GetParent() != this || !item->IsVisible() || !item->IsPointInside(p))
                continue;
            m_previous = m_current;
            m_current = item;
            tessel::gui::list::SendToParent(this, EGET_LISTICON_SELECTED, this, item);
            // The parent's handler may have changed m_items, so the loop must not go on.
            break;
        }
        return true;
    }
    if (event.mouse.mouseKind == EMIE_LMOUSE_LEFT_UP)
        return true;
    return IGUIElement::OnEvent(event);
}

void CGUIListIcon::LoadAttributes(const char* table, bool onStack) {
    IGUIElement::LoadAttributes(table, onStack);
    tessel::gui::SkinTable skinTable(m_environment, table, onStack, false);
    CTQScriptFile* skin = skinTable.Skin();
    if (!skinTable.IsOpen())
        return;
    CTQSize cell = m_cell;
    skin->GetfieldSize("SUBITEM_SIZE", cell);
    m_cell = cell;
    m_spaceX = skin->Getfieldfloat("ELIST_SWIDTH", m_spaceX);
    m_spaceY = skin->Getfieldfloat("ELIST_SHEIGHT", m_spaceY);
    m_bars->LoadAttributes(skin, true, true);
    // Corrects unusable sizes and lays out once the spacing and bars are loaded.
    SetCellSize(m_cell);
}
