#pragma once

// Internal state of the window layer: the window table, the per-thread message
// queues, focus/activation/capture and the input state. Only the window layer's
// own sources include this.

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/Window.h"

namespace platform::win {

using Clock = std::chrono::steady_clock;
int64_t NowMs();

struct WindowClassRecord {
    UINT style = 0;
    WNDPROC proc = nullptr;
    HICON icon = nullptr;
    HICON iconSmall = nullptr;
    HCURSOR cursor = nullptr;
    uint32_t background = 0;
    WString name;
};

struct ThreadQueue;

struct WindowRecord {
    HWND handle = nullptr;
    std::shared_ptr<const WindowClassRecord> cls;
    std::shared_ptr<ThreadQueue> owner; // the queue of the thread that created it
    WNDPROC proc = nullptr;
    void* userData = nullptr;
    DWORD style = 0; // without the state bits WS_VISIBLE, WS_MINIMIZE, WS_MAXIMIZE
    DWORD exStyle = 0;
    HWND parent = nullptr;      // child windows: the parent
    HWND ownerWindow = nullptr; // top-level windows: the owner given at creation
    std::vector<HWND> children;
    SDL_Window* sdl = nullptr;
    uint32_t sdlId = 0;
    // Top-level windows: the client area in screen coordinates. Child windows:
    // relative to the parent's client area.
    RECT rect{};
    WString title;
    bool visible = false;
    bool minimized = false;
    bool maximized = false;
    bool destroying = false;
    bool trackLeave = false;
    bool mouseInside = false;
    HICON iconBig = nullptr;
    HICON iconSmall = nullptr;
    std::vector<RECT> region; // SetWindowRegion's rectangles; empty: none
    // Top-level windows: text input (SetTextInput) and where the input method
    // shows its candidates (the caret's rectangle, client coordinates).
    bool textInputOff = false;
    bool hasTextInputRect = false;
    RECT textInputRect{};
};

// A SendMessage from another thread, waiting for the owner to handle it.
struct SentMessage {
    HWND hwnd = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    LRESULT result = 0;
    bool done = false; // guarded by the sender's queue mutex
    std::shared_ptr<ThreadQueue> sender;
};

struct Win32Timer {
    HWND hwnd = nullptr;
    uintptr_t id = 0;
    UINT elapse = 0;
    TIMERPROC proc = nullptr;
    int64_t due = 0;
};

struct ThreadQueue {
    std::mutex mutex;
    std::condition_variable cv;
    std::deque<MSG> posted;
    std::deque<std::shared_ptr<SentMessage>> sent;
    std::vector<HWND> paint; // windows waiting for WM_PAINT
    std::vector<Win32Timer> timers;
    bool quitPosted = false;
    int quitCode = 0;
    bool alive = true;
    std::thread::id thread;
    // Set while the thread waits inside SDL for events; posters then push an
    // SDL user event to wake it.
    std::atomic<bool> waitingInSdl{false};
    std::atomic<bool> wakePending{false};
};

struct IconRecord {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels; // 0xAARRGGBB, rows top to bottom
};

struct CursorRecord {
    SDL_Cursor* cursor = nullptr;
    bool arrow = false;
};

struct Global {
    std::mutex mutex; // guards everything below except the video fields
    std::unordered_map<uintptr_t, std::shared_ptr<WindowRecord>> windows;
    std::unordered_map<uint32_t, HWND> bySdlId;
    std::vector<std::shared_ptr<WindowClassRecord>> classes;
    uintptr_t nextHandle = 1;

    HWND focus = nullptr;
    HWND active = nullptr;
    HWND capture = nullptr;
    bool appActive = false;

    // Input state, kept from the events as they are translated.
    BYTE keys[256] = {};
    POINT mouseScreen{};
    HWND mouseWindow = nullptr; // the top-level window the pointer was last seen in

    // Caret (state only) and tray data.
    HWND caretWindow = nullptr;
    int caretWidth = 0, caretHeight = 0, caretX = 0, caretY = 0;

    // Video: initialised once on the thread that becomes the video thread.
    std::mutex videoMutex;
    std::atomic<bool> videoReady{false};
    std::thread::id videoThread;
    uint32_t wakeEvent = 0;
    bool headless = false; // offscreen or dummy driver: no real display
    bool glLoaded = false;

    // The windows' scale: the system's coordinates (window rectangles, client
    // and screen points, every message) stay as the program sees them, and
    // each of its pixels is `scale` pixels of the display. Set before the
    // first window.
    std::atomic<double> scale{1.0};
};

Global& G();

// ---- scale ----------------------------------------------------------------------------
// From the system's coordinates to the display's, and back (rounded down, so
// that a display pixel belongs to the system pixel it shows).
inline int ToDisplay(int v) {
    return static_cast<int>(std::lround(v * G().scale.load()));
}
inline int FromDisplay(int v) {
    return static_cast<int>(std::floor(v / G().scale.load()));
}
// A system event in the display's coordinates taken to the system's.
void EventFromDisplay(SDL_Event& event);

// ---- handles --------------------------------------------------------------------
inline uintptr_t Key(HWND h) {
    return reinterpret_cast<uintptr_t>(h);
}
// A point as the lParam of a mouse or move message.
inline LPARAM PointParam(int x, int y) {
    return MAKELPARAM(static_cast<uint16_t>(x), static_cast<uint16_t>(y));
}
std::shared_ptr<WindowRecord> FindLocked(HWND hwnd);
std::shared_ptr<WindowRecord> Find(HWND hwnd);
HWND TopLevelLocked(HWND hwnd);
bool IsInSubtreeLocked(HWND root, HWND hwnd);    // hwnd is root or one of its descendants
POINT ClientOriginLocked(const WindowRecord& w); // screen position of the client area

// ---- video --------------------------------------------------------------------------
bool EnsureVideo();
bool IsVideoThread();
void PumpSdlEvents(); // video thread only: translates every pending SDL event
void TranslateSdlEvent(const SDL_Event& event);

// ---- queues ---------------------------------------------------------------------------
std::shared_ptr<ThreadQueue> CurrentQueue();
// Appends (or, for keyboard translation, prepends) a message and wakes the owner.
// Consecutive mouse moves to one window are merged, as the system does.
void PostToQueue(ThreadQueue& q, const MSG& msg, bool front = false);
void WakeQueue(ThreadQueue& q);
LRESULT CallProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
void RemoveWindowFromQueue(ThreadQueue& q, HWND hwnd); // timers and paint requests

// Delivery of the messages that input and state changes produce: posted when
// they come from system events, sent when a call of the program causes them.
enum class Delivery { Post, Send };
void Deliver(Delivery how, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// ---- activation and window state ----------------------------------------------------
// Makes `topLevel` the active window (null: none) and moves the focus into it
// (to `focusTarget` when that lies inside it), delivering WM_ACTIVATE,
// WM_ACTIVATEAPP, WM_KILLFOCUS and WM_SETFOCUS as the system orders them.
void ChangeActivation(HWND topLevel, Delivery how, HWND focusTarget = nullptr);
// Gives the system the active window's text input state and rectangle (video
// thread only; elsewhere nothing happens).
void ApplyTextInput();
// Paint requests: WM_PAINT is made when the queue is otherwise empty.
void RequestPaint(HWND hwnd);
bool TakePaintRequest(HWND hwnd);

// ---- input --------------------------------------------------------------------------
void ResetInputState();

// ---- icons and cursors ----------------------------------------------------------------
// A surface with the icon's pixels (caller frees it); null for an unknown icon.
SDL_Surface* CreateSurfaceFromIcon(HICON icon);
// Forgets the SDL cursors when the video layer shuts down (SDL frees them).
void ReleaseSdlCursors();

} // namespace platform::win
