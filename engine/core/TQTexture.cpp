/*
 * Builds device textures from image bytes or a requested size, and copies, stretches and reads
 * their pixels. Each creation path first reserves bytes of the shared budget, then makes the
 * device texture, and hands both to a CTQTexture whose destructor returns the bytes. An object
 * carries two sizes, the image's and the allocated texture's, which differ when a loaded image was
 * rounded up. Pixel work is bracketed by Lock and Unlock and steps from row to row by the
 * allocated width.
 */
#include "core/TQTexture.h"

#include <lua.hpp>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/TQEngineImpl.h"
#include "core/TextureBudget.h"
#include "platform/Image.h"
#include "platform/Text.h"
#include "tessel/core/ObjectRegistry.h"

using platform::gfx::Device;
using platform::gfx::Texture;
using platform::gfx::TextureFormat;

namespace {

constexpr const char* kTextureType = "Texture";

// Gives the smallest power of two not below v: 100 becomes 128, 128 stays 128, and zero or less
// becomes 1.
int RoundUpToPowerOfTwo(int v) {
    int p = 1;
    while (p < v)
        p <<= 1;
    return p;
}

bool IsPowerOfTwo(int v) {
    // Subtracting one and masking clears the lowest set bit, which leaves zero only if it was the
    // sole one: 64 & 63 is 0, but 96 & 95 is 64.
    return v > 0 && (v & (v - 1)) == 0;
}

// An image as a 32-bit texture. Loaded images are rounded up to powers of two as
// the platform's image loader always did, so scripts see the texture sizes they
// were written against; the padding is transparent black.
CTQTexture* FromPixels(Device& device, const char16_t* name, const uint32_t* pixels, int width, int height,
                       bool mipmap, TextureFormat format) {
    int tw = RoundUpToPowerOfTwo(width), th = RoundUpToPowerOfTwo(height);
    const int levels = mipmap ? platform::gfx::FullMipChain(tw, th) : 1;
    // The charge is for the rounded size, so a 100 x 50 image without mip levels costs 128 * 64 *
    // 4 = 32768 bytes. Every early return below lets the reservation's destructor give them back.
    CTextureBudget::Reservation budget(CTextureBudget::Bytes(tw, th, format, levels), tw, th);
    if (!budget)
        return nullptr;
    std::unique_ptr<Texture> texture = device.CreateTexture(tw, th, format, levels);
    if (texture == nullptr)
        return nullptr;
    uint32_t* dst = texture->Lock(false, 0, 0, 0, 0);
    if (dst == nullptr)
        return nullptr;
    // Rows are copied one at a time because they are tw pixels apart in the texture but width
    // apart in the image. The padding is not written here, so its contents are those the texture
    // was created with.
    for (int y = 0; y < height; ++y)
        std::memcpy(dst + static_cast<size_t>(y) * tw, pixels + static_cast<size_t>(y) * width,
                    static_cast<size_t>(width) * sizeof(uint32_t));
    texture->Unlock();
    // Keep disarms the reservation and passes the byte count on, so from here the CTQTexture
    // destructor is what returns it.
    return new CTQTexture(name, std::move(texture),
                          CTQSize(static_cast<float>(width), static_cast<float>(height)), budget.Keep());
}

// A DDS file in its own format: compressed levels as blocks, where the device
// draws them and the size needs no rounding; uncompressed files as A8R8G8B8 or
// X8R8G8B8.
CTQTexture* FromDdsFormat(Device& device, const char16_t* name, const platform::image::DdsImage& dds,
                          bool mipmap) {
    using platform::image::DdsFormat;
    // Needs at least one level in the list.
    const platform::image::DdsLevel& first = dds.levels.front();
    if (dds.format == DdsFormat::Argb32 || dds.format == DdsFormat::Xrgb32) {
        TextureFormat format =
            dds.format == DdsFormat::Argb32 ? TextureFormat::A8R8G8B8 : TextureFormat::X8R8G8B8;
        // Just the first level is handed on. With mipmap set, FromPixels allocates a full chain
        // for the rounded size, whatever levels the file had.
        return FromPixels(device, name, first.pixels.data(), dds.width, dds.height, mipmap, format);
    }
    // Blocks cannot be padded out to a larger size the way pixel rows are. The null sends
    // CreateFromFile on to decode the blocks to pixels, which FromPixels can round up.
    if (!IsPowerOfTwo(dds.width) || !IsPowerOfTwo(dds.height))
        return nullptr;
    TextureFormat format = dds.format == DdsFormat::Dxt1   ? TextureFormat::Dxt1
                           : dds.format == DdsFormat::Dxt3 ? TextureFormat::Dxt3
                                                           : TextureFormat::Dxt5;
    // The chain is as long as the file's own, since each level allocated here is filled from the
    // file's blocks.
    int levels = mipmap ? static_cast<int>(dds.levels.size()) : 1;
    CTextureBudget::Reservation budget(CTextureBudget::Bytes(dds.width, dds.height, format, levels),
                                       dds.width, dds.height);
    if (!budget)
        return nullptr;
    std::unique_ptr<Texture> texture = device.CreateTexture(dds.width, dds.height, format, levels);
    if (texture == nullptr)
        return nullptr;
    for (int i = 0; i < levels; ++i) {
        const std::vector<uint8_t>& blocks = dds.levels[static_cast<size_t>(i)].blocks;
        // On failure the half-filled texture and its reservation are both released by their
        // destructors.
        if (!texture->SetCompressedLevel(i, blocks.data(), blocks.size()))
            return nullptr;
    }
    return new CTQTexture(name, std::move(texture),
                          CTQSize(static_cast<float>(dds.width), static_cast<float>(dds.height)),
                          budget.Keep());
}

} // namespace

CTQTexture::CTQTexture(const char16_t* name, std::unique_ptr<Texture> texture, const CTQSize& imageSize,
                       uint64_t budgetBytes)
    : CRegistryEntry(static_cast<ITexture*>(this)), m_name(name != nullptr ? name : u""), m_size(imageSize),
      m_texture(std::move(texture)), m_budgetBytes(budgetBytes) {
    SetTypeName(u"Texture");
    // Reads the member and not the parameter, which was moved from in the initializer list. The
    // size is taken from the device texture, so it is the allocated one.
    if (m_texture != nullptr)
        m_textureSize =
            CTQSize(static_cast<float>(m_texture->Width()), static_cast<float>(m_texture->Height()));
    tessel::ObjectRegistry::Add(static_cast<ITexture*>(this), kTextureType);
}

// Members are destroyed after this body has run, so the device texture still exists while the
// engine draws what it holds for it.
CTQTexture::~CTQTexture() {
    CTextureBudget::Give(m_budgetBytes);
    tessel::ObjectRegistry::Remove(static_cast<ITexture*>(this));
    // A primitive the engine still holds for this texture is drawn first, and the
    // registry forgets the texture if it named it.
    if (CTQEngineImpl* engine = CTQEngineImpl::Instance())
        engine->OnTextureDestroyed(this);
}

// Makes up to two attempts for a DDS file and one for other formats. Null or empty data gives null
// before any format is examined.
CTQTexture* CTQTexture::CreateFromFile(Device& device, const char16_t* name, const void* data, size_t size,
                                       bool mipmap) {
    if (data == nullptr || size == 0)
        return nullptr;
    platform::image::Image image;
    if (platform::image::DetectFormat(data, size) == platform::image::Format::Dds) {
        // A DDS file is tried in its own format first, then as A8R8G8B8.
        platform::image::DdsImage dds;
        if (!platform::image::ReadDds(data, size, dds))
            return nullptr;
        // Null here can mean a size that is not a power of two, a refused budget or a failure in
        // the device, and all of these lead to the second attempt.
        if (CTQTexture* texture = FromDdsFormat(device, name, dds, mipmap))
            return texture;
        if (dds.format == platform::image::DdsFormat::Argb32)
            return nullptr; // the second try would be the same
        platform::image::DdsLevel& first = dds.levels.front();
        // A level holds either plain pixels or compressed blocks. Pixels can be moved out because
        // the first attempt is over and only the width and height of dds are read afterwards.
        if (!first.pixels.empty()) {
            image.pixels = std::move(first.pixels);
        } else if (!platform::image::DecodeDxt(dds.format, first.width, first.height, first.blocks.data(),
                                               first.blocks.size(), image.pixels)) {
            return nullptr;
        }
        image.width = dds.width;
        image.height = dds.height;
    } else if (!platform::image::Decode(data, size, image)) {
        return nullptr;
    }
    return FromPixels(device, name, image.pixels.data(), image.width, image.height, mipmap,
                      TextureFormat::A8R8G8B8);
}

// Neither side is rounded, unlike for loaded images, so the image size recorded is the size asked
// for. No pixels are written here.
CTQTexture* CTQTexture::CreateBlank(Device& device, const char16_t* name, int width, int height) {
    CTextureBudget::Reservation budget(CTextureBudget::Bytes(width, height, TextureFormat::A8R8G8B8, 1),
                                       width, height);
    if (!budget)
        return nullptr;
    std::unique_ptr<Texture> texture = device.CreateTexture(width, height, TextureFormat::A8R8G8B8, 1);
    if (texture == nullptr)
        return nullptr;
    return new CTQTexture(name, std::move(texture),
                          CTQSize(static_cast<float>(width), static_cast<float>(height)), budget.Keep());
}

// Needs a device texture; the create functions return before constructing an object without one.
int CTQTexture::Width() const {
    return m_texture->Width();
}

int CTQTexture::Height() const {
    return m_texture->Height();
}

void CTQTexture::SetName(const char16_t* name) {
    // Null keeps the present name, whereas the constructor turns null into an empty one.
    if (name != nullptr)
        m_name = name;
}

// Each successful call is matched by an Unlock in the methods below, on their failure paths too.
// Rows in the returned memory are Width() pixels apart, even when a smaller rectangle is locked.
unsigned* CTQTexture::Lock(bool readOnly, int x, int y, int w, int h) {
    return m_texture->Lock(readOnly, x, y, w, h);
}

void CTQTexture::Unlock() {
    m_texture->Unlock();
}

bool CTQTexture::StretchRect(int x, int y, int w, int h, ITexture* src, int sx, int sy, int sw, int sh) {
    Texture* source = src != nullptr ? src->GetHandle() : nullptr;
    if (source == nullptr)
        return false;
    // The source rectangle ends at the source texture's edge.
    if (sw > source->Width() - sx)
        sw = source->Width() - sx;
    if (sh > source->Height() - sy)
        sh = source->Height() - sy;
    uint32_t* dst = Lock(false, 0, 0, 0, 0);
    if (dst == nullptr)
        return false;
    const uint32_t* from = src->Lock(true, 0, 0, 0, 0);
    if (from == nullptr) {
        // The target is already locked at this point and has to be released before giving up.
        Unlock();
        return false;
    }
    const int width = Width(), height = Height();
    const int srcWidth = source->Width(), srcHeight = source->Height();
    // Keeps the divisions by w and h from dividing by zero. An empty rectangle on either side,
    // including one emptied by the trimming above, changes nothing and still returns true.
    if (w > 0 && h > 0 && sw > 0 && sh > 0) {
        // The rectangle is clipped to this texture; each pixel takes the nearest
        // source pixel, counted from the rectangle's own origin so clipping does
        // not shift the picture. Source pixels outside the source are skipped.
        int x0 = std::max(x, 0), x1 = std::min(x + w, width);
        int y0 = std::max(y, 0), y1 = std::min(y + h, height);
        for (int py = y0; py < y1; ++py) {
            // Adding 0.5 before the cast rounds to the nearest row. Shrinking 8 rows to 4 takes
            // source rows 0, 2, 4 and 6. The product is formed in double, so it cannot overflow an
            // int.
            int row = sy + static_cast<int>(static_cast<double>(py - y) * sh / h + 0.5);
            if (row < 0 || row >= srcHeight)
                continue;
            for (int px = x0; px < x1; ++px) {
                int col = sx + static_cast<int>(static_cast<double>(px - x) * sw / w + 0.5);
                if (col < 0 || col >= srcWidth)
                    continue;
                dst[static_cast<size_t>(py) * width + px] = from[static_cast<size_t>(row) * srcWidth + col];
            }
        }
    }
    src->Unlock();
    Unlock();
    return true;
}

bool CTQTexture::StretchFrom(int x, int y, int w, int h, ITexture* src, int sx, int sy) {
    Texture* source = src != nullptr ? src->GetHandle() : nullptr;
    if (source == nullptr)
        return false;
    // Passes the full source size and relies on StretchRect to trim it: from a 64 pixel wide
    // source with sx = 16, 48 columns are used.
    return StretchRect(x, y, w, h, src, sx, sy, source->Width(), source->Height());
}

bool CTQTexture::SetRows(int pixelsPerRow, int rows, const unsigned* data) {
    if (data == nullptr)
        return false;
    uint32_t* dst = Lock(false, 0, 0, 0, 0);
    if (dst == nullptr)
        return false;
    // Only what fits in the texture is copied.
    int columns = std::min(pixelsPerRow, Width());
    int count = std::min(rows, Height());
    // The source advances by pixelsPerRow even when fewer columns are copied: rows of 100 for a
    // texture 64 wide give their first 64 pixels and the other 36 are passed over. The test on
    // columns keeps a negative count from turning into a huge size_t.
    for (int r = 0; r < count && columns > 0; ++r)
        std::memcpy(dst + static_cast<size_t>(r) * Width(), data + static_cast<size_t>(r) * pixelsPerRow,
                    static_cast<size_t>(columns) * sizeof(uint32_t));
    Unlock();
    return true;
}

bool CTQTexture::CopyRect(int x, int y, ITexture* src, int sx, int sy, int pixelsPerRow, int rows) {
    Texture* source = src != nullptr ? src->GetHandle() : nullptr;
    if (source == nullptr)
        return false;
    uint32_t* dst = Lock(false, 0, 0, 0, 0);
    if (dst == nullptr)
        return false;
    const uint32_t* from = src->Lock(true, 0, 0, 0, 0);
    if (from == nullptr) {
        Unlock();
        return false;
    }
    // The block is cut where it leaves either texture.
    const int width = Width(), height = Height();
    const int srcWidth = source->Width(), srcHeight = source->Height();
    // These are offsets within the block, valid in both textures at once. With x = -4, sx = 0, 16
    // pixels per row, a target 64 wide and a source 10 wide, c0 is 4 and c1 is min(16, 68, 10) =
    // 10, so source columns 4 to 9 land in target columns 0 to 5. Rows work alike, and the lower
    // bounds keep the casts below from seeing a negative position.
    int c0 = std::max({0, -x, -sx});
    int c1 = std::min({pixelsPerRow, width - x, srcWidth - sx});
    int r0 = std::max({0, -y, -sy});
    int r1 = std::min({rows, height - y, srcHeight - sy});
    for (int r = r0; r < r1 && c0 < c1; ++r)
        std::memcpy(dst + static_cast<size_t>(y + r) * width + (x + c0),
                    from + static_cast<size_t>(sy + r) * srcWidth + (sx + c0),
                    static_cast<size_t>(c1 - c0) * sizeof(uint32_t));
    src->Unlock();
    Unlock();
    return true;
}

bool CTQTexture::CopyFrom(int x, int y, ITexture* src) {
    Texture* source = src != nullptr ? src->GetHandle() : nullptr;
    if (source == nullptr)
        return false;
    // Copies without scaling; whatever does not fit at x, y is cut off by CopyRect.
    return CopyRect(x, y, src, 0, 0, source->Width(), source->Height());
}

// Leaves one new table on the Lua stack. Each settable finds the table at -3, beneath the key and
// value just pushed, and pops those two.
bool CTQTexture::ToScriptHandler(lua_State* L) {
    if (L == nullptr)
        return false;
    char size[96];
    lua_newtable(L);
    lua_pushstring(L, "Pointer");
    // The ITexture address is the one entered in the registry; the cast matters because the class
    // has two bases.
    lua_pushnumber(L, static_cast<lua_Number>(reinterpret_cast<uintptr_t>(static_cast<ITexture*>(this))));
    lua_settable(L, -3);
    lua_pushstring(L, "Name");
    lua_pushstring(L, platform::WideToAnsi(m_name).c_str());
    lua_settable(L, -3);
    lua_pushstring(L, "Htexture");
    lua_pushnumber(L, static_cast<lua_Number>(reinterpret_cast<uintptr_t>(m_texture.get())));
    lua_settable(L, -3);
    std::snprintf(size, sizeof size, "%f,%f", static_cast<double>(m_size.width),
                  static_cast<double>(m_size.height));
    // "Size" carries the image size and "OriginalSize" the allocated one. A 100 x 50 image gives
    // "100.000000,50.000000" and "128.000000,64.000000".
    lua_pushstring(L, "Size");
    lua_pushstring(L, size);
    lua_settable(L, -3);
    std::snprintf(size, sizeof size, "%f,%f", static_cast<double>(m_textureSize.width),
                  static_cast<double>(m_textureSize.height));
    lua_pushstring(L, "OriginalSize");
    lua_pushstring(L, size);
    lua_settable(L, -3);
    return true;
}

unsigned CTQTexture::GetPixel(int col, int row) {
    // The bounds are those of the image, so a position in the padding gives 0, as a failed lock
    // does.
    if (col < 0 || row < 0 || col >= static_cast<int>(m_size.width) || row >= static_cast<int>(m_size.height))
        return 0;
    // Locks just the one pixel, so the pointer returned is already at it.
    const uint32_t* p = Lock(true, col, row, 1, 1);
    if (p == nullptr)
        return 0;
    uint32_t value = *p;
    Unlock();
    return value;
}

// Alpha takes no part in the comparison: 0xFFFF00FF and 0x00FF00FF clear the same pixels. A match
// becomes 0, so its colour is lost along with its alpha.
bool CTQTexture::SetColorKey(unsigned colour) {
    int w = std::min(static_cast<int>(m_size.width), Width());
    int h = std::min(static_cast<int>(m_size.height), Height());
    uint32_t* p = Lock(false, 0, 0, w, h);
    if (p == nullptr)
        return false;
    const uint32_t key = colour & 0x00FFFFFFu;
    for (int r = 0; r < h; ++r) {
        // Steps by the allocated width, not by w, which may be narrower and would slant the rows.
        uint32_t* row = p + static_cast<size_t>(r) * Width();
        for (int c = 0; c < w; ++c)
            if ((row[c] & 0x00FFFFFFu) == key)
                row[c] = 0;
    }
    Unlock();
    return true;
}
