#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "platform/Gfx.h"
#include "platform/Image.h"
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

// Windowing on the offscreen driver, with a plain window class of the name.
void StartWindowing(const char16_t* className) {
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

    // A quad showing texture coordinates (u0, v0)-(u1, v1).
    void TexturedQuad(float x1, float y1, float x2, float y2, float u0, float v0, float u1, float v1,
                      uint32_t col = 0xFFFFFFFFu) {
        Vertex v[4] = {{x1, y1, 0, col, u0, v0},
                       {x2, y1, 0, col, u1, v0},
                       {x2, y2, 0, col, u1, v1},
                       {x1, y2, 0, col, u0, v1}};
        m_device->DrawPrimitives(PrimitiveType::Quads, v, 1);
    }

    std::unique_ptr<Texture> MakeTexture(int w, int h, const std::vector<uint32_t>& pixels) {
        std::unique_ptr<Texture> t = m_device->CreateTexture(w, h, TextureFormat::A8R8G8B8, 1);
        EXPECT_NE(t, nullptr);
        if (!t)
            return nullptr;
        uint32_t* p = t->Lock(false, 0, 0, 0, 0);
        std::copy(pixels.begin(), pixels.end(), p);
        t->Unlock();
        return t;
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

// Texel (i, j) of an unscaled, point-filtered draw at (x, y) lands on pixel
// (x + i, y + j); a rectangle of a larger texture shows just that rectangle.
TEST_F(GLDeviceTest, PointFilteredTexelsLandOnTheirPixels) {
    const int tw = 8, th = 4;
    std::vector<uint32_t> texels(tw * th);
    for (int j = 0; j < th; ++j)
        for (int i = 0; i < tw; ++i)
            texels[j * tw + i] = 0xFF000000u | (static_cast<uint32_t>(i * 30) << 16) | (j * 60u << 8) | 0x11u;
    std::unique_ptr<Texture> texture = MakeTexture(tw, th, texels);
    ASSERT_NE(texture, nullptr);
    m_device->Clear(0xFF000000u, true);
    ASSERT_TRUE(m_device->BeginScene());
    m_device->SetTexture(texture.get());
    TexturedQuad(5, 7, 5 + tw, 7 + th, 0, 0, 1, 1);
    // Only texels 2..4 × 1..2: a 3 × 2 image in the 8 × 4 texture.
    TexturedQuad(30, 20, 33, 22, 2.0f / tw, 1.0f / th, 5.0f / tw, 3.0f / th);
    m_device->EndScene();
    std::vector<uint32_t> p = Read();
    for (int j = 0; j < th; ++j)
        for (int i = 0; i < tw; ++i)
            EXPECT_EQ(At(p, 5 + i, 7 + j), texels[j * tw + i]) << i << "," << j;
    EXPECT_EQ(At(p, 4, 7), 0xFF000000u);
    EXPECT_EQ(At(p, 5 + tw, 7), 0xFF000000u);
    EXPECT_EQ(At(p, 5, 7 + th), 0xFF000000u);
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(At(p, 30 + i, 20 + j), texels[(1 + j) * tw + 2 + i]);
    EXPECT_EQ(At(p, 33, 20), 0xFF000000u);
    EXPECT_EQ(m_device->LastFrameStats().drawCalls, 1u);
}

TEST_F(GLDeviceTest, ColourAddAndModulateAndTheAlphaTestOnTexels) {
    std::unique_ptr<Texture> texture =
        MakeTexture(2, 1, {0xFF402010u, 0x00FFFFFFu}); // the second texel has alpha 0
    ASSERT_NE(texture, nullptr);
    struct Case {
        int blend;
        uint32_t vertex;
        uint32_t expected;
    };
    const Case cases[] = {
        {kBlendAlpha, 0xFFFFFFFFu, 0xFF402010u},                   // modulate by white: the texel
        {kBlendAlpha, 0xFF00FF00u, 0xFF002000u},                   // modulate: channels multiplied
        {kBlendAlpha | kBlendColourAdd, 0xFF103050u, 0xFF505060u}, // add: channels summed
        {kBlendAlpha | kBlendColourAdd, 0xFFF0F0F0u, 0xFFFFFFFFu}, // and saturated
    };
    m_device->Clear(0xFF000000u, true);
    ASSERT_TRUE(m_device->BeginScene());
    m_device->SetTexture(texture.get());
    float x = 0;
    for (const Case& c : cases) {
        m_device->SetBlendMode(c.blend);
        TexturedQuad(x, 0, x + 2, 1, 0, 0, 1, 1, c.vertex);
        x += 4;
    }
    m_device->EndScene();
    std::vector<uint32_t> p = Read();
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(At(p, static_cast<int>(i) * 4, 0), cases[i].expected) << i;
        EXPECT_EQ(At(p, static_cast<int>(i) * 4 + 1, 0), 0xFF000000u) << i; // alpha 0: dropped, even added
    }
}

TEST_F(GLDeviceTest, PointAndBilinearFilteringFollowTheSetup) {
    for (bool linear : {false, true}) {
        ASSERT_TRUE(m_device->Reset(DeviceSetup{W, H, false, false, linear}));
        m_device->SetTransform(TransformKind::Projection, PixelProjection(W, H));
        std::unique_ptr<Texture> texture = MakeTexture(2, 1, {0xFF000000u, 0xFFFFFFFFu});
        m_device->Clear(0xFF0000FFu, false);
        ASSERT_TRUE(m_device->BeginScene());
        m_device->SetTexture(texture.get());
        // Two texels over eight pixels, the texture's centre between pixels 3 and 4.
        TexturedQuad(0, 0, 8, 1, 0, 0, 1, 1);
        m_device->EndScene();
        std::vector<uint32_t> p = Read();
        uint32_t left = At(p, 3, 0) & 0xFF, right = At(p, 4, 0) & 0xFF;
        if (linear) {
            EXPECT_GT(left, 0u);
            EXPECT_LT(left, right);
            EXPECT_LT(right, 255u);
        } else {
            EXPECT_EQ(left, 0u);
            EXPECT_EQ(right, 255u);
        }
    }
}

// A render target is drawn into with its own projection, read back, and then
// drawn as a texture the right way up. Its format has no alpha: it draws opaque.
TEST_F(GLDeviceTest, RenderTargetDrawnIntoThenDrawnAsATexture) {
    std::unique_ptr<Texture> target = m_device->CreateRenderTarget(16, 8, false);
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->Format(), TextureFormat::X8R8G8B8);
    std::unique_ptr<Texture> plain = MakeTexture(1, 1, {0xFFFFFFFFu});
    EXPECT_FALSE(m_device->SetRenderTarget(plain.get()));
    ASSERT_TRUE(m_device->SetRenderTarget(target.get()));
    EXPECT_EQ(m_device->GetViewport().width, 16);
    m_device->SetTransform(TransformKind::Projection, PixelProjection(16, 8));
    m_device->Clear(0x00FF0000u, false); // alpha 0, red
    ASSERT_TRUE(m_device->BeginScene());
    Quad(4, 2, 8, 4, 0xFF00FF00u);
    m_device->EndScene();

    const uint32_t* pixels = target->Lock(true, 0, 0, 0, 0);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(pixels[0], 0xFFFF0000u);
    EXPECT_EQ(pixels[2 * 16 + 4], 0xFF00FF00u);
    EXPECT_EQ(pixels[3 * 16 + 7], 0xFF00FF00u);
    EXPECT_EQ(pixels[4 * 16 + 7], 0xFFFF0000u);
    target->Unlock();

    ASSERT_TRUE(m_device->SetRenderTarget(nullptr));
    EXPECT_EQ(m_device->GetViewport().width, W);
    m_device->SetTransform(TransformKind::Projection, PixelProjection(W, H));
    m_device->Clear(0xFF000000u, false);
    ASSERT_TRUE(m_device->BeginScene());
    m_device->SetTexture(target.get());
    TexturedQuad(20, 10, 36, 18, 0, 0, 1, 1);
    m_device->EndScene();
    std::vector<uint32_t> p = Read();
    EXPECT_EQ(At(p, 20, 10), 0xFFFF0000u);
    EXPECT_EQ(At(p, 24, 12), 0xFF00FF00u);
    EXPECT_EQ(At(p, 27, 13), 0xFF00FF00u);
    EXPECT_EQ(At(p, 24, 14), 0xFFFF0000u);
    EXPECT_EQ(At(p, 35, 17), 0xFFFF0000u);
    EXPECT_EQ(At(p, 36, 17), 0xFF000000u);
}

TEST_F(GLDeviceTest, RenderTargetDepthBufferKeepsTheNearerSurface) {
    std::unique_ptr<Texture> target = m_device->CreateRenderTarget(8, 8, true);
    ASSERT_NE(target, nullptr);
    ASSERT_TRUE(m_device->SetRenderTarget(target.get()));
    m_device->SetTransform(TransformKind::Projection, PixelProjection(8, 8));
    m_device->SetDepthTest(true);
    m_device->Clear(0xFF000000u, true);
    ASSERT_TRUE(m_device->BeginScene());
    m_device->SetBlendMode(kBlendAlpha | kBlendDepthWrite);
    Quad(0, 0, 4, 4, 0xFFFF0000u, 0.1f);
    Quad(2, 2, 8, 8, 0xFF0000FFu, 0.6f);
    m_device->EndScene();
    const uint32_t* pixels = target->Lock(true, 0, 0, 0, 0);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(pixels[3 * 8 + 3], 0xFFFF0000u);
    EXPECT_EQ(pixels[5 * 8 + 5], 0xFF0000FFu);
    target->Unlock();
}

TEST_F(GLDeviceTest, LockedPixelsReachTheGpuAndPendingDrawsKeepTheOldOnes) {
    std::unique_ptr<Texture> texture = MakeTexture(1, 1, {0xFF0000FFu});
    m_device->Clear(0xFF000000u, false);
    ASSERT_TRUE(m_device->BeginScene());
    m_device->SetTexture(texture.get());
    TexturedQuad(0, 0, 1, 1, 0, 0, 1, 1);
    uint32_t* p = texture->Lock(false, 0, 0, 1, 1);
    ASSERT_NE(p, nullptr);
    *p = 0xFFFFFF00u;
    texture->Unlock(); // the quad above was handed over before: drawn blue
    TexturedQuad(1, 0, 2, 1, 0, 0, 1, 1);
    m_device->EndScene();
    std::vector<uint32_t> px = Read();
    EXPECT_EQ(At(px, 0, 0), 0xFF0000FFu);
    EXPECT_EQ(At(px, 1, 0), 0xFFFFFF00u);
}

// DXT blocks kept compressed on the GPU sample as the reader's own decoder
// decodes them (so the decode path for drivers without them draws the same).
TEST_F(GLDeviceTest, CompressedTexturesSampleLikeTheDecoder) {
    using platform::image::DdsFormat;
    // One 8 × 4 level: two blocks each, with both DXT1 modes, explicit and
    // interpolated alpha.
    const uint8_t dxt1[16] = {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0xE4, 0x1B, 0x1B,  // red > blue: 4 colours
                              0x1F, 0x00, 0xE0, 0x07, 0x24, 0x24, 0xE7, 0xE7}; // blue < green: 3 + clear
    uint8_t dxt3[32], dxt5[32];
    for (int b = 0; b < 2; ++b) {
        for (int i = 0; i < 8; ++i)
            dxt3[b * 16 + i] = static_cast<uint8_t>(0x10 * i + 0x0F * b);
        std::memcpy(dxt3 + b * 16 + 8, dxt1, 8);
        dxt5[b * 16] = b ? 0x20 : 0xF0;
        dxt5[b * 16 + 1] = b ? 0xE0 : 0x10;
        const uint8_t bits[6] = {0x88, 0xC6, 0xFA, 0x05, 0x39, 0x77};
        std::memcpy(dxt5 + b * 16 + 2, bits, 6);
        std::memcpy(dxt5 + b * 16 + 8, dxt1 + 8 * b, 8);
    }
    struct Case {
        TextureFormat format;
        DdsFormat dds;
        const uint8_t* blocks;
        size_t size;
    };
    const Case cases[] = {{TextureFormat::Dxt1, DdsFormat::Dxt1, dxt1, sizeof dxt1},
                          {TextureFormat::Dxt3, DdsFormat::Dxt3, dxt3, sizeof dxt3},
                          {TextureFormat::Dxt5, DdsFormat::Dxt5, dxt5, sizeof dxt5}};
    for (const Case& c : cases) {
        if (!m_device->SupportsFormat(c.format))
            GTEST_SKIP() << "the driver offers no S3TC formats";
        std::unique_ptr<Texture> texture = m_device->CreateTexture(8, 4, c.format, 1);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->Lock(true, 0, 0, 0, 0), nullptr); // compressed: no pixels to lock
        EXPECT_FALSE(texture->SetCompressedLevel(0, c.blocks, c.size - 1));
        ASSERT_TRUE(texture->SetCompressedLevel(0, c.blocks, c.size));
        std::vector<uint32_t> decoded;
        ASSERT_TRUE(platform::image::DecodeDxt(c.dds, 8, 4, c.blocks, c.size, decoded));
        m_device->Clear(0xFF000000u, false);
        ASSERT_TRUE(m_device->BeginScene());
        m_device->SetTexture(texture.get());
        TexturedQuad(0, 0, 8, 4, 0, 0, 1, 1);
        m_device->EndScene();
        std::vector<uint32_t> p = Read();
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 8; ++x) {
                // Alpha-blended over black: each channel × alpha.
                uint32_t texel = decoded[y * 8 + x];
                uint32_t a = texel >> 24, got = At(p, x, y);
                for (int shift = 0; shift <= 16; shift += 8) {
                    int expected = static_cast<int>((((texel >> shift) & 0xFF) * a + 127) / 255);
                    EXPECT_NEAR(static_cast<int>((got >> shift) & 0xFF), expected, 2)
                        << static_cast<int>(c.format) << " at " << x << "," << y;
                }
            }
        }
    }
}

// ---- atlas pages ---------------------------------------------------------------------------

// Small textures share a page and draw in one call, each texel on its pixel,
// nothing of the neighbour cell around.
TEST_F(GLDeviceTest, TexturesOnOnePageDrawExactlyTheirOwnTexelsInOneCall) {
    std::vector<uint32_t> ta(5 * 4), tb(3 * 3);
    for (size_t i = 0; i < ta.size(); ++i)
        ta[i] = 0xFF000000u | static_cast<uint32_t>(i * 12) << 16 | 0x40u;
    for (size_t i = 0; i < tb.size(); ++i)
        tb[i] = 0xFF000000u | static_cast<uint32_t>(i * 25) << 8 | 0x80u;
    std::unique_ptr<Texture> a = MakeTexture(5, 4, ta), b = MakeTexture(3, 3, tb);
    ASSERT_TRUE(a && b);
    ASSERT_TRUE(a->OnAtlasPage());
    ASSERT_EQ(a->Surface(), b->Surface());
    m_device->Clear(0xFF000000u, true);
    ASSERT_TRUE(m_device->BeginScene());
    m_device->SetTexture(a.get());
    TexturedQuad(4, 6, 9, 10, 0, 0, 1, 1);
    m_device->SetTexture(b.get());
    TexturedQuad(9, 6, 12, 9, 0, 0, 1, 1);                  // touching a
    TexturedQuad(20, 20, 22, 22, 1.0f / 3, 1.0f / 3, 1, 1); // b's bottom-right 2 × 2
    m_device->EndScene();
    EXPECT_EQ(m_device->LastFrameStats().drawCalls, 1u);
    std::vector<uint32_t> p = Read();
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(At(p, 4 + i, 6 + j), ta[j * 5 + i]) << "a " << i << "," << j;
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(At(p, 9 + i, 6 + j), tb[j * 3 + i]) << "b " << i << "," << j;
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(At(p, 20 + i, 20 + j), tb[(1 + j) * 3 + 1 + i]) << "b part " << i << "," << j;
    for (int x = 3; x <= 12; ++x) {
        EXPECT_EQ(At(p, x, 5), 0xFF000000u) << x;
        EXPECT_EQ(At(p, x, 10), 0xFF000000u) << x;
    }
    EXPECT_EQ(At(p, 3, 6), 0xFF000000u);
    EXPECT_EQ(At(p, 12, 6), 0xFF000000u);
    EXPECT_EQ(At(p, 22, 21), 0xFF000000u);
}

// A GUI-like frame (elements side by side, some touching, some overlapping:
// translucent fills, frame lines, pictures from one atlas page, additive
// glows, a turned quad, depth-written quads over others) comes out the same,
// pixel for pixel, whether the device merges batches across elements or every
// primitive is drawn on its own in order; merged, it takes a few draw calls.
TEST_F(GLDeviceTest, BatchesMergedAcrossElementsDrawTheSamePixelsAsEveryPrimitiveInOrder) {
    std::vector<uint32_t> ta(6 * 5), tb(4 * 4);
    for (size_t i = 0; i < ta.size(); ++i)
        ta[i] = static_cast<uint32_t>(60 + i * 6) << 24 | static_cast<uint32_t>(i * 37 % 256) << 16 | 0x4080u;
    for (size_t i = 0; i < tb.size(); ++i)
        tb[i] = 0xFF000000u | static_cast<uint32_t>(i * 15) << 8 | static_cast<uint32_t>(255 - i * 9);
    std::unique_ptr<Texture> a = MakeTexture(6, 5, ta), b = MakeTexture(4, 4, tb);
    ASSERT_TRUE(a && b);
    ASSERT_EQ(a->Surface(), b->Surface());
    auto frame = [&](bool inOrder) {
        auto draw = [&](PrimitiveType type, std::initializer_list<Vertex> v) {
            m_device->DrawPrimitives(type, v.begin(), static_cast<int>(v.size()) / static_cast<int>(type));
            if (inOrder)
                m_device->Flush();
        };
        auto rect = [&](float x1, float y1, float x2, float y2, uint32_t col, float z = 0.0f) {
            draw(PrimitiveType::Quads, {{x1, y1, z, col, 0, 0},
                                        {x2, y1, z, col, 1, 0},
                                        {x2, y2, z, col, 1, 1},
                                        {x1, y2, z, col, 0, 1}});
        };
        m_device->Clear(0xFF302010u, true);
        EXPECT_TRUE(m_device->BeginScene());
        for (int i = 0; i < 12; ++i) {
            // Rows 0 and 1 leave gaps of two pixels, row 2 touches, and the
            // last element of each row reaches into the next.
            const float step = i < 8 ? 15.0f : 13.0f;
            const float x = static_cast<float>(i % 4) * step + (i % 4 == 3 ? 4.0f : 0.0f);
            const float y = static_cast<float>(i / 4) * 15.0f + 1.0f;
            m_device->SetTexture(nullptr);
            m_device->SetBlendMode(kBlendAlpha);
            rect(x, y, x + 13, y + 13, 0x90000000u | static_cast<uint32_t>(i * 20) << 16 | 0x3060u);
            const uint32_t edge = 0xFFC0C0C0u;
            draw(PrimitiveType::Lines, {{x, y, 0, edge, 0, 0}, {x + 12, y, 0, edge, 0, 0}});
            draw(PrimitiveType::Lines, {{x + 12, y, 0, edge, 0, 0}, {x + 12, y + 12, 0, edge, 0, 0}});
            draw(PrimitiveType::Lines, {{x, y + 12, 0, edge, 0, 0}, {x, y, 0, edge, 0, 0}});
            m_device->SetTexture(i % 2 == 0 ? a.get() : b.get());
            rect(x + 2, y + 2, x + 9, y + 8, i % 3 == 0 ? 0xFFFFFFFFu : 0xC0FFA060u);
            if (i % 3 == 1) {
                m_device->SetBlendMode(0); // additive
                rect(x + 6, y + 6, x + 17, y + 11, 0x80406080u);
            }
        }
        m_device->SetTexture(a.get());
        m_device->SetBlendMode(kBlendAlpha);
        draw(PrimitiveType::Quads, {{40, 4, 0, 0xE0FFFFFFu, 0, 0},
                                    {52, 16, 0, 0xE0FFFFFFu, 1, 0},
                                    {40, 28, 0, 0xE0FFFFFFu, 1, 1},
                                    {28, 16, 0, 0xE0FFFFFFu, 0, 1}});
        // Quads that write depth, the later nearer or farther than the earlier.
        m_device->SetTexture(nullptr);
        m_device->SetBlendMode(kBlendAlpha | kBlendDepthWrite);
        rect(2, 34, 20, 46, 0xFF20E040u, 0.5f);
        rect(22, 34, 40, 46, 0xFF2040E0u, 0.5f);
        m_device->SetBlendMode(kBlendAlpha | kBlendColourAdd | kBlendDepthWrite);
        m_device->SetTexture(b.get());
        rect(10, 38, 30, 44, 0xFF402000u, 0.7f);
        rect(34, 36, 60, 47, 0xFF002040u, 0.3f);
        m_device->EndScene();
        return std::make_pair(Read(), m_device->LastFrameStats().drawCalls);
    };
    const auto [ordered, orderedCalls] = frame(true);
    const auto [merged, mergedCalls] = frame(false);
    ASSERT_EQ(merged.size(), ordered.size());
    int differing = 0;
    for (size_t i = 0; i < ordered.size(); ++i)
        if (merged[i] != ordered[i] && ++differing <= 5)
            ADD_FAILURE() << "pixel " << i % W << "," << i / W << ": " << std::hex << merged[i] << " against "
                          << ordered[i];
    EXPECT_EQ(differing, 0);
    EXPECT_EQ(orderedCalls, 69u); // one for each primitive drawn
    EXPECT_LE(mergedCalls, 24u);
}

// Lines beside fills, at whole and fractional coordinates on either side of
// the fill's edge: a fill drawn after the line may move before it only where
// the two light no common pixel, so the pixels match the order drawn.
TEST_F(GLDeviceTest, FillsBesideLinesMergeOnlyWhereTheyShareNoPixel) {
    auto frame = [&](bool inOrder) {
        auto draw = [&](PrimitiveType type, std::initializer_list<Vertex> v) {
            m_device->DrawPrimitives(type, v.begin(), static_cast<int>(v.size()) / static_cast<int>(type));
            if (inOrder)
                m_device->Flush();
        };
        auto fill = [&](float x1, float y1, float x2, float y2, uint32_t col) {
            draw(PrimitiveType::Quads, {{x1, y1, 0, col, 0, 0},
                                        {x2, y1, 0, col, 0, 0},
                                        {x2, y2, 0, col, 0, 0},
                                        {x1, y2, 0, col, 0, 0}});
        };
        m_device->Clear(0xFF000000u, true);
        EXPECT_TRUE(m_device->BeginScene());
        m_device->SetTexture(nullptr);
        m_device->SetBlendMode(kBlendAlpha);
        int n = 0;
        for (float offset : {-1.5f, -1.0f, -0.75f, -0.5f, -0.25f, 0.0f, 0.25f, 0.5f, 1.0f})
            for (bool vertical : {true, false}) {
                const float x = 2.0f + static_cast<float>(n % 6) * 10,
                            y = 2.0f + static_cast<float>(n / 6) * 10;
                const uint32_t line = 0xFF00FF00u, col = 0x80FF0000u;
                // A fill elsewhere opens the fills' batch, then a line by the
                // fill's left edge or by its top; each case on its own.
                fill(62, 46, 63, 47, 0xFF808080u);
                m_device->SetBlendMode(kBlendAlpha | kBlendColourAdd);
                if (vertical)
                    draw(PrimitiveType::Lines,
                         {{x + offset, y, 0, line, 0, 0}, {x + offset, y + 7, 0, line, 0, 0}});
                else
                    draw(PrimitiveType::Lines,
                         {{x, y + offset, 0, line, 0, 0}, {x + 7, y + offset, 0, line, 0, 0}});
                m_device->SetBlendMode(kBlendAlpha);
                fill(x, y, x + 7, y + 7, col);
                m_device->Flush();
                ++n;
            }
        m_device->EndScene();
        return Read();
    };
    const std::vector<uint32_t> ordered = frame(true), merged = frame(false);
    int differing = 0;
    for (size_t i = 0; i < ordered.size(); ++i)
        if (merged[i] != ordered[i] && ++differing <= 5)
            ADD_FAILURE() << "pixel " << i % W << "," << i / W << ": " << std::hex << merged[i] << " against "
                          << ordered[i];
    EXPECT_EQ(differing, 0);
}

// A page that grows keeps its cells: a quad queued before the growth, and
// quads drawn after it, show exactly their textures' texels.
TEST_F(GLDeviceTest, TexturesOnAPageDrawTheirTexelsAcrossItsGrowth) {
    std::vector<uint32_t> ta(5 * 4);
    for (size_t i = 0; i < ta.size(); ++i)
        ta[i] = 0xFF000000u | static_cast<uint32_t>(i * 12) << 16 | 0x40u;
    std::unique_ptr<Texture> a = MakeTexture(5, 4, ta);
    ASSERT_TRUE(a && a->OnAtlasPage());
    const Texture* page = a->Surface();
    const int side = page->Width();
    m_device->Clear(0xFF000000u, true);
    ASSERT_TRUE(m_device->BeginScene());
    m_device->SetTexture(a.get());
    TexturedQuad(4, 6, 9, 10, 0, 0, 1, 1);
    std::vector<std::unique_ptr<Texture>> icons;
    std::vector<uint32_t> icon(64 * 64);
    while (page->Width() == side && icons.size() < 100) {
        std::fill(icon.begin(), icon.end(), 0xFF000000u | static_cast<uint32_t>(icons.size() * 7 + 1));
        icons.push_back(MakeTexture(64, 64, icon));
    }
    ASSERT_EQ(page->Width(), 2 * side);
    ASSERT_EQ(icons.back()->Surface(), page);
    TexturedQuad(20, 6, 25, 10, 0, 0, 1, 1);
    m_device->SetTexture(icons.front().get());
    TexturedQuad(30, 20, 32, 22, 0, 0, 1, 1);
    m_device->SetTexture(icons.back().get());
    TexturedQuad(40, 20, 42, 22, 0, 0, 1, 1);
    m_device->EndScene();
    std::vector<uint32_t> p = Read();
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(At(p, 4 + i, 6 + j), ta[j * 5 + i]) << "before " << i << "," << j;
            EXPECT_EQ(At(p, 20 + i, 6 + j), ta[j * 5 + i]) << "after " << i << "," << j;
        }
    EXPECT_EQ(At(p, 31, 21), 0xFF000001u);
    EXPECT_EQ(At(p, 41, 21), 0xFF000000u | static_cast<uint32_t>((icons.size() - 1) * 7 + 1));
    // Every cell of the smaller page came to the larger one: each icon, a pixel each.
    m_device->Clear(0xFF000000u, true);
    ASSERT_TRUE(m_device->BeginScene());
    for (size_t k = 0; k < icons.size(); ++k) {
        m_device->SetTexture(icons[k].get());
        const float x = static_cast<float>(k % 32) * 2, y = static_cast<float>(k / 32) * 2;
        TexturedQuad(x, y, x + 1, y + 1, 0.5f, 0.5f, 0.5f, 0.5f);
    }
    m_device->EndScene();
    p = Read();
    for (size_t k = 0; k < icons.size(); ++k)
        EXPECT_EQ(At(p, static_cast<int>(k % 32) * 2, static_cast<int>(k / 32) * 2),
                  0xFF000000u | static_cast<uint32_t>(k * 7 + 1))
            << "icon " << k;
}

// Draws of every size, many frames running: a draw larger than any before
// makes the vertex buffer grow; what was queued before stays as drawn.
TEST_F(GLDeviceTest, DrawsLargerThanAnyBeforeGrowTheVertexBufferAndKeepEarlierDraws) {
    // One quad per pixel, each pixel's colour from its place and the frame.
    auto colour = [](int x, int y, int frame) {
        return 0xFF000000u | static_cast<uint32_t>(x * 4) << 16 | static_cast<uint32_t>(y * 5) << 8 |
               static_cast<uint32_t>(frame * 9);
    };
    for (int frame = 0; frame < 6; ++frame) {
        // Frames 0 and 3 are small; 1 draws 3,072 quads in one call, 5 the same
        // quads twice over.
        const int rows = frame == 0 || frame == 3 ? 2 : H;
        const int repeats = frame == 5 ? 2 : 1;
        std::vector<Vertex> quads;
        for (int r = 0; r < repeats; ++r)
            for (int y = 0; y < rows; ++y)
                for (int x = 0; x < W; ++x) {
                    const float fx = static_cast<float>(x), fy = static_cast<float>(y);
                    const uint32_t c = colour(x, y, frame);
                    const Vertex v[4] = {{fx, fy, 0, c, 0, 0},
                                         {fx + 1, fy, 0, c, 0, 0},
                                         {fx + 1, fy + 1, 0, c, 0, 0},
                                         {fx, fy + 1, 0, c, 0, 0}};
                    quads.insert(quads.end(), v, v + 4);
                }
        m_device->Clear(0xFF000000u, true);
        ASSERT_TRUE(m_device->BeginScene());
        Quad(0, H - 4, W, H, 0xFF00FF00u); // queued before, in a draw of its own
        m_device->SetBlendMode(kBlendAlpha | kBlendDepthWrite);
        m_device->DrawPrimitives(PrimitiveType::Quads, quads.data(), static_cast<int>(quads.size() / 4));
        m_device->SetBlendMode(kBlendAlpha);
        m_device->EndScene();
        m_device->Present();
        std::vector<uint32_t> p = Read();
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const uint32_t want = y < rows ? colour(x, y, frame) : y >= H - 4 ? 0xFF00FF00u : 0xFF000000u;
                ASSERT_EQ(At(p, x, y), want) << "frame " << frame << " at " << x << "," << y;
            }
    }
}

// Stretched, shrunk and turned with bilinear filtering, textures on a page
// draw what textures of their own draw (whose coordinates wrap at the edges),
// and never a trace of the neighbour cell.
TEST_F(GLDeviceTest, FilteredTexturesOnAPageMatchTexturesOfTheirOwnWithoutBleeding) {
    std::vector<uint32_t> red(4 * 4), green(4 * 4, 0xFF00FF00u);
    for (size_t i = 0; i < red.size(); ++i)
        red[i] = 0xFF000000u | (0x40u + static_cast<uint32_t>(i) * 12) << 16 | static_cast<uint32_t>(i * 15);
    auto draw = [&](bool atlas) {
        DeviceSetup setup{W, H, false, false, true};
        setup.textureAtlas = atlas;
        EXPECT_TRUE(m_device->Reset(setup));
        m_device->SetTransform(TransformKind::Projection, PixelProjection(W, H));
        std::unique_ptr<Texture> a = MakeTexture(4, 4, red), b = MakeTexture(4, 4, green);
        EXPECT_EQ(a->OnAtlasPage(), atlas);
        EXPECT_EQ(b->OnAtlasPage(), atlas);
        if (atlas) {
            EXPECT_EQ(b->PageX(), a->PageX() + 4 + 2); // neighbours, border to border
        }
        m_device->Clear(0xFF000000u, false);
        EXPECT_TRUE(m_device->BeginScene());
        m_device->SetTexture(a.get());
        TexturedQuad(1, 1, 21, 21, 0, 0, 1, 1);  // five times
        TexturedQuad(24, 1, 27, 4, 0, 0, 1, 1);  // three quarters
        TexturedQuad(24, 6, 37, 13, 0, 0, 1, 1); // unevenly
        Vertex turned[4] = {{40, 20, 0, 0xFFFFFFFFu, 0, 0},
                            {50, 30, 0, 0xFFFFFFFFu, 1, 0},
                            {40, 40, 0, 0xFFFFFFFFu, 1, 1},
                            {30, 30, 0, 0xFFFFFFFFu, 0, 1}};
        m_device->DrawPrimitives(PrimitiveType::Quads, turned, 1);
        m_device->SetTexture(b.get());
        TexturedQuad(1, 24, 21, 44, 0, 0, 1, 1);
        m_device->EndScene();
        EXPECT_EQ(m_device->LastFrameStats().drawCalls, atlas ? 1u : 2u);
        return Read();
    };
    std::vector<uint32_t> onPage = draw(true), own = draw(false);
    int worst = 0;
    for (size_t i = 0; i < own.size(); ++i)
        for (int shift = 0; shift <= 16; shift += 8)
            worst = std::max(worst, std::abs(static_cast<int>((onPage[i] >> shift) & 0xFF) -
                                             static_cast<int>((own[i] >> shift) & 0xFF)));
    EXPECT_LE(worst, 1);
    // The red texture has no green at all, the green one nothing else.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            uint32_t c = At(onPage, x, y);
            if (y < 22) {
                EXPECT_EQ((c >> 8) & 0xFF, 0u) << x << "," << y;
            } else if (y >= 24 && y < 44 && x >= 1 && x < 21) {
                EXPECT_EQ(c, 0xFF00FF00u) << x << "," << y;
            }
        }
}

// A control's strip of looks (512 x 64, each look 120 x 36 as a skin lays them
// out) and a column of looks share the page of the glyphs beside them: one look
// of each drawn whole, one stretched, come out as from textures of their own,
// in the one call of the glyph, also after the page grew under them.
TEST_F(GLDeviceTest, StripsOfLooksOnAPageDrawWhatTexturesOfTheirOwnDrawInOneCall) {
    constexpr int SW = 512, SH = 64, CW = 32, CH = 256;
    std::vector<uint32_t> strip(SW * SH), column(CW * CH), glyph(6 * 8);
    for (int y = 0; y < SH; ++y)
        for (int x = 0; x < SW; ++x) // each look its own blue, a pattern of red and green across it
            strip[static_cast<size_t>(y) * SW + x] = 0xFF000000u | static_cast<uint32_t>(x * 7 % 256) << 16 |
                                                     static_cast<uint32_t>(y * 11 % 256) << 8 |
                                                     static_cast<uint32_t>(x / 120 * 60 + 30);
    for (int y = 0; y < CH; ++y)
        for (int x = 0; x < CW; ++x)
            column[static_cast<size_t>(y) * CW + x] = static_cast<uint32_t>(0x80 + y / 64 * 0x20) << 24 |
                                                      static_cast<uint32_t>(y * 5 % 256) << 16 |
                                                      static_cast<uint32_t>(x * 3 % 256) << 8 | 0x40u;
    for (size_t i = 0; i < glyph.size(); ++i)
        glyph[i] = static_cast<uint32_t>(i * 5) << 24 | 0xFFFFFFu;
    auto draw = [&](bool atlas) {
        DeviceSetup setup{W, H, false, false, true};
        setup.textureAtlas = atlas;
        EXPECT_TRUE(m_device->Reset(setup));
        m_device->SetTransform(TransformKind::Projection, PixelProjection(W, H));
        // The strip first: the device's first page is opened for it.
        std::unique_ptr<Texture> s = MakeTexture(SW, SH, strip), c = MakeTexture(CW, CH, column),
                                 g = MakeTexture(6, 8, glyph);
        EXPECT_EQ(s->OnAtlasPage(), atlas);
        EXPECT_EQ(c->OnAtlasPage(), atlas);
        EXPECT_EQ(s->Surface(), atlas ? g->Surface() : s.get());
        // More strips than half a page holds: the page grows from 1,024 x 512
        // to its largest size, its cells copied over.
        std::vector<std::unique_ptr<Texture>> more;
        for (int i = 0; i < 8; ++i)
            more.push_back(MakeTexture(SW, SH, std::vector<uint32_t>(SW * SH, 0xFF0000FFu)));
        if (atlas) {
            EXPECT_EQ(s->Surface(), more.back()->Surface());
            EXPECT_EQ(s->Surface()->Height(), kAtlasPageSide);
        }
        m_device->Clear(0xFF102030u, false);
        EXPECT_TRUE(m_device->BeginScene());
        m_device->SetTexture(s.get());
        // The hover look's top left 20 x 16 texels, and the pressed look
        // squeezed into 24 x 12 pixels.
        TexturedQuad(2, 2, 22, 18, 120.0f / SW, 0, 140.0f / SW, 16.0f / SH);
        TexturedQuad(26, 2, 50, 14, 240.0f / SW, 0, 360.0f / SW, 36.0f / SH);
        m_device->SetTexture(c.get());
        TexturedQuad(2, 22, 18, 38, 0, 64.0f / CH, 16.0f / CW, 80.0f / CH); // the second look's corner
        TexturedQuad(20, 22, 44, 46, 0, 128.0f / CH, 1, 192.0f / CH);       // the third look, shrunk
        m_device->SetTexture(g.get());
        TexturedQuad(52, 30, 58, 38, 0, 0, 1, 1);
        m_device->EndScene();
        EXPECT_EQ(m_device->LastFrameStats().drawCalls, atlas ? 1u : 3u);
        return Read();
    };
    std::vector<uint32_t> onPage = draw(true), own = draw(false);
    int worst = 0;
    for (size_t i = 0; i < own.size(); ++i)
        for (int shift = 0; shift <= 24; shift += 8)
            worst = std::max(worst, std::abs(static_cast<int>((onPage[i] >> shift) & 0xFF) -
                                             static_cast<int>((own[i] >> shift) & 0xFF)));
    EXPECT_LE(worst, 1);
    // Texels drawn one to one are exact: the hover look's blue alone.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ(At(onPage, 2 + x, 2 + y), strip[static_cast<size_t>(y) * SW + 120 + x])
                << x << "," << y;
}

// A write after drawing reaches later quads only, and only that texture; a
// released cell serves the next texture with that texture's pixels alone.
TEST_F(GLDeviceTest, WritesAndReleasesOnAPageChangeOnlyThatTexture) {
    std::unique_ptr<Texture> a = MakeTexture(2, 2, std::vector<uint32_t>(4, 0xFF0000FFu));
    std::unique_ptr<Texture> b = MakeTexture(2, 2, std::vector<uint32_t>(4, 0xFF00FF00u));
    ASSERT_TRUE(a && b && a->OnAtlasPage() && b->OnAtlasPage());
    m_device->Clear(0xFF000000u, false);
    ASSERT_TRUE(m_device->BeginScene());
    m_device->SetTexture(a.get());
    TexturedQuad(0, 0, 2, 2, 0, 0, 1, 1);
    m_device->SetTexture(b.get());
    TexturedQuad(4, 0, 6, 2, 0, 0, 1, 1);
    uint32_t* p = a->Lock(false, 1, 1, 1, 1);
    ASSERT_NE(p, nullptr);
    *p = 0xFFFF0000u;
    a->Unlock();
    m_device->SetTexture(a.get());
    TexturedQuad(8, 0, 10, 2, 0, 0, 1, 1);
    m_device->SetTexture(b.get());
    TexturedQuad(12, 0, 14, 2, 0, 0, 1, 1);
    const int x0 = a->PageX(), y0 = a->PageY();
    a.reset();
    std::unique_ptr<Texture> c = MakeTexture(2, 2, {0xFFFFFF00u, 0xFFFFFF00u, 0xFF00FFFFu, 0xFF00FFFFu});
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->PageX(), x0); // a's cell
    EXPECT_EQ(c->PageY(), y0);
    m_device->SetTexture(c.get());
    TexturedQuad(16, 0, 18, 2, 0, 0, 1, 1);
    m_device->EndScene();
    std::vector<uint32_t> px = Read();
    const uint32_t blue = 0xFF0000FFu, red = 0xFFFF0000u, green = 0xFF00FF00u;
    const uint32_t expected[2][18] = {{blue, blue, 0, 0, green, green, 0, 0, blue, blue, 0, 0, green, green,
                                       0, 0, 0xFFFFFF00u, 0xFFFFFF00u},
                                      {blue, blue, 0, 0, green, green, 0, 0, blue, red, 0, 0, green, green, 0,
                                       0, 0xFF00FFFFu, 0xFF00FFFFu}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 18; ++x)
            EXPECT_EQ(At(px, x, y), expected[y][x] | 0xFF000000u) << x << "," << y;
    const uint32_t* read = c->Lock(true, 0, 1, 1, 1);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(*read, 0xFF00FFFFu);
    c->Unlock();
}

// Coordinates that tile a texture on a page draw it tiled, as a texture of its own.
TEST_F(GLDeviceTest, TilingATextureOnAPageRepeatsIt) {
    std::unique_ptr<Texture> t = MakeTexture(2, 1, {0xFFFF0000u, 0xFF0000FFu});
    ASSERT_TRUE(t && t->OnAtlasPage());
    m_device->Clear(0xFF000000u, false);
    ASSERT_TRUE(m_device->BeginScene());
    m_device->SetTexture(t.get());
    TexturedQuad(0, 0, 8, 1, 0, 0, 4, 1);
    m_device->EndScene();
    EXPECT_FALSE(t->OnAtlasPage());
    std::vector<uint32_t> p = Read();
    for (int x = 0; x < 8; ++x)
        EXPECT_EQ(At(p, x, 0), x % 2 ? 0xFF0000FFu : 0xFFFF0000u) << x;
}

TEST_F(GLDeviceTest, TexturesOutliveTheDevice) {
    std::unique_ptr<Texture> texture = MakeTexture(2, 2, {1, 2, 3, 4});
    ASSERT_NE(texture, nullptr);
    m_device.reset();
    EXPECT_FALSE(texture->IsAlive());
    const uint32_t* p = texture->Lock(true, 1, 1, 1, 1);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(*p, 4u);
    texture->Unlock();
}

// A large texture's pixels live on the GPU only after their upload: it still
// draws them, a lock reads them back exactly (an X8R8G8B8 texture's fourth
// byte as given), writes after that reach the GPU, and a texture that
// outlives the device still has them.
TEST_F(GLDeviceTest, LargeTexturesReadTheirPixelsBackFromTheGpu) {
    constexpr int S = 256;
    std::vector<uint32_t> pixels(S * S);
    for (int i = 0; i < S * S; ++i)
        pixels[static_cast<size_t>(i)] = (i % 2 ? 0xFF0000FFu : 0xFFFF0000u) ^ static_cast<uint32_t>(i << 8);
    std::unique_ptr<Texture> texture = MakeTexture(S, S, pixels);
    ASSERT_NE(texture, nullptr);
    EXPECT_FALSE(texture->HoldsPixels());
    m_device->Clear(0xFF000000u, false);
    ASSERT_TRUE(m_device->BeginScene());
    m_device->SetTexture(texture.get());
    // Texels 0..7 of the first row, one per pixel.
    TexturedQuad(0, 0, 8, 1, 0, 0, 8.0f / S, 1.0f / S);
    m_device->EndScene();
    std::vector<uint32_t> p = Read();
    for (int x = 0; x < 8; ++x)
        EXPECT_EQ(At(p, x, 0), pixels[static_cast<size_t>(x)]) << x;

    const uint32_t* all = texture->Lock(true, 0, 0, 0, 0);
    ASSERT_NE(all, nullptr);
    EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), all));
    texture->Unlock();
    uint32_t* one = texture->Lock(false, 3, 0, 1, 1);
    ASSERT_NE(one, nullptr);
    *one = 0xFF00FF00u;
    texture->Unlock();
    ASSERT_TRUE(m_device->BeginScene());
    TexturedQuad(0, 0, 8, 1, 0, 0, 8.0f / S, 1.0f / S);
    m_device->EndScene();
    EXPECT_EQ(At(Read(), 3, 0), 0xFF00FF00u);

    std::unique_ptr<Texture> opaque = m_device->CreateTexture(S, S, TextureFormat::X8R8G8B8, 1);
    ASSERT_NE(opaque, nullptr);
    uint32_t* o = opaque->Lock(false, 0, 0, 0, 0);
    ASSERT_NE(o, nullptr);
    o[S * S - 1] = 0x00123456u;
    opaque->Unlock();
    EXPECT_FALSE(opaque->HoldsPixels());
    m_device.reset();
    const uint32_t* last = opaque->Lock(true, S - 1, S - 1, 1, 1);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(*last, 0x00123456u);
    opaque->Unlock();
}

// A software rasteriser is handed long draws of quads in runs (see the
// device's quads per run), so that it can fill axis-aligned quads as
// rectangles: every pixel must come out as it does from one run. The scene
// mixes what the engine draws: pictures stretched and shrunk with bilinear and
// point filtering at fractional places, translucent texels, vertex colours
// multiplied and added, additive blending, plain coloured quads and a turned
// quad among the rest, each draw longer than a run.
TEST(GLDeviceQuadRuns, QuadsDrawnInRunsMatchQuadsDrawnAtOnce) {
    StartWindowing(u"GfxRunsWindow");
    constexpr int S = 96;
    std::vector<uint32_t> texels(16 * 16);
    for (size_t i = 0; i < texels.size(); ++i)
        texels[i] = static_cast<uint32_t>(40 + (i * 7) % 216) << 24 |
                    static_cast<uint32_t>(i * 13 % 256) << 16 | static_cast<uint32_t>(255 - i % 256) << 8 |
                    static_cast<uint32_t>(i * 29 % 256);
    auto draw = [&](const char* quadsPerRun, bool linear) {
        setenv("TESSEL_GL_QUADS_PER_RUN", quadsPerRun, 1);
        HWND window =
            platform::CreateWindowEx(0, u"GfxRunsWindow", u"", WS_POPUP, 0, 0, S, S, nullptr, nullptr);
        std::vector<uint32_t> pixels;
        {
            DeviceSetup setup{S, S, false, false, linear};
            std::unique_ptr<Device> device = CreateGLDevice(window, setup);
            unsetenv("TESSEL_GL_QUADS_PER_RUN");
            if (!device)
                return pixels;
            device->SetTransform(TransformKind::Projection, PixelProjection(S, S));
            std::unique_ptr<Texture> picture = device->CreateTexture(16, 16, TextureFormat::A8R8G8B8, 1);
            std::copy(texels.begin(), texels.end(), picture->Lock(false, 0, 0, 0, 0));
            picture->Unlock();
            // Two frames: a software rasteriser may settle on its ways of
            // filling only once the first has shown it the surfaces.
            for (int frame = 0; frame < 2; ++frame) {
                device->Clear(0xFF203040u, false);
                EXPECT_TRUE(device->BeginScene());
                const int blends[] = {kBlendAlpha, kBlendAlpha | kBlendColourAdd, 0};
                const uint32_t colours[] = {0xFFFFFFFFu, 0xC0FF8040u, 0x80FFFFFFu};
                for (int pass = 0; pass < 3; ++pass) {
                    device->SetBlendMode(blends[pass]);
                    for (const Texture* texture :
                         {static_cast<const Texture*>(picture.get()), static_cast<const Texture*>(nullptr)}) {
                        device->SetTexture(texture);
                        for (uint32_t colour : colours) {
                            std::vector<Vertex> quads;
                            for (int i = 0; i < 40; ++i) {
                                const float x =
                                    static_cast<float>((i * 37 + pass * 11) % (S - 20)) + 0.25f * (i % 4);
                                const float y =
                                    static_cast<float>((i * 53 + pass * 17) % (S - 20)) + 0.5f * (i % 3);
                                const float w = 3.0f + static_cast<float>(i % 19),
                                            h = 2.0f + static_cast<float>(i % 13);
                                const float u0 = 0.125f * (i % 3), u1 = 1.0f - 0.0625f * (i % 5);
                                quads.insert(quads.end(), {{x, y, 0, colour, u0, 0},
                                                           {x + w, y, 0, colour, u1, 0},
                                                           {x + w, y + h, 0, colour, u1, 1},
                                                           {x, y + h, 0, colour, u0, 1}});
                            }
                            // One turned quad among the rectangles.
                            quads.insert(quads.end(), {{60, 10, 0, colour, 0, 0},
                                                       {75, 25, 0, colour, 1, 0},
                                                       {60, 40, 0, colour, 1, 1},
                                                       {45, 25, 0, colour, 0, 1}});
                            device->DrawPrimitives(PrimitiveType::Quads, quads.data(),
                                                   static_cast<int>(quads.size() / 4));
                        }
                    }
                }
                device->EndScene();
                device->Present();
            }
            int w = 0, h = 0;
            EXPECT_TRUE(device->ReadBackBuffer(pixels, w, h));
        }
        platform::DestroyWindow(window);
        return pixels;
    };
    for (bool linear : {true, false}) {
        const std::vector<uint32_t> atOnce = draw("0", linear);
        if (atOnce.empty())
            GTEST_SKIP() << "no OpenGL 3.3 core context on this machine";
        const std::vector<uint32_t> inRuns = draw("16", linear);
        ASSERT_EQ(inRuns.size(), atOnce.size());
        size_t differing = 0;
        for (size_t i = 0; i < atOnce.size(); ++i)
            differing += inRuns[i] != atOnce[i] ? 1 : 0;
        EXPECT_EQ(differing, 0u) << (linear ? "bilinear" : "point") << " filtering";
    }
}

TEST(GLDeviceCreation, RefusesWindowsWithoutASurface) {
    StartWindowing(u"GfxParentWindow");
    EXPECT_EQ(CreateGLDevice(nullptr, DeviceSetup{}), nullptr);
    HWND parent =
        platform::CreateWindowEx(0, u"GfxParentWindow", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr);
    HWND child = platform::CreateWindowEx(0, u"GfxParentWindow", u"", WS_CHILD, 0, 0, 5, 5, parent, nullptr);
    EXPECT_EQ(CreateGLDevice(child, DeviceSetup{}), nullptr);
    EXPECT_EQ(CreateGLDevice(parent, DeviceSetup{0, 0, false, false, false}), nullptr);
    platform::DestroyWindow(parent);
}

} // namespace
