#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/RegistryEntry.h"
#include "platform/Gfx.h"
#include "tessel/core/ITexture.h"

// The engine's texture: a device texture with its name, image size and texture
// size. Entered in the live-object registry as "Texture" while it lives, so a
// script handle that names it can be checked.
class CTQTexture final : public ITexture, public CRegistryEntry {
public:
    // budgetBytes: what the texture took of the textures' budget
    // (CTextureBudget), given back when it goes.
    CTQTexture(const char16_t* name, std::unique_ptr<platform::gfx::Texture> texture,
               const CTQSize& imageSize, uint64_t budgetBytes = 0);

    // A texture from an image file held in memory (BMP, PNG, JPEG, TGA, DDS).
    // DDS files keep their format where the device can draw it; other images
    // become A8R8G8B8 textures rounded up to powers of two, the padding
    // transparent black. Null when nothing can be made of the bytes.
    static CTQTexture* CreateFromFile(platform::gfx::Device& device, const char16_t* name, const void* data,
                                      size_t size, bool mipmap);
    // An empty (transparent black) A8R8G8B8 texture of exactly width × height.
    static CTQTexture* CreateBlank(platform::gfx::Device& device, const char16_t* name, int width,
                                   int height);

    const std::u16string& GetName() const { return m_name; }

    // ---- ITexture ----
    const CTQSize* GetSize() override { return &m_size; }
    const CTQSize* GetTextureSize() override { return &m_textureSize; }
    const void* Reserved2() override { return &m_size; }
    void SetName(const char16_t* name) override;
    platform::gfx::Texture* GetHandle() override { return m_texture.get(); }
    unsigned* Lock(bool readOnly, int x, int y, int w, int h) override;
    void Unlock() override;
    bool StretchRect(int x, int y, int w, int h, ITexture* src, int sx, int sy, int sw, int sh) override;
    bool StretchFrom(int x, int y, int w, int h, ITexture* src, int sx, int sy) override;
    bool SetRows(int pixelsPerRow, int rows, const unsigned* data) override;
    bool CopyRect(int x, int y, ITexture* src, int sx, int sy, int pixelsPerRow, int rows) override;
    bool CopyFrom(int x, int y, ITexture* src) override;
    bool ToScriptHandler(lua_State* L) override;
    unsigned GetPixel(int col, int row) override;
    bool SetColorKey(unsigned colour) override;

private:
    ~CTQTexture() override;
    int Width() const; // texture size in pixels
    int Height() const;

    std::u16string m_name;
    CTQSize m_size;
    CTQSize m_textureSize;
    std::unique_ptr<platform::gfx::Texture> m_texture;
    uint64_t m_budgetBytes;
};

// A render target: a texture the engine can draw into, with an optional 16-bit
// depth buffer. The target owns one reference of its texture.
struct TQRenderTarget {
    int width = 0; // the texture's actual size
    int height = 0;
    bool depth = false;
    CTQTexture* texture = nullptr;
};
