/*
 * Draws onto small in-memory canvases and reads single pixels back, so clipping, blending and
 * scaling are checked as exact 0xRRGGBB values. A canvas carries a view, an origin plus a clip,
 * that shifts and limits later drawing until it is changed or reset, while Pixel takes
 * whole-canvas coordinates. Rectangles exclude their right and bottom edges throughout. The image
 * tests go through real files in a temporary folder, and the text test uses a fake font with fixed
 * cells so that ink positions can be computed by hand.
 */
#include <gtest/gtest.h>

#include <vector>

#include "FakeFont.h"
#include "platform/Canvas.h"
#include "platform/Image.h"
#include "support/TempDir.h"

using platform::Canvas;

namespace {

// Serves both as the transparent key and, where no key is passed, as an ordinary colour that must
// be copied.
constexpr uint32_t kMagenta = 0xFF00FF;

bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

} // namespace

TEST(CanvasTest, FillAndFrameFollowOriginAndClip) {
    Canvas c(20, 20, 0x000000);
    c.Enter(RECT{5, 5, 10, 10});
    c.Fill(RECT{-3, -3, 30, 30}, 0x112233); // clipped to the entered rectangle
    EXPECT_EQ(c.Pixel(4, 4), 0x000000u);
    EXPECT_EQ(c.Pixel(5, 5), 0x112233u);
    EXPECT_EQ(c.Pixel(9, 9), 0x112233u);
    EXPECT_EQ(c.Pixel(10, 10), 0x000000u);
    // Without this reset the outline would start at (5, 5) and be cut to the entered rectangle, so
    // the corner checks below would fail.
    c.ResetView();
    c.Frame(RECT{0, 0, 4, 3}, 0xFFFFFF);
    EXPECT_EQ(c.Pixel(0, 0), 0xFFFFFFu);
    // The last row and column drawn are one short of the rectangle's edges: right 4 and bottom 3
    // give the corner (3, 2).
    EXPECT_EQ(c.Pixel(3, 2), 0xFFFFFFu);
    EXPECT_EQ(c.Pixel(1, 1), 0x000000u); // inside the outline untouched
    EXPECT_EQ(c.Pixel(4, 0), 0x000000u);
}

TEST(CanvasTest, GradientRunsFromTopColourToBottomColour) {
    Canvas c(3, 11, 0);
    // Eleven rows make ten steps from first to last, so each channel moves 200 / 10 = 20 per row
    // and row 5 holds 100 (0x64) in both red and blue.
    c.GradientV(RECT{0, 0, 3, 11}, 0x0000C8, 0xC80000);
    EXPECT_EQ(c.Pixel(1, 0), 0x0000C8u);
    EXPECT_EQ(c.Pixel(1, 10), 0xC80000u);
    // Middle row: half way on each channel.
    EXPECT_EQ(c.Pixel(1, 5), 0x640064u);
    // Clipped gradients keep the colours of the whole rectangle's rows.
    Canvas d(3, 11, 0);
    // The clip lets only row 5 through. Were the gradient computed over the clipped part, that row
    // would be the first one and show 0x0000C8.
    d.SetView(Canvas::View{POINT{0, 0}, RECT{0, 5, 3, 6}});
    d.GradientV(RECT{0, 0, 3, 11}, 0x0000C8, 0xC80000);
    EXPECT_EQ(d.Pixel(1, 5), 0x640064u);
    EXPECT_EQ(d.Pixel(1, 0), 0u);
}

TEST(CanvasTest, FocusRectDrawnTwiceRestoresPixels) {
    Canvas c(8, 8, 0x202020);
    c.FocusRect(RECT{1, 1, 7, 7});
    int changed = 0;
    // Walks the top edge only: x runs from 1 to 6, six pixels, of which three change.
    for (int x = 1; x < 7; ++x)
        changed += c.Pixel(x, 1) != 0x202020u;
    EXPECT_EQ(changed, 3); // every other pixel of the edge
    c.FocusRect(RECT{1, 1, 7, 7});
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(c.Pixel(x, y), 0x202020u) << x << "," << y;
}

TEST(CanvasTest, BlitLeavesKeyPixelsAndBlendsAndStretches) {
    Canvas src(2, 2, 0xFF0000);
    // The key sits in one corner only, so a probe can tell which source pixel was sampled.
    src.SetPixel(1, 1, kMagenta);

    struct Case {
        const char* name;
        RECT dst;
        int blend;
        POINT probe;
        uint32_t expected;
    };
    // Blend is a percentage: at 50, red and blue each come to 127.5 and are expected as 0x80. When
    // stretched to 4 x 4, one source pixel covers a 2 x 2 block, so probe (3, 2) reads source (1,
    // 1), the key, and (2, 1) reads source (1, 0), which is red.
    const Case cases[] = {
        {"copied", {0, 0, 2, 2}, 100, {0, 0}, 0xFF0000},
        {"key pixel leaves destination", {0, 0, 2, 2}, 100, {1, 1}, 0x0000FF},
        {"half blend", {0, 0, 2, 2}, 50, {0, 0}, 0x800080},
        {"stretched twice", {0, 0, 4, 4}, 100, {1, 1}, 0xFF0000},
        {"stretched key block", {0, 0, 4, 4}, 100, {3, 2}, 0x0000FF},
        {"stretched source", {0, 0, 4, 4}, 100, {2, 1}, 0xFF0000},
        {"outside destination untouched", {0, 0, 2, 2}, 100, {2, 0}, 0x0000FF},
    };
    for (const Case& k : cases) {
        // A new blue destination per case keeps pixels from an earlier blit out of the result.
        Canvas dst(4, 4, 0x0000FF);
        dst.Blit(src, RECT{0, 0, 2, 2}, k.dst, kMagenta, k.blend);
        EXPECT_EQ(dst.Pixel(k.probe.x, k.probe.y), k.expected) << k.name;
    }
    // Without a key the magenta pixel is copied; a shrink picks the nearest pixel.
    Canvas dst(1, 1, 0);
    // Magenta is only at source (1, 1), so the expected result fixes the choice: the target
    // pixel's centre, 0.5, scales by 2 to 1 on both axes.
    dst.Blit(src, RECT{0, 0, 2, 2}, RECT{0, 0, 1, 1});
    EXPECT_EQ(dst.Pixel(0, 0), kMagenta);
}

TEST(CanvasTest, BlitIsClippedToTheView) {
    Canvas src(4, 4, 0x00FF00);
    Canvas dst(10, 10, 0);
    dst.Enter(RECT{2, 2, 5, 5});
    // The offset counts from the entered origin: 2 - 2 = 0, so the source covers 0 to 3 and the
    // clip keeps 2 and 3. Pixel (4, 4) is inside the clip but beyond the source.
    dst.Blit(src, -2, -2);
    EXPECT_EQ(dst.Pixel(2, 2), 0x00FF00u);
    EXPECT_EQ(dst.Pixel(3, 3), 0x00FF00u);
    EXPECT_EQ(dst.Pixel(4, 4), 0u); // past the source's copied part
    EXPECT_EQ(dst.Pixel(1, 1), 0u);
}

TEST(CanvasTest, LoadImageFileDecodesAndFailsEmpty) {
    testsupport::TempDir dir;
    // Pixels are 0xAARRGGBB in rows from the top, so index 2 is (0, 1), a half-transparent blue.
    std::vector<uint32_t> pixels = {0xFFFF0000, 0xFF00FF00, 0x800000FF, 0xFFFF00FF};
    std::string path = dir.Path() + "pic.png";
    ASSERT_TRUE(platform::image::WritePngFile(path, 2, 2, pixels.data()));
    Canvas c;
    ASSERT_TRUE(c.LoadImageFile(path));
    EXPECT_EQ(c.Width(), 2);
    EXPECT_EQ(c.Pixel(0, 0), 0xFF0000u);
    EXPECT_EQ(c.Pixel(0, 1), 0x0000FFu); // alpha dropped
    EXPECT_EQ(c.Pixel(1, 1), kMagenta);

    // The canvas still holds the 2 x 2 picture here; a failed load must empty it instead of
    // leaving the old content.
    EXPECT_FALSE(c.LoadImageFile(dir.Path() + "missing.bmp"));
    EXPECT_TRUE(c.Empty());
    // The text begins with the bitmap signature "BM", so recognising the first two bytes is not
    // enough to accept it.
    std::string junk = dir.Write("junk.bmp", "BM not really");
    EXPECT_FALSE(c.LoadImageFile(junk));
    EXPECT_TRUE(c.Empty());
}

TEST(CanvasTest, SavePngFileWritesAnOpaquePictureThatReadsBack) {
    testsupport::TempDir dir;
    Canvas c(3, 2, 0x102030);
    c.SetPixel(2, 1, kMagenta);
    std::string path = dir.Path() + "out.png";
    ASSERT_TRUE(c.SavePngFile(path));
    std::string bytes = testsupport::TempDir::Read(path);
    platform::image::Image decoded;
    ASSERT_TRUE(platform::image::Decode(bytes.data(), bytes.size(), decoded));
    // The width must be right before the indexes below mean anything: pixel (2, 1) is at 1 * 3 + 2
    // = 5.
    ASSERT_EQ(decoded.width, 3);
    EXPECT_EQ(decoded.pixels[0], 0xFF102030u); // opaque, although the canvas keeps no alpha
    EXPECT_EQ(decoded.pixels[5], 0xFFFF00FFu);
    EXPECT_FALSE(Canvas().SavePngFile(dir.Path() + "empty.png"));
    // Missing folders are not created on the way; the save reports failure.
    EXPECT_FALSE(c.SavePngFile(dir.Path() + "no/such/folder/out.png"));
}

TEST(CanvasTest, KeyColourRegionHasOneRectanglePerRun) {
    // 6 x 4 picture with a magenta border and a magenta hole in row 2.
    const char* rows[] = {
        "MMMMMM",
        "M....M",
        "M.M..M",
        "MMMMMM",
    };
    Canvas c(6, 4, 0);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            c.SetPixel(x, y, rows[y][x] == 'M' ? kMagenta : 0x123456);
    // The region covers the pixels that are not the key colour, listed row by row and from left to
    // right.
    std::vector<RECT> region = platform::KeyColourRegion(c);
    // Row 2 is split by its hole into x = 1 and x = 3 to 4. Runs are one row high and are not
    // merged with a neighbour above or below.
    std::vector<RECT> expected = {{1, 1, 5, 2}, {1, 2, 2, 3}, {3, 2, 5, 3}};
    // Stops the test on a wrong count, since the loop indexes both vectors by the expected size.
    ASSERT_EQ(region.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_TRUE(SameRect(region[i], expected[i])) << i;

    // Runs that touch the edges, and a picture with no key colour at all.
    Canvas full(3, 2, 0x010101);
    full.SetPixel(1, 0, kMagenta);
    region = platform::KeyColourRegion(full);
    expected = {{0, 0, 1, 1}, {2, 0, 3, 1}, {0, 1, 3, 2}};
    ASSERT_EQ(region.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_TRUE(SameRect(region[i], expected[i])) << i;
    EXPECT_TRUE(platform::KeyColourRegion(Canvas(3, 3, kMagenta)).empty());
}

TEST(CanvasTest, TextIsPlacedByFormatAndBlendsCoverage) {
    dialogtest::FakeFont font;
    // Scans column by column, so it returns the topmost ink of the leftmost inked column; a blank
    // canvas gives (-1, -1), which matches no case.
    auto firstInk = [](const Canvas& c) {
        for (int x = 0; x < c.Width(); ++x)
            for (int y = 0; y < c.Height(); ++y)
                if (c.Pixel(x, y) != 0xFFFFFFu)
                    return POINT{x, y};
        return POINT{-1, -1};
    };
    // 'A' (0x41) inks column 0 of its cell; the cell is 6 wide and 10 high.
    struct Case {
        UINT format;
        POINT ink;
    };
    const Case cases[] = {
        {platform::DT_LEFT | platform::DT_SINGLELINE, {0, 0}},
        {platform::DT_CENTER | platform::DT_SINGLELINE, {(40 - 6) / 2, 0}},
        {platform::DT_RIGHT | platform::DT_SINGLELINE, {34, 0}},
        {platform::DT_LEFT | platform::DT_VCENTER | platform::DT_SINGLELINE, {0, (20 - 10) / 2}},
        {platform::DT_LEFT | platform::DT_BOTTOM | platform::DT_SINGLELINE, {0, 10}},
    };
    for (const Case& k : cases) {
        Canvas c(40, 20, 0xFFFFFF);
        c.DrawText(u"A", RECT{0, 0, 40, 20}, font, 0x000000, k.format);
        POINT p = firstInk(c);
        EXPECT_EQ(p.x, k.ink.x) << k.format;
        EXPECT_EQ(p.y, k.ink.y) << k.format;
        EXPECT_EQ(c.Pixel(p.x, p.y), 0x000000u);
    }
    // Several lines without DT_SINGLELINE; word breaks where the width ends.
    Canvas c(40, 40, 0xFFFFFF);
    // The return value is the height of the text: two lines of 10.
    EXPECT_EQ(c.DrawText(u"A\nA", RECT{0, 0, 40, 40}, font, 0, platform::DT_LEFT), 20);
    // A word is 4 * 6 = 24 wide and fits in 30, but both with the space need 54, so the second
    // goes to a new line.
    EXPECT_EQ(c.DrawText(u"AAAA AAAA", RECT{0, 0, 30, 40}, font, 0, platform::DT_WORDBREAK), 20);
    // With no space to break at, the word itself is split: five cells fill 30, so ten take two
    // lines.
    EXPECT_EQ(c.DrawText(u"AAAAAAAAAA", RECT{0, 0, 30, 40}, font, 0, platform::DT_WORDBREAK), 20);
}
