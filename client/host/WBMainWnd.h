#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "host/TQBaseWindow.h"
#include "platform/Window.h"
#include "tessel/core/IEventReceiver.h"

class ITQEngine;
class CTQGameMain;
class CWBParticleManager;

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
    bool LoadHallScripts(); // false: no script list, or it failed
    void LoginToVideoRelay();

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
    bool m_firstFrameMarked = false; // the start-up log's last step
};
