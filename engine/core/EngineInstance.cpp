#include "core/EngineInstance.h"

namespace tessel {

// Set by the engine object while it exists.
ITQEngine* g_engine = nullptr;

ITQEngine* GetEngine() {
    return g_engine;
}

} // namespace tessel
