#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Export.h"
#include "platform/Text.h"
#include "platform/Win32.h"

// The window and message layer: a small Windows-shaped message model of our own
// over SDL2. Windows are opaque handles; each window belongs to the thread that
// created it and its messages go to that thread's queue. Posting is safe from any
// thread; everything else is called on the owning thread. Input from the system
// arrives as the usual WM_* messages with Windows numbers and virtual-key codes.
namespace platform {

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using TIMERPROC = void (*)(HWND, UINT, uintptr_t idEvent, DWORD tickCount);

struct MSG {
    HWND hwnd = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    DWORD time = 0;
    POINT pt{};
};

// The lParam of WM_CREATE points at this record.
struct CREATESTRUCT {
    void* lpCreateParams = nullptr;
    HWND hwndParent = nullptr;
    int x = 0, y = 0, cx = 0, cy = 0;
    DWORD style = 0;
    DWORD exStyle = 0;
    const char16_t* name = nullptr;
    const char16_t* className = nullptr;
};

// The lParam of WM_GETMINMAXINFO points at this record.
struct MINMAXINFO {
    POINT ptReserved;
    POINT ptMaxSize;
    POINT ptMaxPosition;
    POINT ptMinTrackSize;
    POINT ptMaxTrackSize;
};

struct WNDCLASS {
    UINT style = 0;
    WNDPROC lpfnWndProc = nullptr;
    HICON hIcon = nullptr;
    HICON hIconSm = nullptr;
    HCURSOR hCursor = nullptr;
    uint32_t background = 0; // 0x00RRGGBB
    const char16_t* className = nullptr;
};

// ---- start-up --------------------------------------------------------------
// Initialises the video layer once per process (SDL video and events). Safe to
// call repeatedly; false when no video driver can be opened. Every window call
// starts it on demand; without a display, SDL's offscreen driver is used.
PLATFORM_API bool InitWindowing();
PLATFORM_API void ShutdownWindowing();

// ---- classes and windows -----------------------------------------------------
PLATFORM_API bool RegisterClass(const WNDCLASS& wc);
PLATFORM_API bool UnregisterClass(const char16_t* className);
// Sends WM_CREATE (lParam = CREATESTRUCT*) before returning; a WM_CREATE result of
// -1 destroys the window again and the call answers null.
PLATFORM_API HWND CreateWindowEx(DWORD exStyle, const char16_t* className, const char16_t* title, DWORD style,
                                 int x, int y, int width, int height, HWND parent, void* createParam);
// Sends WM_DESTROY and WM_NCDESTROY, destroys child windows first.
PLATFORM_API bool DestroyWindow(HWND hwnd);
PLATFORM_API bool IsWindow(HWND hwnd);
PLATFORM_API LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
PLATFORM_API LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
PLATFORM_API WNDPROC GetWindowProc(HWND hwnd);
// Replaces the window's procedure (subclassing); answers the previous one.
PLATFORM_API WNDPROC SetWindowProc(HWND hwnd, WNDPROC proc);
PLATFORM_API void* GetWindowUserData(HWND hwnd);
PLATFORM_API void SetWindowUserData(HWND hwnd, void* data);
PLATFORM_API HWND GetParent(HWND hwnd);

PLATFORM_API bool ShowWindow(HWND hwnd, int command); // answers the previous visibility
PLATFORM_API bool IsWindowVisible(HWND hwnd);
PLATFORM_API bool IsIconic(HWND hwnd);
PLATFORM_API bool UpdateWindow(HWND hwnd); // sends WM_PAINT when the window needs painting
PLATFORM_API bool InvalidateRect(HWND hwnd, const RECT* rect, bool erase);

PLATFORM_API bool SetWindowText(HWND hwnd, const char16_t* text);
PLATFORM_API WString GetWindowText(HWND hwnd);
PLATFORM_API bool SetWindowIcon(HWND hwnd, HICON icon, bool big);

// Geometry. Windows of this platform have no non-client area of their own (the
// desktop's window manager draws any decoration outside), so a window's rectangle
// is its client area in screen coordinates.
PLATFORM_API bool SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
PLATFORM_API bool MoveWindow(HWND hwnd, int x, int y, int width, int height, bool repaint);
PLATFORM_API bool GetWindowRect(HWND hwnd, RECT* rect);
PLATFORM_API bool GetClientRect(HWND hwnd, RECT* rect);
PLATFORM_API bool ClientToScreen(HWND hwnd, POINT* point);
PLATFORM_API bool ScreenToClient(HWND hwnd, POINT* point);
PLATFORM_API long GetWindowLong(HWND hwnd, int index);
PLATFORM_API long SetWindowLong(HWND hwnd, int index, long value); // answers the previous value
PLATFORM_API int GetSystemMetrics(int index);
PLATFORM_API RECT GetWorkArea(); // the desktop minus panels; the screen when unknown
// Centring as dialogs and the engine's window do it: the window's rectangle is
// centred on `over` (integer halves) and then kept inside `area`, left and top
// edges first, then right and bottom.
PLATFORM_API RECT CenterRect(const RECT& window, const RECT& over, const RECT& area);
// Centres the window over its owner (null: the window's own owner or parent) when
// that is visible and not minimised, else over the work area; size unchanged.
PLATFORM_API bool CenterWindow(HWND hwnd, HWND owner);

// Enabled state (WS_DISABLED): a disabled window receives no mouse or keyboard
// input, as a dialog's owner while the dialog is modal. EnableWindow answers
// whether the window was disabled before.
PLATFORM_API bool EnableWindow(HWND hwnd, bool enable);
PLATFORM_API bool IsWindowEnabled(HWND hwnd);

// ---- software frames and shapes ------------------------------------------------
// Shows a frame drawn in software in a top-level system window: `pixels` are
// 0x00RRGGBB (the top byte ignored), `pitchPixels` values per row, drawn at the
// window's top-left corner. Only for windows whose system window never had a GL
// context made for it. False for child windows, windows without a system window
// and calls from other threads than the video thread.
PLATFORM_API bool PresentPixels(HWND hwnd, const uint32_t* pixels, int width, int height, int pitchPixels);
// The window region (SetWindowRgn): the union of the rectangles, in client
// coordinates; outside it the window shows nothing and takes no input. An empty
// list removes the region. Under X11 the shape goes to the X server (the Shape
// extension); on other drivers the region is only recorded. False for unknown
// windows.
PLATFORM_API bool SetWindowRegion(HWND hwnd, const std::vector<RECT>& rects);
PLATFORM_API std::vector<RECT> GetWindowRegion(HWND hwnd);

// ---- focus, activation, capture ----------------------------------------------
PLATFORM_API HWND SetFocus(HWND hwnd);
PLATFORM_API HWND GetFocus();
PLATFORM_API HWND GetActiveWindow();
// Asks the desktop once to draw attention to the window's top-level window
// (a flashing caption or task-bar entry). False for an unknown window.
PLATFORM_API bool FlashWindow(HWND hwnd);
PLATFORM_API bool SetForegroundWindow(HWND hwnd);
PLATFORM_API HWND SetCapture(HWND hwnd);
PLATFORM_API bool ReleaseCapture();
PLATFORM_API HWND GetCapture();
// Arms one WM_MOUSELEAVE for the window (TrackMouseEvent with TME_LEAVE).
PLATFORM_API bool TrackMouseLeave(HWND hwnd);

// ---- messages ----------------------------------------------------------------
// Post to the queue of the window's thread (any thread may call). A null window
// posts to the calling thread's queue.
PLATFORM_API bool PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
PLATFORM_API void PostQuitMessage(int exitCode);
// Calls the window procedure directly on the owning thread; from another thread
// the call waits until the owning thread handles it in its next Peek/Get/Wait.
PLATFORM_API LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
PLATFORM_API bool PeekMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags);
// Blocks until a message arrives; false for WM_QUIT (whose wParam is the exit code).
PLATFORM_API bool GetMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax);
// For key-down messages of keys that produce no text input of their own (Return,
// Backspace, Tab, Escape) posts the WM_CHAR the Windows translation would.
PLATFORM_API bool TranslateMessage(const MSG* msg);
PLATFORM_API LRESULT DispatchMessage(const MSG* msg);
// Removes every message of the given number from the calling thread's queue.
PLATFORM_API int RemovePendingMessages(UINT message);

// ---- the tick ------------------------------------------------------------------
// An auto-reset periodic timer (the waitable timer of the main loop): it becomes
// signalled every period; a wait that finds it signalled resets it, so ticks
// missed during a long frame collapse into one.
class PLATFORM_API WaitableTimer {
public:
    WaitableTimer();
    ~WaitableTimer();
    WaitableTimer(const WaitableTimer&) = delete;
    WaitableTimer& operator=(const WaitableTimer&) = delete;
    // firstDueMs 0 signals at once; then every periodMs.
    bool Arm(uint32_t firstDueMs, uint32_t periodMs);
    void Cancel();
    bool IsArmed() const;
    // Takes the signal if due; the next due time moves on by whole periods.
    bool TakeIfDue();
    // Milliseconds until the next signal (0 when due; UINT32_MAX when not armed).
    uint32_t MillisecondsUntilDue() const;

private:
    struct State;
    State* m_state;
};

constexpr DWORD WAIT_OBJECT_0 = 0;
constexpr DWORD WAIT_TIMEOUT = 258;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;
constexpr DWORD INFINITE = 0xFFFFFFFF;

// Waits until the timer is due (answers WAIT_OBJECT_0 and takes the signal), a
// message or input is waiting for the calling thread (answers WAIT_OBJECT_0 + 1),
// or the time-out passes (WAIT_TIMEOUT). The timer has priority when both hold.
// A null timer waits for messages only.
PLATFORM_API DWORD MsgWaitForTimer(WaitableTimer* timer, DWORD timeoutMs);

// ---- Win32 timers (WM_TIMER) ---------------------------------------------------
// Due timers produce WM_TIMER in the owning thread's queue when nothing else is
// waiting, one at a time per timer (they do not pile up). With a procedure, the
// message's lParam carries it and DispatchMessage calls it instead of the window.
PLATFORM_API uintptr_t SetTimer(HWND hwnd, uintptr_t id, UINT elapseMs, TIMERPROC proc);
PLATFORM_API bool KillTimer(HWND hwnd, uintptr_t id);

// ---- keyboard and mouse state ----------------------------------------------------
PLATFORM_API int16_t GetKeyState(int virtualKey);      // high bit: down; low bit: toggled
PLATFORM_API int16_t GetAsyncKeyState(int virtualKey); // high bit: down now
PLATFORM_API bool GetKeyboardState(BYTE state[256]);
// The character a key produces with the given keyboard state (US layout), 0 for none.
PLATFORM_API char16_t KeyToChar(int virtualKey, const BYTE state[256]);
PLATFORM_API bool GetCursorPos(POINT* point); // screen coordinates

// ---- cursors, icons, caret -------------------------------------------------------
PLATFORM_API HCURSOR LoadCursorFromFile(const std::string& path); // .cur and .ani first frame
PLATFORM_API HCURSOR LoadArrowCursor();
PLATFORM_API HCURSOR SetCursor(HCURSOR cursor); // answers the previous one
PLATFORM_API void DestroyCursor(HCURSOR cursor);
// An icon from 32-bit pixels (0xAARRGGBB, rows top to bottom).
PLATFORM_API HICON CreateIconFromPixels(int width, int height, const uint32_t* pixels);
PLATFORM_API HICON LoadIconFromFile(const std::string& path); // .ico, .bmp or .png
PLATFORM_API HICON LoadDefaultIcon();
PLATFORM_API void DestroyIcon(HICON icon);
// The icon's size and pixels (0xAARRGGBB, rows top to bottom); false for an
// unknown handle.
PLATFORM_API bool GetIconImage(HICON icon, int& width, int& height, std::vector<uint32_t>& pixels);
PLATFORM_API bool CreateCaret(HWND hwnd, int width, int height);
// Moves the caret (client coordinates of its window). The input method places
// its candidate window at the caret, as on the system: the caret's rectangle
// becomes the text input rectangle of its top-level window.
PLATFORM_API bool SetCaretPos(int x, int y);
PLATFORM_API bool DestroyCaret();
PLATFORM_API bool GetCaretPos(POINT* point);

// ---- text input (keyboard text and the input method) --------------------------------
// Whether a top-level window takes text input: typed characters and the text an
// input method composes (Chinese and the like), which arrive as WM_CHAR, one
// message per UTF-16 unit (a surrogate pair as two messages in a row). On by
// default; a program turns it off while none of its text fields has the focus,
// so that the input method stays out of the way of its keys. While it is off the
// window receives no text input (keys that make control characters still get
// their WM_CHAR from TranslateMessage). Kept per top-level window (a child
// window names its top-level window) and given to the system while that window
// is active. False for an unknown window.
PLATFORM_API bool SetTextInput(HWND hwnd, bool on);
PLATFORM_API bool IsTextInputOn(HWND hwnd);
// The rectangle at which the input method shows its candidate window, in
// client coordinates of the top-level window: the caret's, as SetCaretPos last
// placed it. False when the caret was never placed in that window.
PLATFORM_API bool GetTextInputRect(HWND hwnd, RECT* rect);

// ---- clipboard ---------------------------------------------------------------------
PLATFORM_API bool SetClipboardText(WStringView text);
PLATFORM_API WString GetClipboardText();

// ---- message box -----------------------------------------------------------------
// SDL's message box; without a display the text goes to standard error and the
// answer is IDOK (or IDNO for yes/no boxes).
PLATFORM_API int MessageBox(HWND owner, const char16_t* text, const char16_t* caption, UINT type);

// ---- scale -------------------------------------------------------------------------
// Large screens: every window shows each of its pixels as scale × scale pixels
// of the display, while the program's coordinates (window rectangles, client
// and screen points, mouse messages, the screen's size) stay as at scale 1.
// The nearest whole or half step from 1 to 4 (1 for what is not a number
// above 0).
PLATFORM_API double ScaleStep(double scale);
// Sets the scale of the windows (a step as above); false while windows are
// open, which keep the scale they were made with.
PLATFORM_API bool SetWindowScale(double scale);
PLATFORM_API double GetWindowScale();
// The step the display's density asks for (96 dots an inch a step); 1 where
// the display reports none.
PLATFORM_API double DisplayScale();

// ---- tray ------------------------------------------------------------------------
// Notification-area icon: a StatusNotifierItem on the session bus, registered
// with the desktop's StatusNotifierWatcher. TrayAdd is false where there is no
// session bus or no watcher on it (a desktop without a tray). What the user
// does with the icon is posted to the window as the callback message with the
// mouse message in the low word of lParam: a click (activation) as
// WM_LBUTTONDBLCLK, a request for the context menu as WM_RBUTTONDOWN. The tip
// changes at once; the icon shows the icon's pixels.
PLATFORM_API bool TrayAdd(HWND hwnd, UINT callbackMessage, HICON icon, WStringView tip);
PLATFORM_API bool TrayModifyTip(HWND hwnd, WStringView tip);
// The icon's menu, which the desktop shows itself: each item's id is posted to
// the window as WM_COMMAND when chosen; id 0 is a separator. It may be set
// before the icon is added and is kept for the window; false while the window
// shows no icon.
struct MenuItem {
    UINT id = 0;
    WString text;
};
PLATFORM_API bool TraySetMenu(HWND hwnd, const std::vector<MenuItem>& items);
PLATFORM_API bool TrayDelete(HWND hwnd);

// ---- synthetic input ---------------------------------------------------------------
// Feeds input through the same translation path as the system's events, for tests
// and for automation (demo runs without a display). Coordinates are client
// coordinates of the window.
PLATFORM_API void InjectKey(HWND hwnd, int virtualKey, bool down);
PLATFORM_API void InjectText(HWND hwnd, WStringView text);
// button: 0 left, 1 right, 2 middle; clicks 2 for the second press of a double-click.
PLATFORM_API void InjectMouseButton(HWND hwnd, int button, bool down, int x, int y, int clicks = 1);
PLATFORM_API void InjectMouseMove(HWND hwnd, int x, int y);
PLATFORM_API void InjectMouseWheel(HWND hwnd, int notches, int x, int y);
PLATFORM_API void InjectMouseLeave(HWND hwnd);
PLATFORM_API void InjectFocus(HWND hwnd, bool gained);
PLATFORM_API void InjectClose(HWND hwnd);

} // namespace platform
