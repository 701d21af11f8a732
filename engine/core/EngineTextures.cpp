#include <algorithm>
#include <cmath>

#include "core/TQEngineImpl.h"
#include "core/TQTexture.h"

// Textures: the registry of named textures, loading from the packages or the
// disk, created textures, and drawing textures as quads.

namespace {

// Pi / 180, needed by TextureRenderRotate alone; the other rotating calls take radians.
constexpr float kRadiansPerDegree = 0.017453292f;

// The four corners (x, y pairs, clockwise from the top-left) of a w × h
// rectangle whose top-left corner is `origin` + (ox, oy), rotated by `angle`
// about `pivot`.
void RotatedCorners(float pivotX, float pivotY, float ox, float oy, float w, float h, float angle,
                    float corners[8]) {
    // With y growing downwards a positive angle turns clockwise: at a quarter turn the offset (w,
    // 0) lands at (0, w), straight below the pivot.
    const float c = std::cos(angle), s = std::sin(angle);
    const float u[4] = {ox, ox + w, ox + w, ox};
    const float v[4] = {oy, oy, oy + h, oy + h};
    for (int i = 0; i < 4; ++i) {
        corners[2 * i] = pivotX + u[i] * c - v[i] * s;
        corners[2 * i + 1] = pivotY + u[i] * s + v[i] * c;
    }
}

// Keeps the corner order of RotatedCorners, so DrawTextureQuad can take either result. The edges
// are not sorted: x1 greater than x2 mirrors the image.
void RectCorners(float x1, float y1, float x2, float y2, float corners[8]) {
    const float c[8] = {x1, y1, x2, y1, x2, y2, x1, y2};
    std::copy(c, c + 8, corners);
}

} // namespace

// ---- the registry --------------------------------------------------------------------------

ITexture* CTQEngineImpl::TextureCreate(int width, int height) {
    if (m_device == nullptr)
        return nullptr;
    // No key is set and no map entry is made here, so the caller has to keep the pointer.
    return CTQTexture::CreateBlank(*m_device, u"Temp", width, height);
}

ITexture* CTQEngineImpl::TextureLoad(const char16_t* name, bool mipmap) {
    if (name == nullptr)
        return nullptr;
    // A known name returns the shared object without adding a reference, and mipmap has no effect
    // on it. This works even without a device.
    if (ITexture* found = TextureFind(name))
        return found;
    if (m_device == nullptr)
        return nullptr;
    // The packages first; their bytes stay in the package's cache.
    void* data = nullptr;
    unsigned size = 0;
    CTQTexture* texture = nullptr;
    // A package hit settles the source: if no texture can be made from those bytes, the disk is
    // not tried.
    if (PacketLoadFile(name, &data, &size)) {
        texture = CTQTexture::CreateFromFile(*m_device, name, data, size, mipmap);
    } else if ((data = LoadDiskFile(name, &size)) != nullptr) {
        texture = CTQTexture::CreateFromFile(*m_device, name, data, size, mipmap);
        // The disk buffer belongs to this call and is released whether or not creation succeeded.
        FreeDiskFile(data);
    }
    if (texture == nullptr)
        return nullptr;
    // The key leads OnTextureDestroyed back to the map entry. No extra reference is taken;
    // TextureFree or TextureAllFree later drops the one the registry holds.
    texture->SetRegistryKey(name);
    m_textures[name] = texture;
    return texture;
}

ITexture* CTQEngineImpl::TextureLoadMemory(const char16_t* name, const void* data, unsigned size,
                                           bool mipmap) {
    if (name == nullptr)
        return nullptr;
    // A registered name wins over the supplied bytes, even when data is null.
    if (ITexture* found = TextureFind(name))
        return found;
    if (m_device == nullptr || data == nullptr)
        return nullptr;
    // The bytes remain the caller's; nothing here frees them.
    CTQTexture* texture = CTQTexture::CreateFromFile(*m_device, name, data, size, mipmap);
    if (texture == nullptr)
        return nullptr;
    texture->SetRegistryKey(name);
    m_textures[name] = texture;
    return texture;
}

ITexture* CTQEngineImpl::TextureFind(const char16_t* name) {
    if (name == nullptr)
        return nullptr;
    auto it = m_textures.find(name);
    return it != m_textures.end() ? it->second : nullptr;
}

void CTQEngineImpl::TextureFree(const char16_t* name) {
    if (name == nullptr)
        return;
    auto it = m_textures.find(name);
    if (it == m_textures.end())
        return;
    CTQTexture* texture = it->second;
    // The entry and the registry mark go before Drop, because Drop may destroy the texture, and
    // OnTextureDestroyed should then find nothing left to erase.
    m_textures.erase(it);
    texture->LeaveRegistry();
    texture->Drop();
}

// Forgets the name without dropping the reference, so the texture stays alive for whoever holds it
// and the name can be loaded afresh.
void CTQEngineImpl::TextureRemove(const char16_t* name) {
    if (name == nullptr)
        return;
    auto it = m_textures.find(name);
    if (it == m_textures.end())
        return;
    it->second->LeaveRegistry();
    m_textures.erase(it);
}

void CTQEngineImpl::ForgetTexture(ITexture* texture) {
    ForgetRegistryEntry(m_textures, static_cast<CTQTexture*>(texture));
}

void CTQEngineImpl::TextureAllFree() {
    // Each texture loses the registry's reference. One still held elsewhere (a
    // sprite, a GUI element, a script) lives on until its holder lets go, rather
    // than leaving the holder with a destroyed object.
    std::map<std::u16string, CTQTexture*> textures;
    // The swap empties m_textures before the first Drop, so a destruction during the loop cannot
    // erase from the map being walked.
    textures.swap(m_textures);
    for (auto& entry : textures) {
        entry.second->LeaveRegistry();
        entry.second->Drop();
    }
}

// The texture must still be intact here: its handle and key are read, and the flush may draw with
// it.
void CTQEngineImpl::OnTextureDestroyed(CTQTexture* texture) {
    const platform::gfx::Texture* handle = texture->GetHandle();
    // Without the null test, a texture with no handle would match an empty batch.
    if (handle != nullptr && handle == m_batchTexture) {
        // The queued primitive was meant to be drawn with this texture: draw it now.
        FlushBatch();
        m_batchTexture = nullptr;
    }
    const std::u16string& key = texture->GetRegistryKey();
    if (texture->InRegistry()) {
        auto it = m_textures.find(key);
        // The name may have been registered again since, so the entry is erased only if it still
        // points to this texture.
        if (it != m_textures.end() && it->second == texture)
            m_textures.erase(it);
    }
    // A render target whose texture was released too often goes with it.
    for (auto it = m_targets.begin(); it != m_targets.end(); ++it) {
        if ((*it)->texture != texture)
            continue;
        TQRenderTarget* target = *it;
        target->texture = nullptr;
        m_targets.erase(it);
        // When the target is the current one, queued primitives are flushed into it before the
        // device switches back to the screen with its own depth test and projection.
        if (m_target == target) {
            FlushBatch();
            m_device->SetRenderTarget(nullptr);
            m_device->SetDepthTest(m_zbuffer);
            SetScreenProjection(m_width, m_height);
            m_target = nullptr;
        }
        delete target;
        // The erase has invalidated the iterator, so the loop must end here.
        break;
    }
}

// ---- drawing ---------------------------------------------------------------------------------

bool CTQEngineImpl::DrawTextureQuad(ITexture* tex, const float corners[8], float sx, float sy, float sw,
                                    float sh, float z, unsigned color) {
    if (tex == nullptr)
        return false;
    // Texture coordinates count against the allocated size.
    const CTQSize* size = tex->GetTextureSize();
    // A size of zero falls back to 1 to avoid dividing by zero.
    float tw = size->width > 0.0f ? size->width : 1.0f;
    float th = size->height > 0.0f ? size->height : 1.0f;
    // For example, sx = 32 and sw = 64 on a texture 256 wide give u0 = 0.125 and u1 = 0.375.
    float u0 = sx / tw, v0 = sy / th, u1 = (sx + sw) / tw, v1 = (sy + sh) / th;
    TQQuad quad;
    // Corners pair with texture coordinates by position, so the first corner shows the top-left of
    // the source rectangle.
    quad.v[0] = TQVertex{corners[0], corners[1], z, color, u0, v0};
    quad.v[1] = TQVertex{corners[2], corners[3], z, color, u1, v0};
    quad.v[2] = TQVertex{corners[4], corners[5], z, color, u1, v1};
    quad.v[3] = TQVertex{corners[6], corners[7], z, color, u0, v1};
    quad.tex = tex;
    quad.blend = BLEND_DEFAULT;
    RenderQuad(&quad);
    return true;
}

bool CTQEngineImpl::TextureRenderClip(ITexture* tex, float x, float y, float w, float h, float sx, float sy,
                                      float sw, float sh, float rot, float z, unsigned color) {
    if (tex == nullptr)
        return false;
    float corners[8];
    // rot is in radians and turns the quad about its top-left corner (x, y).
    if (rot != 0.0f)
        RotatedCorners(x, y, 0.0f, 0.0f, sw, sh, rot, corners);
    else
        RectCorners(x, y, x + w, y + h, corners);
    return DrawTextureQuad(tex, corners, sx, sy, sw, sh, z, color);
}

bool CTQEngineImpl::TextureRender(ITexture* tex, float x, float y, float z, unsigned color) {
    if (tex == nullptr)
        return false;
    // GetSize is the drawn image's size, which may be smaller than the allocated one: 100 of 128
    // gives u1 = 0.78125, leaving the rest out.
    const CTQSize* size = tex->GetSize();
    float corners[8];
    RectCorners(x, y, x + size->width, y + size->height, corners);
    return DrawTextureQuad(tex, corners, 0.0f, 0.0f, size->width, size->height, z, color);
}

bool CTQEngineImpl::TextureRenderEx(ITexture* tex, float x, float y, float rot, float hscale, float vscale,
                                    float z, unsigned color) {
    if (tex == nullptr)
        return false;
    // A vscale of zero means the same as hscale: 2 and 0 draw a 64 by 32 image at 128 by 64.
    if (vscale == 0.0f)
        vscale = hscale;
    const CTQSize* size = tex->GetSize();
    float corners[8];
    RotatedCorners(x, y, 0.0f, 0.0f, size->width * hscale, size->height * vscale, rot, corners);
    return DrawTextureQuad(tex, corners, 0.0f, 0.0f, size->width, size->height, z, color);
}

// The pivot (px, py) is measured on the scaled quad: for an image 32 wide at hscale 2, the middle
// is px = 32.
bool CTQEngineImpl::TextureRenderRotate(ITexture* tex, float px, float py, float x, float y, float degrees,
                                        float hscale, float vscale, float z, unsigned color) {
    if (tex == nullptr)
        return false;
    if (vscale == 0.0f)
        vscale = hscale;
    const CTQSize* size = tex->GetSize();
    float corners[8];
    // The top-left corner at (x, y), turned about (x + px, y + py).
    RotatedCorners(x + px, y + py, -px, -py, size->width * hscale, size->height * vscale,
                   degrees * kRadiansPerDegree, corners);
    return DrawTextureQuad(tex, corners, 0.0f, 0.0f, size->width, size->height, z, color);
}

bool CTQEngineImpl::TextureRenderStretch(ITexture* tex, float x1, float y1, float x2, float y2, float z,
                                         unsigned color) {
    if (tex == nullptr)
        return false;
    // The size only selects the whole image as source; the two given points alone set the drawn
    // area, so proportions may change.
    const CTQSize* size = tex->GetSize();
    float corners[8];
    RectCorners(x1, y1, x2, y2, corners);
    return DrawTextureQuad(tex, corners, 0.0f, 0.0f, size->width, size->height, z, color);
}

bool CTQEngineImpl::TextureRender4V(ITexture* tex, float x0, float y0, float x1, float y1, float x2, float y2,
                                    float x3, float y3, float sx, float sy, float sw, float sh, float z,
                                    unsigned color) {
    if (tex == nullptr)
        return false;
    // The points are used as given and should run clockwise from the one meant to show the
    // source's top-left.
    const float corners[8] = {x0, y0, x1, y1, x2, y2, x3, y3};
    return DrawTextureQuad(tex, corners, sx, sy, sw, sh, z, color);
}
