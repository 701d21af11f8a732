#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "extras/WBParticle.h"
#include "tessel/foundation/TQRandom.h"

namespace {

// A system that emits `emission` particles a second, each living `life`
// seconds, motionless unless told otherwise.
ParticleParams Params(int emission, float lifetime, float life = 100.0f) {
    ParticleParams p;
    p.emission = emission;
    p.lifetime = lifetime;
    p.particleLifeMin = life;
    p.particleLifeMax = life;
    p.sizeStart = p.sizeEnd = 1.0f;
    p.colorStart = CTQColor(1.0f, 1.0f, 1.0f, 1.0f);
    p.colorEnd = CTQColor(1.0f, 1.0f, 1.0f, 1.0f);
    return p;
}

TEST(ParticleDefinition, FieldsSitAtTheirOffsetsAndShortFilesAreRefused) {
    ParticleParams p = Params(37, -1.0f, 2.5f);
    p.direction = 1.25f;
    p.relative = true;
    p.tangentialAccelMax = -3.5f;
    p.colorStart.r = -1.0f; // the sprite's own colour: kept exactly, negative
    p.colorEnd.a = 0.25f;
    p.alphaVar = 0.75f;
    uint8_t file[kParticleDefinitionSize];
    WriteParticleDefinition(p, file);
    EXPECT_EQ(file[4], 37);
    EXPECT_EQ(file[28], 1);
    float direction;
    std::memcpy(&direction, file + 20, 4);
    EXPECT_EQ(direction, 1.25f);
    float startRed;
    std::memcpy(&startRed, file + 88, 4);
    EXPECT_EQ(startRed, -1.0f);

    // A file longer than the definition is read up to byte 128.
    std::vector<uint8_t> longer(file, file + sizeof file);
    longer.resize(200, 0xFF);
    ParticleParams back;
    ASSERT_TRUE(ReadParticleDefinition(longer.data(), longer.size(), back));
    EXPECT_EQ(back.emission, 37);
    EXPECT_EQ(back.lifetime, -1.0f);
    EXPECT_EQ(back.particleLifeMax, 2.5f);
    EXPECT_TRUE(back.relative);
    EXPECT_EQ(back.tangentialAccelMax, -3.5f);
    EXPECT_EQ(back.colorStart.r, -1.0f);
    EXPECT_EQ(back.colorEnd.a, 0.25f);
    EXPECT_EQ(back.alphaVar, 0.75f);
    EXPECT_EQ(back.sprite, nullptr);

    for (size_t size : {size_t{0}, size_t{4}, kParticleDefinitionSize - 1})
        EXPECT_FALSE(ReadParticleDefinition(file, size, back)) << size;
    EXPECT_FALSE(ReadParticleDefinition(nullptr, 128, back));
}

TEST(ParticleSystem, EmissionFollowsRateTimesTimeThroughTheResidue) {
    // 30 a second at 0.04 s is 1.2 a step: the fractions add up instead of
    // being lost.
    CWBParticleSystem ps(Params(30, -1.0f));
    ps.Fire();
    for (int step = 1; step <= 100; ++step) {
        ps.Update(CWBParticleManager::kTimeStep);
        int expected = static_cast<int>(std::floor(30.0 * 0.04 * step + 1e-3));
        EXPECT_NEAR(ps.Count(), expected, 1) << step;
    }
    EXPECT_NEAR(ps.Count() + ps.Residue(), 120.0, 1e-3);
    EXPECT_EQ(ps.Age(), CWBParticleSystem::kEndless); // endless never stops
}

TEST(ParticleSystem, NeverMoreThanFiveHundredAlive) {
    CWBParticleSystem ps(Params(100000, -1.0f));
    ps.Fire();
    for (int step = 0; step < 5; ++step) {
        ps.Update(CWBParticleManager::kTimeStep);
        EXPECT_EQ(ps.Count(), CWBParticleSystem::kMaxParticles);
    }
}

TEST(ParticleSystem, HostileNumbersStayInRange) {
    // Emission and colours that no sane file holds must neither overflow nor
    // leave the bounds of the particle array.
    ParticleParams p = Params(0x7FFFFFFF, NAN, INFINITY);
    p.colorStart.a = NAN;
    CWBParticleSystem ps(p);
    ps.Fire();
    ps.Update(CWBParticleManager::kTimeStep);
    ps.Update(CWBParticleManager::kTimeStep);
    EXPECT_LE(ps.Count(), CWBParticleSystem::kMaxParticles);
}

TEST(ParticleManager, FiniteSystemStopsThenLeavesAfterItsLastParticle) {
    CWBParticleManager manager(nullptr);
    // Emits for 0.2 s (five steps), each particle lives 0.1 s.
    int id = manager.Add(std::make_unique<CWBParticleSystem>(Params(100, 0.2f, 0.1f)));
    CWBParticleSystem* ps = manager.Find(id);
    ps->Fire();
    int steps = 0;
    while (manager.Find(id) != nullptr && steps < 50) {
        manager.UpdateAll();
        ++steps;
        if (manager.Find(id) != nullptr && manager.Find(id)->Age() == CWBParticleSystem::kStopped) {
            EXPECT_GE(steps, 5);
        }
    }
    EXPECT_EQ(manager.Find(id), nullptr);
    // Five steps of emission, then the last particles (0.1 s) die within three.
    EXPECT_GE(steps, 6);
    EXPECT_LE(steps, 9);
}

TEST(ParticleManager, ANewSystemNotFiredIsGoneAfterTheNextUpdate) {
    CWBParticleManager manager(nullptr);
    int first = manager.Add(std::make_unique<CWBParticleSystem>(Params(10, -1.0f)));
    int second = manager.Add(std::make_unique<CWBParticleSystem>(Params(10, -1.0f)));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);
    manager.Find(second)->Fire();
    manager.UpdateAll();
    EXPECT_EQ(manager.Find(first), nullptr);
    EXPECT_NE(manager.Find(second), nullptr);
    // Ids are never given twice.
    EXPECT_EQ(manager.Add(std::make_unique<CWBParticleSystem>(Params(10, -1.0f))), 3);
}

TEST(ParticleSystem, PlacingAndMoving) {
    CWBParticleSystem ps(Params(25, -1.0f));
    // Stopped: both locations go to the new place, so the first emission does
    // not sweep from the old one.
    ps.SetPos(100.0f, 50.0f, false);
    EXPECT_EQ(ps.Location(), CTQVector(100.0f, 50.0f));
    EXPECT_EQ(ps.PreviousLocation(), CTQVector(100.0f, 50.0f));
    ps.Fire();
    ps.Update(CWBParticleManager::kTimeStep);
    ASSERT_EQ(ps.Count(), 1);
    EXPECT_NEAR(ps.ParticleAt(0).location.x, 100.0f, 2.0f);
    EXPECT_NEAR(ps.ParticleAt(0).location.y, 50.0f, 2.0f);

    ps.MoveTo(10.0f, 0.0f);
    ps.MoveTo(10.0f, 0.0f);
    EXPECT_EQ(ps.Location(), CTQVector(120.0f, 50.0f));
    EXPECT_EQ(ps.PreviousLocation(), CTQVector(100.0f, 50.0f)); // the next step spreads along the move

    CTQVector before = ps.ParticleAt(0).location;
    ps.SetPos(220.0f, 60.0f, true); // the particles come along
    EXPECT_EQ(ps.ParticleAt(0).location, before + CTQVector(100.0f, 10.0f));
    EXPECT_EQ(ps.PreviousLocation(), CTQVector(200.0f, 60.0f));

    ps.FireAt(-5.0f, 5.0f); // particles move, the system stays
    EXPECT_EQ(ps.ParticleAt(0).location, before + CTQVector(95.0f, 15.0f));
    EXPECT_EQ(ps.Location(), CTQVector(220.0f, 60.0f));

    // Emitting: the previous location is the old one.
    ps.SetPos(0.0f, 0.0f, false);
    EXPECT_EQ(ps.PreviousLocation(), CTQVector(220.0f, 60.0f));
}

std::vector<float> SeededRun(unsigned seed) {
    CTQRandom::Random_Seed(static_cast<int>(seed));
    ParticleParams p = Params(200, -1.0f, 1.0f);
    p.spread = 3.0f;
    p.speedMin = 10.0f;
    p.speedMax = 80.0f;
    p.gravityMin = -5.0f;
    p.gravityMax = 30.0f;
    p.radialAccelMin = -2.0f;
    p.radialAccelMax = 4.0f;
    p.tangentialAccelMin = 1.0f;
    p.tangentialAccelMax = 3.0f;
    p.relative = true;
    CWBParticleSystem ps(p);
    ps.Fire();
    std::vector<float> positions;
    for (int step = 0; step < 40; ++step) {
        ps.MoveTo(3.0f, 1.0f);
        ps.Update(CWBParticleManager::kTimeStep);
    }
    for (int i = 0; i < ps.Count(); ++i) {
        positions.push_back(ps.ParticleAt(i).location.x);
        positions.push_back(ps.ParticleAt(i).location.y);
    }
    return positions;
}

TEST(ParticleSystem, ASeededRunGivesTheSamePositionsTwice) {
    std::vector<float> first = SeededRun(12345);
    std::vector<float> second = SeededRun(12345);
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first, second);
    EXPECT_NE(first, SeededRun(54321));
}

TEST(ParticleSystem, TheDrawsComeInTheirFixedOrder) {
    // The first particle's values are the generator's draws in order: terminal
    // age, the place along the move, the two jitters, the angle, the speed, ...
    ParticleParams p = Params(25, -1.0f);
    p.particleLifeMin = 1.0f;
    p.particleLifeMax = 2.0f;
    p.speedMin = 10.0f;
    p.speedMax = 20.0f;
    p.spread = 1.0f;
    CTQRandom::Random_Seed(777);
    CWBParticleSystem ps(p);
    ps.Fire();
    ps.Update(CWBParticleManager::kTimeStep);
    ASSERT_EQ(ps.Count(), 1);

    CTQRandom::Random_Seed(777);
    float terminal = CTQRandom::Random_Float(1.0f, 2.0f);
    float along = CTQRandom::Random_Float(0.0f, 1.0f);
    float jx = CTQRandom::Random_Float(-2.0f, 2.0f);
    float jy = CTQRandom::Random_Float(-2.0f, 2.0f);
    float angle = CTQRandom::Random_Float(0.0f, 1.0f) + (0.0f - 1.5707964f) - 0.5f;
    float speed = CTQRandom::Random_Float(10.0f, 20.0f);
    (void)along;
    const Particle& q = ps.ParticleAt(0);
    EXPECT_EQ(q.terminalAge, terminal);
    EXPECT_EQ(q.location.x, jx);
    EXPECT_EQ(q.location.y, jy);
    EXPECT_FLOAT_EQ(q.velocity.x, std::cos(angle) * speed);
    EXPECT_FLOAT_EQ(q.velocity.y, std::sin(angle) * speed);
}

} // namespace
