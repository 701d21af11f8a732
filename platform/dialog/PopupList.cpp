// The pop-up list shared by the combo box's drop-down and the edit box's
// context menu.

#include "PopupList.h"

#include <algorithm>

#include "Desktop.h"
#include "platform/Font.h"

namespace platform::dialog {

namespace {

// Shows a column of rows in a small topmost window that takes the mouse capture while open. It
// holds no items: the count, texts and enabled states are asked from the handlers each time, and
// only the hot row and the first visible row are kept here. Changes to either redraw the whole
// frame and present it to the window. Mouse and keys end in the pick or dismiss handler, and
// neither path closes the window here: the handler must call Close.
constexpr const char16_t* kPopupClass = u"TesselPopupList";

// The class is registered once and shared by all lists. A failure is not remembered, so the next
// Open tries again.
bool RegisterPopupClass(WNDPROC proc) {
    static bool registered = false;
    if (!registered) {
        WNDCLASS wc;
        wc.lpfnWndProc = proc;
        wc.className = kPopupClass;
        wc.background = desktop::kWindow;
        registered = RegisterClass(wc);
    }
    return registered;
}

} // namespace

PopupList::PopupList(Handlers handlers) : m_handlers(std::move(handlers)) {}

PopupList::~PopupList() {
    Close();
}

// A missing handler or a negative answer counts as an empty list.
int PopupList::Count() const {
    return m_handlers.count ? std::max(0, m_handlers.count()) : 0;
}

// Accepts any index, including the -1 from RowAt, and answers false outside the list. Without an
// enabled handler every existing row can be chosen.
bool PopupList::Enabled(int index) const {
    return index >= 0 && index < Count() && (!m_handlers.enabled || m_handlers.enabled(index));
}

// Opening a list that is already open succeeds and ignores the new arguments. Failure leaves it
// closed, without a window.
bool PopupList::Open(HWND owner, POINT origin, int width, int maxRows, int rowHeight, Font* font) {
    if (IsOpen())
        return true;
    if (!owner || !RegisterPopupClass(&PopupList::WindowProc))
        return false;
    m_owner = owner;
    m_font = font;
    m_rowHeight = std::max(1, rowHeight);
    // An empty list still gets one blank row, and a short one shrinks the window: 3 items with
    // maxRows 8 give 3 rows.
    m_rows = std::clamp(Count(), 1, std::max(1, maxRows));
    // The top may remain from an earlier opening, so it is fitted to the new row count. The Render
    // inside returns early, as there is no window yet.
    SetTop(m_top);
    // Two extra pixels for the border lines above and below: 3 rows of 15 make 47.
    int height = m_rows * m_rowHeight + 2;
    HWND hwnd = CreateWindowEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, kPopupClass, u"", WS_POPUP, origin.x,
                               origin.y, width, height, owner, nullptr);
    if (!hwnd)
        return false;
    m_hwnd = hwnd;
    m_frame.Resize(width, height, desktop::kWindow);
    // WindowProc forwards messages only once this pointer and m_hwnd are both set, so those sent
    // during creation get default handling.
    SetWindowUserData(hwnd, this);
    // Shown before Render, which presents only to a visible window, and without activation so that
    // the owner keeps the keyboard.
    ShowWindow(hwnd, SW_SHOWNOACTIVATE);
    platform::SetCapture(hwnd);
    Render();
    return true;
}

void PopupList::Close() {
    HWND hwnd = m_hwnd;
    if (!hwnd)
        return;
    // Detached before anything else: messages caused by the release and the destruction no longer
    // reach the handlers, and a nested Close finds nothing to do.
    m_hwnd = nullptr;
    SetWindowUserData(hwnd, nullptr);
    if (GetCapture() == hwnd)
        platform::ReleaseCapture();
    // A desktop that activated the pop-up gives the activation back.
    bool hadFocus = GetFocus() == hwnd || GetActiveWindow() == hwnd;
    DestroyWindow(hwnd);
    if (hadFocus && IsWindow(m_owner)) {
        SetForegroundWindow(m_owner);
        platform::SetFocus(m_owner);
    }
}

// Index -1 means no hot row. The view scrolls only as far as needed to show the row.
void PopupList::SetHot(int index) {
    m_hot = std::clamp(index, -1, Count() - 1);
    if (m_hot >= 0 && m_rows > 0) {
        if (m_hot < m_top)
            m_top = m_hot;
        else if (m_hot >= m_top + m_rows)
            m_top = m_hot - m_rows + 1;
    }
    Render();
}

// Counts enabled rows only and stops at the last one it finds. If row 1 is disabled, a step of 1
// from row 0 lands on row 2. With no hot row it enters from the top going down and from the bottom
// going up.
void PopupList::StepHot(int step) {
    int n = Count();
    if (n == 0 || step == 0)
        return;
    int dir = step > 0 ? 1 : -1;
    int at = m_hot;
    if (at < 0)
        at = dir > 0 ? -1 : n;
    for (int moved = 0, i = at + dir; i >= 0 && i < n && moved < std::abs(step); i += dir) {
        if (Enabled(i)) {
            at = i;
            ++moved;
        }
    }
    if (at >= 0 && at < n)
        SetHot(at);
}

void PopupList::SetTop(int top) {
    m_top = std::clamp(top, 0, std::max(0, Count() - m_rows));
    Render();
}

// Returns whether the key was used. Nothing of the object is touched after a handler has run,
// since that handler may close the list. Enter without a hot row dismisses.
bool PopupList::HandleKey(int virtualKey) {
    switch (virtualKey) {
    case VK_UP:
    case VK_DOWN:
        StepHot(virtualKey == VK_DOWN ? 1 : -1);
        return true;
    case VK_RETURN:
        if (m_hot >= 0 && m_handlers.pick)
            m_handlers.pick(m_hot);
        else if (m_handlers.dismiss)
            m_handlers.dismiss();
        return true;
    case VK_ESCAPE:
        if (m_handlers.dismiss)
            m_handlers.dismiss();
        return true;
    default:
        return false;
    }
}

int PopupList::RowAt(POINT pt) const {
    int width = m_frame.Width();
    if (pt.x < 0 || pt.x >= width || pt.y < 1 || pt.y >= 1 + m_rows * m_rowHeight)
        return -1;
    // The 1 is the top border. With top 4 and rows of 15, y = 20 gives 4 + 19 / 15 = row 5.
    int i = m_top + (pt.y - 1) / m_rowHeight;
    return i < Count() ? i : -1;
}

// Does nothing while closed, so the setters can call it at any time.
void PopupList::Render() {
    if (!IsOpen() || m_frame.Empty())
        return;
    Canvas& c = m_frame;
    c.ResetView();
    c.Fill(RECT{0, 0, c.Width(), c.Height()}, desktop::kWindow);
    c.Frame(RECT{0, 0, c.Width(), c.Height()}, desktop::kWindowText);
    for (int row = 0; row < m_rows; ++row) {
        int i = m_top + row;
        if (i >= Count())
            break;
        RECT r{1, 1 + row * m_rowHeight, c.Width() - 1, 1 + (row + 1) * m_rowHeight};
        bool enabled = Enabled(i);
        bool hot = i == m_hot && enabled;
        if (hot)
            c.Fill(r, desktop::kHighlight);
        if (m_font && m_handlers.text) {
            Canvas::ScopedView view(c);
            c.Enter(r);
            uint32_t colour = hot       ? desktop::kHighlightText
                              : enabled ? desktop::kWindowText
                                        : desktop::kGrayText;
            // The rectangle is relative to the row just entered, so the text starts 2 pixels in
            // from its left edge.
            c.DrawText(m_handlers.text(i), RECT{2, 0, r.right - r.left, m_rowHeight}, *m_font, colour,
                       DT_LEFT | DT_VCENTER | DT_SINGLELINE);
        }
    }
    if (IsWindowVisible(m_hwnd))
        PresentPixels(m_hwnd, c.Data(), c.Width(), c.Height(), c.Width());
}

LRESULT PopupList::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = static_cast<PopupList*>(GetWindowUserData(hwnd));
    if (!self || self->m_hwnd != hwnd)
        return DefWindowProc(hwnd, message, wParam, lParam);
    return self->OnMessage(message, wParam, lParam);
}

LRESULT PopupList::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    switch (message) {
    case WM_MOUSEMOVE: {
        int i = RowAt(pt);
        // Moving over a disabled row or off the rows leaves the previous highlight in place.
        if (i >= 0 && i != m_hot && Enabled(i))
            SetHot(i);
        return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
        // The pop-up holds the capture: a press outside it dismisses it.
        if (pt.x < 0 || pt.y < 0 || pt.x >= m_frame.Width() || pt.y >= m_frame.Height()) {
            if (m_handlers.dismiss)
                m_handlers.dismiss();
        }
        return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP: {
        int i = RowAt(pt);
        if (Enabled(i) && m_handlers.pick)
            m_handlers.pick(i); // the last thing: picking may close the pop-up
        return 0;
    }
    case WM_MOUSEWHEEL: {
        int notches = GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA;
        SetTop(m_top - notches);
        return 0;
    }
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
        // Keys reach the pop-up when the desktop activated it.
        return m_handlers.keys ? m_handlers.keys(message, wParam, lParam) : 0;
    case WM_KILLFOCUS:
        // For this message wParam is the window receiving the focus; handing it back to the owner
        // does not dismiss the list.
        if (reinterpret_cast<HWND>(wParam) != m_owner && m_handlers.dismiss)
            m_handlers.dismiss();
        return 0;
    case WM_PAINT: {
        // Copied first, because Render runs handlers that could clear m_hwnd.
        HWND hwnd = m_hwnd;
        Render();
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
    default:
        return DefWindowProc(m_hwnd, message, wParam, lParam);
    }
}

} // namespace platform::dialog
