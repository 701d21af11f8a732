// Start-up of the video layer, the process-wide window state and the per-thread
// message queues.

#include <cstdlib>
#include <cstring>

#include "WindowState.h"
#include "platform/Os.h"

namespace platform::win {

int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
}

Global& G() {
    // Never destroyed: window procedures and thread-exit handlers may still reach
    // it while the process ends.
    static Global* global = new Global;
    return *global;
}

namespace {

// Each thread's queue lives as long as the thread (or longer, while windows and
// senders still refer to it). When the thread ends, senders still waiting for it
// are released with a result of 0 instead of waiting forever.
struct QueueHolder {
    std::shared_ptr<ThreadQueue> queue;
    ~QueueHolder() {
        if (!queue)
            return;
        std::deque<std::shared_ptr<SentMessage>> pending;
        {
            std::lock_guard<std::mutex> lock(queue->mutex);
            queue->alive = false;
            pending.swap(queue->sent);
        }
        for (auto& sent : pending) {
            {
                std::lock_guard<std::mutex> lock(sent->sender->mutex);
                sent->result = 0;
                sent->done = true;
            }
            sent->sender->cv.notify_all();
        }
        // As on the system, a thread's windows end with it. The video thread's
        // windows are left alone: it ends with the process, when the program's
        // objects behind the window procedures may already be gone.
        Global& g = G();
        if (g.videoReady.load() && queue->thread == g.videoThread)
            return;
        std::vector<HWND> mine;
        {
            std::lock_guard<std::mutex> lock(g.mutex);
            for (auto& [key, w] : g.windows) {
                auto parent = FindLocked(w->parent);
                if (w->owner == queue && (!parent || parent->owner != queue))
                    mine.push_back(w->handle);
            }
        }
        for (HWND hwnd : mine)
            DestroyWindow(hwnd);
    }
};

thread_local QueueHolder t_queue;

bool EnvSet(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

} // namespace

std::shared_ptr<ThreadQueue> CurrentQueue() {
    if (!t_queue.queue) {
        t_queue.queue = std::make_shared<ThreadQueue>();
        t_queue.queue->thread = std::this_thread::get_id();
    }
    return t_queue.queue;
}

bool IsVideoThread() {
    Global& g = G();
    return g.videoReady.load() && g.videoThread == std::this_thread::get_id();
}

bool EnsureVideo() {
    return InitWindowing();
}

void WakeQueue(ThreadQueue& q) {
    q.cv.notify_all();
    Global& g = G();
    if (g.videoReady.load() && q.waitingInSdl.load() && !q.wakePending.exchange(true)) {
        SDL_Event event{};
        event.type = g.wakeEvent;
        SDL_PushEvent(&event);
    }
}

void PostToQueue(ThreadQueue& q, const MSG& msg, bool front) {
    {
        std::lock_guard<std::mutex> lock(q.mutex);
        if (front) {
            q.posted.push_front(msg);
        } else if (msg.message == WM_MOUSEMOVE && !q.posted.empty() &&
                   q.posted.back().message == WM_MOUSEMOVE && q.posted.back().hwnd == msg.hwnd &&
                   q.posted.back().wParam == msg.wParam) {
            q.posted.back() = msg; // the pointer's latest position is all that matters
        } else {
            q.posted.push_back(msg);
        }
    }
    WakeQueue(q);
}

void PumpSdlEvents() {
    if (!IsVideoThread())
        return;
    SDL_Event event;
    while (SDL_PollEvent(&event))
        TranslateSdlEvent(event);
}

} // namespace platform::win

namespace platform {

using namespace win;

bool InitWindowing() {
    Global& g = G();
    if (g.videoReady.load())
        return true;
    std::lock_guard<std::mutex> lock(g.videoMutex);
    if (g.videoReady.load())
        return true;
    // Without a display the offscreen driver still gives windows, events and GL
    // (through EGL), so tests and headless runs use the same code paths.
    if (!EnvSet("SDL_VIDEODRIVER") && !EnvSet("DISPLAY") && !EnvSet("WAYLAND_DISPLAY"))
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    // Ctrl+C in a terminal ends the program as usual instead of becoming an event.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The click that activates a window also reaches it, as on the system we model.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // Windows drawn in memory (the dialogs) show their frames through the video
    // driver's own frame buffer. SDL's default would make each of them an
    // OpenGL renderer of its own (a context, its compiled shaders, buffers and
    // a texture of the window's size) only to copy a bitmap.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        DebugOutput(std::string("platform: cannot start video: ") + SDL_GetError() + "\n");
        return false;
    }
    g.wakeEvent = SDL_RegisterEvents(1);
    const char* driver = SDL_GetCurrentVideoDriver();
    g.headless = !driver || std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0;
    // Windows are created for OpenGL 3.3 core, the graphics device's profile.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // The device draws into a back buffer of its own and only copies it to the
    // window, so the window's surface needs no depth or stencil buffer.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    // The GL library stays loaded while video runs. Otherwise SDL unloads the
    // driver with the last GL window and loads it again for the next one, which
    // is slow and costs the driver's set-up every time.
    g.glLoaded = SDL_GL_LoadLibrary(nullptr) == 0;
    SDL_StartTextInput();
    g.videoThread = std::this_thread::get_id();
    g.videoReady.store(true);
    return true;
}

void ShutdownWindowing() {
    Global& g = G();
    if (!IsVideoThread())
        return;
    // Destroy this thread's top-level windows (their children go with them).
    std::vector<HWND> tops;
    {
        std::lock_guard<std::mutex> lock(g.mutex);
        auto self = CurrentQueue();
        for (auto& [key, w] : g.windows)
            if (!w->parent && w->owner == self)
                tops.push_back(w->handle);
    }
    for (HWND hwnd : tops)
        DestroyWindow(hwnd);
    std::lock_guard<std::mutex> lock(g.videoMutex);
    g.videoReady.store(false);
    {
        std::lock_guard<std::mutex> state(g.mutex);
        g.focus = g.active = g.capture = nullptr;
        g.appActive = false;
    }
    ResetInputState();
    ReleaseSdlCursors();
    if (g.glLoaded)
        SDL_GL_UnloadLibrary();
    g.glLoaded = false;
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

} // namespace platform
