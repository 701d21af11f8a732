// Posting, sending, retrieving and dispatching messages; the tick timer and the
// wait for it; Win32 timers.

#include <algorithm>
#include <climits>

#include "WindowState.h"
#include "platform/Os.h"

namespace platform::win {
namespace {

// The result goes in under the sender's queue mutex because SendMessage checks done and sleeps
// under that same mutex, on that queue's cv. A change made between its check and its wait
// therefore cannot go unnoticed.
void Complete(SentMessage& sent, LRESULT result) {
    {
        std::lock_guard<std::mutex> lock(sent.sender->mutex);
        sent.result = result;
        sent.done = true;
    }
    sent.sender->cv.notify_all();
}

// Handles the messages other threads sent to this thread's windows.
void ProcessSent(ThreadQueue& q) {
    for (;;) {
        std::shared_ptr<SentMessage> sent;
        {
            std::lock_guard<std::mutex> lock(q.mutex);
            if (q.sent.empty())
                return;
            sent = q.sent.front();
            q.sent.pop_front();
        }
        // The call is already off the list and no lock is held here, so the procedure may itself
        // send, post or set timers. A nested ProcessSent started by it carries on with the next
        // entry instead of repeating this one.
        Complete(*sent, CallProc(sent->hwnd, sent->message, sent->wParam, sent->lParam));
    }
}

bool TimerDueLocked(const ThreadQueue& q, int64_t now) {
    return std::any_of(q.timers.begin(), q.timers.end(), [now](const Win32Timer& t) { return t.due <= now; });
}

// INT64_MAX stands for "no timers"; callers test for it before subtracting the current time.
int64_t NextTimerDueLocked(const ThreadQueue& q) {
    int64_t next = INT64_MAX;
    for (const Win32Timer& t : q.timers)
        next = std::min(next, t.due);
    return next;
}

// Something that a Peek would return (or a sent message to handle).
bool HasWorkLocked(const ThreadQueue& q) {
    // Timers are left out on purpose: callers of WaitForWork shorten the wait to the next due time
    // instead.
    return !q.posted.empty() || !q.sent.empty() || q.quitPosted || !q.paint.empty();
}

bool HasMessagesLocked(const ThreadQueue& q, int64_t now) {
    return !q.posted.empty() || q.quitPosted || !q.paint.empty() || TimerDueLocked(q, now);
}

// Blocks until work may have arrived for the queue, or the time passes. The
// video thread waits inside SDL so that system input wakes it too.
void WaitForWork(ThreadQueue& q, int64_t ms) {
    if (ms <= 0)
        return;
    // A wait lasts at most one second. Callers loop and work out the remaining time again, so an
    // early return costs them one extra pass.
    ms = std::min<int64_t>(ms, 1000);
    if (IsVideoThread()) {
        // Set before the queue is checked, so work that arrives after the check finds the flag
        // already up while this thread enters the SDL wait.
        q.waitingInSdl.store(true);
        bool work;
        {
            std::lock_guard<std::mutex> lock(q.mutex);
            work = HasWorkLocked(q);
        }
        if (!work) {
            SDL_Event event;
            int got = SDL_WaitEventTimeout(&event, static_cast<int>(ms));
            q.waitingInSdl.store(false);
            q.wakePending.store(false);
            if (got)
                TranslateSdlEvent(event);
        }
        q.waitingInSdl.store(false);
        return;
    }
    std::unique_lock<std::mutex> lock(q.mutex);
    q.cv.wait_for(lock, std::chrono::milliseconds(ms), [&q] { return HasWorkLocked(q); });
}

bool RangeMatches(UINT message, UINT filterMin, UINT filterMax) {
    // A range of 0 to 0 means no filter, not "message 0 only".
    if (filterMin == 0 && filterMax == 0)
        return true;
    return message >= filterMin && message <= filterMax;
}

// The window and its descendants: the windows whose messages a window filter
// accepts.
std::vector<HWND> FilterWindows(HWND filter) {
    std::vector<HWND> accept;
    if (!filter)
        return accept;
    Global& g = G();
    std::lock_guard<std::mutex> lock(g.mutex);
    accept.push_back(filter);
    // The list grows while it is walked: children are appended behind their parent and get their
    // own turn later, which reaches every depth. An index is used because insert may reallocate
    // and invalidate iterators. A handle that is not found stays in the list but adds nothing.
    for (size_t i = 0; i < accept.size(); ++i)
        if (auto w = FindLocked(accept[i]))
            accept.insert(accept.end(), w->children.begin(), w->children.end());
    return accept;
}

POINT CursorNow() {
    Global& g = G();
    std::lock_guard<std::mutex> lock(g.mutex);
    return g.mouseScreen;
}

// The order in which the system hands out messages: posted ones (input among
// them, in arrival order), then the quit request, then paint requests, then due
// timers. Paint and timer messages are made when they are retrieved, so they
// never pile up.
bool Retrieve(ThreadQueue& q, MSG* out, HWND filter, UINT filterMin, UINT filterMax, bool remove) {
    // The window list and the cursor are fetched before q.mutex is taken, because both need the
    // global mutex; the two locks are never nested here.
    std::vector<HWND> accept = FilterWindows(filter);
    auto windowMatches = [&](HWND hwnd) {
        // With a window filter, messages that have a null handle are refused, since null is not in
        // the accepted list.
        return !filter || std::find(accept.begin(), accept.end(), hwnd) != accept.end();
    };
    POINT cursor = CursorNow();
    int64_t now = NowMs();
    std::lock_guard<std::mutex> lock(q.mutex);
    for (auto it = q.posted.begin(); it != q.posted.end(); ++it) {
        if (RangeMatches(it->message, filterMin, filterMax) && windowMatches(it->hwnd)) {
            *out = *it;
            if (remove)
                q.posted.erase(it);
            return true;
        }
    }
    // The quit request ignores both the window and the range filter, so a loop that reads only
    // some messages still sees it once no matching posted message is left.
    if (q.quitPosted) {
        *out = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(q.quitCode), 0, TickCount(), cursor};
        if (remove)
            q.quitPosted = false;
        return true;
    }
    if (RangeMatches(WM_PAINT, filterMin, filterMax)) {
        for (auto it = q.paint.begin(); it != q.paint.end(); ++it) {
            if (windowMatches(*it)) {
                *out = MSG{*it, WM_PAINT, 0, 0, TickCount(), cursor};
                if (remove)
                    q.paint.erase(it);
                return true;
            }
        }
    }
    if (RangeMatches(WM_TIMER, filterMin, filterMax)) {
        for (Win32Timer& t : q.timers) {
            if (t.due <= now && windowMatches(t.hwnd)) {
                *out = MSG{t.hwnd, WM_TIMER, t.id, reinterpret_cast<LPARAM>(t.proc), TickCount(), cursor};
                // The next due time counts from now, not from the old due time, so missed periods
                // are dropped. With elapse 100, due 1000 and now 1350, one message is returned and
                // the next is due at 1450. A peek without removal leaves the timer due.
                if (remove)
                    t.due = now + t.elapse;
                return true;
            }
        }
    }
    return false;
}

// A null handle means the calling thread's own queue; a handle that is not found gives null, which
// callers must check.
std::shared_ptr<ThreadQueue> QueueOf(HWND hwnd) {
    if (!hwnd)
        return CurrentQueue();
    auto w = Find(hwnd);
    return w ? w->owner : nullptr;
}

} // namespace

LRESULT CallProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    WNDPROC proc = nullptr;
    {
        Global& g = G();
        std::lock_guard<std::mutex> lock(g.mutex);
        auto w = FindLocked(hwnd);
        if (!w)
            return 0;
        // Only the pointer is copied under the lock. The procedure runs after the lock is
        // released, since it may call functions here that take the global mutex, which is not
        // recursive.
        proc = w->proc;
    }
    return proc ? proc(hwnd, message, wParam, lParam) : DefWindowProc(hwnd, message, wParam, lParam);
}

void Deliver(Delivery how, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Without this check a null handle in post mode would end up in the calling thread's own
    // queue.
    if (!hwnd)
        return;
    if (how == Delivery::Send)
        SendMessage(hwnd, message, wParam, lParam);
    else
        PostMessage(hwnd, message, wParam, lParam);
}

// Drops the window's paint request and timers, which would otherwise keep producing messages for
// it. Posted messages stay queued; CallProc returns 0 for a handle it cannot find.
void RemoveWindowFromQueue(ThreadQueue& q, HWND hwnd) {
    std::lock_guard<std::mutex> lock(q.mutex);
    q.paint.erase(std::remove(q.paint.begin(), q.paint.end(), hwnd), q.paint.end());
    q.timers.erase(std::remove_if(q.timers.begin(), q.timers.end(),
                                  [hwnd](const Win32Timer& t) { return t.hwnd == hwnd; }),
                   q.timers.end());
}

void RequestPaint(HWND hwnd) {
    auto q = QueueOf(hwnd);
    if (!q)
        return;
    {
        std::lock_guard<std::mutex> lock(q->mutex);
        // A window is listed at most once, so many requests before the next retrieval give a
        // single WM_PAINT.
        if (std::find(q->paint.begin(), q->paint.end(), hwnd) != q->paint.end())
            return;
        q->paint.push_back(hwnd);
    }
    WakeQueue(*q);
}

// Withdraws a pending paint request and reports whether there was one, so that no WM_PAINT follows
// for it.
bool TakePaintRequest(HWND hwnd) {
    auto q = QueueOf(hwnd);
    if (!q)
        return false;
    std::lock_guard<std::mutex> lock(q->mutex);
    auto it = std::find(q->paint.begin(), q->paint.end(), hwnd);
    if (it == q->paint.end())
        return false;
    q->paint.erase(it);
    return true;
}

} // namespace platform::win

namespace platform {

using namespace win;

bool PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    std::shared_ptr<ThreadQueue> q = QueueOf(hwnd);
    if (!q)
        return false;
    // Time and cursor position are recorded at posting, so the receiver sees them as they were
    // then, however late it retrieves the message.
    PostToQueue(*q, MSG{hwnd, message, wParam, lParam, TickCount(), CursorNow()});
    return true;
}

void PostQuitMessage(int exitCode) {
    auto q = CurrentQueue();
    {
        std::lock_guard<std::mutex> lock(q->mutex);
        // Quit is a flag and not a queue entry, which lets Retrieve hand out posted messages
        // first. A second call before retrieval just replaces the exit code.
        q->quitPosted = true;
        q->quitCode = exitCode;
    }
    WakeQueue(*q);
}

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    std::shared_ptr<WindowRecord> w = Find(hwnd);
    if (!w)
        return 0;
    std::shared_ptr<ThreadQueue> self = CurrentQueue();
    // Within one thread this is a plain nested call that bypasses the queue, so it overtakes
    // everything already posted.
    if (w->owner == self)
        return CallProc(hwnd, message, wParam, lParam);
    // Another thread's window: hand the call to that thread and wait, handling
    // calls sent to this thread meanwhile so that two threads sending to each
    // other cannot block for good.
    auto sent = std::make_shared<SentMessage>();
    sent->hwnd = hwnd;
    sent->message = message;
    sent->wParam = wParam;
    sent->lParam = lParam;
    sent->sender = self;
    {
        std::lock_guard<std::mutex> lock(w->owner->mutex);
        // A queue that is no longer alive accepts no call; the sender gets 0 instead of waiting
        // for an answer.
        if (!w->owner->alive)
            return 0;
        w->owner->sent.push_back(sent);
    }
    WakeQueue(*w->owner);
    std::unique_lock<std::mutex> lock(self->mutex);
    while (!sent->done) {
        if (!self->sent.empty()) {
            // ProcessSent locks this same mutex and runs window procedures, so it must be released
            // first. Afterwards done is tested again, as the answer may have come in the meantime.
            lock.unlock();
            ProcessSent(*self);
            lock.lock();
            continue;
        }
        self->cv.wait(lock);
    }
    return sent->result;
}

bool PeekMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags) {
    if (!msg)
        return false;
    auto q = CurrentQueue();
    ProcessSent(*q);
    PumpSdlEvents();
    // PM_REMOVE is the only flag looked at. When nothing matches, msg is left untouched.
    return Retrieve(*q, msg, hwnd, filterMin, filterMax, (removeFlags & PM_REMOVE) != 0);
}

bool GetMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax) {
    if (!msg)
        return false;
    auto q = CurrentQueue();
    for (;;) {
        ProcessSent(*q);
        PumpSdlEvents();
        // On WM_QUIT msg is filled in, yet the result is false, which ends the usual message loop.
        if (Retrieve(*q, msg, hwnd, filterMin, filterMax, true))
            return msg->message != WM_QUIT;
        int64_t next;
        {
            std::lock_guard<std::mutex> lock(q->mutex);
            next = NextTimerDueLocked(*q);
        }
        int64_t now = NowMs();
        // With next 5200 and now 5000 the wait is 200 ms. A timer that is due but refused by the
        // filter gives zero or less; the floor of 1 keeps WaitForWork from returning at once and
        // the loop from spinning.
        WaitForWork(*q, next == INT64_MAX ? 1000 : std::max<int64_t>(1, next - now));
    }
}

bool TranslateMessage(const MSG* msg) {
    if (!msg)
        return false;
    switch (msg->message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
        // Text input brings the printable characters; the keys that produce
        // control characters (Return, Backspace, Tab, Escape, Ctrl+letter) get
        // theirs here, ahead of anything else in the queue, as on the system.
        BYTE state[256];
        GetKeyboardState(state);
        char16_t ch = KeyToChar(static_cast<int>(msg->wParam), state);
        // Backspace (0x08) and Delete (0x7F) pass this test; a letter such as 0x61 does not and is
        // left to text input.
        if (ch != 0 && (ch < 0x20 || ch == 0x7F)) {
            if (auto q = QueueOf(msg->hwnd)) {
                UINT charMessage = msg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
                PostToQueue(*q, MSG{msg->hwnd, charMessage, ch, msg->lParam, msg->time, msg->pt}, true);
            }
        }
        // True means the message was a key message, whether or not a character was posted.
        return true;
    }
    case WM_KEYUP:
    case WM_SYSKEYUP:
        return true;
    default:
        return false;
    }
}

LRESULT DispatchMessage(const MSG* msg) {
    if (!msg)
        return 0;
    if (msg->message == WM_TIMER && msg->lParam != 0) {
        // Only the procedure of a live timer is called: a WM_TIMER posted by
        // anyone else cannot make the program jump to an address of its choosing.
        auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
        auto q = QueueOf(msg->hwnd);
        bool registered = false;
        if (q) {
            std::lock_guard<std::mutex> lock(q->mutex);
            registered = std::any_of(q->timers.begin(), q->timers.end(), [&](const Win32Timer& t) {
                // All three values must match, so a timer killed, or given another procedure,
                // after its message was retrieved is not called.
                return t.hwnd == msg->hwnd && t.id == msg->wParam && t.proc == proc;
            });
        }
        // Called with the queue unlocked, so the procedure can use SetTimer or KillTimer on the
        // same queue.
        if (registered)
            proc(msg->hwnd, WM_TIMER, msg->wParam, TickCount());
        return 0;
    }
    if (!msg->hwnd)
        return 0;
    return CallProc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

int RemovePendingMessages(UINT message) {
    auto q = CurrentQueue();
    std::lock_guard<std::mutex> lock(q->mutex);
    size_t before = q->posted.size();
    q->posted.erase(std::remove_if(q->posted.begin(), q->posted.end(),
                                   [message](const MSG& m) { return m.message == message; }),
                    q->posted.end());
    int removed = static_cast<int>(before - q->posted.size());
    // A pending quit request is not in the posted list, so it is cleared separately and counts as
    // one more removed message.
    if (message == WM_QUIT && q->quitPosted) {
        q->quitPosted = false;
        ++removed;
    }
    return removed;
}

// ---- the tick ---------------------------------------------------------------------

struct WaitableTimer::State {
    mutable std::mutex mutex;
    bool armed = false;
    uint32_t period = 0;
    int64_t due = 0;
};

WaitableTimer::WaitableTimer() : m_state(new State) {}
WaitableTimer::~WaitableTimer() {
    delete m_state;
}

bool WaitableTimer::Arm(uint32_t firstDueMs, uint32_t periodMs) {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->armed = true;
    m_state->period = periodMs;
    m_state->due = NowMs() + firstDueMs;
    return true;
}

void WaitableTimer::Cancel() {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->armed = false;
}

bool WaitableTimer::IsArmed() const {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->armed;
}

// Consumes the signal: after a true result, a one-shot timer is disarmed and a periodic one has
// moved to its next due time.
bool WaitableTimer::TakeIfDue() {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    if (!m_state->armed)
        return false;
    int64_t now = NowMs();
    if (now < m_state->due)
        return false;
    if (m_state->period == 0) {
        m_state->armed = false;
    } else {
        // One signal however many periods passed; the next one stays on the
        // original grid of periods.
        int64_t period = m_state->period;
        // With due 1000, period 50 and now 1130, the step is (130 / 50 + 1) * 50 = 150, so the
        // next due time is 1150. The + 1 puts it after now even when now equals due.
        m_state->due += ((now - m_state->due) / period + 1) * period;
    }
    return true;
}

uint32_t WaitableTimer::MillisecondsUntilDue() const {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    if (!m_state->armed)
        return UINT32_MAX;
    int64_t left = m_state->due - NowMs();
    // UINT32_MAX is reserved for "not armed", so long waits are capped one below it. An overdue
    // timer gives 0 and its signal is not consumed.
    return left <= 0 ? 0 : static_cast<uint32_t>(std::min<int64_t>(left, UINT32_MAX - 1));
}

DWORD MsgWaitForTimer(WaitableTimer* timer, DWORD timeoutMs) {
    auto q = CurrentQueue();
    // An infinite wait becomes a deadline that is never reached, so the loop needs no special
    // case.
    int64_t deadline = timeoutMs == INFINITE ? INT64_MAX : NowMs() + timeoutMs;
    for (;;) {
        if (timer && timer->TakeIfDue())
            return WAIT_OBJECT_0;
        ProcessSent(*q);
        PumpSdlEvents();
        // Checked again because handling sent calls and system events takes time, and the tick has
        // priority over waiting messages.
        if (timer && timer->TakeIfDue())
            return WAIT_OBJECT_0;
        int64_t now = NowMs();
        int64_t next;
        {
            std::lock_guard<std::mutex> lock(q->mutex);
            // The messages are only detected, not taken; the caller has to retrieve them, or the
            // next call returns at once with the same answer.
            if (HasMessagesLocked(*q, now))
                return WAIT_OBJECT_0 + 1;
            next = NextTimerDueLocked(*q);
        }
        // Tested after the tick and the messages, so a timeout of 0 still polls both once.
        if (now >= deadline)
            return WAIT_TIMEOUT;
        int64_t wait = deadline - now;
        if (timer) {
            uint32_t untilTick = timer->MillisecondsUntilDue();
            if (untilTick != UINT32_MAX)
                wait = std::min<int64_t>(wait, untilTick);
        }
        if (next != INT64_MAX)
            wait = std::min<int64_t>(wait, next - now);
        // The nearest of deadline, tick and Win32 timer wins: with 40, 16 and 25 ms left the wait
        // is 16.
        WaitForWork(*q, std::max<int64_t>(wait, 1));
    }
}

// ---- Win32 timers ------------------------------------------------------------------

uintptr_t SetTimer(HWND hwnd, uintptr_t id, UINT elapseMs, TIMERPROC proc) {
    std::shared_ptr<ThreadQueue> q = QueueOf(hwnd);
    if (!q)
        return 0;
    elapseMs = std::clamp<UINT>(elapseMs, 10, 0x7FFFFFFF); // the system's limits
    {
        std::lock_guard<std::mutex> lock(q->mutex);
        auto existing = std::find_if(q->timers.begin(), q->timers.end(),
                                     [&](const Win32Timer& t) { return t.hwnd == hwnd && t.id == id; });
        // A timer without a window is replaced only when its identifier is already registered in
        // this queue; any other identifier passed in is discarded. With a window, the caller's
        // identifier is kept as it is.
        if (!hwnd && (id == 0 || existing == q->timers.end())) {
            // Timers without a window get an identifier of their own.
            static std::atomic<uintptr_t> nextId{0x7F00};
            do {
                // The counter is shared by all threads and is raised before use, so the first
                // identifier is 0x7F01. The loop skips values that a windowless timer of this
                // queue already uses.
                id = ++nextId;
            } while (std::any_of(q->timers.begin(), q->timers.end(),
                                 [&](const Win32Timer& t) { return !t.hwnd && t.id == id; }));
            existing = q->timers.end();
        }
        Win32Timer timer{hwnd, id, elapseMs, proc, NowMs() + elapseMs};
        // Setting an existing timer again overwrites it in place, which restarts its interval from
        // now and does not create a second one.
        if (existing != q->timers.end())
            *existing = timer;
        else
            q->timers.push_back(timer);
    }
    WakeQueue(*q);
    return id;
}

// A windowless timer can only be killed from the thread that set it, because a null handle selects
// the calling thread's queue.
bool KillTimer(HWND hwnd, uintptr_t id) {
    std::shared_ptr<ThreadQueue> q = QueueOf(hwnd);
    if (!q)
        return false;
    std::lock_guard<std::mutex> lock(q->mutex);
    auto it = std::find_if(q->timers.begin(), q->timers.end(),
                           [&](const Win32Timer& t) { return t.hwnd == hwnd && t.id == id; });
    if (it == q->timers.end())
        return false;
    q->timers.erase(it);
    return true;
}

} // namespace platform
