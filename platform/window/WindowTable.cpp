// The window table: classes, creation and destruction, the default window
// procedure, visibility, geometry, styles, focus, activation and capture.

#include <algorithm>
#include <climits>
#include <optional>

#include "WindowState.h"
#include "platform/Os.h"

namespace platform::win {

// The caller holds G().mutex: the table is read here without locking. The returned shared_ptr
// keeps the record's memory valid even after FreeWindow takes the window out of the table, so a
// non-null result says the window existed at the lookup, not that it still does.
std::shared_ptr<WindowRecord> FindLocked(HWND hwnd) {
    if (!hwnd)
        return nullptr;
    auto& windows = G().windows;
    auto it = windows.find(Key(hwnd));
    return it == windows.end() ? nullptr : it->second;
}

// Takes G().mutex itself, so code that already holds it must use FindLocked; std::mutex is not
// recursive and a second lock on the same thread would not return. Once this returns, another
// thread may change the record, so its mutable fields are read under a new lock.
std::shared_ptr<WindowRecord> Find(HWND hwnd) {
    std::lock_guard<std::mutex> lock(G().mutex);
    return FindLocked(hwnd);
}

// Climbs the parent links and ignores ownerWindow, so an owned popup is its own top-level window.
// If a parent is no longer in the table, the climb ends at the last record found. A null or
// unknown handle gives null.
HWND TopLevelLocked(HWND hwnd) {
    auto w = FindLocked(hwnd);
    while (w && w->parent) {
        auto parent = FindLocked(w->parent);
        if (!parent)
            break;
        w = parent;
    }
    return w ? w->handle : nullptr;
}

// Searches upwards from hwnd, so the cost is the depth of the window and not the size of the
// subtree. A null or unknown hwnd is in no subtree.
bool IsInSubtreeLocked(HWND root, HWND hwnd) {
    for (auto w = FindLocked(hwnd); w; w = FindLocked(w->parent))
        if (w->handle == root)
            return true;
    return false;
}

// Child rectangles are relative to their parent, so the origins add up along the chain: a child at
// (10, 20) in a top-level window at (100, 50) starts at screen position (110, 70).
POINT ClientOriginLocked(const WindowRecord& w) {
    POINT origin{w.rect.left, w.rect.top};
    for (auto parent = FindLocked(w.parent); parent; parent = FindLocked(parent->parent)) {
        origin.x += parent->rect.left;
        origin.y += parent->rect.top;
    }
    return origin;
}

// The new state is written in one locked step and the messages go out after the lock is released,
// because their handlers may call functions that take the same mutex. Handlers therefore already
// see the new active window and focus. If topLevel is active already, nothing happens and
// focusTarget is ignored; SetFocus relies on this and moves the focus itself in that case.
void ChangeActivation(HWND topLevel, Delivery how, HWND focusTarget) {
    Global& g = G();
    HWND oldActive, oldFocus, newFocus;
    bool wasAppActive, oldMinimized = false, newMinimized = false;
    {
        std::lock_guard<std::mutex> lock(g.mutex);
        if (topLevel && !FindLocked(topLevel))
            return;
        if (g.active == topLevel)
            return;
        oldActive = g.active;
        oldFocus = g.focus;
        if (auto old = FindLocked(oldActive))
            oldMinimized = old->minimized;
        if (auto now = FindLocked(topLevel))
            newMinimized = now->minimized;
        g.active = topLevel;
        wasAppActive = g.appActive;
        g.appActive = topLevel != nullptr;
        // The requested target comes first, then the present focus if it already lies in the new
        // window, and last the top-level window itself. A focusTarget outside topLevel is passed
        // over without an error.
        if (!topLevel)
            newFocus = nullptr;
        else if (focusTarget && IsInSubtreeLocked(topLevel, focusTarget))
            newFocus = focusTarget;
        else if (oldFocus && IsInSubtreeLocked(topLevel, oldFocus))
            newFocus = oldFocus;
        else
            newFocus = topLevel;
        g.focus = newFocus;
    }
    // Switching from window A, whose child C has the focus, to window B delivers WM_ACTIVATE to A,
    // WM_KILLFOCUS to C, then WM_ACTIVATE and WM_SETFOCUS to B. WM_ACTIVATEAPP is left out there,
    // since it marks the change between some active window and none.
    if (oldActive) {
        Deliver(how, oldActive, WM_ACTIVATE,
                MAKEWPARAM(static_cast<uint16_t>(WA_INACTIVE), oldMinimized ? 1 : 0),
                reinterpret_cast<LPARAM>(topLevel));
        if (wasAppActive && !topLevel)
            Deliver(how, oldActive, WM_ACTIVATEAPP, 0, 0);
    }
    if (oldFocus && oldFocus != newFocus)
        Deliver(how, oldFocus, WM_KILLFOCUS, reinterpret_cast<WPARAM>(newFocus), 0);
    if (topLevel) {
        if (!wasAppActive)
            Deliver(how, topLevel, WM_ACTIVATEAPP, 1, 0);
        Deliver(how, topLevel, WM_ACTIVATE,
                MAKEWPARAM(static_cast<uint16_t>(WA_ACTIVE), newMinimized ? 1 : 0),
                reinterpret_cast<LPARAM>(oldActive));
        if (newFocus != oldFocus)
            Deliver(how, newFocus, WM_SETFOCUS, reinterpret_cast<WPARAM>(oldFocus), 0);
    }
    ApplyTextInput();
}

namespace {

// In Win32 WS_CAPTION combines two bits, WS_BORDER and WS_DLGFRAME. The whole mask is compared, so
// that a window with just a border does not count as captioned.
bool HasCaption(DWORD style) {
    return (style & WS_CAPTION) == WS_CAPTION;
}

// The system window behind a record, for calls made on the video thread (the
// only thread that may touch it); null elsewhere.
SDL_Window* SystemWindow(const WindowRecord& w) {
    return IsVideoThread() ? w.sdl : nullptr;
}

// Packs the width into the low word and the height into the high word, so 800 by 600 arrives as
// 800 and 600. Each value keeps its low 16 bits.
LPARAM SizeParam(const RECT& r) {
    return MAKELPARAM(static_cast<uint16_t>(r.right - r.left), static_cast<uint16_t>(r.bottom - r.top));
}

// Needs G().mutex held. Names that differ in ASCII case alone are the same class, which makes
// RegisterClass refuse "MAIN" once "Main" exists.
std::shared_ptr<const WindowClassRecord> FindClassLocked(const char16_t* name) {
    if (!name)
        return nullptr;
    WStringView wanted(name);
    for (auto& cls : G().classes)
        if (EqualsNoCaseAscii(WStringView(cls->name), wanted))
            return cls;
    return nullptr;
}

void ApplyIconToSdl(SDL_Window* sdl, HICON icon) {
    if (!sdl || !icon)
        return;
    // The surface belongs to this function once it is created, so it is freed here after SDL has
    // taken the icon. An icon that yields no surface leaves the window's present icon as it is.
    if (SDL_Surface* surface = CreateSurfaceFromIcon(icon)) {
        SDL_SetWindowIcon(sdl, surface);
        SDL_FreeSurface(surface);
    }
}

// Makes a hidden window visible (no activation).
void Reveal(const std::shared_ptr<WindowRecord>& w) {
    {
        // The flag is tested and set in one locked step, so repeated calls send a single
        // WM_SHOWWINDOW and a handler that asks already finds the window's own flag set.
        std::lock_guard<std::mutex> lock(G().mutex);
        if (w->visible)
            return;
        w->visible = true;
    }
    if (SDL_Window* sdl = SystemWindow(*w))
        SDL_ShowWindow(sdl);
    SendMessage(w->handle, WM_SHOWWINDOW, 1, 0);
    RequestPaint(w->handle);
}

// Looks the window up again by handle, because a handler run earlier in the same operation may
// have destroyed it. A minimised window reports size 0 while its record keeps the normal
// rectangle.
void SendSize(HWND hwnd, WPARAM kind) {
    RECT r{};
    {
        std::lock_guard<std::mutex> lock(G().mutex);
        auto w = FindLocked(hwnd);
        if (!w)
            return;
        r = w->rect;
    }
    SendMessage(hwnd, WM_SIZE, kind, kind == SIZE_MINIMIZED ? 0 : SizeParam(r));
}

// Moves a window to a placement (a maximised flag left empty stays as it is):
// the flags change under the lock, and only a real change reaches the system
// window and sends WM_SIZE of the given kind.
void Place(const std::shared_ptr<WindowRecord>& w, bool minimized, std::optional<bool> maximized,
           void (*apply)(SDL_Window*), WPARAM sizeKind) {
    bool changed;
    {
        std::lock_guard<std::mutex> lock(G().mutex);
        // Minimising passes an empty value, so a maximised window then carries both flags.
        // SW_RESTORE clears both, and SW_MAXIMIZE clears just the minimised one.
        bool nowMaximized = maximized.value_or(w->maximized);
        changed = w->minimized != minimized || w->maximized != nowMaximized;
        w->minimized = minimized;
        w->maximized = nowMaximized;
    }
    if (changed) {
        if (SDL_Window* sdl = SystemWindow(*w))
            apply(sdl);
        SendSize(w->handle, sizeKind);
    }
}

// Pass one of destruction: WM_DESTROY to the window, then to its children (they
// still exist while the parent handles it).
void SendDestroy(HWND hwnd) {
    // The list is copied because the handlers run without the lock and may add or remove children
    // while the loop goes on.
    std::vector<HWND> children;
    {
        std::lock_guard<std::mutex> lock(G().mutex);
        auto w = FindLocked(hwnd);
        if (!w)
            return;
        children = w->children;
    }
    SendMessage(hwnd, WM_DESTROY, 0, 0);
    for (HWND child : children)
        SendDestroy(child);
}

// Pass two: children are freed first, each with WM_NCDESTROY as its last message.
void FreeWindow(HWND hwnd) {
    // A copy is needed here too: each child takes itself out of the parent's live list as it is
    // freed, which would invalidate an iteration over that list.
    std::vector<HWND> children;
    {
        std::lock_guard<std::mutex> lock(G().mutex);
        auto w = FindLocked(hwnd);
        if (!w)
            return;
        children = w->children;
    }
    for (HWND child : children)
        FreeWindow(child);
    // Sent while the record is still in the table, so the handler can still reach the window's
    // user data and procedure.
    SendMessage(hwnd, WM_NCDESTROY, 0, 0);
    std::shared_ptr<WindowRecord> w;
    {
        Global& g = G();
        std::lock_guard<std::mutex> lock(g.mutex);
        // Looked up afresh because the lock was not held during the handler. The local pointer
        // then keeps the record alive past the erase, for the queue and SDL steps below.
        w = FindLocked(hwnd);
        if (!w)
            return;
        g.windows.erase(Key(hwnd));
        if (w->sdlId)
            g.bySdlId.erase(w->sdlId);
        if (auto parent = FindLocked(w->parent))
            parent->children.erase(std::remove(parent->children.begin(), parent->children.end(), hwnd),
                                   parent->children.end());
        // Every global handle that names this window is cleared in the same locked step that
        // removes it, so no other thread can read a focus, active or capture window that has just
        // left the table.
        if (g.focus == hwnd)
            g.focus = nullptr;
        if (g.active == hwnd)
            g.active = nullptr;
        if (g.capture == hwnd)
            g.capture = nullptr;
        if (g.mouseWindow == hwnd)
            g.mouseWindow = nullptr;
        if (g.caretWindow == hwnd)
            g.caretWindow = nullptr;
    }
    // Done after the global lock is released, as the queue is a separate object with a mutex of
    // its own. It drops the window's timers and paint requests, which would otherwise outlive it.
    RemoveWindowFromQueue(*w->owner, hwnd);
    if (SDL_Window* sdl = SystemWindow(*w)) {
        SDL_DestroyWindow(sdl);
        w->sdl = nullptr;
    }
}

} // namespace
} // namespace platform::win

namespace platform {

using namespace win;

// Fails for a missing or empty name and for a name already registered. The check and the insertion
// share one lock, so two threads cannot both register the same name.
bool RegisterClass(const WNDCLASS& wc) {
    if (!wc.className || !*wc.className)
        return false;
    Global& g = G();
    std::lock_guard<std::mutex> lock(g.mutex);
    if (FindClassLocked(wc.className))
        return false;
    auto cls = std::make_shared<WindowClassRecord>();
    cls->style = wc.style;
    cls->proc = wc.lpfnWndProc;
    cls->icon = wc.hIcon;
    cls->iconSmall = wc.hIconSm;
    cls->cursor = wc.hCursor;
    cls->background = wc.background;
    cls->name = wc.className;
    g.classes.push_back(std::move(cls));
    return true;
}

bool UnregisterClass(const char16_t* className) {
    Global& g = G();
    std::lock_guard<std::mutex> lock(g.mutex);
    auto cls = FindClassLocked(className);
    if (!cls)
        return false;
    // A class stays while windows of it exist, as on the system.
    for (auto& [key, w] : g.windows)
        if (w->cls == cls)
            return false;
    // The search always finds an entry: cls came from this same vector and the lock has been held
    // since. Windows keep their class through a shared_ptr, so the check above compares pointers
    // and not names.
    g.classes.erase(std::find(g.classes.begin(), g.classes.end(), cls));
    return true;
}

// The record is built privately, given its SDL window if it needs one, and only then put in the
// table. After that come WM_CREATE, WM_SIZE, WM_MOVE and, with WS_VISIBLE, the showing. Handlers
// run at each of those steps and may destroy the window, hence the repeated IsWindow checks.
HWND CreateWindowEx(DWORD exStyle, const char16_t* className, const char16_t* title, DWORD style, int x,
                    int y, int width, int height, HWND parent, void* createParam) {
    if (!InitWindowing())
        return nullptr;
    Global& g = G();
    auto w = std::make_shared<WindowRecord>();
    bool child = (style & WS_CHILD) != 0;
    {
        std::lock_guard<std::mutex> lock(g.mutex);
        w->cls = FindClassLocked(className);
        if (!w->cls)
            return nullptr;
        if (parent && !FindLocked(parent))
            return nullptr;
        if (child && !parent)
            return nullptr;
        // Handles are a counter times four: 4, 8, 12 and so on. The counter starts at 1, so no
        // handle is null, and it is not wound back when creation fails or a window dies, so an old
        // handle does not come to mean a new window.
        w->handle = reinterpret_cast<HWND>(g.nextHandle++ << 2);
    }
    w->owner = CurrentQueue();
    w->proc = w->cls->proc;
    // Overlapped windows always carry a caption, as the system gives them one.
    if (!child && !(style & WS_POPUP))
        style |= WS_CAPTION;
    // Visibility, minimised and maximised live in the record's own flags, and GetWindowLong adds
    // the bits back. The local style keeps them, because CREATESTRUCT and the ShowWindow choice at
    // the end still need them.
    w->style = style & ~(WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE);
    w->exStyle = exStyle;
    if (child)
        w->parent = parent;
    else
        w->ownerWindow = parent;
    // A negative size counts as zero: x = 10 with width = -5 gives left and right both 10.
    w->rect = RECT{x, y, x + std::max(width, 0), y + std::max(height, 0)};
    w->title = title ? WString(title) : WString();
    w->iconBig = w->cls->icon;
    w->iconSmall = w->cls->iconSmall;

    // Top-level windows of the video thread are system windows; child windows and
    // windows of other threads are records of their own (messages and geometry).
    if (!child && IsVideoThread()) {
        // Created hidden whatever the style says, so nothing appears before WM_CREATE has been
        // handled. Reveal shows it later.
        Uint32 flags = SDL_WINDOW_HIDDEN;
        if (!HasCaption(w->style))
            flags |= SDL_WINDOW_BORDERLESS;
        if (w->style & WS_THICKFRAME)
            flags |= SDL_WINDOW_RESIZABLE;
        if (exStyle & WS_EX_TOPMOST)
            flags |= SDL_WINDOW_ALWAYS_ON_TOP;
        if (exStyle & WS_EX_TOOLWINDOW)
            flags |= SDL_WINDOW_SKIP_TASKBAR;
        std::string utf8 = WideToUtf8(w->title);
        // The SDL window is at least one system pixel each way, though the record may hold zero.
        // At a scale of 1.5 a width of 200 becomes 300 display pixels.
        int cx = ToDisplay(std::max(width, 1)), cy = ToDisplay(std::max(height, 1));
        int sx = ToDisplay(x), sy = ToDisplay(y);
        w->sdl = SDL_CreateWindow(utf8.c_str(), sx, sy, cx, cy, flags | SDL_WINDOW_OPENGL);
        if (!w->sdl) // no GL on this display: the window still works, drawing does not
            w->sdl = SDL_CreateWindow(utf8.c_str(), sx, sy, cx, cy, flags);
        if (!w->sdl) {
            DebugOutput(std::string("platform: cannot create a window: ") + SDL_GetError() + "\n");
            return nullptr;
        }
        w->sdlId = SDL_GetWindowID(w->sdl);
        ApplyIconToSdl(w->sdl, w->iconBig ? w->iconBig : w->iconSmall);
    }
    HWND hwnd = w->handle;
    {
        std::lock_guard<std::mutex> lock(g.mutex);
        // Entered in the table after the SDL window exists, so a failure above leaves nothing to
        // undo. From here the handle can be found, which the messages below depend on.
        g.windows[Key(hwnd)] = w;
        if (w->sdlId)
            g.bySdlId[w->sdlId] = hwnd;
        if (auto p = FindLocked(w->parent))
            p->children.push_back(hwnd);
    }

    CREATESTRUCT cs;
    cs.lpCreateParams = createParam;
    cs.hwndParent = parent;
    cs.x = x;
    cs.y = y;
    cs.cx = width;
    cs.cy = height;
    cs.style = style;
    cs.exStyle = exStyle;
    cs.name = title;
    cs.className = className;
    // A result of -1 refuses the creation. By then the window is a full one, so it goes through
    // DestroyWindow and its procedure gets WM_DESTROY and WM_NCDESTROY as well.
    if (SendMessage(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow(hwnd);
        return nullptr;
    }
    if (!IsWindow(hwnd))
        return nullptr;
    // The rectangle is read from the record and not from the arguments, so a handler that moved or
    // resized the window during WM_CREATE is reflected.
    SendMessage(hwnd, WM_SIZE, SIZE_RESTORED, SizeParam(w->rect));
    SendMessage(hwnd, WM_MOVE, 0, PointParam(w->rect.left, w->rect.top));
    if (style & WS_VISIBLE) {
        // If both state bits are given, minimised wins over maximised.
        int command = SW_SHOW;
        if (style & WS_MINIMIZE)
            command = SW_SHOWMINIMIZED;
        else if (style & WS_MAXIMIZE)
            command = SW_SHOWMAXIMIZED;
        ShowWindow(hwnd, command);
    }
    return IsWindow(hwnd) ? hwnd : nullptr;
}

bool DestroyWindow(HWND hwnd) {
    Global& g = G();
    std::shared_ptr<WindowRecord> w;
    bool wasActive = false, focusInside = false;
    {
        std::lock_guard<std::mutex> lock(g.mutex);
        w = FindLocked(hwnd);
        // The destroying flag makes a second call fail at once, for instance when a WM_DESTROY
        // handler calls DestroyWindow on the same window.
        if (!w || w->destroying)
            return false;
        if (w->owner != CurrentQueue())
            return false; // only the owning thread destroys a window
        // Marks the whole subtree, level by level. The list grows while it is walked, so it is
        // indexed; an iterator would be invalidated by the insertion. With the children marked
        // too, a handler cannot start a separate destruction of one of them midway.
        std::vector<HWND> pending{hwnd};
        for (size_t i = 0; i < pending.size(); ++i) {
            if (auto d = FindLocked(pending[i])) {
                d->destroying = true;
                pending.insert(pending.end(), d->children.begin(), d->children.end());
            }
        }
        wasActive = g.active == hwnd;
        focusInside = g.focus && IsInSubtreeLocked(hwnd, g.focus);
        if (g.capture && IsInSubtreeLocked(hwnd, g.capture))
            g.capture = nullptr;
    }
    // Giving up activation also clears the focus and sends WM_KILLFOCUS, so the focus is handled
    // separately just when the window was not the active one, as with a child. There it is cleared
    // before the message, and GetFocus inside the handler no longer returns the old window.
    if (wasActive) {
        ChangeActivation(nullptr, Delivery::Send);
    } else if (focusInside) {
        HWND focus;
        {
            std::lock_guard<std::mutex> lock(g.mutex);
            focus = g.focus;
            g.focus = nullptr;
        }
        SendMessage(focus, WM_KILLFOCUS, 0, 0);
    }
    if (SDL_Window* sdl = SystemWindow(*w))
        SDL_HideWindow(sdl);
    // Two full passes, in this order: every window of the tree hears WM_DESTROY from the top down
    // before FreeWindow removes the first one from the bottom up.
    SendDestroy(hwnd);
    FreeWindow(hwnd);
    return true;
}

bool IsWindow(HWND hwnd) {
    return Find(hwnd) != nullptr;
}

LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CLOSE:
        DestroyWindow(hwnd);
        return 0;
    case WM_SYSCOMMAND:
        // Win32 reserves the low four bits of a WM_SYSCOMMAND wParam for itself, so they are
        // masked off before the comparison: 0xF063 becomes 0xF060, which is SC_CLOSE.
        switch (wParam & 0xFFF0) {
        case SC_CLOSE:
            // Goes through WM_CLOSE and does not destroy directly, so the window's own procedure
            // can keep the window open by not passing WM_CLOSE on to here.
            SendMessage(hwnd, WM_CLOSE, 0, 0);
            break;
        case SC_MINIMIZE:
            ShowWindow(hwnd, SW_MINIMIZE);
            break;
        case SC_MAXIMIZE:
            ShowWindow(hwnd, SW_MAXIMIZE);
            break;
        case SC_RESTORE:
            ShowWindow(hwnd, SW_RESTORE);
            break;
        default:
            break;
        }
        return 0;
    case WM_PAINT:
        TakePaintRequest(hwnd); // painted: no further WM_PAINT until invalidated
        return 0;
    case WM_ERASEBKGND:
    case WM_NCCREATE:
        return 1;
    case WM_NCHITTEST:
        return HTCLIENT;
    default:
        return 0;
    }
}

LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return proc ? proc(hwnd, message, wParam, lParam) : 0;
}

WNDPROC GetWindowProc(HWND hwnd) {
    auto w = Find(hwnd);
    return w ? w->proc : nullptr;
}

// Returns the procedure that was replaced, so that the new one can hand messages on to it through
// CallWindowProc. Null means the window is unknown, or that it had no procedure.
WNDPROC SetWindowProc(HWND hwnd, WNDPROC proc) {
    std::lock_guard<std::mutex> lock(G().mutex);
    auto w = FindLocked(hwnd);
    if (!w)
        return nullptr;
    WNDPROC previous = w->proc;
    w->proc = proc;
    return previous;
}

void* GetWindowUserData(HWND hwnd) {
    std::lock_guard<std::mutex> lock(G().mutex);
    auto w = FindLocked(hwnd);
    return w ? w->userData : nullptr;
}

void SetWindowUserData(HWND hwnd, void* data) {
    std::lock_guard<std::mutex> lock(G().mutex);
    if (auto w = FindLocked(hwnd))
        w->userData = data;
}

// For a child this is the parent, for a top-level window the owner given at creation, which may be
// null.
HWND GetParent(HWND hwnd) {
    std::lock_guard<std::mutex> lock(G().mutex);
    auto w = FindLocked(hwnd);
    if (!w)
        return nullptr;
    return w->parent ? w->parent : w->ownerWindow;
}

// The result is the visibility before the call, not success; an unknown window also gives false.
// The record is held by shared_ptr throughout, because the messages sent below may destroy the
// window.
bool ShowWindow(HWND hwnd, int command) {
    auto w = Find(hwnd);
    if (!w)
        return false;
    Global& g = G();
    bool wasVisible, topLevel = !w->parent;
    {
        std::lock_guard<std::mutex> lock(g.mutex);
        wasVisible = w->visible;
    }
    bool activate = false;
    switch (command) {
    case SW_HIDE: {
        if (!wasVisible)
            break;
        {
            std::lock_guard<std::mutex> lock(g.mutex);
            w->visible = false;
        }
        if (SDL_Window* sdl = SystemWindow(*w))
            SDL_HideWindow(sdl);
        SendMessage(hwnd, WM_SHOWWINDOW, 0, 0);
        HWND active;
        bool focusInside;
        {
            // Read after WM_SHOWWINDOW has been handled, since the handler may have moved the
            // activation or the focus itself.
            std::lock_guard<std::mutex> lock(g.mutex);
            active = g.active;
            focusInside = g.focus && IsInSubtreeLocked(hwnd, g.focus);
        }
        // A hidden window gives up activation, and a hidden child its focus.
        if (topLevel && active == hwnd)
            ChangeActivation(nullptr, Delivery::Send);
        else if (!topLevel && focusInside)
            SetFocus(w->parent);
        break;
    }
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case 7:  // SW_SHOWMINNOACTIVE
    case 11: // SW_FORCEMINIMIZE
    {
        // A minimised window still counts as visible, so it is revealed first. A hidden window
        // thus gets WM_SHOWWINDOW before its WM_SIZE; the maximise and restore cases follow the
        // same order.
        Reveal(w);
        Place(w, true, std::nullopt, SDL_MinimizeWindow, SIZE_MINIMIZED);
        HWND active;
        {
            std::lock_guard<std::mutex> lock(g.mutex);
            active = g.active;
        }
        // SW_SHOWMINIMIZED makes the window active even though it is minimised. The other three
        // commands never activate it, and take the activation away if it had it.
        if (topLevel && command == SW_SHOWMINIMIZED)
            activate = true;
        else if (topLevel && active == hwnd)
            ChangeActivation(nullptr, Delivery::Send);
        break;
    }
    case SW_MAXIMIZE: {
        Reveal(w);
        Place(w, false, true, SDL_MaximizeWindow, SIZE_MAXIMIZED);
        activate = topLevel;
        break;
    }
    case SW_SHOWNORMAL:
    case SW_RESTORE: {
        Reveal(w);
        Place(w, false, false, SDL_RestoreWindow, SIZE_RESTORED);
        activate = topLevel;
        break;
    }
    case SW_SHOWNOACTIVATE:
    case 8: // SW_SHOWNA
        Reveal(w);
        break;
    default: // SW_SHOW, SW_SHOWDEFAULT and the rest
        Reveal(w);
        activate = topLevel;
        break;
    }
    // Handlers called above may have destroyed the window, or already made it active.
    if (activate && IsWindow(hwnd)) {
        HWND active;
        {
            std::lock_guard<std::mutex> lock(g.mutex);
            active = g.active;
        }
        if (active != hwnd)
            ChangeActivation(hwnd, Delivery::Send);
    }
    return wasVisible;
}

// Needs the flag of the window and of each of its ancestors: a child that was shown inside a
// hidden parent is not visible. GetWindowLong, by contrast, reports the window's own flag alone.
bool IsWindowVisible(HWND hwnd) {
    std::lock_guard<std::mutex> lock(G().mutex);
    auto w = FindLocked(hwnd);
    if (!w)
        return false;
    for (; w; w = FindLocked(w->parent))
        if (!w->visible)
            return false;
    return true;
}

bool IsIconic(HWND hwnd) {
    std::lock_guard<std::mutex> lock(G().mutex);
    auto w = FindLocked(hwnd);
    return w && w->minimized;
}

bool UpdateWindow(HWND hwnd) {
    if (!IsWindow(hwnd))
        return false;
    // Taking the request first removes it from the queue, so the paint happens now and is not
    // repeated later. Without a pending request nothing is sent.
    if (TakePaintRequest(hwnd))
        SendMessage(hwnd, WM_PAINT, 0, 0);
    return true;
}

bool InvalidateRect(HWND hwnd, const RECT* rect, bool erase) {
    if (!IsWindow(hwnd))
        return false;
    RequestPaint(hwnd); // the whole client area is repainted
    return true;
}

// The record's title changes on whichever thread calls; the system window's title follows only on
// the video thread. Null text gives an empty title.
bool SetWindowText(HWND hwnd, const char16_t* text) {
    auto w = Find(hwnd);
    if (!w)
        return false;
    WString title = text ? WString(text) : WString();
    {
        std::lock_guard<std::mutex> lock(G().mutex);
        w->title = title;
    }
    if (w->sdl && IsVideoThread())
        SDL_SetWindowTitle(w->sdl, WideToUtf8(title).c_str());
    return true;
}

WString GetWindowText(HWND hwnd) {
    std::lock_guard<std::mutex> lock(G().mutex);
    auto w = FindLocked(hwnd);
    return w ? w->title : WString();
}

bool SetWindowIcon(HWND hwnd, HICON icon, bool big) {
    auto w = Find(hwnd);
    if (!w)
        return false;
    HICON shown;
    {
        std::lock_guard<std::mutex> lock(G().mutex);
        (big ? w->iconBig : w->iconSmall) = icon;
        // The system window has one icon and the big one is preferred. Setting the small icon
        // while a big one exists changes the record but not what is shown, and clearing the big
        // one falls back to the small.
        shown = w->iconBig ? w->iconBig : w->iconSmall;
    }
    if (w->sdl && IsVideoThread())
        ApplyIconToSdl(w->sdl, shown);
    return true;
}

// ---- geometry --------------------------------------------------------------------

bool SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
    auto w = Find(hwnd);
    if (!w)
        return false;
    bool moved = false, sized = false;
    RECT r;
    {
        std::lock_guard<std::mutex> lock(G().mutex);
        // All geometry is worked out on this copy under the lock and written back at once. With a
        // rectangle of (0, 0, 100, 50), a call for position (10, 10) and size 200 by 50 gives (10,
        // 10, 210, 60) and counts as both moved and sized.
        r = w->rect;
        // Positions and sizes can come from scripts: the far edge must stay
        // an int, so a window placed near the limit is placed at it instead.
        auto limit = [](long long origin, long long extent) {
            // With an extent of 100, an origin of 2147483647 is placed at 2147483547, so origin
            // plus extent still fits. The inner max keeps the upper bound from falling below the
            // lower one, which std::clamp requires. With an extent of 0 this just brings a wide
            // value into the range of an int.
            return static_cast<int>(
                std::clamp<long long>(origin, INT_MIN, std::max<long long>(INT_MIN, INT_MAX - extent)));
        };
        // The edges are widened before subtracting, because the difference of two ints may not fit
        // in an int.
        const long long width = std::max<long long>(0, static_cast<long long>(r.right) - r.left);
        const long long height = std::max<long long>(0, static_cast<long long>(r.bottom) - r.top);
        if (!(flags & SWP_NOMOVE)) {
            x = limit(x, width);
            y = limit(y, height);
        }
        if (!(flags & SWP_NOMOVE) && (x != r.left || y != r.top)) {
            moved = true;
            r = RECT{x, y, limit(x + width, 0), limit(y + height, 0)};
        }
        // Measured from r.left after any move, so the new right edge cannot pass INT_MAX: a window
        // at 2147483547 can be at most 100 wide. Negative sizes become zero.
        cx = static_cast<int>(std::clamp<long long>(cx, 0, INT_MAX - static_cast<long long>(r.left)));
        cy = static_cast<int>(std::clamp<long long>(cy, 0, INT_MAX - static_cast<long long>(r.top)));
        if (!(flags & SWP_NOSIZE) && (cx != static_cast<long long>(r.right) - r.left ||
                                      cy != static_cast<long long>(r.bottom) - r.top)) {
            sized = true;
            r.right = r.left + cx;
            r.bottom = r.top + cy;
        }
        w->rect = r;
    }
    if (w->sdl && IsVideoThread()) {
        if (moved)
            SDL_SetWindowPosition(w->sdl, ToDisplay(r.left), ToDisplay(r.top));
        if (sized)
            SDL_SetWindowSize(w->sdl, ToDisplay(std::max(1, cx)), ToDisplay(std::max(1, cy)));
    }
    // Messages go out after the record and the system window have changed, so a handler that asks
    // for the rectangle gets the new one. A call that changes nothing sends neither message.
    if (moved)
        SendMessage(hwnd, WM_MOVE, 0, PointParam(r.left, r.top));
    if (sized) {
        bool maximized;
        {
            std::lock_guard<std::mutex> lock(G().mutex);
            // Read after WM_MOVE, whose handler may have changed the state.
            maximized = w->maximized;
        }
        SendMessage(hwnd, WM_SIZE, maximized ? SIZE_MAXIMIZED : SIZE_RESTORED, SizeParam(r));
        RequestPaint(hwnd);
    }
    if (flags & SWP_SHOWWINDOW)
        ShowWindow(hwnd, (flags & SWP_NOACTIVATE) ? SW_SHOWNOACTIVATE : SW_SHOW);
    else if (flags & SWP_HIDEWINDOW)
        ShowWindow(hwnd, SW_HIDE);
    return true;
}

bool MoveWindow(HWND hwnd, int x, int y, int width, int height, bool repaint) {
    if (!SetWindowPos(hwnd, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE))
        return false;
    // SetWindowPos requests a paint when the size changes, so this adds the request for a move
    // that keeps the size.
    if (repaint)
        InvalidateRect(hwnd, nullptr, true);
    return true;
}

// The result is in screen coordinates for children too. The record stores the client area, so a
// caption or frame drawn by the desktop is not included and the size equals that of GetClientRect.
bool GetWindowRect(HWND hwnd, RECT* rect) {
    std::lock_guard<std::mutex> lock(G().mutex);
    auto w = FindLocked(hwnd);
    if (!w || !rect)
        return false;
    POINT origin = ClientOriginLocked(*w);
    *rect = RECT{origin.x, origin.y, origin.x + (w->rect.right - w->rect.left),
                 origin.y + (w->rect.bottom - w->rect.top)};
    return true;
}

bool GetClientRect(HWND hwnd, RECT* rect) {
    std::lock_guard<std::mutex> lock(G().mutex);
    auto w = FindLocked(hwnd);
    if (!w || !rect)
        return false;
    *rect = RECT{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
    return true;
}

bool ClientToScreen(HWND hwnd, POINT* point) {
    std::lock_guard<std::mutex> lock(G().mutex);
    auto w = FindLocked(hwnd);
    if (!w || !point)
        return false;
    POINT origin = ClientOriginLocked(*w);
    point->x += origin.x;
    point->y += origin.y;
    return true;
}

// The inverse of ClientToScreen: with a client origin of (110, 70), the screen point (115, 75)
// becomes (5, 5). The point is changed in place, and left alone on failure.
bool ScreenToClient(HWND hwnd, POINT* point) {
    std::lock_guard<std::mutex> lock(G().mutex);
    auto w = FindLocked(hwnd);
    if (!w || !point)
        return false;
    POINT origin = ClientOriginLocked(*w);
    point->x -= origin.x;
    point->y -= origin.y;
    return true;
}

long GetWindowLong(HWND hwnd, int index) {
    std::lock_guard<std::mutex> lock(G().mutex);
    auto w = FindLocked(hwnd);
    if (!w)
        return 0;
    if (index == GWL_STYLE) {
        // The stored style has no state bits, so they are added from the flags here. This gives
        // callers the usual combined value, as of this moment.
        DWORD style = w->style;
        if (w->visible)
            style |= WS_VISIBLE;
        if (w->minimized)
            style |= WS_MINIMIZE;
        if (w->maximized)
            style |= WS_MAXIMIZE;
        return static_cast<long>(style);
    }
    if (index == GWL_EXSTYLE)
        return static_cast<long>(w->exStyle);
    return 0;
}

long SetWindowLong(HWND hwnd, int index, long value) {
    auto w = Find(hwnd);
    if (!w)
        return 0;
    // Must come before the lock below, because GetWindowLong takes the same mutex.
    long previous = GetWindowLong(hwnd, index);
    DWORD v = static_cast<DWORD>(value);
    bool captionChanged = false, topmostChanged = false;
    {
        std::lock_guard<std::mutex> lock(G().mutex);
        if (index == GWL_STYLE) {
            // Visibility and the minimised/maximised state change through
            // ShowWindow only.
            DWORD style = v & ~(WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE);
            captionChanged = HasCaption(style) != HasCaption(w->style);
            w->style = style;
        } else if (index == GWL_EXSTYLE) {
            // The XOR leaves the bits that differ, so SDL is told about the topmost state only
            // when that bit really changed.
            topmostChanged = ((v ^ w->exStyle) & WS_EX_TOPMOST) != 0;
            w->exStyle = v;
        } else {
            return 0;
        }
    }
    if (w->sdl && IsVideoThread()) {
        if (captionChanged)
            SDL_SetWindowBordered(w->sdl, HasCaption(w->style) ? SDL_TRUE : SDL_FALSE);
        if (topmostChanged)
            SDL_SetWindowAlwaysOnTop(w->sdl, (w->exStyle & WS_EX_TOPMOST) ? SDL_TRUE : SDL_FALSE);
    }
    return previous;
}

// All three rectangles share one coordinate system. A 200 by 100 window over (0, 0, 800, 600) gets
// x = 400 - 100 = 300 and y = 300 - 50 = 250, so the result is (300, 250, 500, 350). The size is
// never changed.
RECT CenterRect(const RECT& window, const RECT& over, const RECT& area) {
    int width = window.right - window.left, height = window.bottom - window.top;
    int x = (over.left + over.right) / 2 - width / 2;
    int y = (over.top + over.bottom) / 2 - height / 2;
    // Kept inside the work area: left and top edges first, then right and bottom.
    if (x < area.left)
        x = area.left;
    if (y < area.top)
        y = area.top;
    if (x + width > area.right)
        x = area.right - width;
    if (y + height > area.bottom)
        y = area.bottom - height;
    return RECT{x, y, x + width, y + height};
}

bool CenterWindow(HWND hwnd, HWND owner) {
    RECT window;
    if (!GetWindowRect(hwnd, &window))
        return false;
    if (!owner)
        owner = GetParent(hwnd);
    RECT area = GetWorkArea();
    // The work area stands in for the owner when there is none, or when it is hidden or minimised
    // and its rectangle would be no useful place to centre on.
    RECT over = area;
    if (owner && IsWindowVisible(owner) && !IsIconic(owner))
        GetWindowRect(owner, &over);
    RECT placed = CenterRect(window, over, area);
    // Child windows are placed in their parent's client coordinates.
    POINT topLeft{placed.left, placed.top};
    auto w = Find(hwnd);
    if (w && w->parent)
        ScreenToClient(w->parent, &topLeft);
    return SetWindowPos(hwnd, nullptr, topLeft.x, topLeft.y, 0, 0,
                        SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// ---- focus, activation, capture -------------------------------------------------------

HWND SetFocus(HWND hwnd) {
    // Null clears the focus and leaves the activation alone. The result is the focus before the
    // call; null can mean that nothing had it or that hwnd is unknown.
    Global& g = G();
    HWND previous, top = nullptr, active;
    {
        std::lock_guard<std::mutex> lock(g.mutex);
        previous = g.focus;
        active = g.active;
        if (hwnd) {
            if (!FindLocked(hwnd))
                return nullptr;
            top = TopLevelLocked(hwnd);
        }
    }
    // When another top-level window is active, ChangeActivation sets the focus to hwnd and
    // delivers the messages, and the comparison below then normally finds nothing left to do.
    // Within the active window the focus is moved by the code that follows.
    if (hwnd && top != active)
        ChangeActivation(top, Delivery::Send, hwnd);
    HWND current;
    {
        std::lock_guard<std::mutex> lock(g.mutex);
        current = g.focus;
        if (current == hwnd)
            return previous;
        // Set before the messages, so both handlers see the new focus through GetFocus.
        g.focus = hwnd;
    }
    if (current)
        SendMessage(current, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    if (hwnd)
        SendMessage(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(current), 0);
    return previous;
}

HWND GetFocus() {
    std::lock_guard<std::mutex> lock(G().mutex);
    return G().focus;
}

HWND GetActiveWindow() {
    std::lock_guard<std::mutex> lock(G().mutex);
    return G().active;
}

bool SetForegroundWindow(HWND hwnd) {
    auto w = Find(hwnd);
    if (!w)
        return false;
    HWND top;
    {
        // A child handle stands for its top-level window. Raising happens even if that window is
        // already active, a case in which ChangeActivation does nothing.
        std::lock_guard<std::mutex> lock(G().mutex);
        top = TopLevelLocked(hwnd);
    }
    auto topRecord = Find(top);
    if (topRecord && topRecord->sdl && IsVideoThread())
        SDL_RaiseWindow(topRecord->sdl);
    ChangeActivation(top, Delivery::Send);
    return true;
}

HWND SetCapture(HWND hwnd) {
    Global& g = G();
    HWND previous;
    {
        std::lock_guard<std::mutex> lock(g.mutex);
        // An unknown handle returns null and leaves the present capture in place, whereas a null
        // handle ends the capture and returns the window that held it.
        if (hwnd && !FindLocked(hwnd))
            return nullptr;
        previous = g.capture;
        g.capture = hwnd;
    }
    // Outside the window the pointer keeps reporting to it (where the system
    // allows; the offscreen driver has no pointer to capture).
    if (IsVideoThread() && !g.headless)
        SDL_CaptureMouse(hwnd ? SDL_TRUE : SDL_FALSE);
    return previous;
}

bool ReleaseCapture() {
    Global& g = G();
    {
        std::lock_guard<std::mutex> lock(g.mutex);
        g.capture = nullptr;
    }
    if (IsVideoThread() && !g.headless)
        SDL_CaptureMouse(SDL_FALSE);
    return true;
}

HWND GetCapture() {
    std::lock_guard<std::mutex> lock(G().mutex);
    return G().capture;
}

bool TrackMouseLeave(HWND hwnd) {
    Global& g = G();
    bool outside;
    {
        std::lock_guard<std::mutex> lock(g.mutex);
        auto w = FindLocked(hwnd);
        if (!w)
            return false;
        // Whether the pointer is inside is recorded on the top-level window, while the wish to be
        // told is stored on the window that asked.
        auto top = FindLocked(TopLevelLocked(hwnd));
        outside = !top || !top->mouseInside;
        w->trackLeave = !outside;
    }
    // Asked while the pointer is already outside: the leave comes at once.
    if (outside)
        PostMessage(hwnd, WM_MOUSELEAVE, 0, 0);
    return true;
}

bool FlashWindow(HWND hwnd) {
    std::shared_ptr<WindowRecord> w;
    {
        std::lock_guard<std::mutex> lock(G().mutex);
        // The request applies to the top-level window, as a child has no SDL window that could
        // flash.
        w = FindLocked(TopLevelLocked(hwnd));
    }
    if (!w)
        return false;
    // The desktop decides how a request for attention shows; where it has no
    // way (the offscreen driver), nothing happens.
    if (w->sdl && IsVideoThread())
        SDL_FlashWindow(w->sdl, SDL_FLASH_BRIEFLY);
    return true;
}

} // namespace platform

namespace platform::win {

// Null for an unknown handle, for child windows and for windows created off the video thread. The
// pointer still belongs to the window: FreeWindow destroys it, so callers must not keep it beyond
// the window's life.
SDL_Window* SdlWindowOf(HWND hwnd) {
    auto w = Find(hwnd);
    return w ? w->sdl : nullptr;
}

} // namespace platform::win
