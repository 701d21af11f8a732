#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/Window.h"

// A window class whose procedure records every message it receives (with the
// thread it ran on) and lets a test answer chosen messages itself.
namespace wintest {

struct Received {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    std::thread::id thread;
};

class MessageLog {
public:
    void Add(const Received& r) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_items.push_back(r);
    }
    void Clear() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_items.clear();
    }
    std::vector<Received> All() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_items;
    }
    // The messages of one window (all windows for null), optionally only the
    // numbers in `only`.
    std::vector<UINT> Numbers(HWND hwnd = nullptr, std::vector<UINT> only = {}) const {
        std::vector<UINT> out;
        for (const Received& r : All())
            if ((!hwnd || r.hwnd == hwnd) &&
                (only.empty() || std::find(only.begin(), only.end(), r.message) != only.end()))
                out.push_back(r.message);
        return out;
    }
    std::vector<Received> Of(UINT message, HWND hwnd = nullptr) const {
        std::vector<Received> out;
        for (const Received& r : All())
            if (r.message == message && (!hwnd || r.hwnd == hwnd))
                out.push_back(r);
        return out;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<Received> m_items;
};

inline MessageLog& Log() {
    static MessageLog log;
    return log;
}

// Set by a test to answer a message itself: return true and fill `result`.
using Hook = std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT& result)>;
inline Hook& CurrentHook() {
    static Hook hook;
    return hook;
}

inline LRESULT RecordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Log().Add(Received{hwnd, message, wParam, lParam, std::this_thread::get_id()});
    LRESULT result = 0;
    if (CurrentHook() && CurrentHook()(hwnd, message, wParam, lParam, result))
        return result;
    return platform::DefWindowProc(hwnd, message, wParam, lParam);
}

constexpr const char16_t* kClass = u"TestWindow";           // with double-clicks
constexpr const char16_t* kPlainClass = u"PlainTestWindow"; // without

class WindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Tests never open windows on a real display.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        ASSERT_TRUE(platform::InitWindowing());
    }

    void SetUp() override {
        Drain();
        platform::RemovePendingMessages(WM_QUIT);
        CurrentHook() = nullptr;
        platform::WNDCLASS wc;
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = RecordingProc;
        wc.className = kClass;
        ASSERT_TRUE(platform::RegisterClass(wc));
        wc.style = 0;
        wc.className = kPlainClass;
        ASSERT_TRUE(platform::RegisterClass(wc));
        Log().Clear();
    }

    void TearDown() override {
        CurrentHook() = nullptr;
        for (HWND hwnd : m_windows)
            if (platform::IsWindow(hwnd))
                platform::DestroyWindow(hwnd);
        Drain();
        platform::RemovePendingMessages(WM_QUIT);
        EXPECT_TRUE(platform::UnregisterClass(kClass));
        EXPECT_TRUE(platform::UnregisterClass(kPlainClass));
    }

    HWND Create(DWORD style, int x, int y, int width, int height, HWND parent = nullptr,
                const char16_t* cls = kClass) {
        HWND hwnd = platform::CreateWindowEx(0, cls, u"test", style, x, y, width, height, parent, nullptr);
        if (hwnd)
            m_windows.push_back(hwnd);
        return hwnd;
    }

    // Retrieves (and dispatches) every waiting message.
    static std::vector<platform::MSG> Drain() {
        std::vector<platform::MSG> out;
        platform::MSG msg;
        while (platform::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            out.push_back(msg);
            if (msg.message != WM_QUIT)
                platform::DispatchMessage(&msg);
        }
        return out;
    }

    // The waiting messages of one number, removed from the queue and not dispatched.
    static std::vector<platform::MSG> Take(UINT first, UINT last = 0) {
        std::vector<platform::MSG> out;
        platform::MSG msg;
        while (platform::PeekMessage(&msg, nullptr, first, last ? last : first, PM_REMOVE))
            out.push_back(msg);
        return out;
    }

    std::vector<HWND> m_windows;
};

} // namespace wintest
