#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/Audio.h"
#include "sound/WaveFile.h"
#include "tessel/sound/ISound.h"

// A static sound: the whole WAV in each of its buffers, so that a sound played
// again while it plays takes another buffer.
class TQ_API CSound : public ISound {
public:
    // Takes the wave source; false when a buffer cannot be made for its data.
    bool Init(platform::audio::Mixer& mixer, std::unique_ptr<CWaveFile> wave, int buffers, unsigned flags);

    bool RestoreBuffer(int index) override;
    int GetFreeBufferIndex() override;
    platform::audio::Buffer* GetBuffer(int index) override;
    bool FillBuffer(int index) override;
    void SetVolume(int hundredthsDb) override;
    bool ToScriptHandler(lua_State* L) override;
    bool Play(bool loop) override;
    bool Stop() override;
    bool Reset() override;
    bool IsSoundPlaying() override;
    bool Resume() override;

    unsigned GetBufferSize() const { return m_bufferSize; }
    int GetBufferCount() const { return static_cast<int>(m_buffers.size()); }

protected:
    CSound();
    ~CSound() override;
    friend class CSoundManager;

    std::vector<std::shared_ptr<platform::audio::Buffer>> m_buffers;
    std::unique_ptr<CWaveFile> m_wave;
    std::mutex m_waveLock; // the source: the refill worker reads it too
    unsigned m_bufferSize = 0;
    unsigned m_flags = 0;
    bool m_looping = false;
};

// A music sound: one looping buffer as large as the WAV's data, whose two
// halves a worker thread refills from the source as the play cursor leaves
// them. The source is read again from its start when the sound loops, and
// silence follows its end when it does not, until exactly the data's size has
// been played and the sound stops itself.
class TQ_API CMusicSound final : public CSound {
public:
    bool InitStream(platform::audio::Mixer& mixer, std::unique_ptr<CWaveFile> wave, unsigned flags);

    bool Play(bool loop) override;
    bool Stop() override;
    bool Reset() override;
    // Plays on from where Stop left it, the worker refilling again.
    bool Resume() override;
    // Refills the half at the write cursor (step by step as the notification
    // of a half asks); called on the worker thread.
    void HandleNotification(bool loopSource);

    // Blocks until the worker has handled every notification the mixer has
    // sent, at most `timeoutMs`; false on time-out. Whoever drives the mixer by
    // hand (tests, tools) calls it between blocks, as real time would allow.
    bool WaitUntilRefilled(unsigned timeoutMs);
    unsigned GetNotifySize() const { return m_half; }
    uint64_t GetTotalPlayed() const;

private:
    CMusicSound() = default;
    ~CMusicSound() override;
    friend class CSoundManager;

    void StartWorker();
    void StopWorker();
    void WorkerLoop();
    void OnNotify(size_t index);

    unsigned m_half = 0;        // size of the first part; the second is the rest
    unsigned m_writeCursor = 0; // start of the part to refill next
    unsigned m_lastPlay = 0;
    uint64_t m_total = 0;
    bool m_exhausted = false;
    bool m_loopSource = false;

    mutable std::mutex m_sync;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    bool m_notified[2] = {false, false}; // the half and the end, as auto-reset events
    bool m_stopRequest = false;          // manual reset
    bool m_busy = false;                 // the worker is refilling
    bool m_running = false;
    std::thread m_worker;
};
