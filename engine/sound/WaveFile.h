#pragma once

#include <string>

#include "platform/Audio.h"

// A WAV source for the sounds: the PCM format record, the size of the "data"
// chunk and a read position, over a file (read as it plays) or a memory block.
class CWaveFile {
public:
    // A file named as the system names files (relative to the program directory).
    bool Open(const char16_t* name);
    bool OpenFromMemory(const void* image, size_t size);
    bool OpenSamples(const void* samples, size_t size, const platform::audio::WaveFormat& format);

    const platform::audio::WaveFormat& GetFormat() const { return m_source.Format(); }
    unsigned GetSize() const { return m_source.DataSize(); }
    // Copies at most `size` bytes of what remains; the count copied.
    unsigned Read(void* into, unsigned size) { return static_cast<unsigned>(m_source.Read(into, size)); }
    void ResetFile() { m_source.Reset(); }
    // The silence byte of the format: 0x80 for 8-bit samples, 0 for 16-bit.
    uint8_t SilenceByte() const { return GetFormat().bitsPerSample == 8 ? 0x80 : 0x00; }

private:
    platform::audio::WaveSource m_source;
};
