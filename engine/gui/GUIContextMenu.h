#pragma once

#include <string>
#include <vector>

#include "tessel/gui/IGUIElement.h"

class CGUIButton;
class ITexture;

// A pop-up list of item buttons over a background picture, with optional up
// and down buttons that scroll the items when more are given than fit. A left
// press on an enabled item tells the parent (MENU_ITEM_SELECTED, the item as
// element); when the focus passes from the menu or its items to anything
// else, the menu takes itself out of the tree. Type "GUIContextMenu".
class TQ_API CGUIContextMenu : public IGUIElement {
public:
    CGUIContextMenu(int id, const CTQRect& rect, IGUIEnvironment* environment, IGUIElement* parent);
    ~CGUIContextMenu() override;

    static constexpr const char16_t* kTypeName = u"GUIContextMenu";

    void Draw() override;
    bool OnEvent(const InputEvent& event) override;
    void LoadAttributes(const char* table, bool onStack) override;
    void OnSizeChanged() override;

    // A new item button with the text, below the last one.
    CGUIButton* AddItem(const std::u16string& text);
    bool SetEnabledItem(int index, bool enabled);
    void SetItemHeight(float height);
    float GetItemHeight() const { return m_itemHeight; }
    int GetItemCount() const { return static_cast<int>(m_items.size()); }
    CGUIButton* GetItem(int index) const;
    int GetSelected() const { return m_selected; }
    int GetFirstVisible() const { return m_first; }
    CGUIButton* GetUpButton() const { return m_up; }
    CGUIButton* GetDownButton() const { return m_down; }
    // Scrolls the items by whole items (negative: towards the first).
    void ScrollItems(int items);
    void SetBkImage(ITexture* texture);

private:
    // Places the items from the first visible one down and shows exactly those
    // that lie wholly inside the item area.
    void Layout();
    // The item area: the menu less the up and down buttons.
    CTQRect ItemArea() const;
    int IndexOf(const IGUIElement* item) const;
    bool Owns(const IGUIElement* element) const;
    CGUIButton* MakeButton(const CTQSize& size);

    std::vector<CGUIButton*> m_items; // one reference each, besides the tree's
    ITexture* m_bkImage = nullptr;
    int m_visibleCount = 0; // 0: as many as fit
    float m_itemHeight = 20.0f;
    float m_itemWidth = 0.0f; // 0: the menu's width
    CGUIButton* m_up = nullptr;
    CGUIButton* m_down = nullptr;
    int m_first = 0;
    int m_selected = -1;
};
