#include "tessel/core/EngineFigures.h"

#include "core/TQEngineImpl.h"
#include "core/TQTexture.h"
#include "tessel/core/ObjectRegistry.h"
#include "tessel/gui/IGUIElement.h"
#include "tessel/scene/ISceneNode.h"

// The frame's figures, each from the part that keeps it.

void CTQEngineImpl::CollectFigures(TQEngineFigures& out) {
    if (m_device != nullptr) {
        // What the frame has drawn so far: the engine's batch and the device's
        // stream are handed over first, as the scene's end would.
        if (m_sceneOpen) {
            FlushBatch();
            m_device->Flush();
        }
        platform::gfx::FrameStats stats =
            m_sceneOpen ? m_device->CurrentFrameStats() : m_device->LastFrameStats();
        out.drawCalls = stats.drawCalls;
        out.stateChanges = stats.stateChanges;
        out.primitives = stats.primitives;
        out.atlasPages = m_device->AtlasPages();
        out.atlasBytes = m_device->AtlasBytes();
    }
    out.textures = static_cast<uint32_t>(m_textures.size());
    for (const auto& [name, texture] : m_textures) {
        const platform::gfx::Texture* surface = texture != nullptr ? texture->GetHandle() : nullptr;
        if (surface == nullptr || surface->OnAtlasPage())
            continue;
        uint64_t level0 =
            platform::gfx::IsCompressed(surface->Format())
                ? platform::gfx::CompressedLevelSize(surface->Format(), surface->Width(), surface->Height())
                : static_cast<uint64_t>(surface->Width()) * surface->Height() * 4u;
        // A mip chain adds a third.
        out.textureBytes += surface->Levels() > 1 ? level0 + level0 / 3 : level0;
    }
    out.guiElements = tessel::ObjectRegistry::CountOf(IGUIElement::kRegistryType);
    out.sceneNodes = tessel::ObjectRegistry::CountOf(ISceneNode::kRegistryType);
    out.sounds = tessel::ObjectRegistry::CountOf("Sound");
}

namespace tessel {

bool GetEngineFigures(TQEngineFigures& out) {
    out = TQEngineFigures{};
    CTQEngineImpl* engine = CTQEngineImpl::Instance();
    if (engine == nullptr)
        return false;
    engine->CollectFigures(out);
    return true;
}

} // namespace tessel
