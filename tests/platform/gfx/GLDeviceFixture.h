/*
 * Each test gets a fresh window and device, while windowing and the window class are set up once
 * for the suite. A test makes textures with MakeTexture, draws through the quad helpers between
 * the device's BeginScene and EndScene, then calls Read and looks up single pixels with At. Read
 * and At both rely on the back buffer being W by H.
 */
#pragma once

// The fixture of the OpenGL device's pixel tests: a window on the offscreen
// driver, a device drawing with the engine's projection, and its pixels read
// back.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/Gfx.h"
#include "platform/Window.h"
#include "support/MissingPart.h"

namespace gfxtest {

using namespace platform::gfx;

inline constexpr int W = 64;
inline constexpr int H = 48;

// The engine's projection: pixel (0, 0) at the top left, centres on integers.
inline Matrix PixelProjection(int width, int height) {
    // Applied left to right: with height 48, y = 6 becomes -6 + 48.5 = 42.5, measured up from the
    // bottom, and x = 4 becomes 3.5, so a quad's edges fall midway between pixel centres.
    return Matrix::Scaling(1, -1, 1) * Matrix::Translation(-0.5f, static_cast<float>(height) + 0.5f, 0) *
           Matrix::OrthoOffCenterLH(0, static_cast<float>(width), 0, static_cast<float>(height), 0, 1);
}

inline LRESULT PlainProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    return platform::DefWindowProc(h, m, w, l);
}

// Windowing on the offscreen driver, with a plain window class of the name.
inline void StartWindowing(const char16_t* className) {
    // Set before windowing starts, because SDL picks its driver then; the final 0 keeps a driver
    // already named in the environment.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    ASSERT_TRUE(platform::InitWindowing());
    platform::WNDCLASS wc;
    wc.lpfnWndProc = PlainProc;
    wc.className = className;
    platform::RegisterClass(wc);
}

class GLDeviceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { StartWindowing(u"GfxTestWindow"); }

    void SetUp() override {
        m_window =
            platform::CreateWindowEx(0, u"GfxTestWindow", u"gfx", WS_POPUP, 0, 0, W, H, nullptr, nullptr);
        ASSERT_NE(m_window, nullptr);
        m_device = CreateGLDevice(m_window, DeviceSetup{W, H, true, false, false});
        if (!m_device)
            SKIP_WITHOUT("gl", "an OpenGL 3.3 core context");
        m_device->SetTransform(TransformKind::Projection, PixelProjection(W, H));
    }

    void TearDown() override {
        // The device goes before the window it was created on.
        m_device.reset();
        platform::DestroyWindow(m_window);
    }

    std::vector<uint32_t> Read() {
        std::vector<uint32_t> pixels;
        int w = 0, h = 0;
        EXPECT_TRUE(m_device->ReadBackBuffer(pixels, w, h));
        EXPECT_EQ(w, W);
        EXPECT_EQ(h, H);
        return pixels;
    }

    void Quad(float x1, float y1, float x2, float y2, uint32_t col, float z = 0.0f) {
        Vertex v[4] = {
            {x1, y1, z, col, 0, 0}, {x2, y1, z, col, 0, 0}, {x2, y2, z, col, 0, 0}, {x1, y2, z, col, 0, 0}};
        m_device->DrawPrimitives(PrimitiveType::Quads, v, 1);
    }

    // A quad showing texture coordinates (u0, v0)-(u1, v1).
    void TexturedQuad(float x1, float y1, float x2, float y2, float u0, float v0, float u1, float v1,
                      uint32_t col = 0xFFFFFFFFu) {
        Vertex v[4] = {{x1, y1, 0, col, u0, v0},
                       {x2, y1, 0, col, u1, v0},
                       {x2, y2, 0, col, u1, v1},
                       {x1, y2, 0, col, u0, v1}};
        // The 1 counts quads, not vertices.
        m_device->DrawPrimitives(PrimitiveType::Quads, v, 1);
    }

    std::unique_ptr<Texture> MakeTexture(int w, int h, const std::vector<uint32_t>& pixels) {
        std::unique_ptr<Texture> t = m_device->CreateTexture(w, h, TextureFormat::A8R8G8B8, 1);
        EXPECT_NE(t, nullptr);
        // The EXPECT above records the failure but does not leave the function.
        if (!t)
            return nullptr;
        // The zero rectangle locks the whole texture. The copy's length comes from the vector, so
        // it must hold w * h pixels, row by row.
        uint32_t* p = t->Lock(false, 0, 0, 0, 0);
        std::copy(pixels.begin(), pixels.end(), p);
        t->Unlock();
        return t;
    }

    static uint32_t At(const std::vector<uint32_t>& p, int x, int y) {
        // Rows are W pixels long and start at the top: (3, 2) is element 2 * 64 + 3 = 131.
        return p[static_cast<size_t>(y) * W + x];
    }

    HWND m_window = nullptr;
    std::unique_ptr<Device> m_device;
};

} // namespace gfxtest
