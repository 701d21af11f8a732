#include "core/TQEngineImpl.h"

#include <lua.hpp>

// Textures, sprites and animations. The registries and loaders are built with
// the texture, sprite and animation classes; until then every creation fails
// (null) and every drawing call reports failure.

IAnimation* CTQEngineImpl::AnimationCreate(const char16_t*, int, const char16_t*, int, int, float, bool) {
    return nullptr;
}
IAnimation* CTQEngineImpl::AnimationCreateGIF(const char16_t*) {
    return nullptr;
}
IAnimation* CTQEngineImpl::AnimationCreateScript(const char16_t*, const void*, unsigned) {
    return nullptr;
}
void CTQEngineImpl::AnimationAllFree() {}
ITexture* CTQEngineImpl::TextureCreate(int, int) {
    return nullptr;
}
ITexture* CTQEngineImpl::TextureLoad(const char16_t*, bool) {
    return nullptr;
}
ITexture* CTQEngineImpl::TextureLoadMemory(const char16_t*, const void*, unsigned, bool) {
    return nullptr;
}
ITexture* CTQEngineImpl::TextureFind(const char16_t*) {
    return nullptr;
}
void CTQEngineImpl::TextureFree(const char16_t*) {}
void CTQEngineImpl::TextureRemove(const char16_t*) {}
void CTQEngineImpl::TextureAllFree() {}
bool CTQEngineImpl::TextureRenderClip(ITexture*, float, float, float, float, float, float, float, float,
                                      float, float, unsigned) {
    return false;
}
bool CTQEngineImpl::TextureRender(ITexture*, float, float, float, unsigned) {
    return false;
}
bool CTQEngineImpl::TextureRenderEx(ITexture*, float, float, float, float, float, float, unsigned) {
    return false;
}
bool CTQEngineImpl::TextureRenderRotate(ITexture*, float, float, float, float, float, float, float, float,
                                        unsigned) {
    return false;
}
bool CTQEngineImpl::TextureRenderStretch(ITexture*, float, float, float, float, float, unsigned) {
    return false;
}
bool CTQEngineImpl::TextureRender4V(ITexture*, float, float, float, float, float, float, float, float, float,
                                    float, float, float, float, unsigned) {
    return false;
}
ISprite* CTQEngineImpl::SpriteCreate(ITexture*, float, float, float, float) {
    return nullptr;
}
ISprite* CTQEngineImpl::SpriteLoad(const char16_t*, float, float, float, float) {
    return nullptr;
}
bool CTQEngineImpl::SpriteRender(ISprite*, float, float) {
    return false;
}
bool CTQEngineImpl::SpriteRenderEx(ISprite*, float, float, float, float, float) {
    return false;
}
bool CTQEngineImpl::SpriteRenderStretch(ISprite*, float, float, float, float) {
    return false;
}
bool CTQEngineImpl::SpriteRender4V(ISprite*, float, float, float, float, float, float, float, float) {
    return false;
}

// Registers the engine's Lua tables into a state. The standard Lua libraries are
// opened here too: scripts of the hall expect them in every state the engine
// serves. The engine's own tables ("TQEngine", "TQSprite", "TQAnim") and those of
// the GUI, scene and sound subsystems are added with their subsystems.
void CTQEngineImpl::RegisterScript(lua_State* L) {
    if (L != nullptr)
        luaL_openlibs(L);
}
