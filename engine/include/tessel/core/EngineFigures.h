#pragma once

#include <cstdint>

#include "tessel/Export.h"

// What the engine's frame costs, read from the parts that do the work: the
// graphics device's counts of the frame drawn so far (its queued primitives
// are handed over first), the named-texture registry, the device's atlas
// pages, and the live-object registry.
struct TQEngineFigures {
    uint32_t drawCalls = 0;
    uint32_t stateChanges = 0; // state changes that ended a batch
    uint32_t primitives = 0;
    uint32_t textures = 0;     // named textures
    uint64_t textureBytes = 0; // their pixels, those on atlas pages not included
    int atlasPages = 0;
    uint64_t atlasBytes = 0;
    uint64_t guiElements = 0;
    uint64_t sceneNodes = 0;
    uint64_t sounds = 0;
};

namespace tessel {

// The figures of the engine that exists, taken now: between BeginScene and
// EndScene the frame so far, else the last frame drawn. False (figures of
// zero) while no engine exists.
TQ_API bool GetEngineFigures(TQEngineFigures& out);

} // namespace tessel
