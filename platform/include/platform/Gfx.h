#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/Export.h"
#include "platform/Win32.h"

// The graphics device the engine draws through: the part of Direct3D 8 that the
// engine needs, in the same terms (back buffer, scene bracket, viewport, view and
// projection matrices for row vectors, blend bits, primitive types, 24-byte
// vertices) on OpenGL 3.3 core. A recording device with the same behaviour but no
// GPU lets tests see every call and every draw.
//
// Primitives are streamed into one large vertex buffer; a draw call is issued only
// when a state that affects drawing changes, the buffer is full, or the scene
// ends (Flush). Everything runs on the thread that owns the window.
namespace platform::gfx {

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
    bool depthBuffer = false; // a 16-bit depth buffer, cleared with the target
    bool vsync = false;       // present on vertical retrace
    bool linearFilter = true; // bilinear texture filtering (point otherwise)
};

// The engine's primitive type numbers.
enum class PrimitiveType : int { Lines = 2, Triangles = 3, Quads = 4 };
enum class TransformKind : int { View, Projection };

// Blend mode bits.
constexpr int kBlendColourAdd = 1;  // texture colour added to the vertex colour (else multiplied)
constexpr int kBlendAlpha = 2;      // destination × (1 − source alpha) (else destination × 1: additive)
constexpr int kBlendDepthWrite = 4; // depth writes on
constexpr int kBlendDefault = kBlendAlpha;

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
    int x = 0, y = 0, width = 0, height = 0; // back-buffer pixels, origin top left
    float minZ = 0.0f, maxZ = 1.0f;
    bool operator==(const Viewport& o) const {
        return x == o.x && y == o.y && width == o.width && height == o.height && minZ == o.minZ &&
               maxZ == o.maxZ;
    }
};

// One draw call as the device issues it: lines, or triangles (quads arrive as two
// triangles each, 0-1-2 and 2-3-0), with the state it is drawn in.
struct Batch {
    PrimitiveType type = PrimitiveType::Triangles;
    const Vertex* vertices = nullptr;
    int vertexCount = 0;
    int blend = kBlendDefault;
    bool depthTest = false;
    Matrix transform{}; // view × projection
    Viewport viewport;
};

struct FrameStats {
    uint32_t drawCalls = 0;  // batches submitted
    uint32_t primitives = 0; // primitives requested (a quad counts once)
    uint32_t vertices = 0;   // vertices submitted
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
        SetViewport,    // viewport, flag = accepted
        SetTransform,   // transform, matrix
        SetBlendMode,   // value
        SetDepthTest,   // flag
        DrawPrimitives, // primitive, count, vertices as given
        DrawBatch,      // a draw call the device issued: primitive, count (vertices), value = blend,
                        // flag = depth test, matrix, viewport, vertices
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
    std::vector<Vertex> vertices;
};

class PLATFORM_API Device {
public:
    virtual ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    // Recreates the back buffer with a new setup. Drawing state returns to its
    // initial values: full viewport, identity view and projection, blend mode 2,
    // depth test on exactly when the setup has a depth buffer. An open scene is
    // ended first. False (and the old setup kept) when the device cannot do it.
    bool Reset(const DeviceSetup& setup);
    const DeviceSetup& Setup() const;

    // Clears the viewport's rectangle of the back buffer to the colour, and its
    // depth to 1.0 when asked and the setup has a depth buffer. Allowed outside a
    // scene.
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

    // The viewport must lie inside the back buffer (zero sizes allowed) with
    // 0 ≤ minZ ≤ maxZ ≤ 1; otherwise nothing changes and the answer is false.
    bool SetViewport(int x, int y, int width, int height, float minZ, float maxZ);
    void GetViewport(int& x, int& y, int& width, int& height, float& minZ, float& maxZ) const;
    Viewport GetViewport() const;

    void SetTransform(TransformKind kind, const float m[16]);
    void SetTransform(TransformKind kind, const Matrix& m) { SetTransform(kind, m.m); }
    Matrix GetTransform(TransformKind kind) const;
    void SetBlendMode(int bits);
    int GetBlendMode() const;
    // Depth test (less or equal) against the depth buffer, when there is one.
    void SetDepthTest(bool on);
    bool GetDepthTest() const;

    // Queues primitives (lines: 2 vertices each, triangles: 3, quads: 4 in the
    // order top-left, top-right, bottom-right, bottom-left). Ignored outside a
    // scene. Vertices pass the alpha test when their interpolated alpha is at
    // least 1/255. Untextured primitives take the vertex colour.
    void DrawPrimitives(PrimitiveType type, const Vertex* vertices, int primitiveCount);
    // Issues the draw call for everything queued.
    void Flush();

    FrameStats CurrentFrameStats() const; // the open (or last) scene so far
    FrameStats LastFrameStats() const;    // the last completed scene

protected:
    explicit Device(const DeviceSetup& setup);

    // What a concrete device does; the base keeps the state and the batching.
    virtual bool DoReset(const DeviceSetup& setup) = 0;
    virtual void DoClear(uint32_t argb, bool clearDepth, const Viewport& viewport) = 0;
    virtual void DoDraw(const Batch& batch) = 0;
    virtual void DoPresent() = 0;
    virtual bool DoReadBack(std::vector<uint32_t>& pixels, int& width, int& height) = 0;
    // Called for every public call when recording is on (see RecordingDevice).
    virtual void Record(const RecordedCall& call) {}
    void EnableRecording() { m_recording = true; }

private:
    struct State;
    std::unique_ptr<State> m_state;
    bool m_recording = false;
};

// A device without a GPU: records every call in order (and every draw call the
// batching makes) for tests. Its back buffer reads back as the last clear colour.
class PLATFORM_API RecordingDevice final : public Device {
public:
    explicit RecordingDevice(const DeviceSetup& setup);
    const std::vector<RecordedCall>& Calls() const { return m_calls; }
    // The recorded calls of one kind, in order.
    std::vector<RecordedCall> CallsOf(RecordedCall::Kind kind) const;
    void ClearCalls() { m_calls.clear(); }

protected:
    bool DoReset(const DeviceSetup& setup) override;
    void DoClear(uint32_t argb, bool clearDepth, const Viewport& viewport) override;
    void DoDraw(const Batch& batch) override;
    void DoPresent() override {}
    bool DoReadBack(std::vector<uint32_t>& pixels, int& width, int& height) override;
    void Record(const RecordedCall& call) override { m_calls.push_back(call); }

private:
    std::vector<RecordedCall> m_calls;
    uint32_t m_cleared = 0xFF000000u;
};

// The OpenGL device on a top-level window; null when the window has no GL
// surface, the context cannot be made (OpenGL 3.3 core is needed) or the setup is
// unusable. Call on the thread that created the window.
PLATFORM_API std::unique_ptr<Device> CreateGLDevice(HWND window, const DeviceSetup& setup);
PLATFORM_API std::unique_ptr<RecordingDevice> CreateRecordingDevice(const DeviceSetup& setup);

} // namespace platform::gfx
