/*
 * Checks fonts and static text in two ways: by the vertices that a recording device receives, and
 * by pixels read back from a small 160 x 120 screen. Measuring comes first, as glyph placement,
 * centring, wrapping and automatic size build on it. The later tests cover the glyph cache: each
 * code unit keeps its own glyph, and the memory of all fonts together stays within a shared
 * budget. The engine must exist before a font is made or drawn, so every test starts by making
 * one.
 */
#include <algorithm>
#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "GuiFixture.h"
#include "gui/GUIFont.h"
#include "gui/GUIStaticText.h"
#include "tessel/core/ITexture.h"

namespace {

using platform::gfx::RecordedCall;
using platform::gfx::RecordingDevice;
using Kind = RecordedCall::Kind;

// There is no SetUp here, because the tests need different engines: MakeEngine() for recorded
// calls, or MakeEngine(false, 160, 120) where pixels are read.
class GUIFontTest : public GuiFixture {
protected:
    CGUIFont* Font(const char16_t* name, const char16_t* face, int size, bool antialias = false) {
        return static_cast<CGUIFont*>(m_env->AddFont(name, face, size, false, antialias, false));
    }
    // The cast is unchecked and holds only while the engine runs on the recording device.
    RecordingDevice& Recorder() {
        return *static_cast<RecordingDevice*>(CTQEngineImpl::Instance()->GetDevice());
    }
    // Every vertex drawn between BeginScene and EndScene of `draw`.
    std::vector<platform::gfx::Vertex> Drawn(const std::function<void()>& draw) {
        CTQEngineImpl* engine = CTQEngineImpl::Instance();
        EXPECT_TRUE(engine->BeginScene(nullptr));
        // Cleared after BeginScene, so that nothing recorded earlier counts. The calls are
        // collected only after EndScene, which also catches quads that are not sent before the
        // scene ends.
        Recorder().ClearCalls();
        draw();
        engine->EndScene();
        std::vector<platform::gfx::Vertex> out;
        for (const RecordedCall& c : Recorder().CallsOf(Kind::DrawPrimitives))
            out.insert(out.end(), c.vertices.begin(), c.vertices.end());
        return out;
    }
    // w comes back as the row length, which callers need to find a pixel at y * w + x.
    std::vector<uint32_t> ReadBack(int& w) {
        std::vector<uint32_t> pixels;
        int h = 0;
        EXPECT_TRUE(CTQEngineImpl::Instance()->GetDevice()->ReadBackBuffer(pixels, w, h));
        return pixels;
    }
};

TEST_F(GUIFontTest, MeasuresAsTheLayoutsExpect) {
    REQUIRE_GUI(MakeEngine());
    CGUIFont* f = Font(u"m", u"宋体", 12);
    EXPECT_EQ(f->GetSize(), 12);
    // An empty text is still one line high, so an empty field keeps its height; only a null text
    // has no height at all.
    CTQSize empty = f->GetTextExtent(u"");
    EXPECT_EQ(empty.width, 0);
    EXPECT_EQ(empty.height, 12);
    EXPECT_EQ(f->GetTextExtent(nullptr).height, 0);
    // CR and LF each break a line: three lines.
    f->SetKerningHeight(2);
    // The first line takes the size, 12, and each further one the size plus the line spacing, 12 +
    // 2 = 14, so three lines make 40.
    EXPECT_EQ(f->GetTextExtent(u"a\r\nb").height, 12 + 2 * 14);
    f->SetKerningHeight(0);
    // With false the width is nominal: the full size for a wide character, half of it for others,
    // 0 included. With true it is the glyph's measured advance, which may have a fraction; extents
    // cut the sum to a whole number.
    EXPECT_EQ(f->GetCharWidth(0, false), 6);
    EXPECT_EQ(f->GetCharWidth(u'国', false), 12);
    EXPECT_EQ(f->GetCharWidth(u'a', false), 6);
    float a = f->GetCharWidth(u'a', true);
    float guo = f->GetCharWidth(u'国', true);
    EXPECT_GT(a, 0);
    EXPECT_GT(guo, a);
    EXPECT_EQ(f->GetTextExtent(u"a国").width, std::trunc(a + guo));
    f->SetKerningWidth(1);
    // The spacing is added after every character, the last one too, hence 2 for two characters.
    EXPECT_EQ(f->GetTextExtent(u"a国").width, std::trunc(a + guo + 2));
    EXPECT_EQ(f->GetCharacterIndexAtX(u"a国", 0), 0);
    // The second character starts at a + 1 because the spacing of 1 belongs to the first. Past the
    // end the index is -1, while GetCharacterFromPos answers 0.
    EXPECT_EQ(f->GetCharacterIndexAtX(u"a国", a + 1), 1);
    EXPECT_EQ(f->GetCharacterIndexAtX(u"a国", 500), -1);
    EXPECT_EQ(f->GetCharacterIndexAtX(nullptr, 0), -1);
    EXPECT_EQ(f->GetCharacterFromPos(u"a国", a + 2, 5), u'国');
    EXPECT_EQ(f->GetCharacterFromPos(u"a\n国", 2, 12 + 5), u'国');
    EXPECT_EQ(f->GetCharacterFromPos(u"a国", 500, 5), 0);
    f->SetKerningWidth(0);
    CTQRect r(10, 0, 110, 20);
    float w = f->GetTextExtent(u"a国").width;
    // Mode 0 is left, 1 right and 2 centred. For a text 20 wide in this rectangle from 10 to 110
    // they give 10, 110 - 20 = 90 and 10 + 80 / 2 = 50.
    EXPECT_EQ(f->GetAlignedX(r, u"a国", 0), 10);
    EXPECT_EQ(f->GetAlignedX(r, u"a国", 1), std::trunc(110 - w));
    EXPECT_EQ(f->GetAlignedX(r, u"a国", 2), std::trunc(10 + (100 - w) / 2));
    EXPECT_EQ(f->GetCharWidth(0xFFFF, true), 12); // never cached
}

TEST_F(GUIFontTest, DrawPlacesEachGlyphQuadBelowThePen) {
    REQUIRE_GUI(MakeEngine());
    CGUIFont* f = Font(u"d", u"宋体", 14);
    f->SetColor(CTQColor(1.0f, 0.5f, 0.0f, 1.0f));
    auto quad = Drawn([&] { f->Draw(20.7f, 30.2f, u"国", 0.3f); });
    const CGUIFont::Glyph* g = f->GetGlyph(u'国');
    ASSERT_NE(g, nullptr);
    ASSERT_NE(g->texture, nullptr);
    ASSERT_FALSE(quad.empty());
    float left = quad[0].x, top = quad[0].y, right = quad[0].x, bottom = quad[0].y;
    for (const auto& v : quad) {
        left = std::min(left, v.x);
        top = std::min(top, v.y);
        right = std::max(right, v.x);
        bottom = std::max(bottom, v.y);
        // Half intensity is 127.5 of 255 and is cut to 0x7F, not rounded up.
        EXPECT_EQ(v.col, 0xFFFF7F00u);
        EXPECT_FLOAT_EQ(v.z, 0.3f);
    }
    // The pen is cut to whole pixels first, 20.7 to 20, and only then is the glyph's offset taken
    // off. Vertically 6 more pixels are added.
    EXPECT_EQ(left, std::trunc(20.0f - g->xOffset));
    EXPECT_EQ(top, std::trunc(30.0f - g->yOffset + 6.0f));
    EXPECT_EQ(right - left, g->width);
    EXPECT_EQ(bottom - top, g->height);

    // A line break returns to the x given and steps size + 6 down.
    auto two = Drawn([&] { f->Draw(20.7f, 30.0f, u"国\n国", 0.3f); });
    float lowest = 0;
    for (const auto& v : two)
        lowest = std::max(lowest, v.y);
    // At size 14 the second line lies 14 + 6 = 20 lower. The glyph is the same, so its bottom edge
    // moves by just that.
    EXPECT_EQ(lowest, bottom + 20);

    // The glyph is kept: drawing again makes no texture.
    ITexture* kept = g->texture;
    Drawn([&] { f->Draw(0, 0, u"国国", 0.1f); });
    EXPECT_EQ(f->GetGlyph(u'国')->texture, kept);

    // Fully transparent text leaves nothing to draw.
    f->SetColor(CTQColor(1.0f, 1.0f, 1.0f, 0.0f));
    EXPECT_TRUE(Drawn([&] { f->Draw(0, 0, u"国a", 0.1f); }).empty());
}

TEST_F(GUIFontTest, GlyphPixelsOnTheScreen) {
    REQUIRE_GUI(MakeEngine(false, 160, 120));
    CGUIFont* grey = Font(u"grey", u"宋体", 24, true);
    CGUIFont* mono = Font(u"mono", u"黑体", 24, false);
    CTQEngineImpl* engine = CTQEngineImpl::Instance();
    engine->Clear(0xFF000000u);
    ASSERT_TRUE(engine->BeginScene(nullptr));
    grey->Draw(10, 10, u"国", 0.1f);
    mono->SetColor(CTQColor(0.0f, 1.0f, 0.0f, 1.0f));
    mono->Draw(80, 10, u"田", 0.1f);
    engine->EndScene();
    int w = 0;
    std::vector<uint32_t> p = ReadBack(w);
    // Counts pixels around one glyph: lit inside its quad, lit outside it, and lit in a shade
    // other than full. It repeats the placement rule of the vertex test to find the quad.
    auto box = [&](CGUIFont* f, char16_t c, float x, float y, int& lit, int& outside, int& partial,
                   uint32_t full) {
        const CGUIFont::Glyph* g = f->GetGlyph(c);
        int l = static_cast<int>(std::trunc(x - g->xOffset));
        int t = static_cast<int>(std::trunc(y - g->yOffset + 6));
        for (int yy = 0; yy < 60; ++yy)
            for (int xx = static_cast<int>(x) - 8; xx < static_cast<int>(x) + 50; ++xx) {
                uint32_t v = p[static_cast<size_t>(yy) * w + xx] & 0xFFFFFFu;
                bool inside = xx >= l && xx < l + g->width && yy >= t && yy < t + g->height;
                if (v != 0 && inside)
                    ++lit;
                if (v != 0 && !inside)
                    ++outside;
                if (v != 0 && v != full)
                    ++partial;
            }
    };
    int lit = 0, outside = 0, partial = 0;
    box(grey, u'国', 10, 10, lit, outside, partial, 0xFFFFFFu);
    EXPECT_GT(lit, 40);
    EXPECT_EQ(outside, 0);
    EXPECT_GT(partial, 0); // 65 levels give grey edges
    lit = outside = partial = 0;
    box(mono, u'田', 80, 10, lit, outside, partial, 0x00FF00u);
    EXPECT_GT(lit, 40);
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(partial, 0); // one bit: full green or nothing
}

TEST_F(GUIFontTest, StaticTextDrawsBackgroundFrameAndCentredText) {
    REQUIRE_GUI(MakeEngine(false, 160, 120));
    IGUIElement* plain = m_env->AddStaticText(1, nullptr, CTQRect(0, 0, 60, 30), u"");
    IGUIElement* boxed = m_env->AddStaticText(2, nullptr, CTQRect(70, 0, 150, 40), u"国国");
    boxed->SetBkColor(CTQColor(0.0f, 0.0f, 1.0f, 1.0f));
    boxed->SetTextColor(CTQColor(1.0f, 1.0f, 1.0f, 1.0f));
    plain->SetBkColor(CTQColor(1.0f, 0.0f, 0.0f, 0.0f)); // alpha 0: no background, no frame
    CTQEngineImpl* engine = CTQEngineImpl::Instance();
    engine->Clear(0xFF000000u);
    ASSERT_TRUE(engine->BeginScene(nullptr));
    engine->Render();
    engine->EndScene();
    int w = 0;
    std::vector<uint32_t> p = ReadBack(w);
    auto at = [&](int x, int y) { return p[static_cast<size_t>(y) * w + x]; };
    EXPECT_EQ(at(30, 15), 0xFF000000u);
    EXPECT_EQ(at(72, 2), 0xFF0000FFu);
    // The frame's lines lie on the rectangle's x2 and y2 themselves, one pixel beyond the area
    // that hit testing counts as inside.
    EXPECT_EQ(at(150, 20), 0xFF535353u); // the frame's right and bottom lines
    EXPECT_EQ(at(110, 40), 0xFF535353u);
    // The text lies around the middle of the box: white pixels there, none at
    // the box's left and right ends.
    int centre = 0, ends = 0;
    // Only pure white counts, which leaves out the blue background and the grey frame. Two
    // characters of size 12 are about 24 wide, so around the middle at 110 they stay well within
    // 90 to 130.
    for (int y = 0; y < 40; ++y)
        for (int x = 71; x < 149; ++x) {
            bool white = at(x, y) == 0xFFFFFFFFu;
            if (white && x >= 90 && x < 130)
                ++centre;
            if (white && (x < 85 || x > 135))
                ++ends;
        }
    EXPECT_GT(centre, 20);
    EXPECT_EQ(ends, 0);
}

} // namespace

namespace {

TEST_F(GUIFontTest, StaticTextScrollsWrapsAndSizesToItsText) {
    REQUIRE_GUI(MakeEngine());
    auto* text =
        static_cast<CGUIStaticText*>(m_env->AddStaticText(1, nullptr, CTQRect(0, 0, 40, 20), u"国国"));
    IGUIFont* font = m_env->GetFont(u"DEFAULT_EFONT_1");
    float textWidth = font->GetTextExtent(u"国国").width;
    ASSERT_GT(textWidth, 0);

    // Scrolling: one pixel per interval, back at the right edge once the text
    // has left at the left.
    text->SetScrollSpeed(10);
    text->ScrollText(true);
    EXPECT_EQ(text->GetTextShowXPos(), 40);
    uint32_t ms = 1000;
    // The first update steps at once, from 40 to 39; the time given serves as the start of the
    // next interval.
    text->Update(0, ms);
    EXPECT_EQ(text->GetTextShowXPos(), 39);
    text->Update(0, ms + 5); // within the interval: no step
    EXPECT_EQ(text->GetTextShowXPos(), 39);
    float lowest = 39;
    // With a text 24 wide, x goes from 39 down to -23 in 62 steps, and the next one returns it to
    // 40. The cap of 200 ends the loop if the text never comes back.
    for (int i = 1; i < 200; ++i) {
        text->Update(0, ms + 10 * static_cast<uint32_t>(i));
        lowest = std::min(lowest, text->GetTextShowXPos());
        if (text->GetTextShowXPos() == 40)
            break;
    }
    EXPECT_EQ(text->GetTextShowXPos(), 40);
    EXPECT_EQ(lowest, -textWidth + 1);
    text->ScrollText(false);

    // Wrapping: every line fits the width; Latin words stay whole.
    text->SetAutoWarp(true);
    text->SetText(u"国国国国国国 word wrap");
    // The shown text is the wrapped copy, with line breaks put in. The loop below splits it there
    // and measures each line on its own.
    const std::u16string& shown = text->GetShownText();
    size_t start = 0;
    int lines = 0;
    // The comparison includes the end, so a closing line break would still count as an empty last
    // line.
    while (start <= shown.size()) {
        size_t end = shown.find(u'\n', start);
        std::u16string line =
            shown.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start);
        EXPECT_LE(font->GetTextExtent(line.c_str()).width, 40) << lines;
        ++lines;
        if (end == std::u16string::npos)
            break;
        start = end + 1;
    }
    EXPECT_GE(lines, 3);
    // A break inside a word would make the search fail, so finding it shows that it stayed in one
    // piece.
    EXPECT_NE(shown.find(u"word"), std::u16string::npos);
    EXPECT_NE(shown.find(u"wrap"), std::u16string::npos);

    // Auto size: the text's extent plus the padding on both sides.
    text->SetAutoWarp(false);
    text->SetTextPadding(CTQSize(2, 3));
    text->SetText(u"国国");
    text->SetAutoSize(true);
    // The padding counts twice: 2 + 2 in width, and 3 + 3 on top of the 12 of the single line.
    EXPECT_EQ(text->GetAbsoluteSize().width, textWidth + 4);
    EXPECT_EQ(text->GetAbsoluteSize().height, 12 + 6);
}

// Each code unit keeps a glyph of its own, whatever other code units the font
// has met: met again, in any order, it is the same glyph, measured as a font
// that met the code units in the other order measures it.
TEST_F(GUIFontTest, GlyphsAreCachedUnderTheirOwnCodeUnits) {
    REQUIRE_GUI(MakeEngine());
    // Neighbours such as 0xFF and 0x100, and units that share a high or a low byte, such as 0x4E00
    // with 0x4F00, would collide in a cache that used only part of the code unit as its key.
    const char16_t units[] = {u'a', 0x6F, 0x70, 0xFF, 0x100, 0x4E00, 0x4E0F, 0x4E10, 0x4EFF, 0x4F00, 0xFF01};
    CGUIFont* forward = Font(u"forward", u"宋体", 14);
    CGUIFont* backward = Font(u"backward", u"宋体", 14);
    ASSERT_TRUE(forward && backward);
    std::vector<const CGUIFont::Glyph*> first;
    for (char16_t ch : units)
        first.push_back(forward->GetGlyph(ch));
    // Testing before the decrement lets the unsigned index run from the last unit down to 0
    // without wrapping.
    for (size_t i = std::size(units); i-- > 0;)
        ASSERT_NE(backward->GetGlyph(units[i]), nullptr);
    for (size_t i = 0; i < std::size(units); ++i) {
        SCOPED_TRACE(static_cast<int>(units[i]));
        const CGUIFont::Glyph* g = forward->GetGlyph(units[i]);
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g, first[i]);
        EXPECT_NE(g->texture, nullptr);
        for (size_t k = 0; k < i; ++k)
            EXPECT_NE(g->texture, first[k]->texture);
        const CGUIFont::Glyph* other = backward->GetGlyph(units[i]);
        EXPECT_EQ(g->advance, other->advance);
        EXPECT_EQ(g->width, other->width);
        EXPECT_EQ(g->height, other->height);
    }
}

// Sizes beyond any screen are taken as the largest size, and distinct
// characters drawn at it, in several fonts, keep no more glyph memory than the
// shared budget (and one glyph); each text is still drawn whole, one quad per
// character, and the fonts go on drawing afterwards.
TEST_F(GUIFontTest, LargeFontsAndTextsStayWithinTheBudget) {
    REQUIRE_GUI(MakeEngine());
    const int largest = CGUIFont::kMaxSize;
    // Four bytes per pixel, with a margin of 8 pixels added to the largest size in each direction.
    const size_t oneGlyph = size_t(largest + 8) * (largest + 8) * 4;
    struct Case {
        const char16_t* name;
        int size;
        float expected;
        char16_t first;
    };
    const Case cases[] = {
        {u"huge", 4000, float(largest), u'一'},
        {u"lowest", INT_MIN, float(-largest), u'丁'},
        {u"edge", largest, float(largest), u'乙'},
    };
    std::vector<CGUIFont*> fonts;
    size_t peak = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name)));
        CGUIFont* f = Font(c.name, u"宋体", c.size);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->GetSize(), c.expected);
        fonts.push_back(f);
        std::u16string text;
        // Steps of 3 give 300 distinct characters. The three starting points differ in their
        // remainder by 3, so no two texts share a character.
        for (int k = 0; k < 300; ++k)
            text += static_cast<char16_t>(c.first + 3 * k);
        size_t quads = 0;
        for (size_t k = 0; k < text.size(); ++k) {
            // Four vertices make one quad. Drawing one character at a time lets the memory be
            // sampled after each new glyph, so a short excess is seen too.
            quads += Drawn([&] { f->Draw(0, 0, text.substr(k, 1).c_str(), 0.1f); }).size() / 4;
            peak = std::max(peak, CGUIFont::CachedGlyphBytes());
        }
        EXPECT_EQ(quads, text.size());
        // All 300 glyphs in one call: those dropped from the cache to make room must still have
        // been drawn.
        EXPECT_EQ(Drawn([&] { f->Draw(0, 0, text.c_str(), 0.1f); }).size() / 4, text.size());
        peak = std::max(peak, CGUIFont::CachedGlyphBytes());
    }
    // Without this lower bound the limit below would also hold for a test that never filled the
    // cache.
    EXPECT_GT(peak, CGUIFont::kGlyphCacheBytes * 3 / 4); // the budget was reached
    // The newest glyph may come on top of a full budget, so one glyph and its entry are allowed
    // beyond it.
    EXPECT_LE(peak, CGUIFont::kGlyphCacheBytes + oneGlyph + CGUIFont::kGlyphEntryBytes);
    for (CGUIFont* f : fonts) {
        const CGUIFont::Glyph* g = f->GetGlyph(u'国');
        ASSERT_NE(g, nullptr);
        EXPECT_NE(g->texture, nullptr);
    }
}

} // namespace
