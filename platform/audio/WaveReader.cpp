/*
 * Finds the samples inside a RIFF/WAVE image and hands them out as a byte stream. ParseWave walks
 * the chunks through a ReadAt callback, so files and memory share one parser, and fills a
 * WaveLayout with the format plus the place and size of the data. WaveSource keeps that layout and
 * serves Read from an open file or from its own copy of the samples. Opening closes the source
 * first, and a failed open leaves it closed, with Read giving 0. Only mono or stereo PCM of 8 or
 * 16 bits within the rate limits gets through.
 */
#include <cstring>

#include "platform/Audio.h"

// RIFF/WAVE images from files and memory. Every size in the header is checked
// against what the image holds before anything is read or allocated from it.

namespace platform::audio {

namespace {

// Built byte by byte, so neither the alignment of p nor the host's byte order matters: 0x44 0xAC
// gives 0xAC44, or 44100.
uint16_t Le16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
uint32_t Le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// The sub-format of WAVE_FORMAT_EXTENSIBLE that means plain PCM.
constexpr uint8_t kPcmSubFormat[16] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                       0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// `size` counts the valid bytes at `body`. `format` is filled in before it is judged, so its
// content means something only after a true result.
bool ReadFormat(const uint8_t* body, uint32_t size, WaveFormat& format) {
    if (size < 16)
        return false;
    format.formatTag = Le16(body);
    format.channels = Le16(body + 2);
    format.samplesPerSec = Le32(body + 4);
    format.avgBytesPerSec = Le32(body + 8);
    format.blockAlign = Le16(body + 12);
    format.bitsPerSample = Le16(body + 14);
    if (format.formatTag == kFormatExtensible) {
        // cbSize, valid bits, channel mask, sub-format: PCM whose valid bits
        // fill the container is plain PCM.
        if (size < 40 || Le16(body + 16) < 22 || Le16(body + 18) != format.bitsPerSample ||
            std::memcmp(body + 24, kPcmSubFormat, sizeof kPcmSubFormat) != 0)
            return false;
        // Must come before IsPlayableFormat, which accepts the plain PCM tag alone.
        format.formatTag = kFormatPcm;
    }
    if (!IsPlayableFormat(format))
        return false;
    // Writers disagree on the byte rate more often than on anything else; the
    // mixer never uses it, so it is made consistent rather than refused.
    format.avgBytesPerSec = format.samplesPerSec * format.blockAlign;
    return true;
}

} // namespace

bool IsPlayableFormat(const WaveFormat& f) {
    if (f.formatTag != kFormatPcm)
        return false;
    if (f.channels != 1 && f.channels != 2)
        return false;
    if (f.bitsPerSample != 8 && f.bitsPerSample != 16)
        return false;
    // Stereo at 16 bits needs 2 * 16 / 8 = 4. Passing this also proves blockAlign nonzero, which
    // ParseWave and OpenSamples rely on when they divide by it.
    if (f.blockAlign != f.channels * f.bitsPerSample / 8)
        return false;
    return f.samplesPerSec >= kMinRate && f.samplesPerSec <= kMaxRate;
}

// Succeeds at the first data chunk that follows a format chunk. After a false result `out` may be
// partly filled.
bool ParseWave(const ReadAt& read, uint64_t size, WaveLayout& out) {
    out = WaveLayout{};
    uint8_t header[12];
    if (size < 12 || read(0, header, 12) != 12)
        return false;
    if (std::memcmp(header, "RIFF", 4) != 0 || std::memcmp(header + 8, "WAVE", 4) != 0)
        return false;
    // A RIFF size that claims more than the image holds is cut to the image.
    uint64_t end = 8 + static_cast<uint64_t>(Le32(header + 4));
    if (end > size)
        end = size;
    bool haveFormat = false;
    uint64_t pos = 12;
    while (pos + 8 <= end) {
        uint8_t chunk[8];
        if (read(pos, chunk, 8) != 8)
            return false;
        uint32_t chunkSize = Le32(chunk + 4);
        uint64_t body = pos + 8;
        uint64_t available = end - body;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (chunkSize > available)
                return false;
            uint8_t fmt[40] = {};
            uint32_t want = chunkSize < sizeof fmt ? chunkSize : static_cast<uint32_t>(sizeof fmt);
            if (read(body, fmt, want) != want || !ReadFormat(fmt, want, out.format))
                return false;
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            // The format has to come first, because its blockAlign decides where the data is cut
            // below.
            if (!haveFormat)
                return false;
            // A data chunk cut short (a truncated download) plays what is there.
            uint64_t bytes = chunkSize < available ? chunkSize : available;
            // Keeps whole sample frames only: 1003 bytes at 4 bytes a frame become 1000.
            bytes -= bytes % out.format.blockAlign;
            out.dataOffset = body;
            out.dataSize = static_cast<uint32_t>(bytes);
            return true;
        }
        if (chunkSize > available)
            return false;
        // Chunks start on even offsets, so an odd size is followed by a pad byte: a body of 5
        // bytes moves on by 6.
        pos = body + chunkSize + (chunkSize & 1u);
    }
    return false;
}

bool ParseWave(const void* data, size_t size, WaveLayout& out) {
    if (data == nullptr)
        return false;
    const auto* bytes = static_cast<const uint8_t*>(data);
    return ParseWave(
        [bytes, size](uint64_t offset, void* into, size_t count) -> size_t {
            // Tested first, since `size - offset` would wrap around for an offset past the end.
            if (offset >= size)
                return 0;
            size_t n = count < size - offset ? count : static_cast<size_t>(size - offset);
            std::memcpy(into, bytes + offset, n);
            return n;
        },
        size, out);
}

// ---------------------------------------------------------------------------

WaveSource::~WaveSource() {
    Close();
}

void WaveSource::Close() {
    if (m_file != nullptr)
        std::fclose(m_file);
    m_file = nullptr;
    m_memory.clear();
    m_memory.shrink_to_fit();
    m_layout = WaveLayout{};
    m_position = 0;
}

bool WaveSource::OpenFile(const std::string& path) {
    Close();
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    long length = -1;
    if (std::fseek(file, 0, SEEK_END) == 0)
        length = std::ftell(file);
    auto readAt = [file](uint64_t offset, void* into, size_t count) -> size_t {
        if (std::fseek(file, static_cast<long>(offset), SEEK_SET) != 0)
            return 0;
        return std::fread(into, 1, count, file);
    };
    if (length < 0 || !ParseWave(readAt, static_cast<uint64_t>(length), m_layout)) {
        std::fclose(file);
        // ParseWave wrote straight into m_layout, so a refused file must not leave its remains
        // there.
        m_layout = WaveLayout{};
        return false;
    }
    m_file = file;
    return true;
}

bool WaveSource::OpenMemory(const void* data, size_t size) {
    Close();
    WaveLayout layout;
    if (!ParseWave(data, size, layout))
        return false;
    const auto* bytes = static_cast<const uint8_t*>(data);
    // Only the samples are copied, not the header, hence the data offset of 0 below. The caller's
    // buffer is not needed afterwards.
    m_memory.assign(bytes + layout.dataOffset, bytes + layout.dataOffset + layout.dataSize);
    m_layout = layout;
    m_layout.dataOffset = 0;
    return true;
}

bool WaveSource::OpenSamples(const void* samples, size_t size, const WaveFormat& format) {
    Close();
    // Null is accepted for zero bytes. The upper limit exists because dataSize has 32 bits.
    if ((samples == nullptr && size != 0) || !IsPlayableFormat(format) || size > UINT32_MAX)
        return false;
    size -= size % format.blockAlign;
    const auto* bytes = static_cast<const uint8_t*>(samples);
    m_memory.assign(bytes, bytes + size);
    m_layout.format = format;
    m_layout.format.avgBytesPerSec = format.samplesPerSec * format.blockAlign;
    m_layout.dataOffset = 0;
    m_layout.dataSize = static_cast<uint32_t>(size);
    return true;
}

// Returns the bytes delivered, 0 at the end or on failure. m_position counts from the start of the
// samples and never passes dataSize, so the subtraction cannot wrap.
size_t WaveSource::Read(void* into, size_t count) {
    uint32_t remaining = m_layout.dataSize - m_position;
    size_t n = count < remaining ? count : remaining;
    if (n == 0 || into == nullptr)
        return 0;
    if (m_file != nullptr) {
        if (std::fseek(m_file, static_cast<long>(m_layout.dataOffset + m_position), SEEK_SET) != 0)
            return 0;
        n = std::fread(into, 1, n, m_file);
    } else if (!m_memory.empty()) {
        std::memcpy(into, m_memory.data() + m_position, n);
    } else {
        return 0;
    }
    // Advances by what was really read, so a short file read resumes at the right byte.
    m_position += static_cast<uint32_t>(n);
    return n;
}

} // namespace platform::audio
