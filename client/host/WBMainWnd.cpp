#include "host/WBMainWnd.h"

#include <filesystem>

#include "extras/WBParticle.h"
#include "host/TQGameMain.h"
#include "host/TQPlayer.h"
#include "login/LocalIni.h"
#include "login/TrayMenu.h"
#include "net/WBNet.h"
#include "platform/Os.h"
#include "platform/Path.h"
#include "platform/Text.h"
#include "shell/StartupLog.h"
#include "shell/TQApp.h"
#include "tessel/core/ITQEngine.h"
#include "tessel/foundation/TQLogManager.h"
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
    std::u16string line =
        u"startup package " + std::u16string(package) + u" not opened: " + platform::Utf8ToWide(why);
    if (CTQLogManager* log = CTQLogManager::GetSingletonPtr();
        log != nullptr && log->GetDefaultLog() != nullptr)
        log->LogMessage(line, LML_ERROR);
    else
        platform::DebugOutput(platform::WideToUtf8(line) + "\n");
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

void CWBMainWnd::OnCreate(HWND hwnd) {
    m_window = hwnd;
    m_gameMain = new CTQGameMain();
    m_script.SetGameMain(m_gameMain);
    m_startTime = platform::TickCount();
    RECT client{};
    platform::GetClientRect(hwnd, &client);
    m_smallIcon = platform::LoadDefaultIcon();
    m_videoWindow = NNVCreateClient(hwnd, 1);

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
    m_engine->SetTrayIcon(m_smallIcon);
    m_particles = std::make_unique<CWBParticleManager>(m_engine);
    CWBParticleManager::SetCurrent(m_particles.get());

    // Without a device the hall cannot run, but the connections are still made;
    // a hall whose script list is missing or fails stops here, unconnected.
    client::MarkStartup("engine created");
    const bool initiated = m_engine->Initiate(hwnd);
    client::MarkStartup("engine initiated");
    if (initiated && !LoadHallScripts())
        return;
    client::MarkStartup("hall scripts");
    // The hall and picture connections, then the video relay.
    CTQApp* app = CTQApp::Instance();
    CWBClientNet::Instance()->Connect(app->hallServer.c_str(), app->hallPort);
    CWBPicNet::Instance()->Connect(app->pictureServer.c_str(), app->picturePort);
    LoginToVideoRelay();
    platform::CreateCaret(hwnd, 0, 0);
    platform::SetCaretPos(100, 100);
    // What the login dialog and the hall's loading freed (decoded pictures,
    // script chunks) would otherwise stay resident for the hall's lifetime.
    platform::ReturnFreeMemory();
}

bool CWBMainWnd::LoadHallScripts() {
    for (const char16_t* package : kHallPackages)
        if (!m_engine->PacketOpen(package))
            LogUnopenedPackage(package);
    void* data = nullptr;
    unsigned size = 0;
    if (!m_engine->PacketLoadFile(kScriptList, &data, &size))
        return false;
    if (!m_script.LoadScriptList(static_cast<const char*>(data), size))
        return false;
    m_script.InitWindow();
    std::u16string tip = u"游戏平台，帐号：" + LocalPlayer().NickName();
    m_engine->SetTrayTip(tip.c_str());
    return true;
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
    // The systems let go of their sprites while the engine that made them lives.
    m_particles.reset();
    if (m_engine != nullptr) {
        m_engine->Release();
        m_engine = nullptr;
        m_script.SetEngine(nullptr);
    }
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
    default:
        break; // no desktop tray here opens the menu; its commands still arrive as WM_COMMAND
    }
}

// ---------------------------------------------------------------------------
// The frame

namespace {
std::u16string g_screenshotFile;
int g_screenshotFrames = 0;
bool g_screenshotCloses = true;
} // namespace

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

void CWBMainWnd::RunFrame() {
    if (m_engine == nullptr)
        return;
    uint32_t elapsed = platform::TickCount() - m_startTime;
    m_engine->Update(static_cast<float>(elapsed));
    m_engine->Clear(0);
    m_engine->BeginScene(nullptr);
    m_engine->Render();
    // Over the scene and the GUI, before the frame is presented.
    if (m_particles != nullptr)
        m_particles->RenderAll();
    if (!g_screenshotFile.empty() && ++m_frames == g_screenshotFrames) {
        // Read before the frame is presented: afterwards the back buffer's
        // contents are undefined.
        m_engine->SaveScreen(g_screenshotFile.c_str());
        if (g_screenshotCloses)
            platform::PostMessage(m_window, WM_CLOSE, 0, 0);
    }
    m_engine->EndScene();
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
