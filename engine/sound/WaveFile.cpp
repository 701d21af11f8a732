/*
 * Opens a wave source from a resolved file name, an image in memory or bare samples with their
 * format; each call returns the source's own success or failure.
 */
#include "sound/WaveFile.h"

#include "platform/Path.h"
#include "platform/Text.h"
#include "tessel/resources/TQHallFolder.h"

bool CWaveFile::Open(const char16_t* name) {
    // A null or empty name fails before it is resolved.
    if (name == nullptr || *name == 0)
        return false;
    return m_source.OpenFile(CTQHallFolder::ResolveFile(platform::WStringView(name)));
}

bool CWaveFile::OpenFromMemory(const void* image, size_t size) {
    return m_source.OpenMemory(image, size);
}

bool CWaveFile::OpenSamples(const void* samples, size_t size, const platform::audio::WaveFormat& format) {
    return m_source.OpenSamples(samples, size, format);
}
