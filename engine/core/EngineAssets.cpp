#include <lua.hpp>

#include <cmath>

#include "core/LuaScript.h"
#include "core/TQEngineImpl.h"
#include "core/TQSprite.h"
#include "tessel/core/ITexture.h"
#include "tessel/core/LuaHost.h"
#include "tessel/gui/IGUIElement.h"
#include "tessel/gui/IGUIEnvironment.h"
#include "tessel/resources/LuaLibraries.h"
#include "tessel/scene/ISceneManager.h"
#include "tessel/sound/ISoundManager.h"

// Sprites: creation and the four ways of drawing one. Each drawing operation
// copies the sprite's quad (colours, depth, texture coordinates, texture, blend),
// puts in the four positions and hands the copy to RenderQuad.

namespace {

bool DrawSpriteAt(CTQEngineImpl& engine, ISprite* sprite, const float corners[8]) {
    // A sprite without a texture (its image could not be loaded) draws nothing.
    if (sprite == nullptr || sprite->GetTexture() == nullptr)
        return false;
    TQQuad quad = *sprite->GetQuad();
    for (int i = 0; i < 4; ++i) {
        quad.v[i].x = corners[2 * i];
        quad.v[i].y = corners[2 * i + 1];
    }
    engine.RenderQuad(&quad);
    return true;
}

} // namespace

ISprite* CTQEngineImpl::SpriteCreate(ITexture* tex, float x, float y, float w, float h) {
    CTQRect rect(x, y, x + w, y + h);
    return new CTQSprite(tex, &rect);
}

ISprite* CTQEngineImpl::SpriteLoad(const char16_t* textureName, float x, float y, float w, float h) {
    // A texture that cannot be loaded leaves the sprite without one: it draws nothing.
    return SpriteCreate(TextureLoad(textureName, false), x, y, w, h);
}

bool CTQEngineImpl::SpriteRender(ISprite* sprite, float x, float y) {
    if (sprite == nullptr)
        return false;
    const CTQRect& r = sprite->GetClipRect();
    const float w = r.GetWidth(), h = r.GetHeight();
    const float corners[8] = {x, y, x + w, y, x + w, y + h, x, y + h};
    return DrawSpriteAt(*this, sprite, corners);
}

bool CTQEngineImpl::SpriteRenderEx(ISprite* sprite, float x, float y, float rot, float hscale, float vscale) {
    if (sprite == nullptr)
        return false;
    if (vscale == 0.0f)
        vscale = hscale;
    const CTQRect& r = sprite->GetClipRect();
    const float w = r.GetWidth() * hscale, h = r.GetHeight() * vscale;
    // Turned by rot about the top-left corner (x, y).
    const float c = std::cos(rot), s = std::sin(rot);
    const float u[4] = {0.0f, w, w, 0.0f}, v[4] = {0.0f, 0.0f, h, h};
    float corners[8];
    for (int i = 0; i < 4; ++i) {
        corners[2 * i] = x + u[i] * c - v[i] * s;
        corners[2 * i + 1] = y + u[i] * s + v[i] * c;
    }
    return DrawSpriteAt(*this, sprite, corners);
}

bool CTQEngineImpl::SpriteRenderStretch(ISprite* sprite, float x1, float y1, float x2, float y2) {
    const float corners[8] = {x1, y1, x2, y1, x2, y2, x1, y2};
    return DrawSpriteAt(*this, sprite, corners);
}

bool CTQEngineImpl::SpriteRender4V(ISprite* sprite, float x0, float y0, float x1, float y1, float x2,
                                   float y2, float x3, float y3) {
    const float corners[8] = {x0, y0, x1, y1, x2, y2, x3, y3};
    return DrawSpriteAt(*this, sprite, corners);
}

// Registers the engine's Lua tables into a state: "TQEngine", "TQSprite" and
// "TQAnim"; the GUI and scene subsystems add theirs when they exist, and the
// sound manager its "TQSound" last when there is one. The
// standard Lua libraries are opened here too: scripts of the hall expect them in
// every state the engine serves.
void CTQEngineImpl::RegisterScript(lua_State* L) {
    if (L == nullptr)
        return;
    tessel::OpenLuaLibraries(L);
    tessel::lua::GuardFinalizers(L);
    tessel::lua::RegisterEngineTable(L, this);
    CTQSprite::RegisterFunctions(L);
    tessel::lua::RegisterAnimationTable(L);
    if (m_sound != nullptr)
        m_sound->RegisterScript(L);
    if (m_scene != nullptr)
        m_scene->RegisterScript(L);
    // The GUI's tables, by its root (which also names itself TQGUI_Handler).
    if (m_gui != nullptr)
        m_gui->GetRootGUIElement()->RegisterScriptHandler(L);
}
