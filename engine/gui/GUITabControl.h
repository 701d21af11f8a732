#pragma once

#include <vector>

#include "gui/GUIButton.h"

// One tab of a tab control: a button that stays pressed while it is the active
// tab, with its place in the control and the page it shows while active. The
// page is any element (usually a sibling of the control); the tab holds a
// reference to it, so a page the script removes from the tree stays valid
// until the tab lets go of it. Type "GUITab".
class TQ_API CGUITab : public CGUIButton {
public:
    CGUITab(int id, const CTQRect& rect, IGUIEnvironment* environment, IGUIElement* parent);
    ~CGUITab() override;

    static constexpr const char16_t* kTypeName = u"GUITab";

    bool OnEvent(const InputEvent& event) override;
    void Draw() override;

    int GetPosition() const { return m_position; }
    void SetPosition(int position) { m_position = position; }
    IGUIElement* GetPage() const { return m_page; }
    // The page (counted; null clears).
    void SetPage(IGUIElement* page);
    // Active: the page shown and enabled, the tab pressed; inactive: the page
    // hidden and disabled, the tab released.
    void Activate(bool active);

private:
    int m_position = 0;
    IGUIElement* m_page = nullptr;
};

// A row (or column) of tabs, each with its page, one of them active. Clicking
// a tab activates it and tells the parent (TAB_CHANGING, then TAB_CHANGED); no
// other event of the control or its tabs goes further. Type "GUITabControl".
class TQ_API CGUITabControl : public IGUIElement {
public:
    // stacked: 1 places the tabs top to bottom, any other value side by side.
    CGUITabControl(int id, const CTQRect& rect, IGUIEnvironment* environment, IGUIElement* parent,
                   int direction);
    ~CGUITabControl() override;

    static constexpr const char16_t* kTypeName = u"GUITabControl";

    bool OnEvent(const InputEvent& event) override;
    void LoadAttributes(const char* table, bool onStack) override;

    // A new tab at the next place; with place and a page, the page is moved
    // under the tab row. The tab is active when its place is the active index.
    CGUITab* AddTab(int id, const std::u16string& text, IGUIElement* page, bool place);
    bool SetChildWindow(int index, IGUIElement* page, bool place);
    bool SetActiveTab(int index);
    int GetActiveTab() const { return m_active; }
    int GetTabCount() const { return static_cast<int>(m_tabs.size()); }
    CGUITab* GetTab(int index) const;
    bool SetTabText(int index, const std::u16string& text);
    bool SetEnableTab(int index, bool enabled);
    bool IsEnabledTab(int index) const;
    bool SetVisibleTab(int index, bool visible);
    bool IsVisibleTab(int index) const;
    const CTQSize& GetTabSize() const { return m_tabSize; }
    void SetTabSize(const CTQSize& size) { m_tabSize = size; }
    bool IsStacked() const { return m_direction == 1; }

private:
    // A new tab with the next place, placed after the last one.
    CGUITab* NewTab(int id);
    void PlacePage(IGUIElement* page);
    void Tell(int kind, IGUIElement* element);

    std::vector<CGUITab*> m_tabs; // one reference each, besides the tree's
    int m_active = 0;
    CTQSize m_tabSize{50.0f, 26.0f};
    int m_direction;
};
