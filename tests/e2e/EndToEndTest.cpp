#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <lua.hpp>
#include <thread>

#include "DemoLogin.h"
#include "DevServer.h"
#include "PackageWriter.h"
#include "host/TQPlayer.h"
#include "host/WBMainWnd.h"
#include "login/MainDlg.h"
#include "net/RDCrypt.h"
#include "net/TQMD5.h"
#include "platform/Image.h"
#include "platform/Os.h"
#include "platform/Window.h"
#include "shell/TQApp.h"
#include "support/TempDir.h"
#include "tessel/resources/TQPFileLoader.h"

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
    ASSERT_NO_FATAL_FAILURE(e2e::DemoServerOptions(options));
    std::string error;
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
        ASSERT_NO_FATAL_FAILURE(e2e::WriteAutoLogin(login, dir, server.Port(devserver::kLogin)));
    }

    CTQApp* app = nullptr;
    ASSERT_NO_FATAL_FAILURE(e2e::LogIn(app));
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

// The demo installation as run.sh runs it without a display: the auto-login
// writes the login dialog's picture, the hall writes its picture after a few
// frames and ends. Both pictures must show what was drawn: the skin's
// bitmaps in the dialog, the backdrop in the hall (a blank picture fails).
TEST(EndToEnd, TheDemoInstallationsLoginAndHallPicturesShowWhatWasDrawn) {
    namespace fs = std::filesystem;
    const std::string demo = platform::ProgramDirectory(); // the build puts the demo beside the tests
    if (!fs::exists(demo + "hall/Script/script.tqp") || !fs::exists(demo + "hall/Image/hall_bg.png"))
        GTEST_FAIL() << "the demo installation is not built in " << demo;
    testsupport::TempDir dir;
    for (const char* part : {"hall", "skin"})
        fs::copy(demo + part, dir.Path() + part, fs::copy_options::recursive);
    for (const char* file : {"local.ini", "game.ini", "reg.ini", "filekey.ini"})
        fs::copy_file(demo + file, dir.Path() + file);
    platform::SetProgramDirectory(dir.Path());
    CTQApp::DestroyInstance();

    devserver::Options options;
    ASSERT_NO_FATAL_FAILURE(e2e::DemoServerOptions(options));
    std::string error;
    devserver::DevServer server(options, nullptr);
    ASSERT_TRUE(server.Start());

    // The demo's login skins, with the server line of this test's server.
    {
        CTQPFileLoader demoLogin;
        ASSERT_TRUE(demoLogin.Open(platform::Utf8ToWide(demo + "login.tqp").c_str()));
        CTQPackageWriter login;
        for (const char* skin : {"Login.luac", "msgRes.luac", "OpationDlg.luac"}) {
            void* data = nullptr;
            unsigned size = 0;
            ASSERT_TRUE(demoLogin.LoadFile(skin, &data, &size)) << skin;
            ASSERT_TRUE(login.AddData(skin, std::string(static_cast<const char*>(data), size), error));
        }
        ASSERT_NO_FATAL_FAILURE(e2e::WriteAutoLogin(login, dir, server.Port(devserver::kLogin)));
    }

    // What an earlier test's phases left in this thread's queue (a quit
    // message) would end this one's at once.
    platform::MSG stale;
    while (platform::PeekMessage(&stale, nullptr, 0, 0, PM_REMOVE)) {
    }
    CMainDlg::SetLoginScreenshot(u"login.png");
    CWBMainWnd::SetClosingScreenshot(u"hall.png", 10);
    CTQApp* app = nullptr;
    ASSERT_NO_FATAL_FAILURE(e2e::LogIn(app));
    app->RunMainLoop(); // ends when the hall's picture is taken
    CWBMainWnd::SetClosingScreenshot(u"", 0);
    app->Shutdown();
    CTQApp::DestroyInstance();
    server.Stop();

    auto decode = [](const std::string& path) {
        std::string bytes = testsupport::TempDir::Read(path);
        platform::image::Image image;
        EXPECT_TRUE(platform::image::Decode(bytes.data(), bytes.size(), image)) << path;
        return image;
    };
    auto at = [](const platform::image::Image& image, int x, int y) -> uint32_t {
        if (x < 0 || y < 0 || x >= image.width || y >= image.height)
            return 0x12345678u; // matches nothing drawn
        return image.pixels[static_cast<size_t>(y) * image.width + x] | 0xFF000000u;
    };
    // Colours as drawn, within rounding of the blend.
    auto near = [](uint32_t a, uint32_t b) {
        for (int shift = 0; shift < 24; shift += 8) {
            int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
            if (d < -2 || d > 2)
                return false;
        }
        return true;
    };

    // The hall: the backdrop (gradient bands, the title bar, the shadows
    // beside the game tables) wherever nothing else is drawn over it: the GUI
    // page is drawn at the top left, the buttons under the title, the game
    // tables under them, the fountain over the bottom.
    platform::image::Image hall = decode(dir.Path() + "hall.png");
    platform::image::Image backdrop = decode(dir.Path() + "hall/Image/hall_bg.png");
    ASSERT_GE(hall.width, 1024);
    ASSERT_GE(hall.height, 724);
    struct Point {
        int x, y;
    };
    for (Point p : {Point{320, 10}, Point{320, 90}, Point{250, 194}, Point{242, 300}, Point{263, 280},
                    Point{1000, 300}, Point{20, 700}, Point{1000, 600}})
        EXPECT_TRUE(near(at(hall, p.x, p.y), at(backdrop, p.x, p.y)))
            << "hall at " << p.x << "," << p.y << ": " << std::hex << at(hall, p.x, p.y) << " drawn "
            << at(backdrop, p.x, p.y);

    // The login dialog: its background beside the controls, the banner.
    platform::image::Image login = decode(dir.Path() + "login.png");
    platform::image::Image background = decode(dir.Path() + "skin/login/login_bg.bmp");
    platform::image::Image banner = decode(dir.Path() + "skin/login/banner.bmp");
    ASSERT_EQ(login.width, background.width);
    ASSERT_EQ(login.height, background.height);
    for (Point p : {Point{20, 100}, Point{190, 90}, Point{360, 140}, Point{190, 290}})
        EXPECT_TRUE(near(at(login, p.x, p.y), at(background, p.x, p.y)))
            << "login at " << p.x << "," << p.y << ": " << std::hex << at(login, p.x, p.y) << " drawn "
            << at(background, p.x, p.y);
    for (Point p : {Point{8, 8}, Point{340, 60}})
        EXPECT_TRUE(near(at(login, 12 + p.x, 12 + p.y), at(banner, p.x, p.y)))
            << "banner at " << p.x << "," << p.y;
    platform::SetProgramDirectory("");
}

} // namespace
