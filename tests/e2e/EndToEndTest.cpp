#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <lua.hpp>
#include <thread>

#include "DevServer.h"
#include "PackageWriter.h"
#include "host/TQPlayer.h"
#include "host/WBMainWnd.h"
#include "login/MainDlg.h"
#include "net/RDCrypt.h"
#include "net/TQMD5.h"
#include "platform/Os.h"
#include "platform/Window.h"
#include "shell/TQApp.h"
#include "support/TempDir.h"

namespace {

const char* kHallScript = R"(
l_GameWnd = {}
frames = 0
function l_GameWnd:lf_InitWindow() inited = true end
function l_GameWnd:lf_FrameUpdate() frames = frames + 1; return false end
function l_GameWnd:lf_SystemMessage(a, code) lastCode = code; return true end
)";

TEST(EndToEnd, AutoLoginOpensTheHallWhoseConnectionsIdentifyAndKeepAlive) {
    FileKey key;
    ASSERT_TRUE(GetFileKey(key)) << "filekey.ini beside the test program";
    testsupport::TempDir dir;
    platform::SetProgramDirectory(dir.Path());
    CTQApp::DestroyInstance();

    // The development server with the demo account ("123456").
    devserver::Options options;
    options.loginPort = options.hallPort = options.picPort = options.videoPort = 0;
    std::string error;
    ASSERT_TRUE(devserver::ParseAccounts("demo e10adc3949ba59abbe56e057f20f883e 10001 NickName=Demo\n",
                                         options.accounts, error));
    devserver::DevServer server(options, nullptr);
    ASSERT_TRUE(server.Start());

    // The installation: INI files, the hall script, the login server's line,
    // and a "config.db" that logs in by itself.
    dir.Write("local.ini", "[Name]\r\nName=Demo %s\r\n");
    dir.Write("game.ini", "[VERSION]\r\nversion=1.0\r\n");
    dir.Write("hall/Script/.keep", "");
    {
        CTQPackageWriter hall;
        ASSERT_TRUE(hall.AddData("Hall\\Script\\GameWnd.ll", "Hall\\Script\\main.lua", error));
        ASSERT_TRUE(hall.AddData("Hall\\Script\\main.luac", kHallScript, error));
        ASSERT_TRUE(hall.Write(dir.Path() + "hall/Script/script.tqp", error)) << error;
        CTQPackageWriter login;
        ASSERT_TRUE(login.AddData("server.luac",
                                  "Login_Server = { { EnName = \"DX\", Count = 1, Address1 = \"127.0.0.1:" +
                                      std::to_string(server.Port(devserver::kLogin)) + "\" } }",
                                  error));
        ASSERT_TRUE(login.Write(dir.Path() + "login.tqp", error)) << error;
        CTQLoginEvent config;
        ASSERT_TRUE(config.LoadConfig(u"config.db"));
        config.History() = {u"demo"};
        config.SetAccount(u"demo", 0);
        config.SetPassword(u"123456");
        config.SetSavePassword(true);
        config.SetAutoLogin(true);
        config.SetLine(u"DX1", 1);
        ASSERT_TRUE(config.SaveConfig());
        CTQApp::DestroyInstance();
    }

    RegisterLoginDialog();
    CTQApp* app = CTQApp::Instance();
    ASSERT_TRUE(app->InitRuntime());
    ASSERT_TRUE(app->RunLoginPhase(SW_SHOWNORMAL));
    ASSERT_TRUE(app->IsLoggedIn());
    EXPECT_EQ(server.GetStats(devserver::kLogin).lastLoginAccount, u"demo");
    EXPECT_EQ(LocalPlayer().UserId(), 10001);

    // The game phase, with the heartbeat every 100 ms instead of 15 s; it ends
    // once the server has seen both identities, two keep-alives and the video
    // relay login.
    app->SetKeepAlivePeriodForTests(100);
    std::atomic<bool> done{false};
    std::thread watcher([&] {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < end) {
            if (server.GetStats(devserver::kHall).identitiesOk >= 1 &&
                server.GetStats(devserver::kPicture).identitiesOk >= 1 &&
                server.GetStats(devserver::kHall).keepAlives >= 2 &&
                server.GetStats(devserver::kVideo).videoLogins >= 1)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        done = true;
        app->PostClientMessage(ClientMessage::System(kSysQuit));
    });
    EXPECT_EQ(app->RunMainLoop(), 0);
    watcher.join();

    devserver::Stats hall = server.GetStats(devserver::kHall);
    devserver::Stats picture = server.GetStats(devserver::kPicture);
    EXPECT_EQ(hall.identitiesOk, 1);
    EXPECT_EQ(hall.identitiesBad, 0);
    EXPECT_EQ(hall.lastId, 10001);
    EXPECT_EQ(hall.lastCodeId, LocalPlayer().CodeId());
    EXPECT_EQ(picture.identitiesOk, 1);
    EXPECT_GE(hall.keepAlives, 2);
    // The video relay: the kit logged in with the player's id and the code id
    // the login server handed out (the relay accepts no other).
    devserver::Stats video = server.GetStats(devserver::kVideo);
    EXPECT_EQ(video.videoLogins, 1);
    EXPECT_EQ(video.videoLoginsBad, 0);
    EXPECT_EQ(video.lastId, 10001);
    EXPECT_EQ(video.lastCodeId, LocalPlayer().CodeId());

    CWBMainWnd* wnd = CWBMainWnd::Existing();
    ASSERT_NE(wnd, nullptr);
    lua_State* L = wnd->ScriptWindow().GetLua();
    ASSERT_NE(L, nullptr);
    lua_getglobal(L, "inited");
    EXPECT_TRUE(lua_toboolean(L, -1));
    lua_getglobal(L, "frames");
    EXPECT_GT(lua_tonumber(L, -1), 0);
    lua_getglobal(L, "lastCode");
    EXPECT_EQ(lua_tonumber(L, -1), kSysQuit);
    lua_pop(L, 3);

    app->Shutdown();
    CTQApp::DestroyInstance();
    server.Stop();
    platform::SetProgramDirectory("");
}

} // namespace
