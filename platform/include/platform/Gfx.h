#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/Export.h"
#include "platform/Win32.h"

// The graphics device the engine draws through: the part of Direct3D 8 that the
// engine needs, in the same terms (back buffer, scene bracket, viewport, view and
// projection matrices for row vectors, blend bits, primitive types, 24-byte
// vertices, textures with lock and unlock, render targets) on OpenGL 3.3 core. A
// recording device with the same behaviour but no GPU lets tests see every call
// and every draw.
//
// Primitives are queued in batches, one per drawing state (texture, blend,
// depth test, viewport, transform, render target, the kind of primitive); a
// primitive joins an earlier batch of its state when nothing queued after that
// batch can reach its pixels, so the picture is the one drawn in order. The
// batches are issued as draw calls, in order, when the render target changes,
// a texture they use changes, the queue is full, or the scene ends (Flush).
// Everything runs on the thread that owns the window. Present copies the back
// buffer to the window; on a video driver without a display (offscreen, dummy)
// there is nothing to copy to.
//
// Pixel conventions are Direct3D's: with the engine's projection, pixel (x, y)
// is the square from (x, y) to (x + 1, y + 1), rows count from the top, texel
// centres sit at (i + 0.5) / width.
//
// Small textures share atlas pages: a texture of one level in A8R8G8B8 whose
// size FitsAtlasCell lives in a cell of a square page instead of
// a GPU texture of its own, so that a page of text (one texture
// per glyph) or a GUI of small pictures draws in a handful of draw calls. To
// everyone but the GPU it stays its own texture: its own size, pixels, lock,
// read-back and release. The device maps the texture coordinates 0..1 of such a
// texture onto its cell when the primitives are queued; each cell carries a
// one-texel border holding the texture's opposite edges, so bilinear and point
// sampling near the edges read exactly what a texture of its own (whose
// coordinates wrap) would read, never a neighbour. A texture drawn with
// coordinates past that border (tiling) moves to a texture of its own first.
// Render targets, compressed, X8R8G8B8, mipmapped and larger textures are never
// placed on a page. A page opens with a side of kAtlasFirstPageSide and doubles
// when a texture finds no room on it, up to kAtlasPageSide, before another page
// opens: a software driver keeps a page's whole storage in memory, however few
// cells it holds, and a GUI's glyphs and icons fill a fraction of a largest
// page. The cells keep their places on the larger page.
namespace platform::gfx {

class Device;

// Position (z in 0..1), diffuse colour 0xAARRGGBB, one texture coordinate pair.
struct Vertex {
    float x, y, z;
    uint32_t col;
    float tx, ty;
};
static_assert(sizeof(Vertex) == 24, "the vertex layout is fixed");

struct DeviceSetup {
    int width = 800; // back buffer, pixels
    int height = 600;
    bool depthBuffer = false;       // a 16-bit depth buffer, cleared with the target
    bool vsync = false;             // present on vertical retrace
    bool linearFilter = true;       // bilinear texture filtering (point otherwise)
    bool fullScreen = false;        // the window takes a display mode of width × height
    bool compressedTextures = true; // use DXT formats when the driver offers them
    bool textureAtlas = true;       // small textures created from now on share atlas pages
};

// The textures placed on an atlas page: those whose shorter side is at most
// kAtlasMaxSide (the glyphs of every usual text size, the 16, 32, 48 and 64
// pixel icons) and whose longer side is at most kAtlasMaxStripSide: strips of
// pictures too (a control's looks side by side, an icon's frames, up to
// 512 x 64, 128 KB), so that the controls of a GUI draw in the calls of its
// text. Larger pictures are drawn few at a time, so sharing a page gains them
// little, while a tall cell leaves most of its shelf's height unused by the
// small ones: its pages would grow.
constexpr int kAtlasMaxSide = 64;
constexpr int kAtlasMaxStripSide = 512;
constexpr bool FitsAtlasCell(int width, int height) {
    return (width <= kAtlasMaxSide || height <= kAtlasMaxSide) && width <= kAtlasMaxStripSide &&
           height <= kAtlasMaxStripSide;
}
// The largest side of an atlas page (A8R8G8B8, 4 MB on the GPU, the least size
// every OpenGL 3.3 driver takes): some 2,800 glyphs of 16 × 16, or 225 icons
// of 64 × 64.
constexpr int kAtlasPageSide = 1024;
// The side a page opens with (256 KB).
constexpr int kAtlasFirstPageSide = 256;

// The engine's primitive type numbers.
enum class PrimitiveType : int { Lines = 2, Triangles = 3, Quads = 4 };
enum class TransformKind : int { View, Projection };

// Blend mode bits.
constexpr int kBlendColourAdd = 1;  // texture colour added to the vertex colour (else multiplied)
constexpr int kBlendAlpha = 2;      // destination × (1 − source alpha) (else destination × 1: additive)
constexpr int kBlendDepthWrite = 4; // depth writes on
constexpr int kBlendDefault = kBlendAlpha;

// Texture formats. The X format has no alpha: it samples as opaque. DXT blocks
// are kept compressed on the GPU.
enum class TextureFormat : int { A8R8G8B8, X8R8G8B8, Dxt1, Dxt3, Dxt5 };

inline bool IsCompressed(TextureFormat f) {
    return f == TextureFormat::Dxt1 || f == TextureFormat::Dxt3 || f == TextureFormat::Dxt5;
}
// Bytes of one mip level of a compressed format (4 × 4 blocks).
PLATFORM_API size_t CompressedLevelSize(TextureFormat format, int width, int height);
// Levels of a full mip chain down to 1 × 1.
PLATFORM_API int FullMipChain(int width, int height);

// A 4×4 matrix as Direct3D lays it out: row-major, applied to row vectors
// (v' = v · M), translation in the last row.
struct PLATFORM_API Matrix {
    float m[16];

    static Matrix Identity();
    static Matrix Translation(float x, float y, float z);
    static Matrix Scaling(float x, float y, float z);
    static Matrix RotationZ(float radians);
    // Left-handed orthographic projection onto [l, r] × [b, t], depth zn..zf → 0..1.
    static Matrix OrthoOffCenterLH(float l, float r, float b, float t, float zn, float zf);
    Matrix operator*(const Matrix& other) const; // this first, then other
    bool operator==(const Matrix& other) const;
    // The point (x, y, z, 1) through the matrix (divided by w).
    void TransformPoint(float& x, float& y, float& z) const;
};

struct Viewport {
    int x = 0, y = 0, width = 0, height = 0; // target pixels, origin top left
    float minZ = 0.0f, maxZ = 1.0f;
    bool operator==(const Viewport& o) const {
        return x == o.x && y == o.y && width == o.width && height == o.height && minZ == o.minZ &&
               maxZ == o.maxZ;
    }
};

// A texture of a device: level 0 plus optional mip levels. Textures of 32-bit
// formats are managed: their pixels can always be locked, read and written, and
// a device reset loses nothing. Small textures (atlas cells among them) keep
// their pixels in memory as well, so a lock costs nothing. A large texture
// leaves its pixels to the GPU once they have been sent there, so that a
// picture does not take its memory twice; the first lock after that reads
// them back, and from then on the texture keeps them (it is one that is
// locked). Render targets are drawn into by the GPU; a lock reads them back
// first.
//
// A texture may outlive its device (scripts can hold textures past shutdown):
// it then keeps its pixels but draws as no texture.
class PLATFORM_API Texture {
public:
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    int Width() const { return m_width; } // level 0 as allocated
    int Height() const { return m_height; }
    int Levels() const { return m_levels; }
    TextureFormat Format() const { return m_format; }
    bool IsRenderTarget() const { return m_renderTarget; }
    bool HasDepth() const { return m_depth; }
    // Whether the texture still belongs to a live device.
    bool IsAlive() const { return m_device != nullptr; }
    // The texture draws sample: its atlas page while it lives on one, else itself.
    const Texture* Surface() const { return m_page != nullptr ? m_page : this; }
    bool OnAtlasPage() const { return m_page != nullptr; }
    // Where texel (0, 0) lies on the page (0, 0 when not on one).
    int PageX() const { return m_pageX; }
    int PageY() const { return m_pageY; }

    // Level 0's pixels (0xAARRGGBB) for reading and writing: a pointer to pixel
    // (x, y); rows are Width() pixels apart. With w or h zero the whole level is
    // locked. Null for compressed formats, a rectangle outside the texture, or a
    // texture already locked.
    uint32_t* Lock(bool readOnly, int x, int y, int w, int h);
    // Ends a lock; a lock for writing sends the rectangle to the GPU (and rebuilds
    // the mip levels).
    void Unlock();
    bool IsLocked() const { return m_locked; }
    // Whether level 0's pixels are in memory now (else only on the GPU).
    bool HoldsPixels() const { return !m_pixels.empty(); }

    // The blocks of one mip level of a compressed texture, as a DDS file holds
    // them. False for other formats, a level out of range or a wrong size.
    bool SetCompressedLevel(int level, const void* blocks, size_t size);

    // What the concrete device keeps for the texture.
    struct Native {
        unsigned texture = 0;
        unsigned framebuffer = 0;
        unsigned depth = 0;
        uintptr_t id = 0;
    };

private:
    friend class Device;
    // `managed`: whether the device keeps the pixels in memory (atlas pages do not).
    Texture(Device* device, int width, int height, TextureFormat format, int levels, bool renderTarget,
            bool depth, bool managed = true);

    Device* m_device;
    int m_width, m_height;
    TextureFormat m_format;
    int m_levels;
    bool m_renderTarget;
    bool m_depth;
    std::vector<uint32_t> m_pixels; // level 0 of the 32-bit formats
    bool m_locked = false;
    bool m_lockReadOnly = false;
    int m_lockX = 0, m_lockY = 0, m_lockW = 0, m_lockH = 0;
    bool m_gpuNewer = false;   // a render target drawn since its pixels were read
    bool m_keepPixels = false; // locked again after its pixels were left to the GPU
    bool m_isPage = false;     // an atlas page: the device's own, never locked
    Texture* m_page = nullptr;
    int m_pageX = 0, m_pageY = 0;
    // The queue (counted by the times the device issued it) that last took a
    // primitive drawn with this texture: a write or a release flushes only that queue.
    mutable uint64_t m_queuedIn = 0;
    Native m_native;
};

// Textures of their own with at least this many pixels (256 KB) leave their
// pixels to the GPU after an upload.
constexpr size_t kGpuOnlyPixels = 65536;

// Most vertices one draw call takes: 16384 quads.
constexpr size_t kMaxBatchVertices = 65536;

// One draw call as the device issues it: lines, triangles or quads (4 vertices
// each, drawn as the triangles 0-1-2 and 2-3-0), with the state it is drawn in.
struct Batch {
    PrimitiveType type = PrimitiveType::Triangles;
    const Vertex* vertices = nullptr;
    int vertexCount = 0;
    int blend = kBlendDefault;
    bool depthTest = false;
    Matrix transform{}; // view × projection
    Viewport viewport;
    const Texture* texture = nullptr; // sampled (an atlas page or a texture); null: vertex colours only
    const Texture* target = nullptr;  // null: the back buffer
    bool white = false;               // every vertex colour is 0xFFFFFFFF
};

struct FrameStats {
    uint32_t drawCalls = 0;    // batches submitted
    uint32_t primitives = 0;   // primitives requested (a quad counts once)
    uint32_t vertices = 0;     // vertices submitted
    uint32_t stateChanges = 0; // state changes that ended a batch
};

// A call made on a recording device, in order.
struct RecordedCall {
    enum class Kind {
        Reset,
        Clear,      // colour, flag = clear depth
        BeginScene, // flag = result
        EndScene,
        Present,
        ReadBack,
        SetViewport,     // viewport, flag = accepted
        SetTransform,    // transform, matrix
        SetBlendMode,    // value
        SetDepthTest,    // flag
        SetTexture,      // texture
        SetRenderTarget, // texture = the target, flag = accepted
        DrawPrimitives,  // primitive, count, vertices as given
        DrawBatch,       // a draw call the device issued: primitive, count (vertices), value = blend,
                         // flag = depth test, matrix, viewport, texture (the surface sampled: an
                         // atlas page or a texture), target, vertices (coordinates on that surface)
    };
    Kind kind = Kind::Reset;
    uint32_t colour = 0;
    bool flag = false;
    int value = 0;
    int count = 0;
    PrimitiveType primitive = PrimitiveType::Triangles;
    TransformKind transform = TransformKind::View;
    Matrix matrix{};
    Viewport viewport;
    const Texture* texture = nullptr;
    const Texture* target = nullptr;
    std::vector<Vertex> vertices;
};

class PLATFORM_API Device {
public:
    virtual ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    // Recreates the back buffer with a new setup. Drawing state returns to its
    // initial values: the back buffer as target, full viewport, identity view and
    // projection, blend mode 2, no texture, depth test on exactly when the setup
    // has a depth buffer. An open scene is ended first. Textures and render
    // targets keep their content. False (and the old setup kept) when the device
    // cannot do it.
    bool Reset(const DeviceSetup& setup);
    const DeviceSetup& Setup() const;

    // Clears the viewport's rectangle of the current target to the colour, and
    // its depth to 1.0 when asked and the target has a depth buffer. Allowed
    // outside a scene.
    void Clear(uint32_t argb, bool clearDepth);
    // False when a scene is already open.
    bool BeginScene();
    // Draws what is queued and closes the scene.
    void EndScene();
    bool InScene() const;
    // Shows the back buffer in the window. The back buffer keeps its content.
    void Present();
    // The back buffer's pixels as 0xAARRGGBB (alpha always 0xFF: the back buffer
    // has none), top row first, after drawing everything queued.
    bool ReadBackBuffer(std::vector<uint32_t>& pixels, int& width, int& height);

    // The viewport must lie inside the current target (zero sizes allowed) with
    // 0 ≤ minZ ≤ maxZ ≤ 1; otherwise nothing changes and the answer is false.
    bool SetViewport(int x, int y, int width, int height, float minZ, float maxZ);
    void GetViewport(int& x, int& y, int& width, int& height, float& minZ, float& maxZ) const;
    Viewport GetViewport() const;

    void SetTransform(TransformKind kind, const float m[16]);
    void SetTransform(TransformKind kind, const Matrix& m) { SetTransform(kind, m.m); }
    Matrix GetTransform(TransformKind kind) const;
    void SetBlendMode(int bits);
    int GetBlendMode() const;
    // Depth test (less or equal) against the target's depth buffer, when it has one.
    void SetDepthTest(bool on);
    bool GetDepthTest() const;

    // Textures. Sizes from 1 to 16384; compressed formats only where
    // SupportsFormat says so. A new 32-bit texture is transparent black.
    std::unique_ptr<Texture> CreateTexture(int width, int height, TextureFormat format, int levels);
    // A texture the device can draw into, in the back buffer's format
    // (X8R8G8B8), with an optional 16-bit depth buffer.
    std::unique_ptr<Texture> CreateRenderTarget(int width, int height, bool depth);
    bool SupportsFormat(TextureFormat format) const;
    // The texture primitives are drawn with; null (or a texture of another
    // device) draws vertex colours only.
    void SetTexture(const Texture* texture);
    const Texture* GetTexture() const;
    // Where primitives go: a render target of this device, or null for the back
    // buffer. The viewport becomes the whole target. False (nothing changed) for
    // a texture that is not a render target of this device.
    bool SetRenderTarget(Texture* target);
    Texture* GetRenderTarget() const;
    int TargetWidth() const;
    int TargetHeight() const;

    // Queues primitives (lines: 2 vertices each, triangles: 3, quads: 4 in the
    // order top-left, top-right, bottom-right, bottom-left). Ignored outside a
    // scene. The pixel colour is the texture colour multiplied by (or, with blend
    // bit 1, added to) the vertex colour, alpha always multiplied; without a
    // texture it is the vertex colour. Pixels pass the alpha test when their
    // alpha is at least 1/255.
    void DrawPrimitives(PrimitiveType type, const Vertex* vertices, int primitiveCount);
    // Issues the draw call for everything queued.
    void Flush();
    // Atlas pages in use, and the bytes of their storage.
    int AtlasPages() const;
    size_t AtlasBytes() const;

    FrameStats CurrentFrameStats() const; // the open (or last) scene so far
    FrameStats LastFrameStats() const;    // the last completed scene

protected:
    explicit Device(const DeviceSetup& setup);

    // What a concrete device does; the base keeps the state and the batching.
    virtual bool DoReset(const DeviceSetup& setup) = 0;
    virtual void DoClear(uint32_t argb, bool clearDepth, const Viewport& viewport, const Texture* target) = 0;
    virtual void DoDraw(const Batch& batch) = 0;
    virtual void DoPresent() = 0;
    virtual bool DoReadBack(std::vector<uint32_t>& pixels, int& width, int& height) = 0;
    // Texture storage: create it (32-bit formats from the managed pixels), send
    // a rectangle of the managed pixels, send one compressed level, read level 0
    // of a render target or a 32-bit texture into the managed pixels (sized by
    // the caller), destroy it.
    virtual bool DoCreateTexture(Texture& texture) = 0;
    virtual bool DoUpdateTexture(Texture& texture, int x, int y, int w, int h) = 0;
    virtual bool DoUploadCompressed(Texture& texture, int level, const void* blocks, size_t size) = 0;
    virtual bool DoReadTexture(Texture& texture) = 0;
    virtual void DoDestroyTexture(Texture& texture) = 0;
    // Writes w × h pixels (rows `rowLength` pixels apart) into the texture's
    // storage at (x, y) without touching its managed pixels: a cell of an atlas
    // page. A texture created without managed pixels starts undefined.
    virtual bool DoWritePixels(Texture& texture, int x, int y, int w, int h, const uint32_t* pixels,
                               int rowLength) = 0;
    virtual bool DoSupportsCompressed() const = 0;
    // Copies the width × height texels at the origin of the storage `from` (a
    // surface's old storage) into the surface's storage; false when the
    // device cannot, and the caller writes them again.
    virtual bool DoCopySurface(const Texture::Native& from, Texture& to, int width, int height) {
        return false;
    }
    // Called for every public call when recording is on (see RecordingDevice).
    virtual void Record(const RecordedCall& call) {}
    void EnableRecording() { m_recording = true; }

    static Texture::Native& NativeOf(Texture& texture) { return texture.m_native; }
    static const Texture::Native& NativeOf(const Texture& texture) { return texture.m_native; }
    static std::vector<uint32_t>& PixelsOf(Texture& texture) { return texture.m_pixels; }
    // A concrete device calls this first in its destructor, while it can still
    // free what its textures hold; the textures live on without a device.
    void ReleaseTextures();

private:
    friend class Texture;
    void ForgetTexture(Texture& texture);
    // Draws what is queued when it uses the texture (as source or as target).
    void FlushIfUsing(const Texture& texture);
    // After a write to the managed pixels of the rectangle: the GPU's copy.
    void UpdateTexture(Texture& texture, int x, int y, int w, int h);
    // Gets back the pixels a large texture left to the GPU (transparent black
    // when the GPU cannot give them).
    bool RestorePixels(Texture& texture);
    // The atlas: placing a new texture on a page (false: it needs a texture of
    // its own), sending its pixels to its cell, leaving the page.
    bool PlaceOnPage(Texture& texture);
    // Doubles the side of a page (by its place in the list), its cells sent
    // again to the new storage.
    bool GrowPage(size_t index);
    void UploadToPage(Texture& texture);
    void LeavePage(Texture& texture);
    // Gives a texture on a page a GPU texture of its own (for wrapping coordinates).
    bool MoveOffPage(Texture& texture);
    // The surface and coordinate mapping of the current texture, after it changed.
    void SelectSurface();
    // The white texel on an atlas page that fills may draw from; null while
    // the device has no page.
    const Texture* WhiteCell();
    // Records a call of `kind` while recording is on; `fill` sets its fields.
    template <class Fill> void RecordCall(RecordedCall::Kind kind, Fill&& fill) {
        if (!m_recording)
            return;
        RecordedCall call;
        call.kind = kind;
        fill(call);
        Record(call);
    }
    void RecordCall(RecordedCall::Kind kind) {
        RecordCall(kind, [](RecordedCall&) {});
    }
    struct State;
    std::unique_ptr<State> m_state;
    bool m_recording = false;
};

// A device without a GPU: records every call in order (and every draw call the
// batching makes) for tests. Its back buffer reads back as the last clear colour;
// its textures keep what is written to them. Compressed formats are offered
// when the setup allows them.
class PLATFORM_API RecordingDevice final : public Device {
public:
    explicit RecordingDevice(const DeviceSetup& setup);
    ~RecordingDevice() override;
    const std::vector<RecordedCall>& Calls() const { return m_calls; }
    // The recorded calls of one kind, in order.
    std::vector<RecordedCall> CallsOf(RecordedCall::Kind kind) const;
    void ClearCalls() { m_calls.clear(); }
    // What the device wrote into a surface's storage without managed pixels (an
    // atlas page's cells), rows Width() apart; empty when nothing was written.
    static const std::vector<uint32_t>& SurfacePixels(const Texture& surface);

protected:
    bool DoReset(const DeviceSetup& setup) override;
    void DoClear(uint32_t argb, bool clearDepth, const Viewport& viewport, const Texture* target) override;
    void DoDraw(const Batch& batch) override;
    void DoPresent() override {}
    bool DoReadBack(std::vector<uint32_t>& pixels, int& width, int& height) override;
    bool DoCreateTexture(Texture& texture) override;
    bool DoUpdateTexture(Texture& texture, int x, int y, int w, int h) override;
    bool DoUploadCompressed(Texture&, int, const void*, size_t) override { return true; }
    bool DoReadTexture(Texture& texture) override;
    void DoDestroyTexture(Texture& texture) override;
    bool DoWritePixels(Texture& texture, int x, int y, int w, int h, const uint32_t* pixels,
                       int rowLength) override;
    bool DoSupportsCompressed() const override { return Setup().compressedTextures; }
    void Record(const RecordedCall& call) override { m_calls.push_back(call); }

private:
    std::vector<RecordedCall> m_calls;
    // What the textures of their own were sent, as a GPU would hold it, by id.
    std::unordered_map<uintptr_t, std::vector<uint32_t>> m_uploaded;
    uint32_t m_cleared = 0xFF000000u;
    uintptr_t m_nextId = 1;
};

// The OpenGL device on a top-level window; null when the window has no GL
// surface, the context cannot be made (OpenGL 3.3 core is needed) or the setup is
// unusable. Call on the thread that created the window.
PLATFORM_API std::unique_ptr<Device> CreateGLDevice(HWND window, const DeviceSetup& setup);
PLATFORM_API std::unique_ptr<RecordingDevice> CreateRecordingDevice(const DeviceSetup& setup);

// Whether the first display offers a mode of exactly width × height: the
// full-screen setup exists only then.
PLATFORM_API bool HasDisplayMode(int width, int height);

} // namespace platform::gfx
