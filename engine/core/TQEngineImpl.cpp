/*
 * Runs the one engine object: its shared lifetime, its window, its frame loop and its settings.
 * Create comes first, then the SetState calls whose values Initiate reads (parent window, caption,
 * icon, log file), then Initiate and Start. Start repeats a pass of message, loop callback, Update
 * and Render until something asks it to end. The last Release shuts down an engine that still has
 * a window and deletes it. Script and game callbacks sit in one array indexed from
 * TQS_FOCUSLOSTFUNC, which the loop, Update and Render read.
 */
#include "core/TQEngineImpl.h"

#include <cstring>

#include "core/EngineInstance.h"
#include "core/TQLogWindow.h"
#include "gui/GUIEnvironment.h"
#include "scene/SceneManager.h"
#include "platform/Font.h"
#include "platform/Os.h"
#include "platform/Path.h"
#include "platform/Process.h"
#include "platform/Text.h"
#include "sound/SoundManager.h"
#include "tessel/foundation/StrConvert.h"
#include "tessel/foundation/TQLogManager.h"
#include "tessel/foundation/TQRandom.h"
#include "tessel/gui/IGUIEnvironment.h"
#include "tessel/scene/ISceneManager.h"
#include "tessel/sound/ISoundManager.h"

namespace tessel {
extern ITQEngine* g_engine;
}

namespace {

CTQEngineImpl* g_instance = nullptr;

constexpr const char16_t* kGameClass = u"TQ_GAME";
constexpr size_t kMaxTitle = 255;

// The log manager sends every logged line here while an engine exists.
void LogLineToWindow(const char16_t* line) {
    // The sink is installed at the end of the constructor, before Create has stored the instance,
    // and Release clears the instance before the destructor removes the sink. Lines logged in
    // those gaps are dropped here.
    if (g_instance != nullptr)
        g_instance->LogWindowAddLine(line);
}

} // namespace

// ---------------------------------------------------------------------------
// Lifetime

ITQEngine* CreateEngineObject(int width, int height, bool windowed, IEventReceiver* receiver) {
    return CTQEngineImpl::Create(width, height, windowed, receiver);
}

CTQEngineImpl* CTQEngineImpl::Instance() {
    return g_instance;
}

CTQEngineImpl* CTQEngineImpl::Create(int width, int height, bool windowed, IEventReceiver* receiver) {
    // A further Create only adds a reference: its size, mode and receiver are ignored, and it
    // needs a Release of its own.
    if (g_instance != nullptr) {
        ++g_instance->m_refCount;
        return g_instance;
    }
    g_instance = new CTQEngineImpl(width, height, windowed, receiver);
    tessel::g_engine = g_instance;
    return g_instance;
}

CTQEngineImpl::CTQEngineImpl(int width, int height, bool windowed, IEventReceiver* receiver) {
    m_appDir = platform::ProgramDirectory();
    m_width = width;
    m_height = height;
    m_windowed = windowed;
    m_receiver = receiver;
    // Both subsystems get the engine while its constructor is still running and Instance() still
    // gives null.
    m_scene = tessel::scene::CreateSceneManager(this);
    m_gui = tessel::gui::CreateGUIEnvironment(this);
    m_gui->SetUserEventReceiver(receiver);
    // Only a log manager made here is remembered, so the destructor leaves one that already
    // existed alone.
    m_logManager = CTQLogManager::GetSingletonPtr() == nullptr ? new CTQLogManager() : nullptr;
    tessel::SetLogWindowSink(&LogLineToWindow);
}

CTQEngineImpl::~CTQEngineImpl() {
    // Comes first so that lines logged during the rest of the teardown are no longer sent to this
    // engine.
    tessel::SetLogWindowSink(nullptr);
    DestroyCachedCursors();
    // Shutdown drops and clears both subsystems, so these calls matter for an engine that ends
    // without having gone through it.
    if (m_gui != nullptr)
        m_gui->Drop();
    if (m_scene != nullptr)
        m_scene->Drop();
    delete m_logManager;
}

void CTQEngineImpl::Release() {
    if (--m_refCount > 0)
        return;
    // Shutdown runs while the instance is still set, because an animation destroyed meanwhile
    // reports to CTQEngineImpl::Instance().
    if (m_window != nullptr)
        Shutdown();
    g_instance = nullptr;
    tessel::g_engine = nullptr;
    delete this;
}

void CTQEngineImpl::AttachGUIEnvironment(IGUIEnvironment* gui) {
    // The new environment is grabbed before the old one is dropped, so attaching the one already
    // in use cannot destroy it.
    if (gui != nullptr)
        gui->Grab();
    if (m_gui != nullptr)
        m_gui->Drop();
    m_gui = gui;
    if (m_gui != nullptr)
        m_gui->SetUserEventReceiver(m_receiver);
}

void CTQEngineImpl::AttachSceneManager(ISceneManager* scene) {
    // Same order as in AttachGUIEnvironment, for the same reason. Null is allowed: Update and
    // Render then skip the scene.
    if (scene != nullptr)
        scene->Grab();
    if (m_scene != nullptr)
        m_scene->Drop();
    m_scene = scene;
}

// ---------------------------------------------------------------------------
// Initiate and shutdown

bool CTQEngineImpl::Initiate(HWND host) {
    if (CTQLogManager* manager = CTQLogManager::GetSingletonPtr())
        manager->CreateLog(m_logFile.c_str(), true, true, true);

    if (!CreateGameWindow(host))
        return false;
    if (m_noCaption) {
        // CreateGameWindow gives its own top-level window a caption even in this mode, but leaves
        // out WS_VISIBLE when windowed. The caption goes here, before the window is shown.
        long style = platform::GetWindowLong(m_window, GWL_STYLE);
        platform::SetWindowLong(m_window, GWL_STYLE, style & ~static_cast<long>(WS_CAPTION));
    }
    CentreWindow();
    platform::ShowWindow(m_window, SW_SHOW);
    platform::UpdateWindow(m_window);

    if (m_windowed && m_logWindow)
        CreateLogWindow();
    // The result is kept so that Shutdown removes the icon only if it was really added.
    if (m_trayIcon)
        m_trayAdded = platform::TrayAdd(m_window, TQ_TRAY_MESSAGE, m_trayIconHandle, u"");

    CTQRandom::Random_Seed(static_cast<int>(platform::TickCount()));

    // The window, the log window and the tray icon may exist by now, so a failure goes through
    // Shutdown, which also drops the GUI and the scene.
    if (!CreateDevice()) {
        Shutdown();
        return false;
    }
    // With state 4 the sound manager; without an audio device it plays into a
    // silent output, so that "TQSound" behaves alike on every machine.
    if (m_useSound) {
        CSoundManager* sound = CSoundManager::Create();
        // m_sound is set only when both steps succeed. Otherwise the manager is dropped,
        // GetSoundManager gives null and the engine still starts.
        if (sound->Initialize(m_window, 2) && sound->SetPrimaryBufferFormat(2, 44100, 8))
            m_sound = sound;
        else
            sound->Drop();
    }

    m_time = 0.0f;
    // Both clocks start from the same tick, after the device and sound are set up, so that this
    // time does not count towards the first frame.
    m_lastFrameTime = m_lastFpsSample = platform::TickCount();
    m_frameCounter = 0;
    m_delta = 0.0f;
    m_framesPerSecond = 0;

    if (m_gui != nullptr)
        m_gui->AddDefaultFonts();
    // Text input (and with it the input method) is on only while an edit box
    // has the focus; the edit boxes switch it.
    platform::SetTextInput(m_window, false);
    return true;
}

bool CTQEngineImpl::CreateGameWindow(HWND host) {
    int frameX = platform::GetSystemMetrics(SM_CXDLGFRAME);
    int frameY = platform::GetSystemMetrics(SM_CYDLGFRAME);
    int caption = platform::GetSystemMetrics(SM_CYCAPTION);
    // The outer size is the client size plus a frame on each side and one caption. 1024 by 768
    // with a frame of 3 and a caption of 23 gives 1030 by 797, which on a 1920 by 1080 screen is
    // placed at 445, 141.
    int outerW = m_width + 2 * frameX;
    int outerH = m_height + caption + 2 * frameY;
    int screenW = platform::GetSystemMetrics(SM_CXSCREEN);
    int screenH = platform::GetSystemMetrics(SM_CYSCREEN);
    RECT windowed{(screenW - outerW) / 2, (screenH - outerH) / 2, 0, 0};
    windowed.right = windowed.left + outerW;
    windowed.bottom = windowed.top + outerH;
    DWORD style = m_noCaption ? (WS_POPUP | WS_CAPTION)
                              : (WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_VISIBLE);
    // With a parent the window is a child at the parent's origin, without frame or caption, so the
    // plain size is used. Windowed mode is forced, which keeps a child out of the full-screen
    // branch below.
    if (m_parent != nullptr) {
        windowed = RECT{0, 0, m_width, m_height};
        style = WS_CHILD | WS_VISIBLE;
        m_windowed = true;
    }

    if (host != nullptr) {
        // A host window keeps its own class, procedure and style; only its title and, in windowed
        // mode, its size are changed. Start looks at m_attached to leave the messages to the host
        // and to return after one pass.
        m_attached = true;
        m_window = host;
        if (m_windowed) {
            platform::SetWindowPos(m_window, nullptr, 0, 0, m_width, m_height,
                                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        platform::SetWindowText(m_window, m_title.c_str());
        return true;
    }

    m_attached = false;
    platform::WNDCLASS wc;
    wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = [](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        int handled = 1;
        LRESULT result = GameWndProc(hwnd, message, wParam, lParam, handled);
        // A result of 0 counts as not dealt with, so the default procedure gets the message too.
        // WM_PAINT is the exception: its 0 is returned as it is.
        if (result == 0 && message != WM_PAINT)
            return platform::DefWindowProc(hwnd, message, wParam, lParam);
        return result;
    };
    wc.background = 0x000000;
    wc.hCursor = platform::LoadArrowCursor();
    wc.hIcon = ClassIcon();
    wc.className = kGameClass;
    if (!platform::RegisterClass(wc))
        return false;
    if (m_windowed) {
        m_window = platform::CreateWindowEx(0, kGameClass, m_title.c_str(), style, windowed.left,
                                            windowed.top, windowed.right - windowed.left,
                                            windowed.bottom - windowed.top, m_parent, nullptr);
    } else {
        // Full screen ignores the rectangle and style worked out above; the window is created
        // topmost with no size of its own.
        m_window = platform::CreateWindowEx(WS_EX_TOPMOST, kGameClass, m_title.c_str(), WS_POPUP | WS_VISIBLE,
                                            0, 0, 0, 0, nullptr, nullptr);
    }
    return m_window != nullptr;
}

void CTQEngineImpl::CentreWindow() {
    // Over the owner when it is visible and not minimised, else over the work
    // area; kept inside the work area; size and z-order unchanged.
    platform::CenterWindow(m_window, nullptr);
}

HICON CTQEngineImpl::ClassIcon() const {
    return m_icon.empty() ? platform::LoadDefaultIcon()
                          : platform::LoadIconFromFile(platform::ResolvePath(platform::WStringView(m_icon)));
}

void CTQEngineImpl::CreateLogWindow() {
    platform::WNDCLASS wc;
    wc.lpfnWndProc = &platform::dialog::Dialog::WindowProc;
    wc.background = 0xFFFFFF;
    wc.hIcon = ClassIcon();
    wc.className = CTQLogWindow::kClassName;
    platform::RegisterClass(wc);
    // The font is opened once and kept in m_logFont, which Shutdown resets after the log window
    // that uses it.
    if (!m_logFont)
        m_logFont = platform::Font::Open(u"宋体", 13);
    RECT game{};
    platform::GetWindowRect(m_window, &game);
    auto window = std::make_unique<CTQLogWindow>();
    // The window becomes m_logDialog only if it opens. Otherwise it is freed here, and
    // LogWindowAddLine does nothing.
    if (window->Open(game, m_logFont))
        m_logDialog = std::move(window);
}

void CTQEngineImpl::Shutdown() {
    // Pointers are cleared as their objects are dropped, so that neither a second Shutdown nor the
    // destructor drops them again.
    if (m_sound != nullptr) {
        m_sound->Drop();
        m_sound = nullptr;
    }
    ReleaseDevice();
    if (m_gui != nullptr) {
        m_gui->Drop();
        m_gui = nullptr;
    }
    if (m_scene != nullptr) {
        m_scene->Drop();
        m_scene = nullptr;
    }
    TimerKillAll();
    AnimationAllFree();
    TextureAllFree();
    // Removing the icon needs the window handle, so it comes before m_window is cleared.
    if (m_trayIcon && m_trayAdded) {
        platform::TrayDelete(m_window);
        m_trayAdded = false;
    }
    // A null window marks the engine as shut down: Start refuses to run and Release does not call
    // Shutdown again.
    m_window = nullptr;
    m_logDialog.reset();
    m_logFont.reset();
    platform::UnregisterClass(kGameClass);
    // The next engine registers the log window's class again with its own icon.
    platform::UnregisterClass(CTQLogWindow::kClassName);
}

// ---------------------------------------------------------------------------
// Frames

float CTQEngineImpl::ClampFrameDelta(unsigned rawDeltaMs, unsigned minPeriodMs) {
    float delta = static_cast<float>(rawDeltaMs) * 0.001f;
    // A long stall counts as one ordinary frame, so that scene and GUI do not jump. 500 ms with a
    // minimum period of 16 ms gives 0.016 s, and 0.01 s when there is no minimum; 150 ms passes
    // unchanged as 0.15 s.
    if (delta > 0.2f)
        delta = minPeriodMs != 0 ? static_cast<float>(minPeriodMs) * 0.001f : 0.01f;
    return delta;
}

// Ends on WM_QUIT, or when the loop or frame callback returns true; with a host window it ends
// after one pass. The result is true only for WM_QUIT.
bool CTQEngineImpl::Start() {
    if (m_window == nullptr)
        return false;
    m_active = true;
    bool quitMessage = false;
    bool running = true;
    while (running) {
        // Under a parent or in a host window the messages are left to the owner of that window.
        // Otherwise at most one message is taken per pass, so a long queue cannot hold up the
        // frames.
        if (m_parent == nullptr && !m_attached) {
            platform::MSG msg;
            if (platform::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
                if (msg.message == WM_QUIT) {
                    quitMessage = true;
                    break;
                }
                platform::TranslateMessage(&msg);
                platform::DispatchMessage(&msg);
            }
        }
        TQCallback loop = m_callbacks[TQS_LOOPFUNC - TQS_FOCUSLOSTFUNC];
        if (loop != nullptr && loop()) {
            if (m_attached)
                Quit();
            else
                break;
        }
        // While neither flag is set no frame is updated or drawn; the loop goes on with messages,
        // the loop callback and its sleep.
        if (m_active || m_dontSuspend) {
            unsigned now;
            // Waits for the tick count to move, so that a frame lasts at least 1 ms and Update
            // does not get a time of 0.
            do {
                now = platform::TickCount();
            } while (now == m_lastFrameTime);
            // Unsigned subtraction stays right when the 32-bit tick count wraps: from 4294967290
            // to 5 it gives 11.
            m_rawDelta = now - m_lastFrameTime;
            if (m_rawDelta >= m_minFramePeriod) {
                m_delta = ClampFrameDelta(m_rawDelta, m_minFramePeriod);
                m_time += m_delta;
                m_lastFrameTime = platform::TickCount();
                // The published rate changes only when more than 1000 ms have passed since the
                // last sample; until then the old value stands.
                if (m_lastFrameTime - m_lastFpsSample > 1000) {
                    m_framesPerSecond = static_cast<int>(m_frameCounter);
                    m_frameCounter = 0;
                    m_lastFpsSample = m_lastFrameTime;
                } else {
                    ++m_frameCounter;
                }
                // True from Update asks for the end, but the current frame is still drawn before
                // the loop is left.
                if (Update(m_delta)) {
                    if (m_attached) {
                        Quit();
                    } else {
                        m_active = false;
                        running = false;
                    }
                }
                Render();
            } else if (m_minFramePeriod != 0 && m_rawDelta + 3 < m_minFramePeriod) {
                // Sleeps only when more than 3 ms are left. With a period of 16, 12 ms elapsed
                // sleeps (15 < 16) and 13 ms does not.
                platform::SleepMs(10);
            }
        }
        if (m_attached)
            break; // a host window drives its own loop: one pass
        if (running)
            platform::SleepMs(10);
    }
    m_active = false;
    return quitMessage;
}

bool CTQEngineImpl::Update(float time) {
    // The scene steps before the GUI, as it is drawn before it.
    if (m_scene != nullptr)
        m_scene->Update(time);
    if (m_gui != nullptr)
        m_gui->Update(time);
    // A missing callback counts as a wish to go on.
    TQCallback frame = m_callbacks[TQS_FRAMEFUNC - TQS_FOCUSLOSTFUNC];
    return frame != nullptr && frame();
}

void CTQEngineImpl::Render() {
    // The order decides what covers what: the scene, then the render callback, then the GUI, and
    // the post-render callback over them all.
    if (m_scene != nullptr)
        m_scene->DrawAll();
    if (TQCallback render = m_callbacks[TQS_RENDERFUNC - TQS_FOCUSLOSTFUNC])
        render();
    if (m_gui != nullptr)
        m_gui->Draw();
    if (TQCallback post = m_callbacks[TQS_POSTRENDERFUNC - TQS_FOCUSLOSTFUNC])
        post();
}

void CTQEngineImpl::Quit() {
    if (m_attached) {
        // The host's window is not the engine's to destroy, so it is only sent WM_QUIT; the
        // engine's own window is destroyed below.
        platform::PostMessage(m_window, WM_QUIT, 0, 0);
    } else {
        platform::RemovePendingMessages(WM_QUIT);
        platform::PostQuitMessage(0);
        platform::RemovePendingMessages(WM_QUIT);
        platform::DestroyWindow(m_window);
    }
    // With the handle cleared, Minimize and a second CloseWindow do nothing.
    m_window = nullptr;
}

void CTQEngineImpl::Minimize() {
    if (m_window != nullptr)
        platform::ShowWindow(m_window, SW_MINIMIZE);
}

void CTQEngineImpl::CloseWindow() {
    if (m_window != nullptr)
        Quit();
}

// ---------------------------------------------------------------------------
// States

void CTQEngineImpl::SetState(int state, bool value) {
    switch (state) {
    case TQS_WINDOWED:
        // Refused while a scene is open, and for a child window, which has to stay windowed.
        // Before the device exists only the wish is stored; afterwards SwitchPresentation carries
        // it out.
        if (m_sceneOpen || m_parent != nullptr)
            return;
        if (m_device != nullptr) {
            SwitchPresentation(value);
            return;
        }
        m_windowed = value;
        return;
    case TQS_ZBUFFER:
        m_zbuffer = value;
        return;
    case TQS_TEXTUREFILTER:
        m_textureFilter = value;
        return;
    case TQS_USESOUND:
        m_useSound = value;
        return;
    case TQS_DONTSUSPEND:
        m_dontSuspend = value;
        return;
    case TQS_SPAREFLAG:
        m_stateSpare = value;
        return;
    case TQS_TRAYICON:
        m_trayIcon = value;
        return;
    case TQS_LOGWINDOW:
        m_logWindow = value;
        return;
    case TQS_NOCAPTION:
        m_noCaption = value;
        return;
    default:
        return;
    }
}

void CTQEngineImpl::SetState(int state, TQCallback value) {
    // The range test keeps the index inside m_callbacks and relies on the callback states being
    // numbered without gaps. Null is stored too and takes a callback away.
    if (state >= TQS_FOCUSLOSTFUNC && state <= TQS_LOOPFUNC)
        m_callbacks[state - TQS_FOCUSLOSTFUNC] = value;
}

void CTQEngineImpl::SetState(int state, HWND value) {
    // The parent is read when the window is created, so a later change is ignored.
    if (state == TQS_HWNDPARENT && m_window == nullptr)
        m_parent = value;
}

void CTQEngineImpl::SetState(int state, int value) {
    switch (state) {
    case TQS_SCREENWIDTH:
        // Width, height and colour depth are fixed once there is a device; later values are
        // dropped without notice.
        if (m_device == nullptr)
            m_width = value;
        return;
    case TQS_SCREENHEIGHT:
        if (m_device == nullptr)
            m_height = value;
        return;
    case TQS_SCREENBPP:
        if (m_device == nullptr)
            m_bpp = value;
        return;
    case TQS_FPS: {
        // The old mode is noted before m_fps is overwritten, because only a change to or from
        // TQFPS_VSYNC resets the device. Going from 60 to 30 merely changes the period.
        bool wasVsync = m_fps == TQFPS_VSYNC;
        m_fps = value;
        // The period is in whole milliseconds: 60 gives 16 and 30 gives 33. Zero, a negative value
        // or anything above 1000 gives 0, which means no limit.
        m_minFramePeriod = value > 0 ? static_cast<unsigned>(1000 / value) : 0;
        if (m_device != nullptr && wasVsync != (value == TQFPS_VSYNC))
            ResetDevice();
        return;
    }
    default:
        return;
    }
}

void CTQEngineImpl::SetState(int state, const char16_t* value) {
    std::u16string text = value != nullptr ? value : u"";
    switch (state) {
    case TQS_ICON:
        m_icon = text;
        return;
    case TQS_TITLE:
        // The limit counts UTF-16 units: a title of 300 keeps its first 255.
        if (text.size() > kMaxTitle)
            text.resize(kMaxTitle);
        m_title = text;
        if (m_window != nullptr)
            platform::SetWindowText(m_window, m_title.c_str());
        return;
    case TQS_INIFILE:
        m_iniFile = text.empty() ? u"" : std::u16string(MakePath(text.c_str()));
        return;
    case TQS_LOGFILE:
        // The path is made when the state is set, not when the file is used. Initiate opens the
        // log under this name, so set it before.
        m_logFile = text.empty() ? u"" : std::u16string(MakePath(text.c_str()));
        return;
    default:
        return;
    }
}

bool CTQEngineImpl::GetStateBool(int state) {
    switch (state) {
    case TQS_WINDOWED:
        return m_windowed;
    case TQS_ZBUFFER:
        return m_zbuffer;
    case TQS_TEXTUREFILTER:
        return m_textureFilter;
    case TQS_USESOUND:
        return m_useSound;
    case TQS_DONTSUSPEND:
        return m_dontSuspend;
    case TQS_SPAREFLAG:
        return m_stateSpare;
    case TQS_TRAYICON:
        return m_trayIcon;
    case TQS_LOGWINDOW:
        return m_logWindow;
    case TQS_NOCAPTION:
        return m_noCaption;
    default:
        return false;
    }
}

TQCallback CTQEngineImpl::GetStateCallback(int state) {
    if (state >= TQS_FOCUSLOSTFUNC && state <= TQS_LOOPFUNC)
        return m_callbacks[state - TQS_FOCUSLOSTFUNC];
    return nullptr;
}

HWND CTQEngineImpl::GetStateWindow(int state) {
    switch (state) {
    case TQS_HWND:
        return m_window;
    case TQS_HWNDPARENT:
        return m_parent;
    case TQS_HWNDTRAY:
        // The tray icon has no window of its own: it is added on the game window.
        return nullptr;
    case TQS_HWNDLOG:
        return m_logDialog ? m_logDialog->Window() : nullptr;
    default:
        return nullptr;
    }
}

int CTQEngineImpl::GetStateInt(int state) {
    switch (state) {
    case TQS_SCREENWIDTH:
        return m_width;
    case TQS_SCREENHEIGHT:
        return m_height;
    case TQS_SCREENBPP:
        return m_bpp;
    case TQS_FPS:
        return m_fps;
    default:
        return 0;
    }
}

const char16_t* CTQEngineImpl::GetStateText(int state) {
    // The pointers lead into the engine's own strings and hold only until that state is set again
    // or the engine is deleted.
    switch (state) {
    case TQS_ICON:
        return m_icon.c_str();
    case TQS_TITLE:
        return m_title.c_str();
    case TQS_INIFILE:
        return m_iniFile.c_str();
    case TQS_LOGFILE:
        return m_logFile.c_str();
    default:
        return nullptr;
    }
}

// ---------------------------------------------------------------------------
// Small operations

const char16_t* CTQEngineImpl::GetErrorMessage() {
    return u"";
}

bool CTQEngineImpl::ShellOpen(const char16_t* target) {
    if (target == nullptr)
        return false;
    return platform::ShellOpen(platform::WideToUtf8(platform::WStringView(target)));
}

void CTQEngineImpl::LogWindowAddLine(const char16_t* text) {
    if (!m_logDialog || text == nullptr)
        return;
    m_logDialog->AddLine(platform::WStringView(text));
}

HCURSOR CTQEngineImpl::SetCursorFileW(const char16_t* path) {
    if (path == nullptr)
        return nullptr;
    HCURSOR cursor = LoadCachedCursor(platform::ResolvePath(platform::WStringView(path)));
    // Only remembers the cursor, whereas SetCursor also puts it on screen at once. In both, a file
    // that fails to load leaves the current cursor in place.
    if (cursor != nullptr)
        m_cursor = cursor;
    return cursor;
}

HCURSOR CTQEngineImpl::SetCursor(const char* path) {
    if (path == nullptr)
        return nullptr;
    HCURSOR cursor = LoadCachedCursor(platform::ResolvePath(platform::AnsiToWide(path)));
    if (cursor == nullptr)
        return nullptr;
    m_cursor = cursor;
    platform::SetCursor(cursor);
    return cursor;
}

HCURSOR CTQEngineImpl::LoadCachedCursor(const std::string& path) {
    if (path.empty())
        return nullptr;
    // The cache owns the handles, so callers must not destroy them. The key is the resolved path,
    // so different spellings that resolve alike share one cursor.
    auto it = m_cursors.find(path);
    if (it != m_cursors.end())
        return it->second;
    HCURSOR cursor = platform::LoadCursorFromFile(path);
    if (cursor == nullptr)
        return nullptr; // not kept: the file may appear later
    // However many files a script names, the cache stays small: the cursors not
    // in use go when it is full.
    constexpr size_t kMaxCachedCursors = 64;
    // With 64 entries and one of them current, 63 are destroyed and the new cursor makes two.
    // Handles given out earlier, except the current one, are no longer valid after this. erase
    // returns the next entry, so the loop steps on by itself only past a kept one.
    if (m_cursors.size() >= kMaxCachedCursors) {
        for (auto entry = m_cursors.begin(); entry != m_cursors.end();) {
            if (entry->second == m_cursor) {
                ++entry;
                continue;
            }
            platform::DestroyCursor(entry->second);
            entry = m_cursors.erase(entry);
        }
    }
    m_cursors.emplace(path, cursor);
    return cursor;
}

void CTQEngineImpl::DestroyCachedCursors() {
    for (auto& entry : m_cursors)
        platform::DestroyCursor(entry.second);
    m_cursors.clear();
    // The current cursor was one of those just destroyed, so it must not be kept.
    m_cursor = nullptr;
}

ISoundManager* CTQEngineImpl::GetSoundManager() {
    // Null before Initiate, when sound is off or failed to start, and after Shutdown. No reference
    // is added for the caller.
    return m_sound;
}
ISceneManager* CTQEngineImpl::GetSceneManager() {
    return m_scene;
}
IGUIEnvironment* CTQEngineImpl::GetGUIEnvironment() {
    return m_gui;
}
IEventReceiver* CTQEngineImpl::GetEventReceiver() {
    return m_receiver;
}

void CTQEngineImpl::SetEventReceiver(IEventReceiver* receiver) {
    // Kept here as well as passed on, so that a GUI environment attached later gets the same
    // receiver.
    m_receiver = receiver;
    if (m_gui != nullptr)
        m_gui->SetUserEventReceiver(receiver);
}

void CTQEngineImpl::SetSpareFlag(bool flag) {
    m_spareFlag = flag;
}

void CTQEngineImpl::SetTrayIcon(HICON icon) {
    // Initiate passes this handle on when it adds the tray icon, so it has to be set before.
    m_trayIconHandle = icon;
}

void CTQEngineImpl::SetTrayTip(const char16_t* text) {
    if (text == nullptr || m_window == nullptr)
        return;
    platform::TrayModifyTip(m_window, platform::WStringView(text));
}

void CTQEngineImpl::SetShowWindowCallback(TQShowWindowCallback callback) {
    m_showWindowCallback = callback;
}

LRESULT CTQEngineImpl::WndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, int* handled) {
    int local = 1;
    // A caller may pass null for handled: the flag then goes to a local that starts at 1 and is
    // thrown away.
    return GameWndProc(hwnd, message, wParam, lParam, handled != nullptr ? *handled : local);
}
