#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/Gif.h"
#include "platform/Image.h"

namespace platform::image {

namespace {

struct Source {
    const uint8_t* data;
    size_t size;
    size_t pos;
};

int ReadFromMemory(GifFileType* gif, GifByteType* buffer, int length) {
    auto* source = static_cast<Source*>(gif->UserData);
    if (length <= 0)
        return 0;
    size_t n = std::min(static_cast<size_t>(length), source->size - source->pos);
    std::memcpy(buffer, source->data + source->pos, n);
    source->pos += n;
    return static_cast<int>(n);
}

struct GifCloser {
    void operator()(GifFileType* gif) const {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};

// What a graphic control extension says about the image that follows it.
struct Control {
    int transparent = NO_TRANSPARENT_COLOR;
    int disposal = DISPOSAL_UNSPECIFIED;
    int delay = 0;
};

bool Fail(GifAnimation& out) {
    out = GifAnimation{};
    return false;
}

// Draws one image onto the screen, row by row in the file's order (four
// passes when interlaced). Pixels outside the screen are dropped.
bool DrawImage(GifFileType* gif, const Control& control, int screenW, int screenH,
               std::vector<uint32_t>& canvas) {
    const GifImageDesc& d = gif->Image;
    const ColorMapObject* map = d.ColorMap != nullptr ? d.ColorMap : gif->SColorMap;
    if (map == nullptr || map->Colors == nullptr)
        return false;
    std::vector<GifByteType> line(static_cast<size_t>(d.Width));
    static const int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
    const int passes = d.Interlace ? 4 : 1;
    for (int pass = 0; pass < passes; ++pass) {
        const int start = d.Interlace ? kStart[pass] : 0, step = d.Interlace ? kStep[pass] : 1;
        for (int row = start; row < d.Height; row += step) {
            if (DGifGetLine(gif, line.data(), d.Width) == GIF_ERROR)
                return false;
            const int y = d.Top + row;
            if (y < 0 || y >= screenH)
                continue;
            for (int col = 0; col < d.Width; ++col) {
                const int index = line[static_cast<size_t>(col)];
                const int x = d.Left + col;
                if (index == control.transparent || x < 0 || x >= screenW || index >= map->ColorCount)
                    continue;
                const GifColorType& c = map->Colors[index];
                canvas[static_cast<size_t>(y) * screenW + x] =
                    0xFF000000u | (uint32_t{c.Red} << 16) | (uint32_t{c.Green} << 8) | uint32_t{c.Blue};
            }
        }
    }
    return true;
}

} // namespace

bool DecodeGif(const void* data, size_t size, GifAnimation& out) {
    out = GifAnimation{};
    if (data == nullptr || size < 13)
        return false;
    Source source{static_cast<const uint8_t*>(data), size, 0};
    int error = 0;
    std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&source, &ReadFromMemory, &error));
    if (gif == nullptr)
        return false;
    const int w = gif->SWidth, h = gif->SHeight;
    if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide)
        return false;
    const uint64_t screenPixels = static_cast<uint64_t>(w) * static_cast<uint64_t>(h);
    // The screen is bounded by what the engine can draw and by what the file
    // can describe: one LZW code of the narrowest width (3 bits) names at most
    // 4096 pixels, so a few bytes cannot stand for a screen of millions.
    constexpr uint64_t kMaxPixelsPerByte = 8 * 4096 / 3;
    if (screenPixels > kMaxPixels || screenPixels > static_cast<uint64_t>(size) * kMaxPixelsPerByte)
        return false;
    out.width = w;
    out.height = h;
    // Made with the first image: a file without one costs no canvas.
    std::vector<uint32_t> canvas;
    Control control;
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    do {
        if (DGifGetRecordType(gif.get(), &type) == GIF_ERROR)
            return Fail(out);
        if (type == IMAGE_DESC_RECORD_TYPE) {
            if (DGifGetImageDesc(gif.get()) == GIF_ERROR)
                return Fail(out);
            const GifImageDesc& d = gif->Image;
            if (d.Width <= 0 || d.Height <= 0 || d.Width > kMaxSide || d.Height > kMaxSide)
                return Fail(out);
            // Every frame is a whole screen: the frames together stay within the limit.
            if (out.frames.size() >= static_cast<size_t>(kMaxGifFrames) ||
                screenPixels * (out.frames.size() + 1) > kMaxPixels)
                return Fail(out);
            if (canvas.empty())
                canvas.assign(screenPixels, 0u);
            std::vector<uint32_t> before;
            if (control.disposal == DISPOSE_PREVIOUS)
                before = canvas;
            if (!DrawImage(gif.get(), control, w, h, canvas))
                return Fail(out);
            out.frames.push_back(canvas);
            out.delays.push_back(control.delay);
            // What the next frame is drawn over.
            if (control.disposal == DISPOSE_BACKGROUND) {
                for (int y = std::max(d.Top, 0); y < std::min(d.Top + d.Height, h); ++y)
                    for (int x = std::max(d.Left, 0); x < std::min(d.Left + d.Width, w); ++x)
                        canvas[static_cast<size_t>(y) * w + x] = 0;
            } else if (control.disposal == DISPOSE_PREVIOUS) {
                canvas.swap(before);
            }
            control = Control{}; // a control block applies to one image
        } else if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif.get(), &code, &block) == GIF_ERROR)
                return Fail(out);
            if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr && block[0] >= 4) {
                GraphicsControlBlock gcb;
                if (DGifExtensionToGCB(block[0], block + 1, &gcb) == GIF_OK) {
                    control.transparent = gcb.TransparentColor;
                    control.disposal = gcb.DisposalMode;
                    control.delay = gcb.DelayTime;
                }
            }
            while (block != nullptr)
                if (DGifGetExtensionNext(gif.get(), &block) == GIF_ERROR)
                    return Fail(out);
        }
    } while (type != TERMINATE_RECORD_TYPE);
    if (out.frames.empty())
        return Fail(out);
    return true;
}

} // namespace platform::image
