// The drop-down combo box: an edit field, a drop-down button and a list of
// items shown in a pop-up window of its own while open.

#include <algorithm>

#include "platform/Dialog.h"
#include "platform/Font.h"

namespace platform::dialog {

namespace {

constexpr const char16_t* kListClass = u"TesselDropList";
constexpr int kButtonWidth = 17;
constexpr uint32_t kFrameColour = 0x7A7A7A;
constexpr uint32_t kHighlight = 0x3399FF;

bool CanOpenPopups() {
    static bool registered = false;
    if (!registered) {
        WNDCLASS wc;
        wc.lpfnWndProc = [](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
            auto* handler =
                static_cast<std::function<LRESULT(UINT, WPARAM, LPARAM)>*>(GetWindowUserData(hwnd));
            if (handler && *handler)
                return (*handler)(message, wParam, lParam);
            return DefWindowProc(hwnd, message, wParam, lParam);
        };
        wc.className = kListClass;
        wc.background = 0xFFFFFF;
        registered = RegisterClass(wc);
    }
    return registered;
}

} // namespace

// The open list: its window, the procedure that forwards to the combo box and
// the frame drawn for it.
struct ComboBox::Popup {
    HWND hwnd = nullptr;
    std::function<LRESULT(UINT, WPARAM, LPARAM)> proc;
    Canvas frame;
    int rows = 0;
};

ComboBox::ComboBox(int id) : Control(id), m_edit(std::make_unique<Edit>(id)) {
    m_edit->SetFramed(false);
    m_edit->SetChangeHandler([this] {
        // Typing makes the field's text the choice: no item is selected.
        m_sel = -1;
        SendCommand(CBN_EDITCHANGE);
    });
}

ComboBox::~ComboBox() {
    ShowDropDown(false);
}

void ComboBox::OnAttached() {
    AttachPart(*m_edit, Parent());
    LayoutField();
}

void ComboBox::OnMoved() {
    LayoutField();
}

void ComboBox::LayoutField() {
    const RECT& r = Rect();
    m_edit->Move(RECT{r.left + 1, r.top + 1, std::max(r.left + 1, r.right - kButtonWidth - 1), r.bottom - 1});
}

RECT ComboBox::ButtonRect() const {
    return RECT{std::max(0, Width() - kButtonWidth - 1), 1, Width() - 1, Height() - 1};
}

int ComboBox::ItemHeight() const {
    Font* font = GetFont();
    return (font ? font->Metrics().height : 12) + 2;
}

// ---- items -------------------------------------------------------------------------------

int ComboBox::AddString(WStringView text) {
    m_items.emplace_back(text);
    RenderList();
    return static_cast<int>(m_items.size()) - 1;
}

int ComboBox::InsertString(int index, WStringView text) {
    if (index < -1 || index > GetCount())
        return static_cast<int>(CB_ERR);
    if (index == -1)
        index = GetCount();
    m_items.insert(m_items.begin() + index, WString(text));
    if (m_sel >= index)
        ++m_sel;
    RenderList();
    return index;
}

int ComboBox::DeleteString(int index) {
    if (index < 0 || index >= GetCount())
        return static_cast<int>(CB_ERR);
    m_items.erase(m_items.begin() + index);
    if (m_sel == index)
        m_sel = -1;
    else if (m_sel > index)
        --m_sel;
    m_hot = std::min(m_hot, GetCount() - 1);
    RenderList();
    return GetCount();
}

void ComboBox::ResetContent() {
    m_items.clear();
    m_sel = m_hot = -1;
    m_top = 0;
    m_edit->SetText(WStringView());
    ShowDropDown(false);
    Invalidate();
}

WString ComboBox::GetLBText(int index) const {
    if (index < 0 || index >= GetCount())
        return WString();
    return m_items[static_cast<size_t>(index)];
}

int ComboBox::SetCurSel(int index) {
    if (index < -1 || index >= GetCount()) {
        m_sel = -1;
        m_edit->SetText(WStringView());
        return static_cast<int>(CB_ERR);
    }
    m_sel = index;
    m_hot = index;
    m_edit->SetText(index >= 0 ? WStringView(m_items[static_cast<size_t>(index)]) : WStringView());
    if (index >= 0)
        m_edit->SetSel(0, -1);
    RenderList();
    Invalidate();
    return index;
}

int ComboBox::FindString(int startAfter, WStringView prefix) const {
    int n = GetCount();
    if (n == 0)
        return static_cast<int>(CB_ERR);
    int first = (startAfter < 0 || startAfter >= n) ? 0 : startAfter + 1;
    for (int k = 0; k < n; ++k) {
        int i = (first + k) % n;
        const WString& item = m_items[static_cast<size_t>(i)];
        if (item.size() >= prefix.size() &&
            EqualsNoCaseAscii(WStringView(item).substr(0, prefix.size()), prefix))
            return i;
    }
    return static_cast<int>(CB_ERR);
}

int ComboBox::SelectString(int startAfter, WStringView prefix) {
    int i = FindString(startAfter, prefix);
    if (i >= 0)
        SetCurSel(i);
    return i;
}

void ComboBox::SetText(WStringView text) {
    m_edit->SetText(text);
    Invalidate();
}

WString ComboBox::Text() const {
    return m_edit->Text();
}

void ComboBox::Pick(int index) {
    if (index < 0 || index >= GetCount()) {
        ShowDropDown(false);
        return;
    }
    bool changed = index != m_sel;
    m_sel = m_hot = index;
    m_edit->SetText(m_items[static_cast<size_t>(index)]);
    m_edit->SetSel(0, -1);
    ShowDropDown(false);
    Invalidate();
    if (changed)
        SendCommand(CBN_SELCHANGE);
}

// ---- the list ------------------------------------------------------------------------------

bool ComboBox::IsDroppedDown() const {
    return m_popup != nullptr;
}

HWND ComboBox::ListWindow() const {
    return m_popup ? m_popup->hwnd : nullptr;
}

void ComboBox::ShowDropDown(bool show) {
    if (show == IsDroppedDown())
        return;
    if (!show) {
        m_closed = std::move(m_popup);
        Popup* popup = m_closed.get();
        if (popup->hwnd) {
            SetWindowUserData(popup->hwnd, nullptr);
            if (GetCapture() == popup->hwnd)
                platform::ReleaseCapture();
            // A desktop that activated the list gives the activation back.
            bool hadFocus = GetFocus() == popup->hwnd || GetActiveWindow() == popup->hwnd;
            DestroyWindow(popup->hwnd);
            if (hadFocus && Parent() && Parent()->Window()) {
                SetForegroundWindow(Parent()->Window());
                platform::SetFocus(Parent()->Window());
            }
        }
        Invalidate();
        SendCommand(CBN_CLOSEUP);
        return;
    }
    Dialog* dialog = Parent();
    if (!dialog || !dialog->Window() || !CanOpenPopups())
        return;
    SendCommand(CBN_DROPDOWN);
    auto popup = std::make_unique<Popup>();
    popup->rows = std::clamp(GetCount(), 1, m_visibleItems);
    m_hot = m_sel;
    m_top = std::clamp(m_sel - popup->rows + 1, 0, std::max(0, GetCount() - popup->rows));
    POINT origin{Rect().left, Rect().bottom};
    ClientToScreen(dialog->Window(), &origin);
    int height = popup->rows * ItemHeight() + 2;
    popup->proc = [this](UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        const Popup* p = m_popup.get();
        if (!p)
            return 0;
        auto itemAt = [&](POINT q) -> int {
            if (q.x < 0 || q.x >= Width() || q.y < 1 || q.y >= 1 + p->rows * ItemHeight())
                return -1;
            int i = m_top + (q.y - 1) / ItemHeight();
            return i < GetCount() ? i : -1;
        };
        switch (message) {
        case WM_MOUSEMOVE: {
            int i = itemAt(pt);
            if (i >= 0 && i != m_hot) {
                m_hot = i;
                RenderList();
            }
            return 0;
        }
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
            // The list holds the capture: a press outside it closes it.
            if (itemAt(pt) < 0 && (pt.x < 0 || pt.y < 0 || pt.x >= Width() || pt.y >= p->frame.Height()))
                ShowDropDown(false);
            return 0;
        case WM_LBUTTONUP: {
            int i = itemAt(pt);
            if (i >= 0)
                Pick(i); // the last thing: picking closes the list
            return 0;
        }
        case WM_MOUSEWHEEL: {
            int notches = GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA;
            m_top = std::clamp(m_top - notches, 0, std::max(0, GetCount() - p->rows));
            RenderList();
            return 0;
        }
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
        case WM_KEYUP:
        case WM_CHAR:
            // Keys reach the list when the desktop activated it.
            return Handle(message, wParam, lParam);
        case WM_KILLFOCUS:
            if (Parent() && reinterpret_cast<HWND>(wParam) != Parent()->Window())
                ShowDropDown(false);
            return 0;
        case WM_PAINT:
            RenderList();
            return DefWindowProc(p->hwnd, message, wParam, lParam);
        default:
            return DefWindowProc(p->hwnd, message, wParam, lParam);
        }
    };
    m_popup = std::move(popup);
    HWND hwnd = CreateWindowEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, kListClass, u"", WS_POPUP, origin.x,
                               origin.y, Width(), height, dialog->Window(), nullptr);
    if (!hwnd) {
        m_popup.reset();
        return;
    }
    m_popup->hwnd = hwnd;
    m_popup->frame.Resize(Width(), height, 0xFFFFFF);
    SetWindowUserData(hwnd, &m_popup->proc);
    ShowWindow(hwnd, SW_SHOWNOACTIVATE);
    platform::SetCapture(hwnd);
    RenderList();
    Invalidate();
}

void ComboBox::RenderList() {
    if (!m_popup || m_popup->frame.Empty())
        return;
    Canvas& c = m_popup->frame;
    c.ResetView();
    c.Fill(RECT{0, 0, c.Width(), c.Height()}, 0xFFFFFF);
    c.Frame(RECT{0, 0, c.Width(), c.Height()}, 0x000000);
    Font* font = GetFont();
    int h = ItemHeight();
    for (int row = 0; row < m_popup->rows; ++row) {
        int i = m_top + row;
        if (i >= GetCount())
            break;
        RECT r{1, 1 + row * h, c.Width() - 1, 1 + (row + 1) * h};
        bool hot = i == m_hot;
        if (hot)
            c.Fill(r, kHighlight);
        if (font) {
            Canvas::ScopedView view(c);
            c.Enter(r);
            c.DrawText(m_items[static_cast<size_t>(i)], RECT{2, 0, r.right - r.left, h}, *font,
                       hot ? 0xFFFFFF : 0x000000, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
        }
    }
    if (m_popup->hwnd && IsWindowVisible(m_popup->hwnd))
        PresentPixels(m_popup->hwnd, c.Data(), c.Width(), c.Height(), c.Width());
}

// ---- the field and the button ------------------------------------------------------------

bool ComboBox::OnEraseBackground(Canvas& canvas) {
    canvas.Fill(RECT{0, 0, Width(), Height()}, 0xFFFFFF);
    return true;
}

void ComboBox::Paint(Canvas& canvas) {
    canvas.Frame(RECT{0, 0, Width(), Height()}, kFrameColour);
    {
        Canvas::ScopedView view(canvas);
        canvas.Enter(RECT{1, 1, 1 + m_edit->Width(), 1 + m_edit->Height()});
        m_edit->OnEraseBackground(canvas);
        m_edit->Paint(canvas);
    }
    RECT b = ButtonRect();
    bool down = m_buttonDown || IsDroppedDown();
    canvas.GradientV(b, down ? 0xC4C4C4 : 0xF2F2F2, down ? 0xB0B0B0 : 0xD8D8D8);
    canvas.Frame(b, 0xA0A0A0);
    // The arrow: a triangle pointing down, 7 pixels wide.
    int cx = (b.left + b.right) / 2, cy = (b.top + b.bottom) / 2 - 2;
    for (int row = 0; row < 4; ++row)
        canvas.Fill(RECT{cx - 3 + row, cy + row, cx + 4 - row, cy + row + 1},
                    IsEnabled() ? 0x000000 : 0x8D8D8D);
}

bool ComboBox::WantsKey(int virtualKey) const {
    return IsDroppedDown() && (virtualKey == VK_RETURN || virtualKey == VK_ESCAPE);
}

LRESULT ComboBox::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case CB_ADDSTRING:
        return AddString(lParam ? WStringView(reinterpret_cast<const char16_t*>(lParam)) : WStringView());
    case CB_INSERTSTRING:
        return InsertString(static_cast<int>(static_cast<intptr_t>(wParam)),
                            lParam ? WStringView(reinterpret_cast<const char16_t*>(lParam)) : WStringView());
    case CB_DELETESTRING:
        return DeleteString(static_cast<int>(wParam));
    case CB_RESETCONTENT:
        ResetContent();
        return 0;
    case CB_GETCOUNT:
        return GetCount();
    case CB_GETCURSEL:
        return GetCurSel();
    case CB_SETCURSEL:
        return SetCurSel(static_cast<int>(static_cast<intptr_t>(wParam)));
    case CB_GETLBTEXTLEN: {
        int i = static_cast<int>(wParam);
        return (i < 0 || i >= GetCount()) ? CB_ERR
                                          : static_cast<LRESULT>(m_items[static_cast<size_t>(i)].size());
    }
    case CB_GETLBTEXT: {
        // The buffer must hold CB_GETLBTEXTLEN + 1 units, as with the system's.
        int i = static_cast<int>(wParam);
        auto* buffer = reinterpret_cast<char16_t*>(lParam);
        if (i < 0 || i >= GetCount() || !buffer)
            return CB_ERR;
        const WString& item = m_items[static_cast<size_t>(i)];
        std::copy(item.begin(), item.end(), buffer);
        buffer[item.size()] = 0;
        return static_cast<LRESULT>(item.size());
    }
    case CB_FINDSTRING:
        return FindString(static_cast<int>(static_cast<intptr_t>(wParam)),
                          lParam ? WStringView(reinterpret_cast<const char16_t*>(lParam)) : WStringView());
    case CB_SELECTSTRING:
        return SelectString(static_cast<int>(static_cast<intptr_t>(wParam)),
                            lParam ? WStringView(reinterpret_cast<const char16_t*>(lParam)) : WStringView());
    case CB_SHOWDROPDOWN:
        ShowDropDown(wParam != 0);
        return 1;
    case CB_GETDROPPEDSTATE:
        return IsDroppedDown() ? 1 : 0;
    case CB_LIMITTEXT:
        m_edit->SetLimitText(wParam);
        return 1;
    case CB_GETEDITSEL:
    case CB_SETEDITSEL:
        return m_edit->Handle(
            message == CB_GETEDITSEL ? EM_GETSEL : EM_SETSEL,
            message == CB_SETEDITSEL ? static_cast<WPARAM>(LOWORD(static_cast<uintptr_t>(lParam))) : wParam,
            message == CB_SETEDITSEL ? static_cast<int16_t>(HIWORD(static_cast<uintptr_t>(lParam))) : lParam);
    case WM_DESTROY:
        ShowDropDown(false);
        return 0;
    case WM_KILLFOCUS:
        // Desktops may activate the list's window when it shows: while it is
        // open, the dialog window's own focus changes leave it open (its
        // capture closes it on a click elsewhere, its own focus loss too).
        if (m_popup && lParam == 1) {
            m_edit->Handle(WM_KILLFOCUS, 0, 0);
            return 0;
        }
        return Control::OnMessage(message, wParam, lParam);
    case WM_ENABLE:
        if (wParam == 0)
            ShowDropDown(false);
        return Control::OnMessage(message, wParam, lParam);
    case EM_UNDO:
    case WM_UNDO:
    case WM_CUT:
    case WM_COPY:
    case WM_PASTE:
    case WM_CLEAR:
    case EM_SETSEL:
    case EM_GETSEL:
    case EM_REPLACESEL:
        return m_edit->Handle(message, wParam, lParam);
    default:
        return Control::OnMessage(message, wParam, lParam);
    }
}

namespace {
bool Inside(const RECT& r, POINT p) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}
LPARAM Shifted(POINT pt, int dx, int dy) {
    return MAKELPARAM(static_cast<uint16_t>(pt.x - dx), static_cast<uint16_t>(pt.y - dy));
}
} // namespace

void ComboBox::OnLButtonDown(POINT pt, WPARAM keys) {
    if (Inside(ButtonRect(), pt)) {
        m_buttonDown = true;
        ShowDropDown(!IsDroppedDown());
        Invalidate();
        return;
    }
    m_edit->Handle(WM_LBUTTONDOWN, keys, Shifted(pt, 1, 1));
}

void ComboBox::OnLButtonUp(POINT pt, WPARAM keys) {
    if (m_buttonDown) {
        m_buttonDown = false;
        Invalidate();
        return;
    }
    m_edit->Handle(WM_LBUTTONUP, keys, Shifted(pt, 1, 1));
}

void ComboBox::OnMouseMove(POINT pt, WPARAM keys) {
    m_edit->Handle(WM_MOUSEMOVE, keys, Shifted(pt, 1, 1));
}

void ComboBox::OnKeyDown(int virtualKey) {
    const bool alt = GetKeyState(VK_MENU) < 0;
    if (virtualKey == VK_F1 + 3 || (alt && (virtualKey == VK_DOWN || virtualKey == VK_UP))) {
        ShowDropDown(!IsDroppedDown());
        return;
    }
    if (IsDroppedDown()) {
        switch (virtualKey) {
        case VK_UP:
        case VK_DOWN: {
            int step = virtualKey == VK_DOWN ? 1 : -1;
            m_hot = m_hot < 0 ? (step > 0 ? 0 : GetCount() - 1) : std::clamp(m_hot + step, 0, GetCount() - 1);
            int rows = m_popup->rows;
            if (m_hot < m_top)
                m_top = m_hot;
            else if (m_hot >= m_top + rows)
                m_top = m_hot - rows + 1;
            RenderList();
            return;
        }
        case VK_RETURN:
            if (m_hot >= 0)
                Pick(m_hot);
            else
                ShowDropDown(false);
            return;
        case VK_ESCAPE:
            ShowDropDown(false);
            return;
        default:
            break;
        }
    } else if ((virtualKey == VK_UP || virtualKey == VK_DOWN) && GetCount() > 0) {
        // A closed list: the arrows step through the items.
        int next = m_sel < 0 ? 0 : std::clamp(m_sel + (virtualKey == VK_DOWN ? 1 : -1), 0, GetCount() - 1);
        if (next != m_sel)
            Pick(next);
        return;
    }
    m_edit->Handle(WM_KEYDOWN, static_cast<WPARAM>(virtualKey), 0);
}

void ComboBox::OnChar(char16_t ch) {
    m_edit->Handle(WM_CHAR, ch, 0);
}

void ComboBox::OnSetFocus() {
    m_edit->Handle(WM_SETFOCUS, 0, 0);
    m_edit->SetSel(0, -1);
    Invalidate();
}

void ComboBox::OnKillFocus() {
    ShowDropDown(false);
    m_edit->Handle(WM_KILLFOCUS, 0, 0);
    Invalidate();
}

} // namespace platform::dialog
