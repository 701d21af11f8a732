// particleart — makes the demo hall's particle effects: the definition files
// (128 bytes each, written by the client's own writer) and the soft round
// sprite they are drawn with.
//   particleart <definition folder> <sprite file (.png)>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "extras/WBParticle.h"
#include "platform/Image.h"

namespace {

constexpr float kFullTurn = 6.2831855f;

// Sparks where the player clicks: a short burst in every direction that falls
// and fades from gold to red.
ParticleParams Sparks() {
    ParticleParams p;
    p.emission = 500;
    p.lifetime = 0.12f;
    p.particleLifeMin = 0.5f;
    p.particleLifeMax = 1.0f;
    p.spread = kFullTurn;
    p.speedMin = 80.0f;
    p.speedMax = 220.0f;
    p.gravityMin = 150.0f;
    p.gravityMax = 260.0f;
    p.sizeStart = 1.0f;
    p.sizeEnd = 0.2f;
    p.sizeVar = 0.5f;
    p.spinEnd = 4.0f;
    p.spinVar = 1.0f;
    p.colorStart = CTQColor(1.0f, 0.85f, 0.3f, 1.0f);
    p.colorEnd = CTQColor(1.0f, 0.3f, 0.1f, 0.0f);
    p.colorVar = 0.3f;
    return p;
}

// The timer's fountain: a second of stars thrown upwards that fall back.
ParticleParams Fountain() {
    ParticleParams p;
    p.emission = 150;
    p.lifetime = 1.0f;
    p.particleLifeMin = 1.0f;
    p.particleLifeMax = 1.6f;
    p.spread = 0.6f; // around straight up
    p.speedMin = 160.0f;
    p.speedMax = 260.0f;
    p.gravityMin = 200.0f;
    p.gravityMax = 260.0f;
    p.tangentialAccelMin = -20.0f;
    p.tangentialAccelMax = 20.0f;
    p.sizeStart = 1.2f;
    p.sizeEnd = 0.3f;
    p.sizeVar = 0.3f;
    p.colorStart = CTQColor(0.4f, 0.8f, 1.0f, 1.0f);
    p.colorEnd = CTQColor(0.8f, 0.4f, 1.0f, 0.0f);
    p.colorVar = 0.5f;
    return p;
}

bool WriteDefinition(const std::filesystem::path& file, const ParticleParams& params) {
    uint8_t bytes[kParticleDefinitionSize];
    WriteParticleDefinition(params, bytes);
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes), sizeof bytes);
    return static_cast<bool>(out);
}

// A white disc whose alpha falls off towards its edge.
bool WriteSprite(const std::string& file) {
    constexpr int kSide = 16;
    std::vector<uint32_t> pixels(kSide * kSide);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            double dx = x + 0.5 - kSide / 2.0, dy = y + 0.5 - kSide / 2.0;
            double d = std::sqrt(dx * dx + dy * dy) / (kSide / 2.0);
            double alpha = d >= 1.0 ? 0.0 : std::pow(1.0 - d, 0.7);
            pixels[static_cast<size_t>(y * kSide + x)] =
                static_cast<uint32_t>(std::lround(alpha * 255.0)) << 24 | 0xFFFFFFu;
        }
    return platform::image::WritePngFile(file, kSide, kSide, pixels.data());
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: particleart <definition folder> <sprite file (.png)>\n");
        return 2;
    }
    std::filesystem::path folder = argv[1];
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    std::filesystem::create_directories(std::filesystem::path(argv[2]).parent_path(), error);
    if (!WriteDefinition(folder / "spark.psi", Sparks()) ||
        !WriteDefinition(folder / "fountain.psi", Fountain()) || !WriteSprite(argv[2])) {
        std::fprintf(stderr, "particleart: cannot write the effects\n");
        return 1;
    }
    return 0;
}
