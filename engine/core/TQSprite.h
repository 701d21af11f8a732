#pragma once

#include "tessel/Export.h"
#include "tessel/core/ISprite.h"

struct lua_State;
typedef int (*lua_CFunction)(lua_State* L);

// The engine's sprite. Entered in the live-object registry as "Sprite" while it
// lives, so a script handle that names it can be checked.
class TQ_API CTQSprite final : public ISprite {
public:
    // A sprite on `texture` (one reference taken; null for none). The source
    // rectangle is the texture's whole image unless `rect` is given and not empty.
    explicit CTQSprite(ITexture* texture, const CTQRect* rect = nullptr);

    // ---- ISprite ----
    const TQQuad* GetQuad() override { return &m_quad; }
    const CTQRect& GetClipRect() override { return m_rect; }
    ITexture* GetTexture() override { return m_texture; }
    void SetTexture(ITexture* texture, const CTQRect* rect) override;
    void SetTexture(ITexture* texture) override;
    void SetClipRect(float x, float y, float w, float h) override;
    void SetColor(const CTQColor& color, int index) override;
    unsigned GetColor(int index) override;
    void SetZ(float z, int index) override;
    void SetBlendMode(int blend) override;
    bool ToScriptHandler(lua_State* L) override;

    // Texture coordinates from the source rectangle and the texture's allocated
    // size, and the quad's texture; nothing without a texture.
    void CreateSprite();

    // The "TQSprite" table.
    static void RegisterFunctions(lua_State* L);
    static int Sprite_SetTexture(lua_State* L);
    static int Sprite_SetClipRect(lua_State* L);
    static int Sprite_SetColor(lua_State* L);
    static int Sprite_SetZBuffer(lua_State* L);
    static int Sprite_SetBlendMode(lua_State* L);
    static const char* const s_pszName[5];
    static const lua_CFunction s_pFunc[5];

private:
    ~CTQSprite() override;
    void Replace(ITexture* texture);

    CTQRect m_rect;
    TQQuad m_quad{};
    ITexture* m_texture = nullptr;
};
