/*
 * Converts particle definitions between their 128-byte form and ParticleParams, and simulates and
 * draws a single particle system. Fire starts the emission clock; each Update then advances the
 * clock, ages and moves the alive particles and emits new ones, and Render draws what is there.
 * The clock m_age also holds the state: -2 is stopped, -1 endless, and 0 or more the seconds since
 * Fire. Alive particles stay packed at the front of a fixed array, so their order may change when
 * one dies.
 */
#include "extras/WBParticle.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "tessel/core/ISprite.h"
#include "tessel/core/ITQEngine.h"
#include "tessel/foundation/TQRandom.h"

namespace {

constexpr float kHalfPi = 1.5707964f;

float Random(float min, float max) {
    return CTQRandom::Random_Float(min, max);
}

// Built byte by byte, so the result does not depend on the machine's byte order or on alignment:
// the bytes 00 00 80 3F give 0x3F800000, which is 1.0.
float FloatAt(const uint8_t* data, size_t offset) {
    uint32_t bits = static_cast<uint32_t>(data[offset]) | static_cast<uint32_t>(data[offset + 1]) << 8 |
                    static_cast<uint32_t>(data[offset + 2]) << 16 |
                    static_cast<uint32_t>(data[offset + 3]) << 24;
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void PutFloat(uint8_t* out, size_t offset, float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    for (int i = 0; i < 4; ++i)
        out[offset + static_cast<size_t>(i)] = static_cast<uint8_t>(bits >> (8 * i));
}

// The file's fields after the sprite slot, in order, with their offsets.
template <class Params, class Visit> void VisitFloatFields(Params& p, Visit visit) {
    // Reading and writing share this table, so their offsets cannot drift apart. The gaps at 4 and
    // 28 are the emission count and the relative flag, which are not floats and are handled by the
    // callers.
    visit(8, p.lifetime);
    visit(12, p.particleLifeMin);
    visit(16, p.particleLifeMax);
    visit(20, p.direction);
    visit(24, p.spread);
    visit(32, p.speedMin);
    visit(36, p.speedMax);
    visit(40, p.gravityMin);
    visit(44, p.gravityMax);
    visit(48, p.radialAccelMin);
    visit(52, p.radialAccelMax);
    visit(56, p.tangentialAccelMin);
    visit(60, p.tangentialAccelMax);
    visit(64, p.sizeStart);
    visit(68, p.sizeEnd);
    visit(72, p.sizeVar);
    visit(76, p.spinStart);
    visit(80, p.spinEnd);
    visit(84, p.spinVar);
    visit(88, p.colorStart.r);
    visit(92, p.colorStart.g);
    visit(96, p.colorStart.b);
    visit(100, p.colorStart.a);
    visit(104, p.colorEnd.r);
    visit(108, p.colorEnd.g);
    visit(112, p.colorEnd.b);
    visit(116, p.colorEnd.a);
    visit(120, p.colorVar);
    visit(124, p.alphaVar);
}

// A float turned into a count or a colour byte: NaN and values beyond the
// range end up at its bounds instead of being converted out of range.
int ClampToInt(float value, int low, int high) {
    // Both tests are negated because every comparison with NaN is false: NaN thus ends at the low
    // bound. Within 0 to 255, 300 gives 255 and 2.9 gives 2.
    if (!(value > static_cast<float>(low)))
        return low;
    if (!(value < static_cast<float>(high)))
        return high;
    return static_cast<int>(value);
}

} // namespace

bool ReadParticleDefinition(const void* data, size_t size, ParticleParams& out) {
    // A refused definition leaves the output untouched.
    if (data == nullptr || size < kParticleDefinitionSize)
        return false;
    const auto* bytes = static_cast<const uint8_t*>(data);
    // Carried across the reset, since the sprite does not come from the file.
    ISprite* sprite = out.sprite;
    out = ParticleParams{};
    out.sprite = sprite;
    uint32_t emission = static_cast<uint32_t>(bytes[4]) | static_cast<uint32_t>(bytes[5]) << 8 |
                        static_cast<uint32_t>(bytes[6]) << 16 | static_cast<uint32_t>(bytes[7]) << 24;
    out.emission = static_cast<int32_t>(emission);
    out.relative = bytes[28] != 0;
    // Plain stores: the colours must keep the file's floats exactly (a negative
    // start red is meaningful), which CTQColor's packed assignment would not.
    VisitFloatFields(out, [bytes](size_t offset, float& field) { field = FloatAt(bytes, offset); });
    return true;
}

void WriteParticleDefinition(const ParticleParams& params, uint8_t (&out)[kParticleDefinitionSize]) {
    // Clears the sprite slot and the three unused bytes after the flag, which nothing below
    // writes.
    std::memset(out, 0, sizeof out);
    auto emission = static_cast<uint32_t>(params.emission);
    for (int i = 0; i < 4; ++i)
        out[4 + i] = static_cast<uint8_t>(emission >> (8 * i));
    out[28] = params.relative ? 1 : 0;
    VisitFloatFields(params, [&out](size_t offset, const float& field) { PutFloat(out, offset, field); });
}

// ---------------------------------------------------------------------------
// One system

CWBParticleSystem::CWBParticleSystem(const ParticleParams& params)
    : m_params(params), m_particles(new Particle[kMaxParticles]) {}

// Gives back the reference taken over at construction, through whichever sprite the parameters
// hold at this time.
CWBParticleSystem::~CWBParticleSystem() {
    if (m_params.sprite != nullptr)
        m_params.sprite->Drop();
}

void CWBParticleSystem::Fire() {
    // An endless system stays at -1, which Update never advances. Particles still alive from an
    // earlier run are kept.
    m_age = m_params.lifetime == kEndless ? kEndless : 0.0f;
}

void CWBParticleSystem::FireAt(float dx, float dy) {
    for (int i = 0; i < m_count; ++i) {
        m_particles[static_cast<size_t>(i)].location.x += dx;
        m_particles[static_cast<size_t>(i)].location.y += dy;
    }
}

void CWBParticleSystem::MoveTo(float dx, float dy) {
    // The previous location stays, so the next step spreads new particles
    // along the whole move.
    m_location.x += dx;
    m_location.y += dy;
}

void CWBParticleSystem::SetPos(float x, float y, bool moveParticles) {
    CTQVector target(x, y);
    if (moveParticles) {
        // Particles and both locations shift by the same amount, so the jump leaves no trail of
        // new particles.
        CTQVector d = target - m_location;
        for (int i = 0; i < m_count; ++i)
            m_particles[static_cast<size_t>(i)].location += d;
        m_previousLocation += d;
    } else {
        // A stopped system forgets where it was, so firing it later emits at the target only. A
        // running one spreads its next particles between the old place and the target.
        m_previousLocation = m_age == kStopped ? target : m_location;
    }
    m_location = target;
}

void CWBParticleSystem::Update(float dt) {
    // The negative states skip the clock. With a lifetime of 0.1 and steps of 0.04 the age goes
    // 0.04, 0.08, 0.12, and the third step stops the system before it emits.
    if (m_age >= 0.0f) {
        m_age += dt;
        if (m_age >= m_params.lifetime)
            m_age = kStopped;
    }

    for (int i = 0; i < m_count;) {
        Particle& p = m_particles[static_cast<size_t>(i)];
        p.age += dt;
        if (p.age >= p.terminalAge) {
            --m_count;
            // The last alive particle fills the gap and the same index is examined again; it has
            // not been updated in this step yet, so it is neither skipped nor aged twice.
            p = m_particles[static_cast<size_t>(m_count)];
            continue;
        }
        // The vector steps written out on floats: the same arithmetic as the
        // engine's vector operations, without a call into the engine for each.
        float ax = p.location.x - m_location.x, ay = p.location.y - m_location.y;
        // Scales the offset from the system to unit length, so both accelerations depend on
        // direction and not on distance.
        float rc = TQInvSqrt(ax * ax + ay * ay);
        ax *= rc;
        ay *= rc;
        float radialX = ax * p.radialAccel, radialY = ay * p.radialAccel;
        // The radial direction turned by a quarter: (1, 0) becomes (0, 1).
        float tangentialX = -ay * p.tangentialAccel, tangentialY = ax * p.tangentialAccel;
        p.velocity.x += (radialX + tangentialX) * dt;
        p.velocity.y += (radialY + tangentialY) * dt;
        p.velocity.y += p.gravity * dt;
        // Uses the velocity just changed, so this step's acceleration already counts in the
        // movement.
        p.location.x += p.velocity.x * dt;
        p.location.y += p.velocity.y * dt;
        p.spin += p.spinDelta * dt;
        p.size += p.sizeDelta * dt;
        p.color.r += p.colorDelta.r * dt;
        p.color.g += p.colorDelta.g * dt;
        p.color.b += p.colorDelta.b * dt;
        p.color.a += p.colorDelta.a * dt;
        ++i;
    }

    // Emission follows the movement loop, so new particles are not aged or moved in the step that
    // creates them.
    if (m_age != kStopped) {
        // The fraction is carried over: 30 per second at 0.04 s needs 1.2, so one is emitted and
        // 0.2 waits for the next step.
        float needed = static_cast<float>(m_params.emission) * dt + m_residue;
        // No step can emit more than a whole system; the bound only keeps a
        // hostile emission rate from overflowing the count.
        int n = ClampToInt(needed, 0, 1 << 20);
        // A result that is not finite would otherwise stay in the residue for good.
        m_residue = std::isfinite(needed) ? needed - static_cast<float>(n) : 0.0f;
        // Particles that find no free slot are dropped, not postponed, because the residue has
        // already been reduced by n.
        for (int k = 0; k < n && m_count < kMaxParticles; ++k) {
            Emit(m_particles[static_cast<size_t>(m_count)]);
            ++m_count;
        }
    }
    // Makes each move count for one step's emission only.
    m_previousLocation = m_location;
}

// The random draws come in a fixed order, so that a run from a given seed of
// the engine's generator gives the same particles every time.
void CWBParticleSystem::Emit(Particle& p) {
    // The slots are reused and start uninitialised, so every field of the particle has to be set
    // here.
    const ParticleParams& q = m_params;
    p.age = 0.0f;
    p.terminalAge = Random(q.particleLifeMin, q.particleLifeMax);

    // A random point on the path since the last step, then shifted by up to 2 units on each axis.
    p.location = m_previousLocation + (m_location - m_previousLocation) * Random(0.0f, 1.0f);
    p.location.x += Random(-2.0f, 2.0f);
    p.location.y += Random(-2.0f, 2.0f);

    // Centres the spread on the direction. The quarter turn makes direction 0 point towards
    // negative y.
    float angle = Random(0.0f, q.spread) + (q.direction - kHalfPi) - q.spread * 0.5f;
    if (q.relative)
        angle = (m_previousLocation - m_location).Angle() + angle + kHalfPi;

    float speed = Random(q.speedMin, q.speedMax);
    p.velocity = CTQVector(std::cos(angle), std::sin(angle)) * speed;

    p.gravity = Random(q.gravityMin, q.gravityMax);
    p.radialAccel = Random(q.radialAccelMin, q.radialAccelMax);
    p.tangentialAccel = Random(q.tangentialAccelMin, q.tangentialAccelMax);

    // The variation sets how far from start towards end the first value may lie: start 1, end 3
    // and variation 0.5 draw from 1 to 2.
    p.size = Random(q.sizeStart, q.sizeStart + (q.sizeEnd - q.sizeStart) * q.sizeVar);
    // The rate that reaches the end size exactly at the end of life: from 1.5 to 3 in 2 seconds is
    // 0.75 per second.
    p.sizeDelta = (q.sizeEnd - p.size) / p.terminalAge;

    p.spin = Random(q.spinStart, q.spinStart + (q.spinEnd - q.spinStart) * q.spinVar);
    p.spinDelta = (q.spinEnd - p.spin) / p.terminalAge;

    p.color.r = Random(q.colorStart.r, q.colorStart.r + (q.colorEnd.r - q.colorStart.r) * q.colorVar);
    p.color.g = Random(q.colorStart.g, q.colorStart.g + (q.colorEnd.g - q.colorStart.g) * q.colorVar);
    p.color.b = Random(q.colorStart.b, q.colorStart.b + (q.colorEnd.b - q.colorStart.b) * q.colorVar);
    // Alpha has its own variation; the other three channels share colorVar.
    p.color.a = Random(q.colorStart.a, q.colorStart.a + (q.colorEnd.a - q.colorStart.a) * q.alphaVar);

    float k = 1.0f / p.terminalAge;
    p.colorDelta.r = (q.colorEnd.r - p.color.r) * k;
    p.colorDelta.g = (q.colorEnd.g - p.color.g) * k;
    p.colorDelta.b = (q.colorEnd.b - p.color.b) * k;
    p.colorDelta.a = (q.colorEnd.a - p.color.a) * k;
}

void CWBParticleSystem::Render(ITQEngine& engine) {
    ISprite* sprite = m_params.sprite;
    if (sprite == nullptr || m_count == 0)
        return;
    // The sprite's colour is overwritten for each particle, so it is remembered here and put back
    // after the loop.
    const unsigned remembered = sprite->GetColor(0);
    // Read from the current parameters, so changing the start red also affects how alive particles
    // are drawn.
    const bool spriteColour = m_params.colorStart.r < 0.0f;
    for (int i = 0; i < m_count; ++i) {
        const Particle& p = m_particles[static_cast<size_t>(i)];
        unsigned packed;
        if (spriteColour) {
            auto alpha = static_cast<unsigned>(ClampToInt(p.color.a * 255.0f, 0, 255));
            // Keeps the low 24 bits of the sprite's colour and puts the particle's alpha in the
            // top byte: 0.5 becomes 127, or 0x7F.
            packed = (remembered & 0x00FFFFFFu) | alpha << 24;
        } else {
            packed = CTQColor(p.color.r, p.color.g, p.color.b, p.color.a).GetHWColor();
        }
        sprite->SetColor(CTQColor(packed), -1);
        // The rotation is spin times age, so a new particle starts unrotated whatever its spin.
        engine.SpriteRenderEx(sprite, p.location.x, p.location.y, p.spin * p.age, p.size, 0.0f);
    }
    sprite->SetColor(CTQColor(remembered), -1);
}
