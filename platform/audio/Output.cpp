#include <SDL.h>
#include <dlfcn.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <thread>
#include <vector>

#include "platform/Audio.h"
#include "platform/Os.h"

// The mixer's way out: SDL's default audio device, pulled from SDL's audio
// thread, or a thread of our own that pulls the mixer at the pace of real time
// and drops the samples, for machines without sound.

namespace platform::audio {

struct Output::SilentThread {
    std::mutex lock;
    std::condition_variable wake;
    bool stop = false;
    std::thread thread;
};

namespace {

void SdlCallback(void* user, Uint8* stream, int length) {
    auto* mixer = static_cast<Mixer*>(user);
    size_t frames = static_cast<size_t>(length) / (sizeof(int16_t) * static_cast<size_t>(mixer->Channels()));
    mixer->Mix(reinterpret_cast<int16_t*>(stream), frames);
}

// ALSA's library reports every device it cannot open on standard error, nine
// lines on a machine without a sound card, before SDL moves on to the next
// driver. The output says itself, once, that it plays silently, so the
// library's reports are dropped: its error handler is replaced in the copy of
// the library that SDL loads (the same one, by its name) before SDL starts.
void DropAlsaReport(const char*, int, const char*, int, const char*, ...) {}

void QuietAlsa() {
    static bool done = false;
    if (done)
        return;
    done = true;
    void* alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL);
    if (alsa == nullptr)
        return;
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"));
    if (set != nullptr)
        set(&DropAlsaReport);
    // The library stays loaded: its handler must outlive SDL's use of it.
}

} // namespace

Output::Output(std::shared_ptr<Mixer> mixer) : m_mixer(std::move(mixer)) {}

Output::~Output() {
    Close();
}

bool Output::Open() {
    Close();
    if (m_mixer == nullptr)
        return false;
    // SDL's dummy driver takes samples as fast as they come: for us it is no
    // device, and the silent output below keeps the clock instead. Asked for by
    // name, it is not even started.
    const char* wanted = SDL_getenv("SDL_AUDIODRIVER");
    bool dummy = wanted != nullptr && SDL_strcasecmp(wanted, "dummy") == 0;
    if (!dummy)
        QuietAlsa();
    if (!dummy && SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
        m_subsystem = true;
    }
    const char* driver = m_subsystem ? SDL_GetCurrentAudioDriver() : nullptr;
    if (driver != nullptr && SDL_strcmp(driver, "dummy") != 0 && SDL_strcmp(driver, "disk") != 0) {
        SDL_AudioSpec want{};
        want.freq = static_cast<int>(m_mixer->Rate());
        want.format = AUDIO_S16SYS;
        want.channels = static_cast<Uint8>(m_mixer->Channels());
        want.samples = 1024;
        want.callback = &SdlCallback;
        want.userdata = m_mixer.get();
        SDL_AudioSpec have{};
        // SDL converts whatever the device takes from exactly this format.
        m_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (m_device != 0) {
            m_mixer->SetBlockFrames(have.samples != 0 ? have.samples : 1024);
            SDL_PauseAudioDevice(m_device, 0);
            return true;
        }
    }
    if (m_subsystem) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        m_subsystem = false;
    }

    // No device: the mix is made and dropped on time, 10 ms at a time. The
    // debugger's output says so once per process (not the engine's log, whose
    // window shows what scripts and the game log).
    static std::atomic<bool> told{false};
    if (!told.exchange(true))
        DebugOutput(std::string_view("No audio device: sounds and music play silently.\n"));
    m_mixer->SetBlockFrames(m_mixer->Rate() / 100);
    m_silentThread = std::make_unique<SilentThread>();
    SilentThread* silent = m_silentThread.get();
    std::shared_ptr<Mixer> mixer = m_mixer;
    silent->thread = std::thread([silent, mixer] {
        using Clock = std::chrono::steady_clock;
        const auto start = Clock::now();
        uint64_t done = 0;
        std::vector<int16_t> scratch;
        std::unique_lock<std::mutex> guard(silent->lock);
        while (!silent->stop) {
            silent->wake.wait_for(guard, std::chrono::milliseconds(10));
            if (silent->stop)
                break;
            guard.unlock();
            auto elapsed =
                std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
            uint64_t due = static_cast<uint64_t>(elapsed) * mixer->Rate() / 1000000;
            // After a long stall (a suspended process) the clock jumps ahead
            // rather than mixing a burst.
            if (due > done + mixer->Rate())
                done = due - mixer->Rate() / 10;
            while (done < due) {
                size_t frames = static_cast<size_t>(std::min<uint64_t>(due - done, mixer->BlockFrames()));
                scratch.resize(frames * static_cast<size_t>(mixer->Channels()));
                mixer->Mix(scratch.data(), frames);
                done += frames;
            }
            guard.lock();
        }
    });
    return true;
}

void Output::Close() {
    if (m_device != 0) {
        SDL_CloseAudioDevice(m_device);
        m_device = 0;
    }
    if (m_subsystem) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        m_subsystem = false;
    }
    if (m_silentThread != nullptr) {
        {
            std::lock_guard<std::mutex> guard(m_silentThread->lock);
            m_silentThread->stop = true;
        }
        m_silentThread->wake.notify_all();
        if (m_silentThread->thread.joinable())
            m_silentThread->thread.join();
        m_silentThread.reset();
    }
}

} // namespace platform::audio
