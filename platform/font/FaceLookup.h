#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

// Finding faces: Windows face names mapped to fontconfig queries, the matched
// face and fontconfig's sorted fallback list, with the rendering options
// fontconfig's configuration gives each face (hinting, embedded bitmaps,
// anti-aliasing). FreeType's library object and fontconfig are shared by every
// font of the process, so all of this runs under SharedLock().
namespace platform::font {

// The lock around fontconfig and around FT_New_Face / FT_Done_Face on the
// shared FreeType library. Loading and rendering glyphs of a face the caller
// owns needs no lock.
std::mutex& SharedLock();
// The process's FreeType library, started on first use (call under the lock);
// null when FreeType cannot start.
FT_Library SharedLibrary();

struct FaceRequest {
    std::string name; // the Windows face name in UTF-8, '@' and spaces trimmed
    bool bold = false;
    bool italic = false;
};

// One face to open and how to draw it.
struct FaceChoice {
    std::string file;
    int index = 0;
    bool bold = false;   // asked for
    bool italic = false; // asked for
    // Fontconfig's own synthesis advice (its matched patterns carry the
    // weight and slant asked for, not the face's).
    bool fcEmbolden = false;
    bool fcShear = false;
    FT_Matrix shear{0x10000, 0x03333, 0, 0x10000}; // fontconfig's, else 0.2
    // Decided when the face is open: bold asked and the face is lighter
    // (embolden); italic asked and the face is upright (shear the outlines).
    bool synthBold = false;
    bool synthItalic = false;
    FT_Int32 loadFlags = FT_LOAD_DEFAULT;
    FT_Render_Mode renderMode = FT_RENDER_MODE_NORMAL;
    // The characters fontconfig says the face has (null when unknown). Read
    // and released without the lock: fontconfig counts references atomically.
    std::shared_ptr<FcCharSet> charset;

    bool Has(char32_t ch) const { return !charset || FcCharSetHasChar(charset.get(), ch); }
};

// The best installed face for a request (under the lock). False when
// fontconfig knows no font at all.
bool MatchFace(const FaceRequest& request, FaceChoice& out);
// Fontconfig's fallback faces for a request, best first, trimmed to the faces
// that add characters (under the lock).
std::vector<FaceChoice> FallbackFaces(const FaceRequest& request);

} // namespace platform::font
