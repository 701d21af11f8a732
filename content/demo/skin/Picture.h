#pragma once

// The picture the hall's art is painted into: pixels with an alpha channel
// (0xAARRGGBB, straight alpha), shapes given by their signed distance and laid
// over what is there with smooth edges, and text from the platform's glyph
// service. Small on purpose: the generators draw icons, faces and control
// looks of a few dozen pixels.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class Font;
}

namespace art {

using Colour = uint32_t; // 0xAARRGGBB

constexpr Colour Opaque(uint32_t rgb) {
    return 0xFF000000u | (rgb & 0xFFFFFFu);
}
constexpr Colour WithAlpha(Colour c, int alpha) {
    return static_cast<uint32_t>(std::clamp(alpha, 0, 255)) << 24 | (c & 0xFFFFFFu);
}
// The colour `t` of the way from `a` to `b` (alpha included).
Colour Mix(Colour a, Colour b, float t);

// Signed distances in pixels: negative inside, positive outside.
float Circle(float x, float y, float cx, float cy, float r);
float RoundBox(float x, float y, float left, float top, float right, float bottom, float r);
// A stroke of width 2 r along the segment from (ax, ay) to (bx, by).
float Segment(float x, float y, float ax, float ay, float bx, float by, float r);
// A convex polygon of `n` corners, in either winding.
float Convex(float x, float y, const float (*corners)[2], int n);

struct Box {
    int left, top, right, bottom;
};

class Picture {
public:
    Picture() = default;
    Picture(int width, int height, Colour fill = 0);
    // An opaque picture of 0x00RRGGBB pixels (a canvas's).
    static Picture FromRgb(int width, int height, const uint32_t* pixels);

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    const uint32_t* Data() const { return m_pixels.data(); }
    Colour At(int x, int y) const;

    // Lays `colour` over the pixel at `coverage` (0..1) of its alpha.
    void Blend(int x, int y, Colour colour, float coverage);

    // Paints the shape whose distance `distance(x, y)` gives, within `box`,
    // with the colour `paint(x, y)`; both are asked at pixel centres.
    template <class Distance, class Paint>
    void Fill(const Box& box, const Distance& distance, const Paint& paint) {
        for (int y = std::max(box.top, 0); y < std::min(box.bottom, m_height); ++y)
            for (int x = std::max(box.left, 0); x < std::min(box.right, m_width); ++x) {
                const float px = x + 0.5f, py = y + 0.5f;
                const float coverage = std::clamp(0.5f - distance(px, py), 0.0f, 1.0f);
                if (coverage > 0.0f)
                    Blend(x, y, paint(px, py), coverage);
            }
    }
    template <class Distance> void Fill(const Box& box, const Distance& distance, Colour colour) {
        Fill(box, distance, [colour](float, float) { return colour; });
    }

    // Lays `src` over this picture with its top-left corner at (x, y).
    void Draw(const Picture& src, int x, int y);
    // A copy of the part `box`.
    Picture Cut(const Box& box) const;

    // One line of text centred on (cx, cy); returns its width.
    int Text(std::u16string_view text, float cx, float cy, platform::Font& font, Colour colour);
    // The same with a one-pixel shadow below and right of it.
    int ShadowedText(std::u16string_view text, float cx, float cy, platform::Font& font, Colour colour,
                     Colour shadow);

    bool SavePng(const std::string& path) const;

private:
    int m_width = 0;
    int m_height = 0;
    std::vector<uint32_t> m_pixels;
};

// Pictures of equal size side by side, the first at the left: a strip of looks.
Picture Row(const std::vector<Picture>& cells);

} // namespace art
