#pragma once

#include "tessel/Export.h"
#include "tessel/core/IReferenceCounted.h"
#include "tessel/core/TQGraphics.h"
#include "tessel/foundation/TQColor.h"
#include "tessel/foundation/TQRect.h"

struct lua_State;
class ITexture;

// A reusable quad: a rectangle of a texture's image (the clip rectangle, in
// image pixels) with per-vertex colours and depth and a blend mode. The engine
// draws it anywhere, scaled, turned, stretched or onto four free corners; the
// sprite holds one reference on its texture.
//
// The order of the operations is the interface's slot order.
class TQ_API ISprite : public virtual IReferenceCounted {
public:
    virtual const TQQuad* GetQuad() = 0;      // 0
    virtual const CTQRect& GetClipRect() = 0; // 1: the source rectangle
    virtual ITexture* GetTexture() = 0;       // 2
    // 3: another texture; a given rectangle (other than the sprite's own)
    // becomes the source rectangle, clean flag included.
    virtual void SetTexture(ITexture* texture, const CTQRect* rect) = 0;
    // 4: another texture, its whole image the source; null only lets go of the old.
    virtual void SetTexture(ITexture* texture) = 0;
    virtual void SetClipRect(float x, float y, float w, float h) = 0; // 5
    // 6: the colour of vertex 0..3, or of all four for any other index.
    virtual void SetColor(const CTQColor& color, int index) = 0;
    virtual unsigned GetColor(int index) = 0;       // 7: 0 for an index outside 0..3
    virtual void SetZ(float z, int index) = 0;      // 8: as SetColor
    virtual void SetBlendMode(int blend) = 0;       // 9
    virtual bool ToScriptHandler(lua_State* L) = 0; // 10: {Pointer = address}

protected:
    ~ISprite() override = default;
};
