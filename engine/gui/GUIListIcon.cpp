#include "gui/GUIListIcon.h"

#include <algorithm>
#include <cmath>

#include "gui/GUIListCommon.h"
#include "gui/GUIScrollBar.h"
#include "gui/GUIScrollBars.h"
#include "gui/GUISkinTable.h"
#include "tessel/resources/TQScriptFile.h"

CGUIListIcon::CGUIListIcon(int id, const CTQRect& rect, IGUIEnvironment* environment, IGUIElement* parent)
    : IGUIElement(id, rect, environment, parent) {
    SetTypeName(kTypeName);
    m_bars = std::make_unique<CGUIScrollBars>(this);
    m_bars->SetContentSize(0.0f, 0.0f);
}

CTQRect CGUIListIcon::GetViewRect() const {
    return m_bars != nullptr ? m_bars->GetViewRect() : m_absRect;
}

float CGUIListIcon::GetScrollY() const {
    return m_bars->GetOffsetY();
}

CGUIListIcon::~CGUIListIcon() {
    for (IGUIElement* item : m_items)
        item->Drop();
}

int CGUIListIcon::GetColumns() const {
    // Cells wider than the list, or of no width, still make one column: the
    // items would otherwise be spread over columns that do not exist.
    CTQRect v = GetViewRect();
    if (!(m_cell.width >= 1.0f))
        return 1;
    double columns = std::floor((static_cast<double>(v.x2) - v.x1) / m_cell.width);
    return columns >= 1.0 ? static_cast<int>(std::min(columns, 1.0e6)) : 1;
}

float CGUIListIcon::DefaultSpacing() const {
    CTQRect v = GetViewRect();
    int columns = GetColumns();
    float spacing = std::round((v.x2 - v.x1 - static_cast<float>(columns) * m_cell.width) /
                               static_cast<float>(columns + 1));
    return std::isfinite(spacing) && spacing > 0.0f ? spacing : 0.0f;
}

float CGUIListIcon::GetSpacingX() const {
    return m_spaceX >= 0.0f ? m_spaceX : DefaultSpacing();
}

float CGUIListIcon::GetSpacingY() const {
    return m_spaceY >= 0.0f ? m_spaceY : DefaultSpacing();
}

void CGUIListIcon::SetCellSize(const CTQSize& size) {
    m_cell = CTQSize(std::isfinite(size.width) ? std::max(size.width, 0.0f) : 0.0f,
                     std::isfinite(size.height) ? std::max(size.height, 0.0f) : 0.0f);
    Layout();
}

void CGUIListIcon::SetSpacing(float horizontal, float vertical) {
    m_spaceX = std::isfinite(horizontal) ? horizontal : -1.0f;
    m_spaceY = std::isfinite(vertical) ? vertical : -1.0f;
    Layout();
}

float CGUIListIcon::ContentHeight() const {
    int columns = GetColumns();
    int rows = (GetCount() + columns - 1) / columns;
    float sy = GetSpacingY();
    return sy + static_cast<float>(rows) * (m_cell.height + sy);
}

float CGUIListIcon::GetMaxScrollY() const {
    return m_bars->Vertical()->GetRange();
}

void CGUIListIcon::ScrollTo(float y) {
    m_bars->Vertical()->SetPos(std::isfinite(y) ? y : 0.0f);
    Layout();
}

void CGUIListIcon::Layout() {
    if (m_bars == nullptr)
        return;
    m_bars->SetContentSize(0.0f, ContentHeight());
    const float scrollY = GetScrollY();
    const int columns = GetColumns();
    const float sx = GetSpacingX(), sy = GetSpacingY();
    const CTQRect view = GetViewRect();
    for (size_t i = 0; i < m_items.size(); ++i) {
        IGUIElement* item = m_items[i];
        if (item->GetParent() != this)
            continue;
        float col = static_cast<float>(i % static_cast<size_t>(columns));
        float row = static_cast<float>(i / static_cast<size_t>(columns));
        item->MoveTo(sx + col * (m_cell.width + sx), sy + row * (m_cell.height + sy) - scrollY);
        tessel::gui::list::ShowInView(item, view);
    }
}

void CGUIListIcon::OnSizeChanged() {
    if (m_bars == nullptr)
        return;
    m_bars->Layout();
    Layout();
}

void CGUIListIcon::AddItem(IGUIElement* element) {
    if (element == nullptr || element == this || element->IsAncestorOf(this) ||
        std::find(m_items.begin(), m_items.end(), element) != m_items.end())
        return;
    if (!IGUIElement::AddChild(element))
        return;
    element->SetParentReceive(true);
    element->Grab();
    m_items.push_back(element);
    // The bars stay above the items.
    BringToTrail(m_bars->Vertical());
    BringToTrail(m_bars->Horizontal());
    Layout();
}

IGUIElement* CGUIListIcon::GetItem(int index) const {
    return index >= 0 && index < GetCount() ? m_items[static_cast<size_t>(index)] : nullptr;
}

bool CGUIListIcon::DeleteItem(int index) {
    IGUIElement* item = GetItem(index);
    if (item == nullptr)
        return false;
    // An item that had already left the list is only forgotten.
    if (item->GetParent() == this)
        RemoveChild(item);
    else
        Forget(item);
    return true;
}

void CGUIListIcon::Forget(IGUIElement* item) {
    auto it = std::find(m_items.begin(), m_items.end(), item);
    if (it == m_items.end())
        return;
    m_items.erase(it);
    if (m_current == item)
        m_current = nullptr;
    if (m_previous == item)
        m_previous = nullptr;
    item->Drop();
    Layout();
}

void CGUIListIcon::RemoveChild(IGUIElement* child) {
    if (child == nullptr || child->GetParent() != this)
        return;
    child->Grab();
    IGUIElement::RemoveChild(child);
    // An item leaving the list, however it goes, is no longer held by it.
    Forget(child);
    child->Drop();
}

void CGUIListIcon::DeleteAllItem() {
    while (!m_items.empty())
        DeleteItem(GetCount() - 1);
}

bool CGUIListIcon::OnEvent(const InputEvent& event) {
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
    if (!IsPointInside(p))
        return IGUIElement::OnEvent(event);
    if (event.mouse.mouseKind == EMIE_LMOUSE_PRESSED_DOWN) {
        for (IGUIElement* item : m_items) {
            if (item->GetParent() != this || !item->IsVisible() || !item->IsPointInside(p))
                continue;
            m_previous = m_current;
            m_current = item;
            tessel::gui::list::SendToParent(this, EGET_LISTICON_SELECTED, this, item);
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
    SetCellSize(m_cell);
}
