#pragma once

#include <cmath>
#include <string>

#include "core/TQTexture.h"
#include "tessel/core/ITQEngine.h"
#include "tessel/core/ITexture.h"
#include "tessel/foundation/TQRect.h"

namespace tessel::gui {

// The name under which the engine keeps a texture (empty for textures that
// are not in its registry): what an element records in its resource list.
inline std::u16string TextureKey(ITexture* texture) {
    auto* t = dynamic_cast<CTQTexture*>(texture);
    return t != nullptr ? t->GetRegistryKey() : std::u16string();
}

// Draws a picture stretched over an element's box, its corners on whole
// pixels so that it does not blur between them.
inline void DrawStretched(ITQEngine* engine, ISprite* sprite, const CTQRect& box) {
    engine->SpriteRenderStretch(sprite, std::trunc(box.x1), std::trunc(box.y1), std::trunc(box.x2),
                                std::trunc(box.y2));
}

} // namespace tessel::gui
