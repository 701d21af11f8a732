#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/TQEngineImpl.h"
#include "platform/Os.h"
#include "platform/Path.h"
#include "platform/Text.h"
#include "tessel/resources/TQHallFolder.h"

// The engine's small services: paths and whole files from disk, the clipboard,
// the mouse position, the clock and Win32 timers on the engine window.

const char16_t* CTQEngineImpl::MakePath(const char16_t* relative) {
    // The program directory joined with the name, in this platform's path form:
    // separators become '/', and each component is matched on disk without
    // regard to case, so content written for Windows finds its files.
    if (relative == nullptr)
        m_pathBuffer = platform::Utf8ToWide(m_appDir);
    else
        m_pathBuffer = platform::Utf8ToWide(platform::ResolvePath(platform::WStringView(relative)));
    return m_pathBuffer.c_str();
}

void* CTQEngineImpl::LoadDiskFile(const char16_t* path, unsigned* size) {
    if (path == nullptr)
        return nullptr;
    std::string native = CTQHallFolder::ResolveFile(platform::WStringView(path));
    std::FILE* file = std::fopen(native.c_str(), "rb");
    if (file == nullptr)
        return nullptr;
    void* data = nullptr;
    long length = -1;
    if (std::fseek(file, 0, SEEK_END) == 0)
        length = std::ftell(file);
    if (length >= 0 && static_cast<unsigned long>(length) <= 0xFFFFFFFFul &&
        std::fseek(file, 0, SEEK_SET) == 0) {
        // One byte more than the file, so an empty file still gets a buffer.
        data = std::malloc(static_cast<size_t>(length) + 1);
        if (data != nullptr &&
            std::fread(data, 1, static_cast<size_t>(length), file) != static_cast<size_t>(length)) {
            std::free(data);
            data = nullptr;
        }
    }
    std::fclose(file);
    if (data != nullptr && size != nullptr)
        *size = static_cast<unsigned>(length);
    return data;
}

void CTQEngineImpl::FreeDiskFile(void* data) {
    std::free(data);
}

void CTQEngineImpl::CopyToClipboard(const char* text) {
    if (text == nullptr || *text == 0)
        return;
    platform::SetClipboardText(platform::AnsiToWide(text));
}

const char* CTQEngineImpl::GetTextFromClipboard() {
    platform::WString text = platform::GetClipboardText();
    if (text.empty())
        return nullptr;
    m_clipboardBuffer = platform::WideToAnsi(text);
    return m_clipboardBuffer.c_str();
}

void CTQEngineImpl::InputGetMousePos(float* x, float* y) {
    POINT p{};
    platform::GetCursorPos(&p);
    if (m_window != nullptr)
        platform::ScreenToClient(m_window, &p);
    if (x != nullptr)
        *x = static_cast<float>(p.x);
    if (y != nullptr)
        *y = static_cast<float>(p.y);
}

unsigned CTQEngineImpl::TimerGetMilliseconds() {
    return platform::TickCount();
}
float CTQEngineImpl::TimerGetTime() {
    return m_time;
}
float CTQEngineImpl::TimerGetDelta() {
    return m_delta;
}
int CTQEngineImpl::TimerGetFPS() {
    return m_framesPerSecond;
}

void CTQEngineImpl::TimerProc(HWND, UINT, uintptr_t id, DWORD) {
    CTQEngineImpl* engine = Instance();
    if (engine == nullptr)
        return;
    auto it = engine->m_timers.find(static_cast<int>(id));
    if (it == engine->m_timers.end())
        return;
    TimerRecord record = it->second; // the callback may kill its own timer
    if (record.callback != nullptr)
        record.callback(record.id, record.value);
}

bool CTQEngineImpl::TimerSet(TQTimerCallback callback, int id, unsigned elapseMs, int value) {
    // An id already present keeps its earlier record; the system timer is armed
    // again with the new period.
    m_timers.emplace(id, TimerRecord{callback, id, value});
    return platform::SetTimer(m_window, static_cast<uintptr_t>(id), elapseMs, &CTQEngineImpl::TimerProc) != 0;
}

bool CTQEngineImpl::TimerKill(int id) {
    m_timers.erase(id);
    return platform::KillTimer(m_window, static_cast<uintptr_t>(id));
}

void CTQEngineImpl::TimerKillAll() {
    for (auto& [id, record] : m_timers)
        platform::KillTimer(m_window, static_cast<uintptr_t>(id));
    m_timers.clear();
}
