#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tessel/gui/IGUIElement.h"

class CGUIButton;
class CGUIScrollBar;
class CGUIScrollBars;
class CGUIStaticText;
class CGUIComboBox;
class ITexture;

// The drop-down of a combo box: an element below (or above) the box that holds
// the item texts and draws the list's background picture. Hidden while the
// list is closed.
class TQ_API CGUIComboList : public IGUIElement {
public:
    CGUIComboList(const CTQRect& rect, IGUIEnvironment* environment, CGUIComboBox* box);
    ~CGUIComboList() override;

    void Draw() override;
    void SetBkImage(ITexture* texture);
    // The list's vertical scroll bar (shown when the box's skin has
    // "ELIST_SCROLL_V"); its position is the first item shown.
    CGUIScrollBars* GetScrollBars() const { return m_bars.get(); }

private:
    ITexture* m_bkImage = nullptr;
    std::unique_ptr<CGUIScrollBars> m_bars;
};

// A box showing the chosen text, an arrow button that opens and closes the
// list of texts, and the list itself (COUNT items at a time, scrolled through
// by its scroll bar and the wheel). Choosing an item closes the list, shows its text and tells
// the parent (COMBOBOX_CHANGED). Type "GUIComboBox".
class TQ_API CGUIComboBox : public IGUIElement {
public:
    // The flag of the creation functions is kept (GetFlag); nothing reads it.
    CGUIComboBox(int id, const CTQRect& rect, IGUIEnvironment* environment, IGUIElement* parent, bool flag);
    ~CGUIComboBox() override;

    static constexpr const char16_t* kTypeName = u"GUIComboBox";
    // The item background: white at alpha 230.
    static constexpr unsigned kItemBackground = 0xE6FFFFFFu;

    bool OnEvent(const InputEvent& event) override;
    void LoadAttributes(const char* table, bool onStack) override;
    void OnSizeChanged() override;
    void SetTextColor(const CTQColor& color) override;
    void SetBkColor(const CTQColor& color) override;

    void AddString(const std::u16string& text);
    int GetSelIndex() const { return m_selected; }
    // -1 clears the choice; other indexes without an item change nothing.
    void SetSelIndex(int index);
    // The item's text; empty for an index without item.
    std::u16string GetString(int index) const;
    std::u16string GetSelString() const { return GetString(m_selected); }
    // The item's text colour (when it exists), and the colours of items drawn
    // normally and under the pointer.
    void SetItemColor(int index, const CTQColor& color, const CTQColor& highlight);
    void Clear();
    int GetListSize() const { return static_cast<int>(m_items.size()); }
    CGUIStaticText* GetStaticText() const { return m_label; }
    CGUIButton* GetArrowBtn() const { return m_arrow; }
    CGUIComboList* GetList() const { return m_list; }
    CGUIStaticText* GetItem(int index) const;
    bool IsOpen() const { return m_open; }
    void Open(bool open);
    // The first item the list shows (it scrolls when there are more than COUNT).
    int GetFirstShown() const { return m_first; }
    void SetFirstShown(int first);
    int GetDirection() const { return m_direction; }
    void SetDirection(int direction);
    void SetVisibleCount(int count);
    void SetItemSize(const CTQSize& size);
    bool GetFlag() const { return m_flag; }

private:
    void LayoutParts();
    void LayoutList();
    CTQSize ItemSize() const;
    int IndexOf(const IGUIElement* element) const;
    bool Owns(const IGUIElement* element) const;
    void Choose(int index);

    CGUIStaticText* m_label = nullptr;    // counted
    CGUIButton* m_arrow = nullptr;        // counted
    CGUIComboList* m_list = nullptr;      // counted
    std::vector<CGUIStaticText*> m_items; // one reference each, besides the tree's
    CTQSize m_itemSize{0.0f, 0.0f};       // 0: the box's size
    int m_direction = 0;
    int m_visibleCount = 0; // 0: every item
    // Alpha -1: not given (items keep the box's text colour).
    CTQColor m_itemColor{0.0f, 0.0f, 0.0f, -1.0f};
    CTQColor m_itemHighlight{0.0f, 0.0f, 0.0f, -1.0f};
    int m_selected = -1;
    int m_first = 0;
    bool m_open = false;
    bool m_arrowFitted = false;
    bool m_flag;
};
