// The dialog window and the control base: routing of the window's input to the
// controls (capture, hit test, keyboard focus), hover and leave tracking, the
// modal loop, window dragging and the software composition of the frame.

#include "platform/Dialog.h"
#include "Desktop.h"

#include <algorithm>

#include "platform/Font.h"

namespace platform::dialog {

namespace {

// Runs a dialog whose controls are plain objects drawn into one surface, not windows of their own.
// Window messages enter at WindowProc and go through Dispatch, which sends mouse input to the
// capturing control or the one under the pointer, and keys to the focused one. Changes merely mark
// the frame invalid; Redraw later composes the background and the visible controls and presents
// the result. Focus, capture, hover tracking and control timers hold bare control pointers, so a
// control that is hidden, disabled or destroyed must pass through ControlRemoved. DoModal wraps
// creation, a message loop and destruction around this.
constexpr const char16_t* kDialogClass = u"TesselSkinDialog";
// The dialog's own two timers lie below the ids given to control timers, so WM_TIMER can tell them
// apart by number.
constexpr uintptr_t kHoverTimer = 0x7E01;
constexpr uintptr_t kBlinkTimer = 0x7E02;
// Controls' own timers take window timer ids from here up.
constexpr uintptr_t kFirstControlTimer = 0x7F00;
// Hover times are checked by polling, so a hover fires at the first tick on or after its due time.
constexpr UINT kHoverPollMs = 10;

// Right and bottom edges are outside, so a point on the border of two adjoining controls belongs
// to just one of them.
bool Contains(const RECT& r, POINT p) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

LPARAM PointParam(int x, int y) {
    // Narrowing to 16 bits keeps the sign for the reader: -1 is stored as 0xFFFF, and ParamPoint
    // gets -1 back. Captured moves left of or above a control depend on this.
    return MAKELPARAM(static_cast<uint16_t>(x), static_cast<uint16_t>(y));
}

POINT ParamPoint(LPARAM l) {
    return POINT{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
}

bool IsMouseMessage(UINT m) {
    // The button and move messages form one unbroken range. WM_MOUSELEAVE lies outside it and is
    // handled in Dispatch.
    return (m >= WM_MOUSEMOVE && m <= WM_MBUTTONDBLCLK) || m == WM_MOUSEWHEEL;
}

} // namespace

// ---- Control ------------------------------------------------------------------------

Control::Control(int id) : m_id(id) {}

Control::~Control() {
    // Takes this pointer out of the dialog's focus, capture, tracking and timer lists. The derived
    // part is already gone here, so a WM_KILLFOCUS sent on the way reaches the base class's
    // handlers.
    if (m_dialog)
        m_dialog->ControlRemoved(this);
}

// A part gets a dialog to talk to but is not added to its controls: the owning control must paint
// it, place it and pass input on to it.
void Control::AttachPart(Control& part, Dialog* dialog) {
    part.m_dialog = dialog;
    part.OnAttached();
}

void Control::Move(const RECT& rect) {
    m_rect = rect;
    OnMoved();
    Invalidate();
}

void Control::Show(bool show) {
    if (m_visible == show)
        return;
    m_visible = show;
    if (!show && m_dialog)
        m_dialog->ControlRemoved(this); // a hidden control keeps neither focus nor capture
    OnShown(show);
    Invalidate();
}

void Control::Enable(bool enable) {
    if (m_enabled == enable)
        return;
    m_enabled = enable;
    // Hover tracking and timers go as well as focus and capture, and enabling the control later
    // does not bring them back.
    if (!enable && m_dialog)
        m_dialog->ControlRemoved(this);
    // Calls OnMessage directly, so the filter that Handle consults cannot swallow the change.
    OnMessage(WM_ENABLE, enable ? 1 : 0, 0);
    Invalidate();
}

void Control::SetText(WStringView text) {
    m_text = WString(text);
    Invalidate();
}

void Control::SetFont(std::shared_ptr<Font> font) {
    m_font = std::move(font);
    Invalidate();
}

// The control's own font comes first, then the dialog's default. The result is null without a
// dialog or when the default cannot be opened, so callers have to check it.
Font* Control::GetFont() const {
    if (m_font)
        return m_font.get();
    return m_dialog ? m_dialog->DefaultFont() : nullptr;
}

void Control::SetTextColour(uint32_t colour) {
    m_textColour = colour & 0xFFFFFF;
    Invalidate();
}

uint32_t Control::TextColour() const {
    // Tests whether a colour was set, not its value, so black counts as a colour of the control's
    // own.
    if (m_textColour)
        return *m_textColour;
    return m_dialog ? m_dialog->TextColour() : 0;
}

void Control::Invalidate() {
    // The whole frame is marked, as the dialog composes its surface in one piece.
    if (m_dialog)
        m_dialog->Invalidate();
}

void Control::SetFocus() {
    if (m_dialog)
        m_dialog->SetFocusTo(this);
}

bool Control::HasFocus() const {
    return m_dialog && m_dialog->Focus() == this;
}

void Control::SetCapture() {
    if (m_dialog)
        m_dialog->SetControlCapture(this, true);
}

void Control::ReleaseCapture() {
    if (m_dialog)
        m_dialog->SetControlCapture(this, false);
}

bool Control::HasCapture() const {
    return m_dialog && m_dialog->Capture() == this;
}

void Control::TrackMouse(UINT hoverMs) {
    if (m_dialog)
        m_dialog->ArmTracking(this, hoverMs);
}

void Control::SetTimer(uintptr_t id, UINT elapseMs) {
    if (m_dialog)
        m_dialog->SetControlTimer(this, id, elapseMs);
}

void Control::KillTimer(uintptr_t id) {
    if (m_dialog)
        m_dialog->KillControlTimer(this, id);
}

void Control::SendCommand(UINT notifyCode) {
    // lParam is 0 because a control has no window handle to give. The call returns after the
    // dialog's handler has run, so the control's state should be settled before it.
    if (m_dialog)
        m_dialog->Send(WM_COMMAND, MAKEWPARAM(static_cast<uint16_t>(m_id), static_cast<uint16_t>(notifyCode)),
                       0);
}

LRESULT Control::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    // A filter that returns true ends the message with result 0. Direct calls of OnMessage, as for
    // WM_ENABLE and WM_DESTROY, go round it.
    if (m_filter && m_filter(message, wParam, lParam))
        return 0;
    return OnMessage(message, wParam, lParam);
}

bool Control::OnEraseBackground(Canvas&) {
    return false;
}
void Control::Paint(Canvas&) {}
bool Control::WantsKey(int) const {
    return false;
}

LRESULT Control::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_MOUSEMOVE:
        OnMouseMove(ParamPoint(lParam), wParam);
        return 0;
    case WM_MOUSEHOVER:
        OnMouseHover(ParamPoint(lParam));
        return 0;
    case WM_MOUSELEAVE:
        OnMouseLeave();
        return 0;
    case WM_LBUTTONDOWN:
        OnLButtonDown(ParamPoint(lParam), wParam);
        return 0;
    case WM_LBUTTONUP:
        OnLButtonUp(ParamPoint(lParam), wParam);
        return 0;
    case WM_LBUTTONDBLCLK:
        OnLButtonDblClk(ParamPoint(lParam), wParam);
        return 0;
    case WM_RBUTTONDOWN:
        OnRButtonDown(ParamPoint(lParam), wParam);
        return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        OnKeyDown(static_cast<int>(wParam));
        return 0;
    case WM_CHAR:
        OnChar(static_cast<char16_t>(wParam));
        return 0;
    case WM_TIMER:
        OnTimer(static_cast<uintptr_t>(wParam));
        return 0;
    case WM_SETFOCUS:
        OnSetFocus();
        return 0;
    case WM_KILLFOCUS:
        OnKillFocus();
        return 0;
    case WM_ENABLE:
        OnEnabled(wParam != 0);
        return 0;
    case WM_SETTEXT:
        SetText(lParam ? WStringView(reinterpret_cast<const char16_t*>(lParam)) : WStringView());
        return 1;
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(Text().size());
    case WM_GETTEXT: {
        // wParam is the buffer's size in units, terminator included.
        auto* buffer = reinterpret_cast<char16_t*>(lParam);
        if (!buffer || wParam == 0)
            return 0;
        // Held in a local, so length and characters come from the same string even where Text
        // returns a fresh one.
        WString text = Text();
        // One unit is kept for the terminator: a buffer of 4 and the text "Hello" give "Hel", a
        // zero and the result 3.
        size_t n = std::min<size_t>(text.size(), wParam - 1);
        std::copy_n(text.data(), n, buffer);
        buffer[n] = 0;
        return static_cast<LRESULT>(n);
    }
    default:
        return 0;
    }
}

void Control::OnMouseMove(POINT, WPARAM) {}
void Control::OnMouseHover(POINT) {}
void Control::OnMouseLeave() {}
void Control::OnLButtonDown(POINT, WPARAM) {}
void Control::OnLButtonUp(POINT, WPARAM) {}
// Without double-click handling of its own a control takes the second press of
// a double-click as a press.
void Control::OnLButtonDblClk(POINT pt, WPARAM keys) {
    OnLButtonDown(pt, keys);
}
void Control::OnRButtonDown(POINT, WPARAM) {}
void Control::OnKeyDown(int) {}
void Control::OnChar(char16_t) {}
void Control::OnTimer(uintptr_t) {}
void Control::OnSetFocus() {
    Invalidate();
}
void Control::OnKillFocus() {
    Invalidate();
}
void Control::OnMoved() {}
void Control::OnShown(bool) {}
void Control::OnEnabled(bool) {}
void Control::OnAttached() {}

// ---- Dialog -----------------------------------------------------------------------------

struct Dialog::Impl {
    // One entry per control. Hover and leave are armed together but end separately: a hover that
    // has fired leaves the leave notice armed.
    struct Tracking {
        Control* control = nullptr;
        UINT hoverMs = 0;
        bool hoverArmed = false;
        bool leaveArmed = false;
        int64_t hoverDue = 0;
    };
    std::vector<Tracking> tracking;
    // Controls choose their own timer ids, which may coincide between controls; the window id is
    // what keeps them apart.
    struct ControlTimer {
        Control* control = nullptr;
        uintptr_t id = 0;       // the control's id for it
        uintptr_t windowId = 0; // the dialog window's timer
    };
    std::vector<ControlTimer> controlTimers;
    // Counts upwards and does not reuse ids, so a late WM_TIMER of a removed timer cannot reach
    // another control.
    uintptr_t nextControlTimer = kFirstControlTimer;
    POINT lastMouse{-1, -1};
    bool mouseInWindow = false;
    // Set from the first Invalidate until Redraw, so many changes in between ask for a single
    // paint.
    bool invalid = false;
    bool hoverTimer = false;
    bool blinkTimer = false;
    bool dragging = false;
    POINT dragStart{};
    RECT dragWindow{};
    std::vector<RECT> region;
    // Tells a region that was set, even an empty one, from none at all.
    bool haveRegion = false;
};

Dialog::Dialog() : m_impl(std::make_unique<Impl>()) {}

Dialog::~Dialog() {
    // Within a destructor virtual calls reach the base class, so a derived OnDestroy runs only if
    // the window was destroyed earlier.
    Destroy();
    // With these cleared, ControlRemoved sends no focus messages while the controls are being
    // destroyed below.
    m_focus = m_capture = m_mouseOver = nullptr;
    // The controls go while the dialog they point at still exists.
    auto controls = std::move(m_controls);
    controls.clear();
}

bool Dialog::Create(HWND owner) {
    return Create(owner, WindowOptions{});
}

bool Dialog::Create(HWND owner, const WindowOptions& options) {
    if (m_hwnd)
        return false;
    // The class is registered once for the whole process and shared by later dialogs. A caller's
    // own class name skips this step.
    static bool registered = false;
    if (!options.className && !registered) {
        WNDCLASS wc;
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = &Dialog::WindowProc;
        wc.className = kDialogClass;
        wc.background = desktop::kFace;
        registered = RegisterClass(wc);
        if (!registered)
            return false;
    }
    // Outcome of an earlier run is wiped, so one object can be shown again; a stale m_ending would
    // end the modal loop at once.
    m_owner = owner;
    m_result = 0;
    m_ending = false;
    int w = std::max<int>(m_size.cx, 1), h = std::max<int>(m_size.cy, 1);
    // The window starts hidden whatever style was asked for, so nothing appears before
    // OnInitDialog has set it up. Passing this lets WindowProc tie the window to the object during
    // creation.
    HWND hwnd = CreateWindowEx(0, options.className ? options.className : kDialogClass, options.title.c_str(),
                               options.style & ~WS_VISIBLE, options.x, options.y, w, h, owner, this);
    if (!hwnd)
        return false;
    m_hwnd = hwnd;
    // Without a size set beforehand the window is 1 by 1, and m_size follows so that surface and
    // hit test agree with it.
    if (m_size.cx <= 0 || m_size.cy <= 0)
        m_size = SIZE{w, h};
    m_surface.Resize(m_size.cx, m_size.cy, desktop::kFace);
    if (m_impl->haveRegion)
        SetWindowRegion(m_hwnd, m_impl->region);
    // A false return gives up the whole creation: the window goes again and DoModal returns -1.
    if (!OnInitDialog()) {
        Destroy();
        return false;
    }
    return true;
}

// Returns the value given to EndDialog, -1 if the window could not be made, or IDCANCEL if the
// loop ended without EndDialog.
intptr_t Dialog::DoModal(HWND owner) {
    if (!Create(owner))
        return -1;
    m_modal = true;
    bool ownerDisabled = false;
    // Only an owner that was enabled is disabled, and only then enabled again afterwards. An owner
    // already disabled by someone else keeps that state.
    if (owner && IsWindowEnabled(owner)) {
        EnableWindow(owner, false);
        ownerDisabled = true;
    }
    Show(true);
    bool quit = false;
    int quitCode = 0;
    while (!m_ending && m_hwnd) {
        MSG msg;
        // GetMessage returns 0 for WM_QUIT. The code is kept and posted again after the clean-up,
        // so the program's outer loop ends too.
        if (!GetMessage(&msg, nullptr, 0, 0)) {
            quit = true;
            quitCode = static_cast<int>(msg.wParam);
            break;
        }
        if (PreTranslate(msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    intptr_t result = m_ending ? m_result : IDCANCEL;
    // The owner gets its input back before the dialog goes, so that activation
    // can return to it.
    if (ownerDisabled)
        EnableWindow(owner, true);
    // The result sits in a local meanwhile and is written back afterwards, so handlers that run
    // during destruction cannot change it.
    Destroy();
    m_modal = false;
    m_result = result;
    if (quit)
        PostQuitMessage(quitCode);
    return result;
}

// Does not destroy the window itself: a modal dialog is destroyed when DoModal leaves its loop,
// while a modeless one is just hidden and can be shown again.
void Dialog::EndDialog(intptr_t result) {
    m_result = result;
    m_ending = true;
    if (m_modal) {
        if (m_hwnd)
            PostMessage(m_hwnd, WM_NULL, 0, 0); // wakes the modal loop
    } else {
        Show(false);
    }
}

void Dialog::Show(bool show) {
    if (!m_hwnd)
        return;
    if (show) {
        if (!m_focus)
            NextFocus(false);
        // Composes the frame while the window is still hidden. The second Redraw below presents
        // it, since Redraw sends pixels only to a visible window.
        Redraw();
        ShowWindow(m_hwnd, SW_SHOW);
        platform::SetFocus(m_hwnd);
        Redraw();
    } else {
        ShowWindow(m_hwnd, SW_HIDE);
    }
}

void Dialog::Destroy() {
    if (m_hwnd)
        DestroyWindow(m_hwnd); // WM_NCDESTROY forgets the handle
}

void Dialog::AddControl(std::unique_ptr<Control> control) {
    if (!control)
        return;
    Control* c = control.get();
    // The order of adding is also the drawing order and the tab order: later controls lie on top
    // and are hit first.
    m_controls.push_back(std::move(control));
    // Set before OnAttached, because controls use their parent there, as the combo box does to
    // attach its field.
    c->m_dialog = this;
    c->OnAttached();
    Invalidate();
}

// With duplicate ids the control added first is found.
Control* Dialog::Item(int id) const {
    for (const auto& c : m_controls)
        if (c->Id() == id)
            return c.get();
    return nullptr;
}

LRESULT Dialog::SendItemMessage(int id, UINT message, WPARAM wParam, LPARAM lParam) {
    Control* c = Item(id);
    return c ? c->Handle(message, wParam, lParam) : 0;
}

void Dialog::SetClientSize(int width, int height) {
    if (width < 1 || height < 1)
        return;
    m_size = SIZE{width, height};
    if (m_hwnd)
        SetWindowPos(m_hwnd, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    m_surface.Resize(width, height, desktop::kFace);
    Invalidate();
}

void Dialog::CenterOn(HWND owner) {
    if (!m_hwnd)
        return;
    // A hidden or minimised owner gives no useful place to centre on, so the work area is used
    // instead.
    if (owner && IsWindow(owner) && IsWindowVisible(owner) && !IsIconic(owner)) {
        CenterWindow(m_hwnd, owner);
        return;
    }
    RECT window{};
    GetWindowRect(m_hwnd, &window);
    RECT area = GetWorkArea();
    RECT r = CenterRect(window, area, area);
    SetWindowPos(m_hwnd, nullptr, r.left, r.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Dialog::SetRegion(const std::vector<RECT>& rects) {
    // Kept as well as applied, so Create can give it to a window made later.
    m_impl->region = rects;
    m_impl->haveRegion = true;
    if (m_hwnd)
        SetWindowRegion(m_hwnd, rects);
}

void Dialog::SetFocusTo(Control* control) {
    if (control == m_focus)
        return;
    Control* old = m_focus;
    // Changed before the messages go out, so handlers that ask HasFocus already get the new
    // answer. A null control just takes the focus away.
    m_focus = control;
    if (old)
        old->Handle(WM_KILLFOCUS, 0, 0);
    // The old control's handler may have moved the focus again; then this control no longer has it
    // and must not be told that it does.
    if (control && m_focus == control)
        control->Handle(WM_SETFOCUS, 0, 0);
    // The caret of a focused edit blinks through the dialog's timer; other
    // controls need no repaint while they keep the focus.
    if (m_hwnd) {
        bool blink = m_focus && m_focus->HasCaret();
        if (blink && !m_impl->blinkTimer) {
            SetTimer(m_hwnd, kBlinkTimer, static_cast<UINT>(desktop::kCaretBlinkMs), nullptr);
            m_impl->blinkTimer = true;
        } else if (!blink && m_impl->blinkTimer) {
            KillTimer(m_hwnd, kBlinkTimer);
            m_impl->blinkTimer = false;
        }
    }
    Invalidate();
}

void Dialog::NextFocus(bool backward) {
    std::vector<Control*> order;
    for (const auto& c : m_controls)
        if (c->IsVisible() && c->IsEnabled() && c->WantsFocus())
            order.push_back(c.get());
    if (order.empty())
        return;
    // A focus that is null or on a control that cannot take it now is not found, and the walk
    // starts at the first or last control.
    auto it = std::find(order.begin(), order.end(), m_focus);
    size_t next;
    if (it == order.end())
        next = backward ? order.size() - 1 : 0;
    else {
        size_t i = static_cast<size_t>(it - order.begin());
        // The size is added before subtracting, so the unsigned index cannot drop below zero:
        // backward from 0 of three gives (0 + 3 - 1) % 3 = 2.
        next = backward ? (i + order.size() - 1) % order.size() : (i + 1) % order.size();
    }
    SetFocusTo(order[next]);
}

Font* Dialog::DefaultFont() {
    // Opened on first use. If that fails the pointer stays null, and the next call tries again.
    if (!m_font)
        m_font = Font::Open(u"宋体", -12);
    return m_font.get();
}

void Dialog::Invalidate() {
    if (m_impl->invalid)
        return;
    m_impl->invalid = true;
    if (m_hwnd)
        InvalidateRect(m_hwnd, nullptr, false);
}

void Dialog::Redraw() {
    // Cleared before painting, so a control that invalidates while it paints gets another frame.
    m_impl->invalid = false;
    if (m_surface.Width() != m_size.cx || m_surface.Height() != m_size.cy)
        m_surface.Resize(m_size.cx, m_size.cy, desktop::kFace);
    if (m_surface.Empty())
        return;
    m_surface.ResetView();
    OnEraseBackground(m_surface);
    // Front to back of the list, so later controls cover earlier ones; ControlAt searches the
    // other way to match.
    for (const auto& c : m_controls) {
        if (!c->IsVisible())
            continue;
        Canvas::ScopedView view(m_surface);
        // Moves the origin to the control's corner, so its Paint works from 0, 0. The scoped view
        // undoes this before the next control.
        m_surface.Enter(c->Rect());
        c->OnEraseBackground(m_surface);
        c->Paint(m_surface);
    }
    m_surface.ResetView();
    if (m_hwnd && IsWindowVisible(m_hwnd))
        PresentPixels(m_hwnd, m_surface.Data(), m_surface.Width(), m_surface.Height(), m_surface.Width());
}

LRESULT Dialog::Send(UINT message, WPARAM wParam, LPARAM lParam) {
    // Without a window the message goes straight to Dispatch, so controls can send commands before
    // Create.
    if (m_hwnd)
        return SendMessage(m_hwnd, message, wParam, lParam);
    return Dispatch(message, wParam, lParam);
}

bool Dialog::OnInitDialog() {
    return true;
}

void Dialog::OnCommand(int id, int) {
    // Only a modal dialog ends by itself on OK and Cancel. A modeless one has to override this to
    // react to them.
    if (m_modal && (id == IDOK || id == IDCANCEL))
        EndDialog(id);
}

bool Dialog::OnEraseBackground(Canvas& canvas) {
    canvas.Fill(RECT{0, 0, canvas.Width(), canvas.Height()}, desktop::kFace);
    return true;
}

LRESULT Dialog::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_LBUTTONDOWN: {
        // The dialog has no caption: any point of its own background drags it.
        POINT p = ParamPoint(lParam);
        ClientToScreen(m_hwnd, &p);
        // Posted in screen coordinates as a press on a caption; Dispatch takes it up under
        // WM_NCLBUTTONDOWN and starts the drag there.
        PostMessage(m_hwnd, WM_NCLBUTTONDOWN, HTCAPTION, PointParam(p.x, p.y));
        return 0;
    }
    case WM_CLOSE:
        // Closing counts as Cancel, and the default handler that would destroy the window is not
        // called.
        OnCommand(IDCANCEL, 0);
        return 0;
    default:
        return m_hwnd ? DefWindowProc(m_hwnd, message, wParam, lParam) : 0;
    }
}

bool Dialog::PreTranslate(const MSG&) {
    return false;
}

bool Dialog::OnDialogKey(int virtualKey) {
    switch (virtualKey) {
    case VK_TAB:
        NextFocus(GetKeyState(VK_SHIFT) < 0);
        return true;
    case VK_RETURN:
        Send(WM_COMMAND, MAKEWPARAM(IDOK, 0), 0);
        return true;
    case VK_ESCAPE:
        Send(WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), 0);
        return true;
    default:
        return false;
    }
}

void Dialog::OnDestroy() {}

void Dialog::ControlRemoved(Control* control) {
    if (m_focus == control) {
        // Cleared before the message, so the control no longer counts as focused while it handles
        // the loss.
        m_focus = nullptr;
        control->Handle(WM_KILLFOCUS, 0, 0);
    }
    if (m_capture == control)
        SetControlCapture(control, false);
    if (m_mouseOver == control)
        m_mouseOver = nullptr;
    auto& t = m_impl->tracking;
    t.erase(std::remove_if(t.begin(), t.end(), [&](const Impl::Tracking& e) { return e.control == control; }),
            t.end());
    auto& timers = m_impl->controlTimers;
    for (const auto& e : timers)
        if (e.control == control && m_hwnd)
            platform::KillTimer(m_hwnd, e.windowId);
    timers.erase(std::remove_if(timers.begin(), timers.end(),
                                [&](const Impl::ControlTimer& e) { return e.control == control; }),
                 timers.end());
}

void Dialog::SetControlTimer(Control* control, uintptr_t id, UINT elapseMs) {
    auto& timers = m_impl->controlTimers;
    auto it = std::find_if(timers.begin(), timers.end(),
                           [&](const Impl::ControlTimer& e) { return e.control == control && e.id == id; });
    // Setting a known id again keeps its window timer and just gives it the new interval; a new id
    // gets the next free window id.
    if (it == timers.end())
        it = timers.insert(timers.end(), Impl::ControlTimer{control, id, m_impl->nextControlTimer++});
    if (m_hwnd)
        platform::SetTimer(m_hwnd, it->windowId, elapseMs, nullptr);
}

void Dialog::KillControlTimer(Control* control, uintptr_t id) {
    auto& timers = m_impl->controlTimers;
    auto it = std::find_if(timers.begin(), timers.end(),
                           [&](const Impl::ControlTimer& e) { return e.control == control && e.id == id; });
    if (it == timers.end())
        return;
    if (m_hwnd)
        platform::KillTimer(m_hwnd, it->windowId);
    timers.erase(it);
}

void Dialog::SetControlCapture(Control* control, bool on) {
    if (on) {
        // A new capture replaces the old one without telling the control that held it.
        m_capture = control;
        if (m_hwnd)
            platform::SetCapture(m_hwnd);
    } else if (m_capture == control) {
        m_capture = nullptr;
        // The window keeps the mouse while it is being dragged, and a capture held by another
        // window is left alone.
        if (m_hwnd && GetCapture() == m_hwnd && !m_impl->dragging)
            platform::ReleaseCapture();
    }
}

void Dialog::ArmTracking(Control* control, UINT hoverMs) {
    Impl::Tracking* entry = nullptr;
    for (auto& e : m_impl->tracking)
        if (e.control == control)
            entry = &e;
    if (!entry) {
        m_impl->tracking.push_back(Impl::Tracking{});
        entry = &m_impl->tracking.back();
        entry->control = control;
    }
    entry->hoverMs = hoverMs;
    entry->hoverArmed = true;
    entry->leaveArmed = true;
    // Arming again restarts the time: with hoverMs 50 at clock 1000 the hover is due at 1050.
    entry->hoverDue = desktop::NowMs() + hoverMs;
    if (m_hwnd) {
        TrackMouseLeave(m_hwnd);
        // One polling timer serves all tracked controls, so it is started only if it is not
        // running yet.
        if (!m_impl->hoverTimer) {
            SetTimer(m_hwnd, kHoverTimer, kHoverPollMs, nullptr);
            m_impl->hoverTimer = true;
        }
    }
}

// Searches from the last control added, the topmost. Hidden ones are passed over, but a disabled
// one is found and so shields what lies beneath it.
Control* Dialog::ControlAt(POINT pt) const {
    for (auto it = m_controls.rbegin(); it != m_controls.rend(); ++it)
        if ((*it)->IsVisible() && Contains((*it)->Rect(), pt))
            return it->get();
    return nullptr;
}

LRESULT Dialog::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = static_cast<Dialog*>(GetWindowUserData(hwnd));
    // The first creation message brings the object pointer, which is stored with the window for
    // later messages. Until then messages go to the default handler.
    if (!self && (message == WM_NCCREATE || message == WM_CREATE) && lParam) {
        self = static_cast<Dialog*>(reinterpret_cast<CREATESTRUCT*>(lParam)->lpCreateParams);
        SetWindowUserData(hwnd, self);
        // Set already here, so handlers that run while the window is being created can use it.
        if (self)
            self->m_hwnd = hwnd;
    }
    if (!self)
        return DefWindowProc(hwnd, message, wParam, lParam);
    return self->Dispatch(message, wParam, lParam);
}

LRESULT Dialog::Dispatch(UINT message, WPARAM wParam, LPARAM lParam) {
    if (IsMouseMessage(message)) {
        RouteMouse(message, wParam, lParam);
        return 0;
    }
    switch (message) {
    case WM_PAINT:
        // A window that shows nothing is not composed: the frame stays invalid
        // (so further invalidations ask for no paint) until it shows again.
        if (!m_hwnd || (IsWindowVisible(m_hwnd) && !IsIconic(m_hwnd)))
            Redraw();
        else
            m_impl->invalid = true;
        // The default handler sees the paint too: on Windows it is what marks the window as
        // painted, without which WM_PAINT would keep coming.
        return m_hwnd ? DefWindowProc(m_hwnd, message, wParam, lParam) : 0;
    case WM_SIZE:
        // Restoring a minimised window paints what changed while it was down.
        if (wParam != SIZE_MINIMIZED && m_impl->invalid && m_hwnd)
            InvalidateRect(m_hwnd, nullptr, false);
        return OnMessage(message, wParam, lParam);
    case WM_ERASEBKGND:
        // Reported as erased, since the composed frame covers the whole client area; erasing first
        // would make it flicker.
        return 1;
    case WM_MOUSELEAVE: {
        // The pointer left the window: every armed leave fires, and it is no
        // longer over any control.
        m_impl->mouseInWindow = false;
        m_mouseOver = nullptr;
        // Handlers may arm tracking again and so change the list, so the calls run over a copy.
        // The live flags are cleared first, which lets such a new arming stand.
        auto armed = m_impl->tracking;
        for (auto& e : m_impl->tracking)
            e.hoverArmed = e.leaveArmed = false;
        for (const auto& e : armed)
            if (e.leaveArmed)
                e.control->Handle(WM_MOUSELEAVE, 0, 0);
        return 0;
    }
    case WM_TIMER:
        if (wParam == kHoverTimer) {
            int64_t now = desktop::NowMs();
            bool pending = false;
            for (size_t i = 0; i < m_impl->tracking.size(); ++i) {
                auto& e = m_impl->tracking[i];
                if (!e.hoverArmed)
                    continue;
                // A hover that is due while the pointer is elsewhere stays armed and keeps the
                // timer going until the pointer rests on the control or leave tracking disarms it.
                if (now >= e.hoverDue && m_impl->mouseInWindow &&
                    Contains(e.control->Rect(), m_impl->lastMouse)) {
                    e.hoverArmed = false;
                    Control* c = e.control;
                    POINT p{m_impl->lastMouse.x - c->Rect().left, m_impl->lastMouse.y - c->Rect().top};
                    c->Handle(WM_MOUSEHOVER, 0, PointParam(p.x, p.y));
                    pending = true; // the list may have changed; look again next tick
                    break;
                }
                pending = true;
            }
            // With no hover armed the polling stops; ArmTracking starts it again when needed.
            if (!pending && m_hwnd) {
                KillTimer(m_hwnd, kHoverTimer);
                m_impl->hoverTimer = false;
            }
            return 0;
        }
        if (wParam == kBlinkTimer) {
            if (m_focus && m_focus->HasCaret())
                Invalidate();
            return 0;
        }
        for (const auto& e : m_impl->controlTimers)
            if (e.windowId == wParam) {
                // The handler may kill this timer or set another, which changes the list being
                // walked, hence the return right after the call.
                Control* control = e.control;
                control->Handle(WM_TIMER, e.id, 0);
                return 0;
            }
        return OnMessage(message, wParam, lParam);
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
        int vk = static_cast<int>(wParam);
        // Keys are offered in turn: to the focused control if it claims them, to the dialog for
        // Tab, Return and Escape, then to the focused control again. An open combo box gets Escape
        // before it can cancel the dialog by the first step.
        if (m_focus && m_focus->WantsKey(vk)) {
            m_focus->Handle(message, wParam, lParam);
            return 0;
        }
        // Only plain key presses count, so Alt+Return does not press OK.
        if (message == WM_KEYDOWN && (vk == VK_TAB || vk == VK_RETURN || vk == VK_ESCAPE) && OnDialogKey(vk))
            return 0;
        if (m_focus)
            return m_focus->Handle(message, wParam, lParam);
        return OnMessage(message, wParam, lParam);
    }
    case WM_KEYUP:
    case WM_SYSKEYUP:
    case WM_CHAR:
    case WM_SYSCHAR:
        if (m_focus)
            return m_focus->Handle(message, wParam, lParam);
        return OnMessage(message, wParam, lParam);
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        // The window's keyboard focus: the focused control shows or hides its
        // caret and selection.
        // The focused control hears of it with lParam 1 (the window's focus,
        // not the dialog's choice of control, changed) and, for WM_KILLFOCUS,
        // wParam the window taking the focus.
        if (m_focus)
            m_focus->Handle(message, message == WM_KILLFOCUS ? wParam : 0, 1);
        return OnMessage(message, wParam, lParam);
    case WM_COMMAND:
        OnCommand(LOWORD(wParam), HIWORD(wParam));
        return 0;
    case WM_NCLBUTTONDOWN:
        // The message was posted, so the button may be up again by now; a drag begun then would
        // have no release to end it.
        if (wParam == HTCAPTION && m_hwnd && GetKeyState(VK_LBUTTON) < 0) {
            m_impl->dragging = true;
            GetCursorPos(&m_impl->dragStart);
            GetWindowRect(m_hwnd, &m_impl->dragWindow);
            // Keeps moves coming when the pointer runs ahead of the window.
            platform::SetCapture(m_hwnd);
            return 0;
        }
        return OnMessage(message, wParam, lParam);
    case WM_DESTROY:
        // Controls go first, so an open combo list is closed before the dialog's own OnDestroy
        // runs.
        for (const auto& c : m_controls)
            c->OnMessage(WM_DESTROY, 0, 0);
        OnDestroy();
        return OnMessage(message, wParam, lParam);
    case WM_NCDESTROY: {
        // The default handling needs the handle, so it comes before the handle is forgotten.
        // Clearing m_hwnd is also what ends a modal loop whose window was destroyed from
        // elsewhere.
        LRESULT r = OnMessage(message, wParam, lParam);
        SetWindowUserData(m_hwnd, nullptr);
        m_hwnd = nullptr;
        m_capture = nullptr;
        m_impl->dragging = false;
        // The timers died with the window; these flags would otherwise keep a window created later
        // from starting them.
        m_impl->hoverTimer = m_impl->blinkTimer = false;
        m_impl->tracking.clear();
        m_impl->controlTimers.clear(); // the window's timers went with it
        return r;
    }
    default:
        return OnMessage(message, wParam, lParam);
    }
}

void Dialog::RouteMouse(UINT message, WPARAM wParam, LPARAM lParam) {
    POINT pt = ParamPoint(lParam);
    // The wheel message carries screen coordinates, the other mouse messages client ones.
    if (message == WM_MOUSEWHEEL && m_hwnd)
        ScreenToClient(m_hwnd, &pt);

    if (m_impl->dragging) {
        if (message == WM_MOUSEMOVE && m_hwnd) {
            POINT now{};
            GetCursorPos(&now);
            const RECT& r = m_impl->dragWindow;
            // Worked out from the start of the drag in screen coordinates, so rounding or lost
            // moves do not add up: a window at 100, grabbed at 150, goes to 120 when the pointer
            // is at 170.
            SetWindowPos(m_hwnd, nullptr, r.left + now.x - m_impl->dragStart.x,
                         r.top + now.y - m_impl->dragStart.y, 0, 0,
                         SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        } else if (message == WM_LBUTTONUP) {
            m_impl->dragging = false;
            if (m_hwnd && GetCapture() == m_hwnd)
                platform::ReleaseCapture();
        }
        return;
    }

    if (message != WM_MOUSEWHEEL) {
        m_impl->lastMouse = pt;
        m_impl->mouseInWindow = m_size.cx > 0 && Contains(RECT{0, 0, m_size.cx, m_size.cy}, pt);
    }
    Control* under = m_impl->mouseInWindow ? ControlAt(pt) : nullptr;
    if (message == WM_MOUSEMOVE) {
        m_mouseOver = under;
        // Leave fires once the pointer is outside the control; a move inside
        // restarts the hover time.
        auto armed = m_impl->tracking;
        // Two passes: the live entries are updated first, then the leave calls run from the copy
        // taken before. A handler that arms tracking again is therefore not disarmed, and changes
        // to the list do not disturb the loop.
        for (auto& e : m_impl->tracking) {
            bool inside = m_impl->mouseInWindow && Contains(e.control->Rect(), pt);
            if (!inside && e.leaveArmed)
                e.hoverArmed = e.leaveArmed = false;
            else if (inside && e.hoverArmed)
                e.hoverDue = desktop::NowMs() + e.hoverMs;
        }
        for (size_t i = 0; i < armed.size(); ++i) {
            const auto& before = armed[i];
            bool inside = m_impl->mouseInWindow && Contains(before.control->Rect(), pt);
            if (!inside && before.leaveArmed)
                before.control->Handle(WM_MOUSELEAVE, 0, 0);
        }
    }

    // A capturing control gets the input wherever the pointer is, even outside the window.
    Control* target = m_capture ? m_capture : under;
    if (!target) {
        // No control here: the dialog handles the message itself, which is how a press on its
        // background begins a drag.
        OnMessage(message, wParam, lParam);
        return;
    }
    if (!target->IsEnabled())
        return; // a disabled control takes the click and does nothing
    bool press = message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN ||
                 message == WM_LBUTTONDBLCLK;
    // Focus moves before the press is delivered, so the control handles the press as the focused
    // one. During a capture it stays where it is.
    if (press && target->WantsFocus() && target != m_focus && !m_capture)
        SetFocusTo(target);
    if (message == WM_MOUSEWHEEL) {
        // The wheel message keeps its original screen coordinates, unlike the others, which are
        // made relative to the control.
        target->Handle(message, wParam, lParam);
        return;
    }
    const RECT& r = target->Rect();
    // During a capture the result can be negative or beyond the control's size; the buttons use
    // that to tell a release outside from a click.
    target->Handle(message, wParam, PointParam(pt.x - r.left, pt.y - r.top));
}

} // namespace platform::dialog
