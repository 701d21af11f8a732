#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/Export.h"

namespace platform {

// Timers that call back on a thread of their own, the stand-in for the system's
// timer queue. Callbacks of one queue run one after another on its thread; they
// must not take long, or they delay the others.
class PLATFORM_API TimerQueue {
public:
    using TimerId = uint64_t; // 0 is never a timer

    TimerQueue();
    // Stops the thread after a callback that is running has returned; timers still
    // alive never fire again. May be called from a callback of this queue: the
    // thread then ends by itself once that callback returns.
    ~TimerQueue();
    TimerQueue(const TimerQueue&) = delete;
    TimerQueue& operator=(const TimerQueue&) = delete;

    // First call after dueMs milliseconds, then every periodMs (0: once). A
    // periodic timer that falls behind skips the periods it missed instead of
    // firing them in a burst. Returns 0 when the timer cannot be created.
    TimerId CreateTimer(unsigned dueMs, unsigned periodMs, std::function<void()> callback);

    // Deletes the timer without waiting for a callback of it that is running at
    // this moment; once this returns, the timer never starts another call. May be
    // called from any thread, also from the timer's own callback. False when the
    // id names no live timer (never created, deleted, or a one-shot that fired).
    bool DeleteTimer(TimerId id);

    // The same, and when the timer's callback is running on the timer thread,
    // waits until it has returned (not when called from that thread itself), so
    // that whatever the callback uses may be destroyed afterwards.
    bool DeleteTimerAndWait(TimerId id);

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace platform
