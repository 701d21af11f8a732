#pragma once

#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/SingleInstanceLock.h"
#include "platform/TimerQueue.h"
#include "platform/Window.h"
#include "shell/ClientMessage.h"
#include "shell/MessageQueue.h"

class IMessageReceiver;
class CWBMusic;

// The login dialog as the login phase sees it: created modeless, shown, and
// destroyed when the phase ends. The login subsystem provides it.
class ILoginDialog {
public:
    virtual ~ILoginDialog() = default;
    virtual HWND Create() = 0; // null when the dialog cannot be created
    virtual void Destroy() = 0;
    // The dialog's own keyboard handling (Tab, Return); true when it took the message.
    virtual bool PreTranslateMessage(const platform::MSG& msg) = 0;
};

// Private messages of the login dialog that the shell sends.
constexpr UINT WM_LOGIN_QUERY_PENDING = WM_USER + 102; // 1126: wParam = int* answer
// 1127: show a message box; wParam = caption, lParam = text (both static wide text).
constexpr UINT WM_LOGIN_SHOW_BOX = WM_USER + 103;

// The timer of the heartbeat to the hall and game servers.
constexpr int KEEPALIVE_TIMER = 1073741822; // 2^30 - 2
constexpr unsigned KEEPALIVE_PERIOD_MS = 15000;
constexpr uint32_t TICK_PERIOD_MS = 40;

// The single-instance name: seven fixed code units that are not text.
constexpr char16_t kInstanceName[] = {0xE83A, 0x0007, 0xF1D2, 0x0391, 0xE000, 0x1F0B, 0xFDD0, 0};

struct TimerEntry {
    int32_t id;
    int32_t key;
    platform::TimerQueue::TimerId handle; // 0 once deleted
};

// The application object: the queue between network threads and the main
// thread, the tick, the script and heartbeat timers, the two phases.
class CTQApp {
public:
    static CTQApp* Instance();
    // Tests and restarts within one process start from a fresh object.
    static void DestroyInstance();

    bool IsAlreadyRunning();
    void ReleaseSingleInstance();
    bool InitRuntime();
    bool RunLoginPhase(int showCommand);
    int RunMainLoop();
    void Shutdown();

    void PostClientMessage(const ClientMessage& message);
    void OnConnectionEvent(int type, int event);

    void StartTimer(int id, int periodMs, int key);
    void KillTimer(int id, int key);
    void KillWinTimer(int key);
    size_t TimerCount() const;
    // Ends every timer the scripts started (the heartbeat goes on): their
    // state is closing (the hall reloads).
    void KillScriptTimers();
    // Tests shorten the heartbeat's period; the client itself never calls this.
    void SetKeepAlivePeriodForTests(unsigned periodMs) { m_keepAlivePeriod = periodMs; }

    // The option block and the auto-login flag, saved into "config.db".
    bool SaveOptions();
    bool IsAutoLoginStored();
    bool SetAutoLoginStored(bool flag);

    void RestartToLogin();
    const std::u16string& GetTitle();
    bool DispatchSystemMessage(const ClientMessage& message);
    bool DrainForLogin();

    // The login subsystem registers how its dialog is made.
    using LoginDialogFactory = std::function<std::unique_ptr<ILoginDialog>()>;
    static void SetLoginDialogFactory(LoginDialogFactory factory);
    HWND GetLoginDialog() const { return m_loginDialog; }
    void SetLoginDialog(HWND dialog) { m_loginDialog = dialog; }

    // Called on a timer-queue thread when a script or heartbeat timer fires.
    void OnTimer(int id);

    MessageQueue& Queue() { return m_queue; }
    // The music list (WBMusic), ticked after each frame.
    CWBMusic& Music();
    platform::WaitableTimer& TickTimer() { return m_tick; }
    bool IsLoggedIn() const { return m_loggedIn; }
    void SetLoggedIn(bool loggedIn) { m_loggedIn = loggedIn; }

    // Current login (filled by the login dialog).
    uint8_t accountKind = 0;
    char16_t account[13] = {};
    char16_t passwordDigest[33] = {};

    // Server addresses from the server list.
    std::string videoServer;
    uint16_t videoPort = 0;
    std::string pictureServer;
    uint16_t picturePort = 0;
    std::string hallServer;
    uint16_t hallPort = 0;

private:
    bool DispatchWindowMessages();
    void KillTimersWhere(const std::function<bool(const TimerEntry&)>& matches);
    CTQApp();
    ~CTQApp();
    void DispatchGamePhaseRecord(ClientMessage& record);
    static void DeletePacket(ClientMessage& record);

    bool m_loggedIn = false;
    unsigned m_keepAlivePeriod = KEEPALIVE_PERIOD_MS;
    platform::WaitableTimer m_tick;
    MessageQueue m_queue;
    std::u16string m_title;
    bool m_titleRead = false;
    std::unique_ptr<platform::SingleInstanceLock> m_instanceLock;
    std::unique_ptr<platform::TimerQueue> m_timerQueue;
    mutable std::mutex m_timerLock;
    std::deque<TimerEntry> m_timers;
    HWND m_loginDialog = nullptr;
    std::FILE* m_netFile = nullptr;
    std::unique_ptr<CWBMusic> m_music;
};
