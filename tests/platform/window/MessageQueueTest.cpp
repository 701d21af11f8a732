/*
 * These tests post, send and time messages and check which one comes out next. Messages belong to
 * the thread that owns the window, so several tests start a second thread and synchronise with it
 * through atomics, sleeps and joins. A wait returns one of three results: the tick, a message, or
 * a timeout. Time limits leave slack on both sides, because a sleep may run long and the measured
 * time is cut to whole milliseconds. Queues, timers and held keys outlive a single step, so tests
 * empty or release them before they count.
 */
#include "WindowTestSupport.h"

#include <atomic>
#include <chrono>

#include "platform/Os.h"

// Posting, sending across threads, retrieval order and filters, WM_QUIT, the
// tick timer and Win32 timers.

namespace {

using namespace wintest;
using platform::MSG;
using Ms = std::chrono::milliseconds;

// The steady clock is used so that a change of the system time cannot disturb the measurement.
int64_t ElapsedMs(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration_cast<Ms>(std::chrono::steady_clock::now() - since).count();
}

TEST_F(WindowTest, PeekFiltersByRangeAndWindowAndCanLeaveMessages) {
    HWND a = Create(WS_POPUP, 0, 0, 10, 10);
    HWND child = Create(WS_CHILD, 0, 0, 5, 5, a);
    HWND b = Create(WS_POPUP, 0, 0, 10, 10);
    Drain();
    // The oldest message is for b, so the filtered reads below have to skip it rather than stop at
    // the head of the queue.
    platform::PostMessage(b, WM_USER + 1, 0, 0);
    platform::PostMessage(child, WM_USER + 2, 0, 0);
    platform::PostMessage(a, WM_USER + 3, 0, 0);
    platform::PostMessage(nullptr, WM_APP, 0, 0); // to the thread itself

    MSG msg;
    // A window filter takes the window's children too.
    ASSERT_TRUE(platform::PeekMessage(&msg, a, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.hwnd, child);
    EXPECT_EQ(msg.message, WM_USER + 2);
    ASSERT_TRUE(platform::PeekMessage(&msg, a, WM_USER + 3, WM_USER + 3, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, a);
    // A null window does not limit the search, so it also finds the message posted to the thread,
    // whose hwnd is null.
    ASSERT_TRUE(platform::PeekMessage(&msg, nullptr, WM_APP, WM_APP, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, nullptr);
    EXPECT_FALSE(platform::PeekMessage(&msg, a, WM_APP, 0xFFFF, PM_REMOVE));

    std::vector<MSG> rest = Take(WM_USER, WM_USER + 10);
    ASSERT_EQ(rest.size(), 2u);
    EXPECT_EQ(rest[0].message, WM_USER + 1); // arrival order
    EXPECT_EQ(rest[1].message, WM_USER + 2);
    // A handle that names no window makes the post fail instead of queuing a message nobody can
    // receive.
    EXPECT_FALSE(platform::PostMessage(reinterpret_cast<HWND>(0x7777770), WM_USER, 0, 0));
}

TEST_F(WindowTest, QuitComesAfterPostedMessagesWhateverTheFilter) {
    HWND hwnd = Create(WS_POPUP, 0, 0, 10, 10);
    Drain();
    platform::PostMessage(hwnd, WM_USER, 1, 0);
    platform::PostQuitMessage(7);
    MSG msg;
    ASSERT_TRUE(platform::GetMessage(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, WM_USER);
    // WM_QUIT is returned even when the filter would exclude it.
    EXPECT_FALSE(platform::GetMessage(&msg, hwnd, WM_USER + 100, WM_USER + 100));
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 7u);
    // The quit request is used up once it has been returned.
    EXPECT_FALSE(platform::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));

    platform::PostQuitMessage(1);
    // These are posted after the quit request, so the removal must find them behind it; WM_QUIT
    // itself can be removed and counted in the same way.
    platform::PostMessage(hwnd, WM_USER, 0, 0);
    platform::PostMessage(hwnd, WM_USER, 0, 0);
    EXPECT_EQ(platform::RemovePendingMessages(WM_USER), 2);
    EXPECT_EQ(platform::RemovePendingMessages(WM_QUIT), 1);
    EXPECT_FALSE(platform::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(WindowTest, PostFromAnotherThreadWakesAWaitingMainLoop) {
    HWND hwnd = Create(WS_POPUP, 0, 0, 10, 10);
    Drain();
    // The clock starts before the thread does, so the measured wait includes the full 100 ms
    // sleep.
    auto start = std::chrono::steady_clock::now();
    std::thread poster([hwnd] {
        platform::SleepMs(100);
        platform::PostMessage(hwnd, WM_USER + 5, 42, 0);
    });
    // A null timer leaves only messages and the timeout to end the wait.
    DWORD result = platform::MsgWaitForTimer(nullptr, 10000);
    int64_t waited = ElapsedMs(start);
    // Joined before any check that can leave the test, because destroying a joinable std::thread
    // terminates the program.
    poster.join();
    // WAIT_OBJECT_0 stands for the tick and the next value for a message. The upper limit of 5000
    // shows that the post, not the 10000 ms timeout, ended the wait.
    EXPECT_EQ(result, platform::WAIT_OBJECT_0 + 1);
    EXPECT_GE(waited, 90);
    EXPECT_LT(waited, 5000);
    auto got = Take(WM_USER + 5);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].wParam, 42u);
}

TEST_F(WindowTest, MsgWaitTimesOutWithoutMessages) {
    Drain();
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(platform::MsgWaitForTimer(nullptr, 60), platform::WAIT_TIMEOUT);
    EXPECT_GE(ElapsedMs(start), 55);
    // A timeout of zero only looks and returns at once.
    EXPECT_EQ(platform::MsgWaitForTimer(nullptr, 0), platform::WAIT_TIMEOUT);
}

// A thread with a window of its own and a message loop.
class WorkerThread {
public:
    WorkerThread() {
        // The window is created inside the thread so that this thread owns it and handles what is
        // sent to it.
        m_thread = std::thread([this] {
            HWND hwnd =
                platform::CreateWindowEx(0, kClass, u"worker", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr);
            m_window.store(hwnd);
            MSG msg;
            // The loop ends only on WM_QUIT, and nothing in this class posts that. The test's hook
            // has to answer WM_USER + 99 with PostQuitMessage, or the join in Stop waits forever.
            while (platform::GetMessage(&msg, nullptr, 0, 0))
                platform::DispatchMessage(&msg);
            platform::DestroyWindow(hwnd);
        });
        // The constructor returns only when the handle is set, so Window() is valid from the
        // start.
        while (!m_window.load())
            std::this_thread::yield();
    }
    ~WorkerThread() { Stop(); }
    // May be called more than once: after the first join the thread is no longer joinable, so the
    // destructor does nothing further.
    void Stop() {
        if (m_thread.joinable()) {
            platform::PostMessage(m_window.load(), WM_USER + 99, 0, 0);
            m_thread.join();
        }
    }
    HWND Window() const { return m_window.load(); }
    std::thread::id Id() const { return m_thread.get_id(); }

private:
    // Written by the worker and read by its creator while both run, hence atomic. It keeps the old
    // value after the window is gone.
    std::atomic<HWND> m_window{nullptr};
    std::thread m_thread;
};

TEST_F(WindowTest, SendMessageToAnotherThreadRunsThereAndReturnsItsResult) {
    // The hook is set before the worker starts, because the worker's thread calls it too.
    // Returning true means that the message is handled and result is the answer.
    CurrentHook() = [](HWND, UINT message, WPARAM wParam, LPARAM, LRESULT& result) {
        if (message == WM_USER + 1) {
            result = static_cast<LRESULT>(wParam * 2);
            return true;
        }
        if (message == WM_USER + 99) {
            platform::PostQuitMessage(0);
            return true;
        }
        return false;
    };
    WorkerThread worker;
    // Read now, because a joined thread no longer reports its id.
    std::thread::id workerId = worker.Id();
    // The send blocks until the worker has run the hook, so 21 * 2 = 42 comes back from the other
    // thread.
    EXPECT_EQ(platform::SendMessage(worker.Window(), WM_USER + 1, 21, 0), 42);
    auto handled = Log().Of(WM_USER + 1);
    ASSERT_EQ(handled.size(), 1u);
    EXPECT_EQ(handled[0].thread, workerId);
    worker.Stop();
    EXPECT_FALSE(platform::IsWindow(worker.Window()));
}

TEST_F(WindowTest, SendMessageFromAnotherThreadIsHandledInsideTheOwnersWait) {
    HWND hwnd = Create(WS_POPUP, 0, 0, 10, 10);
    Drain();
    CurrentHook() = [](HWND h, UINT message, WPARAM wParam, LPARAM, LRESULT& result) {
        if (message != WM_USER + 2)
            return false;
        result = static_cast<LRESULT>(wParam + 1);
        // A sent message is handled inside the wait without ending it, so the hook posts another
        // one that does.
        platform::PostMessage(h, WM_USER + 3, 0, 0); // so that the wait ends
        return true;
    };
    std::atomic<LRESULT> answer{0};
    std::thread sender([&] { answer = platform::SendMessage(hwnd, WM_USER + 2, 9, 0); });
    // The wait must come before the join: the sender is blocked until this thread handles its
    // message, and joining first would leave both waiting.
    DWORD result = platform::MsgWaitForTimer(nullptr, 10000);
    sender.join();
    EXPECT_EQ(result, platform::WAIT_OBJECT_0 + 1);
    EXPECT_EQ(answer.load(), 10);
    auto handled = Log().Of(WM_USER + 2);
    ASSERT_EQ(handled.size(), 1u);
    EXPECT_EQ(handled[0].thread, std::this_thread::get_id());
}

TEST_F(WindowTest, ThreadEndReleasesWaitingSendersAndDestroysItsWindows) {
    std::atomic<HWND> window{nullptr};
    std::atomic<bool> go{false};
    // A thread that never looks at its queue and then ends.
    std::thread quiet([&] {
        window = platform::CreateWindowEx(0, kClass, u"quiet", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr);
        while (!go)
            std::this_thread::yield();
        // This leaves the main thread time to send while the thread still exists; the thread then
        // ends without having looked at its queue.
        platform::SleepMs(100);
    });
    while (!window.load())
        std::this_thread::yield();
    go = true;
    // The send is released when the thread ends and returns 0. The log confirms that no window
    // procedure ever saw the message.
    EXPECT_EQ(platform::SendMessage(window.load(), WM_USER, 1, 0), 0);
    quiet.join();
    EXPECT_TRUE(Log().Of(WM_USER).empty());
    EXPECT_FALSE(platform::IsWindow(window.load()));
    // The thread did not destroy its window itself, so this single WM_NCDESTROY comes from the
    // cleanup at its end.
    EXPECT_EQ(Log().Of(WM_NCDESTROY, window.load()).size(), 1u);
}

TEST(WaitableTimerTest, MissedTicksCollapseIntoOneSignal) {
    platform::WaitableTimer timer;
    EXPECT_FALSE(timer.IsArmed());
    // An unarmed timer reports the largest value, meaning that it never becomes due.
    EXPECT_EQ(timer.MillisecondsUntilDue(), UINT32_MAX);
    EXPECT_FALSE(timer.TakeIfDue());
    // The arguments are the first delay and the period, so 0 is due immediately and then every 50
    // ms.
    ASSERT_TRUE(timer.Arm(0, 50));
    EXPECT_TRUE(timer.TakeIfDue()); // first due at once
    EXPECT_FALSE(timer.TakeIfDue());
    EXPECT_LE(timer.MillisecondsUntilDue(), 50u);
    platform::SleepMs(160); // more than three periods
    EXPECT_TRUE(timer.TakeIfDue());
    EXPECT_FALSE(timer.TakeIfDue());
    // Taking the late tick moves the next one into the future, so the missed periods are not made
    // up for.
    EXPECT_GT(timer.MillisecondsUntilDue(), 0u);
    EXPECT_LE(timer.MillisecondsUntilDue(), 50u);
    timer.Cancel();
    EXPECT_FALSE(timer.IsArmed());
    EXPECT_FALSE(timer.TakeIfDue());
}

TEST_F(WindowTest, MsgWaitReturnsAtTheTickAndPrefersTheTickToMessages) {
    Drain();
    platform::WaitableTimer timer;
    timer.Arm(40, 40);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(platform::MsgWaitForTimer(&timer, 5000), platform::WAIT_OBJECT_0);
    EXPECT_GE(ElapsedMs(start), 35);
    EXPECT_LT(ElapsedMs(start), 2000);

    // Both a message and a due tick: the tick first, then the message.
    platform::PostMessage(nullptr, WM_USER, 0, 0);
    // Longer than the 40 ms period, so a tick is certainly due beside the message.
    platform::SleepMs(50);
    EXPECT_EQ(platform::MsgWaitForTimer(&timer, 5000), platform::WAIT_OBJECT_0);
    // The wait before took the tick itself. Otherwise this one would report the tick again and the
    // message would starve.
    EXPECT_EQ(platform::MsgWaitForTimer(&timer, 5000), platform::WAIT_OBJECT_0 + 1);
    Drain();
}

TEST_F(WindowTest, Win32TimerMakesOneWmTimerAtATimeAfterPostedMessages) {
    HWND hwnd = Create(WS_POPUP, 0, 0, 10, 10);
    Drain();
    EXPECT_EQ(platform::SetTimer(hwnd, 5, 20, nullptr), 5u);
    // Five periods of 20 ms pass, yet only one WM_TIMER may come out. The message posted
    // afterwards still overtakes it.
    platform::SleepMs(110); // several periods pass unattended
    platform::PostMessage(hwnd, WM_USER, 0, 0);
    std::vector<MSG> got = Drain();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].message, WM_USER); // timers have the lowest priority
    EXPECT_EQ(got[1].message, WM_TIMER);
    EXPECT_EQ(got[1].hwnd, hwnd);
    EXPECT_EQ(got[1].wParam, 5u);

    // GetMessage waits for the next one.
    MSG msg;
    ASSERT_TRUE(platform::GetMessage(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, WM_TIMER);

    EXPECT_TRUE(platform::KillTimer(hwnd, 5));
    // The second call fails because the timer no longer exists.
    EXPECT_FALSE(platform::KillTimer(hwnd, 5));
    platform::SleepMs(40);
    EXPECT_TRUE(Take(WM_TIMER).empty());
}

// A timer procedure gets no pointer of the caller's, so the count is kept at file scope and reset
// by the test.
std::atomic<int> g_timerCalls{0};
void CountingTimerProc(HWND, UINT message, uintptr_t, DWORD) {
    if (message == WM_TIMER)
        ++g_timerCalls;
}

TEST_F(WindowTest, TimerProcedureIsCalledByDispatchOnlyForLiveTimers) {
    g_timerCalls = 0;
    // With no window and an id of 0, SetTimer picks an id and returns it; that value is needed to
    // stop the timer.
    uintptr_t id = platform::SetTimer(nullptr, 0, 10, CountingTimerProc);
    ASSERT_NE(id, 0u);
    MSG msg;
    ASSERT_TRUE(platform::GetMessage(&msg, nullptr, WM_TIMER, WM_TIMER));
    EXPECT_EQ(msg.wParam, id);
    platform::DispatchMessage(&msg);
    EXPECT_EQ(g_timerCalls.load(), 1);

    // A WM_TIMER whose procedure is not a live timer's calls nothing.
    MSG forged = msg;
    // Only the id is changed, so the message still carries the procedure; the dispatch must check
    // both.
    forged.wParam = id + 1000;
    platform::DispatchMessage(&forged);
    EXPECT_TRUE(platform::KillTimer(nullptr, id));
    // This is the genuine message from before, but its timer has been stopped, so the count stays
    // at 1.
    platform::DispatchMessage(&msg);
    EXPECT_EQ(g_timerCalls.load(), 1);
}

TEST_F(WindowTest, TranslateAddsControlCharactersAheadOfTheQueue) {
    HWND hwnd = Create(WS_POPUP | WS_VISIBLE, 0, 0, 10, 10);
    Drain();
    struct Case {
        int vk;
        char16_t ch;
    };
    for (Case c : {Case{VK_RETURN, 13}, Case{VK_BACK, 8}, Case{VK_TAB, 9}, Case{VK_ESCAPE, 27}}) {
        platform::InjectKey(hwnd, c.vk, true);
        // The release is queued before the press is translated. If the character were added at the
        // end it would follow WM_KEYUP, and the order check below would fail.
        platform::InjectKey(hwnd, c.vk, false);
        MSG down;
        ASSERT_TRUE(platform::PeekMessage(&down, nullptr, 0, 0, PM_REMOVE));
        ASSERT_EQ(down.message, WM_KEYDOWN);
        EXPECT_TRUE(platform::TranslateMessage(&down));
        std::vector<MSG> rest = Drain();
        ASSERT_EQ(rest.size(), 2u) << c.vk;
        EXPECT_EQ(rest[0].message, WM_CHAR);
        EXPECT_EQ(rest[0].wParam, static_cast<WPARAM>(c.ch));
        EXPECT_EQ(rest[1].message, WM_KEYUP);
    }
    // Printable keys get their characters from text input, not from here.
    platform::InjectKey(hwnd, 'A', true);
    MSG down;
    ASSERT_TRUE(platform::PeekMessage(&down, nullptr, 0, 0, PM_REMOVE));
    platform::TranslateMessage(&down);
    EXPECT_TRUE(Take(WM_CHAR).empty());
    // With Ctrl, letters are control characters.
    platform::InjectKey(hwnd, VK_CONTROL, true);
    platform::InjectKey(hwnd, 'C', true);
    // Both the Ctrl and the C press are translated, but Ctrl has no character, so one WM_CHAR with
    // the value 3 remains.
    for (const MSG& m : Take(WM_KEYDOWN))
        platform::TranslateMessage(&m);
    auto chars = Take(WM_CHAR);
    ASSERT_EQ(chars.size(), 1u);
    EXPECT_EQ(chars[0].wParam, 3u);
    // The keys are still down here, and a held Ctrl would change what later tests see.
    for (int vk : {int('A'), int('C'), VK_CONTROL})
        platform::InjectKey(hwnd, vk, false);
    Drain();
}

} // namespace
