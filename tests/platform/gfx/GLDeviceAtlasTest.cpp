#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "GLDeviceFixture.h"

// Atlas pages and merged batches on the OpenGL device: the pixels drawn from
// cells of a page, and from batches that join across elements, against those
// drawn from textures of their own or in order.

namespace gfxtest {
namespace {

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

} // namespace
} // namespace gfxtest
