#include "gui/GUITabControl.h"

#include "gui/GUIImageList.h"
#include "gui/GUISkinTable.h"
#include "tessel/core/ITQEngine.h"
#include "tessel/gui/GUIEvents.h"
#include "tessel/gui/IGUIEnvironment.h"
#include "tessel/resources/TQScriptFile.h"

namespace {
// A skin that lists more tabs than any tab row could show is cut here.
constexpr int kMaxSkinTabs = 256;
} // namespace

// ---------------------------------------------------------------------------
// Tab

CGUITab::CGUITab(int id, const CTQRect& rect, IGUIEnvironment* environment, IGUIElement* parent)
    : CGUIButton(id, rect, environment, parent) {
    SetTypeName(kTypeName);
    SetTabStyle(true);
}

CGUITab::~CGUITab() {
    if (m_page != nullptr)
        m_page->Drop();
}

void CGUITab::SetPage(IGUIElement* page) {
    if (page == m_page)
        return;
    if (page != nullptr)
        page->Grab();
    if (m_page != nullptr)
        m_page->Drop();
    m_page = page;
}

void CGUITab::Activate(bool active) {
    if (m_page != nullptr) {
        m_page->SetVisible(active);
        m_page->SetEnable(active);
    }
    SetPressed(active);
    // The pressed look, not the hover look, marks the active tab.
    if (active)
        SetHovered(false);
}

bool CGUITab::OnEvent(const InputEvent& event) {
    // The active tab keeps its pressed look: the pointer arriving over it and
    // a release inside it change nothing.
    if (IsPressed() && m_enabled && m_visible) {
        if (event.type == EET_GUI_EVENT && event.gui.guiKind == EGET_ELEMENT_HOVERED &&
            event.gui.caller == this)
            return false;
        if (event.type == EET_MOUSE_INPUT_EVENT && event.mouse.mouseKind == EMIE_LMOUSE_LEFT_UP &&
            IsPointInside(CTQVector(event.mouse.x, event.mouse.y)))
            return false;
    }
    return CGUIButton::OnEvent(event);
}

void CGUITab::Draw() {
    if (!m_visible)
        return;
    // A tab without pictures still shows which one is active: its background
    // colour, or the hover background colour while pressed.
    ITQEngine* engine = m_environment != nullptr ? m_environment->GetEngine() : nullptr;
    if (engine != nullptr && GetImageList()->GetCount() == 0) {
        const CTQColor& fill = IsPressed() ? m_bkHoverColor : m_bkColor;
        if (fill.a > 0.0f)
            engine->RenderFillRect(m_absRect.x1, m_absRect.y1, m_absRect.x2, m_absRect.y2, fill.GetHWColor(),
                                   m_zValue);
    }
    CGUIButton::Draw();
}

// ---------------------------------------------------------------------------
// Tab control

CGUITabControl::CGUITabControl(int id, const CTQRect& rect, IGUIEnvironment* environment, IGUIElement* parent,
                               int direction)
    : IGUIElement(id, rect, environment, parent), m_direction(direction) {
    SetTypeName(kTypeName);
}

CGUITabControl::~CGUITabControl() {
    for (CGUITab* tab : m_tabs)
        tab->Drop();
}

CGUITab* CGUITabControl::GetTab(int index) const {
    return index >= 0 && index < static_cast<int>(m_tabs.size()) ? m_tabs[static_cast<size_t>(index)]
                                                                 : nullptr;
}

CGUITab* CGUITabControl::NewTab(int id) {
    CTQRect r(0.0f, 0.0f, m_tabSize.width, m_tabSize.height);
    if (!m_tabs.empty()) {
        r = m_tabs.back()->GetRelativeRect();
        r.x2 = r.x1 + m_tabSize.width;
        r.y2 = r.y1 + m_tabSize.height;
        if (IsStacked())
            r.Move(0.0f, m_tabSize.height);
        else
            r.Move(m_tabSize.width, 0.0f);
    }
    auto* tab = new CGUITab(id, r, m_environment, this);
    tab->SetPosition(static_cast<int>(m_tabs.size()));
    tab->SetZBuffer(m_zValue);
    // The control's list keeps the creator's reference.
    m_tabs.push_back(tab);
    return tab;
}

void CGUITabControl::PlacePage(IGUIElement* page) {
    const CTQRect& p = page->GetAbsoluteRect();
    page->Move(m_absRect.x1 - p.x1, m_absRect.y1 + m_tabSize.height - p.y1);
}

CGUITab* CGUITabControl::AddTab(int id, const std::u16string& text, IGUIElement* page, bool place) {
    // A page cannot be the control itself or hold it: hiding it would hide the tabs.
    if (page == this || (page != nullptr && page->IsAncestorOf(this)))
        page = nullptr;
    CGUITab* tab = NewTab(id);
    tab->SetText(text);
    tab->SetPage(page);
    if (place && page != nullptr)
        PlacePage(page);
    tab->Activate(tab->GetPosition() == m_active);
    return tab;
}

bool CGUITabControl::SetChildWindow(int index, IGUIElement* page, bool place) {
    CGUITab* tab = GetTab(index);
    if (tab == nullptr || page == this || (page != nullptr && page->IsAncestorOf(this)))
        return false;
    if (page != nullptr && index != m_active) {
        page->SetVisible(false);
        page->SetEnable(false);
    }
    tab->SetPage(page);
    if (place && page != nullptr)
        PlacePage(page);
    return true;
}

void CGUITabControl::Tell(int kind, IGUIElement* element) {
    if (m_parent == nullptr)
        return;
    IGUIElement* parent = m_parent;
    parent->Grab();
    parent->OnEvent(tessel::gui::MakeGuiEvent(this, element, kind));
    parent->Drop();
}

bool CGUITabControl::SetActiveTab(int index) {
    CGUITab* next = GetTab(index);
    if (next == nullptr)
        return false;
    if (index == m_active)
        return true;
    // The script told of the change may remove the control or its tabs, or
    // change the active tab itself: both stay alive until this call ends, and
    // a change made meanwhile wins.
    Grab();
    next->Grab();
    if (CGUITab* old = GetTab(m_active))
        old->Activate(false);
    m_active = index;
    Tell(EGET_TAB_CHANGING, next);
    if (m_active == index) {
        next->Activate(true);
        Tell(EGET_TAB_CHANGED, next);
    }
    next->Drop();
    Drop();
    return true;
}

bool CGUITabControl::SetTabText(int index, const std::u16string& text) {
    CGUITab* tab = GetTab(index);
    if (tab != nullptr)
        tab->SetText(text);
    return tab != nullptr;
}

bool CGUITabControl::SetEnableTab(int index, bool enabled) {
    CGUITab* tab = GetTab(index);
    if (tab != nullptr)
        tab->SetEnable(enabled);
    return tab != nullptr;
}

bool CGUITabControl::IsEnabledTab(int index) const {
    CGUITab* tab = GetTab(index);
    return tab != nullptr && tab->IsEnabled();
}

bool CGUITabControl::SetVisibleTab(int index, bool visible) {
    CGUITab* tab = GetTab(index);
    if (tab != nullptr)
        tab->SetVisible(visible);
    return tab != nullptr;
}

bool CGUITabControl::IsVisibleTab(int index) const {
    CGUITab* tab = GetTab(index);
    return tab != nullptr && tab->IsVisible();
}

bool CGUITabControl::OnEvent(const InputEvent& event) {
    if (event.type == EET_GUI_EVENT && event.gui.guiKind == EGET_BUTTON_LDOWN) {
        for (CGUITab* tab : m_tabs)
            if (tab == event.gui.caller && tab->GetParent() == this) {
                SetActiveTab(tab->GetPosition());
                return true;
            }
    }
    // Nothing of the control or its tabs goes further.
    return false;
}

void CGUITabControl::LoadAttributes(const char* table, bool onStack) {
    IGUIElement::LoadAttributes(table, onStack);
    tessel::gui::SkinTable skinTable(m_environment, table, onStack, false);
    CTQScriptFile* skin = skinTable.Skin();
    if (!skinTable.IsOpen())
        return;
    skin->GetfieldSize("SUBITEM_SIZE", m_tabSize);
    if (!skin->Findfield("SUBITEM_LIST"))
        return;
    if (skin->IsTable(-1)) {
        int count = skin->GetArrayCount();
        for (int i = 1; i <= count && i <= kMaxSkinTabs; ++i) {
            if (!skin->GetArrayItem(i))
                continue;
            if (skin->IsTable(-1)) {
                CGUITab* tab = NewTab(static_cast<int>(m_tabs.size()));
                CTQRect place = tab->GetRelativeRect();
                tab->LoadAttributes(nullptr, true);
                // The row decides where a tab stands and how big it is.
                tab->SetRect(place.x1, place.y1, m_tabSize.width, m_tabSize.height);
                tab->Activate(tab->GetPosition() == m_active);
            }
            skin->FreeArrayItem();
        }
    }
    skin->Freefield();
}
