/*
 * Mixes playing sound buffers into 16-bit output blocks. Mix clears the accumulator, lets each
 * buffer add its scaled samples through MixInto, clamps the sums and then runs the notifications
 * whose offsets were passed. Buffer calls and Mix share m_lock, so a change of data, position or
 * gain falls between blocks. m_notifyLock is taken before m_lock and held through the callbacks; a
 * callback may therefore use calls that need only m_lock, such as Write, but must not set
 * notifications, change the output format, or create or destroy buffers, which would lock
 * m_notifyLock again.
 */
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/Audio.h"

// The software mixer. Buffers are mixed into a 32-bit accumulator with Q14
// gains, so that a buffer at full volume and centre pan, at the output's rate,
// reaches the output sample for sample; other rates are resampled linearly.

namespace platform::audio {

namespace {

constexpr int kGainShift = 14;
// 16384 stands for a gain of 1. A 16-bit sample times that stays within 2^29, so the products in
// MixInto fit 32 bits.
constexpr int32_t kUnityGain = 1 << kGainShift;
// One whole frame in the 32.32 fixed point of positions and steps: the high half is the frame
// index, the low half the fraction.
constexpr uint64_t kOne = 1ull << 32;

// Amplitude is 10^(dB/20), hence the 2000 for hundredths: -600 gives 0.5012 and a gain of 8211.
// The volume floor gives exactly 0, true silence.
int32_t GainOf(int hundredthsDb) {
    if (hundredthsDb >= 0)
        return kUnityGain;
    if (hundredthsDb <= kVolumeMin)
        return 0;
    return static_cast<int32_t>(std::lround(std::pow(10.0, hundredthsDb / 2000.0) * kUnityGain));
}

// The index counts samples, not frames. Unsigned 8-bit values are centred and widened to the
// 16-bit range: 0 becomes -32768, 128 becomes 0, 255 becomes 32512.
inline int32_t SampleAt(const uint8_t* data, uint32_t index, bool eightBit) {
    if (eightBit)
        return (static_cast<int32_t>(data[index]) - 128) * 256;
    int16_t v;
    std::memcpy(&v, data + 2 * static_cast<size_t>(index), 2);
    return v;
}

} // namespace

// ---------------------------------------------------------------------------
// Buffer

Buffer::Buffer(std::shared_ptr<Mixer> mixer, const WaveFormat& format, uint32_t size)
    : m_mixer(std::move(mixer)), m_format(format), m_data(size, format.bitsPerSample == 8 ? 0x80 : 0),
      m_rate(format.samplesPerSec) {}

// Detach waits for a running Mix, callbacks included, so a block being mixed is finished with the
// buffer before its memory goes.
Buffer::~Buffer() {
    m_mixer->Detach(this);
}

void Buffer::Write(uint32_t offset, const void* data, uint32_t count) {
    std::lock_guard<std::mutex> guard(m_mixer->m_lock);
    size_t size = m_data.size();
    if (size == 0 || data == nullptr)
        return;
    // A count capped at the size wraps at most once: in 100 bytes, 30 written at 80 put 20 at the
    // end and 10 at the start.
    count = static_cast<uint32_t>(std::min<size_t>(count, size));
    const auto* bytes = static_cast<const uint8_t*>(data);
    size_t at = offset % size;
    size_t first = std::min<size_t>(count, size - at);
    std::memcpy(m_data.data() + at, bytes, first);
    std::memcpy(m_data.data(), bytes + first, count - first);
}

void Buffer::Fill(uint32_t offset, uint8_t value, uint32_t count) {
    std::lock_guard<std::mutex> guard(m_mixer->m_lock);
    size_t size = m_data.size();
    if (size == 0)
        return;
    count = static_cast<uint32_t>(std::min<size_t>(count, size));
    size_t at = offset % size;
    size_t first = std::min<size_t>(count, size - at);
    std::memset(m_data.data() + at, value, first);
    std::memset(m_data.data(), value, count - first);
}

// Leaves the position alone: after Stop the buffer plays on from there, and on a playing buffer
// only the loop flag changes.
void Buffer::Play(bool loop) {
    std::lock_guard<std::mutex> guard(m_mixer->m_lock);
    m_playing = true;
    m_looping = loop;
}

void Buffer::Stop() {
    std::lock_guard<std::mutex> guard(m_mixer->m_lock);
    m_playing = false;
}

bool Buffer::IsPlaying() const {
    std::lock_guard<std::mutex> guard(m_mixer->m_lock);
    return m_playing;
}

bool Buffer::IsLooping() const {
    std::lock_guard<std::mutex> guard(m_mixer->m_lock);
    return m_looping;
}

void Buffer::GetCurrentPosition(uint32_t* play, uint32_t* write) const {
    std::lock_guard<std::mutex> guard(m_mixer->m_lock);
    uint64_t frames = m_data.size() / BytesPerFrame();
    uint64_t frame = m_position >> 32;
    if (play != nullptr)
        *play = static_cast<uint32_t>(frame * BytesPerFrame());
    if (write != nullptr) {
        // The write cursor runs one mixer block ahead, converted to the buffer's rate and rounded
        // up: 441 output frames at 44100 Hz are 221 frames at 22050 Hz. On a stopped buffer the
        // two cursors coincide.
        uint64_t lead = 0;
        if (m_playing && m_mixer->m_rate != 0)
            lead = (static_cast<uint64_t>(m_mixer->BlockFrames()) * m_rate + m_mixer->m_rate - 1) /
                   m_mixer->m_rate;
        *write = static_cast<uint32_t>(((frame + lead) % frames) * BytesPerFrame());
    }
}

void Buffer::SetCurrentPosition(uint32_t position) {
    std::lock_guard<std::mutex> guard(m_mixer->m_lock);
    uint64_t frames = m_data.size() / BytesPerFrame();
    // Rounds down to a whole frame and goes no further than the last one; byte 10 with 4-byte
    // frames is frame 2.
    uint64_t frame = std::min<uint64_t>(position / BytesPerFrame(), frames - 1);
    m_position = frame << 32;
}

void Buffer::SetVolume(int hundredthsDb) {
    std::lock_guard<std::mutex> guard(m_mixer->m_lock);
    m_volume = std::clamp(hundredthsDb, kVolumeMin, kVolumeMax);
    UpdateGains();
}

int Buffer::GetVolume() const {
    std::lock_guard<std::mutex> guard(m_mixer->m_lock);
    return m_volume;
}

void Buffer::SetPan(int pan) {
    std::lock_guard<std::mutex> guard(m_mixer->m_lock);
    m_pan = std::clamp(pan, kPanLeft, kPanRight);
    UpdateGains();
}

int Buffer::GetPan() const {
    std::lock_guard<std::mutex> guard(m_mixer->m_lock);
    return m_pan;
}

void Buffer::SetFrequency(uint32_t rate) {
    std::lock_guard<std::mutex> guard(m_mixer->m_lock);
    m_rate = rate == 0 ? m_format.samplesPerSec : std::clamp(rate, kMinRate, kMaxRate);
}

uint32_t Buffer::GetFrequency() const {
    std::lock_guard<std::mutex> guard(m_mixer->m_lock);
    return m_rate;
}

// The caller holds m_lock. Volume -300 with pan 1000 gives -1300 on the left and -300 on the
// right; a sum below the floor becomes silence in GainOf.
void Buffer::UpdateGains() {
    // Pan attenuates the other side only, as DirectSound's does.
    m_gainLeft = GainOf(m_volume + (m_pan > 0 ? -m_pan : 0));
    m_gainRight = GainOf(m_volume + (m_pan < 0 ? m_pan : 0));
}

void Buffer::SetNotifications(std::vector<uint32_t> offsets, std::function<void(size_t)> notify) {
    // Waits for callbacks in progress, so once this returns the previous callback is no longer
    // called.
    std::lock_guard<std::mutex> outer(m_mixer->m_notifyLock);
    std::lock_guard<std::mutex> guard(m_mixer->m_lock);
    uint32_t size = Size();
    // Offset 0 is dropped, while one equal to the size stays and means the end. The index handed
    // to the callback counts the offsets that remain.
    offsets.erase(
        std::remove_if(offsets.begin(), offsets.end(), [size](uint32_t o) { return o == 0 || o > size; }),
        offsets.end());
    m_notifyOffsets = std::move(offsets);
    m_notify = notify ? std::make_shared<std::function<void(size_t)>>(std::move(notify)) : nullptr;
}

void Buffer::MixInto(int32_t* acc, size_t outFrames, int outChannels, uint32_t outRate,
                     std::vector<size_t>& fired) {
    const uint32_t frames = static_cast<uint32_t>(m_data.size() / BytesPerFrame());
    if (frames == 0 || !m_playing)
        return;
    const bool eightBit = m_format.bitsPerSample == 8;
    const bool stereo = m_format.channels == 2;
    const uint8_t* data = m_data.data();
    const uint64_t step = (static_cast<uint64_t>(m_rate) << 32) / outRate;
    const uint64_t end = static_cast<uint64_t>(frames) << 32;
    const int32_t gl = m_gainLeft, gr = m_gainRight;
    const uint64_t startFrame = m_position >> 32;
    uint64_t advanced = 0; // whole frames passed, across wraps
    bool stoppedAtEnd = false;

    size_t done = 0;
    while (done < outFrames) {
        // Output frames until the position reaches the buffer's end.
        uint64_t left = end - m_position;
        // Rounded up, so it counts the output frames that start before the end: 2.5 frames left at
        // a step of 1 give 3.
        uint64_t untilEnd = step == 0 ? outFrames : (left + step - 1) / step;
        size_t n = static_cast<size_t>(std::min<uint64_t>(outFrames - done, untilEnd));
        int32_t* o = acc + done * static_cast<size_t>(outChannels);
        uint64_t pos = m_position;
        if (step == kOne) {
            uint32_t i = static_cast<uint32_t>(pos >> 32);
            for (size_t k = 0; k < n; ++k, ++i) {
                int32_t l, r;
                if (stereo) {
                    l = SampleAt(data, 2 * i, eightBit);
                    r = SampleAt(data, 2 * i + 1, eightBit);
                } else {
                    l = r = SampleAt(data, i, eightBit);
                }
                if (outChannels == 2) {
                    o[0] += (l * gl) >> kGainShift;
                    o[1] += (r * gr) >> kGainShift;
                    o += 2;
                } else {
                    *o++ += (((l * gl) >> kGainShift) + ((r * gr) >> kGainShift)) / 2;
                }
            }
        } else {
            for (size_t k = 0; k < n; ++k, pos += step) {
                uint32_t i = static_cast<uint32_t>(pos >> 32);
                // The last frame blends into the first when looping, so the join is smooth, and
                // into itself otherwise, so nothing past the data is read.
                uint32_t j = i + 1 < frames ? i + 1 : (m_looping ? 0 : i);
                // Fifteen bits, because the difference of two samples can reach 65535, and 65535 *
                // 32767 still fits a signed 32-bit value.
                int32_t f = static_cast<int32_t>((pos & 0xFFFFFFFFu) >> 17); // Q15
                int32_t l, r;
                if (stereo) {
                    int32_t l0 = SampleAt(data, 2 * i, eightBit), l1 = SampleAt(data, 2 * j, eightBit);
                    int32_t r0 = SampleAt(data, 2 * i + 1, eightBit),
                            r1 = SampleAt(data, 2 * j + 1, eightBit);
                    l = l0 + (((l1 - l0) * f) >> 15);
                    r = r0 + (((r1 - r0) * f) >> 15);
                } else {
                    int32_t s0 = SampleAt(data, i, eightBit), s1 = SampleAt(data, j, eightBit);
                    l = r = s0 + (((s1 - s0) * f) >> 15);
                }
                if (outChannels == 2) {
                    o[0] += (l * gl) >> kGainShift;
                    o[1] += (r * gr) >> kGainShift;
                    o += 2;
                } else {
                    *o++ += (((l * gl) >> kGainShift) + ((r * gr) >> kGainShift)) / 2;
                }
            }
        }
        uint64_t before = m_position >> 32;
        m_position += step * n;
        done += n;
        if (m_position >= end) {
            // Counts across the wrap: going from frame 90 of 100 to position 103 adds 10 here and,
            // when looping, 3 below.
            advanced += frames - before;
            m_position -= end;
            if (m_looping)
                advanced += m_position >> 32;
            if (!m_looping) {
                // A buffer played once stops at its end, rewound.
                m_position = 0;
                m_playing = false;
                stoppedAtEnd = true;
                break;
            }
        } else {
            advanced += (m_position >> 32) - before;
        }
        if (step == 0)
            break;
    }

    if (m_notify == nullptr || m_notifyOffsets.empty() || advanced == 0)
        return;
    // An offset o is reached at o, o + frames, o + 2 frames... counted from the
    // start of the buffer; it fires when one of those lies in (start, start + advanced].
    for (size_t idx = 0; idx < m_notifyOffsets.size(); ++idx) {
        uint64_t o = m_notifyOffsets[idx] / BytesPerFrame();
        if (m_notifyOffsets[idx] == Size())
            o = frames;
        // The first time the offset is met after the start. With 100 frames, start 90 and 20
        // advanced, offset 5 comes at 105 and fires, while offset 50 comes at 150 and does not.
        uint64_t first = o > startFrame ? o : o + ((startFrame - o) / frames + 1) * frames;
        if (first <= startFrame + advanced || (stoppedAtEnd && o == frames))
            fired.push_back(idx);
    }
}

// ---------------------------------------------------------------------------
// Mixer

Mixer::Mixer(uint32_t rate, int channels)
    : m_rate(std::clamp(rate, kMinRate, kMaxRate)), m_channels(channels == 1 ? 1 : 2) {}

Mixer::~Mixer() = default;

void Mixer::SetOutputFormat(uint32_t rate, int channels) {
    std::lock_guard<std::mutex> outer(m_notifyLock);
    std::lock_guard<std::mutex> guard(m_lock);
    m_rate = std::clamp(rate, kMinRate, kMaxRate);
    m_channels = channels == 1 ? 1 : 2;
}

std::shared_ptr<Buffer> Mixer::CreateBuffer(const WaveFormat& format, uint32_t size) {
    if (!IsPlayableFormat(format))
        return nullptr;
    // Trims to whole frames, so that 1003 bytes of 4-byte frames become 1000 and no frame
    // straddles the end.
    size -= size % format.blockAlign;
    std::shared_ptr<Mixer> self = weak_from_this().lock();
    if (size == 0 || self == nullptr)
        return nullptr;
    // The buffer owns a share of the mixer, while the mixer keeps only a raw pointer that Detach
    // removes; so the mixer outlives its buffers without keeping them alive.
    std::shared_ptr<Buffer> buffer(new Buffer(std::move(self), format, size));
    std::lock_guard<std::mutex> outer(m_notifyLock);
    std::lock_guard<std::mutex> guard(m_lock);
    m_buffers.push_back(buffer.get());
    return buffer;
}

void Mixer::Detach(Buffer* buffer) {
    std::lock_guard<std::mutex> outer(m_notifyLock);
    std::lock_guard<std::mutex> guard(m_lock);
    m_buffers.erase(std::remove(m_buffers.begin(), m_buffers.end(), buffer), m_buffers.end());
}

size_t Mixer::BufferCount() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_buffers.size();
}

void Mixer::Mix(int16_t* out, size_t frames) {
    struct Pending {
        std::shared_ptr<std::function<void(size_t)>> notify;
        size_t index;
    };
    std::lock_guard<std::mutex> outer(m_notifyLock);
    thread_local std::vector<Pending> pending;
    thread_local std::vector<size_t> fired;
    pending.clear();
    {
        std::lock_guard<std::mutex> guard(m_lock);
        size_t values = frames * static_cast<size_t>(m_channels);
        if (m_acc.size() < values)
            m_acc.resize(values);
        std::fill(m_acc.begin(), m_acc.begin() + static_cast<ptrdiff_t>(values), 0);
        for (Buffer* buffer : m_buffers) {
            fired.clear();
            buffer->MixInto(m_acc.data(), frames, m_channels, m_rate, fired);
            for (size_t index : fired)
                pending.push_back(Pending{buffer->m_notify, index});
        }
        // Clamping waits until the sum is complete, so opposite peaks can cancel first; two
        // samples of 30000 add to 60000 and leave as 32767.
        for (size_t i = 0; i < values; ++i)
            out[i] = static_cast<int16_t>(std::clamp(m_acc[i], -32768, 32767));
        m_framesMixed.fetch_add(frames);
    }
    // m_lock is free here, so a callback can query or write buffers without blocking on its own
    // thread.
    for (const Pending& p : pending)
        (*p.notify)(p.index);
    pending.clear();
}

} // namespace platform::audio
