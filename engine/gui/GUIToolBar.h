#pragma once

#include <string>
#include <vector>

#include "tessel/gui/IGUIElement.h"

class CGUIButton;
class CGUIStaticText;
class ISprite;
class ITexture;

// A bar of item slots, each with a name, a total count (drawn as a number when
// above 0), an icon button and an optional caption, laid out left to right and
// then in rows with the spacing between them. The bar has as many slots as
// cells of the item size fit in it. A left press, a right press or a left
// double click on the bar makes the slot under the pointer current and sends
// TB_LCLICKED, TB_RCLICKED or TB_LDBCLICKED to the parent. Type "GUIPropBar".
class TQ_API CGUIToolBar : public IGUIElement {
public:
    CGUIToolBar(int id, const CTQRect& rect, IGUIEnvironment* environment, IGUIElement* parent,
                const CTQSize& itemSize);
    ~CGUIToolBar() override;

    static constexpr const char16_t* kTypeName = u"GUIPropBar";

    void Draw() override;
    bool OnEvent(const InputEvent& event) override;
    // Base keys; "SUBITEM_SIZE", "TOOLBAR_SWIDTH", "TOOLBAR_SHIGHT", sub-table
    // "TOOLBAR_BK_IMG" ("CLIP", "FILE").
    void LoadAttributes(const char* table, bool onStack) override;
    void OnSizeChanged() override;

    // Adds `count` to the slot's total under `name` and gives the slot its
    // icon on first use. False for an empty name, a slot that does not exist
    // or holds another name, or when `limit` is not -1 and the total would
    // pass it.
    bool Add(int index, const std::u16string& name, int count, ITexture* icon, const CTQRect& clip,
             int limit);
    // Add at the first slot that has neither icon nor name (false when none).
    bool Append(const std::u16string& name, int count, ITexture* icon, const CTQRect& clip, int limit);
    bool Sub(int index, int amount);
    bool Remove(int index);
    bool RemoveAll();
    int GetCount() const { return static_cast<int>(m_slots.size()); }
    int GetCurIndex() const { return m_current; }
    int GetItemCount(int index) const;
    std::u16string GetItemName(int index) const;
    bool SetItemTip(int index, IGUIElement* tip);
    bool SetTextTip(int index, const std::u16string& text, const CTQColor& color);
    bool SetItemTextTip(int index, const std::u16string& text, const CTQColor& background,
                        const CTQColor& color);
    CGUIButton* GetIcon(int index) const;

    void SetItemSize(const CTQSize& size);
    const CTQSize& GetItemSize() const { return m_itemSize; }
    void SetSpacing(float width, float height);
    // The slot's rectangle (absolute); zero for a slot that does not exist.
    CTQRect GetSlotRect(int index) const;
    // The slot under a point (on the shown page), or -1.
    int SlotAt(float x, float y) const;

    // The element itself stays in the tree; "Remove" above is a slot's.
    using IGUIElement::Remove;

protected:
    struct Slot {
        std::u16string name;
        int count = 0;
        CGUIButton* icon = nullptr;
        std::u16string caption;
        CTQColor captionColor{0.0f, 0.0f, 0.0f, 1.0f};
    };

    // How many slots the bar has, and where slot i lies relative to the bar.
    virtual int SlotCapacity() const;
    virtual CTQRect SlotPlace(int index) const;
    // Whether the slot is on the page shown.
    virtual bool IsShown(int index) const;
    // The icon's inset inside its slot (1, the multi tool bar 2).
    virtual float IconInset() const { return 1.0f; }
    // Called after slots were laid out again.
    virtual void OnSlotsChanged() {}

    void Relayout();
    void ClearSlot(Slot& slot);
    void SendToParent(int kind);
    IGUIFont* DrawingFont();
    void DrawCounters(bool withNumberBack, ISprite* numberBack);
    ISprite* LoadSprite(const char* key);

    std::vector<Slot> m_slots;
    int m_current = -1;
    CTQSize m_itemSize;
    float m_spaceW = 0.0f;
    float m_spaceH = 0.0f;
    ISprite* m_background = nullptr;
};

// A paged grid of tool bar slots: TOOLBAR_PAGECOUNT slots per page (all on
// one page when that is below 1), previous and next buttons ("上一页",
// "下一页") and a page label ("%d / %d", "0/0" while the bar has no slots),
// a frame of BOXCOLOR/BOXWIDTH around each item and the item pictures
// (background, empty slot, current, under the pointer, counter background).
// It has TOOLBAR_ITEMCOUNT slots (one page unless the skin says more). A right
// double click also sends TB_RDBCLICKED. Type "GUIMultiToolBar". The
// factory's flag is accepted and has no effect.
class TQ_API CGUIMultiToolBar : public CGUIToolBar {
public:
    CGUIMultiToolBar(int id, const CTQRect& rect, IGUIEnvironment* environment, IGUIElement* parent,
                     const CTQSize& itemSize, int flag);
    ~CGUIMultiToolBar() override;

    static constexpr const char16_t* kTypeName = u"GUIMultiToolBar";
    static constexpr float kPagerHeight = 20.0f;

    void Draw() override;
    bool OnEvent(const InputEvent& event) override;
    // The tool bar's keys plus "TOOLBAR_PAGECOUNT", "TOOLBAR_ITEMCOUNT",
    // "BOXCOLOR", "BOXWIDTH", the picture sub-tables "TOOLBAR_NUMBK_IMG",
    // "TOOLBAR_ITEMCUR_IMG", "TOOLBAR_ITEMMCUR_IMG", "TOOLBAR_ITEMNULL_IMG",
    // "TOOLBAR_ITEMBK_IMG" ("CLIP", "FILE") and the button sub-tables
    // "TOOLBAR_BTN_PREV", "TOOLBAR_BTN_NEXT".
    void LoadAttributes(const char* table, bool onStack) override;

    // Add at the first slot after the leading run of slots with icons.
    bool AddToBlank(const std::u16string& name, int count, ITexture* icon, const CTQRect& clip, int limit);
    int GetPages() const;
    // Counted from 1; 0 while the bar has no slots.
    int GetCurPage() const;
    void SetCurPage(int page); // from 0
    void ClearCurIndex() { m_current = -1; }
    void SetPageCount(int perPage);
    int GetPageCount() const { return m_perPage; }
    void SetSlotCount(int count);
    CGUIButton* GetBackBtn() const { return m_prev; }
    CGUIButton* GetNextBtn() const { return m_next; }
    CGUIStaticText* GetPageStx() const { return m_label; }
    int GetHoverIndex() const { return m_hover; }
    // The page label's text.
    std::u16string PageText() const;

protected:
    int SlotCapacity() const override { return m_slotCount; }
    CTQRect SlotPlace(int index) const override;
    bool IsShown(int index) const override;
    float IconInset() const override { return 2.0f; }
    void OnSlotsChanged() override;

private:
    int PerPage() const;
    int Columns() const;
    void PlacePager();

    int m_perPage = 0;
    int m_slotCount = 0;
    int m_page = 0;
    int m_hover = -1;
    CTQColor m_boxColor{0.0f, 0.0f, 0.0f, 0.0f};
    int m_boxWidth = 0;
    ISprite* m_numberBack = nullptr;
    ISprite* m_currentImage = nullptr;
    ISprite* m_hoverImage = nullptr;
    ISprite* m_emptyImage = nullptr;
    ISprite* m_itemBack = nullptr;
    CGUIButton* m_prev = nullptr;
    CGUIButton* m_next = nullptr;
    // The skin placed the page buttons: they stay where it put them.
    bool m_pagerSkinned = false;
    CGUIStaticText* m_label = nullptr;
};
