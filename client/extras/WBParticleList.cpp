// The main window's particle system list and the making of systems from
// definition files and textures.
#include "extras/WBParticle.h"

#include "platform/Text.h"
#include "tessel/core/ISprite.h"
#include "tessel/core/ITQEngine.h"
#include "tessel/foundation/TQRect.h"
#include "tessel/resources/TQScriptFile.h"

// ---------------------------------------------------------------------------
// The list

namespace {
CWBParticleManager* g_current = nullptr;
} // namespace

CWBParticleManager* CWBParticleManager::Current() {
    return g_current;
}

void CWBParticleManager::SetCurrent(CWBParticleManager* manager) {
    g_current = manager;
}

CWBParticleManager::~CWBParticleManager() {
    if (g_current == this)
        g_current = nullptr;
}

int CWBParticleManager::AddPS(const char* definitionFile, const char* textureName, const char* rectText) {
    CTQRect rect;
    CTQScriptFile::GetRect(rectText != nullptr ? rectText : "", rect);
    if (definitionFile == nullptr || textureName == nullptr || *definitionFile == 0 || *textureName == 0 ||
        m_engine == nullptr)
        return -1;
    platform::WString fileName = platform::AnsiToWide(definitionFile);
    platform::WString texture = platform::AnsiToWide(textureName);

    // The definition is read before the sprite is made, so a missing or short
    // file costs no texture.
    ParticleParams params;
    unsigned size = 0;
    void* data = m_engine->LoadDiskFile(fileName.c_str(), &size);
    if (data == nullptr)
        return -1;
    bool read = ReadParticleDefinition(data, size, params);
    m_engine->FreeDiskFile(data);
    if (!read)
        return -1;
    params.sprite =
        m_engine->SpriteLoad(texture.c_str(), rect.x1, rect.y1, rect.GetWidth(), rect.GetHeight());
    if (params.sprite == nullptr)
        return -1;
    // The engine makes a sprite even of a texture it could not load; such a
    // system would draw nothing but blank quads.
    if (params.sprite->GetTexture() == nullptr) {
        params.sprite->Drop();
        return -1;
    }
    return Add(std::make_unique<CWBParticleSystem>(params));
}

int CWBParticleManager::Add(std::unique_ptr<CWBParticleSystem> system) {
    int id = ++m_lastId;
    m_systems.emplace(id, std::move(system));
    return id;
}

CWBParticleSystem* CWBParticleManager::Find(int id) {
    auto it = m_systems.find(id);
    return it != m_systems.end() ? it->second.get() : nullptr;
}

void CWBParticleManager::UpdateAll(float dt) {
    for (auto it = m_systems.begin(); it != m_systems.end();) {
        it->second->Update(dt);
        if (it->second->IsDead())
            it = m_systems.erase(it);
        else
            ++it;
    }
}

void CWBParticleManager::RenderAll() {
    if (m_engine == nullptr)
        return;
    for (auto& [id, system] : m_systems)
        system->Render(*m_engine);
}
