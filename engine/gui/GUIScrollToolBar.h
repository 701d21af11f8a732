#pragma once

#include <vector>

#include "tessel/gui/IGUIElement.h"

class CGUIButton;

// A row of item buttons between a left and a right arrow button. The arrows
// shift the row by one item (SLTB_LEFTCLICKED, SLTB_RIGHTCLICKED); a press on
// an item makes it current and sends SLTB_ITEM_SELECTED (the item as element).
// Items that do not fit between the arrows are hidden. Type "GUIScrollToolBar".
class TQ_API CGUIScrollToolBar : public IGUIElement {
public:
    CGUIScrollToolBar(int id, const CTQRect& rect, IGUIEnvironment* environment, IGUIElement* parent);
    ~CGUIScrollToolBar() override;

    static constexpr const char16_t* kTypeName = u"GUIScrollToolBar";

    bool OnEvent(const InputEvent& event) override;
    // Base keys; "SUBBUTTON_SIZE" (item size), "SUBBUTTON_SPACE" (gap),
    // sub-tables "ESLTB_BTN_LEFT" and "ESLTB_BTN_RIGHT" ("SIZE" and a button
    // skin each), the array "ESLTB_BTN_LIST" (one item button per entry).
    void LoadAttributes(const char* table, bool onStack) override;
    void OnSizeChanged() override;

    // A new item button at the end of the row (the bar keeps it).
    CGUIButton* AddItem();
    int GetItemCount() const { return static_cast<int>(m_items.size()); }
    CGUIButton* GetItem(int index) const;
    int GetCurrent() const { return m_current; }
    // The first item shown after the left arrow.
    int GetFirst() const { return m_first; }
    // How many items fit between the arrows.
    int Visible() const;
    CGUIButton* GetLeftButton() const { return m_left; }
    CGUIButton* GetRightButton() const { return m_right; }
    void SetItemSize(const CTQSize& size);
    void SetSpace(float space);

private:
    void Layout();
    void SendToParent(int kind, IGUIElement* element);

    CGUIButton* m_left = nullptr;
    CGUIButton* m_right = nullptr;
    CTQSize m_leftSize{16.0f, 16.0f};
    CTQSize m_rightSize{16.0f, 16.0f};
    std::vector<CGUIButton*> m_items;
    CTQSize m_itemSize{32.0f, 32.0f};
    float m_space = 0.0f;
    int m_first = 0;
    int m_current = -1;
};
