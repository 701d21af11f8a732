#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/Gfx.h"
#include "platform/Window.h"

// Pixels drawn by the OpenGL device on the offscreen driver, read back.

namespace {

using namespace platform::gfx;

constexpr int W = 64;
constexpr int H = 48;

// The engine's projection: pixel (0, 0) at the top left, centres on integers.
Matrix PixelProjection(int width, int height) {
    return Matrix::Scaling(1, -1, 1) * Matrix::Translation(-0.5f, static_cast<float>(height) + 0.5f, 0) *
           Matrix::OrthoOffCenterLH(0, static_cast<float>(width), 0, static_cast<float>(height), 0, 1);
}

LRESULT PlainProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    return platform::DefWindowProc(h, m, w, l);
}

class GLDeviceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        ASSERT_TRUE(platform::InitWindowing());
        platform::WNDCLASS wc;
        wc.lpfnWndProc = PlainProc;
        wc.className = u"GfxTestWindow";
        platform::RegisterClass(wc);
    }

    void SetUp() override {
        m_window =
            platform::CreateWindowEx(0, u"GfxTestWindow", u"gfx", WS_POPUP, 0, 0, W, H, nullptr, nullptr);
        ASSERT_NE(m_window, nullptr);
        m_device = CreateGLDevice(m_window, DeviceSetup{W, H, true, false, false});
        if (!m_device)
            GTEST_SKIP() << "no OpenGL 3.3 core context on this machine";
        m_device->SetTransform(TransformKind::Projection, PixelProjection(W, H));
    }

    void TearDown() override {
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

    static uint32_t At(const std::vector<uint32_t>& p, int x, int y) {
        return p[static_cast<size_t>(y) * W + x];
    }

    HWND m_window = nullptr;
    std::unique_ptr<Device> m_device;
};

TEST_F(GLDeviceTest, ClearReadsBackExactlyEverywhere) {
    m_device->Clear(0x00336699u, true);
    std::vector<uint32_t> pixels = Read();
    EXPECT_EQ(pixels, std::vector<uint32_t>(W * H, 0xFF336699u));
}

TEST_F(GLDeviceTest, QuadCoversExactlyItsPixelsTopRowFirst) {
    m_device->Clear(0xFF000000u, true);
    ASSERT_TRUE(m_device->BeginScene());
    Quad(10, 5, 20, 30, 0xFFFF0000u);
    Quad(0, 0, 1, 1, 0xFF00FF00u); // the single top-left pixel
    m_device->EndScene();
    std::vector<uint32_t> p = Read();
    EXPECT_EQ(At(p, 10, 5), 0xFFFF0000u);
    EXPECT_EQ(At(p, 19, 29), 0xFFFF0000u);
    EXPECT_EQ(At(p, 15, 17), 0xFFFF0000u);
    EXPECT_EQ(At(p, 9, 5), 0xFF000000u);
    EXPECT_EQ(At(p, 20, 5), 0xFF000000u);
    EXPECT_EQ(At(p, 10, 4), 0xFF000000u);
    EXPECT_EQ(At(p, 10, 30), 0xFF000000u);
    EXPECT_EQ(At(p, 0, 0), 0xFF00FF00u);
    EXPECT_EQ(At(p, 1, 0), 0xFF000000u);
    EXPECT_EQ(At(p, 0, 1), 0xFF000000u);
    EXPECT_EQ(m_device->LastFrameStats().drawCalls, 1u);
}

TEST_F(GLDeviceTest, BlendModesAlphaTestAndVertexColours) {
    m_device->Clear(0xFF000000u, true);
    ASSERT_TRUE(m_device->BeginScene());
    m_device->SetBlendMode(kBlendAlpha);
    Quad(0, 0, 8, 8, 0x80FFFFFFu); // half over black
    m_device->SetBlendMode(0);     // additive
    Quad(10, 0, 18, 8, 0xFF400000u);
    Quad(10, 0, 18, 8, 0xFF400000u);
    Quad(20, 0, 28, 8, 0x00FFFFFFu); // alpha 0 fails the alpha test even when adding
    m_device->EndScene();
    std::vector<uint32_t> p = Read();
    uint32_t half = At(p, 4, 4);
    EXPECT_NEAR(static_cast<int>((half >> 16) & 0xFF), 0x80, 1);
    EXPECT_NEAR(static_cast<int>(half & 0xFF), 0x80, 1);
    EXPECT_EQ(At(p, 14, 4), 0xFF800000u);
    EXPECT_EQ(At(p, 24, 4), 0xFF000000u);
    EXPECT_EQ(m_device->LastFrameStats().drawCalls, 2u);
}

TEST_F(GLDeviceTest, DepthTestKeepsTheNearerSurface) {
    m_device->Clear(0xFF000000u, true);
    ASSERT_TRUE(m_device->BeginScene());
    m_device->SetBlendMode(kBlendAlpha | kBlendDepthWrite);
    Quad(0, 0, 16, 16, 0xFFFF0000u, 0.2f);
    Quad(8, 8, 24, 24, 0xFF0000FFu, 0.5f); // behind the red one where they overlap
    m_device->SetDepthTest(false);
    Quad(20, 20, 30, 30, 0xFF00FF00u, 0.9f); // no test: drawn over
    m_device->EndScene();
    std::vector<uint32_t> p = Read();
    EXPECT_EQ(At(p, 10, 10), 0xFFFF0000u);
    EXPECT_EQ(At(p, 20, 10), 0xFF0000FFu);
    EXPECT_EQ(At(p, 22, 22), 0xFF00FF00u);

    // A new frame clears the depth too: blue now lands where red was.
    m_device->Clear(0xFF000000u, true);
    m_device->SetDepthTest(true);
    ASSERT_TRUE(m_device->BeginScene());
    Quad(8, 8, 24, 24, 0xFF0000FFu, 0.5f);
    m_device->EndScene();
    EXPECT_EQ(At(Read(), 10, 10), 0xFF0000FFu);
}

TEST_F(GLDeviceTest, ViewportLimitsClearAndDrawingAndMovesTheOrigin) {
    m_device->Clear(0xFF000000u, true);
    ASSERT_TRUE(m_device->SetViewport(16, 8, 32, 16, 0, 1));
    m_device->Clear(0xFF0000FFu, false); // only the viewport
    // With the viewport's own projection, (0, 0) is the viewport's top-left pixel.
    m_device->SetTransform(TransformKind::Projection, PixelProjection(32, 16));
    ASSERT_TRUE(m_device->BeginScene());
    Quad(0, 0, 100, 2, 0xFFFFFFFFu); // wider than the viewport: clipped
    m_device->EndScene();
    std::vector<uint32_t> p = Read();
    EXPECT_EQ(At(p, 15, 8), 0xFF000000u);
    EXPECT_EQ(At(p, 16, 8), 0xFFFFFFFFu);
    EXPECT_EQ(At(p, 47, 9), 0xFFFFFFFFu);
    EXPECT_EQ(At(p, 48, 8), 0xFF000000u);
    EXPECT_EQ(At(p, 16, 10), 0xFF0000FFu);
    EXPECT_EQ(At(p, 47, 23), 0xFF0000FFu);
    EXPECT_EQ(At(p, 47, 24), 0xFF000000u);
    EXPECT_EQ(At(p, 16, 7), 0xFF000000u);
}

TEST_F(GLDeviceTest, LinesAndPresentKeepTheBackBuffer) {
    m_device->Clear(0xFF000000u, true);
    ASSERT_TRUE(m_device->BeginScene());
    Vertex line[2] = {{4, 10, 0, 0xFFFFFF00u, 0, 0}, {30, 10, 0, 0xFFFFFF00u, 0, 0}};
    m_device->DrawPrimitives(PrimitiveType::Lines, line, 1);
    m_device->EndScene();
    m_device->Present();
    std::vector<uint32_t> p = Read();
    EXPECT_EQ(At(p, 15, 10), 0xFFFFFF00u);
    EXPECT_EQ(At(p, 15, 12), 0xFF000000u);
}

TEST_F(GLDeviceTest, ResetChangesTheBackBufferSize) {
    m_device->Clear(0xFFFFFFFFu, true);
    ASSERT_TRUE(m_device->Reset(DeviceSetup{32, 16, false, false, false}));
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    ASSERT_TRUE(m_device->ReadBackBuffer(pixels, w, h));
    EXPECT_EQ(w, 32);
    EXPECT_EQ(h, 16);
    EXPECT_EQ(pixels, std::vector<uint32_t>(32 * 16, 0xFF000000u)); // a new back buffer starts black
    EXPECT_EQ(m_device->GetViewport().width, 32);
}

TEST(GLDeviceCreation, RefusesWindowsWithoutASurface) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    ASSERT_TRUE(platform::InitWindowing());
    EXPECT_EQ(CreateGLDevice(nullptr, DeviceSetup{}), nullptr);
    platform::WNDCLASS wc;
    wc.lpfnWndProc = PlainProc;
    wc.className = u"GfxParentWindow";
    platform::RegisterClass(wc);
    HWND parent =
        platform::CreateWindowEx(0, u"GfxParentWindow", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr);
    HWND child = platform::CreateWindowEx(0, u"GfxParentWindow", u"", WS_CHILD, 0, 0, 5, 5, parent, nullptr);
    EXPECT_EQ(CreateGLDevice(child, DeviceSetup{}), nullptr);
    EXPECT_EQ(CreateGLDevice(parent, DeviceSetup{0, 0, false, false, false}), nullptr);
    platform::DestroyWindow(parent);
}

} // namespace
