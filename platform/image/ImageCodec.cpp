/*
 * Decodes still images to 0xAARRGGBB pixels and encodes such pixels as PNG or BMP. Decoding first
 * picks a format from the leading bytes, then runs that format's check over header and length, and
 * only then calls stb_image, whose size must agree with the one the check found. DDS skips that
 * library and goes through ReadDds and DecodeDxt instead. Encoding reorders the pixels into bytes,
 * collects the library's output in a vector and, for the file variants, writes it out in one go.
 * Failed decodes and encodes leave their output empty.
 */
#include "platform/Image.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include <stb_image.h>
#include <stb_image_write.h>

#include "ByteReader.h"

namespace platform::image {
namespace {

using bytes::Be16;
using bytes::Be32;
using bytes::ByteReader;
using bytes::Le16;
using bytes::Le32;

// Both sides are bounded before they are multiplied, so the product cannot overflow.
bool SizeAllowed(uint64_t width, uint64_t height) {
    return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide && width * height <= kMaxPixels;
}

// ---- header checks -------------------------------------------------------------
// The decoding library reads past the end of short input as zero bytes and sizes
// its buffers from the header, so each format's header and length are checked
// here first: a truncated file or one that claims more pixels than it can hold
// is refused before the library sees it.

bool CheckBmp(const uint8_t* d, size_t n, int& width, int& height) {
    // 26 bytes are the 14-byte file header plus the smallest info header of 12.
    if (n < 26 || d[0] != 'B' || d[1] != 'M')
        return false;
    uint32_t dataOffset = Le32(d + 10);
    uint32_t headerSize = Le32(d + 14);
    // 64-bit, so that negating a height of -2147483648 below does not overflow.
    int64_t w = 0, h = 0;
    uint32_t bpp = 0, compression = 0;
    // The short header has unsigned 16-bit sides and no compression field, so compression stays 0.
    if (headerSize == 12) {
        w = Le16(d + 18);
        h = Le16(d + 20);
        bpp = Le16(d + 24);
    } else if (headerSize >= 40 && headerSize <= 124 && n >= 14 + 40) {
        w = static_cast<int32_t>(Le32(d + 18));
        h = static_cast<int32_t>(Le32(d + 22));
        bpp = Le16(d + 28);
        compression = Le32(d + 30);
    } else {
        return false;
    }
    if (h < 0)
        h = -h; // top-down rows
    if (w <= 0 || !SizeAllowed(static_cast<uint64_t>(w), static_cast<uint64_t>(h)))
        return false;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
        return false;
    // Uncompressed rows and bit-field masks only; run-length BMPs are not decoded.
    if (compression != 0 && compression != 3 && compression != 6)
        return false;
    // Pixel data may not start inside the headers. The upper bound also keeps n - dataOffset below
    // from wrapping.
    if (dataOffset < 14 + headerSize || dataOffset > n)
        return false;
    // Rows are padded to a multiple of 4 bytes: 5 pixels at 24 bits are 120 bits, which take 16
    // bytes rather than 15.
    uint64_t stride = ((static_cast<uint64_t>(w) * bpp + 31) / 32) * 4;
    if (stride * static_cast<uint64_t>(h) > n - dataOffset)
        return false;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

bool CheckPng(const uint8_t* d, size_t n, int& width, int& height) {
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // The signature is followed by a 25-byte IHDR chunk: length, type, 13 bytes of data and a
    // checksum. Every fixed offset read below lies within these 33 bytes.
    if (n < 8 + 25 || std::memcmp(d, kSignature, 8) != 0)
        return false;
    if (Be32(d + 8) != 13 || std::memcmp(d + 12, "IHDR", 4) != 0)
        return false;
    uint32_t w = Be32(d + 16), h = Be32(d + 20);
    uint8_t depth = d[24], colourType = d[25], interlace = d[28];
    if (!SizeAllowed(w, h))
        return false;
    unsigned channels = 0;
    // Samples stored per pixel. Colour type 3 stores a single palette index, so it counts as one.
    switch (colourType) {
    case 0:
        channels = 1;
        break;
    case 2:
        channels = 3;
        break;
    case 3:
        channels = 1;
        break;
    case 4:
        channels = 2;
        break;
    case 6:
        channels = 4;
        break;
    default:
        return false;
    }
    if (depth != 1 && depth != 2 && depth != 4 && depth != 8 && depth != 16)
        return false;
    // Walk the chunks: every one must fit, and the image must end with IEND.
    uint64_t compressed = 0;
    bool sawEnd = false;
    size_t pos = 8;
    // 12 bytes are a chunk's length, type and checksum. The loop condition keeps n - pos - 12 from
    // wrapping, and each turn advances by at least 12, so the walk ends.
    while (pos + 12 <= n) {
        uint32_t length = Be32(d + pos);
        if (length > 0x7FFFFFFFu || length > n - pos - 12)
            return false;
        const uint8_t* type = d + pos + 4;
        // Image data may be split over several IDAT chunks, so their lengths are added up.
        if (std::memcmp(type, "IDAT", 4) == 0)
            compressed += length;
        pos += 12 + static_cast<size_t>(length);
        if (std::memcmp(type, "IEND", 4) == 0) {
            sawEnd = true;
            break;
        }
    }
    if (!sawEnd || compressed == 0)
        return false;
    // Deflate expands at most about 1032:1; a header that claims more rows than
    // the compressed data can produce is lying about its size.
    uint64_t rowBytes = (static_cast<uint64_t>(w) * channels * depth + 7) / 8 + 1;
    // Each row carries one extra filter byte: 10 RGB pixels at depth 8 make 30 + 1 = 31 bytes.
    // This count holds for plain rows only, since interlaced images are stored as several smaller
    // passes, each with its own rows.
    uint64_t raw = rowBytes * h;
    if (interlace == 0 && raw > compressed * 1032 + 1024)
        return false;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

// Walks the marker segments up to the first scan to find the frame size, then looks for the end
// marker.
bool CheckJpeg(const uint8_t* d, size_t n, int& width, int& height) {
    if (n < 4 || d[0] != 0xFF || d[1] != 0xD8)
        return false;
    size_t pos = 2;
    bool sawFrame = false;
    uint32_t w = 0, h = 0;
    for (;;) {
        // Next marker (fill bytes 0xFF may precede it).
        if (pos >= n || d[pos] != 0xFF)
            return false;
        // Leaves pos on the marker code, after any number of fill bytes.
        while (pos < n && d[pos] == 0xFF)
            ++pos;
        if (pos >= n)
            return false;
        uint8_t marker = d[pos++];
        if (marker == 0xD9 || marker == 0xD8)
            return false; // end (or a second start) before any scan
        // Restart markers have no length field, so the next marker follows at once.
        if (marker >= 0xD0 && marker <= 0xD7)
            continue;
        if (pos + 2 > n)
            return false;
        // The length includes its own two bytes, so less than 2 is malformed, and adding it to pos
        // lands on the next marker.
        uint16_t length = Be16(d + pos);
        if (length < 2 || length > n - pos)
            return false;
        // C0 to CF are frame headers apart from three: C4 defines Huffman tables, C8 is reserved
        // and CC sets arithmetic coding conditions.
        bool isFrame =
            (marker >= 0xC0 && marker <= 0xCF) && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (isFrame) {
            // Eight bytes cover the length, the precision, both sides and the component count, so
            // the reads at 3 and 5 stay inside the segment.
            if (length < 8)
                return false;
            h = Be16(d + pos + 3);
            w = Be16(d + pos + 5);
            sawFrame = true;
        }
        pos += length;
        if (marker == 0xDA)
            break; // start of scan: entropy-coded data follows
    }
    if (!sawFrame || !SizeAllowed(w, h))
        return false;
    // Inside entropy-coded data every 0xFF byte is followed by 0x00 or a restart
    // marker, so an end-of-image marker after the first scan proves the file is
    // complete; a truncated file has none.
    for (size_t i = pos; i + 1 < n; ++i) {
        if (d[i] == 0xFF && d[i + 1] == 0xD9) {
            width = static_cast<int>(w);
            height = static_cast<int>(h);
            return true;
        }
    }
    return false;
}

// TGA has no signature at its start, so DetectFormat also uses this full check to recognise the
// format. Width and height are set only on success.
bool CheckTga(const uint8_t* d, size_t n, int& width, int& height) {
    if (n < 18)
        return false;
    uint8_t idLength = d[0], mapType = d[1], imageType = d[2];
    uint16_t mapLength = Le16(d + 5);
    uint8_t mapDepth = d[7];
    uint16_t w = Le16(d + 12), h = Le16(d + 14);
    uint8_t bpp = d[16];
    if (mapType > 1)
        return false;
    // Types 9 to 11 are the run-length forms of 1 to 3.
    bool indexed = imageType == 1 || imageType == 9;
    bool trueColour = imageType == 2 || imageType == 10;
    bool grey = imageType == 3 || imageType == 11;
    if (!indexed && !trueColour && !grey)
        return false;
    if (indexed) {
        if (mapType != 1 || (bpp != 8 && bpp != 16) || mapLength == 0)
            return false;
        if (mapDepth != 15 && mapDepth != 16 && mapDepth != 24 && mapDepth != 32)
            return false;
    } else if (trueColour) {
        if (mapType != 0 || (bpp != 15 && bpp != 16 && bpp != 24 && bpp != 32))
            return false;
    } else if (mapType != 0 || (bpp != 8 && bpp != 16)) {
        return false;
    }
    if (!SizeAllowed(w, h))
        return false;
    // Rounds up to whole bytes, so 15-bit pixels take 2.
    size_t pixelBytes = (bpp + 7) / 8;
    // Pixels follow the 18-byte header, the ID field and the palette. With no ID and 256 palette
    // entries of 24 bits they start at 18 + 768 = 786.
    uint64_t start =
        18ull + idLength + (mapType ? static_cast<uint64_t>(mapLength) * ((mapDepth + 7) / 8) : 0);
    if (start > n)
        return false;
    uint64_t pixels = static_cast<uint64_t>(w) * h;
    if (imageType < 9) {
        if (pixels * pixelBytes > n - start)
            return false;
    } else {
        // Run-length packets: walk them to be sure they cover every pixel.
        uint64_t covered = 0;
        size_t pos = static_cast<size_t>(start);
        // Each packet covers at least one pixel, so the loop ends. The last packet may run past
        // the final pixel.
        while (covered < pixels) {
            if (pos >= n)
                return false;
            uint8_t header = d[pos++];
            // The low seven bits hold the count minus one, and the high bit marks a repeated
            // pixel. 0x83 stands for 4 pixels stored as one, 0x03 for 4 pixels stored in full.
            uint64_t count = (header & 0x7F) + 1u;
            uint64_t payload = (header & 0x80) ? pixelBytes : count * pixelBytes;
            if (payload > n - pos)
                return false;
            pos += static_cast<size_t>(payload);
            covered += count;
        }
    }
    width = w;
    height = h;
    return true;
}

// Turns bytes in R, G, B, A order into one word per pixel: 11 22 33 FF becomes 0xFF112233.
void RgbaToArgb(const uint8_t* rgba, size_t count, uint32_t* out) {
    for (size_t i = 0; i < count; ++i, rgba += 4)
        out[i] = (static_cast<uint32_t>(rgba[3]) << 24) | (static_cast<uint32_t>(rgba[0]) << 16) |
                 (static_cast<uint32_t>(rgba[1]) << 8) | rgba[2];
}

// Negative sides are passed on as 0, which SizeAllowed refuses, instead of being converted to huge
// unsigned values.
bool ValidPixels(int width, int height, const uint32_t* pixels) {
    return pixels && SizeAllowed(width > 0 ? static_cast<uint64_t>(width) : 0,
                                 height > 0 ? static_cast<uint64_t>(height) : 0);
}

// Output callback for the image writer. It appends because one image may arrive in several pieces;
// context is the vector being filled.
void AppendBytes(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    const auto* p = static_cast<const uint8_t*>(data);
    out->insert(out->end(), p, p + size);
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& data) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
    // fclose stands first so that the file is closed even after a short write. Its result counts
    // too, because buffered data may fail to reach the disk only at this point.
    ok = std::fclose(f) == 0 && ok;
    // Removes the partial file so that a failed write does not leave a broken image behind.
    if (!ok)
        std::remove(path.c_str());
    return ok;
}

bool DecodeDdsFirstLevel(const uint8_t* d, size_t size, Image& out) {
    DdsImage dds;
    if (!ReadDds(d, size, dds))
        return false;
    // A successful ReadDds yields at least one level, and the first is the full-size one.
    DdsLevel& level = dds.levels.front();
    if (dds.format == DdsFormat::Argb32 || dds.format == DdsFormat::Xrgb32) {
        // These pixels are already in the output layout, so they are moved rather than copied.
        out.pixels = std::move(level.pixels);
    } else if (!DecodeDxt(dds.format, level.width, level.height, level.blocks.data(), level.blocks.size(),
                          out.pixels)) {
        return false;
    }
    out.width = dds.width;
    out.height = dds.height;
    return true;
}

} // namespace

// Apart from TGA, a match rests on the leading bytes alone and does not mean the file is complete;
// Decode checks that afterwards.
Format DetectFormat(const void* data, size_t size) {
    const auto* d = static_cast<const uint8_t*>(data);
    if (!d || size < 4)
        return Format::Unknown;
    if (size >= 8 && d[0] == 0x89 && d[1] == 'P' && d[2] == 'N' && d[3] == 'G')
        return Format::Png;
    if (d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF)
        return Format::Jpeg;
    if (d[0] == 'B' && d[1] == 'M')
        return Format::Bmp;
    if (std::memcmp(d, "GIF8", 4) == 0)
        return Format::Gif;
    if (std::memcmp(d, "DDS ", 4) == 0)
        return Format::Dds;
    // Tried last, because this test rests on plausible header fields rather than on a signature.
    int w = 0, h = 0;
    if (CheckTga(d, size, w, h))
        return Format::Tga;
    return Format::Unknown;
}

bool Decode(const void* data, size_t size, Image& out) {
    out = Image{};
    const auto* d = static_cast<const uint8_t*>(data);
    // stb_image takes the length as an int.
    if (!d || size == 0 || size > static_cast<size_t>(INT_MAX))
        return false;
    int width = 0, height = 0;
    bool ok = false;
    switch (DetectFormat(d, size)) {
    case Format::Png:
        ok = CheckPng(d, size, width, height);
        break;
    case Format::Bmp:
        ok = CheckBmp(d, size, width, height);
        break;
    case Format::Jpeg:
        ok = CheckJpeg(d, size, width, height);
        break;
    case Format::Tga:
        ok = CheckTga(d, size, width, height);
        break;
    case Format::Dds:
        return DecodeDdsFirstLevel(d, size, out);
    default:
        return false; // GIF has its own reader
    }
    if (!ok)
        return false;
    int w = 0, h = 0, channels = 0;
    // The final 4 asks for RGBA output whatever the file stores, so the buffer has 4 bytes per
    // pixel; channels receives the file's own count and is not used.
    stbi_uc* rgba = stbi_load_from_memory(d, static_cast<int>(size), &w, &h, &channels, 4);
    if (!rgba)
        return false;
    // The limits were applied to the size from the check, so a different size from the library is
    // refused. The buffer must be freed on this path too.
    if (w != width || h != height) {
        stbi_image_free(rgba);
        return false;
    }
    size_t count = static_cast<size_t>(w) * static_cast<size_t>(h);
    out.width = w;
    out.height = h;
    out.pixels.resize(count);
    RgbaToArgb(rgba, count, out.pixels.data());
    stbi_image_free(rgba);
    return true;
}

bool EncodePng(int width, int height, const uint32_t* pixels, std::vector<uint8_t>& out) {
    out.clear();
    if (!ValidPixels(width, height, pixels))
        return false;
    size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    std::vector<uint8_t> rgba(count * 4);
    for (size_t i = 0; i < count; ++i) {
        uint32_t p = pixels[i];
        // Written byte by byte in R, G, B, A order, so the result is the same on any host.
        rgba[i * 4 + 0] = static_cast<uint8_t>(p >> 16);
        rgba[i * 4 + 1] = static_cast<uint8_t>(p >> 8);
        rgba[i * 4 + 2] = static_cast<uint8_t>(p);
        rgba[i * 4 + 3] = static_cast<uint8_t>(p >> 24);
    }
    // The last argument is the row stride in bytes. Pieces already appended are discarded on
    // failure.
    if (!stbi_write_png_to_func(AppendBytes, &out, width, height, 4, rgba.data(), width * 4)) {
        out.clear();
        return false;
    }
    return !out.empty();
}

bool EncodeBmp(int width, int height, const uint32_t* pixels, std::vector<uint8_t>& out) {
    out.clear();
    if (!ValidPixels(width, height, pixels))
        return false;
    size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    // Three bytes per pixel: alpha is dropped, so a transparent pixel is saved with its bare
    // colour.
    std::vector<uint8_t> rgb(count * 3);
    for (size_t i = 0; i < count; ++i) {
        uint32_t p = pixels[i];
        rgb[i * 3 + 0] = static_cast<uint8_t>(p >> 16);
        rgb[i * 3 + 1] = static_cast<uint8_t>(p >> 8);
        rgb[i * 3 + 2] = static_cast<uint8_t>(p);
    }
    if (!stbi_write_bmp_to_func(AppendBytes, &out, width, height, 3, rgb.data())) {
        out.clear();
        return false;
    }
    return !out.empty();
}

bool WritePngFile(const std::string& path, int width, int height, const uint32_t* pixels) {
    std::vector<uint8_t> data;
    // The file is opened only after encoding has succeeded, so refused pixels leave an existing
    // file at this path untouched.
    return EncodePng(width, height, pixels, data) && WriteFile(path, data);
}

bool WriteBmpFile(const std::string& path, int width, int height, const uint32_t* pixels) {
    std::vector<uint8_t> data;
    return EncodeBmp(width, height, pixels, data) && WriteFile(path, data);
}

} // namespace platform::image
