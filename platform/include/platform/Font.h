#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/Export.h"
#include "platform/Text.h"
#include "platform/WinTypes.h"

// The glyph service: fonts looked up by their Windows face names, glyphs
// rendered as grey coverage in 65 levels (0..64) with the metrics a Windows
// program expects of a glyph outline (black box, origin, cell increment) and of
// a font (height, ascent, descent). Characters the chosen face lacks come from
// the next installed face that has them, glyph by glyph.
namespace platform {

struct FontMetrics {
    int height = 0;  // ascent + descent, in pixels
    int ascent = 0;  // baseline to the top of the cell
    int descent = 0; // baseline to the bottom of the cell
    int averageWidth = 0;
};

// One glyph: the black box is the smallest rectangle holding every inked
// pixel; origin is the black box's top-left corner relative to the pen
// position on the baseline (y grows upwards, so a glyph standing on the
// baseline has origin.y equal to its height above it); the cell increment is
// how far the pen moves.
struct GlyphMetrics {
    int blackBoxX = 0;
    int blackBoxY = 0;
    POINT origin{};
    int cellIncX = 0;
    int cellIncY = 0;
};

struct GlyphBitmap {
    GlyphMetrics metrics;
    // blackBoxY rows of `pitch` bytes (the width rounded up to 4), each byte a
    // coverage level 0..64. A blank glyph (a space) has an empty black box of
    // 1 x 1 with a zero byte and its advance, as the Windows outline call answers.
    int pitch = 0;
    std::vector<uint8_t> levels;
};

class PLATFORM_API Font {
public:
    // Opens a face by Windows face name ("宋体", "SimSun", "Arial", "Tahoma", …;
    // Chinese faces and the empty name map to an installed CJK face, Latin
    // ones to fontconfig's sans-serif, serif or monospace face) at a cell
    // height in pixels. A height below zero asks for that character height (em
    // size) instead, as a negative LOGFONT height does; 0 is a 12-pixel em.
    // Heights are clamped to 1..512 pixels. Bold and italic take the face's
    // bold or italic style, synthesized when it has none. Null when no font at
    // all is installed. Any thread may open fonts; one Font is used from one
    // thread at a time.
    static std::shared_ptr<Font> Open(WStringView faceName, int height, bool bold = false, bool italic = false);
    virtual ~Font() = default;

    virtual FontMetrics Metrics() const = 0;
    // False for characters no installed face can draw and for values that are
    // no Unicode scalar value (nothing is written).
    virtual bool Glyph(char32_t ch, GlyphBitmap& out) = 0;
    virtual bool GlyphMetricsOf(char32_t ch, GlyphMetrics& out) = 0;
    // The sum of the cell increments of a line of UTF-16 text (surrogate pairs
    // taken as one character, an unpaired surrogate as U+FFFD; characters no
    // face can draw add nothing).
    virtual int TextWidth(WStringView text) = 0;
};

} // namespace platform
