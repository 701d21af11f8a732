/*
 * Runs the client's life after start-up: the single-instance lock, the login phase, the game phase
 * and the shutdown. Connection events and packets arrive as ClientMessage records in m_queue;
 * DrainForLogin empties it while the login dialog is up, and RunMainLoop does so on each tick
 * before drawing a frame. Both pass records on to the main window's message receiver, and a packet
 * is freed right after that. InitRuntime has to succeed before either phase, and Shutdown follows
 * them. Timers live in a list of their own under m_timerLock, apart from the tick that paces the
 * frames.
 */
#include "shell/TQApp.h"

#include <cerrno>

#include "extras/WBMusic.h"
#include "host/WBMainWnd.h"
#include "login/ConfigOps.h"
#include "login/LocalIni.h"
#include "net/AppNetBridge.h"
#include "net/ByteBuffer.h"
#include "platform/Ini.h"
#include "platform/Os.h"
#include "platform/Path.h"
#include "platform/Process.h"
#include "shell/OptionBlock.h"
#include "shell/StartupLog.h"
#include "shell/WindowScale.h"

namespace {

CTQApp* g_app = nullptr;
CTQApp::LoginDialogFactory g_loginDialogFactory;

} // namespace

OptionBlock& Options() {
    static OptionBlock block;
    return block;
}

// Creation takes no lock, so the first call has to be over before other threads ask; ClientMain
// makes it before the runtime is set up.
CTQApp* CTQApp::Instance() {
    if (g_app == nullptr)
        g_app = new CTQApp();
    return g_app;
}

// Does nothing when there is no instance. A later Instance() builds a new one, which also puts
// Options() back to its defaults.
void CTQApp::DestroyInstance() {
    delete g_app;
    g_app = nullptr;
}

CTQApp::CTQApp() {
    // The options block outlives the application object, so it is reset here rather than relying
    // on its initial values.
    Options() = OptionBlock{};
    m_timerQueue = std::make_unique<platform::TimerQueue>();
    // "net.txt" is created empty and held open for the process's life.
    std::string netFile = platform::ResolvePathForWrite(std::string_view("net.txt"));
    m_netFile = std::fopen(netFile.c_str(), "wb");
    if (m_netFile == nullptr)
        platform::LogWriteFailure(netFile, errno);
}

// The timer callbacks capture this, so the timers and their queue go before the members those
// callbacks could reach.
CTQApp::~CTQApp() {
    m_music.reset();
    {
        std::lock_guard<std::mutex> lock(m_timerLock);
        for (TimerEntry& entry : m_timers)
            if (entry.handle != 0)
                m_timerQueue->DeleteTimer(entry.handle);
        m_timers.clear();
    }
    m_timerQueue.reset();
    // Records nobody took still own their packets; popping them without DeletePacket would leak
    // those.
    ClientMessage record;
    while (m_queue.Pop(record))
        DeletePacket(record);
    if (m_netFile != nullptr)
        std::fclose(m_netFile);
}

CWBMusic& CTQApp::Music() {
    // Made on first use: no media work happens before a script asks for music.
    if (m_music == nullptr)
        m_music = std::make_unique<CWBMusic>();
    return *m_music;
}

// Has to be called before RunLoginPhase, which returns false when no factory is set.
void CTQApp::SetLoginDialogFactory(LoginDialogFactory factory) {
    g_loginDialogFactory = std::move(factory);
}

// ---------------------------------------------------------------------------
// Start-up

bool CTQApp::IsAlreadyRunning() {
    // This is more than a query: it tries to take the lock, and after a false result this process
    // holds it until ReleaseSingleInstance or the end of m_instanceLock.
    m_instanceLock = std::make_unique<platform::SingleInstanceLock>(std::u16string_view(kInstanceName));
    return !m_instanceLock->Acquire();
}

void CTQApp::ReleaseSingleInstance() {
    if (m_instanceLock != nullptr)
        m_instanceLock->Release();
}

bool CTQApp::InitRuntime() {
    if (!platform::InitWindowing())
        return false;
    // Before the first window: windows keep the scale they are made with.
    windowscale::Apply();
    if (!m_tick.Arm(0, TICK_PERIOD_MS))
        return false;
    CWBMainWnd::RegisterWindowClass();
    return true;
}

void CTQApp::Shutdown() {
    // The tick and the connections stop first. SendMessage returns only after WM_CLOSE was
    // handled, so the window has dealt with it before its class is unregistered.
    m_tick.Cancel();
    NetCloseAll();
    if (CWBMainWnd* wnd = CWBMainWnd::Existing();
        wnd != nullptr && wnd->GetWindow() != nullptr && platform::IsWindow(wnd->GetWindow()))
        platform::SendMessage(wnd->GetWindow(), WM_CLOSE, 0, 0);
    CWBMainWnd::UnregisterWindowClass();
}

// ---------------------------------------------------------------------------
// The queue

void CTQApp::PostClientMessage(const ClientMessage& message) {
    m_queue.Push(message);
}

// Clearing the pointer makes a second call on the same record harmless. Other copies of the record
// keep the old pointer, so just one copy may be treated as the owner.
void CTQApp::DeletePacket(ClientMessage& record) {
    if (record.kind == kPacketMessage) {
        delete record.packet.packet;
        record.packet.packet = nullptr;
    }
}

// Hall and game events go through the queue to the script: a failed hall connect (type 1, event 2)
// becomes code 4 with param2 = 1 and param3 = 2. Events of other types are not queued.
void CTQApp::OnConnectionEvent(int type, int event) {
    if (type == 1 || type == 4)
        PostClientMessage(ClientMessage::System(kSysConnection, 0, type, event));
    // The login connection's failure is shown by the login dialog.
    if (type == 0 && (event == 2 || event == 4) && m_loginDialog != nullptr)
        platform::PostMessage(m_loginDialog, WM_LOGIN_SHOW_BOX, reinterpret_cast<WPARAM>(u"提示"),
                              reinterpret_cast<LPARAM>(u"登录连接失败！"));
}

// True when the record was acted on. Without a main window the record is dropped and the result is
// false, which is what happens to ordinary system messages during the login while no hall window
// exists.
bool CTQApp::DispatchSystemMessage(const ClientMessage& message) {
    if (message.system.code == kSysRestart) {
        RestartToLogin();
        return true;
    }
    CWBMainWnd* wnd = CWBMainWnd::Existing();
    if (wnd == nullptr || wnd->GetWindow() == nullptr)
        return false;
    wnd->GetMessageReceiver()->OnMessage(message);
    return true;
}

bool CTQApp::DrainForLogin() {
    // Only the records present when the pass starts: a record queued again
    // during the pass waits for the next one, so the pass always returns.
    size_t pending = m_queue.Size();
    ClientMessage record;
    while (pending-- > 0 && m_queue.Pop(record)) {
        if (record.kind == kSystemMessage) {
            switch (record.system.code) {
            case kSysQuit:
                // The polling loop in RunLoginPhase picks this WM_QUIT up and ends. Records behind
                // the quit stay in the queue.
                platform::PostMessage(m_loginDialog, WM_QUIT, 0, 0);
                return false;
            case kSysLoginPending: {
                // The dialog writes its answer through this local's address. That works only
                // because SendMessage waits for the handler; a posted message would write after
                // the variable is gone.
                int inProgress = 0;
                if (m_loginDialog != nullptr)
                    platform::SendMessage(m_loginDialog, WM_LOGIN_QUERY_PENDING,
                                          reinterpret_cast<WPARAM>(&inProgress), 0);
                // While the login is under way the record is queued again, so the dialog is asked
                // once per pass. With one such record pending, the count is already 0 when the
                // copy is added, and the copy waits for the next pass.
                if (inProgress == 1)
                    PostClientMessage(ClientMessage::System(kSysLoginPending));
                break;
            }
            default:
                DispatchSystemMessage(record);
                break;
            }
        } else if (record.kind == kPacketMessage) {
            // Unlike the game phase, this also asks for a window handle; without one the packet is
            // freed undelivered.
            if (CWBMainWnd* wnd = CWBMainWnd::Existing(); wnd != nullptr && wnd->GetWindow() != nullptr)
                wnd->GetMessageReceiver()->OnMessage(record);
            DeletePacket(record);
        }
    }
    return false;
}

// ---------------------------------------------------------------------------
// The two phases

bool CTQApp::RunLoginPhase(int showCommand) {
    std::unique_ptr<ILoginDialog> dialog = g_loginDialogFactory ? g_loginDialogFactory() : nullptr;
    HWND hwnd = dialog != nullptr ? dialog->Create() : nullptr;
    if (hwnd == nullptr) {
        if (dialog != nullptr)
            dialog->Destroy();
        return false;
    }
    m_loginDialog = hwnd;
    platform::ShowWindow(hwnd, showCommand);
    client::MarkStartup("login dialog");
    // The polling loop: it does not wait between messages, so queued records
    // (login progress from the network threads) are drained at once.
    for (;;) {
        platform::MSG msg;
        if (platform::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT)
                break;
            // A true result means the dialog has used the message itself, so it must not be
            // dispatched a second time.
            if (!dialog->PreTranslateMessage(msg)) {
                platform::TranslateMessage(&msg);
                platform::DispatchMessage(&msg);
            }
        }
        DrainForLogin();
    }
    // Cleared before the dialog is destroyed, so that OnConnectionEvent and DrainForLogin no
    // longer address its window.
    m_loginDialog = nullptr;
    dialog->Destroy();
    client::MarkStartup("login ended");
    return true;
}

void CTQApp::DispatchGamePhaseRecord(ClientMessage& record) {
    if (record.kind == kPacketMessage) {
        // The packet is freed as soon as the receiver returns, so a receiver that needs its
        // content later has to copy it.
        if (CWBMainWnd* wnd = CWBMainWnd::Existing())
            wnd->GetMessageReceiver()->OnMessage(record);
        DeletePacket(record);
    }
}

// Returns 0 after a quit record or when the window could not be created, and 1 when WM_QUIT ended
// the loop.
int CTQApp::RunMainLoop() {
    const OptionBlock& options = Options();
    CWBMainWnd* wnd = CWBMainWnd::Instance();
    if (!wnd->CreateMainWindow(GetTitle(), options.nWidth, options.nHeight,
                               WS_POPUP | WS_MINIMIZEBOX | WS_MAXIMIZEBOX))
        return 0;
    StartTimer(KEEPALIVE_TIMER, static_cast<int>(m_keepAlivePeriod), KEEPALIVE_TIMER);
    for (;;) {
        DWORD result = platform::MsgWaitForTimer(&m_tick, platform::INFINITE);
        if (result == platform::WAIT_OBJECT_0) {
            // Records queued while this pass runs wait for the next tick, so a
            // script that queues a message from its handler cannot hold the
            // frame back.
            size_t pending = m_queue.Size();
            ClientMessage record;
            while (pending-- > 0 && m_queue.Pop(record)) {
                if (record.kind == kSystemMessage) {
                    // Handled before the general dispatch, so the script does not see a restart
                    // record; the rest of the pass goes on.
                    if (record.system.code == kSysRestart) {
                        RestartToLogin();
                        continue;
                    }
                    DispatchSystemMessage(record);
                    // The script has had the quit record by now. The loop returns without drawing
                    // another frame, leaving later records in the queue.
                    if (record.system.code == kSysQuit) {
                        if (CWBMainWnd* current = CWBMainWnd::Existing())
                            platform::PostMessage(current->GetWindow(), WM_QUIT, 0, 0);
                        return 0;
                    }
                } else {
                    DispatchGamePhaseRecord(record);
                }
            }
            wnd = CWBMainWnd::Instance();
            wnd->RunFrame();
            Music().Tick();
            // When frames take longer than the tick, the tick is due again as
            // soon as the frame ends and the wait never answers for the window:
            // its waiting messages (input, a close request) are dispatched on
            // every pass, so a slow hall cannot starve them. Missed ticks still
            // collapse into one.
            if (!DispatchWindowMessages())
                return 1;
        } else if (result == platform::WAIT_OBJECT_0 + 1) {
            if (!DispatchWindowMessages())
                return 1;
        }
    }
}

// Dispatches what waits in the thread's window queue; false on WM_QUIT.
bool CTQApp::DispatchWindowMessages() {
    platform::MSG msg;
    while (platform::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        // PM_REMOVE has already taken WM_QUIT out of the queue, so a caller that ignored the false
        // result would not meet it again.
        if (msg.message == WM_QUIT)
            return false;
        platform::TranslateMessage(&msg);
        platform::DispatchMessage(&msg);
    }
    return true;
}

// ---------------------------------------------------------------------------
// Timers

void CTQApp::StartTimer(int id, int periodMs, int key) {
    // Replaces a timer with the same id and key. The call has to stay above the lock: KillTimer
    // takes m_timerLock itself, and a std::mutex must not be locked twice by one thread.
    KillTimer(id, key);
    std::lock_guard<std::mutex> lock(m_timerLock);
    // A negative period becomes 0: -20 would otherwise turn into a huge unsigned value.
    auto period = static_cast<unsigned>(periodMs < 0 ? 0 : periodMs);
    platform::TimerQueue::TimerId handle =
        m_timerQueue->CreateTimer(period, period, [this, id] { OnTimer(id); });
    if (handle != 0)
        m_timers.push_back(TimerEntry{id, key, handle});
}

void CTQApp::KillTimer(int id, int key) {
    std::lock_guard<std::mutex> lock(m_timerLock);
    for (auto it = m_timers.begin(); it != m_timers.end(); ++it) {
        // Both id and key must match, and the first match ends the search, since StartTimer
        // removes an earlier entry before it adds one.
        if (it->key == key && it->id == id) {
            if (it->handle != 0)
                m_timerQueue->DeleteTimer(it->handle);
            m_timers.erase(it);
            return;
        }
    }
}

// The predicate runs with m_timerLock held, so it must not call the timer methods of this class.
void CTQApp::KillTimersWhere(const std::function<bool(const TimerEntry&)>& matches) {
    std::lock_guard<std::mutex> lock(m_timerLock);
    for (auto it = m_timers.begin(); it != m_timers.end();) {
        if (matches(*it)) {
            if (it->handle != 0)
                m_timerQueue->DeleteTimer(it->handle);
            // erase returns the entry after the removed one, so the iterator is advanced by hand
            // only when an entry stays.
            it = m_timers.erase(it);
        } else {
            ++it;
        }
    }
}

void CTQApp::KillWinTimer(int key) {
    KillTimersWhere([key](const TimerEntry& timer) { return timer.key == key; });
}

void CTQApp::KillScriptTimers() {
    // Tells script timers from the heartbeat by id alone; whatever the key, an entry with
    // KEEPALIVE_TIMER as its id stays.
    KillTimersWhere([](const TimerEntry& timer) { return timer.id != KEEPALIVE_TIMER; });
}

size_t CTQApp::TimerCount() const {
    std::lock_guard<std::mutex> lock(m_timerLock);
    return m_timers.size();
}

void CTQApp::OnTimer(int id) {
    // The heartbeat to the hall and game connections; other timers do nothing
    // when they fire.
    if (id == KEEPALIVE_TIMER)
        NetOnKeepAliveTimer();
}

// ---------------------------------------------------------------------------
// Restart and title

void CTQApp::RestartToLogin() {
    // Posted, not sent: the window closes later, when the message loop reaches the message, so a
    // script handler that led here can still return.
    if (CWBMainWnd* wnd = CWBMainWnd::Existing(); wnd != nullptr && wnd->GetWindow() != nullptr)
        platform::PostMessage(wnd->GetWindow(), WM_CLOSE, 0, 0);
    // The new process tries to take the same lock at its start and ends at once if it is held, so
    // the release has to come before StartProcess.
    ReleaseSingleInstance();
    platform::StartProcess(platform::ExecutablePath(), {"-n"});
}

const std::u16string& CTQApp::GetTitle() {
    // The name and version are read on the first call only; later changes to them do not reach the
    // title. A flag marks this, so an empty title is not read again either.
    if (!m_titleRead) {
        m_title = LocalIni::Name() + LocalIni::Version();
        m_titleRead = true;
    }
    return m_title;
}

// ---------------------------------------------------------------------------
// Options kept in "config.db"

bool CTQApp::SaveOptions() {
    return AppSaveOptions();
}
bool CTQApp::IsAutoLoginStored() {
    return AppIsAutoLoginStored();
}
bool CTQApp::SetAutoLoginStored(bool flag) {
    return AppSetAutoLoginStored(flag);
}
