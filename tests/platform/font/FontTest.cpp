/*
 * Checks the glyphs, metrics, text widths, bold faces and threading of the font service, using
 * relations and bounds instead of exact pixels, since the outlines come from whatever fonts the
 * machine has. A test opens a face, mostly through OpenOrFail, asks it for a bitmap or for metrics
 * alone, and compares the answers with each other or with the font's own ascent and descent.
 * Bitmaps go through ExpectWellFormed, which ties pitch, level count and black box together.
 */
#include <gtest/gtest.h>

#include <climits>
#include <numeric>
#include <thread>

#include "platform/Font.h"

// The glyph service over the machine's fonts (WenQuanYi Zen Hei for Chinese
// faces, DejaVu for Latin ones).

namespace {

using platform::Font;
using platform::GlyphBitmap;
using platform::GlyphMetrics;

// A missing font is recorded as a failure but the null pointer is still returned, because a fatal
// assertion cannot leave a function that returns a value. Callers therefore assert the pointer
// before using it.
std::shared_ptr<Font> OpenOrFail(std::u16string_view name, int height, bool bold = false) {
    auto font = Font::Open(name, height, bold);
    EXPECT_NE(font, nullptr) << "no font for the face name";
    return font;
}

// The starting value 0 is an int, so the levels add up as int and do not wrap at 256 as a byte sum
// would.
int Ink(const GlyphBitmap& g) {
    return std::accumulate(g.levels.begin(), g.levels.end(), 0);
}

// The layout of a glyph bitmap: rows padded to 4 bytes, levels 0..64, and an
// inked black box (every edge row and column holds ink).
void ExpectWellFormed(const GlyphBitmap& g) {
    const GlyphMetrics& m = g.metrics;
    // A fatal assertion in here leaves this helper alone; the calling test carries on with its
    // next line.
    ASSERT_GT(m.blackBoxX, 0);
    ASSERT_GT(m.blackBoxY, 0);
    // The three checks together allow just one pitch, the width rounded up to a multiple of 4: a
    // box 6 wide needs 8, and one 8 wide needs 8 too, since 12 fails the last check.
    EXPECT_EQ(g.pitch % 4, 0);
    EXPECT_GE(g.pitch, m.blackBoxX);
    EXPECT_LT(g.pitch, m.blackBoxX + 4);
    // Fatal, because the loop below indexes levels by pitch and row and would read past the end of
    // a shorter vector.
    ASSERT_EQ(g.levels.size(), size_t(g.pitch) * m.blackBoxY);
    int top = 0, bottom = 0, left = 0, right = 0;
    for (int y = 0; y < m.blackBoxY; ++y)
        for (int x = 0; x < g.pitch; ++x) {
            uint8_t v = g.levels[size_t(y) * g.pitch + x];
            EXPECT_LE(v, 64);
            if (x >= m.blackBoxX) {
                EXPECT_EQ(v, 0) << "padding is blank";
            }
            // Each sum collects the ink of one edge. In a box one pixel high or wide, the same
            // pixels count for both opposite edges.
            top += y == 0 ? v : 0;
            bottom += y == m.blackBoxY - 1 ? v : 0;
            left += x == 0 ? v : 0;
            right += x == m.blackBoxX - 1 ? v : 0;
        }
    EXPECT_TRUE(top > 0 && bottom > 0 && left > 0 && right > 0) << "the black box is the inked rectangle";
    EXPECT_GT(m.cellIncX, 0);
    EXPECT_EQ(m.cellIncY, 0);
}

TEST(Font, ChineseCharactersRenderInSixtyFiveLevelsWithinTheCell) {
    auto font = OpenOrFail(u"宋体", -12);
    ASSERT_TRUE(font);
    platform::FontMetrics fm = font->Metrics();
    EXPECT_EQ(fm.height, fm.ascent + fm.descent);
    EXPECT_GE(fm.height, 12) << "a 12-pixel em fits in the cell";
    EXPECT_GT(fm.averageWidth, 0);
    for (char32_t ch : {U'登', U'录'}) {
        GlyphBitmap g;
        ASSERT_TRUE(font->Glyph(ch, g));
        ExpectWellFormed(g);
        EXPECT_GE(g.metrics.blackBoxX, 6) << "an ideograph fills most of the em";
        EXPECT_LE(g.metrics.origin.y, fm.ascent);
        // origin.y is the top of the box above the baseline, so taking off the height gives its
        // bottom: top 10 with 11 rows ends at -1, which needs a descent of at least 1.
        EXPECT_GE(g.metrics.origin.y - g.metrics.blackBoxY, -fm.descent);
        // Ink may stick out of the advance by one pixel on either side.
        EXPECT_GE(g.metrics.origin.x, -1);
        EXPECT_LE(g.metrics.origin.x + g.metrics.blackBoxX, g.metrics.cellIncX + 1);

        // Metrics asked for without a bitmap must agree with those that came with one, or measured
        // text would not match drawn text.
        GlyphMetrics m;
        ASSERT_TRUE(font->GlyphMetricsOf(ch, m));
        EXPECT_EQ(m.blackBoxX, g.metrics.blackBoxX);
        EXPECT_EQ(m.origin.y, g.metrics.origin.y);
        EXPECT_EQ(m.cellIncX, g.metrics.cellIncX);
    }
}

TEST(Font, LatinAndChineseFaceNamesBothDrawLatinAndChinese) {
    for (std::u16string_view name : {u"Arial", u"宋体", u"Tahoma", u"MS Shell Dlg", u"Courier New", u""}) {
        auto font = OpenOrFail(name, 16);
        ASSERT_TRUE(font);
        GlyphBitmap a, han;
        ASSERT_TRUE(font->Glyph(U'A', a));
        ExpectWellFormed(a);
        EXPECT_LE(a.metrics.origin.y, font->Metrics().ascent);
        EXPECT_GE(a.metrics.origin.y - a.metrics.blackBoxY, -font->Metrics().descent);
        // A Latin face draws the ideograph from a fallback face.
        ASSERT_TRUE(font->Glyph(U'登', han)) << "per-glyph fallback";
        ExpectWellFormed(han);
    }
}

TEST(Font, PositiveHeightIsTheCellNegativeTheEm) {
    for (std::u16string_view name : {u"宋体", u"Arial"}) {
        auto cell = OpenOrFail(name, 16);
        auto em = OpenOrFail(name, -16);
        ASSERT_TRUE(cell && em);
        EXPECT_EQ(cell->Metrics().height, 16);
        EXPECT_GT(em->Metrics().height, 16) << "the cell of a 16-pixel em is taller than 16";
        GlyphMetrics small, large;
        ASSERT_TRUE(cell->GlyphMetricsOf(U'登', small));
        ASSERT_TRUE(em->GlyphMetricsOf(U'登', large));
        // Not strictly smaller, because advances are whole pixels and two close sizes can round to
        // the same one.
        EXPECT_LE(small.cellIncX, large.cellIncX);

        // Zero is the default 12-pixel em; absurd heights are clamped.
        auto def = OpenOrFail(name, 0);
        auto twelve = OpenOrFail(name, -12);
        ASSERT_TRUE(def && twelve);
        EXPECT_EQ(def->Metrics().height, twelve->Metrics().height);
        // INT_MIN is the hard case: its negation does not fit in an int, so a height cannot simply
        // have its sign turned.
        for (int h : {INT_MIN, INT_MAX, 1, -1}) {
            auto odd = Font::Open(name, h);
            ASSERT_TRUE(odd);
            EXPECT_GE(odd->Metrics().height, 1);
            EXPECT_LE(odd->Metrics().height, 1024);
            GlyphMetrics m;
            // The result is left unchecked; the call just has to return at these sizes.
            odd->GlyphMetricsOf(U'W', m);
        }
    }
}

TEST(Font, SpaceIsAnEmptyOneByOneBoxWithAnAdvance) {
    auto font = OpenOrFail(u"宋体", -12);
    ASSERT_TRUE(font);
    for (char32_t ch : {U' ', U'\u3000'}) {
        GlyphBitmap g;
        ASSERT_TRUE(font->Glyph(ch, g));
        EXPECT_EQ(g.metrics.blackBoxX, 1);
        EXPECT_EQ(g.metrics.blackBoxY, 1);
        EXPECT_EQ(g.metrics.origin.x, 0);
        EXPECT_EQ(g.metrics.origin.y, 0);
        EXPECT_GT(g.metrics.cellIncX, 0);
        EXPECT_EQ(g.pitch, 4);
        // One row of pitch 4 makes four levels, all blank.
        EXPECT_EQ(g.levels, std::vector<uint8_t>(4, 0));
    }
}

TEST(Font, TextWidthIsTheSumOfCellIncrements) {
    auto font = OpenOrFail(u"Arial", -12);
    ASSERT_TRUE(font);
    int sum = 0;
    for (char32_t ch : {U'登', U'录', U' ', U'A', U'g', U'😀'}) {
        GlyphMetrics m;
        if (font->GlyphMetricsOf(ch, m)) // the emoji may have no face
            sum += m.cellIncX;
    }
    EXPECT_EQ(font->TextWidth(u"登录 Ag😀"), sum) << "a surrogate pair is one character";
    EXPECT_EQ(font->TextWidth(u""), 0);

    // An unpaired surrogate counts as U+FFFD, whether leading or trailing.
    GlyphMetrics replacement;
    int fffd = font->GlyphMetricsOf(U'\uFFFD', replacement) ? replacement.cellIncX : 0;
    // 0xD83D is a leading half followed by a letter, and 0xDE00 a trailing half with nothing
    // before it to pair with. The final 0 ends the string.
    const char16_t lone[] = {u'A', 0xD83D, u'A', 0xDE00, 0};
    EXPECT_EQ(font->TextWidth(lone), 2 * font->TextWidth(u"A") + 2 * fffd);
}

TEST(Font, CharactersNoFaceHasAreRefused) {
    auto font = OpenOrFail(u"宋体", -12);
    ASSERT_TRUE(font);
    GlyphBitmap g;
    // A marker value, so that a refused call which still wrote to the bitmap would show.
    g.pitch = 77;
    EXPECT_FALSE(font->Glyph(U'\U0010FFFD', g));
    EXPECT_EQ(g.pitch, 77) << "nothing is written";
    GlyphMetrics m;
    // 0xD800 is half of a surrogate pair and 0x110000 lies just past the last code point,
    // 0x10FFFF; neither is a character.
    EXPECT_FALSE(font->GlyphMetricsOf(char32_t(0xD800), m));
    EXPECT_FALSE(font->GlyphMetricsOf(char32_t(0x110000), m));
    EXPECT_EQ(font->TextWidth(u"\U0010FFFD"), 0);
}

TEST(Font, BoldIsInkierThanRegular) {
    // 宋体 has no bold face (emboldened); Arial's stand-in has one.
    for (std::u16string_view name : {u"宋体", u"Arial"}) {
        auto regular = OpenOrFail(name, -16);
        auto bold = OpenOrFail(name, -16, true);
        ASSERT_TRUE(regular && bold);
        for (char32_t ch : {U'登', U'H'}) {
            GlyphBitmap r, b;
            ASSERT_TRUE(regular->Glyph(ch, r));
            ASSERT_TRUE(bold->Glyph(ch, b));
            ExpectWellFormed(b);
            // More than a tenth extra ink in integer arithmetic: a regular glyph of 1000 needs a
            // bold one above 1100.
            EXPECT_GT(Ink(b), Ink(r) * 11 / 10);
            EXPECT_GE(b.metrics.blackBoxX, r.metrics.blackBoxX);
            EXPECT_GE(b.metrics.cellIncX, r.metrics.cellIncX);
        }
    }
}

TEST(Font, FontsOpenAndDrawOnSeveralThreadsAtOnce) {
    std::vector<std::thread> threads;
    std::vector<int> widths(4, -1);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t, &widths] {
            // The four values of t give both faces in both weights: 0 and 1 regular, 2 and 3 bold,
            // with odd ones taking Arial.
            auto font = Font::Open(t % 2 ? u"Arial" : u"黑体", -14, t >= 2);
            GlyphBitmap g;
            if (font && font->Glyph(U'录', g) && font->Glyph(U'\u0416', g))
                widths[size_t(t)] = font->TextWidth(u"登录 Login");
        });
    // The widths are read after the joins, and each thread writes its own element, so the vector
    // needs no lock. A thread that failed leaves its -1 behind.
    for (std::thread& t : threads)
        t.join();
    for (int w : widths)
        EXPECT_GT(w, 0);
}

} // namespace
