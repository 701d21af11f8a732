/*
 * Turns the engine's line, triple, quad and rectangle calls into device draws through one shared
 * four-vertex buffer. The Render calls compare the state they need with the members describing
 * what is queued, flush and reselect when it differs or the buffer is full, then store vertices
 * and raise the count. StartBatch and FinishBatch let a caller fill the same buffer by hand.
 * Clipping, transform and target changes flush first, because queued vertices must be drawn under
 * the state they were queued with. The rectangle helpers end in RenderLine or RenderQuad, so they
 * draw nothing outside an open scene.
 */
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "core/TQEngineImpl.h"
#include "core/TQTexture.h"

// Drawing inside the frame bracket: the primitive batch, clipping, transforms,
// render targets and the rectangle operations.
//
// The batch holds one primitive (two lines) at a time, as the engine's
// interface shows it: a primitive of another type, texture or blend, or one
// more than fits, draws what is queued first. What is drawn goes to the device,
// which streams consecutive primitives of the same state into one draw call.

using platform::gfx::Matrix;
using platform::gfx::PrimitiveType;
using platform::gfx::TransformKind;

namespace {

constexpr int kBatchVertices = 4;

// The type's value also serves as its vertex count in the capacity divisions, so an unknown value,
// zero above all, must be refused before it gets there.
bool KnownPrimitive(int type) {
    return type == TQPRIM_LINES || type == TQPRIM_TRIPLES || type == TQPRIM_QUADS;
}

TQVertex MakeVertex(float x, float y, float z, unsigned colour) {
    return TQVertex{x, y, z, colour, 0.0f, 0.0f};
}

} // namespace

// Safe to call with nothing queued. Outside an open scene the queued primitives are discarded, not
// kept for the next frame.
void CTQEngineImpl::FlushBatch() {
    if (!m_sceneOpen || m_batchCount <= 0 || m_device == nullptr) {
        m_batchCount = 0;
        return;
    }
    static_assert(sizeof(platform::gfx::Vertex) == sizeof(TQVertex), "one vertex layout");
    platform::gfx::Vertex vertices[kBatchVertices];
    // Copies the whole buffer whatever the count; the device is told how many primitives of it to
    // draw.
    std::memcpy(vertices, m_batch, sizeof vertices);
    m_device->DrawPrimitives(static_cast<PrimitiveType>(m_batchType), vertices, m_batchCount);
    m_batchCount = 0;
}

// Call only after FlushBatch: the new type, texture and blend would otherwise apply to vertices
// queued under the old ones. The cached values have to match the device, which is why
// InitDrawingState sets them again after a reset.
void CTQEngineImpl::SelectBatch(int primType, const platform::gfx::Texture* texture, int blend) {
    m_batchType = primType;
    // Device states change only when they differ.
    if (texture != m_batchTexture) {
        m_device->SetTexture(texture);
        m_batchTexture = texture;
    }
    if (blend != m_batchBlend) {
        m_device->SetBlendMode(blend);
        m_batchBlend = blend;
    }
}

void CTQEngineImpl::RenderLine(float x1, float y1, float x2, float y2, unsigned color, float z) {
    if (!m_sceneOpen)
        return;
    // Lines are untextured and alpha blended, so a queued primitive with any other state is drawn
    // first. Two lines fit, 4 / 2, and a third one flushes.
    if (m_batchType != TQPRIM_LINES || m_batchCount >= kBatchVertices / TQPRIM_LINES ||
        m_batchTexture != nullptr || m_batchBlend != BLEND_ALPHABLEND) {
        FlushBatch();
        SelectBatch(TQPRIM_LINES, nullptr, BLEND_ALPHABLEND);
    }
    // With one line already queued this points at vertex 2, so the second line takes vertices 2
    // and 3.
    TQVertex* v = m_batch + m_batchCount * TQPRIM_LINES;
    v[0] = MakeVertex(x1, y1, z, color);
    v[1] = MakeVertex(x2, y2, z, color);
    ++m_batchCount;
}

void CTQEngineImpl::RenderTriple(const TQTriple* triple) {
    if (!m_sceneOpen || triple == nullptr)
        return;
    const platform::gfx::Texture* texture = triple->tex != nullptr ? triple->tex->GetHandle() : nullptr;
    // A queued triple always forces a flush, even in the same state, since the copy below writes
    // from the start of the buffer.
    if (m_batchType != TQPRIM_TRIPLES || m_batchCount >= 1 || texture != m_batchTexture ||
        triple->blend != m_batchBlend) {
        FlushBatch();
        SelectBatch(TQPRIM_TRIPLES, texture, triple->blend);
    }
    std::copy(triple->v, triple->v + 3, m_batch);
    m_batchCount = 1;
}

void CTQEngineImpl::RenderQuad(const TQQuad* quad) {
    if (!m_sceneOpen || quad == nullptr)
        return;
    const platform::gfx::Texture* texture = quad->tex != nullptr ? quad->tex->GetHandle() : nullptr;
    if (m_batchType != TQPRIM_QUADS || m_batchCount >= 1 || texture != m_batchTexture ||
        quad->blend != m_batchBlend) {
        FlushBatch();
        SelectBatch(TQPRIM_QUADS, texture, quad->blend);
    }
    std::copy(quad->v, quad->v + 4, m_batch);
    m_batchCount = 1;
}

// Hands out the batch buffer itself. The count stays 0 until FinishBatch sets it, so vertices
// written here are not drawn without that call, and a Render call in between would overwrite them.
// On failure the result is null and maxPrim, when given, is 0.
TQVertex* CTQEngineImpl::StartBatch(int primType, ITexture* texture, int blend, int* maxPrim) {
    if (maxPrim != nullptr)
        *maxPrim = 0;
    if (!m_sceneOpen || !KnownPrimitive(primType))
        return nullptr;
    FlushBatch();
    SelectBatch(primType, texture != nullptr ? texture->GetHandle() : nullptr, blend);
    // Integer division gives the whole primitives that fit: 4 / 3 is 1 for triples.
    if (maxPrim != nullptr)
        *maxPrim = kBatchVertices / primType;
    return m_batch;
}

// Only queues the primitives; they are drawn by the next flush. Relies on the type that StartBatch
// selected.
void CTQEngineImpl::FinishBatch(int primitives) {
    if (!m_sceneOpen)
        return;
    // Never more than the batch holds: the caller filled at most that.
    m_batchCount = std::clamp(primitives, 0, kBatchVertices / m_batchType);
}

void CTQEngineImpl::GfxSetClipping(int x, int y, int w, int h) {
    if (m_device == nullptr)
        return;
    // In 64-bit arithmetic: a script may give any 32-bit values, and a position
    // near the limit plus a size must not overflow.
    const int64_t screenW = m_target != nullptr ? m_target->width : m_width;
    const int64_t screenH = m_target != nullptr ? m_target->height : m_height;
    int64_t cx = x, cy = y, cw = w, ch = h;
    // A width of 0 selects the whole current target, whatever the other three values are.
    if (w == 0) {
        cx = cy = 0;
        cw = screenW;
        ch = screenH;
    } else {
        // Cutting off the part left of the screen shortens the width by the same amount: x -10
        // with width 100 becomes x 0 with width 90.
        if (cx < 0) {
            cw += cx;
            cx = 0;
        }
        if (cy < 0) {
            ch += cy;
            cy = 0;
        }
        // On a screen 800 wide, x 790 with width 100 keeps width 10. At x 900 with width 50 the
        // result is -100, which the clamps below turn into an empty rectangle at 800.
        if (cx + cw > screenW)
            cw = screenW - cx;
        if (cy + ch > screenH)
            ch = screenH - cy;
    }
    // Every value below lies within 0 .. the screen size.
    const int vx = static_cast<int>(std::min(screenW, cx)), vy = static_cast<int>(std::min(screenH, cy));
    const int vw = static_cast<int>(std::max<int64_t>(cw, 0)),
              vh = static_cast<int>(std::max<int64_t>(ch, 0));
    // Primitives already queued belong to the old rectangle and are drawn before it changes.
    FlushBatch();
    m_device->SetViewport(vx, vy, vw, vh, 0.0f, 1.0f);
    // An empty rectangle draws nothing; it keeps the last projection rather
    // than one divided by zero.
    if (vw == 0 || vh == 0)
        return;
    float fx = static_cast<float>(vx), fy = static_cast<float>(vy);
    // Y is negated because screen rows grow downwards, and the bounds are negated with it: y 100
    // with height 200 gives bottom -300 and top -100. Using the rectangle's own bounds keeps
    // coordinates relative to the screen, so clipping cuts the picture without moving it.
    Matrix projection = Matrix::Scaling(1.0f, -1.0f, 1.0f) * Matrix::Translation(-0.5f, 0.5f, 0.0f) *
                        Matrix::OrthoOffCenterLH(fx, fx + static_cast<float>(vw),
                                                 -(fy + static_cast<float>(vh)), -fy, 0.0f, 1.0f);
    m_device->SetTransform(TransformKind::Projection, projection);
}

// Scales and rotates about the point (x, y), then shifts by (dx, dy). A vscale of 0 restores the
// identity, whatever the other arguments are.
void CTQEngineImpl::GfxSetTransform(float x, float y, float dx, float dy, float rot, float hscale,
                                    float vscale) {
    if (m_device == nullptr)
        return;
    Matrix view = Matrix::Identity();
    if (vscale != 0.0f) {
        // The factors apply from left to right. With x 100, dx 10, hscale 2 and no rotation, a
        // point at 110 goes to 10, then 20, then 130.
        view = Matrix::Translation(-x, -y, 0.0f) * Matrix::Scaling(hscale, vscale, 1.0f) *
               Matrix::RotationZ(-rot) * Matrix::Translation(x + dx, y + dy, 0.0f);
    }
    FlushBatch();
    m_device->SetTransform(TransformKind::View, view);
}

// Answers the device's viewport, so after GfxSetClipping it reflects the clamped rectangle rather
// than the arguments given there. Null pointers are skipped, and without a device the values are
// 0.
void CTQEngineImpl::GfxGetClipping(int* x, int* y, int* w, int* h) {
    int vx = 0, vy = 0, vw = 0, vh = 0;
    if (m_device != nullptr) {
        float minZ = 0.0f, maxZ = 1.0f;
        m_device->GetViewport(vx, vy, vw, vh, minZ, maxZ);
    }
    if (x != nullptr)
        *x = vx;
    if (y != nullptr)
        *y = vy;
    if (w != nullptr)
        *w = vw;
    if (h != nullptr)
        *h = vh;
}

HTARGET CTQEngineImpl::TargetCreate(int width, int height, bool zbuffer) {
    if (m_device == nullptr)
        return nullptr;
    std::unique_ptr<platform::gfx::Texture> surface = m_device->CreateRenderTarget(width, height, zbuffer);
    if (surface == nullptr)
        return nullptr;
    auto* target = new TQRenderTarget();
    // The size comes from the surface rather than the arguments, so projection and clipping follow
    // what the device made.
    target->width = surface->Width();
    target->height = surface->Height();
    target->depth = zbuffer;
    target->texture =
        new CTQTexture(u"Target", std::move(surface),
                       CTQSize(static_cast<float>(target->width), static_cast<float>(target->height)));
    // The list owns the target, and the target holds one reference to its texture. Being listed is
    // also what makes a handle valid in BeginScene, TargetFree and TargetGetTexture.
    m_targets.insert(m_targets.begin(), target);
    return target;
}

// An unknown, null or already freed handle is ignored, because the list is searched before the
// pointer is followed. A listed target implies a device, as ReleaseDevice empties the list before
// it lets the device go.
void CTQEngineImpl::TargetFree(HTARGET target) {
    auto it = std::find(m_targets.begin(), m_targets.end(), target);
    if (it == m_targets.end())
        return;
    m_targets.erase(it);
    if (m_target == target) {
        // Drawing that follows goes to the screen rather than to a freed surface.
        FlushBatch();
        // Depth test, view and projection belonged to the target, so all are set back to the
        // screen's, as BeginScene does when it switches.
        m_device->SetRenderTarget(nullptr);
        m_device->SetDepthTest(m_zbuffer);
        m_device->SetTransform(TransformKind::View, Matrix::Identity());
        SetScreenProjection(m_width, m_height);
        m_target = nullptr;
    }
    // Drops only the target's own reference; a texture still held elsewhere outlives the target.
    CTQTexture* texture = target->texture;
    target->texture = nullptr;
    delete target;
    if (texture != nullptr)
        texture->Drop();
}

// The texture is returned without an added reference, so a caller that keeps it beyond TargetFree
// has to grab it.
ITexture* CTQEngineImpl::TargetGetTexture(HTARGET target) {
    if (target == nullptr || std::find(m_targets.begin(), m_targets.end(), target) == m_targets.end())
        return nullptr;
    return target->texture;
}

// ---- rectangles ----------------------------------------------------------------------------

void CTQEngineImpl::RenderBox(float x1, float y1, float x2, float y2, unsigned color, int thickness,
                              float z) {
    // Each pass draws one ring a unit further in: for a box from (10, 10) to (50, 30), the second
    // ring runs from (11, 11) to (49, 29). A thickness of 0 or less draws nothing.
    for (int i = 0; i < thickness; ++i) {
        float f = static_cast<float>(i);
        float l = x1 + f, t = y1 + f, r = x2 - f, b = y2 - f;
        RenderLine(l, t, r, t, color, z);
        RenderLine(r, t, r, b, color, z);
        RenderLine(r, b, l, b, color, z);
        RenderLine(l, b, l, t, color, z);
    }
}

void CTQEngineImpl::RenderFrame(float x1, float y1, float x2, float y2, unsigned colorTopLeft,
                                unsigned colorBottomRight, float z) {
    RenderLine(x1, y1, x2, y1, colorTopLeft, z);
    RenderLine(x1, y1, x1, y2, colorTopLeft, z);
    RenderLine(x2, y1, x2, y2, colorBottomRight, z);
    RenderLine(x1, y2, x2, y2, colorBottomRight, z);
}

void CTQEngineImpl::RenderFillRect(float x1, float y1, float x2, float y2, unsigned color, float z) {
    RenderGradientRect(x1, y1, x2, y2, color, color, z);
}

void CTQEngineImpl::RenderGradientRect(float x1, float y1, float x2, float y2, unsigned colorTop,
                                       unsigned colorBottom, float z) {
    TQQuad quad{};
    // Corners run round the rectangle from the top left; the device blends the colours between the
    // top pair and the bottom pair.
    quad.v[0] = MakeVertex(x1, y1, z, colorTop);
    quad.v[1] = MakeVertex(x2, y1, z, colorTop);
    quad.v[2] = MakeVertex(x2, y2, z, colorBottom);
    quad.v[3] = MakeVertex(x1, y2, z, colorBottom);
    quad.tex = nullptr;
    quad.blend = BLEND_DEFAULT;
    RenderQuad(&quad);
}

// Two gradients stacked at half height: y 10 to 50 splits at 30. Equal color2 and color3 give a
// seamless join, different ones a sharp edge.
void CTQEngineImpl::RenderGradient3(float x1, float y1, float x2, float y2, unsigned color1, unsigned color2,
                                    unsigned color3, unsigned color4, float z) {
    float middle = y1 + (y2 - y1) * 0.5f;
    RenderGradientRect(x1, y1, x2, middle, color1, color2, z);
    RenderGradientRect(x1, middle, x2, y2, color3, color4, z);
}
