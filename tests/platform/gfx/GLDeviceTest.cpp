#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "platform/Gfx.h"
#include "platform/Image.h"
#include "platform/Window.h"

#include "GLDeviceFixture.h"
#include "support/MissingPart.h"

// Pixels drawn by the OpenGL device on the offscreen driver, read back.

namespace gfxtest {
namespace {

TEST_F(GLDeviceTest, ClearReadsBackExactlyEverywhere) {
    // The clear colour has alpha 0, yet the expected pixels have 0xFF: the back buffer reads as
    // opaque.
    m_device->Clear(0x00336699u, true);
    std::vector<uint32_t> pixels = Read();
    EXPECT_EQ(pixels, std::vector<uint32_t>(W * H, 0xFF336699u));
}

TEST_F(GLDeviceTest, QuadCoversExactlyItsPixelsTopRowFirst) {
    m_device->Clear(0xFF000000u, true);
    ASSERT_TRUE(m_device->BeginScene());
    // Right and bottom edges are exclusive, so this covers columns 10 to 19 and rows 5 to 29. The
    // checks below take corners just inside and the pixels just outside, where an error of half a
    // pixel would show.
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
    // Both quads have the same state, so they are expected to go out in one call.
    EXPECT_EQ(m_device->LastFrameStats().drawCalls, 1u);
}

TEST_F(GLDeviceTest, BlendModesAlphaTestAndVertexColours) {
    m_device->Clear(0xFF000000u, true);
    ASSERT_TRUE(m_device->BeginScene());
    m_device->SetBlendMode(kBlendAlpha);
    // 255 × 128 / 255 over black leaves 0x80; the check allows one step either way for rounding.
    Quad(0, 0, 8, 8, 0x80FFFFFFu); // half over black
    m_device->SetBlendMode(0);     // additive
    Quad(10, 0, 18, 8, 0xFF400000u);
    // The same quad again: 0x40 + 0x40 gives 0x80, which shows that the second draw adds to the
    // first and does not replace it.
    Quad(10, 0, 18, 8, 0xFF400000u);
    // Without the alpha test, adding white would turn this area white. The check below wants it
    // still black.
    Quad(20, 0, 28, 8, 0x00FFFFFFu); // alpha 0 fails the alpha test even when adding
    m_device->EndScene();
    std::vector<uint32_t> p = Read();
    uint32_t half = At(p, 4, 4);
    EXPECT_NEAR(static_cast<int>((half >> 16) & 0xFF), 0x80, 1);
    EXPECT_NEAR(static_cast<int>(half & 0xFF), 0x80, 1);
    EXPECT_EQ(At(p, 14, 4), 0xFF800000u);
    EXPECT_EQ(At(p, 24, 4), 0xFF000000u);
    // One call for the blended quad and one for the three additive ones, as a change of blend mode
    // splits a batch.
    EXPECT_EQ(m_device->LastFrameStats().drawCalls, 2u);
}

TEST_F(GLDeviceTest, DepthTestKeepsTheNearerSurface) {
    m_device->Clear(0xFF000000u, true);
    ASSERT_TRUE(m_device->BeginScene());
    // Depth writing is part of the blend mode. Without it the red quad would leave no depth
    // behind, and the farther blue one, drawn later, would cover it.
    m_device->SetBlendMode(kBlendAlpha | kBlendDepthWrite);
    Quad(0, 0, 16, 16, 0xFFFF0000u, 0.2f);
    Quad(8, 8, 24, 24, 0xFF0000FFu, 0.5f); // behind the red one where they overlap
    m_device->SetDepthTest(false);
    Quad(20, 20, 30, 30, 0xFF00FF00u, 0.9f); // no test: drawn over
    m_device->EndScene();
    std::vector<uint32_t> p = Read();
    // Pixel (10, 10) lies in both quads and keeps the nearer red, (20, 10) lies in the blue one
    // alone, and (22, 22) lies under the green one, which wins despite its depth of 0.9.
    EXPECT_EQ(At(p, 10, 10), 0xFFFF0000u);
    EXPECT_EQ(At(p, 20, 10), 0xFF0000FFu);
    EXPECT_EQ(At(p, 22, 22), 0xFF00FF00u);

    // A new frame clears the depth too: blue now lands where red was.
    m_device->Clear(0xFF000000u, true);
    // Turned on again so that blue is tested against the cleared depth; with the test off it would
    // be drawn whatever the depth buffer held.
    m_device->SetDepthTest(true);
    ASSERT_TRUE(m_device->BeginScene());
    Quad(8, 8, 24, 24, 0xFF0000FFu, 0.5f);
    m_device->EndScene();
    EXPECT_EQ(At(Read(), 10, 10), 0xFF0000FFu);
}

TEST_F(GLDeviceTest, ViewportLimitsClearAndDrawingAndMovesTheOrigin) {
    m_device->Clear(0xFF000000u, true);
    // Covers columns 16 to 47 and rows 8 to 23; the checks below sit on both sides of these edges.
    ASSERT_TRUE(m_device->SetViewport(16, 8, 32, 16, 0, 1));
    m_device->Clear(0xFF0000FFu, false); // only the viewport
    // With the viewport's own projection, (0, 0) is the viewport's top-left pixel.
    m_device->SetTransform(TransformKind::Projection, PixelProjection(32, 16));
    ASSERT_TRUE(m_device->BeginScene());
    // Two rows high, so it lands on window rows 8 and 9, and row 10 still shows the blue of the
    // clear.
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
    // Reading after Present is the point of the test: the picture has to survive being shown.
    m_device->Present();
    std::vector<uint32_t> p = Read();
    // The line is checked at its middle and two rows below; its end pixels are not tested.
    EXPECT_EQ(At(p, 15, 10), 0xFFFFFF00u);
    EXPECT_EQ(At(p, 15, 12), 0xFF000000u);
}

TEST_F(GLDeviceTest, ResetChangesTheBackBufferSize) {
    // White first, so that the black found after Reset can come from the new buffer alone.
    m_device->Clear(0xFFFFFFFFu, true);
    ASSERT_TRUE(m_device->Reset(DeviceSetup{32, 16, false, false, false}));
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    // Called directly, because Read expects the fixture's 64 × 48.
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
    // Red grows by 30 per column and green by 60 per row, so the 32 texels all differ and a shift
    // by one texel in either direction shows.
    std::vector<uint32_t> texels(tw * th);
    for (int j = 0; j < th; ++j)
        for (int i = 0; i < tw; ++i)
            texels[j * tw + i] = 0xFF000000u | (static_cast<uint32_t>(i * 30) << 16) | (j * 60u << 8) | 0x11u;
    std::unique_ptr<Texture> texture = MakeTexture(tw, th, texels);
    ASSERT_NE(texture, nullptr);
    m_device->Clear(0xFF000000u, true);
    ASSERT_TRUE(m_device->BeginScene());
    m_device->SetTexture(texture.get());
    // Eight by four pixels for eight by four texels, so no scaling hides an offset.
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
    // The second quad starts at texel (2, 1), so its first pixel (30, 20) must show texels[8 + 2].
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(At(p, 30 + i, 20 + j), texels[(1 + j) * tw + 2 + i]);
    // The pixel right of the part stays black, although the texture has more texels in that
    // direction.
    EXPECT_EQ(At(p, 33, 20), 0xFF000000u);
    // Two quads with the same texture make one call, even though they show different parts of it.
    EXPECT_EQ(m_device->LastFrameStats().drawCalls, 1u);
}

TEST_F(GLDeviceTest, ColourAddAndModulateAndTheAlphaTestOnTexels) {
    std::unique_ptr<Texture> texture =
        MakeTexture(2, 1, {0xFF402010u, 0x00FFFFFFu}); // the second texel has alpha 0
    ASSERT_NE(texture, nullptr);
    struct Case {
        // The mode, the vertex colour and the colour the opaque texel must end up with. The texel
        // of alpha 0 has the same expectation in every case and needs no field.
        int blend;
        uint32_t vertex;
        uint32_t expected;
    };
    // Worked for the first texel, 0x402010: adding 0x103050 gives 0x40 + 0x10 = 0x50, 0x20 + 0x30
    // = 0x50 and 0x10 + 0x50 = 0x60. Adding 0xF0F0F0 passes 0xFF in each channel and stops there.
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
        // Two pixels wide for two texels, with a gap of two before the next, so case i starts at
        // column 4 × i.
        TexturedQuad(x, 0, x + 2, 1, 0, 0, 1, 1, c.vertex);
        x += 4;
    }
    m_device->EndScene();
    std::vector<uint32_t> p = Read();
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(At(p, static_cast<int>(i) * 4, 0), cases[i].expected) << i;
        // Colour-add must leave alpha out of the sum: with the vertex's 0xFF added, the clear
        // texel would pass the alpha test and show white.
        EXPECT_EQ(At(p, static_cast<int>(i) * 4 + 1, 0), 0xFF000000u) << i; // alpha 0: dropped, even added
    }
}

TEST_F(GLDeviceTest, PointAndBilinearFilteringFollowTheSetup) {
    for (bool linear : {false, true}) {
        // Filtering is chosen in the setup, so each round resets the device, then loads the
        // projection again and makes a new texture.
        ASSERT_TRUE(m_device->Reset(DeviceSetup{W, H, false, false, linear}));
        m_device->SetTransform(TransformKind::Projection, PixelProjection(W, H));
        std::unique_ptr<Texture> texture = MakeTexture(2, 1, {0xFF000000u, 0xFFFFFFFFu});
        // A blue background reads as 255 in the channel tested below, so if the quad were not
        // drawn the checks on the left pixel would fail.
        m_device->Clear(0xFF0000FFu, false);
        ASSERT_TRUE(m_device->BeginScene());
        m_device->SetTexture(texture.get());
        // Two texels over eight pixels, the texture's centre between pixels 3 and 4.
        TexturedQuad(0, 0, 8, 1, 0, 0, 1, 1);
        m_device->EndScene();
        std::vector<uint32_t> p = Read();
        // Pixel 3 has its centre at 3.5 / 8 of the texture, or 0.875 texels, and pixel 4 at 1.125.
        // Nearest sampling takes texel 0 and texel 1, black and white. Bilinear sampling mixes
        // between the texel centres 0.5 and 1.5, which gives white shares of 0.375 and 0.625,
        // about 96 and 159.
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
    // The last argument asks for a depth buffer, which this test does without.
    std::unique_ptr<Texture> target = m_device->CreateRenderTarget(16, 8, false);
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->Format(), TextureFormat::X8R8G8B8);
    std::unique_ptr<Texture> plain = MakeTexture(1, 1, {0xFFFFFFFFu});
    // A texture not created as a target is refused.
    EXPECT_FALSE(m_device->SetRenderTarget(plain.get()));
    ASSERT_TRUE(m_device->SetRenderTarget(target.get()));
    // Setting a target also sets the viewport to its size. The projection does not come from
    // there, so the test loads one for 16 × 8.
    EXPECT_EQ(m_device->GetViewport().width, 16);
    m_device->SetTransform(TransformKind::Projection, PixelProjection(16, 8));
    m_device->Clear(0x00FF0000u, false); // alpha 0, red
    ASSERT_TRUE(m_device->BeginScene());
    Quad(4, 2, 8, 4, 0xFF00FF00u);
    m_device->EndScene();

    // Reading a target brings the drawn pixels back, top row first in rows of 16, so index 2 × 16
    // + 4 is the first pixel of the green quad. The red has alpha 0xFF in spite of the clear's 0,
    // because the format keeps no alpha.
    const uint32_t* pixels = target->Lock(true, 0, 0, 0, 0);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(pixels[0], 0xFFFF0000u);
    EXPECT_EQ(pixels[2 * 16 + 4], 0xFF00FF00u);
    EXPECT_EQ(pixels[3 * 16 + 7], 0xFF00FF00u);
    EXPECT_EQ(pixels[4 * 16 + 7], 0xFFFF0000u);
    target->Unlock();

    // Null goes back to the window's back buffer, and the viewport with it.
    ASSERT_TRUE(m_device->SetRenderTarget(nullptr));
    EXPECT_EQ(m_device->GetViewport().width, W);
    m_device->SetTransform(TransformKind::Projection, PixelProjection(W, H));
    m_device->Clear(0xFF000000u, false);
    ASSERT_TRUE(m_device->BeginScene());
    m_device->SetTexture(target.get());
    // Drawn at its own size with its corner at (20, 10), so target pixel (4, 2) lands on (24, 12).
    // Upside down, the green rows 2 and 3 would come out at window rows 15 and 14, and the check
    // of (24, 14) for red would fail.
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
    // Red covers pixels 0 to 3 and blue 2 to 7 in both directions. Pixel (3, 3) is in both and
    // must stay red, while (5, 5) is blue alone.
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
    // Taken in the middle of a scene, while the first quad may still be waiting to be drawn; that
    // quad has to go out with the old texel before the new one replaces it.
    uint32_t* p = texture->Lock(false, 0, 0, 1, 1);
    ASSERT_NE(p, nullptr);
    *p = 0xFFFFFF00u;
    texture->Unlock(); // the quad above was handed over before: drawn blue
    // Needs no second SetTexture: the texture is still the current one, and its new content must
    // show.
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
            SKIP_WITHOUT("s3tc", "S3TC texture formats in the GL driver");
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

// Draws of every size, many frames running: a draw larger than any before
// makes the vertex buffer grow; what was queued before stays as drawn.
TEST_F(GLDeviceTest, DrawsLargerThanAnyBeforeGrowTheVertexBufferAndKeepEarlierDraws) {
    // One quad per pixel, each pixel's colour from its place and the frame.
    auto colour = [](int x, int y, int frame) {
        // Each part fits its byte: x × 4 reaches 252, y × 5 reaches 235 and frame × 9 reaches 45.
        // Pixels left over from another place or frame therefore have the wrong colour.
        return 0xFF000000u | static_cast<uint32_t>(x * 4) << 16 | static_cast<uint32_t>(y * 5) << 8 |
               static_cast<uint32_t>(frame * 9);
    };
    for (int frame = 0; frame < 6; ++frame) {
        // Frames 0 and 3 are small; 1 draws 3,072 quads in one call, 5 the same
        // quads twice over.
        const int rows = frame == 0 || frame == 3 ? 2 : H;
        // The second copy of the quads has the same colours in the same places, so the expected
        // picture stays the same while the draw doubles to 6,144 quads.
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
        // Covers rows 44 to 47. In the small frames it must survive the large draw's buffer
        // handling and stay visible; in the others the per-pixel quads cover it.
        Quad(0, H - 4, W, H, 0xFF00FF00u); // queued before, in a draw of its own
        // The change of mode is what keeps the green quad out of the large draw. Setting plain
        // alpha blending again afterwards makes the same split happen in the next frame.
        m_device->SetBlendMode(kBlendAlpha | kBlendDepthWrite);
        m_device->DrawPrimitives(PrimitiveType::Quads, quads.data(), static_cast<int>(quads.size() / 4));
        m_device->SetBlendMode(kBlendAlpha);
        m_device->EndScene();
        m_device->Present();
        std::vector<uint32_t> p = Read();
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                // The per-pixel quads come first as they are drawn last, then the green band, and
                // what neither covers is the cleared black.
                const uint32_t want = y < rows ? colour(x, y, frame) : y >= H - 4 ? 0xFF00FF00u : 0xFF000000u;
                ASSERT_EQ(At(p, x, y), want) << "frame " << frame << " at " << x << "," << y;
            }
    }
}

TEST_F(GLDeviceTest, TexturesOutliveTheDevice) {
    std::unique_ptr<Texture> texture = MakeTexture(2, 2, {1, 2, 3, 4});
    ASSERT_NE(texture, nullptr);
    // Released early on purpose; TearDown then finds a null pointer.
    m_device.reset();
    EXPECT_FALSE(texture->IsAlive());
    const uint32_t* p = texture->Lock(true, 1, 1, 1, 1);
    ASSERT_NE(p, nullptr);
    // Row 1, column 1 of a 2 × 2 texture is its fourth value.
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
    // Red on even and blue on odd texels, with the index XORed into the two middle bytes: texel 2
    // becomes 0xFFFF0200. No two texels are equal, so a read-back with rows swapped or shifted
    // would show. Alpha stays 0xFF.
    for (int i = 0; i < S * S; ++i)
        pixels[static_cast<size_t>(i)] = (i % 2 ? 0xFF0000FFu : 0xFFFF0000u) ^ static_cast<uint32_t>(i << 8);
    std::unique_ptr<Texture> texture = MakeTexture(S, S, pixels);
    ASSERT_NE(texture, nullptr);
    // Shows that the copy in main memory is gone, so the locks below have to fetch from the GPU.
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
    // A write lock on a single texel of a texture whose pixels are on the GPU alone. The next draw
    // checks that the new value got there.
    uint32_t* one = texture->Lock(false, 3, 0, 1, 1);
    ASSERT_NE(one, nullptr);
    *one = 0xFF00FF00u;
    texture->Unlock();
    ASSERT_TRUE(m_device->BeginScene());
    // No clear comes before it: the quad is opaque and covers the same eight pixels as the first.
    TexturedQuad(0, 0, 8, 1, 0, 0, 8.0f / S, 1.0f / S);
    m_device->EndScene();
    EXPECT_EQ(At(Read(), 3, 0), 0xFF00FF00u);

    std::unique_ptr<Texture> opaque = m_device->CreateTexture(S, S, TextureFormat::X8R8G8B8, 1);
    ASSERT_NE(opaque, nullptr);
    uint32_t* o = opaque->Lock(false, 0, 0, 0, 0);
    ASSERT_NE(o, nullptr);
    // Alpha is 0 here. The format draws as opaque, but the byte itself must come back as it was
    // written.
    o[S * S - 1] = 0x00123456u;
    opaque->Unlock();
    EXPECT_FALSE(opaque->HoldsPixels());
    // From here on there is no GPU to ask, so the pixels must have been brought back by the time
    // the device is gone. The lock then reads the last texel, at (255, 255).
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
            SKIP_WITHOUT("gl", "an OpenGL 3.3 core context");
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
    // A refusal is a null result, which is also what a machine without a context returns, so this
    // test needs no skip.
    EXPECT_EQ(CreateGLDevice(nullptr, DeviceSetup{}), nullptr);
    HWND parent =
        platform::CreateWindowEx(0, u"GfxParentWindow", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr);
    HWND child = platform::CreateWindowEx(0, u"GfxParentWindow", u"", WS_CHILD, 0, 0, 5, 5, parent, nullptr);
    // The parent is a top-level window and the child lies inside it, so what is refused here is a
    // window with no surface of its own.
    EXPECT_EQ(CreateGLDevice(child, DeviceSetup{}), nullptr);
    // The window would do this time; the refusal is for a back buffer of 0 × 0.
    EXPECT_EQ(CreateGLDevice(parent, DeviceSetup{0, 0, false, false, false}), nullptr);
    platform::DestroyWindow(parent);
}

} // namespace
} // namespace gfxtest
