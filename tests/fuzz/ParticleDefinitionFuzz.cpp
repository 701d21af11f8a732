// Fuzz target of the particle definition reader: any bytes are either refused
// or give parameters that a system can emit, move and age with for a while
// without leaving its particle array or converting a float out of range.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "extras/WBParticle.h"
#include "platform/Os.h"

// The generator only reads the clock when it is seeded with 0, which this
// target never does; the platform library, with its windows and devices, is
// not linked for that.
uint32_t platform::TickCount() {
    return 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ParticleParams params;
    bool read = ReadParticleDefinition(data, size, params);
    if (read != (size >= kParticleDefinitionSize))
        abort();
    if (!read)
        return 0;
    CWBParticleSystem system(params);
    system.SetPos(100.0f, 100.0f, false);
    system.Fire();
    for (int step = 0; step < 30 && !system.IsDead(); ++step) {
        system.MoveTo(3.0f, -2.0f);
        system.Update(0.04f);
        if (system.Count() < 0 || system.Count() > CWBParticleSystem::kMaxParticles)
            abort();
    }
    return 0;
}
