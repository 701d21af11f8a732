#include <gtest/gtest.h>

#include <chrono>

#include <filesystem>
#include <functional>
#include <lua.hpp>
#include <vector>

#include "PackageWriter.h"
#include "core/TQEngineImpl.h"
#include "host/WBMainWnd.h"
#include "login/TrayMenu.h"
#include "net/ByteBuffer.h"
#include "platform/Dialog.h"
#include "platform/Os.h"
#include "platform/Window.h"
#include "shell/TQApp.h"
#include "support/MissingPart.h"
#include "support/SdlEvents.h"
#include "support/Service.h"
#include "support/TempDir.h"
#include "support/TrayWatcher.h"
#include "tessel/scene/ISceneManager.h"

namespace {

// Sees every engine update of the game phase; closes the main window after a
// number of frames, and can make one frame take long.
class FrameProbe : public ISceneManager {
public:
    void Update(float time) override {
        times.push_back(time);
        if (onUpdate)
            onUpdate(static_cast<int>(times.size()));
        ticks.push_back(platform::TickCount());
        if (static_cast<int>(times.size()) == longFrame)
            platform::SleepMs(130);
        if (static_cast<int>(times.size()) == 2) {
            // Print Screen pressed and released on the main window.
            if (CWBMainWnd* wnd = CWBMainWnd::Existing()) {
                platform::PostMessage(wnd->GetWindow(), WM_KEYDOWN, VK_SNAPSHOT, 0);
                platform::PostMessage(wnd->GetWindow(), WM_KEYUP, VK_SNAPSHOT, 0);
            }
        }
        if (static_cast<int>(times.size()) == closeAfter) {
            if (CWBMainWnd* wnd = CWBMainWnd::Existing()) {
                lua_State* L = wnd->ScriptWindow().GetLua();
                lua_getglobal(L, "frames");
                scriptFrames = static_cast<int>(lua_tonumber(L, -1));
                lua_getglobal(L, "diskLoaded");
                diskLoaded = lua_toboolean(L, -1) != 0;
                lua_getglobal(L, "snapshotKeys");
                snapshotKeys = static_cast<int>(lua_tonumber(L, -1));
                lua_pop(L, 3);
                platform::PostMessage(wnd->GetWindow(), WM_CLOSE, 0, 0);
            }
        }
    }
    void DrawAll() override {}

    std::function<void(int frame)> onUpdate;
    std::vector<float> times;
    std::vector<uint32_t> ticks;
    int closeAfter = 10;
    int longFrame = -1;
    int scriptFrames = -1;
    bool diskLoaded = false;
    int snapshotKeys = -1;
};

int g_deleted = 0;
class CountedPacket : public CTQPacket {
public:
    explicit CountedPacket(uint32_t command) : CTQPacket(command, "xy", 2) {}
    ~CountedPacket() override { ++g_deleted; }
};

const char* kHallScript = R"(
l_GameWnd = {}
frames = 0
function l_GameWnd:lf_InitWindow() inited = true end
function l_GameWnd:lf_FrameUpdate() frames = frames + 1; return false end
function l_GameWnd:lf_SystemMessage(a, code, b, c, text) lastCode = code; lastText = text; return true end
function l_GameWnd:lf_PacketMessage(command, packet) packets = (packets or 0) + 1; lastCommand = command; return false end
snapshotKeys = 0
presses = ""
function l_GameWnd:lf_MouseEvent(kind, x, y, wheel) if kind == 0 then presses = presses .. x .. "," .. y .. ";" end; return false end
function l_GameWnd:lf_KeyEvent(vk, ch, pressed) if vk == 44 then snapshotKeys = snapshotKeys + 1 end; return false end
)";

class GamePhase : public ::testing::Test {
protected:
    void SetUp() override {
        platform::SetProgramDirectory(m_dir.Path());
        m_dir.Write("local.ini", "[Name]\r\nName=Demo\r\n");
        m_dir.Write("game.ini", "[VERSION]\r\nversion=1.0\r\n");
        m_dir.Write("Missing/disk.luac", "diskLoaded = true");
        m_dir.Write("hall/Script/.keep", "");
        CTQPackageWriter writer;
        std::string error;
        ASSERT_TRUE(
            writer.AddData("Hall\\Script\\GameWnd.ll", "Hall\\Script\\main.lua\r\nmissing\\DISK.lua", error));
        ASSERT_TRUE(writer.AddData("Hall\\Script\\main.luac", kHallScript, error));
        ASSERT_TRUE(writer.Write(m_dir.Path() + "hall/Script/script.tqp", error)) << error;
        // What an earlier test's phase left in this thread's queue (its quit
        // message) would end this one.
        platform::MSG stale;
        while (platform::PeekMessage(&stale, nullptr, 0, 0, PM_REMOVE)) {
        }
        ASSERT_TRUE(CTQApp::Instance()->InitRuntime());
        // The main window takes the engine that exists already and adds its
        // reference; the probe watches its updates.
        m_engine = CreateEngineObject(64, 64, true, nullptr);
        m_probe = new FrameProbe();
        CTQEngineImpl::Instance()->AttachSceneManager(m_probe);
    }
    void TearDown() override {
        CTQApp::Instance()->Shutdown();
        if (m_engine != nullptr)
            m_engine->Release();
        m_probe->Drop();
        CTQApp::DestroyInstance();
        platform::SetProgramDirectory("");
    }

    testsupport::TempDir m_dir;
    ITQEngine* m_engine = nullptr;
    FrameProbe* m_probe = nullptr;
};

TEST_F(GamePhase, OneFramePerTickUntilTheWindowCloses) {
    m_probe->longFrame = 4;
    m_probe->closeAfter = 10;
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(CTQApp::Instance()->RunMainLoop(), 1); // WM_QUIT from the window's destruction
    const double ranMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    ASSERT_GE(m_probe->times.size(), 10u);
    // lf_FrameUpdate once per engine update; the tenth comes after the scene step.
    EXPECT_EQ(m_probe->scriptFrames, 9);
    EXPECT_TRUE(m_probe->diskLoaded); // a listed script missing from the packages
    // Update receives the milliseconds since the window was created.
    EXPECT_GE(m_probe->times[0], 0.0f);
    EXPECT_LE(m_probe->times[0], ranMs);
    for (size_t i = 1; i < m_probe->times.size(); ++i)
        EXPECT_GT(m_probe->times[i], m_probe->times[i - 1]);
    // Never faster than the 40 ms tick: ten frames span at least nine periods.
    EXPECT_GE(m_probe->ticks[9] - m_probe->ticks[0], 9u * 40u - 10u);
    // The long fourth frame missed ticks: one frame follows at once, then the
    // next waits for the tick again instead of catching up.
    EXPECT_GE(m_probe->ticks[5] - m_probe->ticks[4], 5u);
    EXPECT_GE(m_probe->ticks[6] - m_probe->ticks[5], 20u);
}

TEST_F(GamePhase, QuitMessageReachesTheScriptThenEndsThePhase) {
    g_deleted = 0;
    CTQApp* app = CTQApp::Instance();
    app->PostClientMessage(ClientMessage::Packet(new CountedPacket(321)));
    app->PostClientMessage(ClientMessage::Packet(new CountedPacket(322)));
    app->PostClientMessage(ClientMessage::System(kSysQuit, 0, 0, 0, "bye"));
    app->PostClientMessage(ClientMessage::Packet(new CountedPacket(323))); // after the quit: stays queued
    EXPECT_EQ(app->RunMainLoop(), 0);
    EXPECT_EQ(g_deleted, 2); // every delivered packet is deleted after dispatch
    CWBMainWnd* wnd = CWBMainWnd::Existing();
    ASSERT_NE(wnd, nullptr);
    lua_State* L = wnd->ScriptWindow().GetLua();
    lua_getglobal(L, "lastCode");
    EXPECT_EQ(lua_tonumber(L, -1), kSysQuit);
    lua_getglobal(L, "lastText");
    EXPECT_STREQ(lua_tostring(L, -1), "bye");
    lua_getglobal(L, "packets");
    EXPECT_EQ(lua_tonumber(L, -1), 2);
    lua_getglobal(L, "lastCommand");
    EXPECT_EQ(lua_tonumber(L, -1), 322);
    lua_getglobal(L, "inited");
    EXPECT_TRUE(lua_toboolean(L, -1));
    lua_pop(L, 5);
    EXPECT_TRUE(m_probe->times.empty()); // the quit came before the first frame
}

// A hall package that is there but does not open leaves one line in the log
// naming it and the reason; the packages that do open still serve the hall.
TEST_F(GamePhase, StartUpPackagesThatDoNotOpenAreLoggedWithTheReason) {
    m_dir.Write("hall/Image/image.tqp", "GIF89a, not a package at all, but long enough for a header.....");
    m_dir.Write("hall/UI/ui.tqp", "PQT");
    std::filesystem::create_directories(m_dir.Path() + "hall/sound/sound.tqp");
    CTQApp* app = CTQApp::Instance();
    app->PostClientMessage(ClientMessage::System(kSysQuit));
    EXPECT_EQ(app->RunMainLoop(), 0);
    std::string log = testsupport::TempDir::Read(m_dir.Path() + "log.txt");
    struct Case {
        const char* package;
        const char* why;
    } cases[] = {
        {"hall\\Image\\image.tqp", "wrong magic"},
        {"hall\\UI\\ui.tqp", "too short"},
        {"hall\\sound\\sound.tqp", "not a regular file"},
    };
    std::vector<std::string> lines;
    for (size_t at = 0, end; at < log.size(); at = end + 1) {
        end = log.find('\n', at);
        if (end == std::string::npos)
            end = log.size();
        lines.push_back(log.substr(at, end - at));
    }
    for (const Case& c : cases) {
        int found = 0;
        for (const std::string& line : lines)
            if (line.find(c.package) != std::string::npos) {
                ++found;
                EXPECT_NE(line.find(c.why), std::string::npos) << line;
            }
        EXPECT_EQ(found, 1) << c.package << " in:\n" << log;
    }
    EXPECT_EQ(log.find("script.tqp"), std::string::npos) << log; // it opened
    EXPECT_EQ(log.find("prop.tqp"), std::string::npos) << log;   // absent: no package, no error
}

TEST_F(GamePhase, TrayMenuCommandsActThroughTheMainWindow) {
    // "还原游戏" shows a hidden window again; "退出游戏" closes it, which ends the phase.
    bool shownAgain = false;
    m_probe->closeAfter = -1;
    m_probe->onUpdate = [&](int frame) {
        HWND window = CWBMainWnd::Existing()->GetWindow();
        if (frame == 2) {
            platform::ShowWindow(window, SW_HIDE);
            platform::PostMessage(window, WM_COMMAND, traymenu::kRestore, 0);
        } else if (frame > 2 && !shownAgain && platform::IsWindowVisible(window)) {
            shownAgain = true;
            platform::PostMessage(window, WM_COMMAND, traymenu::kQuit, 0);
        } else if (frame > 50) {
            platform::PostMessage(window, WM_CLOSE, 0, 0); // the commands did nothing
        }
    };
    EXPECT_EQ(CTQApp::Instance()->RunMainLoop(), 1);
    EXPECT_TRUE(shownAgain) << m_probe->times.size();
    EXPECT_LT(m_probe->times.size(), 50u);
}

// The desktop's tray: the main window's icon registers with the watcher; a
// click on it brings the hidden window back and the menu's "退出游戏" ends the
// phase.
TEST_F(GamePhase, TheTrayIconAndItsMenuOnTheSessionBus) {
    testsupport::SessionBus bus;
    if (!bus.Started())
        SKIP_WITHOUT("session-bus", "a session bus of its own (dbus-daemon)");
    TrayWatcher watcher;
    ASSERT_TRUE(watcher.Ready());
    std::string item, tip;
    bool restored = false;
    m_probe->closeAfter = -1;
    m_probe->onUpdate = [&](int frame) {
        HWND window = CWBMainWnd::Existing()->GetWindow();
        if (frame == 2) {
            item = watcher.WaitForItem(0); // registered while the window opened
            if (GVariant* value = item.empty() ? nullptr : watcher.ItemProperty(item, "ToolTip")) {
                const gchar* title = nullptr;
                g_variant_get(value, "(&s@a(iiay)&s&s)", nullptr, nullptr, &title, nullptr);
                tip = title;
                g_variant_unref(value);
            }
            platform::ShowWindow(window, SW_HIDE);
            watcher.CallItem(item, "Activate", g_variant_new("(ii)", 0, 0));
        } else if (frame > 2 && !restored && platform::IsWindowVisible(window)) {
            restored = true;
            watcher.MenuEvent(item, traymenu::kQuit, "clicked");
        } else if (frame > 50) {
            platform::PostMessage(window, WM_CLOSE, 0, 0); // the tray did nothing
        }
    };
    EXPECT_EQ(CTQApp::Instance()->RunMainLoop(), 1);
    EXPECT_FALSE(item.empty());
    EXPECT_EQ(tip.rfind("游戏平台，帐号：", 0), 0u) << tip;
    EXPECT_TRUE(restored);
    EXPECT_LT(m_probe->times.size(), 50u);
}

// A desktop without a tray (a session bus, no watcher): the close command keeps
// the window and opens the tray menu at the pointer, where "退出游戏" ends the
// phase.
TEST_F(GamePhase, WithoutATrayTheCloseCommandOpensTheTrayMenu) {
    testsupport::SessionBus bus; // so that no desktop's tray is met
    bool opened = false, stayed = false;
    m_probe->closeAfter = -1;
    m_probe->onUpdate = [&](int frame) {
        HWND window = CWBMainWnd::Existing()->GetWindow();
        HWND menu = platform::dialog::PopupMenuWindow();
        if (frame == 2) {
            platform::PostMessage(window, WM_SYSCOMMAND, SC_CLOSE, 0);
        } else if (frame > 2 && !opened && menu != nullptr) {
            opened = true;
            stayed = platform::IsWindowVisible(window) && !platform::IsIconic(window);
            RECT r{};
            platform::GetWindowRect(menu, &r);
            const size_t rows = traymenu::Items().size();
            const int rowHeight = (r.bottom - r.top - 2) / static_cast<int>(rows);
            const int y = 1 + static_cast<int>(rows - 1) * rowHeight + rowHeight / 2; // the last: "退出游戏"
            platform::InjectMouseMove(menu, 10, y);
            platform::InjectMouseButton(menu, 0, true, 10, y);
            platform::InjectMouseButton(menu, 0, false, 10, y);
        } else if (frame > 50) {
            platform::PostMessage(window, WM_CLOSE, 0, 0); // no menu, or its command did nothing
        }
    };
    EXPECT_EQ(CTQApp::Instance()->RunMainLoop(), 1);
    EXPECT_TRUE(opened);
    EXPECT_TRUE(stayed);
    EXPECT_LT(m_probe->times.size(), 50u);
}

// On a large screen the main window is shown twice as large, and a press at
// display coordinates reaches the hall's script where it lies in the window's
// own: the script sees the window as at scale 1.
TEST_F(GamePhase, AtScaleTwoTheHallSeesItsOwnCoordinates) {
    ASSERT_TRUE(platform::SetWindowScale(2));
    int shownWidth = 0, shownHeight = 0;
    RECT client{};
    std::string presses;
    m_probe->closeAfter = -1;
    m_probe->onUpdate = [&](int frame) {
        HWND window = CWBMainWnd::Existing()->GetWindow();
        if (frame == 2) {
            platform::GetClientRect(window, &client);
            SDL_Window* sdl = sdltest::ShownWindow();
            ASSERT_NE(sdl, nullptr);
            SDL_GetWindowSize(sdl, &shownWidth, &shownHeight);
            sdltest::PushClick(sdl, 2 * 30 + 1, 2 * 20 + 1);
        } else if (frame == 6) {
            lua_State* L = CWBMainWnd::Existing()->ScriptWindow().GetLua();
            lua_getglobal(L, "presses");
            presses = lua_tostring(L, -1) ? lua_tostring(L, -1) : "";
            lua_pop(L, 1);
            platform::PostMessage(window, WM_CLOSE, 0, 0);
        }
    };
    EXPECT_EQ(CTQApp::Instance()->RunMainLoop(), 1);
    platform::SetWindowScale(1);
    ASSERT_GT(client.right, 0);
    EXPECT_EQ(shownWidth, 2 * client.right); // the client area stays the window's own size
    EXPECT_EQ(shownHeight, 2 * client.bottom);
    EXPECT_EQ(presses, "30,20;");
}

// Frames slower than the tick: the tick is due again whenever a frame ends, yet
// the window's waiting messages are dispatched on every pass, so a close request
// posted during a slow frame ends the phase at once. Without that the close
// request would wait for ever; the test's own quit record ends such a run.
TEST_F(GamePhase, FramesSlowerThanTheTickDoNotStarveTheWindow) {
    m_probe->closeAfter = -1;
    m_probe->onUpdate = [](int frame) {
        platform::SleepMs(60); // longer than the 40 ms tick
        if (frame == 3)
            platform::PostMessage(CWBMainWnd::Existing()->GetWindow(), WM_CLOSE, 0, 0);
        if (frame == 30) // the close request was never handled
            CTQApp::Instance()->PostClientMessage(ClientMessage::System(kSysQuit, 0, 0, 0, "starved"));
    };
    EXPECT_EQ(CTQApp::Instance()->RunMainLoop(), 1); // WM_QUIT from the window's destruction
    EXPECT_LE(m_probe->times.size(), 4u);
}

} // namespace
