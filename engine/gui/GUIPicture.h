#pragma once

#include <string>

#include "core/TQTexture.h"
#include "tessel/core/ITexture.h"

namespace tessel::gui {

// The name under which the engine keeps a texture (empty for textures that
// are not in its registry): what an element records in its resource list.
inline std::u16string TextureKey(ITexture* texture) {
    auto* t = dynamic_cast<CTQTexture*>(texture);
    return t != nullptr ? t->GetRegistryKey() : std::u16string();
}

} // namespace tessel::gui
