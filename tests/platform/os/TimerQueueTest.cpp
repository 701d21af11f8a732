/*
 * Tests platform::TimerQueue with real time and real threads. Callbacks run away from the test's
 * thread, so they report through atomics, a mutex-guarded list or the Gate class, and the test
 * polls for the result with Eventually. Where a timer must stay quiet, the test sleeps for many
 * periods and checks that the count has not moved. Time checks are mostly lower bounds, which a
 * slow machine cannot break.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/Os.h"
#include "platform/TimerQueue.h"

namespace {

using platform::TimerQueue;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Waits until the condition holds, at most a generous while.
template <typename Condition> bool Eventually(Condition condition) {
    auto deadline = Clock::now() + std::chrono::seconds(20);
    // The condition is called with no lock held, so a caller that reads shared data has to lock
    // inside it. It is tested before the deadline, so it runs at least once.
    while (!condition()) {
        if (Clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(milliseconds(1));
    }
    return true;
}

// Lets a callback stop in the middle until the test lets it go on.
class Gate {
public:
    // Waiting releases m_lock, which lets WaitEntered and Open get in while the callback is held
    // here. If Open came first, this returns at once.
    void Enter() {
        std::unique_lock<std::mutex> lock(m_lock);
        m_entered = true;
        m_changed.notify_all();
        m_changed.wait(lock, [&] { return m_open; });
    }
    void WaitEntered() {
        std::unique_lock<std::mutex> lock(m_lock);
        m_changed.wait(lock, [&] { return m_entered; });
    }
    void Open() {
        std::lock_guard<std::mutex> lock(m_lock);
        m_open = true;
        // Both directions share one condition variable, so all waiters are woken and each checks
        // its own flag.
        m_changed.notify_all();
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    // Both flags are guarded by m_lock and only ever go from false to true, so a Gate serves for
    // one stop.
    bool m_entered = false;
    bool m_open = false;
};

TEST(TimerQueue, PeriodicTimerKeepsItsDueTimeAndPeriod) {
    TimerQueue queue;
    std::mutex lock;
    std::vector<Clock::time_point> calls;
    // Read before the timer is created, so any delay in between only lengthens the measured times
    // and cannot break the lower bounds.
    auto start = Clock::now();
    TimerQueue::TimerId id = queue.CreateTimer(60, 20, [&] {
        std::lock_guard<std::mutex> guard(lock);
        calls.push_back(Clock::now());
    });
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(Eventually([&] {
        std::lock_guard<std::mutex> guard(lock);
        return calls.size() >= 6;
    }));
    // Delete before taking the lock: a callback in progress needs it to finish, and waiting for
    // that callback while holding it would never end. The list and mutex are also destroyed before
    // the queue, so no call may be left.
    EXPECT_TRUE(queue.DeleteTimerAndWait(id));
    std::lock_guard<std::mutex> guard(lock);
    EXPECT_GE(calls[0] - start, milliseconds(60));
    // Six calls on a 20 ms period after a 60 ms due time take at least 160 ms.
    EXPECT_GE(calls[5] - start, milliseconds(160));
}

TEST(TimerQueue, OneShotFiresOnceAndIsGoneAfterwards) {
    TimerQueue queue;
    std::atomic<int> calls{0};
    // A period of 0 makes the timer fire once.
    TimerQueue::TimerId id = queue.CreateTimer(5, 0, [&] { ++calls; });
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(Eventually([&] { return calls == 1; }));
    std::this_thread::sleep_for(milliseconds(60));
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(queue.DeleteTimer(id));
    EXPECT_FALSE(queue.DeleteTimer(id + 1000));
    EXPECT_EQ(queue.CreateTimer(5, 5, nullptr), 0u) << "a timer needs a callback";
}

TEST(TimerQueue, DeletedTimerNeverFiresAgain) {
    TimerQueue queue;
    std::atomic<int> deleted{0};
    std::atomic<int> waited{0};
    std::atomic<int> kept{0};
    TimerQueue::TimerId a = queue.CreateTimer(0, 1, [&] { ++deleted; });
    TimerQueue::TimerId b = queue.CreateTimer(0, 1, [&] { ++waited; });
    TimerQueue::TimerId c = queue.CreateTimer(0, 1, [&] { ++kept; });
    ASSERT_TRUE(Eventually([&] { return deleted >= 3 && waited >= 3 && kept >= 3; }));

    ASSERT_TRUE(queue.DeleteTimer(a));
    int afterDelete = deleted; // one call may still have been running
    ASSERT_TRUE(queue.DeleteTimerAndWait(b));
    int afterWait = waited;
    // The third timer shows that the queue was still working during the pause, so the silence of
    // the other two comes from their deletion.
    int keptBefore = kept;
    std::this_thread::sleep_for(milliseconds(60));
    EXPECT_LE(deleted - afterDelete, 1);
    EXPECT_EQ(waited, afterWait);
    EXPECT_GT(kept, keptBefore) << "other timers go on";
    EXPECT_FALSE(queue.DeleteTimer(a)) << "deleted twice";
    EXPECT_TRUE(queue.DeleteTimer(c));
}

TEST(TimerQueue, CallbackCanDeleteItsOwnTimerAndStartAnother) {
    TimerQueue queue;
    std::atomic<TimerQueue::TimerId> self{0};
    std::atomic<int> calls{0};
    std::atomic<int> follow{0};
    std::atomic<bool> deletedOwn{false};
    TimerQueue::TimerId id = queue.CreateTimer(1, 1, [&] {
        // The first call can come before CreateTimer has returned the id. Until the test stores
        // it, self is 0, which is no valid id, so the callback waits.
        while (self == 0)
            std::this_thread::yield();
        if (++calls == 3) {
            deletedOwn = queue.DeleteTimerAndWait(self); // does not wait for itself
            queue.CreateTimer(0, 0, [&] { ++follow; });
        }
    });
    self = id;
    // The follow-up timer is created after deletedOwn is set, so once it has fired that flag can
    // be checked.
    ASSERT_TRUE(Eventually([&] { return follow == 1; }));
    std::this_thread::sleep_for(milliseconds(50));
    EXPECT_TRUE(deletedOwn);
    EXPECT_EQ(calls, 3);
}

TEST(TimerQueue, DeleteDoesNotWaitForARunningCallbackButWaitVariantDoes) {
    TimerQueue queue;
    Gate gate;
    std::atomic<int> calls{0};
    std::atomic<bool> finished{false};
    TimerQueue::TimerId id = queue.CreateTimer(0, 1, [&] {
        if (++calls == 1)
            gate.Enter();
        finished = true;
    });
    // Without this the delete could come before the first call, and nothing would be shown about a
    // running callback.
    gate.WaitEntered();
    // The callback is stuck in the gate: DeleteTimer must return all the same.
    EXPECT_TRUE(queue.DeleteTimer(id));
    // Still false, because the callback sets it only after leaving the gate. DeleteTimer therefore
    // returned in the middle of the call.
    EXPECT_FALSE(finished);
    gate.Open();
    ASSERT_TRUE(Eventually([&] { return finished.load(); }));
    std::this_thread::sleep_for(milliseconds(40));
    EXPECT_EQ(calls, 1);

    std::atomic<bool> slowDone{false};
    std::atomic<bool> slowEntered{false};
    TimerQueue::TimerId slow = queue.CreateTimer(0, 1, [&] {
        slowEntered = true;
        std::this_thread::sleep_for(milliseconds(50));
        slowDone = true;
    });
    // Polling about every millisecond notices the flag well within the callback's 50 ms sleep, so
    // the delete below meets a call in progress.
    ASSERT_TRUE(Eventually([&] { return slowEntered.load(); }));
    EXPECT_TRUE(queue.DeleteTimerAndWait(slow));
    EXPECT_TRUE(slowDone) << "the wait variant returns only after the running callback";
}

TEST(TimerQueue, LateTimerSkipsMissedPeriodsInsteadOfBursting) {
    TimerQueue queue;
    std::mutex lock;
    std::vector<Clock::time_point> calls;
    Clock::time_point longCallEnded;
    TimerQueue::TimerId id = queue.CreateTimer(0, 10, [&] {
        bool first;
        {
            // The inner block frees the lock before the long sleep, so the test can go on polling
            // the list meanwhile.
            std::lock_guard<std::mutex> guard(lock);
            first = calls.empty();
            calls.push_back(Clock::now());
        }
        if (first) {
            // Falls behind by about twelve periods.
            std::this_thread::sleep_for(milliseconds(120));
            std::lock_guard<std::mutex> guard(lock);
            longCallEnded = Clock::now();
        }
    });
    ASSERT_TRUE(Eventually([&] {
        std::lock_guard<std::mutex> guard(lock);
        // Asking for two calls matters: during the first one longCallEnded is still unset, and the
        // time since it would look long enough.
        return calls.size() >= 2 && Clock::now() - longCallEnded > milliseconds(50);
    }));
    queue.DeleteTimerAndWait(id);
    std::lock_guard<std::mutex> guard(lock);
    int soonAfter = 0;
    for (auto when : calls) {
        // Counts the calls in the 50 ms after the long one. With a 10 ms period that is about
        // five, and the limit of six allows one more at the edge.
        if (when >= longCallEnded && when < longCallEnded + milliseconds(50))
            ++soonAfter;
    }
    // Making up the missed periods would fire a dozen times right away; on its
    // cadence the timer fires about five times in 50 ms.
    EXPECT_GE(soonAfter, 1);
    EXPECT_LE(soonAfter, 6);
}

TEST(TimerQueue, ThrowingCallbackDoesNotStopTheQueue) {
    TimerQueue queue;
    std::atomic<int> after{0};
    testing::internal::CaptureStderr();
    queue.CreateTimer(0, 0, [] { throw std::runtime_error("callback failure"); });
    queue.CreateTimer(20, 0, [&] { ++after; });
    // Kept in a variable instead of asserted here, because an early return would leave stderr
    // captured for the tests that follow.
    bool fired = Eventually([&] { return after == 1; });
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(fired);
    EXPECT_NE(log.find("exception"), std::string::npos) << log;
}

TEST(TimerQueue, DestructionStopsLiveTimersAndReleasesTheirCallbacks) {
    // The callbacks hold copies of this pointer, so its reference count tells whether they still
    // exist.
    auto counter = std::make_shared<std::atomic<int>>(0);
    std::weak_ptr<std::atomic<int>> watch = counter;
    {
        TimerQueue queue;
        queue.CreateTimer(0, 1, [counter] { ++*counter; });
        // Not due for 100 s, so it covers a callback that is released without ever having run, and
        // a destructor that must not wait for it.
        queue.CreateTimer(100000, 100000, [counter] { ++*counter; });
        ASSERT_TRUE(Eventually([&] { return *counter >= 2; }));
    }
    int atEnd = *counter;
    std::this_thread::sleep_for(milliseconds(30));
    EXPECT_EQ(*counter, atEnd);
    // Drops the test's own reference. Only copies inside callbacks could keep the counter alive
    // now, so an expired watch means they are all gone.
    counter.reset();
    EXPECT_TRUE(watch.expired()) << "callbacks of a destroyed queue are released";

    TimerQueue unused; // never starts a thread; destroying it must not block
}

TEST(TimerQueue, QueueCanBeDestroyedFromItsOwnCallback) {
    auto queue = std::make_unique<TimerQueue>();
    std::atomic<bool> destroyed{false};
    std::atomic<int> calls{0};
    queue->CreateTimer(0, 1, [&] {
        if (++calls == 2) {
            // Runs the destructor on the thread that is executing this callback, so it cannot wait
            // for that thread to end. The next line still uses the callback's captures, so the
            // callback object has to outlive the queue until it returns.
            queue.reset();
            destroyed = true;
        }
    });
    ASSERT_TRUE(Eventually([&] { return destroyed.load(); }));
    std::this_thread::sleep_for(milliseconds(30));
    EXPECT_EQ(calls, 2);
}

} // namespace
