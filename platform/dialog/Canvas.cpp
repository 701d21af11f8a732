// The software surface of the dialogs: fills, frames, gradients, key-colour and
// blended copies, and text from the glyph service's coverage bitmaps.

#include "platform/Canvas.h"

#include <algorithm>

#include "platform/Font.h"
#include "platform/Image.h"
#include "platform/Path.h"

namespace platform {

namespace {

// Stored pixels keep their top byte zero. Blit and KeyColourRegion depend on that when they
// compare a pixel with a masked key directly.
constexpr uint32_t kRgbMask = 0x00FFFFFF;

RECT Intersect(const RECT& a, const RECT& b) {
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
           std::min(a.bottom, b.bottom)};
    if (r.right < r.left)
        r.right = r.left;
    if (r.bottom < r.top)
        r.bottom = r.top;
    return r;
}

bool IsEmpty(const RECT& r) {
    return r.right <= r.left || r.bottom <= r.top;
}

int Channel(uint32_t c, int shift) {
    return static_cast<int>((c >> shift) & 0xFF);
}

// Weights each channel by `percent`, expected in 0..100, and rounds to nearest: 255 over 0 at 50
// gives (12750 + 50) / 100 = 128. The result's top byte is zero.
uint32_t Mix(uint32_t src, uint32_t dst, int percent) {
    uint32_t out = 0;
    for (int shift : {0, 8, 16}) {
        int v = (Channel(src, shift) * percent + Channel(dst, shift) * (100 - percent) + 50) / 100;
        out |= static_cast<uint32_t>(v) << shift;
    }
    return out;
}

// Coverage 0..64 of `colour` over `dst`.
uint32_t Cover(uint32_t colour, uint32_t dst, int level) {
    // The colour goes back as it came, so the caller must have masked its top byte. Below 64 the
    // channels are weighted and rounded: 255 over 0 at level 32 gives (8160 + 32) / 64 = 128.
    if (level >= 64)
        return colour;
    uint32_t out = 0;
    for (int shift : {0, 8, 16}) {
        int v = (Channel(colour, shift) * level + Channel(dst, shift) * (64 - level) + 32) / 64;
        out |= static_cast<uint32_t>(v) << shift;
    }
    return out;
}

} // namespace

Canvas::Canvas(int width, int height, uint32_t fill) {
    Resize(width, height, fill);
}

// Discards the old picture, and sides out of range leave the canvas empty. There is no result to
// report that, which is why Assign tests the same limits itself.
void Canvas::Resize(int width, int height, uint32_t fill) {
    if (width < 1 || height < 1 || width > image::kMaxSide || height > image::kMaxSide) {
        Clear();
        return;
    }
    m_width = width;
    m_height = height;
    m_pixels.assign(static_cast<size_t>(width) * height, fill & kRgbMask);
    // Runs after the new sides are stored, because the full-surface clip is made from them.
    ResetView();
}

void Canvas::Clear() {
    m_width = m_height = 0;
    m_pixels.clear();
    m_pixels.shrink_to_fit();
    m_view = View{};
}

bool Canvas::SavePngFile(const std::string& path) const {
    if (Empty())
        return false;
    // The surface keeps no alpha; the file's pixels are opaque.
    std::vector<uint32_t> opaque(m_pixels);
    for (uint32_t& pixel : opaque)
        pixel |= 0xFF000000u;
    return image::WritePngFile(path, m_width, m_height, opaque.data());
}

// The canvas is cleared before the file is read, so a failed load leaves it empty instead of
// showing the former picture.
bool Canvas::LoadImageFile(const std::string& path) {
    Clear();
    std::string bytes;
    if (!ReadWholeFile(path, bytes))
        return false;
    image::Image decoded;
    if (bytes.empty() || !image::Decode(bytes.data(), bytes.size(), decoded))
        return false;
    return Assign(decoded.width, decoded.height, decoded.pixels.data());
}

// `pixels` must hold width * height values, row after row without padding, and must not point into
// this canvas: Resize overwrites the storage before they are read.
bool Canvas::Assign(int width, int height, const uint32_t* pixels) {
    if (!pixels || width < 1 || height < 1 || width > image::kMaxSide || height > image::kMaxSide) {
        Clear();
        return false;
    }
    Resize(width, height, 0);
    for (size_t i = 0; i < m_pixels.size(); ++i)
        m_pixels[i] = pixels[i] & kRgbMask;
    return true;
}

// Takes surface coordinates, ignoring origin and clip, as SetPixel does. Outside the surface the
// answer is 0, the same as a black pixel.
uint32_t Canvas::Pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return 0;
    return m_pixels[static_cast<size_t>(y) * m_width + x];
}

void Canvas::SetPixel(int x, int y, uint32_t colour) {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return;
    m_pixels[static_cast<size_t>(y) * m_width + x] = colour & kRgbMask;
}

// ---- origin and clip --------------------------------------------------------------

void Canvas::SetView(const View& view) {
    m_view.origin = view.origin;
    // Cutting the clip to the surface is what lets the drawing loops index rows without further
    // bounds checks. The clip is in surface coordinates, whatever the origin.
    m_view.clip = Intersect(view.clip, RECT{0, 0, m_width, m_height});
}

// Moves into a child area given relative to the current origin. With the origin at (10, 10),
// entering {5, 5, 25, 25} puts it at (15, 15) and cuts the clip to 15..35 both ways. The clip can
// only shrink here, so a child never paints outside its parent. Nothing is remembered: going back
// takes SetView with the earlier view, or ResetView.
void Canvas::Enter(const RECT& rect) {
    RECT surface{rect.left + m_view.origin.x, rect.top + m_view.origin.y, rect.right + m_view.origin.x,
                 rect.bottom + m_view.origin.y};
    m_view.origin = POINT{surface.left, surface.top};
    m_view.clip = Intersect(m_view.clip, surface);
}

void Canvas::ResetView() {
    m_view.origin = POINT{0, 0};
    m_view.clip = RECT{0, 0, m_width, m_height};
}

// The clip as the caller sees it, relative to the origin: the reverse of the shift in ToSurface.
RECT Canvas::ClipRect() const {
    return RECT{m_view.clip.left - m_view.origin.x, m_view.clip.top - m_view.origin.y,
                m_view.clip.right - m_view.origin.x, m_view.clip.bottom - m_view.origin.y};
}

// Shifts a rectangle by the origin and clips it. False means nothing is visible; on true, `out`
// lies within the surface and its rows can be written directly.
bool Canvas::ToSurface(const RECT& rect, RECT& out) const {
    RECT moved{rect.left + m_view.origin.x, rect.top + m_view.origin.y, rect.right + m_view.origin.x,
               rect.bottom + m_view.origin.y};
    out = Intersect(moved, m_view.clip);
    return !IsEmpty(out);
}

// ---- drawing --------------------------------------------------------------------------

void Canvas::Fill(const RECT& rect, uint32_t colour) {
    RECT r;
    if (!ToSurface(rect, r))
        return;
    for (int y = r.top; y < r.bottom; ++y)
        std::fill(Row(y) + r.left, Row(y) + r.right, colour & kRgbMask);
}

// One pixel thick and wholly inside `rect`. The side strips leave out the corner rows; for a
// rectangle one or two rows high they have no height, and Fill drops them.
void Canvas::Frame(const RECT& rect, uint32_t colour) {
    if (IsEmpty(rect))
        return;
    Fill(RECT{rect.left, rect.top, rect.right, rect.top + 1}, colour);
    Fill(RECT{rect.left, rect.bottom - 1, rect.right, rect.bottom}, colour);
    Fill(RECT{rect.left, rect.top + 1, rect.left + 1, rect.bottom - 1}, colour);
    Fill(RECT{rect.right - 1, rect.top + 1, rect.right, rect.bottom - 1}, colour);
}

void Canvas::FocusRect(const RECT& rect) {
    if (IsEmpty(rect))
        return;
    // Walks the outline once (corners not repeated) and inverts every other pixel,
    // counted from the top-left corner in surface coordinates so that adjacent
    // dotted lines line up.
    auto invert = [&](int x, int y) {
        int sx = x + m_view.origin.x, sy = y + m_view.origin.y;
        if (((sx + sy) & 1) != 0)
            return;
        if (sx < m_view.clip.left || sx >= m_view.clip.right || sy < m_view.clip.top ||
            sy >= m_view.clip.bottom)
            return;
        uint32_t& p = Row(sy)[sx];
        // Inverting is its own undo: a second call with the same rectangle and view restores the
        // picture. It also means a pixel must not be visited twice within one call.
        p ^= kRgbMask;
    };
    for (int x = rect.left; x < rect.right; ++x) {
        invert(x, rect.top);
        // In a rectangle one row high the bottom edge is the top edge, and inverting it again
        // would erase the dots. The column test below does the same for a width of one.
        if (rect.bottom - 1 > rect.top)
            invert(x, rect.bottom - 1);
    }
    for (int y = rect.top + 1; y < rect.bottom - 1; ++y) {
        invert(rect.left, y);
        if (rect.right - 1 > rect.left)
            invert(rect.right - 1, y);
    }
}

void Canvas::GradientV(const RECT& rect, uint32_t top, uint32_t bottom) {
    RECT r;
    if (!ToSurface(rect, r))
        return;
    int rows = rect.bottom - rect.top;
    for (int y = r.top; y < r.bottom; ++y) {
        // Counted from the top of the whole rectangle, not the visible part, so a partly clipped
        // gradient keeps its colours in place.
        int i = y - (rect.top + m_view.origin.y);
        uint32_t colour = 0;
        for (int shift : {0, 8, 16}) {
            int a = Channel(top, shift), b = Channel(bottom, shift);
            // Interpolates with rounding to nearest; the last row gets exactly `bottom`, and a
            // single row gets `top`. The rounding term follows the sign of the slope because
            // integer division cuts toward zero. Over 5 rows from 0 to 255, row 1 is (510 + 4) / 8
            // = 64; from 255 to 0 it is 255 - 64 = 191.
            int v = rows > 1 ? a + ((b - a) * i * 2 + (rows - 1) * (b >= a ? 1 : -1)) / (2 * (rows - 1)) : a;
            colour |= static_cast<uint32_t>(std::clamp(v, 0, 255)) << shift;
        }
        std::fill(Row(y) + r.left, Row(y) + r.right, colour);
    }
}

// Copies with scaling to the size of dstRect, leaving out pixels of the key colour. A blendPercent
// of 0 or less draws nothing, and values above 100 count as 100.
void Canvas::Blit(const Canvas& src, const RECT& srcRect, const RECT& dstRect, std::optional<uint32_t> key,
                  int blendPercent) {
    if (src.Empty() || IsEmpty(srcRect) || IsEmpty(dstRect) || blendPercent <= 0)
        return;
    blendPercent = std::min(blendPercent, 100);
    RECT r;
    if (!ToSurface(dstRect, r))
        return;
    // The scale comes from the full rectangles, not the clipped one, so clipping never shifts the
    // image. Going from 2 pixels to 4, the columns read 1*2/8, 3*2/8, 5*2/8 and 7*2/8, which is 0,
    // 0, 1, 1.
    const int srcW = srcRect.right - srcRect.left, srcH = srcRect.bottom - srcRect.top;
    const int dstW = dstRect.right - dstRect.left, dstH = dstRect.bottom - dstRect.top;
    const int dstX0 = dstRect.left + m_view.origin.x, dstY0 = dstRect.top + m_view.origin.y;
    // The optional, not this value, says whether a key is in use, so black can serve as one.
    const uint32_t keyValue = key ? (*key & kRgbMask) : 0;
    for (int y = r.top; y < r.bottom; ++y) {
        // Nearest neighbour: the source pixel whose span holds the centre of the
        // destination pixel.
        int64_t sy = srcRect.top + (static_cast<int64_t>(y - dstY0) * 2 + 1) * srcH / (2 * dstH);
        // The source rectangle may reach beyond the source; destination pixels that map there stay
        // as they were.
        if (sy < 0 || sy >= src.Height())
            continue;
        const uint32_t* srow = src.Row(static_cast<int>(sy));
        uint32_t* drow = Row(y);
        for (int x = r.left; x < r.right; ++x) {
            int64_t sx = srcRect.left + (static_cast<int64_t>(x - dstX0) * 2 + 1) * srcW / (2 * dstW);
            if (sx < 0 || sx >= src.Width())
                continue;
            uint32_t p = srow[sx];
            // Tested on the source pixel before blending, so the match stays exact at any
            // percentage.
            if (key && p == keyValue)
                continue;
            drow[x] = blendPercent >= 100 ? p : Mix(p, drow[x], blendPercent);
        }
    }
}

// Source and destination have the same size here, so the scaling above maps pixels one to one.
void Canvas::Blit(const Canvas& src, int x, int y, std::optional<uint32_t> key, int blendPercent) {
    Blit(src, RECT{0, 0, src.Width(), src.Height()}, RECT{x, y, x + src.Width(), y + src.Height()}, key,
         blendPercent);
}

// ---- text -------------------------------------------------------------------------------

namespace {

// Code points of a UTF-16 line, surrogate pairs joined.
template <class F> void ForEachChar(WStringView text, F&& f) {
    // A surrogate without its partner is passed on unchanged as a single character.
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000) {
            // D83D DE00 becomes 0x10000 + 0xF400 + 0x200 = 0x1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        f(c);
    }
}

} // namespace

// `y` is the top of the line, not the baseline. Returns the total advance in pixels, counting
// characters that the clip hides. Line breaks, and characters for which the font gives no glyph,
// neither draw nor advance.
int Canvas::DrawTextAt(WStringView text, int x, int y, Font& font, uint32_t colour) {
    FontMetrics fm = font.Metrics();
    int pen = 0;
    int baseline = y + fm.ascent;
    GlyphBitmap glyph;
    ForEachChar(text, [&](char32_t c) {
        if (c == u'\r' || c == u'\n')
            return;
        if (!font.Glyph(c, glyph))
            return;
        const GlyphMetrics& m = glyph.metrics;
        int gx = x + pen + m.origin.x;
        // The glyph's origin.y counts upward from the baseline while surface rows count downward,
        // hence the minus.
        int gy = baseline - m.origin.y;
        for (int row = 0; row < m.blackBoxY; ++row) {
            const uint8_t* levels = glyph.levels.data() + static_cast<size_t>(row) * glyph.pitch;
            // A bitmap holding fewer rows than its box claims is drawn as far as its data goes.
            if (static_cast<size_t>(row + 1) * glyph.pitch > glyph.levels.size())
                break;
            int sy = gy + row + m_view.origin.y;
            if (sy < m_view.clip.top || sy >= m_view.clip.bottom)
                continue;
            uint32_t* drow = Row(sy);
            for (int col = 0; col < m.blackBoxX && col < glyph.pitch; ++col) {
                int level = levels[col];
                if (level == 0)
                    continue;
                int sx = gx + col + m_view.origin.x;
                if (sx < m_view.clip.left || sx >= m_view.clip.right)
                    continue;
                drow[sx] = Cover(colour & kRgbMask, drow[sx], std::min(level, 64));
            }
        }
        pen += m.cellIncX;
    });
    return pen;
}

// Splits the text into lines first, then places and draws each. `rect` guides wrapping and
// alignment but does not clip: overflowing text is drawn up to the view's clip. Returns the height
// of all lines together, even where it exceeds the rectangle.
int Canvas::DrawText(WStringView text, const RECT& rect, Font& font, uint32_t colour, UINT format) {
    FontMetrics fm = font.Metrics();
    const int lineHeight = std::max(fm.height, 1);
    const int width = rect.right - rect.left;
    std::vector<WString> lines;
    if (format & DT_SINGLELINE) {
        WString one;
        // Breaks are removed, not replaced by spaces: "ab\ncd" is drawn as "abcd".
        for (char16_t c : text)
            if (c != u'\r' && c != u'\n')
                one.push_back(c);
        lines.push_back(std::move(one));
    } else {
        size_t start = 0;
        // The comparison includes the end, so "a\n" gives two lines, the second empty, and an
        // empty text still counts as one line high.
        while (start <= text.size()) {
            size_t end = text.find(u'\n', start);
            WStringView line = text.substr(start, end == WStringView::npos ? WStringView::npos : end - start);
            if (!line.empty() && line.back() == u'\r')
                line.remove_suffix(1);
            if (!(format & DT_WORDBREAK) || font.TextWidth(line) <= width) {
                lines.emplace_back(line);
            } else {
                // Breaks after the last space that keeps the piece inside the
                // rectangle, or between characters (Chinese text has no spaces).
                while (!line.empty()) {
                    size_t fit = 0, lastSpace = WStringView::npos;
                    int w = 0;
                    while (fit < line.size()) {
                        // A surrogate pair is measured and kept as one unit, so that no break
                        // falls inside it.
                        size_t n =
                            (line[fit] >= 0xD800 && line[fit] < 0xDC00 && fit + 1 < line.size()) ? 2 : 1;
                        int cw = font.TextWidth(line.substr(fit, n));
                        // The first character is taken even if it is too wide; otherwise nothing
                        // would be cut off and the outer loop would never end.
                        if (w + cw > width && fit > 0)
                            break;
                        w += cw;
                        if (line[fit] == u' ')
                            lastSpace = fit;
                        fit += n;
                    }
                    size_t cut = fit;
                    // With room for four equal characters, "ab cd" stops at fit 4 with its space
                    // at 2, so the cut at 3 gives "ab" and leaves "cd". A space at index 0 is no
                    // use as a break, as the piece before it would be blank.
                    if (fit < line.size() && lastSpace != WStringView::npos && lastSpace > 0)
                        cut = lastSpace + 1;
                    WStringView piece = line.substr(0, cut);
                    // Trailing spaces would count in the width and push centred or right-aligned
                    // text to the left.
                    while (!piece.empty() && piece.back() == u' ')
                        piece.remove_suffix(1);
                    lines.emplace_back(piece);
                    line.remove_prefix(cut);
                }
            }
            if (end == WStringView::npos)
                break;
            start = end + 1;
        }
    }
    const int total = lineHeight * static_cast<int>(lines.size());
    int y = rect.top;
    // Vertical alignment applies to single-line text only; several lines start at the top.
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER)
            y = rect.top + (rect.bottom - rect.top - lineHeight) / 2;
        else if (format & DT_BOTTOM)
            y = rect.bottom - lineHeight;
    }
    for (const WString& line : lines) {
        // Each line is aligned by its own width. One wider than the rectangle sticks out on both
        // sides when centred, and on the left when right-aligned.
        int w = font.TextWidth(line);
        int x = rect.left;
        if (format & DT_CENTER)
            x = rect.left + (width - w) / 2;
        else if (format & DT_RIGHT)
            x = rect.right - w;
        DrawTextAt(line, x, y, font, colour);
        y += lineHeight;
    }
    return total;
}

// ---- regions ------------------------------------------------------------------------------

std::vector<RECT> KeyColourRegion(const Canvas& canvas, uint32_t key) {
    // Collects the area that is not the key colour as runs one row high, ordered from top to
    // bottom and left to right. With K for the key, a row K K A A K B gives columns 2..4 and 5..6,
    // right edges exclusive. Equal runs in neighbouring rows are not joined, and a canvas full of
    // the key gives an empty list.
    std::vector<RECT> rects;
    key &= kRgbMask;
    for (int y = 0; y < canvas.Height(); ++y) {
        const uint32_t* row = canvas.Row(y);
        int x = 0;
        while (x < canvas.Width()) {
            while (x < canvas.Width() && row[x] == key)
                ++x;
            if (x == canvas.Width())
                break;
            int start = x;
            while (x < canvas.Width() && row[x] != key)
                ++x;
            rects.push_back(RECT{start, y, x, y + 1});
        }
    }
    return rects;
}

} // namespace platform
