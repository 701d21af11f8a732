#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "FakeFont.h"
#include "platform/Dialog.h"
#include "platform/Window.h"

namespace dialogtest {

// Dispatches what is waiting for the calling thread, for at least `ms`
// milliseconds (timers need the time to pass).
inline void Pump(int ms = 0) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    do {
        platform::MSG msg;
        while (platform::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            platform::TranslateMessage(&msg);
            platform::DispatchMessage(&msg);
        }
        if (ms > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    } while (std::chrono::steady_clock::now() < end);
}

// A dialog that records the commands it receives and draws with the fake font.
class TestDialog : public platform::dialog::Dialog {
public:
    TestDialog() { SetDefaultFont(std::make_shared<FakeFont>()); }
    std::vector<std::pair<int, int>> commands; // id, notification code
    std::vector<UINT> custom;                  // WM_USER messages seen

protected:
    void OnCommand(int id, int code) override {
        commands.emplace_back(id, code);
        Dialog::OnCommand(id, code);
    }
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message >= WM_USER && message < WM_APP)
            custom.push_back(message);
        return Dialog::OnMessage(message, wParam, lParam);
    }
};

class DialogFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(platform::InitWindowing());
        Pump();
        dialog = std::make_unique<TestDialog>();
        dialog->SetClientSize(200, 100);
    }
    void TearDown() override {
        dialog.reset();
        Pump();
    }
    // Creates and shows the dialog, then lets the window settle.
    HWND Open() {
        EXPECT_TRUE(dialog->Create(nullptr));
        dialog->Show();
        Pump();
        dialog->commands.clear();
        return dialog->Window();
    }
    void Click(int x, int y) {
        HWND h = dialog->Window();
        platform::InjectMouseMove(h, x, y);
        platform::InjectMouseButton(h, 0, true, x, y);
        Pump();
        platform::InjectMouseButton(h, 0, false, x, y);
        Pump();
    }
    void Key(int vk, bool shift = false, bool ctrl = false) {
        HWND h = dialog->Window();
        // The key state is the state at translation time, so each key is
        // handled before the next one changes it.
        if (shift)
            platform::InjectKey(h, VK_SHIFT, true);
        if (ctrl)
            platform::InjectKey(h, VK_CONTROL, true);
        platform::InjectKey(h, vk, true);
        Pump();
        platform::InjectKey(h, vk, false);
        if (ctrl)
            platform::InjectKey(h, VK_CONTROL, false);
        if (shift)
            platform::InjectKey(h, VK_SHIFT, false);
        Pump();
    }
    uint32_t PixelAt(int x, int y) {
        dialog->Redraw();
        return dialog->Surface().Pixel(x, y);
    }
    std::unique_ptr<TestDialog> dialog;
};

} // namespace dialogtest
