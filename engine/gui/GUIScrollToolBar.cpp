/*
 * Shows a window of item buttons that slides along a longer row, with an arrow button at each end.
 * The window is described by m_first alone: an arrow press changes it by one, and Layout clamps it
 * and then places, shows or hides each item from it. Whatever changes the sizes, the gap or the
 * number of items must therefore be followed by Layout. Presses reach OnEvent as events from the
 * child buttons and go on to the parent as the bar's own events.
 */
#include "gui/GUIScrollToolBar.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "gui/GUIButton.h"
#include "gui/GUISkinTable.h"
#include "tessel/gui/GUIEvents.h"
#include "tessel/gui/IGUIEnvironment.h"
#include "tessel/resources/TQScriptFile.h"

namespace {

// Negative, so the arrows cannot share an id with the items, whose ids are their indices from 0.
constexpr int kLeftId = -6;
constexpr int kRightId = -7;
constexpr size_t kMaxItems = 1024;

} // namespace

CGUIScrollToolBar::CGUIScrollToolBar(int id, const CTQRect& rect, IGUIEnvironment* environment,
                                     IGUIElement* parent)
    : IGUIElement(id, rect, environment, parent) {
    SetTypeName(kTypeName);
    m_left = new CGUIButton(kLeftId, CTQRect(0.0f, 0.0f, 0.0f, 0.0f), environment, this);
    m_right = new CGUIButton(kRightId, CTQRect(0.0f, 0.0f, 0.0f, 0.0f), environment, this);
    Layout();
}

CGUIScrollToolBar::~CGUIScrollToolBar() {
    m_left->Drop();
    m_right->Drop();
    for (CGUIButton* item : m_items)
        item->Drop();
}

CGUIButton* CGUIScrollToolBar::GetItem(int index) const {
    return index >= 0 && index < GetItemCount() ? m_items[static_cast<size_t>(index)] : nullptr;
}

CGUIButton* CGUIScrollToolBar::AddItem() {
    if (m_items.size() >= kMaxItems)
        return nullptr;
    auto* item = new CGUIButton(static_cast<int>(m_items.size()), CTQRect(0.0f, 0.0f, 0.0f, 0.0f), m_environment,
                                this);
    m_items.push_back(item);
    Layout();
    return item;
}

int CGUIScrollToolBar::Visible() const {
    // The last item needs no gap after it, so one gap is added to the room before dividing. A bar
    // 200 wide with arrows of 16, items of 32 and a gap of 4 has room 168 and cell 36: 172 / 36 is
    // 4.77, so 4 items fit.
    float room = GetAbsoluteSize().width - m_leftSize.width - m_rightSize.width;
    float cell = m_itemSize.width + m_space;
    // Written as negated comparisons so that a NaN size also ends in 0.
    if (!(cell >= 1.0f) || !(room + m_space > 0.0f))
        return 0;
    // The quotient is capped before the cast, because a huge value would not fit an int.
    return static_cast<int>(std::min<double>(std::floor((room + m_space) / cell), kMaxItems));
}

void CGUIScrollToolBar::SetItemSize(const CTQSize& size) {
    m_itemSize = size;
    Layout();
}

void CGUIScrollToolBar::SetSpace(float space) {
    m_space = std::isfinite(space) && space > 0.0f ? space : 0.0f;
    Layout();
}

void CGUIScrollToolBar::Layout() {
    CTQSize s = GetAbsoluteSize();
    m_left->SetRect(0.0f, (s.height - m_leftSize.height) / 2.0f, m_leftSize.width, m_leftSize.height);
    m_right->SetRect(s.width - m_rightSize.width, (s.height - m_rightSize.height) / 2.0f, m_rightSize.width,
                     m_rightSize.height);
    int shown = Visible();
    // With 10 items and 4 shown, m_first stays within 0 to 6, so the row cannot slide past its
    // last full window. When all items fit it is 0.
    m_first = std::clamp(m_first, 0, std::max(GetItemCount() - shown, 0));
    for (int i = 0; i < GetItemCount(); ++i) {
        CGUIButton* item = m_items[static_cast<size_t>(i)];
        int place = i - m_first;
        bool visible = place >= 0 && place < shown;
        item->SetRect(m_leftSize.width + static_cast<float>(place) * (m_itemSize.width + m_space),
                      (s.height - m_itemSize.height) / 2.0f, m_itemSize.width, m_itemSize.height);
        // Items outside the window keep a rectangle at their place in the row, at a negative
        // offset for those before m_first, so they are disabled as well as hidden.
        item->SetVisible(visible);
        item->SetEnable(visible);
    }
}

void CGUIScrollToolBar::OnSizeChanged() {
    // Layout uses both arrow buttons without testing them, so it must not run while they are still
    // to be created.
    if (m_left != nullptr)
        Layout();
}

void CGUIScrollToolBar::SendToParent(int kind, IGUIElement* element) {
    if (m_parent == nullptr)
        return;
    IGUIElement* parent = m_parent;
    // The extra reference keeps the parent alive until its handler has returned, even if the
    // handler removes it from the tree.
    parent->Grab();
    parent->OnEvent(tessel::gui::MakeGuiEvent(this, element, kind));
    parent->Drop();
}

bool CGUIScrollToolBar::OnEvent(const InputEvent& event) {
    if (!m_enabled || !m_visible)
        return false;
    if (event.type == EET_GUI_EVENT && event.gui.guiKind == EGET_BUTTON_LDOWN) {
        IGUIElement* caller = event.gui.caller;
        if (caller == m_left || caller == m_right) {
            // The index may go out of range here; Layout clamps it straight away. The parent is
            // told of the press even when the row could not move.
            m_first += caller == m_left ? -1 : 1;
            Layout();
            Grab();
            SendToParent(caller == m_left ? EGET_SLTB_LEFTCLICKED : EGET_SLTB_RIGHTCLICKED, caller);
            Drop();
            return true;
        }
        auto it = std::find(m_items.begin(), m_items.end(), caller);
        if (caller != nullptr && it != m_items.end()) {
            // Set before the event goes out, so the parent's handler already reads the new index
            // from GetCurrent.
            m_current = static_cast<int>(it - m_items.begin());
            // Holds the bar itself while the parent reacts, since the handler may let go of it.
            Grab();
            SendToParent(EGET_SLTB_ITEM_SELECTED, caller);
            Drop();
            return true;
        }
    }
    return IGUIElement::OnEvent(event);
}

void CGUIScrollToolBar::LoadAttributes(const char* table, bool onStack) {
    IGUIElement::LoadAttributes(table, onStack);
    tessel::gui::SkinTable skinTable(m_environment, table, onStack);
    if (!skinTable.IsOpen())
        return;
    CTQScriptFile* skin = skinTable.Skin();
    skin->GetfieldSize("SUBBUTTON_SIZE", m_itemSize);
    SetSpace(skin->Getfieldfloat("SUBBUTTON_SPACE", m_space));
    for (auto [key, button, size] :
         {std::tuple<const char*, CGUIButton*, CTQSize*>{"ESLTB_BTN_LEFT", m_left, &m_leftSize},
          std::tuple<const char*, CGUIButton*, CTQSize*>{"ESLTB_BTN_RIGHT", m_right, &m_rightSize}}) {
        if (!skin->Findfield(key))
            continue;
        if (skin->IsTable(-1)) {
            skin->GetfieldSize("SIZE", *size);
            // The button reads its keys from the sub-table on top of the stack, so this has to
            // come before Freefield.
            button->LoadAttributes(nullptr, true);
        }
        skin->Freefield();
    }
    if (skin->Findfield("ESLTB_BTN_LIST")) {
        if (skin->IsTable(-1)) {
            int count = std::min(skin->GetArrayCount(), static_cast<int>(kMaxItems));
            // Array entries count from 1. Buttons are appended to those already there, so loading
            // a second time adds a second set.
            for (int i = 1; i <= count; ++i) {
                if (!skin->GetArrayItem(i))
                    continue;
                // An entry that is not a table makes no button, so later buttons get a lower index
                // than their place in the array suggests.
                if (skin->IsTable(-1))
                    if (CGUIButton* item = AddItem())
                        item->LoadAttributes(nullptr, true);
                skin->FreeArrayItem();
            }
        }
        skin->Freefield();
    }
    // The arrow sizes were written directly into their members, so the row is placed once more
    // with the final values.
    Layout();
}
