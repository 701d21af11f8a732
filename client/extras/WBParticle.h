#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "tessel/foundation/TQColor.h"
#include "tessel/foundation/TQVector.h"

class ISprite;
class ITQEngine;
struct lua_State;

// What a particle system emits: the parameters a definition file supplies and
// the scripts may change at any time. Changes reach the particles emitted
// afterwards; alive particles keep what they were given.
struct ParticleParams {
    ISprite* sprite = nullptr; // the system's; not part of the file (its slot there is ignored)
    int32_t emission = 0;      // particles per second
    float lifetime = 0.0f;     // seconds of emission after Fire; -1 endless
    float particleLifeMin = 0.0f;
    float particleLifeMax = 0.0f;
    float direction = 0.0f; // radians
    float spread = 0.0f;    // radians
    bool relative = false;  // the direction follows the system's movement
    float speedMin = 0.0f;
    float speedMax = 0.0f;
    float gravityMin = 0.0f;
    float gravityMax = 0.0f;
    float radialAccelMin = 0.0f;
    float radialAccelMax = 0.0f;
    float tangentialAccelMin = 0.0f;
    float tangentialAccelMax = 0.0f;
    float sizeStart = 0.0f;
    float sizeEnd = 0.0f;
    float sizeVar = 0.0f;
    float spinStart = 0.0f;
    float spinEnd = 0.0f;
    float spinVar = 0.0f;
    // A start colour whose red is below 0 keeps the sprite's own colour and
    // takes only the particles' alpha.
    CTQColor colorStart{0.0f, 0.0f, 0.0f, 0.0f};
    CTQColor colorEnd{0.0f, 0.0f, 0.0f, 0.0f};
    float colorVar = 0.0f;
    float alphaVar = 0.0f;
};

// The particle definition file: 128 bytes, little-endian, the parameters in
// the order above (the first four bytes are the sprite slot and are skipped;
// the relative flag is one byte followed by three unused ones). Longer files
// are read up to byte 128; shorter ones are refused.
constexpr size_t kParticleDefinitionSize = 128;
bool ReadParticleDefinition(const void* data, size_t size, ParticleParams& out);
// The same parameters written in that form (the sprite slot as zero), for the
// tools that make definition files.
void WriteParticleDefinition(const ParticleParams& params, uint8_t (&out)[kParticleDefinitionSize]);

// Colours of particles change by small steps that the packed form of
// CTQColor (1/255, clamped) would lose, so they are kept as plain floats.
struct ParticleColor {
    float r, g, b, a;
};

struct Particle {
    CTQVector location;
    CTQVector velocity;
    float gravity;
    float radialAccel;
    float tangentialAccel;
    float spin;
    float spinDelta;
    float size;
    float sizeDelta;
    ParticleColor color;
    ParticleColor colorDelta;
    float age;
    float terminalAge;
};

// One particle system: up to kMaxParticles sprites emitted from a moving
// point. The records are reserved when the system is made; updating and
// drawing allocate nothing. Alive particles occupy the first Count() slots.
class CWBParticleSystem {
public:
    static constexpr int kMaxParticles = 500;
    static constexpr float kStopped = -2.0f;
    static constexpr float kEndless = -1.0f;

    // Takes over one reference of the sprite (dropped with the system).
    explicit CWBParticleSystem(const ParticleParams& params);
    ~CWBParticleSystem();
    CWBParticleSystem(const CWBParticleSystem&) = delete;
    CWBParticleSystem& operator=(const CWBParticleSystem&) = delete;

    void Fire();
    void FireAt(float dx, float dy); // moves the alive particles, not the system
    void MoveTo(float dx, float dy); // moves the system by (dx, dy)
    void SetPos(float x, float y, bool moveParticles);
    void Update(float dt);
    void Render(ITQEngine& engine);

    ParticleParams& Params() { return m_params; }
    const CTQVector& Location() const { return m_location; }
    const CTQVector& PreviousLocation() const { return m_previousLocation; }
    float Age() const { return m_age; }
    float Residue() const { return m_residue; }
    int Count() const { return m_count; }
    const Particle& ParticleAt(int i) const { return m_particles[static_cast<size_t>(i)]; }
    bool IsDead() const { return m_age == kStopped && m_count == 0; }

private:
    void Emit(Particle& p);

    ParticleParams m_params;
    float m_age = kStopped;
    float m_residue = 0.0f;
    CTQVector m_previousLocation{0.0f, 0.0f};
    CTQVector m_location{0.0f, 0.0f};
    int m_count = 0;
    std::unique_ptr<Particle[]> m_particles;
};

// The main window's particle systems by id. Ids start at 1 and are never
// given twice; a system that is stopped and empty at an update leaves the list.
class CWBParticleManager {
public:
    static constexpr float kTimeStep = 0.04f; // one frame at 25 frames a second

    explicit CWBParticleManager(ITQEngine* engine) : m_engine(engine) {}
    ~CWBParticleManager();
    CWBParticleManager(const CWBParticleManager&) = delete;
    CWBParticleManager& operator=(const CWBParticleManager&) = delete;

    // A stopped system from a definition file and a sprite of the texture's
    // rectangle ("x,y,w,h"); -1 when a name is missing or empty, the file
    // cannot be read or is too short, or the sprite cannot be made.
    int AddPS(const char* definitionFile, const char* textureName, const char* rectText);
    // Takes over a system made elsewhere (tests, tools); answers its id.
    int Add(std::unique_ptr<CWBParticleSystem> system);
    // Null for an id that is not in the list.
    CWBParticleSystem* Find(int id);

    void UpdateAll(float dt = kTimeStep);
    void RenderAll();
    size_t Size() const { return m_systems.size(); }

    // The manager that WBParticle works on (the main window's); null when none.
    static CWBParticleManager* Current();
    static void SetCurrent(CWBParticleManager* manager);

private:
    ITQEngine* m_engine;
    std::map<int, std::unique_ptr<CWBParticleSystem>> m_systems;
    int m_lastId = 0;
};

// Registers the global table WBParticle into a script state.
void RegisterParticleLuaApi(lua_State* L);
