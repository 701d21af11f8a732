/*
 * Pixels are painted by measuring how far each pixel centre lies from a shape's edge and laying
 * the colour on in proportion. The distance functions return pixels, negative inside, which the
 * header's Fill turns into a coverage from 0 to 1. Fill, Text and Draw all end in Blend, which
 * clips to the picture and composes straight alpha. Cut and FromRgb write pixels directly instead,
 * so nothing is mixed there.
 */
#include "Picture.h"

#include <cmath>

#include "platform/Font.h"
#include "platform/Image.h"

namespace art {

namespace {

float Channel(Colour c, int shift) {
    return static_cast<float>((c >> shift) & 0xFFu);
}

// Clamping comes before the shift in the callers, so a value a little over 255 can't carry into
// the next channel.
uint32_t Byte(float v) {
    return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0f, 255.0f)));
}

} // namespace

Colour Mix(Colour a, Colour b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    Colour out = 0;
    for (int shift = 0; shift < 32; shift += 8)
        out |= Byte(Channel(a, shift) + (Channel(b, shift) - Channel(a, shift)) * t) << shift;
    return out;
}

float Circle(float x, float y, float cx, float cy, float r) {
    return std::hypot(x - cx, y - cy) - r;
}

// The box is shrunk by r, measured, then grown again by r. For a box 0..10 square with r = 2, the
// point (12, 5) has qx = 4 and qy = -3, giving 4 + 0 - 2 = 2. The min term counts only inside,
// where both are negative.
float RoundBox(float x, float y, float left, float top, float right, float bottom, float r) {
    const float hx = (right - left) / 2.0f, hy = (bottom - top) / 2.0f;
    r = std::min({r, hx, hy});
    const float qx = std::abs(x - (left + hx)) - (hx - r), qy = std::abs(y - (top + hy)) - (hy - r);
    return std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) - r;
}

float Segment(float x, float y, float ax, float ay, float bx, float by, float r) {
    const float dx = bx - ax, dy = by - ay;
    const float length2 = dx * dx + dy * dy;
    // Clamping the projection to the segment rounds the stroke's ends; a segment of no length
    // becomes a circle.
    const float t = length2 > 0.0f ? std::clamp(((x - ax) * dx + (y - ay) * dy) / length2, 0.0f, 1.0f) : 0.0f;
    return std::hypot(x - (ax + t * dx), y - (ay + t * dy)) - r;
}

float Convex(float x, float y, const float (*corners)[2], int n) {
    // The largest distance to the edges' lines, signed by the winding.
    float area = 0.0f;
    for (int i = 0; i < n; ++i) {
        const float* a = corners[i];
        const float* b = corners[(i + 1) % n];
        area += a[0] * b[1] - b[0] * a[1];
    }
    // Twice the signed area tells the winding; the sign keeps the inside negative for both.
    const float sign = area > 0.0f ? 1.0f : -1.0f;
    float distance = -1.0e9f;
    for (int i = 0; i < n; ++i) {
        const float* a = corners[i];
        const float* b = corners[(i + 1) % n];
        const float ex = b[0] - a[0], ey = b[1] - a[1];
        const float length = std::hypot(ex, ey);
        // A repeated corner has no direction, and its length would be a zero divisor.
        if (length <= 0.0f)
            continue;
        distance = std::max(distance, sign * ((x - a[0]) * ey - (y - a[1]) * ex) / length);
    }
    return distance;
}

Picture::Picture(int width, int height, Colour fill)
    : m_width(width), m_height(height), m_pixels(static_cast<size_t>(width) * height, fill) {}

// `pixels` must hold width × height values; their top byte is replaced, since it would otherwise
// count as alpha.
Picture Picture::FromRgb(int width, int height, const uint32_t* pixels) {
    Picture out(width, height);
    for (size_t i = 0; i < out.m_pixels.size(); ++i)
        out.m_pixels[i] = Opaque(pixels[i]);
    return out;
}

Colour Picture::At(int x, int y) const {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return 0;
    return m_pixels[static_cast<size_t>(y) * m_width + x];
}

// Opaque white at coverage 0.5 over opaque black gives 128 grey, alpha 255; over a transparent
// pixel it stays white with alpha 128.
void Picture::Blend(int x, int y, Colour colour, float coverage) {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return;
    Colour& dst = m_pixels[static_cast<size_t>(y) * m_width + x];
    const float sa = Channel(colour, 24) / 255.0f * std::clamp(coverage, 0.0f, 1.0f);
    const float da = Channel(dst, 24) / 255.0f;
    const float oa = sa + da * (1.0f - sa);
    // Both layers are transparent here, and the colour sum below divides by `oa`.
    if (oa <= 0.0f) {
        dst = 0;
        return;
    }
    Colour out = Byte(oa * 255.0f) << 24;
    for (int shift = 0; shift < 24; shift += 8)
        out |= Byte((Channel(colour, shift) * sa + Channel(dst, shift) * da * (1.0f - sa)) / oa) << shift;
    dst = out;
}

void Picture::Draw(const Picture& src, int x, int y) {
    for (int sy = 0; sy < src.m_height; ++sy)
        for (int sx = 0; sx < src.m_width; ++sx)
            Blend(x + sx, y + sy, src.At(sx, sy), 1.0f);
}

// Right and bottom are exclusive; parts of the box beyond the picture come out transparent through
// At.
Picture Picture::Cut(const Box& box) const {
    Picture out(box.right - box.left, box.bottom - box.top);
    for (int y = 0; y < out.m_height; ++y)
        for (int x = 0; x < out.m_width; ++x)
            out.m_pixels[static_cast<size_t>(y) * out.m_width + x] = At(box.left + x, box.top + y);
    return out;
}

int Picture::Text(std::u16string_view text, float cx, float cy, platform::Font& font, Colour colour) {
    const int width = font.TextWidth(text);
    const platform::FontMetrics fm = font.Metrics();
    // A width of 31 centred on 50 starts at 34.5, rounded to 35.
    int pen = static_cast<int>(std::lround(cx - width / 2.0f));
    const int baseline = static_cast<int>(std::lround(cy - fm.height / 2.0f)) + fm.ascent;
    platform::GlyphBitmap glyph;
    for (char16_t c : text) {
        // A character without a glyph is skipped and doesn't move the pen, though the returned
        // width is still the font's measure of the whole text.
        if (!font.Glyph(c, glyph))
            continue;
        const platform::GlyphMetrics& m = glyph.metrics;
        for (int row = 0; row < m.blackBoxY; ++row) {
            // Stops before a row that the glyph's buffer doesn't fully hold.
            if (static_cast<size_t>(row + 1) * glyph.pitch > glyph.levels.size())
                break;
            // A level of 64 or more is full coverage; 16 gives a quarter.
            const uint8_t* levels = glyph.levels.data() + static_cast<size_t>(row) * glyph.pitch;
            for (int col = 0; col < m.blackBoxX && col < glyph.pitch; ++col)
                if (levels[col] != 0)
                    Blend(pen + m.origin.x + col, baseline - m.origin.y + row, colour,
                          std::min<int>(levels[col], 64) / 64.0f);
        }
        pen += m.cellIncX;
    }
    return width;
}

int Picture::ShadowedText(std::u16string_view text, float cx, float cy, platform::Font& font, Colour colour,
                          Colour shadow) {
    // The shadow goes first so that the text covers it where they overlap.
    Text(text, cx + 1.0f, cy + 1.0f, font, shadow);
    return Text(text, cx, cy, font, colour);
}

bool Picture::SavePng(const std::string& path) const {
    return platform::image::WritePngFile(path, m_width, m_height, m_pixels.data());
}

// The first cell sets the size of every slot; no cells give an empty picture.
Picture Row(const std::vector<Picture>& cells) {
    if (cells.empty())
        return Picture();
    const int w = cells.front().Width(), h = cells.front().Height();
    Picture strip(w * static_cast<int>(cells.size()), h);
    for (size_t i = 0; i < cells.size(); ++i)
        strip.Draw(cells[i], w * static_cast<int>(i), 0);
    return strip;
}

} // namespace art
