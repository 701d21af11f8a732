#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "DevServer.h"
#include "PackageWriter.h"
#include "host/TQPlayer.h"
#include "host/WBMainWnd.h"
#include "platform/Os.h"
#include "platform/Window.h"
#include "shell/TQApp.h"
#include "support/TempDir.h"
#include "videochat/NCVideoChat.h"

namespace {

// The player block with a user id and a code id.
void FillPlayer(int32_t userId, const std::u16string& codeId) {
    uint8_t block[CTQPlayer::kSize] = {};
    for (int i = 0; i < 4; ++i)
        block[i] = static_cast<uint8_t>(static_cast<uint32_t>(userId) >> (8 * i));
    for (size_t i = 0; i < codeId.size(); ++i) {
        block[CTQPlayer::kCodeIdOffset + 2 * i] = static_cast<uint8_t>(codeId[i]);
        block[CTQPlayer::kCodeIdOffset + 2 * i + 1] = static_cast<uint8_t>(codeId[i] >> 8);
    }
    LocalPlayer().Fill(block, sizeof(block));
}

// The main window opens under each [Video] setting of local.ini; the video
// relay is the development server's listener, named by the server list or by
// [Video] Http.
TEST(MainWindowVideo, CreatesTheKitsClientAndLogsInAsLocalIniSays) {
    devserver::Options options;
    options.videoPort = 0;
    devserver::DevServer server(options, nullptr);
    ASSERT_TRUE(server.Start());
    const std::u16string code = u"c0de码";
    FillPlayer(10001, code);

    struct Case {
        const char* video;      // the [Video] section
        const char* listedHost; // the relay host of the server list
        bool hall;              // the hall's script list exists
        bool logsIn;
    } cases[] = {
        {"", "127.0.0.1", true, true}, // no section: type 0
        {"[Video]\r\nType=0\r\nHttp=relay.invalid\r\n", "127.0.0.1", true, true},
        {"[Video]\r\nType=1\r\nHttp=127.0.0.1\r\n", "relay.invalid", true, true}, // Http replaces the host
        {"[Video]\r\nType=2\r\nHttp=127.0.0.1\r\n", "127.0.0.1", true, false},
        {"[Video]\r\nType=-1\r\n", "127.0.0.1", true, false},
        {"", "127.0.0.1", false, false}, // no hall script list: the window stops before connecting
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.video);
        testsupport::TempDir dir;
        platform::SetProgramDirectory(dir.Path());
        dir.Write("local.ini", std::string("[Name]\r\nName=Demo\r\n") + c.video);
        dir.Write("game.ini", "[VERSION]\r\nversion=1.0\r\n");
        dir.Write("hall/Script/.keep", "");
        if (c.hall) {
            CTQPackageWriter writer;
            std::string error;
            ASSERT_TRUE(writer.AddData("Hall\\Script\\GameWnd.ll", "Hall\\Script\\main.lua", error));
            ASSERT_TRUE(writer.AddData("Hall\\Script\\main.luac", "l_GameWnd = {}", error));
            ASSERT_TRUE(writer.Write(dir.Path() + "hall/Script/script.tqp", error)) << error;
        }
        CTQApp* app = CTQApp::Instance();
        ASSERT_TRUE(app->InitRuntime());
        app->videoServer = c.listedHost;
        app->videoPort = static_cast<uint16_t>(server.Port(devserver::kVideo));
        int loginsBefore = server.GetStats(devserver::kVideo).videoLogins;
        int requestsBefore = videochat::GetRelayStatus().requests;

        CWBMainWnd* wnd = CWBMainWnd::Instance();
        ASSERT_TRUE(wnd->CreateMainWindow(u"Demo", 200, 150, WS_POPUP));
        // The kit's local video window: a hidden child of the main window.
        HWND video = wnd->GetVideoWindow();
        ASSERT_NE(video, nullptr);
        EXPECT_EQ(platform::GetParent(video), wnd->GetWindow());
        EXPECT_FALSE(platform::IsWindowVisible(video));

        videochat::RelayStatus status = videochat::GetRelayStatus();
        if (c.logsIn) {
            EXPECT_EQ(status.requests, requestsBefore + 1);
            EXPECT_EQ(status.server, "127.0.0.1");
            EXPECT_EQ(status.port, static_cast<int>(server.Port(devserver::kVideo)));
            auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (server.GetStats(devserver::kVideo).videoLogins == loginsBefore &&
                   std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            devserver::Stats stats = server.GetStats(devserver::kVideo);
            EXPECT_EQ(stats.videoLogins, loginsBefore + 1);
            EXPECT_EQ(stats.lastId, 10001);
            EXPECT_EQ(stats.lastCodeId, code); // through the ANSI code page and back
        } else {
            EXPECT_EQ(status.requests, requestsBefore);
        }

        app->Shutdown(); // closes the main window, and the kit's windows with it
        EXPECT_FALSE(platform::IsWindow(video));
        platform::MSG stale; // the window's quit message
        while (platform::PeekMessage(&stale, nullptr, 0, 0, PM_REMOVE)) {
        }
        CTQApp::DestroyInstance();
        platform::SetProgramDirectory("");
    }
    NNVDestroyClient();
}

} // namespace
