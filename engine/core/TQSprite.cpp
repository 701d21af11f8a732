/*
 * Keeps a textured quad in step with a source rectangle and offers it to Lua scripts. Changes of
 * texture or rectangle reach the quad through CreateSprite, except that the one-argument
 * SetTexture clears the quad's texture itself when given null. Colour, depth and blend mode are
 * written straight into the quad. One counted texture reference is held, swapped by Replace and
 * dropped by the destructor. The script functions resolve a handle to an ISprite and then call its
 * virtual methods.
 */
#include "core/TQSprite.h"

#include <lua.hpp>

#include "core/LuaScript.h"
#include "tessel/core/ITexture.h"
#include "tessel/core/LuaHost.h"
#include "tessel/core/ObjectRegistry.h"
#include "tessel/resources/TQScriptFile.h"

namespace {
constexpr const char* kSpriteType = "Sprite";
constexpr unsigned kWhite = 0xFFFFFFFFu;
} // namespace

CTQSprite::CTQSprite(ITexture* texture, const CTQRect* rect) {
    SetTypeName(u"Sprite");
    for (TQVertex& v : m_quad.v)
        v = TQVertex{0.0f, 0.0f, 0.0f, kWhite, 0.0f, 0.0f};
    m_quad.blend = BLEND_DEFAULT;
    m_texture = texture;
    if (m_texture != nullptr) {
        m_texture->Grab();
        const CTQSize* size = m_texture->GetSize();
        m_rect = CTQRect(0.0f, 0.0f, size->width, size->height);
    }
    // An empty rectangle counts as none here and leaves the whole image selected. The two-argument
    // SetTexture makes no such test.
    if (rect != nullptr && !rect->IsEmpty())
        m_rect = *rect;
    CreateSprite();
    // Add, Remove and ToScriptHandler all pass the address of the ISprite base, so the address in
    // a script's table is the one the registry was given. Registration comes last, when the quad
    // is complete.
    tessel::ObjectRegistry::Add(static_cast<ISprite*>(this), kSpriteType);
}

CTQSprite::~CTQSprite() {
    // The entry goes first, so the registry no longer lists this sprite when dropping the
    // reference may destroy the texture.
    tessel::ObjectRegistry::Remove(static_cast<ISprite*>(this));
    if (m_texture != nullptr)
        m_texture->Drop();
}

// Divides the rectangle's edges by the allocated texture size, not the image size. A 100 x 50
// image in a 128 x 64 texture ends at u1 = 100 / 128 = 0.78125 and v1 = 50 / 64 = 0.78125, which
// keeps the padding out of the quad. Without a texture the old coordinates stay.
void CTQSprite::CreateSprite() {
    m_quad.tex = m_texture;
    if (m_texture == nullptr)
        return;
    const CTQSize* size = m_texture->GetTextureSize();
    // A side of zero is replaced by 1 so that the division below stays finite.
    const float tw = size->width > 0.0f ? size->width : 1.0f;
    const float th = size->height > 0.0f ? size->height : 1.0f;
    const float u0 = m_rect.x1 / tw, v0 = m_rect.y1 / th, u1 = m_rect.x2 / tw, v1 = m_rect.y2 / th;
    m_quad.v[0].tx = u0;
    m_quad.v[0].ty = v0;
    m_quad.v[1].tx = u1;
    m_quad.v[1].ty = v0;
    m_quad.v[2].tx = u1;
    m_quad.v[2].ty = v1;
    m_quad.v[3].tx = u0;
    m_quad.v[3].ty = v1;
}

// The new texture is taken before the old one is let go, so that setting the
// texture a sprite already has cannot destroy it on the way.
void CTQSprite::Replace(ITexture* texture) {
    if (texture != nullptr)
        texture->Grab();
    if (m_texture != nullptr)
        m_texture->Drop();
    m_texture = texture;
}

void CTQSprite::SetTexture(ITexture* texture, const CTQRect* rect) {
    Replace(texture);
    // A null rectangle keeps the current one, whatever the size of the new texture. GetClipRect
    // hands out a reference to m_rect, so a caller can pass that very object back, and then there
    // is nothing to copy.
    if (rect != nullptr && rect != &m_rect) {
        m_rect = *rect;
        m_rect.clean = rect->clean;
    }
    CreateSprite();
}

// Selects the new texture's whole image, dropping any earlier clip. With null the rectangle and
// coordinates stay and only the quad's texture is cleared.
void CTQSprite::SetTexture(ITexture* texture) {
    Replace(texture);
    if (texture == nullptr) {
        m_quad.tex = nullptr;
        return;
    }
    const CTQSize* size = texture->GetSize();
    m_rect = CTQRect(0.0f, 0.0f, size->width, size->height);
    CreateSprite();
}

// Turns a position and size into two corners: 10, 20, 30, 40 becomes (10, 20) to (40, 60).
void CTQSprite::SetClipRect(float x, float y, float w, float h) {
    m_rect = CTQRect(x, y, x + w, y + h);
    CreateSprite();
}

// An index from 0 to 3 sets one corner and any other value sets all four; the script functions
// pass 4 for that. SetZ follows the same rule.
void CTQSprite::SetColor(const CTQColor& color, int index) {
    const unsigned packed = color.GetHWColor();
    if (index >= 0 && index < 4) {
        m_quad.v[index].col = packed;
        return;
    }
    for (TQVertex& v : m_quad.v)
        v.col = packed;
}

// The 0 for an index out of range looks the same as a stored colour of 0.
unsigned CTQSprite::GetColor(int index) {
    return index >= 0 && index < 4 ? m_quad.v[index].col : 0;
}

void CTQSprite::SetZ(float z, int index) {
    if (index >= 0 && index < 4) {
        m_quad.v[index].z = z;
        return;
    }
    for (TQVertex& v : m_quad.v)
        v.z = z;
}

void CTQSprite::SetBlendMode(int blend) {
    m_quad.blend = blend;
}

bool CTQSprite::ToScriptHandler(lua_State* L) {
    if (L == nullptr)
        return false;
    tessel::lua::PushPointerTable(L, static_cast<ISprite*>(this));
    return true;
}

// ---- the "TQSprite" table ----------------------------------------------------------------------
// Each function takes the sprite handle first; a handle that names no live
// sprite does nothing.

int CTQSprite::Sprite_SetTexture(lua_State* L) {
    tessel::lua::Args args(L, 2);
    ISprite* sprite = args.Sprite(0);
    if (sprite == nullptr)
        return 0;
    // No texture argument takes the texture away; one that names no live
    // texture (stale or forged) leaves the sprite as it is.
    ITexture* texture = args.Texture(1);
    if (texture == nullptr && args.Present(1))
        return 0;
    // This overload resets the source rectangle, so a script that wants part of the image has to
    // call SetClipRect after SetTexture.
    sprite->SetTexture(texture);
    return 0;
}

int CTQSprite::Sprite_SetClipRect(lua_State* L) {
    tessel::lua::Args args(L, 5);
    if (ISprite* sprite = args.Sprite(0))
        sprite->SetClipRect(args.Float(1), args.Float(2), args.Float(3), args.Float(4));
    return 0;
}

int CTQSprite::Sprite_SetColor(lua_State* L) {
    tessel::lua::Args args(L, 2);
    ISprite* sprite = args.Sprite(0);
    const char* text = args.Text(1);
    if (sprite == nullptr || text == nullptr)
        return 0;
    CTQColor color;
    CTQScriptFile::GetColor(text, color);
    sprite->SetColor(color, 4);
    return 0;
}

int CTQSprite::Sprite_SetZBuffer(lua_State* L) {
    tessel::lua::Args args(L, 2);
    if (ISprite* sprite = args.Sprite(0))
        sprite->SetZ(args.Float(1), 4);
    return 0;
}

int CTQSprite::Sprite_SetBlendMode(lua_State* L) {
    tessel::lua::Args args(L, 2);
    if (ISprite* sprite = args.Sprite(0))
        sprite->SetBlendMode(args.Int(1));
    return 0;
}

// Names and functions are paired by index. A new entry goes at the same place in both arrays, and
// the array sizes and the loop in RegisterFunctions must grow with it.
const char* const CTQSprite::s_pszName[5] = {"SetTexture", "SetClipRect", "SetColor", "SetZBuffer",
                                             "SetBlendMode"};
const lua_CFunction CTQSprite::s_pFunc[5] = {&Sprite_SetTexture, &Sprite_SetClipRect, &Sprite_SetColor,
                                             &Sprite_SetZBuffer, &Sprite_SetBlendMode};

void CTQSprite::RegisterFunctions(lua_State* L) {
    if (L == nullptr)
        return;
    lua_createtable(L, 0, 5);
    for (int i = 0; i < 5; ++i) {
        lua_pushstring(L, s_pszName[i]);
        tessel::lua::PushHostFunction(L, s_pFunc[i]);
        // The key and the function lie above the table, which is therefore at -3. The call pops
        // both, so the table is on top again for the next round and for lua_setglobal.
        lua_rawset(L, -3);
    }
    lua_setglobal(L, "TQSprite");
}
