#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/Audio.h"

// The mixer's cost: 32 voices of 44.1 kHz stereo 16-bit mixed into one second
// of 44.1 kHz stereo output, pulled in blocks of 1024 frames as the audio device
// pulls it. Target: at most 20 ms of one core per second of output. A second
// case plays the voices at rates other than the output's (resampled, panned and
// attenuated), the mixer's slower path.

namespace {

constexpr int kVoices = 32;
constexpr uint32_t kRate = 44100;
constexpr size_t kBlock = 1024;

void MixOneSecond(benchmark::State& state, bool resampled) {
    auto mixer = std::make_shared<platform::audio::Mixer>(kRate, 2);
    platform::audio::WaveFormat format;
    format.channels = 2;
    format.samplesPerSec = kRate;
    format.bitsPerSample = 16;
    format.blockAlign = 4;
    format.avgBytesPerSec = kRate * 4;
    // Two seconds of a different tone per voice, looping.
    std::vector<std::shared_ptr<platform::audio::Buffer>> voices;
    std::vector<int16_t> samples(2 * kRate * 2);
    for (int v = 0; v < kVoices; ++v) {
        for (size_t i = 0; i < samples.size() / 2; ++i) {
            auto s = static_cast<int16_t>(3000 * std::sin(0.01 * (v + 1) * static_cast<double>(i)));
            samples[2 * i] = s;
            samples[2 * i + 1] = static_cast<int16_t>(-s);
        }
        auto buffer = mixer->CreateBuffer(format, static_cast<uint32_t>(samples.size() * 2));
        buffer->Write(0, samples.data(), static_cast<uint32_t>(samples.size() * 2));
        if (resampled) {
            buffer->SetFrequency(22050 + 1000 * static_cast<uint32_t>(v));
            buffer->SetPan(-5000 + 300 * v);
            buffer->SetVolume(-300);
        }
        buffer->Play(true);
        voices.push_back(std::move(buffer));
    }
    std::vector<int16_t> out(kBlock * 2);
    for (auto _ : state) {
        for (size_t done = 0; done < kRate; done += kBlock) {
            size_t frames = std::min(kBlock, kRate - done);
            mixer->Mix(out.data(), frames);
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["voices"] = kVoices;
}

void BM_Mix32VoicesOneSecond(benchmark::State& state) {
    MixOneSecond(state, false);
}
void BM_Mix32VoicesOneSecondResampled(benchmark::State& state) {
    MixOneSecond(state, true);
}

} // namespace

BENCHMARK(BM_Mix32VoicesOneSecond)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mix32VoicesOneSecondResampled)->Unit(benchmark::kMillisecond);
