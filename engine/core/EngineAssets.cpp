#include "core/TQEngineImpl.h"

#include <lua.hpp>

// Sprites and animations. They are built with the sprite and animation
// classes; until then every creation fails (null) and every drawing call reports
// failure. Textures live in EngineTextures.cpp.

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
