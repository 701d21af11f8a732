#pragma once

#include "tessel/Export.h"
#include "tessel/foundation/TQRect.h"
#include "tessel/foundation/TQSize.h"

class CGUIScrollBar;
class CTQScriptFile;
class IGUIElement;

// The vertical and horizontal scroll bar pair of a scrolling widget (lists,
// trees, the multi-line edit box, the HTML view). Both bars are children of
// the owner, the vertical one at its right edge and the horizontal one at its
// bottom edge, SUBSCROLL_SIZE thick (18 unless the skin says otherwise), and
// hidden until the owner's skin table asks for them ("ELIST_SCROLL_V",
// "ELIST_SCROLL_H") or the owner shows them.
//
// How an owner uses it:
//  - construct it in the owner's constructor (the owner must be fully placed:
//    the bars are laid out against its rectangle);
//  - call LoadAttributes from the owner's LoadAttributes while the owner's
//    skin table is on top of the skin stack (e.g. inside a SkinTable);
//  - call Layout when the owner's size changed (OnSizeChanged);
//  - lay the content out inside GetViewRect, shifted by GetOffsetX/Y;
//  - after the content changed, SetContentSize (the ranges become what does
//    not fit the view; a content that fits scrolls by 0);
//  - in OnEvent, a SCROLLBAR_CHANGED whose caller IsBar means "the offsets
//    changed: re-place the content"; the event then bubbles on as usual;
//  - skip the bars (IsBar) when walking the children as content items.
// The pair keeps its own reference to each bar, so the pointers stay valid
// even if a script takes a bar out of the tree.
class TQ_API CGUIScrollBars {
public:
    static constexpr float kDefaultSize = 18.0f;

    explicit CGUIScrollBars(IGUIElement* owner);
    ~CGUIScrollBars();
    CGUIScrollBars(const CGUIScrollBars&) = delete;
    CGUIScrollBars& operator=(const CGUIScrollBars&) = delete;

    CGUIScrollBar* Vertical() const { return m_vertical; }
    CGUIScrollBar* Horizontal() const { return m_horizontal; }
    bool IsBar(const IGUIElement* element) const;

    // SUBSCROLL_SIZE: the bars' thickness (a size that is not a positive
    // number keeps the current one).
    float GetSize() const { return m_size; }
    void SetSize(float size);

    // With the owner's table on top of `skin`'s stack: "SUBSCROLL_SIZE", then
    // for each of "ELIST_SCROLL_V" (when `vertical`) and "ELIST_SCROLL_H"
    // (when `horizontal`) present: the bar is shown, laid out, and loads its
    // own keys from the sub-table. The stack is left as found.
    void LoadAttributes(CTQScriptFile* skin, bool vertical = true, bool horizontal = true);

    void ShowVertical(bool show);
    void ShowHorizontal(bool show);
    bool IsVerticalShown() const;
    bool IsHorizontalShown() const;

    // Places the visible bars at the owner's right and bottom edges (each
    // shortened by the other when both show).
    void Layout();

    // The owner's absolute rectangle minus the visible bars.
    CTQRect GetViewRect() const;
    CTQSize GetViewSize() const;

    // How far the content is scrolled: the bars' positions.
    float GetOffsetX() const;
    float GetOffsetY() const;

    // The ranges become content − view (0 when the content fits).
    void SetContentSize(float width, float height);

    // Wheel on the owner: the vertical bar moves by step × wheel against the
    // wheel's sign. True when the offset changed.
    bool Wheel(float wheel);

private:
    IGUIElement* m_owner;
    CGUIScrollBar* m_vertical = nullptr;
    CGUIScrollBar* m_horizontal = nullptr;
    float m_size = kDefaultSize;
};
