#pragma once

class ITQEngine;

namespace tessel {

// The process's one engine object, or null while none exists. Lua functions,
// loaders and the window procedure reach the engine through it.
ITQEngine* GetEngine();

} // namespace tessel
