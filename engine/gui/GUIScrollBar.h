#pragma once

#include <cstdint>

#include "tessel/gui/IGUIElement.h"

class CGUIButton;
class ITexture;

// The arrow held down on a bar: its step repeats after the bar's repeat delay,
// counted from the first update after the press, then at every interval, until
// released.
class CGUIArrowRepeat {
public:
    void Hold(int arrow) {
        m_arrow = arrow;
        m_started = false;
    }
    void Release() { m_arrow = 0; }
    // The arrow whose step is due at `ms`, 0 for none.
    int Due(uint32_t ms);

private:
    int m_arrow = 0; // 0 for none
    bool m_started = false;
    uint32_t m_next = 0;
};

// A scroll bar: an up (left) arrow, a down (right) arrow and a thumb, three
// buttons that are the bar's children with ids 1, 2 and 3, over an optional
// track picture. The position runs from 0 to the range; the thumb sits at
// (track length / range × position) past the up arrow, the track length being
// the bar's length minus the three parts. Type "GUIScrollBar".
//
// Events to the parent (caller: the bar):
//  - SCROLLBAR_CHANGED after an arrow click (even when the position stayed), a
//    drag that moved the position, or a wheel turn over the focused bar;
//  - after an arrow's SCROLLBAR_CHANGED, SCROLLBAR_LEFTUP (up/left arrow) or
//    SCROLLBAR_RIGHTDOWN (down/right arrow) with the arrow as element.
// An arrow held down repeats its step (after 400 ms, every 50 ms) until the
// left button is released. The wheel moves the focused bar by step × wheel
// against the wheel's sign (+1 lowers the position).
//
// A track of zero or negative length (a bar no longer than its parts) keeps
// the thumb right after the up arrow and dragging leaves the position as it is.
class TQ_API CGUIScrollBar : public IGUIElement {
public:
    CGUIScrollBar(bool horizontal, int id, const CTQRect& rect, IGUIEnvironment* environment,
                  IGUIElement* parent);
    ~CGUIScrollBar() override;

    static constexpr const char16_t* kTypeName = u"GUIScrollBar";
    // Part ids (and the `which` of CreatePart).
    static constexpr int kUpPart = 1;
    static constexpr int kDownPart = 2;
    static constexpr int kThumbPart = 3;
    // The held-arrow repeat: first repeat after, then every (ms).
    static constexpr uint32_t kRepeatDelay = 400;
    static constexpr uint32_t kRepeatInterval = 50;

    void Draw() override;
    void Update(float time, uint32_t ms) override;
    bool OnEvent(const InputEvent& event) override;
    // Base keys; "FILE" (track picture); sub-tables "ESLB_BTN_LEFTUP",
    // "ESLB_BTN_RIGHTDOWN", "ESLB_BTN_SCROLL", from which the parts load their
    // skins. A part whose skin gives it a length along the bar keeps it.
    void LoadAttributes(const char* table, bool onStack) override;
    // A new size re-creates the parts with the bar's thickness.
    void OnSizeChanged() override;

    // Creates the part (1 up/left, 2 down/right, 3 thumb) or puts it back in
    // its place, `thickness` across the bar.
    void CreatePart(int which, float thickness);
    CGUIButton* GetPart(int which) const;

    float GetPos() const { return m_pos; }
    // Held to 0..range; nothing changes while the range is 0 or less.
    void SetPos(float pos);
    // The position before the last change minus the position.
    float GetDelta() const { return m_previous - m_pos; }
    void MoveBy(float amount) { SetPos(m_pos + amount); }
    void SetStep(float step) { m_step = step; }
    float GetStep() const { return m_step; }
    // A position beyond the new range goes to it; a range of 0 or less puts
    // the position (and the previous one) at 0.
    void SetRange(float range);
    float GetRange() const { return m_range; }
    void SetTrackTexture(ITexture* texture);
    ITexture* GetTrackTexture() const { return m_track; }

    bool IsHorizontal() const { return m_horizontal; }
    bool IsDragging() const { return m_dragging; }
    // The length the thumb can travel: bar length minus the three parts (may
    // be 0 or negative for a short bar).
    float TrackLength() const;
    // The position a pointer coordinate along the bar stands for while the
    // thumb is dragged (the current position when the track has no length).
    float PositionFromPointer(float coordinate) const;

private:
    float Thickness() const;
    float Length() const;
    float PartLength(int which) const;
    void PlaceParts();
    void PlaceThumb();
    // An arrow's step with its two events.
    void Step(int which);
    void SendToParent(int kind, IGUIElement* element);
    float PointerCoordinate() const;

    bool m_horizontal;
    CGUIButton* m_parts[3] = {nullptr, nullptr, nullptr};
    // Lengths along the bar that the parts' skins gave (0: the thickness).
    float m_skinLength[3] = {0.0f, 0.0f, 0.0f};
    float m_range = 100.0f;
    float m_pos = 0.0f;
    float m_previous = 0.0f;
    float m_step = 10.0f;
    bool m_dragging = false;
    float m_dragOffset = 0.0f;
    ITexture* m_track = nullptr;
    CGUIArrowRepeat m_repeat;
};

// The integer scroll bar with paging (vertical): positions from the minimum to
// maximum − page; arrows move by 1, a press on the track above or below the
// thumb by a page less one line (at least 1), and the thumb drags to whole
// positions (half a unit rounds up). The thumb's length shows the page's
// share of the span. Type "GUIElement". Events as CGUIScrollBar's; a track
// press sends SCROLLBAR_CHANGED only.
class TQ_API CGUIScrollBarEx : public IGUIElement {
public:
    CGUIScrollBarEx(int id, const CTQRect& rect, IGUIEnvironment* environment, IGUIElement* parent);
    ~CGUIScrollBarEx() override;

    static constexpr int kUpPart = 1;
    static constexpr int kDownPart = 2;
    static constexpr int kThumbPart = 3;

    void Draw() override;
    void Update(float time, uint32_t ms) override;
    bool OnEvent(const InputEvent& event) override;
    // "FILE" and the three button sub-tables as CGUIScrollBar reads them.
    void LoadAttributes(const char* table, bool onStack) override;
    void OnSizeChanged() override;

    // max below min is taken as min.
    void SetRange(int minimum, int maximum);
    // A page of at least 1.
    void SetPageSize(int page);
    void SetPos(int pos);
    int GetPos() const { return m_pos; }
    int GetMin() const { return m_min; }
    int GetMax() const { return m_max; }
    int GetPageSize() const { return m_page; }
    // The largest position: max − page, not below min.
    int GetLastPos() const;
    // The amount one track press pages by.
    int PageStep() const;
    void SetTrackTexture(ITexture* texture);
    CGUIButton* GetPart(int which) const;
    float ThumbLength() const;
    float TrackLength() const;
    bool IsDragging() const { return m_dragging; }

private:
    void Layout();
    void PlaceThumb();
    void Shift(int amount, int sideKind, IGUIElement* element);
    void SendToParent(int kind, IGUIElement* element);
    int PositionFromPointer(float y) const;

    CGUIButton* m_parts[3] = {nullptr, nullptr, nullptr};
    int m_min = 0;
    int m_max = 0;
    int m_page = 1;
    int m_pos = 0;
    bool m_dragging = false;
    float m_dragOffset = 0.0f;
    ITexture* m_track = nullptr;
    CGUIArrowRepeat m_repeat;
};
