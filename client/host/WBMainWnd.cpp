#include "host/WBMainWnd.h"

#include <chrono>
#include <filesystem>

#include "extras/WBMusic.h"
#include "extras/WBParticle.h"
#include "host/HallFolderWatch.h"
#include "host/TQGameLuaApi.h"
#include "host/TQGameMain.h"
#include "host/TQPlayer.h"
#include "login/LocalIni.h"
#include "login/TrayMenu.h"
#include "net/AppNetBridge.h"
#include "net/WBNet.h"
#include "platform/Os.h"
#include "platform/Path.h"
#include "platform/Text.h"
#include "shell/StartupLog.h"
#include "shell/TQApp.h"
#include "tessel/core/EngineFigures.h"
#include "tessel/core/ITQEngine.h"
#include "tessel/core/ObjectRegistry.h"
#include "tessel/foundation/TQLogManager.h"
#include "tessel/resources/TQHallFolder.h"
#include "tessel/resources/TQPackageFile.h"
#include "videochat/NCVideoChat.h"

namespace {

CWBMainWnd* g_mainWnd = nullptr;

// The hall's packages, opened in this order.
constexpr const char16_t* kHallPackages[] = {
    u"hall\\sound\\sound.tqp", u"hall\\Image\\image.tqp", u"hall\\Script\\script.tqp",
    u"hall\\UI\\ui.tqp",       u"hall\\prop\\prop.tqp",   u"login.tqp",
};
constexpr const char16_t* kScriptList = u"Hall\\Script\\GameWnd.ll";

HallAuthoring g_authoring;
constexpr WPARAM kReloadKey = 0x74;  // F5
constexpr WPARAM kFiguresKey = 0x7A; // F11
// Frames between two looks at the hall folder (a fifth of a second at 25 fps).
constexpr int kWatchFrames = 5;

// A line of the main window's own in the log; the log manager passes on
// errors only, so the others go to its default log themselves.
void LogLine(const std::u16string& line, LogMessageLevel level) {
    CTQLogManager* log = CTQLogManager::GetSingletonPtr();
    CTQLogger* logger = log != nullptr ? log->GetDefaultLog() : nullptr;
    if (logger != nullptr)
        logger->LogMessage(line.c_str(), level);
    else
        platform::DebugOutput(platform::WideToUtf8(line) + "\n");
}

// One line naming a hall package that is there but did not open, and why: the
// engine only answers false, so the package is read once more for its reason.
// An installation need not ship every package, so an absent one is no error.
void LogUnopenedPackage(const char16_t* package) {
    std::string path = platform::ResolvePath(platform::WStringView(package));
    std::error_code ec;
    if (!std::filesystem::exists(path, ec))
        return;
    CTQPackageFile probe;
    std::string why = probe.Open(path) ? "it opens now; it did not when the engine tried" : probe.GetError();
    LogLine(u"startup package " + std::u16string(package) + u" not opened: " + platform::Utf8ToWide(why),
            LML_ERROR);
}

} // namespace

CWBMainWnd* CWBMainWnd::Instance() {
    if (g_mainWnd == nullptr)
        g_mainWnd = new CWBMainWnd();
    return g_mainWnd;
}

CWBMainWnd* CWBMainWnd::Existing() {
    return g_mainWnd;
}

CWBMainWnd::~CWBMainWnd() {
    if (g_mainWnd == this)
        g_mainWnd = nullptr;
}

bool CWBMainWnd::RegisterWindowClass() {
    platform::WNDCLASS wc;
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = &CWBMainWnd::StaticWndProc;
    wc.background = 0x000000;
    wc.hIconSm = platform::LoadDefaultIcon();
    wc.className = kClassName;
    return platform::RegisterClass(wc);
}

void CWBMainWnd::UnregisterWindowClass() {
    platform::UnregisterClass(kClassName);
}

bool CWBMainWnd::CreateMainWindow(const std::u16string& title, int width, int height, DWORD style) {
    std::u16string name = LocalIni::Name();
    HWND hwnd = platform::CreateWindowEx(WS_EX_APPWINDOW, kClassName, name.c_str(), style, 0, 0, width,
                                         height, nullptr, this);
    if (hwnd == nullptr)
        return false;
    HICON icon = platform::LoadDefaultIcon();
    platform::SetWindowIcon(hwnd, icon, true);
    platform::SetWindowIcon(hwnd, icon, false);
    platform::SetWindowText(hwnd, title.c_str());
    return true;
}

// ---------------------------------------------------------------------------
// Creation and destruction

bool CWBMainWnd::FrameCallback() {
    CWBMainWnd* wnd = Existing();
    if (wnd == nullptr)
        return false;
    // The particles advance by a fixed step per update, whatever time passed.
    if (wnd->m_particles != nullptr)
        wnd->m_particles->UpdateAll(CWBParticleManager::kTimeStep);
    return wnd->m_script.FrameUpdate();
}

bool CWBMainWnd::RenderCallback() {
    CWBMainWnd* wnd = Existing();
    return wnd != nullptr && wnd->m_script.BeginRender();
}

bool CWBMainWnd::PostRenderCallback() {
    CWBMainWnd* wnd = Existing();
    return wnd != nullptr && wnd->m_script.EndRender();
}

void CWBMainWnd::SetAuthoring(const HallAuthoring& authoring) {
    g_authoring = authoring;
}

void CWBMainWnd::OnCreate(HWND hwnd) {
    m_window = hwnd;
    m_gameMain = new CTQGameMain();
    m_script.SetGameMain(m_gameMain);
    m_startTime = platform::TickCount();
    m_smallIcon = platform::LoadDefaultIcon();
    m_videoWindow = NNVCreateClient(hwnd, 1);
    // A hall that reloads keeps one "log.txt" for the whole run: each engine
    // would otherwise start the file anew.
    if (g_authoring.reloadKey && CTQLogManager::GetSingletonPtr() == nullptr)
        m_keptLog = std::make_unique<CTQLogManager>();
    m_figures.SetOn(g_authoring.figures);

    // Without a device the hall cannot run, but the connections are still made;
    // a hall whose script list is missing or fails stops here, unconnected.
    if (StartEngine() && !LoadHallScripts())
        return;
    client::MarkStartup("hall scripts");
    ConnectServers();
    platform::CreateCaret(hwnd, 0, 0);
    platform::SetCaretPos(100, 100);
    // What the login dialog and the hall's loading freed (decoded pictures,
    // script chunks) would otherwise stay resident for the hall's lifetime.
    platform::ReturnFreeMemory();
}

bool CWBMainWnd::StartEngine() {
    RECT client{};
    platform::GetClientRect(m_window, &client);
    m_engine = CreateEngineObject(client.right - client.left, client.bottom - client.top, true, this);
    m_script.SetEngine(m_engine);
    m_engine->SetState(TQS_SPAREFLAG, false);
    m_engine->SetState(TQS_USESOUND, true);
    m_engine->SetState(TQS_TEXTUREFILTER, false);
    m_engine->SetState(TQS_TITLE, CTQApp::Instance()->GetTitle().c_str());
    m_engine->SetState(TQS_LOGFILE, u"log.txt");
    m_engine->SetState(TQS_FRAMEFUNC, static_cast<TQCallback>(&CWBMainWnd::FrameCallback));
    m_engine->SetState(TQS_RENDERFUNC, static_cast<TQCallback>(&CWBMainWnd::RenderCallback));
    m_engine->SetState(TQS_POSTRENDERFUNC, static_cast<TQCallback>(&CWBMainWnd::PostRenderCallback));
    m_engine->SetState(TQS_FPS, 25);
    m_engine->SetState(TQS_DONTSUSPEND, true);
    m_engine->SetState(TQS_TRAYICON, true);
    // An author sees the log beside the hall: its errors and reloads.
    m_engine->SetState(TQS_LOGWINDOW, g_authoring.reloadKey);
    m_engine->SetTrayIcon(m_smallIcon);
    // The desktop's tray shows the menu from the icon the engine adds.
    platform::TraySetMenu(m_window, traymenu::Items());
    m_particles = std::make_unique<CWBParticleManager>(m_engine);
    CWBParticleManager::SetCurrent(m_particles.get());
    client::MarkStartup("engine created");
    const bool initiated = m_engine->Initiate(m_window);
    client::MarkStartup("engine initiated");
    return initiated;
}

void CWBMainWnd::StopEngine() {
    // What the scripts made and still hold goes with their hall, and the
    // systems let go of their sprites, while the engine that made them lives.
    tessel::ReleaseScriptReferences();
    m_particles.reset();
    if (m_engine != nullptr) {
        m_engine->Release();
        m_engine = nullptr;
        m_script.SetEngine(nullptr);
    }
}

// The hall and picture connections, then the video relay.
void CWBMainWnd::ConnectServers() {
    CTQApp* app = CTQApp::Instance();
    CWBClientNet::Instance()->Connect(app->hallServer.c_str(), app->hallPort);
    CWBPicNet::Instance()->Connect(app->pictureServer.c_str(), app->picturePort);
    LoginToVideoRelay();
}

bool CWBMainWnd::LoadHallScripts() {
    for (const char16_t* package : kHallPackages)
        if (!m_engine->PacketOpen(package))
            LogUnopenedPackage(package);
    m_loadError.clear();
    ++m_loads;
    void* data = nullptr;
    unsigned size = 0;
    if (!m_engine->PacketLoadFile(kScriptList, &data, &size)) {
        m_loadError = u"no script list " + std::u16string(kScriptList);
        LogLine(m_loadError, LML_ERROR);
        return false;
    }
    std::vector<std::string> errors;
    if (!m_script.LoadScriptList(static_cast<const char*>(data), size, errors))
        return false;
    // The load's errors, a line each, for the author's overlay.
    auto addError = [this](const std::u16string& line) {
        if (!m_loadError.empty())
            m_loadError += u'\n';
        m_loadError += line;
    };
    for (const std::string& error : errors)
        addError(platform::AnsiToWide(error));
    m_script.Errors().Forget();
    m_script.InitWindow();
    if (!m_script.Errors().Last().empty())
        addError(m_script.Errors().Last());
    std::u16string tip = u"游戏平台，帐号：" + LocalPlayer().NickName();
    m_engine->SetTrayTip(tip.c_str());
    return true;
}

bool CWBMainWnd::ReloadHall() {
    if (m_window == nullptr)
        return false;
    m_reloadWanted = false;
    LogLine(u"reloading the hall" + (CTQHallFolder::IsSet()
                                         ? u" from " + platform::Utf8ToWide(CTQHallFolder::GetRoot())
                                         : std::u16string()),
            LML_NORMAL);
    auto started = CFrameFigures::Clock::now();
    RECT place{};
    platform::GetWindowRect(m_window, &place);
    // The hall goes as it goes when the client ends: the particle systems and
    // the engine with all it holds, then the Lua state; and what the client
    // keeps for the scripts: music, timers, files and blocks.
    StopEngine();
    m_script.CloseState();
    CloseScriptHandles();
    CTQApp::Instance()->Music().Clear();
    CTQApp::Instance()->KillScriptTimers();

    bool loaded = StartEngine() && LoadHallScripts();
    // A new engine centres its window; the author's window stays where it was.
    platform::SetWindowPos(m_window, nullptr, place.left, place.top, 0, 0,
                           SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (loaded) {
        if (!CWBClientNet::Instance()->HasSocket())
            ConnectServers(); // the first load found no script list
        // The scripts learn of the open connections as after a login; the
        // events wait in the queue for the next tick.
        for (int type : {kNetHall, kNetGame, kNetPicture})
            if (CWBNetConnection* connection = ExistingNetConnection(type);
                connection != nullptr && connection->IsConnected())
                NetReportConnectionEvent(type, kNetConnected);
    }
    m_lastFrameMs = -1.0; // the frame of the reload is not the hall's
    auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(CFrameFigures::Clock::now() - started).count();
    if (m_loadError.empty())
        LogLine(u"the hall reloaded in " + platform::Utf8ToWide(std::to_string(ms)) + u" ms", LML_NORMAL);
    else
        LogLine(u"the hall's reload failed; waiting for the next change:\n" + m_loadError, LML_ERROR);
    return loaded && m_loadError.empty();
}

bool CWBMainWnd::OnAuthorKey(WPARAM key) {
    if (key == kReloadKey && g_authoring.reloadKey) {
        RequestReload();
        return true;
    }
    if (key == kFiguresKey)
        m_figures.SetOn(!m_figures.IsOn()); // the scripts see the key as well
    return false;
}

void CWBMainWnd::RunAuthorTasks() {
    // The folder is watched from the first frame that has one.
    if (g_authoring.watch && m_watch == nullptr && CTQHallFolder::IsSet())
        m_watch = std::make_unique<CHallFolderWatch>(CTQHallFolder::GetRoot());
    if (m_watch != nullptr && --m_watchCountdown <= 0) {
        m_watchCountdown = kWatchFrames;
        if (m_watch->Changed())
            m_reloadWanted = true;
    }
    if (m_reloadWanted)
        ReloadHall();
}

// local.ini [Video] Type 0 logs in to the relay of the server list, type 1 to
// the host named by [Video] Http on the listed port; any other type means no
// video. The kit connects on its own thread, and what comes of it is the kit's
// business alone.
void CWBMainWnd::LoginToVideoRelay() {
    std::u16string http = LocalIni::VideoHttp();
    int type = LocalIni::VideoType();
    if (type != 0 && type != 1)
        return;
    CTQApp* app = CTQApp::Instance();
    std::string host = type == 0 ? app->videoServer : platform::WideToAnsi(http);
    std::string codeId = platform::WideToAnsi(LocalPlayer().CodeId());
    NNVLoginToServerI(host.c_str(), app->videoPort, LocalPlayer().UserId(), codeId.c_str(), 0);
}

void CWBMainWnd::OnDestroy(WPARAM wParam) {
    platform::DestroyCaret();
    delete m_gameMain;
    m_gameMain = nullptr;
    m_script.SetGameMain(nullptr);
    m_script.Errors().Flush();
    StopEngine();
    platform::PostQuitMessage(static_cast<int>(wParam));
    delete this; // a later Instance() starts from a fresh object
}

void CWBMainWnd::OnCommand(WPARAM wParam) {
    traymenu::HandleCommand(m_window, LOWORD(wParam));
}

void CWBMainWnd::OnTrayNotify(LPARAM lParam) {
    switch (LOWORD(static_cast<uintptr_t>(lParam))) {
    case WM_LBUTTONDBLCLK:
        platform::ShowWindow(m_window, SW_SHOW);
        break;
    case WM_RBUTTONDOWN:
        traymenu::Popup(m_window);
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------
// The frame

namespace {
std::function<void(CWBMainWnd&)> g_drawnFrameHook;
std::u16string g_screenshotFile;
int g_screenshotFrames = 0;
bool g_screenshotCloses = true;
std::function<void(CWBMainWnd&, int)> g_frameHook;
int g_hookedFrames = 0;
} // namespace

void CWBMainWnd::SetDrawnFrameHook(std::function<void(CWBMainWnd&)> hook) {
    g_drawnFrameHook = std::move(hook);
}

void CWBMainWnd::SetClosingScreenshot(std::u16string file, int frames) {
    g_screenshotFile = std::move(file);
    g_screenshotFrames = frames;
    g_screenshotCloses = true;
}

void CWBMainWnd::SetReadyScreenshot(std::u16string file, int frames) {
    g_screenshotFile = std::move(file);
    g_screenshotFrames = frames;
    g_screenshotCloses = false;
}

void CWBMainWnd::SetFrameHook(std::function<void(CWBMainWnd&, int frame)> hook) {
    g_frameHook = std::move(hook);
    g_hookedFrames = 0;
}

void CWBMainWnd::RunFrame() {
    RunAuthorTasks();
    if (m_engine == nullptr)
        return;
    if (g_frameHook) {
        // A copy: the hook may set another one.
        auto hook = g_frameHook;
        hook(*this, ++g_hookedFrames);
    }
    auto start = CFrameFigures::Clock::now();
    uint32_t elapsed = platform::TickCount() - m_startTime;
    m_engine->Update(static_cast<float>(elapsed));
    m_engine->Clear(0);
    m_engine->BeginScene(nullptr);
    m_engine->Render();
    // Over the scene and the GUI, before the frame is presented.
    if (m_particles != nullptr)
        m_particles->RenderAll();
    auto drawn = CFrameFigures::Clock::now();
    if (m_figures.IsOn()) {
        // The frame's time is the last frame's whole time, its presentation
        // included (this one's is not known before it ends), without what the
        // figures, the hooks and the pictures took.
        double ms = std::chrono::duration<double, std::milli>(drawn - start).count();
        TQEngineFigures figures;
        tessel::GetEngineFigures(figures);
        m_figures.OnFrame(m_lastFrameMs >= 0.0 ? m_lastFrameMs : ms, figures, m_script.GetLua(), drawn);
    }
    // The load's errors are shown to the author only; players see the hall as
    // it always was, the errors in the log.
    static const std::vector<std::u16string> kNoFigures;
    static const std::u16string kNoError;
    m_overlay.Draw(m_engine, m_figures.IsOn() ? m_figures.Lines() : kNoFigures,
                   g_authoring.reloadKey ? m_loadError : kNoError);
    // A callback failing every frame: its count once a second.
    if (++m_errorFlushFrames >= 25) {
        m_errorFlushFrames = 0;
        m_script.Errors().Flush();
    }
    if (g_drawnFrameHook) {
        // A copy: the hook may set another one.
        auto hook = g_drawnFrameHook;
        hook(*this);
    }
    if (!g_screenshotFile.empty() && ++m_frames == g_screenshotFrames) {
        // Read before the frame is presented: afterwards the back buffer's
        // contents are undefined.
        m_engine->SaveScreen(g_screenshotFile.c_str());
        if (g_screenshotCloses)
            platform::PostMessage(m_window, WM_CLOSE, 0, 0);
    }
    auto presenting = CFrameFigures::Clock::now();
    m_engine->EndScene();
    m_lastFrameMs =
        std::chrono::duration<double, std::milli>(drawn - start).count() +
        std::chrono::duration<double, std::milli>(CFrameFigures::Clock::now() - presenting).count();
    if (!m_firstFrameMarked) {
        m_firstFrameMarked = true;
        client::MarkStartup("first hall frame");
    }
}

// ---------------------------------------------------------------------------
// Window procedure

LRESULT CWBMainWnd::StaticWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CREATE) {
        auto* create = reinterpret_cast<const platform::CREATESTRUCT*>(lParam);
        auto* wnd = static_cast<CWBMainWnd*>(create->lpCreateParams);
        if (wnd != nullptr)
            wnd->OnCreate(hwnd);
    }
    switch (message) {
    case WM_DESTROY:
        if (CWBMainWnd* wnd = Existing(); wnd != nullptr && wnd->m_window == hwnd)
            wnd->OnDestroy(wParam);
        return platform::DefWindowProc(hwnd, message, wParam, lParam);
    case WM_CLOSE:
        platform::DestroyWindow(hwnd);
        CTQApp::Instance()->ReleaseSingleInstance();
        break;
    case WM_COMMAND:
        if (CWBMainWnd* wnd = Existing())
            wnd->OnCommand(wParam);
        return 1;
    case WM_KEYDOWN:
        if (CWBMainWnd* wnd = Existing(); wnd != nullptr && wnd->m_window == hwnd && wnd->OnAuthorKey(wParam))
            return 0;
        break;
    case TQ_TRAY_MESSAGE:
        if (CWBMainWnd* wnd = Existing())
            wnd->OnTrayNotify(lParam);
        return 1;
    case kVideoChatMessage:
        if (CWBMainWnd* wnd = Existing())
            wnd->m_script.OnUserMessage(message, wParam, lParam);
        break;
    default:
        break;
    }
    CWBMainWnd* wnd = Existing();
    if (wnd != nullptr && wnd->m_engine != nullptr && wnd->m_window != nullptr && wnd->m_window == hwnd &&
        platform::IsWindow(hwnd)) {
        int handled = 1;
        if (wnd->m_engine->WndProc(hwnd, message, wParam, lParam, &handled) != 0)
            return 1;
    }
    if (message == WM_CLOSE)
        return 0; // already destroyed
    return platform::DefWindowProc(hwnd, message, wParam, lParam);
}
