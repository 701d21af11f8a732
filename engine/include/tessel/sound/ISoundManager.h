#pragma once

#include "tessel/core/IReferenceCounted.h"

// The engine's sound manager. It exists only when the engine was told to use
// sound and an audio device could be opened.
class ISoundManager : public virtual IReferenceCounted {
public:
};
