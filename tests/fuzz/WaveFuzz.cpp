#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/Audio.h"

// WAV images from packages and disk: the chunk walk, the format checks, and the
// samples read through a source and played through a buffer of the mixer.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    platform::audio::WaveLayout layout;
    if (!platform::audio::ParseWave(data, size, layout))
        return 0;
    if (layout.dataOffset + layout.dataSize > size || !platform::audio::IsPlayableFormat(layout.format))
        std::abort();
    platform::audio::WaveSource source;
    if (!source.OpenMemory(data, size))
        std::abort();
    std::vector<uint8_t> samples(source.DataSize());
    if (source.Read(samples.data(), samples.size()) != samples.size())
        std::abort();
    auto mixer = std::make_shared<platform::audio::Mixer>(8000, 2);
    if (auto buffer = mixer->CreateBuffer(source.Format(), source.DataSize())) {
        buffer->Write(0, samples.data(), static_cast<uint32_t>(samples.size()));
        buffer->SetFrequency(source.Format().samplesPerSec);
        buffer->Play(true);
        int16_t out[2 * 64];
        mixer->Mix(out, 64);
    }
    return 0;
}
