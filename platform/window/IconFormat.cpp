// Icon and cursor files (.ico, .cur and the first frame of .ani) read from
// their bytes. These come from outside, so every offset and size is checked
// against the bytes at hand.

#include "IconFormat.h"

#include <algorithm>
#include <cstring>

#include "../image/ByteReader.h"
#include "platform/Image.h"

namespace platform::win {

using bytes::ByteReader;
using bytes::Le16;
using bytes::Le32;

// ---- the icon container (.ico and .cur) -------------------------------------------

// One image of the container in the device-independent bitmap form: the colour
// bitmap (bottom-up, twice the height in the header) followed by a 1-bit mask.
namespace {

// Writes top-down 0xAARRGGBB pixels. `out` is not touched until the header, palette and bitmap
// bounds have passed, so a refused image leaves it unchanged.
bool DecodeIconBitmap(const uint8_t* d, size_t n, IconImage& out) {
    ByteReader r(d, n);
    uint32_t headerSize = 0, compression = 0, coloursUsed = 0;
    int32_t width = 0, doubleHeight = 0;
    uint16_t planes = 0, bpp = 0;
    if (!r.U32(headerSize) || headerSize < 40 || !r.I32(width) || !r.I32(doubleHeight) || !r.U16(planes) ||
        !r.U16(bpp) || !r.U32(compression) || !r.Skip(12) || !r.U32(coloursUsed))
        return false;
    // The header's height covers the colour bitmap and the mask: 64 there means an image 32 rows
    // high.
    int height = doubleHeight / 2;
    if (width <= 0 || height <= 0 || width > kMaxIconSide || height > kMaxIconSide)
        return false;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32)
        return false;
    // 0 is uncompressed and 3 is bit fields. With a 40-byte header the three 4-byte bit masks
    // follow it and are skipped below; longer headers already include them.
    if (compression != 0 && !(compression == 3 && bpp == 32))
        return false;
    // Only 36 bytes have been read so far. Seeking by the stated size passes the rest, whatever
    // the header's length.
    if (!r.Seek(headerSize))
        return false;
    std::vector<uint32_t> palette;
    if (bpp <= 8) {
        // Zero means a full palette, for example 1 << 4 = 16 colours. The limit of 256 also keeps
        // count * 4 from overflowing.
        uint32_t count = coloursUsed ? coloursUsed : (1u << bpp);
        if (count > 256)
            return false;
        if (!r.Has(count * 4))
            return false;
        for (uint32_t i = 0; i < count; ++i) {
            const uint8_t* p = r.At(r.Position() + i * 4);
            // Entries are stored blue, green, red and an unused byte; the palette keeps them as
            // 0x00RRGGBB.
            palette.push_back((static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[1]) << 8) |
                              p[0]);
        }
        r.Skip(count * 4);
    } else if (compression == 3) {
        // 32-bit images with masks keep the usual byte order in practice.
        if (headerSize == 40 && !r.Skip(12))
            return false;
    }
    // Rows are padded to four bytes. Width 5 at 24 bits is 120 bits, rounded up to four 32-bit
    // words: 16 bytes. Its mask row takes 4.
    size_t colourStride = ((static_cast<size_t>(width) * bpp + 31) / 32) * 4;
    size_t maskStride = ((static_cast<size_t>(width) + 31) / 32) * 4;
    size_t colourStart = r.Position();
    if (!r.Contains(colourStart, colourStride * height))
        return false;
    size_t maskStart = colourStart + colourStride * height;
    // Only 32-bit images may lack the mask, as their alpha channel can carry the transparency.
    bool hasMask = r.Contains(maskStart, maskStride * height);
    if (!hasMask && bpp != 32)
        return false;

    out.width = width;
    out.height = height;
    out.pixels.assign(static_cast<size_t>(width) * height, 0);
    bool anyAlpha = false;
    for (int y = 0; y < height; ++y) {
        // Rows are stored bottom-up: with height 32, output row 0 comes from stored row 31.
        const uint8_t* row = r.At(colourStart + colourStride * (height - 1 - y));
        const uint8_t* mask = hasMask ? r.At(maskStart + maskStride * (height - 1 - y)) : nullptr;
        for (int x = 0; x < width; ++x) {
            uint32_t colour = 0, alpha = 0xFF;
            switch (bpp) {
            case 32:
                colour = (static_cast<uint32_t>(row[x * 4 + 2]) << 16) |
                         (static_cast<uint32_t>(row[x * 4 + 1]) << 8) | row[x * 4];
                alpha = row[x * 4 + 3];
                anyAlpha = anyAlpha || alpha != 0;
                break;
            case 24:
                colour = (static_cast<uint32_t>(row[x * 3 + 2]) << 16) |
                         (static_cast<uint32_t>(row[x * 3 + 1]) << 8) | row[x * 3];
                break;
            default: {
                unsigned perByte = 8 / bpp;
                // The leftmost pixel sits in the highest bits. At 4 bits, x = 0 shifts by 4 and x
                // = 1 by 0; at 1 bit, x = 2 shifts by 5.
                unsigned shift = (perByte - 1 - x % perByte) * bpp;
                unsigned index = (row[x / perByte] >> shift) & ((1u << bpp) - 1);
                // An index past a shortened palette gives black instead of reading beyond it.
                colour = index < palette.size() ? palette[index] : 0;
                break;
            }
            }
            // One bit per pixel, highest first: x = 10 is bit 5 of byte 1.
            bool masked = mask && ((mask[x / 8] >> (7 - x % 8)) & 1);
            uint32_t pixel = (alpha << 24) | colour;
            if (bpp != 32 && masked) {
                // Masked pixels are transparent; in monochrome cursors a masked
                // white pixel inverts the screen, shown here as black.
                pixel = (bpp == 1 && colour == 0xFFFFFF) ? 0xFF000000u : 0;
            }
            out.pixels[static_cast<size_t>(y) * width + x] = pixel;
        }
    }
    // 32-bit images without any alpha take their transparency from the mask.
    if (bpp == 32 && !anyAlpha && hasMask) {
        // Without this pass an image whose alpha bytes are all zero would be wholly invisible.
        // Unmasked pixels become opaque, masked ones clear to 0.
        for (int y = 0; y < height; ++y) {
            const uint8_t* mask = r.At(maskStart + maskStride * (height - 1 - y));
            for (int x = 0; x < width; ++x) {
                bool masked = (mask[x / 8] >> (7 - x % 8)) & 1;
                uint32_t& p = out.pixels[static_cast<size_t>(y) * width + x];
                p = masked ? 0 : (p | 0xFF000000u);
            }
        }
    } else if (bpp == 32 && !anyAlpha) {
        // Neither alpha nor mask: the whole image counts as opaque.
        for (uint32_t& p : out.pixels)
            p |= 0xFF000000u;
    }
    return true;
}

// An entry holds either a complete PNG file or a bare bitmap without a file header; the signature
// decides.
bool DecodeIconEntry(const uint8_t* d, size_t n, IconImage& out) {
    static const uint8_t kPng[4] = {0x89, 'P', 'N', 'G'};
    if (n >= 8 && std::memcmp(d, kPng, 4) == 0) {
        image::Image img;
        // The PNG's own dimensions are checked here, since the directory entry may state others.
        if (!image::Decode(d, n, img) || img.width > kMaxIconSide || img.height > kMaxIconSide)
            return false;
        out.width = img.width;
        out.height = img.height;
        out.pixels = std::move(img.pixels);
        return true;
    }
    return DecodeIconBitmap(d, n, out);
}

} // namespace

// Checks the directory, ranks its usable entries and decodes them in that order until one
// succeeds. Type 1 is an icon, type 2 a cursor.
bool ParseIconContainer(const uint8_t* d, size_t n, IconImage& out) {
    if (n < 6 || Le16(d) != 0)
        return false;
    uint16_t type = Le16(d + 2), count = Le16(d + 4);
    // Six header bytes plus 16 per entry must be present: two entries need 38 bytes.
    if ((type != 1 && type != 2) || count == 0 || 6 + static_cast<size_t>(count) * 16 > n)
        return false;
    struct Candidate {
        size_t offset, size;
        uint64_t score;
        POINT hotspot;
    };
    std::vector<Candidate> candidates;
    for (uint16_t i = 0; i < count; ++i) {
        const uint8_t* e = d + 6 + i * 16;
        // A side is one byte, in which 0 stands for 256.
        uint32_t w = e[0] ? e[0] : 256, h = e[1] ? e[1] : 256;
        uint16_t field1 = Le16(e + 4), field2 = Le16(e + 6);
        uint32_t size = Le32(e + 8), offset = Le32(e + 12);
        // Testing the offset first keeps n - offset from wrapping. A bad entry is skipped, so the
        // others can still serve.
        if (offset > n || size > n - offset || size == 0)
            continue;
        bool png = size >= 4 && d[offset] == 0x89 && d[offset + 1] == 'P';
        // Icons name the bit depth in the entry (and the bitmap header); cursors
        // keep the hot spot there instead.
        uint16_t bpp = type == 1 ? field2 : 0;
        // Bytes 14 and 15 of the bitmap header hold the bit depth, hence the minimum of 16 bytes.
        if (!png && bpp == 0 && size >= 16)
            bpp = Le16(d + offset + 14);
        bool deep = png || bpp == 32;
        POINT hotspot = type == 2 ? POINT{field1, field2} : POINT{};
        candidates.push_back(
            Candidate{offset, size, (deep ? (1ull << 40) : 0) + static_cast<uint64_t>(w) * h, hotspot});
    }
    // 1 << 40 exceeds the largest area, 256 * 256, so depth outranks size: a 16x16 32-bit image
    // comes before a 256x256 8-bit one. Equal scores keep the file's order.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.score > b.score; });
    for (const Candidate& c : candidates) {
        if (DecodeIconEntry(d + c.offset, c.size, out)) {
            out.hotspot = c.hotspot;
            // Clamped to the decoded size, which can differ from the directory's, so the hot spot
            // lies inside the image.
            out.hotspot.x = std::clamp<int32_t>(out.hotspot.x, 0, out.width - 1);
            out.hotspot.y = std::clamp<int32_t>(out.hotspot.y, 0, out.height - 1);
            return true;
        }
    }
    return false;
}

bool ParseAnimatedCursor(const uint8_t* d, size_t n, IconImage& out) {
    if (n < 12 || std::memcmp(d, "RIFF", 4) != 0 || std::memcmp(d + 8, "ACON", 4) != 0)
        return false;
    // The size field leaves out the first eight bytes. Taking the smaller value keeps the walk
    // inside the data when the field claims more.
    size_t end = std::min<size_t>(n, static_cast<size_t>(Le32(d + 4)) + 8);
    size_t pos = 12;
    while (pos + 8 <= end) {
        uint32_t size = Le32(d + pos + 4);
        // The loop condition guarantees end - pos >= 8, so this subtraction cannot wrap.
        if (size > end - pos - 8)
            return false;
        if (std::memcmp(d + pos, "LIST", 4) == 0 && size >= 4 && std::memcmp(d + pos + 8, "fram", 4) == 0) {
            size_t inner = pos + 12, innerEnd = pos + 8 + size;
            while (inner + 8 <= innerEnd) {
                uint32_t chunk = Le32(d + inner + 4);
                if (chunk > innerEnd - inner - 8)
                    return false;
                if (std::memcmp(d + inner, "icon", 4) == 0)
                    return ParseIconContainer(d + inner + 8, chunk, out);
                // Chunks are padded to even length: a size of 5 advances by 8 + 5 + 1 = 14.
                inner += 8 + chunk + (chunk & 1);
            }
            // Only the first "fram" list is searched; without an "icon" chunk in it the file is
            // refused.
            return false;
        }
        pos += 8 + size + (size & 1);
    }
    return false;
}

} // namespace platform::win
