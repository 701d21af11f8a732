#include "core/TQEngineImpl.h"

#include "tessel/gui/IGUIElement.h"
#include "tessel/gui/IGUIEnvironment.h"

// The engine's window procedure: window state, activation, close, and the
// conversion of keyboard and mouse messages into input events.

namespace {

// The high bit of GetKeyState means the key is down; the mask leaves out the low toggle bit. The
// result is 0x80 or 0, not 1.
uint8_t KeyDownByte(int virtualKey) {
    return (platform::GetKeyState(virtualKey) & 0x8000) != 0 ? 0x80 : 0;
}

InputEvent MouseEvent(float x, float y, int kind) {
    InputEvent event{};
    event.type = EET_MOUSE_INPUT_EVENT;
    event.mouse.x = x;
    event.mouse.y = y;
    event.mouse.wheel = 0.0f;
    event.mouse.mouseKind = kind;
    return event;
}

} // namespace

LRESULT GameWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, int& handled) {
    CTQEngineImpl* engine = CTQEngineImpl::Instance();
    // Messages can arrive while no engine exists; handled is then left as it was.
    if (engine == nullptr)
        return 0;
    return engine->HandleMessage(hwnd, message, wParam, lParam, handled);
}

// True means the event was consumed. A receiver that returns true keeps it from the GUI
// altogether.
bool CTQEngineImpl::DispatchInput(const InputEvent& event) {
    if (m_receiver != nullptr && m_receiver->OnEvent(event))
        return true;
    if (m_gui == nullptr) {
        // Without a GUI environment nothing is hovered, which counts a left press
        // as handled (no window drag starts).
        return event.type == EET_MOUSE_INPUT_EVENT && event.mouse.mouseKind == EMIE_LMOUSE_PRESSED_DOWN;
    }
    bool result = m_gui->PostEventFromUser(event);
    // For a left press the GUI's own result is set aside. Only a hovered element whose
    // GetDragWindow is true gives false, which lets OnMouseMessage start a drag.
    if (event.type == EET_MOUSE_INPUT_EVENT && event.mouse.mouseKind == EMIE_LMOUSE_PRESSED_DOWN) {
        IGUIElement* hovered = m_gui->GetHovered();
        if (hovered == nullptr)
            return true;
        return !hovered->GetDragWindow();
    }
    return result;
}

LRESULT CTQEngineImpl::HandleMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, int& handled) {
    switch (message) {
    case WM_SIZE:
        if (m_noCaption)
            FrameOnSize(hwnd, wParam, lParam);
        if (m_device != nullptr && wParam == SIZE_RESTORED && m_parent != nullptr) {
            m_width = LOWORD(static_cast<uintptr_t>(lParam));
            m_height = HIWORD(static_cast<uintptr_t>(lParam));
            ResetDevice();
        }
        return 0;
    case WM_ACTIVATE:
    case WM_ACTIVATEAPP: {
        bool active = message == WM_ACTIVATE ? (LOWORD(wParam) != 0 && wParam < 65536) : wParam == 1;
        if (m_device != nullptr && active != m_active) {
            m_active = active;
            TQCallback callback =
                m_callbacks[(active ? TQS_FOCUSGAINFUNC : TQS_FOCUSLOSTFUNC) - TQS_FOCUSLOSTFUNC];
            if (callback != nullptr)
                callback();
        }
        return message == WM_ACTIVATE ? 0 : 1;
    }
    case WM_PAINT:
        if (m_device != nullptr && m_windowed)
            Render();
        handled = 0;
        return 0;
    case WM_SHOWWINDOW:
        if (m_showWindowCallback != nullptr)
            m_showWindowCallback(wParam != 0);
        return 0;
    case WM_SYSCOMMAND:
        if ((wParam & 0xFFF0) == SC_CLOSE) {
            TQCallback exit = m_callbacks[TQS_EXITFUNC - TQS_FOCUSLOSTFUNC];
            if (exit != nullptr && !exit())
                return 1;
            m_active = false;
            if (m_trayIcon) {
                // Hidden windows come back through the tray icon. Where the
                // desktop has no tray the window stays and the host is told
                // of a right click on the icon, so that the icon's menu (its
                // way back to the login and out) opens where the tray's would.
                if (m_trayAdded)
                    platform::ShowWindow(hwnd, SW_HIDE);
                else
                    platform::PostMessage(hwnd, TQ_TRAY_MESSAGE, 0, WM_RBUTTONDOWN);
                return 1;
            }
        }
        return 0;
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP: {
        BYTE state[256] = {};
        platform::GetKeyboardState(state);
        InputEvent event{};
        event.type = EET_KEY_INPUT_EVENT;
        event.key.key = static_cast<uint16_t>(wParam);
        event.key.ch = platform::KeyToChar(static_cast<int>(wParam), state);
        event.key.pressedDown = (message == WM_KEYDOWN || message == WM_SYSKEYDOWN) ? 1 : 0;
        event.key.shift = KeyDownByte(VK_SHIFT);
        event.key.control = KeyDownByte(VK_CONTROL);
        event.key.alt = KeyDownByte(VK_MENU);
        DispatchInput(event);
        return 0;
    }
    case WM_CHAR: {
        InputEvent event{};
        event.type = EET_CHAR_INPUT_EVENT;
        event.chr.ch = static_cast<int32_t>(wParam);
        event.chr.lParamLow = LOWORD(static_cast<uintptr_t>(lParam));
        event.chr.lParamHigh = HIWORD(static_cast<uintptr_t>(lParam));
        DispatchInput(event);
        return 1;
    }
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MBUTTONDBLCLK:
    case WM_MOUSEWHEEL:
    case WM_MOUSELEAVE:
        OnMouseMessage(hwnd, message, wParam, lParam);
        return 0;
    default:
        return 0;
    }
}

void CTQEngineImpl::OnMouseMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto ux = static_cast<float>(LOWORD(static_cast<uintptr_t>(lParam)));
    auto uy = static_cast<float>(HIWORD(static_cast<uintptr_t>(lParam)));
    switch (message) {
    case WM_LBUTTONDOWN:
        // A click does not move the keyboard focus by itself in Win32, so it is taken here.
        platform::SetFocus(hwnd);
        if (!DispatchInput(MouseEvent(ux, uy, EMIE_LMOUSE_PRESSED_DOWN))) {
            // Nobody consumed the press, so the grab point is kept in client coordinates for the
            // moves that follow.
            m_dragStart = POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            m_dragging = true;
        }
        // Capture keeps moves and the release coming when the pointer leaves the window.
        platform::SetCapture(hwnd);
        return;
    case WM_LBUTTONUP:
        DispatchInput(MouseEvent(ux, uy, EMIE_LMOUSE_LEFT_UP));
        m_dragging = false;
        platform::ReleaseCapture();
        return;
    case WM_MOUSEMOVE:
        DispatchInput(MouseEvent(ux, uy, EMIE_MOUSE_MOVED));
        // Leave tracking is one-shot: after WM_MOUSELEAVE it must be requested again, so that case
        // clears the flag.
        if (!m_trackingLeave) {
            platform::TrackMouseLeave(hwnd);
            m_trackingLeave = true;
        }
        if (m_dragging) {
            // Offsets in signed 16-bit arithmetic, as the coordinates arrive.
            auto dx = static_cast<int16_t>(GET_X_LPARAM(lParam) - m_dragStart.x);
            auto dy = static_cast<int16_t>(GET_Y_LPARAM(lParam) - m_dragStart.y);
            RECT rect{};
            platform::GetWindowRect(hwnd, &rect);
            // Grabbed at (10, 10) with the pointer now at (15, 12), the window moves by (5, 2).
            // That puts the pointer back at (10, 10) in client coordinates, so m_dragStart needs
            // no update.
            platform::MoveWindow(hwnd, rect.left + dx, rect.top + dy, rect.right - rect.left,
                                 rect.bottom - rect.top, true);
        }
        return;
    case WM_LBUTTONDBLCLK:
        platform::SetFocus(hwnd);
        m_dragging = false;
        DispatchInput(MouseEvent(ux, uy, EMIE_LMOUSE_DBCLICK));
        return;
    case WM_RBUTTONDOWN:
        platform::SetFocus(hwnd);
        // Using another button ends a drag, so later moves leave the window in place.
        m_dragging = false;
        DispatchInput(MouseEvent(ux, uy, EMIE_RMOUSE_PRESSED_DOWN));
        return;
    case WM_RBUTTONUP:
        m_dragging = false;
        DispatchInput(MouseEvent(ux, uy, EMIE_RMOUSE_LEFT_UP));
        return;
    case WM_RBUTTONDBLCLK:
        platform::SetFocus(hwnd);
        m_dragging = false;
        DispatchInput(MouseEvent(ux, uy, EMIE_RMOUSE_DBCLICK));
        return;
    case WM_MBUTTONDOWN:
    // A middle double click is reported as another press.
    case WM_MBUTTONDBLCLK:
        platform::SetFocus(hwnd);
        m_dragging = false;
        DispatchInput(MouseEvent(ux, uy, EMIE_MMOUSE_PRESSED_DOWN));
        return;
    case WM_MBUTTONUP:
        m_dragging = false;
        DispatchInput(MouseEvent(ux, uy, EMIE_MMOUSE_LEFT_UP));
        return;
    case WM_MOUSEWHEEL: {
        // The wheel message carries screen coordinates.
        POINT origin{0, 0};
        platform::ClientToScreen(hwnd, &origin);
        // Read as signed, since screen coordinates can be negative with several monitors. Screen x
        // 500 with the client origin at 100 gives 400.
        InputEvent event = MouseEvent(static_cast<float>(GET_X_LPARAM(lParam) - origin.x),
                                      static_cast<float>(GET_Y_LPARAM(lParam) - origin.y), EMIE_MOUSE_WHEEL);
        // One notch is 120, so a delta of 240 gives 2 and -120 gives -1.
        event.mouse.wheel = static_cast<float>(GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA);
        DispatchInput(event);
        return;
    }
    case WM_MOUSELEAVE:
        // WM_MOUSELEAVE carries no position, so receivers should rely on the event kind alone.
        DispatchInput(MouseEvent(ux, uy, EMIE_MOUSE_LEAVE));
        m_trackingLeave = false;
        return;
    default:
        return;
    }
}
