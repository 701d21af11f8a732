/*
 * Plays wave data through mixer buffers. CSound copies the wave into one or more buffers, so one
 * sound can overlap itself. CMusicSound uses a single looping buffer in two parts: the mixer's
 * notifications set flags, and a worker thread wakes and refills the part at the write cursor.
 * m_sync guards the flags and counters shared with the worker, and m_waveLock guards the wave's
 * read position. InitStream must succeed before a CMusicSound is played, stopped or resumed,
 * because those calls use m_buffers[0] directly.
 */
#include "sound/Sound.h"

#include <chrono>
#include <cstdlib>

#include "core/LuaScript.h"
#include "tessel/core/ObjectRegistry.h"

namespace {
constexpr const char* kSoundType = "Sound";
}

// ---------------------------------------------------------------------------
// CSound

CSound::CSound() {
    SetTypeName(u"Sound");
    // Registered, removed and pushed to Lua as ISound*, so that all three use the same address
    // even if the base lies at an offset in the object.
    tessel::ObjectRegistry::Add(static_cast<ISound*>(this), kSoundType);
}

CSound::~CSound() {
    // Taken out of the registry first, so no handle can be looked up while the buffers are being
    // stopped.
    tessel::ObjectRegistry::Remove(static_cast<ISound*>(this));
    for (auto& buffer : m_buffers)
        buffer->Stop();
}

// Takes over the wave and makes at least one buffer, each as large as the wave. On a late failure
// the buffers made so far remain in m_buffers.
bool CSound::Init(platform::audio::Mixer& mixer, std::unique_ptr<CWaveFile> wave, int buffers,
                  unsigned flags) {
    if (wave == nullptr || wave->GetSize() == 0)
        return false;
    m_wave = std::move(wave);
    m_flags = flags;
    m_bufferSize = m_wave->GetSize();
    for (int i = 0; i < (buffers < 1 ? 1 : buffers); ++i) {
        auto buffer = mixer.CreateBuffer(m_wave->GetFormat(), m_bufferSize);
        if (buffer == nullptr)
            return false;
        // Stored before it is filled, because FillBuffer finds the buffer by its index.
        m_buffers.push_back(std::move(buffer));
        if (!FillBuffer(i))
            return false;
    }
    return true;
}

bool CSound::RestoreBuffer(int index) {
    platform::audio::Buffer* buffer = GetBuffer(index);
    if (buffer == nullptr)
        return false;
    if (!buffer->IsLost())
        return true;
    // A restored buffer no longer holds its sound, so it has to be written again.
    return buffer->Restore() && FillBuffer(index);
}

// Prefers a buffer that is not playing. If all are busy, a random one is taken over; -1 means
// there are no buffers.
int CSound::GetFreeBufferIndex() {
    if (m_buffers.empty())
        return -1;
    for (size_t i = 0; i < m_buffers.size(); ++i)
        if (!m_buffers[i]->IsPlaying())
            return static_cast<int>(i);
    return std::rand() % static_cast<int>(m_buffers.size());
}

platform::audio::Buffer* CSound::GetBuffer(int index) {
    if (index < 0 || static_cast<size_t>(index) >= m_buffers.size())
        return nullptr;
    return m_buffers[static_cast<size_t>(index)].get();
}

bool CSound::FillBuffer(int index) {
    platform::audio::Buffer* buffer = GetBuffer(index);
    if (buffer == nullptr || m_wave == nullptr)
        return false;
    std::vector<uint8_t> data(buffer->Size());
    unsigned read;
    {
        std::lock_guard<std::mutex> guard(m_waveLock);
        // Rewinds first, so every fill starts at the beginning of the wave, wherever an earlier
        // read ended.
        m_wave->ResetFile();
        read = m_wave->Read(data.data(), static_cast<unsigned>(data.size()));
    }
    // The rest is filled with the format's own silence value, as zero is not silence in every
    // sample format.
    std::fill(data.begin() + read, data.end(), m_wave->SilenceByte());
    buffer->Write(0, data.data(), static_cast<uint32_t>(data.size()));
    return true;
}

void CSound::SetVolume(int hundredthsDb) {
    for (auto& buffer : m_buffers)
        buffer->SetVolume(hundredthsDb);
}

bool CSound::ToScriptHandler(lua_State* L) {
    if (L == nullptr)
        return false;
    tessel::lua::PushPointerTable(L, static_cast<ISound*>(this));
    return true;
}

bool CSound::Play(bool loop) {
    int index = GetFreeBufferIndex();
    if (index < 0 || !RestoreBuffer(index))
        return false;
    // Remembered so that Resume can play with the same loop setting.
    m_looping = loop;
    m_buffers[static_cast<size_t>(index)]->Play(loop);
    return true;
}

bool CSound::Stop() {
    for (auto& buffer : m_buffers)
        buffer->Stop();
    return !m_buffers.empty();
}

bool CSound::Reset() {
    for (auto& buffer : m_buffers)
        buffer->SetCurrentPosition(0);
    return !m_buffers.empty();
}

bool CSound::IsSoundPlaying() {
    for (auto& buffer : m_buffers)
        if (buffer->IsPlaying())
            return true;
    return false;
}

// Starts the chosen buffer without moving its position, so it goes on from where that buffer
// stands.
bool CSound::Resume() {
    int index = GetFreeBufferIndex();
    if (index < 0 || !RestoreBuffer(index))
        return false;
    m_buffers[static_cast<size_t>(index)]->Play(m_looping);
    return true;
}

// ---------------------------------------------------------------------------
// CMusicSound

bool CMusicSound::InitStream(platform::audio::Mixer& mixer, std::unique_ptr<CWaveFile> wave, unsigned flags) {
    // Two halves of at least one block each.
    if (wave == nullptr || wave->GetSize() < 2u * wave->GetFormat().blockAlign)
        return false;
    if (!CSound::Init(mixer, std::move(wave), 1, flags | 0x100 | 0x10000))
        return false;
    // The halves end on whole blocks: the first takes the smaller half of an
    // odd count, the second the rest.
    unsigned align = m_wave->GetFormat().blockAlign;
    // With 4-byte blocks and 1004 bytes there are 251 blocks: the first part gets 125 blocks or
    // 500 bytes, the second 504.
    m_half = (m_bufferSize / align / 2) * align;
    m_buffers[0]->SetNotifications({m_half, m_bufferSize}, [this](size_t index) { OnNotify(index); });
    return true;
}

CMusicSound::~CMusicSound() {
    // The worker uses the buffer and the wave, so it is joined before either is touched or
    // destroyed.
    StopWorker();
    if (!m_buffers.empty()) {
        // After this no notification reaches the sound.
        m_buffers[0]->SetNotifications({}, nullptr);
        m_buffers[0]->Stop();
    }
}

void CMusicSound::OnNotify(size_t index) {
    {
        // The flag is set under the lock so that the worker cannot miss it between testing its
        // condition and going to sleep.
        std::lock_guard<std::mutex> guard(m_sync);
        m_notified[index == 0 ? 0 : 1] = true;
    }
    m_wake.notify_one();
}

bool CMusicSound::Play(bool loop) {
    // With the worker joined, nothing else reads the wave or moves the cursor while the stream is
    // set back to its start.
    StopWorker();
    m_buffers[0]->Stop();
    Reset();
    FillBuffer(0);
    {
        std::lock_guard<std::mutex> guard(m_sync);
        // Notifications left from the previous run would otherwise cause a refill too early.
        m_notified[0] = m_notified[1] = false;
        m_writeCursor = 0;
        m_lastPlay = 0;
        m_total = 0;
        m_exhausted = false;
        m_loopSource = loop;
        m_looping = loop;
    }
    // The buffer itself always loops; the worker decides what the next half holds.
    m_buffers[0]->Play(true);
    StartWorker();
    return true;
}

bool CMusicSound::Stop() {
    StopWorker();
    m_buffers[0]->Stop();
    return true;
}

bool CMusicSound::Reset() {
    {
        std::lock_guard<std::mutex> guard(m_waveLock);
        m_wave->ResetFile();
    }
    m_buffers[0]->SetCurrentPosition(0);
    return true;
}

bool CMusicSound::Resume() {
    if (m_buffers[0]->IsPlaying())
        return true;
    bool playedOut;
    {
        std::lock_guard<std::mutex> guard(m_sync);
        // Played out means that the source has ended and at least one whole buffer length has been
        // heard.
        playedOut = m_exhausted && m_total >= m_bufferSize;
    }
    // A stream that had already played out starts again.
    if (playedOut)
        return Play(m_loopSource);
    m_buffers[0]->Play(true);
    StartWorker();
    return true;
}

void CMusicSound::StartWorker() {
    StopWorker(); // a worker that ended by itself is joined first
    {
        std::lock_guard<std::mutex> guard(m_sync);
        m_stopRequest = false;
        // Set before the thread starts, so WaitUntilRefilled does not take a worker that has yet
        // to run for a finished one.
        m_running = true;
    }
    m_worker = std::thread([this] { WorkerLoop(); });
}

// Must not be called with m_sync held, since the worker needs it to leave its loop, nor from the
// worker, which cannot join itself. Calling it with no worker is harmless.
void CMusicSound::StopWorker() {
    {
        std::lock_guard<std::mutex> guard(m_sync);
        m_stopRequest = true;
    }
    m_wake.notify_all();
    if (m_worker.joinable())
        m_worker.join();
}

void CMusicSound::WorkerLoop() {
    std::unique_lock<std::mutex> guard(m_sync);
    for (;;) {
        // The condition also catches flags set before the wait began and ignores wake-ups without
        // a cause.
        m_wake.wait(guard, [this] { return m_stopRequest || m_notified[0] || m_notified[1]; });
        if (m_stopRequest)
            break;
        // The half's event before the end's, as a wait on several events answers
        // the first that is set.
        int which = m_notified[0] ? 0 : 1;
        m_notified[which] = false;
        m_busy = true;
        bool loop = m_loopSource;
        // Released during the refill, because HandleNotification locks m_sync itself and the
        // mixer's callback must not wait for file reading. m_busy shows meanwhile that work is
        // going on.
        guard.unlock();
        HandleNotification(loop);
        guard.lock();
        m_busy = false;
        m_idle.notify_all();
        if (!m_buffers[0]->IsPlaying())
            break; // the stream has played out
    }
    m_running = false;
    m_busy = false;
    m_idle.notify_all();
}

void CMusicSound::HandleNotification(bool loopSource) {
    platform::audio::Buffer* buffer = m_buffers[0].get();
    // 1. A restored buffer is refilled whole and nothing else happens.
    if (buffer->IsLost()) {
        if (buffer->Restore())
            FillBuffer(0);
        return;
    }
    // 2. The part at the write cursor.
    unsigned start = m_writeCursor;
    // The cursor, not the notification's index, selects the part. It starts at 0, so the first
    // notification refills the first part, which has just been played.
    unsigned size = start == 0 ? m_half : m_bufferSize - m_half;
    std::vector<uint8_t> part(size);
    // 3. From the source, looped or completed with silence.
    unsigned filled = 0;
    bool exhausted;
    {
        std::lock_guard<std::mutex> guard(m_sync);
        exhausted = m_exhausted;
    }
    if (!exhausted) {
        std::lock_guard<std::mutex> guard(m_waveLock);
        filled = m_wave->Read(part.data(), size);
        if (filled < size) {
            if (loopSource) {
                // A wave shorter than the part is repeated as often as needed. A read of 0 bytes
                // right after a rewind ends the loop, which would otherwise never finish.
                while (filled < size) {
                    m_wave->ResetFile();
                    unsigned n = m_wave->Read(part.data() + filled, size - filled);
                    if (n == 0)
                        break;
                    filled += n;
                }
            } else {
                exhausted = true;
            }
        }
    }
    std::fill(part.begin() + filled, part.end(), m_wave->SilenceByte());
    buffer->Write(start, part.data(), size);
    // 4. What has been played since the last notification; the end of the data.
    uint32_t play = 0;
    buffer->GetCurrentPosition(&play, nullptr);
    std::lock_guard<std::mutex> guard(m_sync);
    m_exhausted = exhausted;
    // The modulo handles a play position that has wrapped round. In a 1004-byte buffer, positions
    // 500 and then 0 add 500 and (0 + 1004 - 500) % 1004 = 504, so the total is 1004.
    m_total += (play + m_bufferSize - m_lastPlay) % m_bufferSize;
    m_lastPlay = play;
    // Stopping the buffer also ends the worker, which tests IsPlaying after each refill.
    if (m_exhausted && m_total >= m_bufferSize)
        buffer->Stop();
    // 5. The next part.
    m_writeCursor = (start + size) % m_bufferSize;
}

bool CMusicSound::WaitUntilRefilled(unsigned timeoutMs) {
    std::unique_lock<std::mutex> guard(m_sync);
    // True once no refill is pending or under way, or the worker has ended; false if the time runs
    // out first.
    return m_idle.wait_for(guard, std::chrono::milliseconds(timeoutMs),
                           [this] { return !m_running || (!m_busy && !m_notified[0] && !m_notified[1]); });
}

uint64_t CMusicSound::GetTotalPlayed() const {
    std::lock_guard<std::mutex> guard(m_sync);
    return m_total;
}
