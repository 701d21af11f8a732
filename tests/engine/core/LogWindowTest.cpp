// The engine's debug log window: where it opens, the lines it keeps and shows,
// how adding lines scrolls it and how the user scrolls it.

#include <gtest/gtest.h>

#include <thread>

#include <string>

#include "EngineHostFixture.h"
#include "core/TQEngineImpl.h"
#include "core/TQLogWindow.h"
#include "platform/Dialog.h"
#include "platform/Text.h"
#include "platform/Window.h"
#include "tessel/foundation/TQLogManager.h"

using platform::dialog::ListBox;

namespace {

std::u16string Line(int i) {
    return platform::Utf8ToWide("line " + std::to_string(i));
}

// Log windows created: a class of the log window's name registered before the
// engine's counts them and hands every message on to the dialog procedure.
int g_logWindowsCreated = 0;
LRESULT SpyLogWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CREATE)
        ++g_logWindowsCreated;
    return platform::dialog::Dialog::WindowProc(hwnd, message, wParam, lParam);
}

} // namespace

class LogWindowTest : public EngineHostFixture {
protected:
    LogWindowTest() : EngineHostFixture(u"LogWindowTestHost") {}

    // An engine attached to a host window, with state 8 as given: 320 x 240
    // windowed, full screen of the screen's size (the one display mode there is).
    CTQEngineImpl* MakeEngine(bool windowed, bool logWindow) {
        int w = windowed ? 320 : platform::GetSystemMetrics(SM_CXSCREEN);
        int h = windowed ? 240 : platform::GetSystemMetrics(SM_CYSCREEN);
        CreateHost(w, h);
        ITQEngine* engine = CreateEngineObject(w, h, windowed, nullptr);
        engine->SetState(TQS_LOGWINDOW, logWindow);
        m_initiated = engine->Initiate(m_host);
        PumpMessages();
        return CTQEngineImpl::Instance();
    }
    // The opened log window of a windowed engine with state 8.
    CTQLogWindow& OpenLog() {
        CTQEngineImpl* engine = MakeEngine(true, true);
        EXPECT_TRUE(m_initiated);
        CTQLogWindow* log = engine->GetLogWindow();
        EXPECT_NE(log, nullptr);
        // The engine has logged its display mode already.
        EXPECT_EQ(log->List().GetCount(), 1);
        log->List().ResetContent();
        return *log;
    }
    // Inked (dark) pixels of the text column in the list's row `row`.
    static int InkInRow(CTQLogWindow& log, int row) {
        log.Redraw();
        const platform::Canvas& s = log.Surface();
        int h = log.List().ItemHeight(), ink = 0;
        for (int y = row * h; y < (row + 1) * h; ++y)
            for (int x = 0; x < 200; ++x)
                ink += s.Pixel(x, y) < 0x404040 ? 1 : 0;
        return ink;
    }

    bool m_initiated = false;
};

TEST_F(LogWindowTest, OpensOnlyInWindowedModeWithState8) {
    struct Case {
        const char* name;
        bool windowed, state8, opens;
    };
    const Case cases[] = {
        {"windowed with state 8", true, true, true},
        {"windowed without", true, false, false},
        {"full screen with state 8", false, true, false},
    };
    for (const Case& c : cases) {
        platform::WNDCLASS spy;
        spy.lpfnWndProc = &SpyLogWindowProc;
        spy.className = CTQLogWindow::kClassName;
        ASSERT_TRUE(platform::RegisterClass(spy));
        g_logWindowsCreated = 0;
        // Full screen needs a display mode, which the headless display lacks:
        // Initiate fails there at the device, after the log window's step.
        CTQEngineImpl* engine = MakeEngine(c.windowed, c.state8);
        EXPECT_EQ(m_initiated, c.windowed) << c.name;
        EXPECT_EQ(g_logWindowsCreated, c.opens ? 1 : 0) << c.name;
        HWND log = engine->GetStateWindow(TQS_HWNDLOG);
        EXPECT_EQ(log != nullptr, c.opens) << c.name;
        EXPECT_EQ(engine->GetLogWindow() != nullptr, c.opens) << c.name;
        // Without the window, lines are dropped without harm; a null line is
        // dropped in any case.
        int before = log != nullptr ? engine->GetLogWindow()->List().GetCount() : 0;
        engine->LogWindowAddLine(u"kept");
        engine->LogWindowAddLine(nullptr);
        if (log != nullptr) {
            EXPECT_EQ(engine->GetLogWindow()->List().GetCount(), before + 1) << c.name;
            engine->Release();
            EXPECT_FALSE(platform::IsWindow(log)) << c.name << ": the engine takes its log window along";
        }
        TearDown();
        platform::UnregisterClass(CTQLogWindow::kClassName);
        SetUp();
    }
}

TEST_F(LogWindowTest, StandsBesideTheGameWindow) {
    CTQLogWindow& log = OpenLog();
    HWND hwnd = log.Window();
    RECT game{}, rect{};
    platform::GetWindowRect(m_host, &game);
    platform::GetWindowRect(hwnd, &rect);
    EXPECT_EQ(rect.left, game.right);
    EXPECT_EQ(rect.top, game.top);
    EXPECT_EQ(rect.bottom, game.bottom);
    EXPECT_EQ(rect.right - rect.left, CTQLogWindow::kWidth);
    EXPECT_EQ(platform::GetWindowText(hwnd), u"LogDebug");
    EXPECT_TRUE(platform::IsWindowVisible(hwnd));
    long style = platform::GetWindowLong(hwnd, GWL_STYLE);
    EXPECT_EQ(style & static_cast<long>(WS_POPUP | WS_DLGFRAME | WS_MINIMIZEBOX),
              static_cast<long>(WS_POPUP | WS_DLGFRAME | WS_MINIMIZEBOX));
    // The list fills the client area, with the horizontal extent of 1000 pixels
    // and its horizontal bar shown at once.
    ListBox& list = log.List();
    EXPECT_EQ(list.Rect().right, CTQLogWindow::kWidth);
    EXPECT_EQ(list.Rect().bottom, game.bottom - game.top);
    EXPECT_EQ(list.HorizontalExtent(), CTQLogWindow::kHorizontalExtent);
    EXPECT_EQ(list.ScrollBarRect(false).bottom, game.bottom - game.top);
    EXPECT_EQ(list.ItemHeight(), 13) << "宋体 of height 13";
}

TEST_F(LogWindowTest, LoggedLinesAppearInTheList) {
    CTQLogWindow& log = OpenLog();
    // The engine's log (state 29's, the default) sends its lines here.
    CTQLogManager::GetSingleton().LogMessage(u"WWWW something failed", LML_ERROR);
    ListBox& list = log.List();
    ASSERT_EQ(list.GetCount(), 1);
    std::u16string line = list.GetText(0);
    EXPECT_NE(line.find(u"[ERROR]WWWW something failed"), std::u16string::npos) << "tagged and timed";
    EXPECT_GT(InkInRow(log, 0), 20);
    EXPECT_EQ(InkInRow(log, 1), 0);
    EXPECT_EQ(log.Surface().Pixel(400, 5), 0xFFFFFFu) << "white beyond the text";
}

TEST_F(LogWindowTest, LinesLoggedOnOtherThreadsArriveInOrderOnTheWindowsThread) {
    CTQLogWindow& log = OpenLog();
    CTQEngineImpl* engine = CTQEngineImpl::Instance();
    std::thread other([&] {
        for (int i = 0; i < 50; ++i)
            engine->LogWindowAddLine(Line(i).c_str());
    });
    other.join();
    EXPECT_EQ(log.List().GetCount(), 0) << "nothing is added off the window's thread";
    PumpMessages();
    ASSERT_EQ(log.List().GetCount(), 50);
    EXPECT_EQ(log.List().GetText(0), Line(0));
    EXPECT_EQ(log.List().GetText(49), Line(49));
}

TEST_F(LogWindowTest, KeepsTheNewestLinesOnly) {
    CTQLogWindow& log = OpenLog();
    CTQEngineImpl* engine = CTQEngineImpl::Instance();
    const int total = static_cast<int>(CTQLogWindow::kMaxLines) + 10;
    for (int i = 0; i < total; ++i)
        engine->LogWindowAddLine(Line(i).c_str());
    ListBox& list = log.List();
    EXPECT_EQ(list.GetCount(), static_cast<int>(CTQLogWindow::kMaxLines));
    EXPECT_EQ(list.GetText(0), Line(10));
    EXPECT_EQ(list.GetText(list.GetCount() - 1), Line(total - 1));
    EXPECT_EQ(list.GetTopIndex(), list.GetCount() - list.PageSize()) << "the view follows the newest line";
}

TEST_F(LogWindowTest, AddingALineScrollsOnePageDown) {
    CTQLogWindow& log = OpenLog();
    CTQEngineImpl* engine = CTQEngineImpl::Instance();
    ListBox& list = log.List();
    const int page = list.PageSize();
    ASSERT_GT(page, 2);
    // Fewer lines than a page: nothing to scroll.
    for (int i = 0; i < page; ++i)
        engine->LogWindowAddLine(Line(i).c_str());
    EXPECT_EQ(list.GetTopIndex(), 0);
    for (int i = page; i < 100; ++i)
        engine->LogWindowAddLine(Line(i).c_str());
    EXPECT_EQ(list.GetTopIndex(), 100 - page) << "from the end the view stays at the end";
    // Scrolled back to the start, a new line moves the view one page, not to the end.
    list.SetTopIndex(0);
    engine->LogWindowAddLine(u"one more");
    EXPECT_EQ(list.GetTopIndex(), page);
    engine->LogWindowAddLine(u"and another");
    EXPECT_EQ(list.GetTopIndex(), 2 * page);
    // At the cap the oldest line goes and the rows in view stay in place.
    list.SetTopIndex(10);
    while (list.GetCount() < static_cast<int>(CTQLogWindow::kMaxLines))
        list.AddString(u"filler");
    std::u16string topLine = list.GetText(10);
    engine->LogWindowAddLine(u"over the cap");
    EXPECT_EQ(list.GetTopIndex(), 9 + page);
    EXPECT_EQ(list.GetText(list.GetTopIndex() - page), topLine);
}

TEST_F(LogWindowTest, UserScrollsWithWheelKeysAndBars) {
    CTQLogWindow& log = OpenLog();
    CTQEngineImpl* engine = CTQEngineImpl::Instance();
    for (int i = 0; i < 200; ++i)
        engine->LogWindowAddLine(Line(i).c_str());
    ListBox& list = log.List();
    HWND hwnd = log.Window();
    const int end = 200 - list.PageSize();
    ASSERT_EQ(list.GetTopIndex(), end);

    platform::InjectMouseMove(hwnd, 100, 100);
    platform::InjectMouseWheel(hwnd, 2, 100, 100);
    PumpMessages();
    EXPECT_EQ(list.GetTopIndex(), end - 2 * ListBox::kWheelRows);

    platform::InjectKey(hwnd, VK_HOME, true);
    platform::InjectKey(hwnd, VK_HOME, false);
    PumpMessages();
    EXPECT_EQ(list.GetTopIndex(), 0);
    EXPECT_EQ(list.GetCurSel(), 0);

    // The vertical bar's lower arrow, then its track below the thumb.
    RECT bar = list.ScrollBarRect(true);
    int x = (bar.left + bar.right) / 2;
    auto click = [&](int cx, int cy) {
        platform::InjectMouseMove(hwnd, cx, cy);
        platform::InjectMouseButton(hwnd, 0, true, cx, cy);
        platform::InjectMouseButton(hwnd, 0, false, cx, cy);
        PumpMessages();
    };
    click(x, bar.bottom - 3);
    EXPECT_EQ(list.GetTopIndex(), 1);
    click(x, list.ThumbRect(true).bottom + 3);
    EXPECT_EQ(list.GetTopIndex(), 1 + list.PageSize());

    // The horizontal thumb dragged to the right end shows the extent's end.
    RECT hthumb = list.ThumbRect(false);
    int y = (hthumb.top + hthumb.bottom) / 2;
    platform::InjectMouseMove(hwnd, hthumb.left + 2, y);
    platform::InjectMouseButton(hwnd, 0, true, hthumb.left + 2, y);
    platform::InjectMouseMove(hwnd, CTQLogWindow::kWidth + 100, y);
    platform::InjectMouseButton(hwnd, 0, false, CTQLogWindow::kWidth + 100, y);
    PumpMessages();
    EXPECT_EQ(list.HorizontalOffset(), CTQLogWindow::kHorizontalExtent - list.FieldRect().right);

    platform::InjectKey(hwnd, VK_END, true);
    platform::InjectKey(hwnd, VK_END, false);
    PumpMessages();
    EXPECT_EQ(list.GetTopIndex(), end);
}
