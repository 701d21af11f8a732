// Particle systems against plain drawing: 20 systems of 500 particles each,
// updated at the fixed step and drawn every frame, against the same 10,000
// sprite quads (same places, turns, sizes and colours, recorded from the
// particle run) drawn directly with the engine. 800 × 600, 16 × 16 sprite.
// Each side's figure is the median of several runs taken in turn. Prints:
//   particles systems=20 particles=<n> ms/frame=<p> direct ms/frame=<d> ratio=<p/d> over=<p-d> ms
//   ... update-only ms/frame=<u> (the update of all systems without drawing)
//   bench_particles [--frames=<n>] [--runs=<n>]

#include <algorithm>
#include <memory>
#include <vector>

#include "DrawWorkload.h"
#include "extras/WBParticle.h"
#include "tessel/core/ISprite.h"
#include "tessel/foundation/TQRandom.h"

namespace {

constexpr int kSystems = 20;
constexpr int kSteps = 10 + 1000; // warm-up and the largest frame count

struct Quad {
    float x, y, rot, size;
    unsigned colour;
};

ParticleParams Spray(ISprite* sprite) {
    ParticleParams p;
    p.sprite = sprite;
    p.emission = 100000; // full at the first step, and kept full
    p.lifetime = -1.0f;
    p.particleLifeMin = 1000.0f;
    p.particleLifeMax = 1000.0f;
    p.spread = 6.2831855f;
    p.speedMin = 5.0f;
    p.speedMax = 40.0f;
    p.tangentialAccelMin = -10.0f;
    p.tangentialAccelMax = 10.0f;
    p.sizeStart = 1.0f;
    p.sizeEnd = 0.5f;
    p.spinEnd = 3.0f;
    p.colorStart = CTQColor(1.0f, 0.8f, 0.3f, 1.0f);
    p.colorEnd = CTQColor(0.3f, 0.5f, 1.0f, 0.2f);
    p.colorVar = 0.5f;
    return p;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    drawbench::Args args = drawbench::ParseArgs(argc, argv);
    int runs = 5;
    for (const std::string& flag : args.flags)
        if (flag.rfind("--runs=", 0) == 0)
            runs = std::max(1, std::atoi(flag.c_str() + 7));
    args.frames = std::min(args.frames, kSteps - drawbench::kWarmupFrames);
    drawbench::Host host(u"ParticleBench");
    if (!host.Open())
        return 1;
    ITQEngine* engine = host.Engine();
    ISprite* sprite = engine->SpriteCreate(host.Texture(), 8.0f, 8.0f, 16.0f, 16.0f);

    // The particle side: a fresh list from the same seed for each run, so that
    // every run draws the same frames.
    std::vector<std::vector<Quad>> recorded;
    auto particleRun = [&](bool record) {
        CTQRandom::Random_Seed(4242);
        CWBParticleManager manager(engine);
        for (int i = 0; i < kSystems; ++i) {
            sprite->Grab(); // each system drops one reference
            auto system = std::make_unique<CWBParticleSystem>(Spray(sprite));
            system->SetPos(80.0f + 160.0f * static_cast<float>(i % 5),
                           75.0f + 150.0f * static_cast<float>(i / 5), false);
            system->Fire();
            manager.Add(std::move(system));
        }
        int frame = 0;
        return host.TimeFrames(args.frames, [&] {
            manager.UpdateAll();
            manager.RenderAll();
            if (record) {
                std::vector<Quad>& quads = recorded.emplace_back();
                for (int id = 1; id <= kSystems; ++id) {
                    CWBParticleSystem* ps = manager.Find(id);
                    for (int k = 0; ps != nullptr && k < ps->Count(); ++k) {
                        const Particle& p = ps->ParticleAt(k);
                        quads.push_back({p.location.x, p.location.y, p.spin * p.age, p.size,
                                         CTQColor(p.color.r, p.color.g, p.color.b, p.color.a).GetHWColor()});
                    }
                }
            }
            ++frame;
        });
    };
    particleRun(true); // records the frames the direct side draws

    auto directRun = [&] {
        size_t frame = 0;
        unsigned remembered = sprite->GetColor(0);
        double ms = host.TimeFrames(args.frames, [&] {
            for (const Quad& q : recorded[frame % recorded.size()]) {
                sprite->SetColor(CTQColor(q.colour), -1);
                engine->SpriteRenderEx(sprite, q.x, q.y, q.rot, q.size, 0.0f);
            }
            ++frame;
        });
        sprite->SetColor(CTQColor(remembered), -1);
        return ms;
    };

    // The update alone, without drawing: what the particles cost the CPU.
    auto updateRun = [&] {
        CTQRandom::Random_Seed(4242);
        CWBParticleManager manager(engine);
        for (int i = 0; i < kSystems; ++i) {
            sprite->Grab();
            auto system = std::make_unique<CWBParticleSystem>(Spray(sprite));
            system->Fire();
            manager.Add(std::move(system));
        }
        for (int i = 0; i < drawbench::kWarmupFrames; ++i)
            manager.UpdateAll();
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < args.frames; ++i)
            manager.UpdateAll();
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() /
               args.frames;
    };

    std::vector<double> particleTimes, directTimes, updateTimes;
    for (int r = 0; r < runs; ++r) {
        // Taken in turn, each side first every other run, so that neither
        // always follows the other.
        if (r % 2 == 0) {
            particleTimes.push_back(particleRun(false));
            directTimes.push_back(directRun());
        } else {
            directTimes.push_back(directRun());
            particleTimes.push_back(particleRun(false));
        }
        updateTimes.push_back(updateRun());
    }
    size_t quads = recorded.empty() ? 0 : recorded.back().size();
    double p = Median(particleTimes), d = Median(directTimes);
    std::printf(
        "particles systems=%d particles=%zu ms/frame=%.3f direct ms/frame=%.3f ratio=%.3f over=%.3f ms "
        "(target: at most direct + 2 ms) update-only ms/frame=%.3f\n",
        kSystems, quads, p, d, p / d, p - d, Median(updateTimes));
    sprite->Drop();
    return 0;
}
