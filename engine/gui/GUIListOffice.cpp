/*
 * Stacks push button heads in one column, lays the open group's item buttons under its head and
 * scrolls the whole with a vertical bar. Inserting, opening, scrolling, resizing and removing lead
 * to Layout, which works out the content height, reads the view and the offset back from the bars
 * and places the buttons from the top down. Button and bar events come up to OnEvent, which opens
 * a group or tells the parent what was picked. m_groups holds a reference to each button besides
 * the tree's, so whatever takes a button out must drop that one too.
 */
#include "gui/GUIListOffice.h"

#include <algorithm>
#include <cmath>

#include "gui/GUIButton.h"
#include "gui/GUIListCommon.h"
#include "gui/GUIScrollBar.h"
#include "gui/GUIScrollBars.h"
#include "gui/GUISkinTable.h"
#include "tessel/resources/TQScriptFile.h"

namespace {

void DropAll(std::vector<CGUIButton*>& buttons) {
    for (CGUIButton* b : buttons)
        static_cast<IGUIElement*>(b)->Drop();
    buttons.clear();
}
} // namespace

CGUIListOffice::CGUIListOffice(int id, const CTQRect& rect, IGUIEnvironment* environment, IGUIElement* parent)
    : IGUIElement(id, rect, environment, parent) {
    SetTypeName(kTypeName);
    // m_bars stays null until this returns, so Layout and OnSizeChanged test it in case they are
    // called while the bars are being built.
    m_bars = std::make_unique<CGUIScrollBars>(this);
    m_bars->SetContentSize(0.0f, 0.0f);
}

float CGUIListOffice::GetScrollY() const {
    return m_bars->GetOffsetY();
}

CGUIListOffice::~CGUIListOffice() {
    for (Group& g : m_groups) {
        if (g.head != nullptr)
            static_cast<IGUIElement*>(g.head)->Drop();
        DropAll(g.items);
    }
}

// Takes the child out of the tree and out of the group that holds it, then closes the gap with
// Layout. The group itself is not erased, so m_open and the numbers of the other groups stay
// valid.
void CGUIListOffice::RemoveChild(IGUIElement* child) {
    if (child == nullptr || child->GetParent() != this)
        return;
    // Keeps the child alive while the tree's reference and the group's are given up; the last line
    // gives this one back.
    child->Grab();
    IGUIElement::RemoveChild(child);
    // A head or item leaving the list, however it goes, is no longer held by
    // it; its group stays (without head, or with one item less).
    for (Group& g : m_groups) {
        if (g.head == child) {
            g.head = nullptr;
            child->Drop();
            break;
        }
        auto it = std::find(g.items.begin(), g.items.end(), child);
        if (it != g.items.end()) {
            g.items.erase(it);
            child->Drop();
            break;
        }
    }
    Layout();
    child->Drop();
}

int CGUIListOffice::GetItemCount(int group) const {
    return group >= 0 && group < GetGroupCount()
               ? static_cast<int>(m_groups[static_cast<size_t>(group)].items.size())
               : 0;
}

CGUIButton* CGUIListOffice::GetGroupHead(int group) const {
    return group >= 0 && group < GetGroupCount() ? m_groups[static_cast<size_t>(group)].head : nullptr;
}

CGUIButton* CGUIListOffice::GetItem(int group, int index) const {
    if (index < 0 || index >= GetItemCount(group))
        return nullptr;
    return m_groups[static_cast<size_t>(group)].items[static_cast<size_t>(index)];
}

CGUIButton* CGUIListOffice::MakeButton(const CTQSize& size, const std::u16string* text, const char* table) {
    auto* button = new CGUIButton(-1, CTQRect(0.0f, 0.0f, size.width, size.height), m_environment, this);
    // The bars stay above the buttons.
    BringToTrail(m_bars->Vertical());
    BringToTrail(m_bars->Horizontal());
    if (table != nullptr) {
        button->LoadAttributes(table, false);
        // Set again after the table is read, so that the size asked for holds over one the table
        // may bring.
        button->SetSize(size.width, size.height);
    }
    if (text != nullptr)
        button->SetText(*text);
    // The tree's reference and the list's own.
    return button;
}

// Counts the heads of all groups and the items of the open one. With three groups of 24, an item
// height of 0 and five items in the open group, the items take the head's 24 and the result is 3 *
// 24 + 5 * 24 = 192.
float CGUIListOffice::ContentHeight() const {
    CTQSize item = m_itemSize.height > 0.0f ? m_itemSize : CTQSize(0.0f, m_groupSize.height);
    float h = static_cast<float>(m_groups.size()) * m_groupSize.height;
    if (m_open >= 0 && m_open < GetGroupCount())
        h += static_cast<float>(m_groups[static_cast<size_t>(m_open)].items.size()) * item.height;
    return h;
}

float CGUIListOffice::GetMaxScrollY() const {
    return m_bars->Vertical()->GetRange();
}

void CGUIListOffice::ScrollTo(float y) {
    // A NaN or infinite position goes to the top. Layout then takes the offset from the bar, not
    // from y.
    m_bars->Vertical()->SetPos(std::isfinite(y) ? y : 0.0f);
    Layout();
}

void CGUIListOffice::Layout() {
    if (m_bars == nullptr)
        return;
    // The content height goes in before the view and the offset are read, since both come from the
    // bars.
    m_bars->SetContentSize(0.0f, ContentHeight());
    const CTQRect view = m_bars->GetViewRect();
    const float width = view.x2 - view.x1;
    const float groupW = m_groupSize.width > 0.0f ? m_groupSize.width : width;
    const float itemW = m_itemSize.width > 0.0f ? m_itemSize.width : width;
    const float itemH = m_itemSize.height > 0.0f ? m_itemSize.height : m_groupSize.height;
    // With an offset of 30, all heights 24 and two items in the open first group, its head lies at
    // -30, the items at -6 and 18, and the next head at 42.
    float y = -GetScrollY();
    for (size_t g = 0; g < m_groups.size(); ++g) {
        Group& group = m_groups[g];
        if (group.head != nullptr) {
            group.head->SetRect(0.0f, y, groupW, m_groupSize.height);
            group.head->SetPushButton(true);
            // Pressed follows m_open on every pass, so opening one group releases the head of the
            // one open before.
            group.head->SetPressed(static_cast<int>(g) == m_open);
            tessel::gui::list::ShowInView(group.head, view);
        }
        y += m_groupSize.height;
        for (CGUIButton* item : group.items) {
            if (static_cast<int>(g) == m_open) {
                item->SetRect(0.0f, y, itemW, itemH);
                tessel::gui::list::ShowInView(item, view);
                y += itemH;
            } else {
                // Items of a closed group are hidden and add nothing to y, so the next head
                // follows directly.
                item->SetVisible(false);
                item->SetEnable(false);
            }
        }
    }
}

void CGUIListOffice::OnSizeChanged() {
    if (m_bars == nullptr)
        return;
    m_bars->Layout();
    Layout();
}

void CGUIListOffice::OpenGroup(int group) {
    if (group < 0 || group >= GetGroupCount())
        return;
    m_open = group;
    Layout();
}

int CGUIListOffice::InsertGroup(int index, const std::u16string* text, const char* table) {
    if (index < 0 || index > GetGroupCount())
        index = GetGroupCount();
    Group group;
    group.head = MakeButton(m_groupSize, text, table);
    m_groups.insert(m_groups.begin() + index, group);
    // A group put in at or before the open one pushes it down: with group 1 open, inserting at 0
    // makes it group 2. The first group to arrive finds m_open at -1 and is opened.
    if (m_open >= index)
        ++m_open;
    if (m_open < 0)
        m_open = 0;
    Layout();
    return index;
}

int CGUIListOffice::AppendGroup(const std::u16string* text, const char* table) {
    return InsertGroup(GetGroupCount(), text, table);
}

int CGUIListOffice::InsertItem(int group, int index, const std::u16string* text, const char* table) {
    if (group < 0 || group >= GetGroupCount())
        return -1;
    std::vector<CGUIButton*>& items = m_groups[static_cast<size_t>(group)].items;
    if (index < 0 || index > static_cast<int>(items.size()))
        index = static_cast<int>(items.size());
    // The same fallback to the head's height as in Layout and ContentHeight.
    CTQSize size(m_itemSize.width, m_itemSize.height > 0.0f ? m_itemSize.height : m_groupSize.height);
    items.insert(items.begin() + index, MakeButton(size, text, table));
    Layout();
    return index;
}

int CGUIListOffice::AppendItem(int group, const std::u16string* text, const char* table) {
    return InsertItem(group, GetItemCount(group), text, table);
}

bool CGUIListOffice::OnEvent(const InputEvent& event) {
    if (!m_enabled || !m_visible)
        return false;
    if (event.type == EET_GUI_EVENT && event.gui.guiKind == EGET_BUTTON_LUP) {
        for (size_t g = 0; g < m_groups.size(); ++g) {
            CGUIButton* head = m_groups[g].head;
            if (head != nullptr && event.gui.caller == head) {
                // The group opens before the parent is told, so a handler that asks GetOpenGroup
                // gets the new one. Clicking the open head leaves it open and still sends the
                // event.
                OpenGroup(static_cast<int>(g));
                tessel::gui::list::SendToParent(this, EGET_LISTOFFICE_GROUPSELECTED, head, nullptr);
                return true;
            }
            for (CGUIButton* item : m_groups[g].items)
                if (event.gui.caller == item) {
                    // The item goes as the caller, with its head beside it, null if the head was
                    // removed. The return follows at once because a handler may have changed the
                    // groups these loops run over.
                    tessel::gui::list::SendToParent(this, EGET_LISTOFFICE_ITEMSELECTED, item, head);
                    return true;
                }
        }
    }
    // The buttons follow the bar here, and the event still goes on to the base class below.
    if (event.type == EET_GUI_EVENT && m_bars->IsBar(event.gui.caller) &&
        event.gui.guiKind == EGET_SCROLLBAR_CHANGED)
        Layout();
    if (event.type == EET_MOUSE_INPUT_EVENT && event.mouse.mouseKind == EMIE_MOUSE_WHEEL &&
        tessel::gui::list::HasFocusWithin(this)) {
        // The bar's step, 10 pixels, per wheel unit.
        m_bars->Wheel(std::isfinite(event.mouse.wheel) ? event.mouse.wheel : 0.0f);
        Layout();
        return true;
    }
    return IGUIElement::OnEvent(event);
}

void CGUIListOffice::LoadAttributes(const char* table, bool onStack) {
    IGUIElement::LoadAttributes(table, onStack);
    tessel::gui::SkinTable skinTable(m_environment, table, onStack, false);
    CTQScriptFile* skin = skinTable.Skin();
    if (!skinTable.IsOpen())
        return;
    skin->GetfieldSize("ELIST_GROUP_SIZE", m_groupSize);
    skin->GetfieldSize("ELIST_ITEM_SIZE", m_itemSize);
    m_bars->LoadAttributes(skin, true, false);
    // Buttons already in the list take the new sizes here.
    Layout();
}
