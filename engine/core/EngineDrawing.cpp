#include "core/TQEngineImpl.h"

// Drawing inside the frame bracket: the primitive batch, clipping, transforms,
// render targets and the rectangle operations. They are built with the render
// device's batcher; until then they draw nothing and create nothing.

void CTQEngineImpl::RenderLine(float, float, float, float, unsigned, float) {}
void CTQEngineImpl::RenderTriple(const TQTriple*) {}
void CTQEngineImpl::RenderQuad(const TQQuad*) {}
TQVertex* CTQEngineImpl::StartBatch(int, ITexture*, int, int* maxPrim) {
    if (maxPrim != nullptr)
        *maxPrim = 0;
    return nullptr;
}
void CTQEngineImpl::FinishBatch(int) {}
void CTQEngineImpl::GfxSetClipping(int, int, int, int) {}
void CTQEngineImpl::GfxSetTransform(float, float, float, float, float, float, float) {}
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
HTARGET CTQEngineImpl::TargetCreate(int, int, bool) {
    return nullptr;
}
void CTQEngineImpl::TargetFree(HTARGET) {}
ITexture* CTQEngineImpl::TargetGetTexture(HTARGET) {
    return nullptr;
}
void CTQEngineImpl::RenderBox(float, float, float, float, unsigned, int, float) {}
void CTQEngineImpl::RenderFrame(float, float, float, float, unsigned, unsigned, float) {}
void CTQEngineImpl::RenderFillRect(float, float, float, float, unsigned, float) {}
void CTQEngineImpl::RenderGradientRect(float, float, float, float, unsigned, unsigned, float) {}
void CTQEngineImpl::RenderGradient3(float, float, float, float, unsigned, unsigned, unsigned, unsigned,
                                    float) {}
