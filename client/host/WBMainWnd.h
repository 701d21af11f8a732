#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "host/FrameFigures.h"
#include "host/HallOverlay.h"
#include "host/TQBaseWindow.h"
#include "platform/Window.h"
#include "tessel/core/IEventReceiver.h"

class ITQEngine;
class CTQGameMain;
class CWBParticleManager;
class CHallFolderWatch;
class CTQLogManager;

// What an author running a hall from its folder asks of the main window.
struct HallAuthoring {
    bool reloadKey = false; // F5 reloads the hall (client --hall DIR)
    bool watch = false;     // a change of a file under the folder reloads it (--watch)
    bool figures = false;   // the frame's figures from the start (TESSEL_STATS=1); F11 toggles them
};

// The main window of the game phase: one borderless window that carries the
// engine, the hall script's Lua state and the bridge between them.
class CWBMainWnd : public IEventReceiver {
public:
    static CWBMainWnd* Instance(); // creates a fresh object when none exists
    static CWBMainWnd* Existing(); // null when none exists

    static bool RegisterWindowClass();
    static void UnregisterWindowClass();
    static constexpr const char16_t* kClassName = u"游戏主窗口类";
    static constexpr UINT kVideoChatMessage = 7692;

    bool CreateMainWindow(const std::u16string& title, int width, int height, DWORD style);
    void RunFrame();

    // For runs without a screen (the demo's headless run): after `frames`
    // frames the window writes its picture to `file` (PNG, a name in the
    // program directory) and closes. Off when the name is empty.
    static void SetClosingScreenshot(std::u16string file, int frames);
    // The same picture, but the window goes on running (a measurement of the
    // running hall waits for the file).
    static void SetReadyScreenshot(std::u16string file, int frames);
    // For tests that play a user at the running hall: called on the window's
    // thread at the start of every frame with the frames begun so far; input
    // it posts to the window arrives before the next frame. Off when empty.
    static void SetFrameHook(std::function<void(CWBMainWnd&, int frame)> hook);

    // Called in every frame after everything is drawn and before the frame is
    // presented (a picture taken there shows the frame): for tests and tools
    // that follow the running hall frame by frame. Empty: none.
    static void SetDrawnFrameHook(std::function<void(CWBMainWnd&)> hook);

    // Set before the window is made (client --hall DIR).
    static void SetAuthoring(const HallAuthoring& authoring);

    // Reloads the hall without a new login: its Lua state is closed as the
    // window's end closes it, with the engine and everything the hall made in
    // it, the particle systems, the music, the scripts' timers and files; then
    // the engine is made again on the window, the hall packages and folder are
    // opened, the scripts run anew and get lf_InitWindow and the connection
    // events of the connections that are open. The connections stay. False
    // when the scripts could not be loaded as a whole; the errors stay on the
    // screen (LoadError) and in the log until the next reload.
    bool ReloadHall();
    // A reload at the start of the next frame, outside any callback.
    void RequestReload() { m_reloadWanted = true; }
    // What went wrong in the last load of the scripts; empty when nothing did.
    const std::u16string& LoadError() const { return m_loadError; }
    CFrameFigures& Figures() { return m_figures; }
    // How often the hall's scripts were loaded (the first load and each reload).
    int Loads() const { return m_loads; }

    bool OnEvent(const InputEvent&) override { return false; }

    HWND GetWindow() const { return m_window; }
    // Ready once the window has made its game-main object: the client's Lua
    // functions that need the window do nothing before.
    bool IsReady() const { return m_gameMain != nullptr; }
    CWBParticleManager* Particles() const { return m_particles.get(); }
    // The local video window the video-chat kit made when the window opened.
    HWND GetVideoWindow() const { return m_videoWindow; }
    ITQEngine* GetEngine() const { return m_engine; }
    CTQBaseWindow& ScriptWindow() { return m_script; }
    IMessageReceiver* GetMessageReceiver() { return &m_script; }
    uint32_t GetStartTime() const { return m_startTime; }

private:
    CWBMainWnd() = default;
    ~CWBMainWnd() override;

    static LRESULT StaticWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    void OnCreate(HWND hwnd);
    void OnDestroy(WPARAM wParam);
    void OnCommand(WPARAM wParam);
    void OnTrayNotify(LPARAM lParam);
    bool StartEngine(); // false when the engine could not attach to the window
    void StopEngine();
    bool LoadHallScripts(); // false: no script list, or it failed
    void ConnectServers();
    void LoginToVideoRelay();
    // Keys the main window takes before the engine: true when taken.
    bool OnAuthorKey(WPARAM key);
    void RunAuthorTasks();

    static bool FrameCallback();
    static bool RenderCallback();
    static bool PostRenderCallback();

    HWND m_window = nullptr;
    HWND m_videoWindow = nullptr;
    ITQEngine* m_engine = nullptr;
    CTQGameMain* m_gameMain = nullptr;
    CTQBaseWindow m_script;
    std::unique_ptr<CWBParticleManager> m_particles;
    uint32_t m_startTime = 0;
    HICON m_smallIcon = nullptr;
    int m_frames = 0;

    // Running a hall from its folder.
    std::unique_ptr<CTQLogManager> m_keptLog; // "log.txt" kept across reloads
    std::unique_ptr<CHallFolderWatch> m_watch;
    int m_watchCountdown = 0;
    int m_errorFlushFrames = 0;
    int m_loads = 0;
    double m_lastFrameMs = -1.0; // the last frame's time, for the figures
    bool m_reloadWanted = false;
    std::u16string m_loadError;
    CFrameFigures m_figures;
    CHallOverlay m_overlay;
    bool m_firstFrameMarked = false; // the start-up log's last step
};
