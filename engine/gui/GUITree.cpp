/*
 * Keeps a hierarchy of collapsible items while the item elements themselves hang flat below the
 * tree: the parent, sibling and child links live in the items. Inserting, expanding, new spacing,
 * a new size and scrolling all end in Layout, which walks down from the top items, places the
 * shown ones and sets the visible and enabled flags. Drawing and ItemAt then rely on those results
 * and do not look at the expanded state of parents. A change to sizes, links or expansion must
 * therefore be followed by Layout.
 */
#include "gui/GUITree.h"

#include <algorithm>

#include "gui/GUIScrollBar.h"
#include "gui/GUIScrollBars.h"
#include "gui/GUISkinTable.h"
#include "tessel/core/ITQEngine.h"
#include "tessel/gui/GUIEvents.h"
#include "tessel/gui/IGUIEnvironment.h"
#include "tessel/resources/TQScriptFile.h"

// ---------------------------------------------------------------------------
// Item

CGUITreeItem::CGUITreeItem(int id, const CTQRect& rect, IGUIEnvironment* environment, IGUIElement* parent)
    : IGUIElement(id, rect, environment, parent) {
    SetTypeName(kTypeName);
}

CGUITreeItem::~CGUITreeItem() {
    // Balances the Grab made in InsertItem.
    if (m_content != nullptr)
        m_content->Drop();
}

float CGUITreeItem::HeightBelow() const {
    float h = 0.0f;
    // Only an expanded child adds what hangs below it, and spacing is not counted: children of 20
    // and 30, the first expanded over one item of 15, give 65.
    for (const CGUITreeItem* child : m_childItems) {
        h += child->m_size.height;
        if (child->m_expanded)
            h += child->HeightBelow();
    }
    return h;
}

int CGUITreeItem::Depth() const {
    int depth = 0;
    for (const CGUITreeItem* p = m_parentItem; p != nullptr; p = p->m_parentItem)
        ++depth;
    return depth;
}

// ---------------------------------------------------------------------------
// Tree

CGUITree::CGUITree(int id, const CTQRect& rect, IGUIEnvironment* environment, IGUIElement* parent)
    : IGUIElement(id, rect, environment, parent) {
    SetTypeName(kTypeName);
    m_bars = std::make_unique<CGUIScrollBars>(this);
}

CGUITree::~CGUITree() {
    for (CGUITreeItem* item : m_all)
        item->Drop();
}

bool CGUITree::IsItemOf(const IGUIElement* element) const {
    // Only the pointer is compared, so any kind of element can be passed; null gives false.
    return element != nullptr && std::find(m_all.begin(), m_all.end(), element) != m_all.end();
}

CGUITreeItem* CGUITree::InsertItem(const CTQSize& size, CGUITreeItem* parentItem, IGUIElement* content) {
    if (parentItem != nullptr && !IsItemOf(parentItem))
        return nullptr;
    // The content must be able to hang below the item: not the tree itself nor
    // anything holding it, nor one of the tree's items.
    if (content != nullptr && (content == this || content->IsAncestorOf(this) || IsItemOf(content)))
        return nullptr;
    // The id is the number of items inserted before, so the first gets 0 and the third 2.
    auto* item = new CGUITreeItem(static_cast<int>(m_all.size()),
                                  CTQRect(0.0f, 0.0f, size.width, size.height), m_environment, this);
    item->m_size = size;
    item->SetZBuffer(m_zValue);
    std::vector<CGUITreeItem*>& siblings = parentItem != nullptr ? parentItem->m_childItems : m_top;
    // The links are set before push_back, while back() is still the previous sibling.
    if (!siblings.empty()) {
        item->m_prev = siblings.back();
        siblings.back()->m_next = item;
    }
    item->m_parentItem = parentItem;
    siblings.push_back(item);
    // The tree's list keeps the creator's reference.
    m_all.push_back(item);
    if (content != nullptr) {
        // This reference belongs to m_content, and the item's destructor drops it.
        content->Grab();
        item->m_content = content;
        item->AddChild(content);
        content->MoveTo(0.0f, 0.0f);
    }
    // The bars stay above the items.
    BringToTrail(m_bars->Vertical());
    BringToTrail(m_bars->Horizontal());
    Layout();
    return item;
}

void CGUITree::SetSpacing(float width, float height) {
    m_spaceW = width;
    m_spaceH = height;
    Layout();
}

// Places the item, then its subtree depth first. y is the bottom of the last shown item and right
// the furthest right edge, both before scrolling and carried from call to call. With m_spaceH 2
// and items 20 high, the first covers 2 to 22 and the next 24 to 44. A hidden item leaves both
// alone but is still visited, so that its flags are cleared.
void CGUITree::Place(CGUITreeItem* item, int depth, bool shown, float& y, float& right) {
    bool inView = false;
    if (shown) {
        const CTQRect view = m_bars->GetViewRect();
        const float x = m_spaceW + kIndent * static_cast<float>(depth);
        y += m_spaceH;
        item->SetRect(view.x1 - m_absRect.x1 + x - m_bars->GetOffsetX(),
                      view.y1 - m_absRect.y1 + y - m_bars->GetOffsetY(), item->m_size.width,
                      item->m_size.height);
        y += item->m_size.height;
        right = std::max(right, x + item->m_size.width);
        // Only items wholly inside the view (top to bottom) and meeting it
        // (left to right) are drawn and hit.
        const CTQRect& r = item->GetAbsoluteRect();
        inView = r.y1 >= view.y1 && r.y2 <= view.y2 && r.x2 > view.x1 && r.x1 < view.x2;
    }
    item->SetVisible(inView);
    item->SetEnable(inView);
    // One collapsed ancestor hides the whole subtree; the items in it keep their own m_expanded
    // and come back as they were.
    const bool childrenShown = shown && item->m_expanded;
    for (CGUITreeItem* child : item->m_childItems)
        Place(child, depth + 1, childrenShown, y, right);
}

void CGUITree::PlaceAll() {
    float y = 0.0f, right = 0.0f;
    for (CGUITreeItem* item : m_top)
        Place(item, 0, true, y, right);
    // The spacing is added once more below the last item: two items of 20 with m_spaceH 2 give 46.
    m_contentHeight = y + m_spaceH;
    m_contentWidth = right;
}

void CGUITree::Layout() {
    PlaceAll();
    // New ranges may pull the offsets back (a tree that shrank): place again.
    const float x = m_bars->GetOffsetX(), y = m_bars->GetOffsetY();
    m_bars->SetContentSize(m_contentWidth, m_contentHeight);
    // The extents do not depend on the offsets, so a second pass changes only places and flags.
    if (m_bars->GetOffsetX() != x || m_bars->GetOffsetY() != y)
        PlaceAll();
}

void CGUITree::OnSizeChanged() {
    if (m_bars == nullptr)
        return;
    // The bars go first because Place reads their view rectangle.
    m_bars->Layout();
    Layout();
}

CGUITreeItem* CGUITree::ItemAt(const CTQVector& point) const {
    // m_all can still hold an item that was taken out of the tree, so its parent is checked too.
    for (CGUITreeItem* item : m_all)
        if (item->IsVisible() && item->GetParent() == this && item->IsPointInside(point))
            return item;
    return nullptr;
}

void CGUITree::SetExpanded(CGUITreeItem* item, bool expanded) {
    if (!IsItemOf(item) || item->m_expanded == expanded)
        return;
    item->m_expanded = expanded;
    Layout();
}

void CGUITree::Toggle(CGUITreeItem* item) {
    // Membership is checked before m_expanded is read, so null or a foreign pointer does nothing.
    if (IsItemOf(item))
        SetExpanded(item, !item->m_expanded);
}

void CGUITree::Draw() {
    if (!m_visible)
        return;
    ITQEngine* engine = m_environment != nullptr ? m_environment->GetEngine() : nullptr;
    if (engine != nullptr) {
        if (m_bkColor.a > 0.0f)
            engine->RenderFillRect(m_absRect.x1, m_absRect.y1, m_absRect.x2, m_absRect.y2,
                                   m_bkColor.GetHWColor(), m_zValue);
        const CTQRect view = m_bars->GetViewRect();
        if (m_selected != nullptr && m_selected->IsVisible() && m_bkHoverColor.a > 0.0f) {
            const CTQRect& r = m_selected->GetAbsoluteRect();
            // Only the sides are cut to the view, since a visible item already lies inside it from
            // top to bottom.
            engine->RenderFillRect(std::max(r.x1, view.x1), r.y1, std::min(r.x2, view.x2), r.y2,
                                   m_bkHoverColor.GetHWColor(), m_zValue);
        }
        // An item with children carries a mark in the indent left of it: a
        // box with a minus while it is expanded, a plus while collapsed.
        const unsigned mark = m_textColor.GetHWColor();
        for (CGUITreeItem* item : m_all) {
            if (!item->IsVisible() || item->m_childItems.empty())
                continue;
            const CTQRect& r = item->GetAbsoluteRect();
            // The box is 8 wide and ends 1 pixel left of the item: for an item at x 19 it runs
            // from 10 to 18. The middle is cut to a whole pixel, so 20.5 becomes 20.
            float x = r.x1 - 9.0f, cy = static_cast<float>(static_cast<int>((r.y1 + r.y2) / 2.0f));
            if (x < view.x1 || x + 8.0f > view.x2)
                continue;
            engine->RenderBox(x, cy - 4.0f, x + 8.0f, cy + 4.0f, mark, 1, m_zValue);
            engine->RenderLine(x + 2.0f, cy, x + 6.0f, cy, mark, m_zValue);
            if (!item->m_expanded)
                engine->RenderLine(x + 4.0f, cy - 2.0f, x + 4.0f, cy + 2.0f, mark, m_zValue);
        }
    }
    IGUIElement::Draw();
}

bool CGUITree::OnEvent(const InputEvent& event) {
    if (event.type == EET_GUI_EVENT && event.gui.guiKind == EGET_SCROLLBAR_CHANGED &&
        m_bars->IsBar(event.gui.caller))
        Layout();
    if (m_enabled && m_visible && event.type == EET_MOUSE_INPUT_EVENT &&
        event.mouse.mouseKind == EMIE_MOUSE_WHEEL && m_bars->IsVerticalShown()) {
        if (m_bars->Wheel(event.mouse.wheel))
            Layout();
        // The wheel is used up while the vertical bar is shown, even when Wheel returns false.
        return true;
    }
    if (m_enabled && m_visible && event.type == EET_MOUSE_INPUT_EVENT &&
        event.mouse.mouseKind == EMIE_LMOUSE_PRESSED_DOWN) {
        const CTQVector p(event.mouse.x, event.mouse.y);
        const CTQRect view = m_bars->GetViewRect();
        // The right and bottom edges count as outside. A press in the view is used up even where
        // no item lies; one outside it goes to the base class.
        if (p.x >= view.x1 && p.x < view.x2 && p.y >= view.y1 && p.y < view.y2) {
            if (CGUITreeItem* item = ItemAt(p)) {
                m_selected = item;
                Toggle(item);
            }
            return true;
        }
    }
    return IGUIElement::OnEvent(event);
}

void CGUITree::LoadAttributes(const char* table, bool onStack) {
    IGUIElement::LoadAttributes(table, onStack);
    tessel::gui::SkinTable skinTable(m_environment, table, onStack, false);
    CTQScriptFile* skin = skinTable.Skin();
    if (!skinTable.IsOpen())
        return;
    // The present spacing is passed as the default, so a skin without the key leaves it unchanged.
    m_spaceW = skin->Getfieldfloat("ELIST_SWIDTH", m_spaceW);
    m_spaceH = skin->Getfieldfloat("ELIST_SHEIGHT", m_spaceH);
    m_bars->LoadAttributes(skin);
    Layout();
}
