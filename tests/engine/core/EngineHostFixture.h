#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/TQEngineImpl.h"
#include "platform/Window.h"

// Dispatches every message waiting on this thread.
inline void PumpMessages() {
    platform::MSG msg;
    while (platform::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        platform::TranslateMessage(&msg);
        platform::DispatchMessage(&msg);
    }
}

// The game window an engine attaches to in a test: its class registered for the
// test (on the offscreen driver unless the environment names another), the
// window made on demand, and after the test every engine released, the window
// destroyed and the class removed. Engines draw through the recording device
// unless a test asks for OpenGL.
class EngineHostFixture : public ::testing::Test {
protected:
    // The host procedure hands every message to the engine first, as the game
    // window does.
    static LRESULT EngineHostProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        int handled = 1;
        if (CTQEngineImpl* engine = CTQEngineImpl::Instance()) {
            LRESULT r = engine->WndProc(hwnd, message, wParam, lParam, &handled);
            if (r != 0)
                return r;
        }
        return platform::DefWindowProc(hwnd, message, wParam, lParam);
    }

    explicit EngineHostFixture(std::u16string className, platform::WNDPROC proc = &EngineHostProc,
                               UINT classStyle = 0)
        : m_className(std::move(className)), m_proc(proc), m_classStyle(classStyle) {}

    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        ASSERT_TRUE(platform::InitWindowing());
        CTQEngineImpl::SetUseRecordingDevice(true);
        platform::WNDCLASS wc;
        wc.style = m_classStyle;
        wc.lpfnWndProc = m_proc;
        wc.className = m_className.c_str();
        platform::RegisterClass(wc);
    }

    void TearDown() override {
        while (CTQEngineImpl::Instance() != nullptr)
            CTQEngineImpl::Instance()->Release();
        if (m_host != nullptr && platform::IsWindow(m_host))
            platform::DestroyWindow(m_host);
        m_host = nullptr;
        PumpMessages();
        platform::UnregisterClass(m_className.c_str());
        CTQEngineImpl::SetUseRecordingDevice(false);
    }

    // A hidden pop-up host of the given size at the screen's origin.
    HWND CreateHost(int width, int height) {
        m_host = platform::CreateWindowEx(0, m_className.c_str(), u"host", WS_POPUP, 0, 0, width, height,
                                          nullptr, nullptr);
        EXPECT_NE(m_host, nullptr);
        return m_host;
    }

    HWND m_host = nullptr;

private:
    std::u16string m_className;
    platform::WNDPROC m_proc;
    UINT m_classStyle;
};
