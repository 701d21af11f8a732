#pragma once

#include "platform/Font.h"

// A font of fixed cells for drawing tests: every character is 6 pixels wide and
// 10 high (ascent 8); its glyph inks the columns whose bit is set in the
// character's code, so different characters leave different pixels.
namespace dialogtest {

class FakeFont : public platform::Font {
public:
    static constexpr int kAdvance = 6;
    static constexpr int kAscent = 8;
    platform::FontMetrics Metrics() const override { return {10, kAscent, 2, kAdvance}; }
    bool Glyph(char32_t ch, platform::GlyphBitmap& out) override {
        GlyphMetricsOf(ch, out.metrics);
        out.pitch = 8;
        out.levels.assign(static_cast<size_t>(out.pitch) * out.metrics.blackBoxY, 0);
        if (ch == U' ')
            return true;
        for (int row = 0; row < out.metrics.blackBoxY; ++row)
            for (int col = 0; col < 5; ++col)
                out.levels[static_cast<size_t>(row) * out.pitch + col] = ((ch >> col) & 1) ? 64 : 0;
        return true;
    }
    bool GlyphMetricsOf(char32_t ch, platform::GlyphMetrics& out) override {
        out = platform::GlyphMetrics{};
        out.blackBoxX = ch == U' ' ? 1 : 5;
        out.blackBoxY = ch == U' ' ? 1 : kAscent;
        out.origin = POINT{0, ch == U' ' ? 0 : kAscent};
        out.cellIncX = kAdvance;
        return true;
    }
    int TextWidth(platform::WStringView text) override {
        int n = 0;
        for (char16_t c : text)
            if (c < 0xDC00 || c >= 0xE000)
                ++n;
        return n * kAdvance;
    }
};

} // namespace dialogtest
