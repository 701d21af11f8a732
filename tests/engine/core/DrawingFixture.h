#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "EngineHostFixture.h"
#include "core/TQEngineImpl.h"
#include "platform/Gfx.h"
#include "platform/Image.h"
#include "platform/Window.h"
#include "support/MissingPart.h"
#include "tessel/core/ITexture.h"
#include "tessel/core/ObjectRegistry.h"

// Whether the object is still held by the engine's registry under the type.
inline bool Alive(const void* object, const char* type) {
    return tessel::ObjectRegistry::Contains(reinterpret_cast<uintptr_t>(object), type);
}

// An engine attached to a host window, drawing either through the recording
// device (what is drawn, in which order, with which states) or through OpenGL
// on the offscreen driver (which pixels).
class DrawingFixture : public EngineHostFixture {
protected:
    // The host leaves every message to the default procedure: these tests drive
    // the engine's drawing directly.
    DrawingFixture() : EngineHostFixture(u"DrawingTestHost", &platform::DefWindowProc) {}

    struct Options {
        int width = 160;
        int height = 120;
        bool zbuffer = false;
        bool bilinear = false;
    };

    // Null (and the test skipped) when OpenGL cannot be had.
    CTQEngineImpl* MakeEngine(bool recording, Options options) {
        CTQEngineImpl::SetUseRecordingDevice(recording);
        CreateHost(options.width, options.height);
        ITQEngine* engine = CreateEngineObject(options.width, options.height, true, nullptr);
        engine->SetState(TQS_ZBUFFER, options.zbuffer);
        engine->SetState(TQS_TEXTUREFILTER, options.bilinear);
        engine->SetState(TQS_USESOUND, false);
        if (!engine->Initiate(m_host))
            return nullptr;
        m_width = options.width;
        return CTQEngineImpl::Instance();
    }
    CTQEngineImpl* MakeEngine(bool recording) { return MakeEngine(recording, Options{}); }

    platform::gfx::RecordingDevice& Recorder() {
        return *static_cast<platform::gfx::RecordingDevice*>(CTQEngineImpl::Instance()->GetDevice());
    }

    std::vector<platform::gfx::RecordedCall> Calls(platform::gfx::RecordedCall::Kind kind) {
        return Recorder().CallsOf(kind);
    }

    std::vector<uint32_t> ReadBack() {
        std::vector<uint32_t> pixels;
        int w = 0, h = 0;
        EXPECT_TRUE(CTQEngineImpl::Instance()->GetDevice()->ReadBackBuffer(pixels, w, h));
        return pixels;
    }

    uint32_t At(const std::vector<uint32_t>& pixels, int x, int y) const {
        return pixels[static_cast<size_t>(y) * m_width + x];
    }

    // An image file's bytes.
    static std::vector<uint8_t> Png(int w, int h, const std::vector<uint32_t>& pixels) {
        std::vector<uint8_t> png;
        EXPECT_TRUE(platform::image::EncodePng(w, h, pixels.data(), png));
        return png;
    }

    // A w × h image with a different colour at every pixel.
    static std::vector<uint32_t> Pattern(int w, int h) {
        std::vector<uint32_t> p(static_cast<size_t>(w) * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                p[static_cast<size_t>(y) * w + x] = 0xFF000000u | (static_cast<uint32_t>(x * 2) << 16) |
                                                    (static_cast<uint32_t>(y * 4) << 8) | 0x5Au;
        return p;
    }

    int m_width = 0;
};

#define REQUIRE_ENGINE(engine)                                                                               \
    do {                                                                                                     \
        if ((engine) == nullptr)                                                                             \
            SKIP_WITHOUT("gl", "an OpenGL 3.3 core context");                                                \
    } while (0)
