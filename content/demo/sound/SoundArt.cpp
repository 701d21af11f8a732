// soundart — makes the demo installation's sounds: a short click for buttons,
// a background tune that loops without a seam (every note ends before the
// loop does) and a one-shot jingle, as 16-bit mono PCM WAV files.
//   soundart <output folder>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 22050;
constexpr double kPi = 3.14159265358979323846;

double NoteHz(int semitonesFromA4) {
    return 440.0 * std::pow(2.0, semitonesFromA4 / 12.0);
}

// Adds a note: a sine with a few soft overtones, a short attack and a decay
// that reaches zero at its end.
void AddNote(std::vector<double>& out, double startSec, double lengthSec, double hz, double level) {
    size_t start = static_cast<size_t>(startSec * kRate);
    size_t length = static_cast<size_t>(lengthSec * kRate);
    for (size_t i = 0; i < length && start + i < out.size(); ++i) {
        double t = static_cast<double>(i) / kRate;
        double attack = std::min(1.0, t / 0.01);
        double release = 1.0 - static_cast<double>(i) / length;
        double envelope = attack * release * release;
        double wave =
            std::sin(2 * kPi * hz * t) + 0.3 * std::sin(4 * kPi * hz * t) + 0.1 * std::sin(6 * kPi * hz * t);
        out[start + i] += level * envelope * wave;
    }
}

bool WriteWav(const std::filesystem::path& path, const std::vector<double>& samples) {
    std::FILE* f = std::fopen(path.string().c_str(), "wb");
    if (f == nullptr)
        return false;
    auto put32 = [f](uint32_t v) {
        uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
        std::fwrite(b, 1, 4, f);
    };
    auto put16 = [f](uint16_t v) {
        uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
        std::fwrite(b, 1, 2, f);
    };
    uint32_t dataSize = static_cast<uint32_t>(samples.size() * 2);
    std::fwrite("RIFF", 1, 4, f);
    put32(36 + dataSize);
    std::fwrite("WAVEfmt ", 1, 8, f);
    put32(16);
    put16(1);
    put16(1);
    put32(kRate);
    put32(kRate * 2);
    put16(2);
    put16(16);
    std::fwrite("data", 1, 4, f);
    put32(dataSize);
    for (double s : samples) {
        double clamped = std::max(-1.0, std::min(1.0, s));
        put16(static_cast<uint16_t>(static_cast<int16_t>(std::lround(clamped * 32000))));
    }
    return std::fclose(f) == 0;
}

std::vector<double> Click() {
    std::vector<double> out(static_cast<size_t>(0.03 * kRate));
    for (size_t i = 0; i < out.size(); ++i) {
        double t = static_cast<double>(i) / kRate;
        out[i] = 0.6 * std::exp(-t * 180.0) * std::sin(2 * kPi * 1800.0 * t);
    }
    return out;
}

// Sixteen beats of a pentatonic melody over a slow bass line.
std::vector<double> Tune() {
    constexpr double beat = 0.4;
    std::vector<double> out(static_cast<size_t>(16 * beat * kRate));
    const int melody[16] = {3, 5, 7, 10, 12, 10, 7, 5, 3, 7, 5, 0, 3, 5, 3, -2};
    for (int i = 0; i < 16; ++i)
        AddNote(out, i * beat, beat * 0.95, NoteHz(melody[i]), 0.22);
    const int bass[4] = {-21, -16, -14, -19};
    for (int i = 0; i < 4; ++i)
        AddNote(out, i * 4 * beat, 4 * beat * 0.98, NoteHz(bass[i]), 0.18);
    return out;
}

// A rising arpeggio and a held chord.
std::vector<double> Jingle() {
    std::vector<double> out(static_cast<size_t>(1.2 * kRate));
    const int notes[4] = {3, 7, 10, 15};
    for (int i = 0; i < 4; ++i)
        AddNote(out, i * 0.12, 0.3, NoteHz(notes[i]), 0.25);
    for (int n : {3, 7, 10, 15})
        AddNote(out, 0.48, 0.7, NoteHz(n), 0.12);
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: soundart <output folder>\n");
        return 2;
    }
    std::filesystem::path dir = argv[1];
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    bool ok = WriteWav(dir / "click.wav", Click()) && WriteWav(dir / "bgm.wav", Tune()) &&
              WriteWav(dir / "jingle.wav", Jingle());
    if (!ok) {
        std::fprintf(stderr, "soundart: cannot write into %s\n", dir.string().c_str());
        return 1;
    }
    return 0;
}
