#include "platform/Font.h"

#include <algorithm>
#include <climits>
#include <unordered_map>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include "FaceLookup.h"

// Glyphs with FreeType over the faces fontconfig finds (see FaceLookup.h).
//
// Sizes. A positive height is the cell height: the em is chosen so that the
// face's Windows ascent and descent (OS/2 usWinAscent/usWinDescent, the values
// GDI uses; hhea's when the face has no OS/2 table) add up to it, and the
// cell is split between them in proportion, so Metrics().height is exactly
// the height asked for. A negative height is the em in pixels; the ascent and
// descent are then the face's, scaled and rounded up so that its glyphs fit.
// Zero means an em of 12 pixels. Either height is clamped to 1..512 pixels.
// Characters drawn from fallback faces use the same em and baseline.
//
// Rendering follows fontconfig's options for each face (hinting style,
// auto-hinter, embedded bitmaps, anti-aliasing; the font packages set them,
// e.g. WenQuanYi Zen Hei asks for no hinting and no bitmaps). Coverage of
// 0..255 (bitmaps: 0 or 255) becomes 65 levels as (coverage * 64 + 127) / 255.
// Synthetic bold widens the glyph and its advance (FT_GlyphSlot_Embolden);
// synthetic italic shears outlines by fontconfig's matrix (0.2).
namespace platform {
namespace {

using font::FaceChoice;
using font::FaceRequest;

constexpr int kDefaultEm = 12;
constexpr int kMaxPixels = 512;
constexpr char32_t kReplacement = 0xFFFD;
// Characters whose facts a font keeps; the whole table is cleared when it is
// full. A hall's texts use a few hundred characters of a font.
constexpr size_t kMaxCached = 4096;

bool IsScalarValue(char32_t ch) {
    return ch <= 0x10FFFF && !(ch >= 0xD800 && ch <= 0xDFFF);
}

struct Face {
    FaceChoice choice;
    FT_Face face = nullptr;
    bool tried = false; // an open was attempted
};

// Opens a face file with its Unicode map, and decides the synthesis it needs:
// emboldening when bold was asked and the face is lighter, a shear when italic
// was asked and the face is upright (fontconfig's advice, or the face's own
// style when it is no named instance of a variable font). Under the shared lock.
FT_Face NewFace(FaceChoice& choice) {
    FT_Library library = font::SharedLibrary();
    FT_Face face = nullptr;
    if (!library || FT_New_Face(library, choice.file.c_str(), choice.index, &face) != 0)
        return nullptr;
    FT_Select_Charmap(face, FT_ENCODING_UNICODE); // keeps the default map when there is none
    bool namedInstance = (choice.index >> 16) != 0;
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    bool faceBold = (face->style_flags & FT_STYLE_FLAG_BOLD) ||
                    (os2 && os2->version != 0xFFFF && os2->usWeightClass >= 600);
    bool faceItalic = face->style_flags & FT_STYLE_FLAG_ITALIC;
    choice.synthBold = choice.bold && (choice.fcEmbolden || (!namedInstance && !faceBold));
    choice.synthItalic = choice.italic && (choice.fcShear || (!namedInstance && !faceItalic));
    if (choice.synthItalic) {
        // FreeType transforms outlines only: a sheared face is drawn from them.
        choice.loadFlags |= FT_LOAD_NO_BITMAP;
        FT_Set_Transform(face, &choice.shear, nullptr);
    }
    return face;
}

// Sets a face's em to `em26` (26.6 pixels); a bitmap-only face takes its
// nearest strike.
bool SizeFace(FT_Face face, FT_F26Dot6 em26) {
    if (FT_IS_SCALABLE(face))
        return FT_Set_Char_Size(face, 0, em26, 72, 72) == 0;
    if (face->num_fixed_sizes <= 0)
        return false;
    int best = 0;
    for (int i = 1; i < face->num_fixed_sizes; ++i)
        if (std::labs(face->available_sizes[i].y_ppem - em26) <
            std::labs(face->available_sizes[best].y_ppem - em26))
            best = i;
    return FT_Select_Size(face, best) == 0;
}

// A face ready to draw at `em26`, or null. Under the shared lock.
FT_Face OpenFace(FaceChoice& choice, FT_F26Dot6 em26) {
    FT_Face face = NewFace(choice);
    if (face && !SizeFace(face, em26)) {
        FT_Done_Face(face);
        face = nullptr;
    }
    return face;
}

// Pixel coverage 0..255 of one pixel of a FreeType bitmap; -1 for pixel modes
// that are not coverage (sub-pixel modes are never asked for).
int Coverage(const FT_Bitmap& bm, const unsigned char* row, unsigned x) {
    switch (bm.pixel_mode) {
    case FT_PIXEL_MODE_MONO:
        return (row[x >> 3] >> (7 - (x & 7))) & 1 ? 255 : 0;
    case FT_PIXEL_MODE_GRAY2:
        return ((row[x >> 2] >> (6 - 2 * (x & 3))) & 3) * 255 / 3;
    case FT_PIXEL_MODE_GRAY4:
        return ((row[x >> 1] >> (x & 1 ? 0 : 4)) & 15) * 255 / 15;
    case FT_PIXEL_MODE_GRAY: {
        int grays = bm.num_grays > 1 ? bm.num_grays : 256;
        return std::min(255, row[x] * 255 / (grays - 1));
    }
    case FT_PIXEL_MODE_BGRA:
        return row[4 * x + 3];
    default:
        return -1;
    }
}

class FontImpl final : public Font {
public:
    FontImpl(FaceRequest request, FT_F26Dot6 em26, Face primary, FontMetrics metrics)
        : request_(std::move(request)), em26_(em26), metrics_(metrics) {
        faces_.push_back(std::move(primary));
        if (metrics_.averageWidth <= 0)
            metrics_.averageWidth = std::max(1, Advance(U'x'));
    }

    ~FontImpl() override {
        std::lock_guard<std::mutex> lock(font::SharedLock());
        for (Face& f : faces_)
            if (f.face)
                FT_Done_Face(f.face);
    }

    FontMetrics Metrics() const override { return metrics_; }

    bool Glyph(char32_t ch, GlyphBitmap& out) override {
        FT_GlyphSlot slot = nullptr;
        const Face* face = Load(ch, slot);
        if (!face)
            return false;
        int advance = AdvanceOf(slot);
        if (slot->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(slot, face->choice.renderMode) != 0)
            return false;

        const FT_Bitmap& bm = slot->bitmap;
        const unsigned width = bm.width, rows = bm.rows;
        std::vector<uint8_t> levels(size_t(width) * rows);
        int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;
        for (unsigned y = 0; y < rows; ++y) {
            const unsigned char* row = bm.pitch >= 0 ? bm.buffer + size_t(y) * bm.pitch
                                                     : bm.buffer + size_t(rows - 1 - y) * -bm.pitch;
            for (unsigned x = 0; x < width; ++x) {
                int c = Coverage(bm, row, x);
                if (c < 0)
                    return false;
                uint8_t level = uint8_t((c * 64 + 127) / 255);
                levels[size_t(y) * width + x] = level;
                if (level) {
                    left = std::min(left, int(x));
                    right = std::max(right, int(x));
                    top = std::min(top, int(y));
                    bottom = std::max(bottom, int(y));
                }
            }
        }

        GlyphBitmap result;
        result.metrics.cellIncX = advance;
        result.metrics.cellIncY = 0;
        if (right < 0) {
            // Nothing inked (a space): the 1 x 1 empty box Windows answers.
            result.metrics.blackBoxX = 1;
            result.metrics.blackBoxY = 1;
            result.metrics.origin = POINT{0, 0};
            result.pitch = 4;
            result.levels.assign(4, 0);
        } else {
            int w = right - left + 1, h = bottom - top + 1;
            result.metrics.blackBoxX = w;
            result.metrics.blackBoxY = h;
            result.metrics.origin = POINT{slot->bitmap_left + left, slot->bitmap_top - top};
            result.pitch = (w + 3) & ~3;
            result.levels.assign(size_t(result.pitch) * h, 0);
            for (int y = 0; y < h; ++y)
                std::copy_n(&levels[size_t(top + y) * width + left], w,
                            &result.levels[size_t(y) * result.pitch]);
        }
        CharFacts& facts = Facts(ch);
        facts.metrics = result.metrics;
        facts.hasMetrics = true;
        out = std::move(result);
        return true;
    }

    bool GlyphMetricsOf(char32_t ch, GlyphMetrics& out) override {
        auto it = chars_.find(ch);
        if (it != chars_.end() && it->second.hasMetrics) {
            out = it->second.metrics;
            return true;
        }
        GlyphBitmap glyph;
        if (!Glyph(ch, glyph))
            return false;
        out = glyph.metrics;
        return true;
    }

    int TextWidth(WStringView text) override {
        long long width = 0;
        for (size_t i = 0; i < text.size(); ++i) {
            char32_t ch = text[i];
            if (ch >= 0xD800 && ch <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
                text[i + 1] <= 0xDFFF) {
                ch = 0x10000 + ((ch - 0xD800) << 10) + (text[i + 1] - 0xDC00);
                ++i;
            } else if (ch >= 0xD800 && ch <= 0xDFFF) {
                ch = kReplacement;
            }
            width += std::max(0, Advance(ch));
        }
        return int(std::min<long long>(width, INT_MAX));
    }

private:
    // What the font has found out about a character; kUnknown until then.
    static constexpr int kUnknown = -2;
    struct CharFacts {
        int face = kUnknown;    // the face that draws it, -1 for none
        int advance = kUnknown; // its cell increment, -1 when no face has it
        bool hasMetrics = false;
        GlyphMetrics metrics;
    };

    // The facts of a character, made when missing (the table is cleared
    // first when full). Valid until the next call of Facts.
    CharFacts& Facts(char32_t ch) {
        auto it = chars_.find(ch);
        if (it != chars_.end())
            return it->second;
        if (chars_.size() >= kMaxCached)
            chars_.clear();
        return chars_[ch];
    }

    static int AdvanceOf(FT_GlyphSlot slot) { return std::max(0, int((slot->advance.x + 32) >> 6)); }

    // The cell increment of a character; -1 when no face has it.
    int Advance(char32_t ch) {
        auto it = chars_.find(ch);
        if (it != chars_.end() && it->second.advance != kUnknown)
            return it->second.advance;
        FT_GlyphSlot slot = nullptr;
        int advance = Load(ch, slot) ? AdvanceOf(slot) : -1;
        Facts(ch).advance = advance;
        return advance;
    }

    // Loads a character's glyph into its face's slot (emboldened when the face
    // stands in for a bold one). Null when no face draws the character.
    const Face* Load(char32_t ch, FT_GlyphSlot& slot) {
        int index = FaceFor(ch);
        if (index < 0)
            return nullptr;
        Face& f = faces_[size_t(index)];
        FT_UInt glyph = FT_Get_Char_Index(f.face, ch);
        if (glyph == 0 || FT_Load_Glyph(f.face, glyph, f.choice.loadFlags) != 0)
            return nullptr;
        slot = f.face->glyph;
        if (f.choice.synthBold)
            FT_GlyphSlot_Embolden(slot);
        return &f;
    }

    bool Draws(Face& f, char32_t ch) {
        if (!f.face && !f.tried) {
            if (!f.choice.Has(ch))
                return false;
            std::lock_guard<std::mutex> lock(font::SharedLock());
            f.tried = true;
            f.face = OpenFace(f.choice, em26_);
        }
        return f.face && FT_Get_Char_Index(f.face, ch) != 0;
    }

    // The face that draws a character: the chosen face, else the first of
    // fontconfig's fallbacks that has it. -1 when none has it.
    int FaceFor(char32_t ch) {
        if (!IsScalarValue(ch))
            return -1;
        auto it = chars_.find(ch);
        if (it != chars_.end() && it->second.face != kUnknown)
            return it->second.face;
        int found = -1;
        if (Draws(faces_[0], ch)) {
            found = 0;
        } else {
            ListFallbacks();
            for (size_t i = 1; i < faces_.size() && found < 0; ++i)
                if (Draws(faces_[i], ch))
                    found = int(i);
        }
        Facts(ch).face = found;
        return found;
    }

    void ListFallbacks() {
        if (fallbacksListed_)
            return;
        fallbacksListed_ = true;
        std::vector<FaceChoice> list;
        {
            std::lock_guard<std::mutex> lock(font::SharedLock());
            list = font::FallbackFaces(request_);
        }
        const std::string file = faces_[0].choice.file; // copies: faces_ grows below
        const int index = faces_[0].choice.index;
        for (FaceChoice& c : list)
            if (c.file != file || c.index != index)
                faces_.push_back(Face{std::move(c)});
    }

    FaceRequest request_;
    FT_F26Dot6 em26_;
    FontMetrics metrics_;
    std::vector<Face> faces_; // the chosen face, then the fallbacks once one is needed
    bool fallbacksListed_ = false;
    std::unordered_map<char32_t, CharFacts> chars_;
};

// The face name as fontconfig is asked for it: UTF-8, without the '@' of
// vertical faces and surrounding spaces.
std::string FaceNameOf(WStringView name) {
    while (!name.empty() && (name.front() == u'@' || name.front() == u' '))
        name.remove_prefix(1);
    while (!name.empty() && (name.back() == u' ' || name.back() == u'\0'))
        name.remove_suffix(1);
    std::string utf8 = WideToUtf8(name);
    return utf8.substr(0, std::min<size_t>(utf8.size(), 256));
}

// The em (26.6 pixels) and the cell metrics for a face at a LOGFONT height.
FT_F26Dot6 SizeFor(FT_Face face, int height, FontMetrics& m) {
    long long cell = height > 0 ? std::min(height, kMaxPixels) : 0;
    long long em = height == 0  ? kDefaultEm
                   : height < 0 ? std::min<long long>(-(long long)height, kMaxPixels)
                                : 0;
    if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0) {
        // A bitmap face: the strike nearest the size (its metrics are taken
        // once it is selected, see BitmapMetrics).
        return FT_F26Dot6((cell ? cell : em) * 64);
    }
    long long upem = face->units_per_EM;
    long long asc = 0, desc = 0;
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    if (os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
        asc = os2->usWinAscent;
        desc = os2->usWinDescent;
    } else {
        asc = std::max<long long>(0, face->ascender);
        desc = std::max<long long>(0, -(long long)face->descender);
    }
    if (asc + desc <= 0) {
        asc = upem * 4 / 5;
        desc = upem - asc;
    }
    FT_F26Dot6 em26;
    if (cell) {
        em26 = FT_F26Dot6(std::max<long long>(64, (cell * 64 * upem + (asc + desc) / 2) / (asc + desc)));
        m.ascent = int((2 * cell * asc + (asc + desc)) / (2 * (asc + desc)));
        m.descent = int(cell - m.ascent);
    } else {
        em26 = FT_F26Dot6(em * 64);
        m.ascent = int((asc * em + upem - 1) / upem);
        m.descent = int((desc * em + upem - 1) / upem);
    }
    m.height = m.ascent + m.descent;
    if (os2 && os2->version != 0xFFFF && os2->xAvgCharWidth > 0)
        m.averageWidth = int((os2->xAvgCharWidth * (long long)em26 + 32 * upem) / (64 * upem));
    return em26;
}

// The cell of a bitmap face's selected strike, in whole pixels.
void BitmapMetrics(FT_Face face, FontMetrics& m) {
    const FT_Size_Metrics& sm = face->size->metrics;
    m.ascent = int(std::max<FT_Pos>(1, (sm.ascender + 63) >> 6));
    m.descent = int(std::max<FT_Pos>(0, (-sm.descender + 63) >> 6));
    m.height = m.ascent + m.descent;
    m.averageWidth = int(std::max<FT_Pos>(0, (sm.max_advance + 32) >> 6) / 2);
}

} // namespace

std::shared_ptr<Font> Font::Open(WStringView faceName, int height, bool bold, bool italic) {
    FaceRequest request{FaceNameOf(faceName), bold, italic};
    Face primary;
    FontMetrics metrics;
    FT_F26Dot6 em26 = 0;
    {
        std::lock_guard<std::mutex> lock(font::SharedLock());
        if (!font::SharedLibrary())
            return nullptr;
        // The matched face; when it will not open, the first fallback that does.
        // The em comes from the face's own metrics.
        auto open = [&](FaceChoice choice) {
            FT_Face face = NewFace(choice);
            if (!face)
                return false;
            em26 = SizeFor(face, height, metrics);
            if (!SizeFace(face, em26)) {
                FT_Done_Face(face);
                return false;
            }
            if (!FT_IS_SCALABLE(face))
                BitmapMetrics(face, metrics);
            primary.choice = std::move(choice);
            primary.face = face;
            primary.tried = true;
            return true;
        };
        FaceChoice match;
        if (!(font::MatchFace(request, match) && open(match)))
            for (const FaceChoice& choice : font::FallbackFaces(request))
                if (open(choice))
                    break;
    }
    if (!primary.face)
        return nullptr;
    return std::make_shared<FontImpl>(std::move(request), em26, std::move(primary), metrics);
}

} // namespace platform
