/*
 * Checks the shell layer from inside one process: the start-up argument rule, the message record,
 * the queue between threads, the app's timers and login drain, and the choice of window scale. The
 * app tests share the single CTQApp instance, which the fixture destroys after each test so that
 * timers and queued messages do not carry over. In the login test, records go in through
 * PostClientMessage, DrainForLogin sorts them, and what is left in the queue and in the platform's
 * message queue shows what it did.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "net/ByteBuffer.h"
#include "platform/Window.h"
#include "shell/ClientMain.h"
#include "shell/ClientMessage.h"
#include "shell/MessageQueue.h"
#include "shell/TQApp.h"
#include "shell/WindowScale.h"

namespace {

TEST(StartUp, DashNRunsTheClientAnythingElseTheUpdater) {
    // An argument counts when it begins with "-n", at any position: "-nx" and a later "-n" match,
    // "--n" does not.
    struct Case {
        std::vector<std::string> args;
        bool client;
    } cases[] = {
        {{"-n"}, true}, {{"-nx"}, true}, {{"-a", "-n"}, true}, {{"-a"}, false},
        {{"n"}, false}, {{}, false},     {{"-"}, false},       {{"--n"}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(client::WantsClient(c.args), c.client) << (c.args.empty() ? "(none)" : c.args[0]);
}

TEST(ClientMessageRecord, FixedSizeAndZeroFilled) {
    EXPECT_EQ(sizeof(ClientMessage), 1044u);
    ClientMessage m;
    // Any object may be read through unsigned char, so this loop also sees padding bytes that no
    // field names.
    const auto* bytes = reinterpret_cast<const unsigned char*>(&m);
    for (size_t i = 0; i < sizeof m; ++i)
        ASSERT_EQ(bytes[i], 0) << i;
    std::string longText(2000, 'x');
    ClientMessage s = ClientMessage::System(7, 1, 2, 3, longText.c_str());
    EXPECT_EQ(std::strlen(s.system.text), 1023u); // cut, with its zero
    EXPECT_EQ(s.system.code, 7);
}

TEST(MessageQueueTest, KeepsOrderAcrossThreads) {
    MessageQueue queue;
    constexpr int kPerThread = 2000;
    std::vector<std::thread> producers;
    for (int t = 0; t < 4; ++t)
        producers.emplace_back([&queue, t] {
            // The code carries the sequence number and param1 the producer, which is all the
            // reader needs to check order.
            for (int i = 0; i < kPerThread; ++i)
                queue.Push(ClientMessage::System(i, t));
        });
    // Joining first makes the total final: 4 x 2000 = 8000 records, with no push still to come.
    for (auto& p : producers)
        p.join();
    EXPECT_EQ(queue.Size(), 4u * kPerThread);
    // Starting at -1 makes 0 the first code expected from each producer. Records of different
    // producers may interleave freely, but a 1 ahead of the same producer's 0 fails, as 1 is not
    // -1 + 1.
    int last[4] = {-1, -1, -1, -1};
    ClientMessage m;
    while (queue.Pop(m)) {
        EXPECT_EQ(m.system.code, last[m.system.param1] + 1); // FIFO per producer
        last[m.system.param1] = m.system.code;
    }
    EXPECT_TRUE(queue.Empty());
}

class AppTest : public ::testing::Test {
protected:
    // A fatal failure here makes gtest skip the test body, so no test runs without windowing.
    void SetUp() override { ASSERT_TRUE(platform::InitWindowing()); }
    void TearDown() override { CTQApp::DestroyInstance(); }
};

TEST_F(AppTest, TimerReplaceAndKillRules) {
    CTQApp* app = CTQApp::Instance();
    app->StartTimer(1, 100000, 7);
    app->StartTimer(1, 100000, 7); // the same pair replaces the running timer
    EXPECT_EQ(app->TimerCount(), 1u);
    app->StartTimer(2, 100000, 7);
    app->StartTimer(2, 100000, 8);
    EXPECT_EQ(app->TimerCount(), 3u);
    app->KillTimer(3, 7); // matches nothing
    EXPECT_EQ(app->TimerCount(), 3u);
    // The entries are (1,7), (2,7) and (2,8). Key 7 takes the first two whatever their first
    // number, leaving (2,8) for the exact kill below.
    app->KillWinTimer(7); // every entry of the key
    EXPECT_EQ(app->TimerCount(), 1u);
    app->KillTimer(2, 8);
    EXPECT_EQ(app->TimerCount(), 0u);
}

// A login dialog stand-in that answers whether a login is in progress.
LRESULT LoginProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // wParam carries the address of the caller's int, so the answer travels through memory and not
    // only in the return value.
    if (message == WM_LOGIN_QUERY_PENDING) {
        *reinterpret_cast<int*>(wParam) = 1;
        return 1;
    }
    return platform::DefWindowProc(hwnd, message, wParam, lParam);
}

int g_packetsDeleted = 0;
class CountedLoginPacket : public CTQPacket {
public:
    ~CountedLoginPacket() override { ++g_packetsDeleted; }
};

TEST_F(AppTest, LoginDrainRequeuesPendingLoginWithoutSpinning) {
    platform::WNDCLASS wc;
    wc.lpfnWndProc = &LoginProc;
    wc.className = u"FakeLogin";
    ASSERT_TRUE(platform::RegisterClass(wc));
    HWND dialog = platform::CreateWindowEx(0, u"FakeLogin", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr);
    CTQApp* app = CTQApp::Instance();
    app->SetLoginDialog(dialog);
    // The counter is global and would keep its value if the test were repeated in one process.
    g_packetsDeleted = 0;
    app->PostClientMessage(ClientMessage::System(kSysLoginPending));
    app->PostClientMessage(ClientMessage::Packet(new CountedLoginPacket()));
    app->PostClientMessage(ClientMessage::System(kSysConnection, 0, 1, 0)); // dropped in the login phase
    EXPECT_FALSE(app->DrainForLogin()); // returns although the code-2 record comes back
    EXPECT_EQ(g_packetsDeleted, 1);     // packets before the main window are deleted unseen
    // Three records went in: the packet was deleted, the connection record dropped, and the
    // pending login put back because the dialog still reports one in progress.
    ASSERT_EQ(app->Queue().Size(), 1u);
    ClientMessage again;
    app->Queue().Pop(again);
    EXPECT_EQ(again.system.code, kSysLoginPending);

    // Code 1 ends the login phase's loop.
    app->PostClientMessage(ClientMessage::System(kSysQuit));
    app->DrainForLogin();
    platform::MSG msg;
    bool sawQuit = false;
    // A null window and a 0 to 0 range filter nothing out. PM_REMOVE lets the loop end, and
    // reading on after WM_QUIT leaves no message for later tests.
    while (platform::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
        sawQuit = sawQuit || msg.message == WM_QUIT;
    EXPECT_TRUE(sawQuit);
    platform::DestroyWindow(dialog);
    platform::UnregisterClass(u"FakeLogin");
}

TEST_F(AppTest, LoginPhaseFailsWithoutADialog) {
    CTQApp::SetLoginDialogFactory(nullptr);
    EXPECT_FALSE(CTQApp::Instance()->RunLoginPhase(SW_SHOW));
}

// The windows' scale: the environment, then local.ini, then the display; a
// value that is not a number above 0 passes on; the result is a whole or half
// step from 1 to 4.
TEST(WindowScale, EnvironmentThenSettingThenDisplay) {
    const struct {
        const char* environment;
        std::u16string setting;
        double display, scale;
    } cases[] = {
        {nullptr, u"", 1, 1},      {nullptr, u"", 2, 2},        {nullptr, u"", 1.3, 1.5},
        {nullptr, u"2", 1, 2},     {nullptr, u" 1.5 ", 2, 1.5}, {nullptr, u"auto", 2, 2},
        {nullptr, u"0", 1.5, 1.5}, {nullptr, u"-3", 1, 1},      {nullptr, u"2x", 1, 1},
        {"3", u"2", 1, 3},         {"1.5", u"", 2, 1.5},        {"", u"2", 1, 2},
        {"big", u"1.5", 1, 1.5},   {"12", u"", 1, 4},           {"1.2", u"", 2, 1},
    };
    // Exact comparison of doubles works here because whole and half steps have exact binary forms.
    // 1.3 goes to 1.5, 1.2 to 1, and 12 is held at 4.
    for (const auto& c : cases)
        EXPECT_EQ(windowscale::Choose(c.environment, c.setting, c.display), c.scale)
            << (c.environment ? c.environment : "(none)") << " / " << platform::WideToUtf8(c.setting) << " / "
            << c.display;
}

} // namespace
