#pragma once

#include "tessel/core/IReferenceCounted.h"
#include "tessel/foundation/TQSize.h"

struct lua_State;
namespace platform::gfx {
class Texture;
}

// A texture of the engine: an image on the graphics device, drawn by the
// engine's texture operations and by sprites. The image size is what was loaded
// (or asked for); the texture size is what the device allocated, which may be
// larger (loaded images are rounded up to powers of two). Texture coordinates
// count against the texture size, geometry against the image size.
//
// The order of the operations is the interface's slot order.
class ITexture : public virtual IReferenceCounted {
public:
    virtual const CTQSize* GetSize() = 0;            // 0: image size
    virtual const CTQSize* GetTextureSize() = 0;     // 1: allocated size
    virtual const void* Reserved2() = 0;             // 2: no use; the image size's address
    virtual void SetName(const char16_t* name) = 0;  // 3: null ignored; the registry key stays
    virtual platform::gfx::Texture* GetHandle() = 0; // 4: the device texture
    // 5: level 0's pixels (0xAARRGGBB) from (x, y), rows one texture row apart;
    // the rectangle when w and h are both non-zero, else everything. Null for
    // formats other than A8R8G8B8 and X8R8G8B8, and on failure.
    virtual unsigned* Lock(bool readOnly, int x, int y, int w, int h) = 0;
    virtual void Unlock() = 0; // 6
    // 7: scaled copy of the source rectangle onto the rectangle (nearest pixel).
    virtual bool StretchRect(int x, int y, int w, int h, ITexture* src, int sx, int sy, int sw, int sh) = 0;
    // 8: scaled copy of the whole source texture from (sx, sy).
    virtual bool StretchFrom(int x, int y, int w, int h, ITexture* src, int sx, int sy) = 0;
    // 9: rows of pixels from memory into the top-left corner; false for null data.
    virtual bool SetRows(int pixelsPerRow, int rows, const unsigned* data) = 0;
    // 10: a block of src from (sx, sy) to (x, y).
    virtual bool CopyRect(int x, int y, ITexture* src, int sx, int sy, int pixelsPerRow, int rows) = 0;
    // 11: as much of src as fits, to (x, y).
    virtual bool CopyFrom(int x, int y, ITexture* src) = 0;
    // 12: pushes the script handle table; false for a null state.
    virtual bool ToScriptHandler(lua_State* L) = 0;
    // 13: the pixel, 0 outside the image.
    virtual unsigned GetPixel(int col, int row) = 0;
    // 14: pixels whose colour (low 24 bits) equals the colour's become 0.
    virtual bool SetColorKey(unsigned colour) = 0;

protected:
    ~ITexture() override = default;
};
