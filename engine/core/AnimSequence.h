#pragma once

#include <algorithm>
#include <vector>

#include "tessel/core/IAnimation.h"

namespace tessel {

// Most frames a sequence may count, whatever a script or file says.
constexpr int kMaxSequenceFrames = 4096;

// The named sequence of `animation`, as the objects that play it keep it: by
// value, its frame count held to kMaxSequenceFrames and its custom frames copied
// into `custom`, so that nothing points into the animation's own lists (the
// copy's customFrames is null). False, with nothing written, when the
// animation has no such sequence.
inline bool CopyAnimSequence(IAnimation* animation, const char16_t* name, TQAnimSequence& sequence,
                             std::vector<int>& custom) {
    TQAnimSequence found;
    if (animation == nullptr || name == nullptr || !animation->GetSequence(name, &found))
        return false;
    found.frameCount = std::clamp(found.frameCount, 0, kMaxSequenceFrames);
    custom.clear();
    if (found.customFrames != nullptr)
        custom.assign(found.customFrames, found.customFrames + found.frameCount);
    found.customFrames = nullptr;
    sequence = found;
    return true;
}

} // namespace tessel
