#include "FaceLookup.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <type_traits>

namespace platform::font {
namespace {

// How a Windows face name is looked for.
enum class Kind { CjkSong, CjkHei, CjkKai, Sans, Serif, Mono };

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return out;
}

bool Contains(std::string_view hay, std::string_view needle) {
    return hay.find(needle) != std::string_view::npos;
}

// Chinese faces by their Latin names (the Chinese names are recognised by
// their script). "system" and the empty name stand for the dialog face of a
// Chinese Windows, which is 宋体.
constexpr const char* kCjkLatinNames[] = {"simsun",
                                          "nsimsun",
                                          "simsun-extb",
                                          "simhei",
                                          "microsoft yahei",
                                          "microsoft yahei ui",
                                          "kaiti",
                                          "kaiti_gb2312",
                                          "simkai",
                                          "fangsong",
                                          "fangsong_gb2312",
                                          "simfang",
                                          "lisu",
                                          "youyuan",
                                          "stsong",
                                          "stheiti",
                                          "stkaiti",
                                          "stfangsong",
                                          "stxihei",
                                          "stzhongsong",
                                          "mingliu",
                                          "pmingliu",
                                          "microsoft jhenghei",
                                          "dfkai-sb",
                                          "system"};
constexpr const char* kSerifNames[] = {"times new roman",   "times",        "georgia",
                                       "garamond",          "book antiqua", "palatino linotype",
                                       "cambria",           "century",      "century schoolbook",
                                       "bookman old style", "ms serif",     "roman"};
constexpr const char* kMonoNames[] = {
    "courier new", "courier", "consolas", "lucida console", "fixedsys", "terminal", "lucida sans typewriter"};

template <size_t N> bool InList(const std::string& lower, const char* const (&list)[N]) {
    return std::any_of(std::begin(list), std::end(list), [&](const char* n) { return lower == n; });
}

Kind KindOf(const std::string& name) {
    std::string lower = Lower(name);
    bool nonAscii = std::any_of(name.begin(), name.end(), [](char c) { return (unsigned char)c >= 0x80; });
    if (lower.empty() || nonAscii || InList(lower, kCjkLatinNames)) {
        if (Contains(name, "黑") || Contains(lower, "hei"))
            return Kind::CjkHei;
        if (Contains(name, "楷") || Contains(lower, "kai"))
            return Kind::CjkKai;
        return Kind::CjkSong;
    }
    if (InList(lower, kSerifNames))
        return Kind::Serif;
    if (InList(lower, kMonoNames))
        return Kind::Mono;
    return Kind::Sans;
}

bool IsCjk(Kind k) {
    return k == Kind::CjkSong || k == Kind::CjkHei || k == Kind::CjkKai;
}

// Installed CJK faces worth asking for, most suitable for small dialog text
// first. At dialog sizes Windows draws 宋体 from plain one-bit bitmaps:
// WenQuanYi Zen Hei Sharp has such bitmaps for 12..16 pixels (and outlines for
// other sizes), so it leads for the Song faces; then the sans faces, which
// read better than Ming ones at small sizes.
constexpr const char* kCjkBitmapSong[] = {"WenQuanYi Zen Hei Sharp", "WenQuanYi Bitmap Song"};
constexpr const char* kCjkSans[] = {"WenQuanYi Micro Hei", "WenQuanYi Zen Hei",  "Noto Sans CJK SC",
                                    "Source Han Sans SC",  "Source Han Sans CN", "Droid Sans Fallback"};
constexpr const char* kCjkSerif[] = {"Noto Serif CJK SC", "Source Han Serif SC", "AR PL UMing CN",
                                     "AR PL SungtiL GB"};
constexpr const char* kCjkKai[] = {"AR PL UKai CN", "AR PL KaitiM GB"};

constexpr char32_t kProbeHan1 = U'登'; // a common character every Chinese face has
constexpr char32_t kProbeHan2 = U'录';

void AddFamily(FcPattern* p, const char* family) {
    FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
}

void AddStyle(FcPattern* p, const FaceRequest& r) {
    FcPatternAddInteger(p, FC_WEIGHT, r.bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(p, FC_SLANT, r.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(p, FC_SCALABLE, FcTrue);
}

void Substitute(FcPattern* p) {
    FcConfigSubstitute(nullptr, p, FcMatchPattern);
    FcDefaultSubstitute(p);
}

// The query for a face name: the name itself (so that an installed copy of
// the real face wins), then the faces that stand in for it.
FcPattern* NamePattern(const FaceRequest& r, bool chinese) {
    Kind kind = KindOf(r.name);
    FcPattern* p = FcPatternCreate();
    if (!p)
        return nullptr;
    if (!r.name.empty())
        AddFamily(p, r.name.c_str());
    if (IsCjk(kind)) {
        if (kind == Kind::CjkKai)
            for (const char* f : kCjkKai)
                AddFamily(p, f);
        if (kind == Kind::CjkSong)
            for (const char* f : kCjkBitmapSong)
                AddFamily(p, f);
        for (const char* f : kCjkSans)
            AddFamily(p, f);
        for (const char* f : kCjkSerif)
            AddFamily(p, f);
    } else {
        AddFamily(p, kind == Kind::Serif ? "serif" : kind == Kind::Mono ? "monospace" : "sans-serif");
    }
    if (chinese || IsCjk(kind))
        FcPatternAddString(p, FC_LANG, reinterpret_cast<const FcChar8*>("zh-cn"));
    AddStyle(p, r);
    Substitute(p);
    return p;
}

// Any face fontconfig has for Simplified Chinese text.
FcPattern* ChinesePattern(const FaceRequest& r) {
    FcPattern* p = FcPatternCreate();
    FcCharSet* cs = FcCharSetCreate();
    if (!p || !cs) {
        if (p)
            FcPatternDestroy(p);
        if (cs)
            FcCharSetDestroy(cs);
        return nullptr;
    }
    FcCharSetAddChar(cs, kProbeHan1);
    FcCharSetAddChar(cs, kProbeHan2);
    FcPatternAddCharSet(p, FC_CHARSET, cs);
    FcCharSetDestroy(cs);
    FcPatternAddString(p, FC_LANG, reinterpret_cast<const FcChar8*>("zh-cn"));
    AddStyle(p, r);
    Substitute(p);
    return p;
}

bool HasChar(FcPattern* font, char32_t ch) {
    FcCharSet* cs = nullptr;
    return FcPatternGetCharSet(font, FC_CHARSET, 0, &cs) == FcResultMatch && FcCharSetHasChar(cs, ch);
}

template <typename T> T Get(FcPattern* p, const char* object, T fallback) {
    if constexpr (std::is_same_v<T, bool>) {
        FcBool v;
        return FcPatternGetBool(p, object, 0, &v) == FcResultMatch ? v != FcFalse : fallback;
    } else {
        int v;
        return FcPatternGetInteger(p, object, 0, &v) == FcResultMatch ? v : fallback;
    }
}

// A matched (render-prepared) font pattern as a face choice.
bool ChoiceOf(FcPattern* font, const FaceRequest& r, FaceChoice& out) {
    FcChar8* file = nullptr;
    if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch || !file || !*file)
        return false;
    out.file = reinterpret_cast<const char*>(file);
    out.index = Get<int>(font, FC_INDEX, 0);
    out.bold = r.bold;
    out.italic = r.italic;
    out.fcEmbolden = r.bold && Get<bool>(font, FC_EMBOLDEN, false);
    FcMatrix* matrix = nullptr;
    out.fcShear = false;
    if (r.italic && FcPatternGetMatrix(font, FC_MATRIX, 0, &matrix) == FcResultMatch && matrix &&
        matrix->xy != 0) {
        out.fcShear = true;
        out.shear = FT_Matrix{FT_Fixed(matrix->xx * 65536.0), FT_Fixed(matrix->xy * 65536.0),
                              FT_Fixed(matrix->yx * 65536.0), FT_Fixed(matrix->yy * 65536.0)};
    }

    // The rendering options of the system's (and the font package's)
    // configuration: hinting style, auto-hinter, embedded bitmaps, grey levels.
    bool antialias = Get<bool>(font, FC_ANTIALIAS, true);
    bool hinting = Get<bool>(font, FC_HINTING, true);
    int hintStyle = Get<int>(font, FC_HINT_STYLE, FC_HINT_SLIGHT);
    FT_Int32 flags = FT_LOAD_DEFAULT;
    if (!hinting || hintStyle == FC_HINT_NONE)
        flags |= FT_LOAD_NO_HINTING;
    else if (!antialias)
        flags |= FT_LOAD_TARGET_MONO;
    else if (hintStyle == FC_HINT_SLIGHT)
        flags |= FT_LOAD_TARGET_LIGHT;
    else
        flags |= FT_LOAD_TARGET_NORMAL;
    if (Get<bool>(font, FC_AUTOHINT, false) && !(flags & FT_LOAD_NO_HINTING))
        flags |= FT_LOAD_FORCE_AUTOHINT;
    if (!Get<bool>(font, FC_EMBEDDED_BITMAP, true))
        flags |= FT_LOAD_NO_BITMAP;
    out.loadFlags = flags;
    out.renderMode = antialias ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO;

    FcCharSet* cs = nullptr;
    if (FcPatternGetCharSet(font, FC_CHARSET, 0, &cs) == FcResultMatch && cs)
        out.charset = std::shared_ptr<FcCharSet>(FcCharSetCopy(cs), [](FcCharSet* c) {
            // Fontconfig counts references atomically: no lock needed here.
            FcCharSetDestroy(c);
        });
    else
        out.charset.reset();
    return true;
}

void EnsureFontconfig() {
    static bool started = false;
    if (!started)
        started = FcInit() != FcFalse;
}

} // namespace

std::mutex& SharedLock() {
    static std::mutex lock;
    return lock;
}

FT_Library SharedLibrary() {
    // Never released: fonts may outlive any static destructor order.
    static FT_Library library = nullptr;
    static bool tried = false;
    if (!tried) {
        tried = true;
        if (FT_Init_FreeType(&library) != 0)
            library = nullptr;
    }
    return library;
}

bool MatchFace(const FaceRequest& request, FaceChoice& out) {
    EnsureFontconfig();
    bool cjk = IsCjk(KindOf(request.name));
    FcResult result;
    FcPattern* font = nullptr;
    if (FcPattern* p = NamePattern(request, false)) {
        font = FcFontMatch(nullptr, p, &result);
        FcPatternDestroy(p);
    }
    // A Chinese name that found no Chinese face (none of the known families
    // installed): whatever fontconfig has for Chinese text.
    if (cjk && (!font || !HasChar(font, kProbeHan1))) {
        if (FcPattern* p = ChinesePattern(request)) {
            FcPattern* chinese = FcFontMatch(nullptr, p, &result);
            FcPatternDestroy(p);
            if (chinese && HasChar(chinese, kProbeHan1)) {
                if (font)
                    FcPatternDestroy(font);
                font = chinese;
            } else if (chinese) {
                FcPatternDestroy(chinese);
            }
        }
    }
    if (!font)
        return false;
    bool ok = ChoiceOf(font, request, out);
    FcPatternDestroy(font);
    return ok;
}

std::vector<FaceChoice> FallbackFaces(const FaceRequest& request) {
    EnsureFontconfig();
    std::vector<FaceChoice> faces;
    // Chinese text first among the fallbacks: unified Han characters take
    // their Simplified Chinese forms.
    FcPattern* p = NamePattern(request, true);
    if (!p)
        return faces;
    FcResult result;
    if (FcFontSet* set = FcFontSort(nullptr, p, FcTrue, nullptr, &result)) {
        for (int i = 0; i < set->nfont; ++i) {
            FcPattern* prepared = FcFontRenderPrepare(nullptr, p, set->fonts[i]);
            if (!prepared)
                continue;
            FaceChoice choice;
            if (ChoiceOf(prepared, request, choice))
                faces.push_back(std::move(choice));
            FcPatternDestroy(prepared);
        }
        FcFontSetDestroy(set);
    }
    FcPatternDestroy(p);
    return faces;
}

} // namespace platform::font
