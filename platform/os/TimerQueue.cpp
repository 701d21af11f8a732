#include "platform/TimerQueue.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "platform/Os.h"

namespace platform {

using Clock = std::chrono::steady_clock;

struct TimerQueue::State {
    struct Timer {
        Clock::time_point due;
        Clock::duration period; // zero: fires once
        std::shared_ptr<std::function<void()>> callback;
    };

    std::mutex lock;
    std::condition_variable changed;  // wakes the timer thread: a timer came or went, or stop
    std::condition_variable finished; // a callback returned
    std::map<TimerId, Timer> timers;
    TimerId nextId = 1;
    TimerId running = 0; // the timer whose callback runs now
    bool stop = false;
    std::thread thread;
    std::thread::id threadId;

    void Run();
};

void TimerQueue::State::Run() {
    std::unique_lock<std::mutex> guard(lock);
    while (!stop) {
        auto next = timers.end();
        for (auto it = timers.begin(); it != timers.end(); ++it) {
            if (next == timers.end() || it->second.due < next->second.due)
                next = it;
        }
        if (next == timers.end()) {
            changed.wait(guard);
            continue;
        }
        if (next->second.due > Clock::now()) {
            // A copy: the timer may be deleted while the thread waits for it.
            Clock::time_point due = next->second.due;
            changed.wait_until(guard, due);
            continue;
        }

        TimerId id = next->first;
        Clock::time_point firedDue = next->second.due;
        std::shared_ptr<std::function<void()>> callback = next->second.callback;
        // While its callback runs the timer stays alive (it can still be deleted)
        // but is not due.
        next->second.due = Clock::time_point::max();
        running = id;
        guard.unlock();
        try {
            (*callback)();
        } catch (...) {
            DebugOutput("timer callback failed with an exception\n");
        }
        // A deleted timer's callback may be the last owner of what it captured;
        // let that go before taking the lock, in case it deletes timers too.
        callback.reset();
        guard.lock();
        running = 0;
        finished.notify_all();

        auto timer = timers.find(id);
        if (timer == timers.end())
            continue; // deleted while it ran
        if (timer->second.period == Clock::duration::zero()) {
            // Callbacks are destroyed outside the lock: what they captured may
            // delete timers of this queue as it goes.
            auto spent = timers.extract(timer);
            guard.unlock();
            spent = {};
            guard.lock();
            continue;
        }
        // The next firing stays on the timer's own cadence; periods that passed
        // while it was late are skipped, not made up in a burst.
        Clock::duration period = timer->second.period;
        Clock::time_point due = firedDue + period;
        Clock::time_point now = Clock::now();
        if (due <= now)
            due += period * ((now - due) / period + 1);
        timer->second.due = due;
    }
}

TimerQueue::TimerQueue() : m_state(std::make_shared<State>()) {}

TimerQueue::~TimerQueue() {
    std::map<TimerId, State::Timer> alive;
    std::unique_lock<std::mutex> guard(m_state->lock);
    m_state->stop = true;
    alive.swap(m_state->timers);
    m_state->changed.notify_all();
    guard.unlock();
    alive.clear();
    if (!m_state->thread.joinable())
        return;
    if (std::this_thread::get_id() == m_state->threadId) {
        // Destroyed from one of its own callbacks: the thread holds the state and
        // ends when that callback returns.
        m_state->thread.detach();
    } else {
        m_state->thread.join();
    }
}

TimerQueue::TimerId TimerQueue::CreateTimer(unsigned dueMs, unsigned periodMs,
                                            std::function<void()> callback) {
    if (!callback)
        return 0;
    try {
        auto shared = std::make_shared<std::function<void()>>(std::move(callback));
        std::lock_guard<std::mutex> guard(m_state->lock);
        if (m_state->stop)
            return 0;
        if (!m_state->thread.joinable()) {
            // The thread starts with the first timer, so a queue that never gets
            // one costs nothing.
            m_state->thread = std::thread([state = m_state] { state->Run(); });
            m_state->threadId = m_state->thread.get_id();
        }
        TimerId id = m_state->nextId++;
        m_state->timers.emplace(id, State::Timer{Clock::now() + std::chrono::milliseconds(dueMs),
                                                 std::chrono::milliseconds(periodMs), std::move(shared)});
        m_state->changed.notify_all();
        return id;
    } catch (...) {
        DebugOutput("timer cannot be created\n");
        return 0;
    }
}

bool TimerQueue::DeleteTimer(TimerId id) {
    decltype(m_state->timers)::node_type deleted; // destroyed after the lock is left
    std::lock_guard<std::mutex> guard(m_state->lock);
    deleted = m_state->timers.extract(id);
    if (deleted.empty())
        return false;
    m_state->changed.notify_all();
    return true;
}

bool TimerQueue::DeleteTimerAndWait(TimerId id) {
    decltype(m_state->timers)::node_type deleted; // destroyed after the lock is left
    std::unique_lock<std::mutex> guard(m_state->lock);
    deleted = m_state->timers.extract(id);
    if (deleted.empty())
        return false;
    m_state->changed.notify_all();
    if (std::this_thread::get_id() != m_state->threadId)
        m_state->finished.wait(guard, [&] { return m_state->running != id; });
    return true;
}

} // namespace platform
