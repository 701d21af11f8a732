// The list box: rows of text in a white field with scroll bars that appear when
// the items need them, drawn into the dialog's frame like every other control.

#include <algorithm>

#include "Desktop.h"
#include "Geometry.h"
#include "platform/Dialog.h"
#include "platform/Font.h"

namespace platform::dialog {

namespace {

// Keeps a list of strings with a selection, a first row in view and a sideways offset, and turns
// messages, mouse, keys and timer ticks into changes of those. No geometry is stored:
// ComputeLayout and BarOf derive it from the current state on demand, so painting and hit tests
// agree. Whatever changes the items, the extent or the size ends in Changed, which pulls both
// scroll positions back into range. A press on a bar starts in OnLButtonDown, continues through
// OnMouseMove and OnTimer, and finishes in EndPress. Clicks and keys report a new selection to the
// owner, while SetCurSel stays silent.
constexpr uint32_t kGlyph = 0x606060;
constexpr uint32_t kGlyphDisabled = 0xBFBFBF;
constexpr uint32_t kThumb = 0xCDCDCD;
constexpr uint32_t kThumbPressed = 0x606060;
// Keeps the thumb large enough to grab in a long list; BarOf drops the thumb altogether when the
// track is shorter than this.
constexpr int kMinThumb = 8;
constexpr int kTextLeft = 2;
// A held arrow or track press steps again after the first delay, then at the
// repeat interval.
constexpr uintptr_t kRepeatTimer = 1;
constexpr UINT kRepeatFirstMs = 200;
constexpr UINT kRepeatMs = 50;

// Inverted rectangles count as empty too, which happens when a control is smaller than its bars.
bool IsEmpty(const RECT& r) {
    return r.right <= r.left || r.bottom <= r.top;
}

// The coordinate that matters to a bar, so that one piece of hit-test code serves both directions.
int Along(POINT p, bool vertical) {
    return vertical ? p.y : p.x;
}

// A rectangle of the bar from `start` to `end` along it.
RECT Span(const RECT& bar, bool vertical, int start, int end) {
    return vertical ? RECT{bar.left, start, bar.right, end} : RECT{start, bar.top, end, bar.bottom};
}

// A null parameter becomes an empty text, so adding a string with no pointer adds an empty row.
WStringView ParamText(LPARAM lParam) {
    return lParam ? WStringView(reinterpret_cast<const char16_t*>(lParam)) : WStringView();
}

} // namespace

// A snapshot for one calculation. It goes stale as soon as the items, extent, font or size change,
// so take a new one after any change.
struct ListBox::Layout {
    RECT field{}; // the rows
    bool vbar = false;
    bool hbar = false;
    int page = 1; // whole rows in the field
};

// One scroll bar in the control's coordinates. The track and thumb values run along the bar, with
// ends exclusive. Positions are rows for the vertical bar and pixels for the horizontal one; when
// the bar is not shown, everything but the direction keeps its default.
struct ListBox::Bar {
    bool vertical = true;
    bool shown = false;
    RECT rect{};
    RECT less{}, more{}; // the arrow buttons
    int trackStart = 0, trackEnd = 0;
    int thumbStart = 0, thumbLength = 0; // no thumb when the length is 0
    int pos = 0, maxPos = 0;
};

// Only the two scroll styles are kept from the style bits. They permit a bar; ComputeLayout
// decides whether it is needed.
ListBox::ListBox(int id, DWORD scrollBars) : Control(id), m_bars(scrollBars & (WS_VSCROLL | WS_HSCROLL)) {}

// ---- items --------------------------------------------------------------------------------

int ListBox::AddString(WStringView text) {
    m_items.emplace_back(text);
    Changed();
    return GetCount() - 1;
}

// Index -1 appends, and an index equal to the count is also accepted. Anything beyond that returns
// LB_ERR and changes nothing.
int ListBox::InsertString(int index, WStringView text) {
    if (index < -1 || index > GetCount())
        return static_cast<int>(LB_ERR);
    if (index == -1)
        index = GetCount();
    m_items.insert(m_items.begin() + index, WString(text));
    // The selection follows its text: with row 3 selected, inserting at 3 or above moves it to 4.
    // No selection (-1) is below every valid index and stays as it is.
    if (m_sel >= index)
        ++m_sel;
    Changed();
    return index;
}

// Returns the number of rows left. Deleting the selected row clears the selection without
// notifying the owner; deleting one above it shifts the selection up with its text.
int ListBox::DeleteString(int index) {
    if (index < 0 || index >= GetCount())
        return static_cast<int>(LB_ERR);
    m_items.erase(m_items.begin() + index);
    if (m_sel == index)
        m_sel = -1;
    else if (m_sel > index)
        --m_sel;
    // A row removed above the view would make the visible rows jump by one, so the top moves with
    // them. Changed then handles a list that has become too short for this top.
    if (index < m_top)
        --m_top;
    Changed();
    return GetCount();
}

// The horizontal extent is kept, so a horizontal bar can remain over an empty list.
void ListBox::ResetContent() {
    m_items.clear();
    m_sel = -1;
    m_top = 0;
    Changed();
}

WString ListBox::GetText(int index) const {
    if (index < 0 || index >= GetCount())
        return WString();
    return m_items[static_cast<size_t>(index)];
}

// Index -1 clears the selection and returns -1. Any other index out of range clears it as well
// before reporting LB_ERR, so a failed call still alters the state.
int ListBox::SetCurSel(int index) {
    if (index < -1 || index >= GetCount()) {
        SetSelection(-1, false);
        return static_cast<int>(LB_ERR);
    }
    SetSelection(index, false);
    if (index >= 0)
        ScrollIntoView(index);
    return index;
}

// Choosing the row that is already selected does nothing, so clicking it again sends no second
// LBN_SELCHANGE. The new index is stored before the command goes out, so a handler that asks for
// the selection gets the new one.
void ListBox::SetSelection(int index, bool notify) {
    if (index == m_sel)
        return;
    m_sel = index;
    Invalidate();
    if (notify)
        SendCommand(LBN_SELCHANGE);
}

// ---- geometry -------------------------------------------------------------------------------

int ListBox::ItemHeight() const {
    Font* font = GetFont();
    // Rows are divided by this height in several places, so it must never be 0. Without a font a
    // row is 13 pixels high.
    return std::max(1, font ? font->Metrics().height : 13);
}

// Starts with no bars and adds what is needed. Take a 100 by 65 control, 17-pixel bars, 13-pixel
// rows, 6 items and an extent of 90. The first pass finds 5 rows and adds the vertical bar; the
// second sees 90 > 83 and adds the horizontal one; the third changes nothing and stops.
ListBox::Layout ListBox::ComputeLayout() const {
    const int w = Width(), h = Height(), bar = kScrollBarSize, rowHeight = ItemHeight();
    Layout l;
    // Each bar narrows the field for the other, so the question is asked again
    // until the answer holds (twice at most, as bars only appear).
    for (int pass = 0; pass < 3; ++pass) {
        bool hbar = (m_bars & WS_HSCROLL) && m_extent > w - (l.vbar ? bar : 0);
        // Uses the hbar just decided in this pass, not the one from the previous pass, so a new
        // horizontal bar takes its height from the rows at once. At least one row is assumed even
        // in a control too low to show it.
        int rows = std::max(1, (h - (hbar ? bar : 0)) / rowHeight);
        bool vbar = (m_bars & WS_VSCROLL) && GetCount() > rows;
        if (hbar == l.hbar && vbar == l.vbar)
            break;
        l.hbar = hbar;
        l.vbar = vbar;
    }
    l.field = RECT{0, 0, std::max(0, w - (l.vbar ? bar : 0)), std::max(0, h - (l.hbar ? bar : 0))};
    // Counts whole rows only: a field of 48 pixels with 13-pixel rows has a page of 3, though
    // Paint also draws part of a fourth.
    l.page = std::max(1, (l.field.bottom - l.field.top) / rowHeight);
    return l;
}

int ListBox::PageSize() const {
    return ComputeLayout().page;
}

RECT ListBox::FieldRect() const {
    return ComputeLayout().field;
}

// Works out one bar from a layout and the current scroll positions. Pass a layout computed from
// the same state, or the thumb and the limits will not match the rows.
ListBox::Bar ListBox::BarOf(const Layout& l, bool vertical) const {
    Bar b;
    b.vertical = vertical;
    b.shown = vertical ? l.vbar : l.hbar;
    if (!b.shown)
        return b;
    const int bar = kScrollBarSize;
    if (vertical) {
        b.rect = RECT{l.field.right, 0, l.field.right + bar, l.field.bottom};
        b.pos = m_top;
        // The last position still fills the page: 20 items with a page of 5 give 15.
        b.maxPos = std::max(0, GetCount() - l.page);
    } else {
        b.rect = RECT{0, l.field.bottom, l.field.right, l.field.bottom + bar};
        b.pos = m_xOffset;
        b.maxPos = std::max(0, m_extent - (l.field.right - l.field.left));
    }
    int start = vertical ? b.rect.top : b.rect.left;
    int end = vertical ? b.rect.bottom : b.rect.right;
    // On a short bar the two arrows share the length: with 17-pixel arrows, a bar of 20 gets two
    // of 10 and no track between them.
    int arrow = std::min(bar, (end - start) / 2);
    b.less = Span(b.rect, vertical, start, start + arrow);
    b.more = Span(b.rect, vertical, end - arrow, end);
    b.trackStart = start + arrow;
    b.trackEnd = end - arrow;
    // The thumb is to the track as the page is to the whole. With a track of 100, a page of 5 and
    // maxPos 15, it is 100 * 5 / 20 = 25 long. The other 75 pixels are its travel, so position 3
    // starts it 15 into the track and position 15 ends it exactly at the track's end. The products
    // are 64-bit because long lists could overflow an int.
    if (b.maxPos > 0) {
        int page = vertical ? l.page : l.field.right - l.field.left;
        int total = b.maxPos + page;
        int track = b.trackEnd - b.trackStart;
        int length = std::max(kMinThumb, static_cast<int>(static_cast<int64_t>(track) * page / total));
        if (length <= track) { // a track too short for a thumb shows none
            b.thumbLength = length;
            b.thumbStart =
                b.trackStart + static_cast<int>(static_cast<int64_t>(track - length) * b.pos / b.maxPos);
        }
    }
    return b;
}

RECT ListBox::ScrollBarRect(bool vertical) const {
    return BarOf(ComputeLayout(), vertical).rect;
}

// An empty rectangle means there is no thumb, either because the bar is hidden or because its
// track is too short.
RECT ListBox::ThumbRect(bool vertical) const {
    Bar b = BarOf(ComputeLayout(), vertical);
    if (b.thumbLength == 0)
        return RECT{};
    return Span(b.rect, vertical, b.thumbStart, b.thumbStart + b.thumbLength);
}

// ---- scrolling ------------------------------------------------------------------------------

int ListBox::SetTopIndex(int index) {
    if (index < 0 || index >= GetCount())
        return static_cast<int>(LB_ERR);
    int top = std::clamp(index, 0, std::max(0, GetCount() - PageSize()));
    if (top != m_top) {
        m_top = top;
        Invalidate();
    }
    return 0;
}

void ListBox::SetHorizontalExtent(int pixels) {
    m_extent = std::max(0, pixels);
    Changed();
}

// Without a horizontal bar the only valid offset is 0, whatever the extent, since the user would
// have no bar to scroll back with.
void ListBox::SetXOffset(int offset) {
    Layout l = ComputeLayout();
    int maxX = l.hbar ? std::max(0, m_extent - (l.field.right - l.field.left)) : 0;
    offset = std::clamp(offset, 0, maxX);
    if (offset != m_xOffset) {
        m_xOffset = offset;
        Invalidate();
    }
}

// Restores the limits on both scroll positions after a change of items, extent or size. The offset
// depends on the item count too: a vertical bar that appears narrows the field, and a horizontal
// one that goes away forces the offset to 0.
void ListBox::Changed() {
    Layout l = ComputeLayout();
    m_top = std::clamp(m_top, 0, std::max(0, GetCount() - l.page));
    int maxX = l.hbar ? std::max(0, m_extent - (l.field.right - l.field.left)) : 0;
    m_xOffset = std::clamp(m_xOffset, 0, maxX);
    Invalidate();
}

// A new size can change the page and the bars, so the old positions may be past the new limits.
void ListBox::OnMoved() {
    Changed();
}

// Scrolls as little as possible. With top 0 and a page of 5, row 7 becomes the last whole row at
// top 3, while a row above the view becomes the first one.
void ListBox::ScrollIntoView(int index) {
    int page = PageSize();
    if (index < m_top)
        SetTopIndex(index);
    else if (index >= m_top + page)
        SetTopIndex(index - page + 1);
}

// Every scroll by bar, wheel or message comes through here. Callers may ask for positions out of
// range, as the result is clamped before it is stored. Codes without a case, such as SB_ENDSCROLL,
// change nothing.
void ListBox::Scroll(bool vertical, int code, int thumb) {
    Layout l = ComputeLayout();
    if (vertical) {
        int top = m_top;
        switch (code) {
        case SB_LINEUP:
            --top;
            break;
        case SB_LINEDOWN:
            ++top;
            break;
        case SB_PAGEUP:
            top -= l.page;
            break;
        case SB_PAGEDOWN:
            top += l.page;
            break;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK:
            top = thumb;
            break;
        case SB_TOP:
            top = 0;
            break;
        case SB_BOTTOM:
            // Deliberately past the end; the clamp below brings it back to the last full page.
            top = GetCount();
            break;
        default:
            return;
        }
        top = std::clamp(top, 0, std::max(0, GetCount() - l.page));
        if (top != m_top) {
            m_top = top;
            Invalidate();
        }
        return;
    }
    Font* font = GetFont();
    // One sideways step is an average character, and at least one pixel so that an arrow always
    // moves.
    int step = std::max(1, font ? font->Metrics().averageWidth : 1);
    int page = std::max(1, static_cast<int>(l.field.right - l.field.left));
    int x = m_xOffset;
    switch (code) {
    case SB_LINELEFT:
        x -= step;
        break;
    case SB_LINERIGHT:
        x += step;
        break;
    case SB_PAGELEFT:
        x -= page;
        break;
    case SB_PAGERIGHT:
        x += page;
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        x = thumb;
        break;
    case SB_LEFT:
        x = 0;
        break;
    case SB_RIGHT:
        x = m_extent;
        break;
    default:
        return;
    }
    SetXOffset(x);
}

// ---- input -----------------------------------------------------------------------------------

LRESULT ListBox::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case LB_ADDSTRING:
        return AddString(ParamText(lParam));
    case LB_INSERTSTRING:
        // The cast through intptr_t keeps the sign, so a wParam of -1 arrives as -1 and appends.
        return InsertString(static_cast<int>(static_cast<intptr_t>(wParam)), ParamText(lParam));
    case LB_DELETESTRING:
        return DeleteString(static_cast<int>(wParam));
    case LB_RESETCONTENT:
        ResetContent();
        return 0;
    case LB_GETCOUNT:
        return GetCount();
    case LB_GETCURSEL:
        return m_sel < 0 ? LB_ERR : m_sel;
    case LB_SETCURSEL:
        return SetCurSel(static_cast<int>(static_cast<intptr_t>(wParam)));
    case LB_GETTEXTLEN: {
        int i = static_cast<int>(wParam);
        return (i < 0 || i >= GetCount()) ? LB_ERR
                                          : static_cast<LRESULT>(m_items[static_cast<size_t>(i)].size());
    }
    case LB_GETTEXT: {
        // The buffer must hold LB_GETTEXTLEN + 1 units, as with the system's.
        int i = static_cast<int>(wParam);
        auto* buffer = reinterpret_cast<char16_t*>(lParam);
        if (i < 0 || i >= GetCount() || !buffer)
            return LB_ERR;
        const WString& item = m_items[static_cast<size_t>(i)];
        std::copy(item.begin(), item.end(), buffer);
        buffer[item.size()] = 0;
        return static_cast<LRESULT>(item.size());
    }
    case LB_GETTOPINDEX:
        return m_top;
    case LB_SETTOPINDEX:
        return SetTopIndex(static_cast<int>(wParam));
    case LB_GETHORIZONTALEXTENT:
        return m_extent;
    case LB_SETHORIZONTALEXTENT:
        SetHorizontalExtent(static_cast<int>(wParam));
        return 0;
    case LB_GETITEMHEIGHT:
        return ItemHeight();
    case WM_VSCROLL:
    case WM_HSCROLL:
        // A thumb position in the message has only 16 bits and is read as signed. Dragging the
        // control's own thumb calls Scroll directly with a full int instead.
        Scroll(message == WM_VSCROLL, LOWORD(wParam), static_cast<int16_t>(HIWORD(wParam)));
        return 0;
    case WM_MOUSEWHEEL: {
        // Fine wheels send parts of a notch: they add up to whole notches.
        m_wheelRest += GET_WHEEL_DELTA_WPARAM(wParam);
        // Division rounds toward zero, so the rest keeps its sign and both directions behave
        // alike. Three deltas of 50 make 150: one notch of 120 is used and 30 remains.
        int notches = m_wheelRest / WHEEL_DELTA;
        m_wheelRest -= notches * WHEEL_DELTA;
        // A positive delta means the wheel turned away from the user, which moves toward the first
        // row, hence the minus.
        if (notches != 0)
            Scroll(true, SB_THUMBPOSITION, m_top - notches * kWheelRows);
        return 0;
    }
    default:
        return Control::OnMessage(message, wParam, lParam);
    }
}

void ListBox::OnLButtonDown(POINT pt, WPARAM) {
    Layout l = ComputeLayout();
    // The bars are tried before the rows, and a hit on one returns without touching the selection.
    for (bool vertical : {true, false}) {
        Bar b = BarOf(l, vertical);
        if (!b.shown || !Inside(b.rect, pt))
            continue;
        int at = Along(pt, vertical);
        Part part;
        if (Inside(b.less, pt))
            part = Part::LessArrow;
        else if (Inside(b.more, pt))
            part = Part::MoreArrow;
        else if (b.thumbLength == 0)
            return; // nothing to scroll
        else if (at < b.thumbStart)
            part = Part::LessPage;
        else if (at >= b.thumbStart + b.thumbLength)
            part = Part::MorePage;
        else
            part = Part::Thumb;
        m_pressed = part;
        m_pressedVertical = vertical;
        m_pressedInside = true;
        // The distance from the thumb's start to the pointer. Dragging subtracts it, so the thumb
        // keeps the same pixel under the pointer instead of jumping to it.
        m_grab = at - b.thumbStart;
        m_pointer = pt;
        // With the capture, moves and the release still arrive when the pointer leaves the
        // control. OnMouseMove and OnTimer take its loss as the end of the press.
        SetCapture();
        if (part != Part::Thumb)
            SetTimer(kRepeatTimer, kRepeatFirstMs);
        // The first step comes at once and the timer adds the later ones. The vertical codes also
        // serve the horizontal bar, because Win32 gives each pair, such as SB_LINEUP and
        // SB_LINELEFT, the same value.
        switch (part) {
        case Part::LessArrow:
            Scroll(vertical, SB_LINEUP);
            break;
        case Part::MoreArrow:
            Scroll(vertical, SB_LINEDOWN);
            break;
        case Part::LessPage:
            Scroll(vertical, SB_PAGEUP);
            break;
        case Part::MorePage:
            Scroll(vertical, SB_PAGEDOWN);
            break;
        default:
            break;
        }
        Invalidate();
        return;
    }
    if (Inside(l.field, pt)) {
        int index = m_top + (pt.y - l.field.top) / ItemHeight();
        // A click below the last item leaves the selection alone.
        if (index < GetCount()) {
            SetSelection(index, true);
            // Matters for the bottom row when it is cut off: it can be clicked but is not part of
            // the page, so it is scrolled fully into view.
            ScrollIntoView(index);
        }
    }
}

void ListBox::OnMouseMove(POINT pt, WPARAM) {
    if (m_pressed == Part::NoPart)
        return;
    if (!HasCapture()) { // the dialog took the capture away (hidden, disabled)
        EndPress();
        return;
    }
    m_pointer = pt;
    Bar b = BarOf(ComputeLayout(), m_pressedVertical);
    if (m_pressed == Part::Thumb) {
        // The pixels the thumb can travel. It is the divisor below, so a thumb that fills its
        // track cannot be dragged.
        int room = b.trackEnd - b.trackStart - b.thumbLength;
        if (!b.shown || b.thumbLength == 0 || room <= 0)
            return;
        int start =
            std::clamp(Along(pt, m_pressedVertical) - m_grab, b.trackStart, b.trackEnd - b.thumbLength);
        // The nearest position to where the thumb is dragged.
        int64_t pos = (static_cast<int64_t>(start - b.trackStart) * b.maxPos * 2 + room) / (2 * room);
        // With 75 pixels of travel and maxPos 15, dragging 12 pixels from the start gives (360 +
        // 75) / 150 = 2, and 13 pixels gives 465 / 150 = 3.
        Scroll(m_pressedVertical, SB_THUMBTRACK, static_cast<int>(pos));
        return;
    }
    // An arrow shows pressed while the pointer stays on it.
    RECT part = m_pressed == Part::LessArrow ? b.less : m_pressed == Part::MoreArrow ? b.more : b.rect;
    bool inside = b.shown && Inside(part, pt);
    if (inside != m_pressedInside) {
        m_pressedInside = inside;
        Invalidate();
    }
}

// Ends in the order of a system scroll bar: the final thumb position, then SB_ENDSCROLL. The
// position passed is the current one, since the drag has already scrolled there.
void ListBox::OnLButtonUp(POINT, WPARAM) {
    if (m_pressed == Part::NoPart)
        return;
    bool vertical = m_pressedVertical;
    if (m_pressed == Part::Thumb)
        Scroll(vertical, SB_THUMBPOSITION, vertical ? m_top : m_xOffset);
    Scroll(vertical, SB_ENDSCROLL);
    EndPress();
}

void ListBox::EndPress() {
    // Cleared before the capture is released, so that a handler run by the release finds no press
    // in progress.
    m_pressed = Part::NoPart;
    KillTimer(kRepeatTimer);
    if (HasCapture())
        ReleaseCapture();
    Invalidate();
}

void ListBox::OnTimer(uintptr_t id) {
    if (id != kRepeatTimer)
        return;
    if (m_pressed == Part::NoPart || m_pressed == Part::Thumb || !HasCapture()) {
        EndPress();
        return;
    }
    // Setting the same timer again replaces its interval, which turns the longer first delay into
    // the repeat rate.
    SetTimer(kRepeatTimer, kRepeatMs);
    RepeatPress();
}

// Uses the last known pointer position, because no mouse messages arrive while the pointer rests.
// The bar is computed afresh, since the previous step moved the thumb.
void ListBox::RepeatPress() {
    Bar b = BarOf(ComputeLayout(), m_pressedVertical);
    if (!b.shown)
        return;
    // An arrow steps while the pointer stays on it; a track press pages while
    // the pointer stays in the track on its side of the thumb, so the thumb
    // stops under the pointer.
    int at = Along(m_pointer, m_pressedVertical);
    bool inTrack = Inside(b.rect, m_pointer) && b.thumbLength > 0;
    switch (m_pressed) {
    case Part::LessArrow:
        if (m_pressedInside)
            Scroll(m_pressedVertical, SB_LINEUP);
        break;
    case Part::MoreArrow:
        if (m_pressedInside)
            Scroll(m_pressedVertical, SB_LINEDOWN);
        break;
    case Part::LessPage:
        if (inTrack && at >= b.trackStart && at < b.thumbStart)
            Scroll(m_pressedVertical, SB_PAGEUP);
        break;
    case Part::MorePage:
        if (inTrack && at >= b.thumbStart + b.thumbLength && at < b.trackEnd)
            Scroll(m_pressedVertical, SB_PAGEDOWN);
        break;
    default:
        break;
    }
}

void ListBox::OnKeyDown(int virtualKey) {
    // Handled before the check for an empty list, because sideways scrolling depends on the extent
    // and not on the items.
    if (virtualKey == VK_LEFT || virtualKey == VK_RIGHT) {
        Scroll(false, virtualKey == VK_LEFT ? SB_LINELEFT : SB_LINERIGHT);
        return;
    }
    int count = GetCount();
    if (count == 0)
        return;
    // Without a selection the moves start from the first row in view.
    int from = m_sel < 0 ? m_top : m_sel;
    int page = PageSize();
    int to;
    switch (virtualKey) {
    case VK_UP:
        // With nothing selected, Up and Down both select the first row in view itself rather than
        // a neighbour of it.
        to = m_sel < 0 ? from : from - 1;
        break;
    case VK_DOWN:
        to = m_sel < 0 ? from : from + 1;
        break;
    case VK_PRIOR:
        to = from - page;
        break;
    case VK_NEXT:
        to = from + page;
        break;
    case VK_HOME:
        to = 0;
        break;
    case VK_END:
        to = count - 1;
        break;
    default:
        return;
    }
    // Moves past either end stop at the first or last row: Page Down from row 17 of 20 with a page
    // of 5 selects 19.
    to = std::clamp(to, 0, count - 1);
    SetSelection(to, true);
    ScrollIntoView(to);
}

// ---- drawing ---------------------------------------------------------------------------------

bool ListBox::OnEraseBackground(Canvas& canvas) {
    canvas.Fill(RECT{0, 0, Width(), Height()}, desktop::kWindow);
    return true;
}

void ListBox::Paint(Canvas& canvas) {
    Layout l = ComputeLayout();
    Font* font = GetFont();
    const int rowHeight = ItemHeight();
    const int fieldWidth = l.field.right - l.field.left, fieldHeight = l.field.bottom - l.field.top;
    if (!IsEmpty(l.field)) {
        Canvas::ScopedView view(canvas);
        canvas.Enter(l.field);
        // Only the rows in view are drawn, the last one cut where the field ends.
        for (int row = 0; row * rowHeight < fieldHeight; ++row) {
            int index = m_top + row;
            if (index >= GetCount())
                break;
            // Relative to the field just entered. The row spans the full field width whatever the
            // sideways offset, so the highlight stays put while the text moves.
            RECT r{0, row * rowHeight, fieldWidth, (row + 1) * rowHeight};
            bool selected = index == m_sel;
            if (selected)
                canvas.Fill(r, desktop::kHighlight);
            uint32_t colour = !IsEnabled() ? desktop::kGrayText
                              : selected   ? desktop::kHighlightText
                                           : desktop::kWindowText;
            if (font)
                canvas.DrawTextAt(m_items[static_cast<size_t>(index)], kTextLeft - m_xOffset, r.top, *font,
                                  colour);
            if (selected && HasFocus())
                canvas.FocusRect(r);
        }
    }
    for (bool vertical : {true, false}) {
        Bar b = BarOf(l, vertical);
        if (b.shown)
            PaintBar(canvas, b);
    }
    // Neither bar reaches the corner between them, so it is filled separately.
    if (l.vbar && l.hbar)
        canvas.Fill(RECT{l.field.right, l.field.bottom, Width(), Height()}, desktop::kFace);
}

void ListBox::PaintBar(Canvas& canvas, const Bar& b) const {
    canvas.Fill(b.rect, desktop::kFace);
    const bool active = b.maxPos > 0 && IsEnabled();
    // One press state serves both bars, so the direction must match too, or the same arrow on the
    // other bar would look pressed.
    bool pressedHere = m_pressed != Part::NoPart && m_pressedVertical == b.vertical && m_pressedInside;
    // The arrows: triangles 7 pixels wide pointing out of the track.
    auto arrow = [&](const RECT& r, bool less, bool pressed) {
        if (IsEmpty(r))
            return;
        if (pressed)
            canvas.Fill(r, kGlyph);
        uint32_t ink = !active ? kGlyphDisabled : pressed ? desktop::kHighlightText : kGlyph;
        int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
        // Draws four slices across the arrow's direction, 1, 3, 5 and 7 pixels wide. For the first
        // arrow half runs 0 to 3, putting the tip first; for the other it runs 3 to 0, putting the
        // tip last.
        for (int i = 0; i < 4; ++i) {
            int half = less ? i : 3 - i; // the tip is the narrow end
            int at = (b.vertical ? cy : cx) - 2 + i;
            if (b.vertical)
                canvas.Fill(RECT{cx - half, at, cx + half + 1, at + 1}, ink);
            else
                canvas.Fill(RECT{at, cy - half, at + 1, cy + half + 1}, ink);
        }
    };
    arrow(b.less, true, pressedHere && m_pressed == Part::LessArrow);
    arrow(b.more, false, pressedHere && m_pressed == Part::MoreArrow);
    // A disabled list keeps its bar and greyed arrows but shows no thumb.
    if (b.thumbLength > 0 && IsEnabled()) {
        RECT thumb = Span(b.rect, b.vertical, b.thumbStart, b.thumbStart + b.thumbLength);
        // A thin bar inside the track's width, as the system draws it.
        if (b.vertical)
            thumb.left += 1, thumb.right -= 1;
        else
            thumb.top += 1, thumb.bottom -= 1;
        bool dragged = m_pressed == Part::Thumb && m_pressedVertical == b.vertical;
        canvas.Fill(thumb, dragged ? kThumbPressed : kThumb);
    }
}

} // namespace platform::dialog
