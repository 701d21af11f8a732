#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/Export.h"
#include "platform/Text.h"
#include "platform/Win32.h"
#include "platform/WinTypes.h"

// The software drawing surface that stands for a memory device context: what the
// login-phase dialogs draw their pictures, buttons and text into before the frame
// is shown in the window.
namespace platform {

class Font;

// DrawText formats, with the Windows values.
constexpr UINT DT_TOP = 0x0000;
constexpr UINT DT_LEFT = 0x0000;
constexpr UINT DT_CENTER = 0x0001;
constexpr UINT DT_RIGHT = 0x0002;
constexpr UINT DT_VCENTER = 0x0004;
constexpr UINT DT_BOTTOM = 0x0008;
constexpr UINT DT_WORDBREAK = 0x0010;
constexpr UINT DT_SINGLELINE = 0x0020;
constexpr UINT DT_NOPREFIX = 0x0800;

// The key colour of the skins' pictures: magenta, left out when drawn.
constexpr uint32_t kKeyColour = 0xFF00FF;

// Pixels are 0x00RRGGBB (the top byte is always zero), rows from top to bottom,
// `Width()` pixels per row with no padding.
//
// Drawing calls take rectangles in the canvas's current coordinates: the origin
// (a point of the surface that coordinate (0, 0) stands for) moves them, and the
// clip rectangle (in surface coordinates, always inside the surface) cuts them.
// Pixel access (`Pixel`, `Row`, `Data`) ignores origin and clip.
class PLATFORM_API Canvas {
public:
    Canvas() = default;
    Canvas(int width, int height, uint32_t fill = 0);

    // New size, every pixel `fill`; origin (0, 0), clip the whole surface.
    // Sizes below 1 (or too large to hold) leave the canvas empty.
    void Resize(int width, int height, uint32_t fill = 0);
    void Clear(); // empty
    // Decodes a BMP, PNG, JPEG, TGA or GIF file (a path of this file system). The
    // alpha channel is dropped. False, with the canvas empty, when the file cannot
    // be read or decoded.
    bool LoadImageFile(const std::string& path);
    // Writes the surface as an opaque PNG file (a path of this file system).
    bool SavePngFile(const std::string& path) const;
    // Takes 0xAARRGGBB (or 0x00RRGGBB) pixels, alpha dropped; false for a size
    // that does not match.
    bool Assign(int width, int height, const uint32_t* pixels);

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    bool Empty() const { return m_pixels.empty(); }
    // 0 outside the surface.
    uint32_t Pixel(int x, int y) const;
    void SetPixel(int x, int y, uint32_t colour); // ignored outside the surface
    const uint32_t* Row(int y) const { return m_pixels.data() + static_cast<size_t>(y) * m_width; }
    uint32_t* Row(int y) { return m_pixels.data() + static_cast<size_t>(y) * m_width; }
    const uint32_t* Data() const { return m_pixels.data(); }

    // ---- origin and clip ----------------------------------------------------
    struct View {
        POINT origin{};
        RECT clip{};
    };
    View GetView() const { return m_view; }
    void SetView(const View& view); // the clip is cut to the surface
    // Moves the origin to `rect`'s top-left corner (given in current coordinates)
    // and narrows the clip to it: drawing then happens in `rect`'s own coordinates.
    void Enter(const RECT& rect);
    void ResetView();      // origin (0, 0), clip the whole surface
    RECT ClipRect() const; // the clip in current coordinates

    // Restores the view on leaving the scope.
    class ScopedView {
    public:
        explicit ScopedView(Canvas& canvas) : m_canvas(canvas), m_saved(canvas.GetView()) {}
        ~ScopedView() { m_canvas.SetView(m_saved); }
        ScopedView(const ScopedView&) = delete;
        ScopedView& operator=(const ScopedView&) = delete;

    private:
        Canvas& m_canvas;
        View m_saved;
    };

    // ---- drawing ------------------------------------------------------------
    void Fill(const RECT& rect, uint32_t colour);
    void Frame(const RECT& rect, uint32_t colour); // 1-pixel outline inside rect
    // The dotted focus outline: every other pixel of the 1-pixel frame inverted,
    // so that drawing it twice restores the pixels.
    void FocusRect(const RECT& rect);
    // A vertical gradient: the first row is `top`, the last row `bottom`, the rows
    // between interpolated per channel.
    void GradientV(const RECT& rect, uint32_t top, uint32_t bottom);
    // Copies `srcRect` of `src` to `dstRect`, stretched (nearest neighbour) when
    // the sizes differ. Source pixels equal to `key` are left out. With
    // blendPercent below 100 each copied pixel is mixed with the destination:
    // (src * p + dst * (100 - p) + 50) / 100 per channel.
    void Blit(const Canvas& src, const RECT& srcRect, const RECT& dstRect,
              std::optional<uint32_t> key = std::nullopt, int blendPercent = 100);
    // The whole of `src` at (x, y), unstretched.
    void Blit(const Canvas& src, int x, int y, std::optional<uint32_t> key = std::nullopt,
              int blendPercent = 100);

    // Text with a transparent background, glyph coverage mixed with `colour`.
    // DT_LEFT/DT_CENTER/DT_RIGHT place lines horizontally; with DT_SINGLELINE the
    // text is one line (line breaks drawn as nothing) and DT_VCENTER/DT_BOTTOM
    // place it vertically. Without DT_SINGLELINE lines break at '\n' and, with
    // DT_WORDBREAK, where a line would pass the rectangle's right edge. Answers
    // the height of the text drawn.
    int DrawText(WStringView text, const RECT& rect, Font& font, uint32_t colour, UINT format);
    // One line with its cell's top-left at (x, y); answers the pen's advance.
    int DrawTextAt(WStringView text, int x, int y, Font& font, uint32_t colour);

private:
    bool ToSurface(const RECT& rect, RECT& out) const; // moved by origin, cut by clip

    int m_width = 0;
    int m_height = 0;
    std::vector<uint32_t> m_pixels;
    View m_view;
};

// The window region of a skinned picture: every maximal horizontal run of pixels
// that are not `key`, as a rectangle one pixel high, row by row from the top and
// left to right within a row.
PLATFORM_API std::vector<RECT> KeyColourRegion(const Canvas& canvas, uint32_t key = kKeyColour);

} // namespace platform
