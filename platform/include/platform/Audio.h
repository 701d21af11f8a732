#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Export.h"

// Sound output: RIFF/WAVE reading, a software mixer of secondary buffers in the
// manner of DirectSound, and the output that plays the mix (SDL audio, or a
// silent clock when the machine has no audio device).
namespace platform::audio {

// ---------------------------------------------------------------------------
// WAV data

// The PCM format record of a "fmt " chunk.
struct WaveFormat {
    uint16_t formatTag = 1; // 1: PCM
    uint16_t channels = 0;
    uint32_t samplesPerSec = 0;
    uint32_t avgBytesPerSec = 0;
    uint16_t blockAlign = 0;
    uint16_t bitsPerSample = 0;
};

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatExtensible = 0xFFFE;
// Rates outside this range are refused: no sound of the platform needs them and
// the mixer's position arithmetic stays exact within them.
constexpr uint32_t kMinRate = 100;
constexpr uint32_t kMaxRate = 200000;

// Whether the mixer plays this format: PCM of 8 or 16 bits, one or two
// channels, a rate within the limits, block align and byte rate consistent.
PLATFORM_API bool IsPlayableFormat(const WaveFormat& format);

// The layout of a RIFF/WAVE image: its format and where its samples lie.
struct WaveLayout {
    WaveFormat format;
    uint64_t dataOffset = 0;
    uint32_t dataSize = 0; // whole blocks only
};

// Walks the chunks of a RIFF "WAVE" image through `read` (offset, destination,
// count → bytes read), over an image of `size` bytes. The "fmt " chunk must come
// before "data"; chunk sizes that run past the image, a "data" chunk shorter
// than it claims (it is cut to what is there), and any format the mixer cannot
// play are handled: the first two are cut or refused, the last is refused.
using ReadAt = std::function<size_t(uint64_t offset, void* into, size_t count)>;
PLATFORM_API bool ParseWave(const ReadAt& read, uint64_t size, WaveLayout& out);
// The same over a block in memory.
PLATFORM_API bool ParseWave(const void* data, size_t size, WaveLayout& out);

// A WAV source read sequentially from its data chunk: from a file (read as it
// plays, never whole) or from a block in memory (copied).
class PLATFORM_API WaveSource {
public:
    WaveSource() = default;
    ~WaveSource();
    WaveSource(const WaveSource&) = delete;
    WaveSource& operator=(const WaveSource&) = delete;

    bool OpenFile(const std::string& path); // a native path
    bool OpenMemory(const void* data, size_t size);
    // Raw samples in a known format (the WAV's header already taken apart).
    bool OpenSamples(const void* samples, size_t size, const WaveFormat& format);
    void Close();

    const WaveFormat& Format() const { return m_layout.format; }
    uint32_t DataSize() const { return m_layout.dataSize; }
    uint32_t Position() const { return m_position; }
    // Copies at most `count` bytes of what remains of the data; the count copied.
    size_t Read(void* into, size_t count);
    void Reset() { m_position = 0; }

private:
    WaveLayout m_layout;
    std::FILE* m_file = nullptr;
    std::vector<uint8_t> m_memory; // the samples of a memory source
    uint32_t m_position = 0;
};

// ---------------------------------------------------------------------------
// Mixer

// Volume in hundredths of a decibel: 0 is full, -10000 silence.
constexpr int kVolumeMax = 0;
constexpr int kVolumeMin = -10000;
// Pan in hundredths of a decibel of attenuation of the other side: -10000 only
// left, 0 centre, 10000 only right.
constexpr int kPanLeft = -10000;
constexpr int kPanRight = 10000;

class Mixer;

// A secondary buffer: a block of samples in one format, played once or in a
// loop into the mix. All operations are safe from any thread.
class PLATFORM_API Buffer {
public:
    ~Buffer();
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;

    const WaveFormat& Format() const { return m_format; }
    uint32_t Size() const { return static_cast<uint32_t>(m_data.size()); }

    // Copies bytes into the buffer at `offset`, wrapping at its end.
    void Write(uint32_t offset, const void* data, uint32_t count);
    // Sets bytes to one value (silence: 0x80 for 8-bit samples, 0 for 16-bit).
    void Fill(uint32_t offset, uint8_t value, uint32_t count);

    // Plays from the current position; a buffer that is not looped stops at its
    // end and its position goes back to 0.
    void Play(bool loop);
    void Stop(); // keeps the position
    bool IsPlaying() const;
    bool IsLooping() const;
    // The play cursor, and the write cursor: the first byte that is safe to
    // write, one mixing block ahead of the play cursor while playing.
    void GetCurrentPosition(uint32_t* play, uint32_t* write) const;
    void SetCurrentPosition(uint32_t position); // rounded down to a whole block

    void SetVolume(int hundredthsDb); // clamped to kVolumeMin..kVolumeMax
    int GetVolume() const;
    void SetPan(int pan); // clamped to kPanLeft..kPanRight
    int GetPan() const;
    // Playback rate in samples per second; 0 returns to the format's rate.
    void SetFrequency(uint32_t rate);
    uint32_t GetFrequency() const;

    // Position notifications: `notify(i)` is called, on the mixing thread and
    // outside every lock of the mixer, each time the play cursor reaches
    // offsets[i] (1..Size(); Size() is the buffer's end). The callback must be
    // short: it wakes whoever refills the buffer.
    void SetNotifications(std::vector<uint32_t> offsets, std::function<void(size_t)> notify);

    // A software buffer is never lost; these keep the DirectSound vocabulary for
    // the callers that check.
    bool IsLost() const { return false; }
    bool Restore() { return true; }

private:
    friend class Mixer;
    Buffer(std::shared_ptr<Mixer> mixer, const WaveFormat& format, uint32_t size);
    // Mixes up to `frames` output frames into `acc` (interleaved, out channels)
    // and records the notifications passed; caller holds the mixer's lock.
    void MixInto(int32_t* acc, size_t frames, int outChannels, uint32_t outRate, std::vector<size_t>& fired);
    uint32_t BytesPerFrame() const { return m_format.blockAlign; }
    void UpdateGains();

    std::shared_ptr<Mixer> m_mixer; // buffers keep their mixer alive
    WaveFormat m_format;
    std::vector<uint8_t> m_data;
    // Position in frames as 32.32 fixed point, so rates that do not divide the
    // output rate keep their exact pace.
    uint64_t m_position = 0;
    bool m_playing = false;
    bool m_looping = false;
    int m_volume = 0;
    int m_pan = 0;
    uint32_t m_rate = 0;
    int32_t m_gainLeft = 1 << 14; // Q14
    int32_t m_gainRight = 1 << 14;
    std::vector<uint32_t> m_notifyOffsets;
    std::shared_ptr<std::function<void(size_t)>> m_notify;
};

// The mixer: the secondary buffers, mixed into 16-bit interleaved output of
// one or two channels at one rate. Without an output it is pulled by whoever
// holds it (tests pull it block by block). Always held by a shared pointer:
// its buffers hold it too.
class PLATFORM_API Mixer : public std::enable_shared_from_this<Mixer> {
public:
    Mixer(uint32_t rate = 44100, int channels = 2);
    ~Mixer();
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    uint32_t Rate() const { return m_rate; }
    int Channels() const { return m_channels; }
    // The output format; buffers keep playing at their own rates.
    void SetOutputFormat(uint32_t rate, int channels);

    // A new buffer of `size` bytes (rounded down to whole blocks, at least one
    // block) filled with silence; null for a format the mixer cannot play or a
    // size of 0. The buffer leaves the mix when it is destroyed.
    std::shared_ptr<Buffer> CreateBuffer(const WaveFormat& format, uint32_t size);

    // Mixes `frames` frames of output into `out` (frames × channels values),
    // then delivers the notifications the block passed.
    void Mix(int16_t* out, size_t frames);
    // The frames mixed so far.
    uint64_t FramesMixed() const { return m_framesMixed.load(); }
    size_t BufferCount() const;

    // The write cursor's lead in output frames (one block of the output).
    void SetBlockFrames(uint32_t frames) { m_blockFrames.store(frames); }
    uint32_t BlockFrames() const { return m_blockFrames.load(); }

private:
    friend class Buffer;
    void Detach(Buffer* buffer);

    // Held around a whole mixing pass and its notifications, so that a buffer
    // whose notifications were changed, or that was destroyed, is never
    // notified afterwards. Notification callbacks must not call back into the
    // buffer's notification setup.
    std::mutex m_notifyLock;
    mutable std::mutex m_lock; // the buffers' state
    std::vector<Buffer*> m_buffers;
    std::vector<int32_t> m_acc;
    uint32_t m_rate;
    int m_channels;
    std::atomic<uint64_t> m_framesMixed{0};
    std::atomic<uint32_t> m_blockFrames{1024};
};

// ---------------------------------------------------------------------------
// Output

// Plays a mixer: through the default SDL audio device, or, when none can be
// opened, through a silent output that pulls the mixer at the pace of real
// time (so that sounds start, advance and end as they would be heard). The
// first time a machine has no device a line says so.
class PLATFORM_API Output {
public:
    explicit Output(std::shared_ptr<Mixer> mixer);
    ~Output();
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    // Opens the output at the mixer's format; false only when neither a device
    // nor the silent output can run.
    bool Open();
    void Close();
    bool HasDevice() const { return m_device != 0; }
    bool IsOpen() const { return m_device != 0 || m_silentThread != nullptr; }

private:
    struct SilentThread;
    std::shared_ptr<Mixer> m_mixer;
    uint32_t m_device = 0;
    std::unique_ptr<SilentThread> m_silentThread;
    bool m_subsystem = false;
};

} // namespace platform::audio
