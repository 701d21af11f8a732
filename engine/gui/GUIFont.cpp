#include "gui/GUIFont.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "platform/Font.h"
#include "tessel/core/ITQEngine.h"
#include "tessel/core/ITexture.h"
#include "tessel/gui/IGUIEnvironment.h"

namespace {

constexpr char16_t kNoGlyph = 0xFFFF;
// Glyph tops and line breaks of Draw sit this much below the pen.
constexpr float kDrawDrop = 6.0f;

float Trunc(float v) {
    return std::trunc(v);
}

unsigned Channel(float c) {
    c = std::clamp(c, 0.0f, 1.0f);
    return static_cast<unsigned>(c * 255.0f);
}

unsigned Argb(const CTQColor& c) {
    return (Channel(c.a) << 24) | (Channel(c.r) << 16) | (Channel(c.g) << 8) | Channel(c.b);
}

bool IsBreak(char16_t c) {
    return c == 10 || c == 13;
}

// The live fonts and the texture bytes their glyphs keep. Fonts live on the
// GUI's thread only. The set is never destroyed: a font may outlive the
// program's static objects (an engine torn down at exit).
std::set<CGUIFont*>& LiveFonts() {
    static auto* fonts = new std::set<CGUIFont*>();
    return *fonts;
}
size_t g_glyphBytes = 0;

} // namespace

size_t CGUIFont::CachedGlyphBytes() {
    return g_glyphBytes;
}

size_t CGUIFont::LiveFontCount() {
    return LiveFonts().size();
}

CGUIFont::CGUIFont(IGUIEnvironment* environment)
    : m_engine(environment != nullptr ? environment->GetEngine() : nullptr) {
    SetTypeName(u"GUIFont");
    LiveFonts().insert(this);
}

CGUIFont::~CGUIFont() {
    ReleaseAll();
    LiveFonts().erase(this);
}

void CGUIFont::ReleaseAll() {
    ReleaseGlyphs();
    m_font.reset();
}

void CGUIFont::ReleaseGlyphs() {
    for (auto& [ch, glyph] : m_glyphs)
        if (glyph.texture != nullptr)
            glyph.texture->Drop();
    std::unordered_map<char16_t, Glyph>().swap(m_glyphs); // the buckets go too
    g_glyphBytes -= std::min(g_glyphBytes, m_glyphBytes);
    m_glyphBytes = 0;
}

bool CGUIFont::Create(const char16_t* face, int size, bool bold, bool antialias, bool italic) {
    ReleaseAll();
    m_color = CTQColor(1.0f, 1.0f, 1.0f, 1.0f);
    m_glyphFormat = antialias ? 6 : 1;
    m_faceName = face != nullptr ? face : u"";
    // Sizes come from scripts: beyond any text a screen shows they would only
    // make glyphs of up to a megabyte each (and -size must stay an int).
    size = std::clamp(size, -kMaxSize, kMaxSize);
    m_size = static_cast<float>(size);
    m_pixelSize = size;
    m_bold = bold;
    m_antialias = antialias;
    m_italic = italic;
    m_hSpace = m_vSpace = 0.0f;
    // A negative height asks for the character height, as the GUI's sizes are.
    m_font = platform::Font::Open(m_faceName, -size, bold, italic);
    if (!m_font)
        return false;
    m_ascent = m_font->Metrics().ascent;
    return true;
}

CGUIFont::Glyph& CGUIFont::Entry(char16_t ch) {
    auto [it, made] = m_glyphs.try_emplace(ch);
    if (made) {
        m_glyphBytes += kGlyphEntryBytes;
        g_glyphBytes += kGlyphEntryBytes;
    }
    return it->second;
}

const CGUIFont::Glyph* CGUIFont::GetGlyph(char16_t ch) {
    if (ch == kNoGlyph)
        return nullptr;
    auto it = m_glyphs.find(ch);
    if (it != m_glyphs.end() && it->second.texture != nullptr)
        return &it->second;
    // A glyph is about to be made: when the budget is spent, every font's
    // glyphs go first. Callers hold no glyph of any font across this call.
    if (g_glyphBytes >= kGlyphCacheBytes) {
        for (CGUIFont* font : LiveFonts())
            font->ReleaseGlyphs();
    }
    Glyph& g = Entry(ch);
    Rasterise(ch, g);
    return &g;
}

void CGUIFont::Rasterise(char16_t ch, Glyph& glyph) {
    if (!m_font || m_engine == nullptr)
        return;
    platform::GlyphBitmap bitmap;
    if (!m_font->Glyph(ch, bitmap))
        return;
    const platform::GlyphMetrics& m = bitmap.metrics;
    if (m.blackBoxX <= 0 || m.blackBoxY <= 0)
        return;
    ITexture* texture = m_engine->TextureCreate(m.blackBoxX, m.blackBoxY);
    if (texture == nullptr)
        return; // drawn as nothing; tried again on the next use
    if (!bitmap.levels.empty()) {
        int pitch = static_cast<int>(texture->GetTextureSize()->width);
        if (unsigned* pixels = texture->Lock(false, 0, 0, 0, 0)) {
            for (int y = 0; y < m.blackBoxY; ++y) {
                const uint8_t* row = bitmap.levels.data() + static_cast<size_t>(y) * bitmap.pitch;
                unsigned* out = pixels + static_cast<size_t>(y) * pitch;
                for (int x = 0; x < m.blackBoxX; ++x) {
                    unsigned level = row[x];
                    if (m_glyphFormat == 1) {
                        // One bit per pixel: set where the outline covers at
                        // least half the pixel.
                        out[x] = level >= 32 ? 0xFFFFFFFFu : 0u;
                    } else {
                        out[x] = (std::min(255u, level * 4u) << 24) | 0x00FFFFFFu;
                    }
                }
            }
            texture->Unlock();
        }
    }
    glyph.texture = texture;
    const CTQSize* allocated = texture->GetTextureSize();
    const size_t bytes = static_cast<size_t>(std::max(0.0f, allocated->width)) *
                         static_cast<size_t>(std::max(0.0f, allocated->height)) * 4;
    m_glyphBytes += bytes;
    g_glyphBytes += bytes;
    glyph.width = static_cast<float>(m.blackBoxX);
    glyph.height = static_cast<float>(m.blackBoxY);
    glyph.xOffset = -static_cast<float>(m.origin.x);
    glyph.yOffset = static_cast<float>(m.origin.y - m_ascent);
    glyph.advance = static_cast<float>(m.cellIncX);
}

float CGUIFont::GetCharWidth(char16_t ch, bool useCache) {
    const Glyph* g = GetGlyph(ch);
    if (useCache && ch != 0 && ch != kNoGlyph)
        return g != nullptr ? g->advance : 0.0f;
    return ch > 0x1FFF ? m_size : std::round(m_size / 2.0f);
}

CTQColor CGUIFont::SetColor(const CTQColor& color) {
    CTQColor old = m_color;
    m_color = color;
    return old;
}

CTQSize CGUIFont::GetTextExtent(const char16_t* text) {
    if (text == nullptr)
        return CTQSize(0.0f, 0.0f);
    float widest = 0.0f;
    float line = 0.0f;
    int breaks = 0;
    for (const char16_t* p = text; *p != 0; ++p) {
        if (IsBreak(*p)) {
            widest = std::max(widest, line);
            line = 0.0f;
            ++breaks;
            continue;
        }
        line += GetCharWidth(*p, true) + m_hSpace;
    }
    widest = std::max(widest, line);
    return CTQSize(Trunc(widest), Trunc(m_size) + static_cast<float>(breaks) * Trunc(m_vSpace + m_size));
}

char16_t CGUIFont::GetCharacterFromPos(const char16_t* text, float x, float y) {
    if (text == nullptr)
        return 0;
    float penX = 0.0f;
    float penY = 0.0f;
    for (const char16_t* p = text; *p != 0; ++p) {
        if (IsBreak(*p)) {
            penX = 0.0f;
            penY += m_size + m_vSpace;
            continue;
        }
        float w = GetCharWidth(*p, true);
        if (x > penX && x <= penX + w && y > penY && y <= penY + m_size)
            return *p;
        penX += w + m_hSpace;
    }
    return 0;
}

int CGUIFont::GetCharacterIndexAtX(const char16_t* text, float x) {
    if (text == nullptr)
        return -1;
    float right = 0.0f;
    for (int i = 0; text[i] != 0; ++i) {
        right += GetCharWidth(text[i], true) + m_hSpace;
        if (right > x)
            return i;
    }
    return -1;
}

float CGUIFont::GetAlignedX(const CTQRect& rect, const char16_t* text, int hAlign) {
    float free = (rect.x2 - rect.x1) - GetTextExtent(text).width;
    switch (hAlign) {
    case 1:
        return Trunc(rect.x1 + free);
    case 2:
        return Trunc(rect.x1 + free / 2.0f);
    default:
        return Trunc(rect.x1);
    }
}

void CGUIFont::DrawAligned(const CTQRect& rect, const char16_t* text, int hAlign, int vAlign, float z) {
    if (text == nullptr || *text == 0)
        return;
    CTQSize extent = GetTextExtent(text);
    auto place = [](float start, float room, float used, int align) {
        switch (align) {
        case 1:
            return Trunc(start + (room - used));
        case 2:
            return Trunc(start + (room - used) / 2.0f);
        default:
            return Trunc(start);
        }
    };
    float x = place(rect.x1, rect.x2 - rect.x1, extent.width, hAlign);
    float y = place(rect.y1, rect.y2 - rect.y1, extent.height, vAlign);
    if (const Glyph* first = GetGlyph(text[0]))
        y -= (first->height - first->yOffset + z) / 2.0f;
    Draw(x, y, text, z);
}

void CGUIFont::DrawOutlined(float x, float y, const char16_t* text, const CTQColor& outline, float z) {
    static const float kOffsets[8][2] = {{-1, 0},  {1, 0},  {0, -1}, {0, 1},
                                         {-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
    CTQColor own = SetColor(outline);
    for (const auto& o : kOffsets)
        Draw(x + o[0], y + o[1], text, z);
    SetColor(own);
    Draw(x, y, text, z);
}

void CGUIFont::Draw(float x, float y, const char16_t* text, float z) {
    if (text == nullptr || m_engine == nullptr)
        return;
    unsigned color = Argb(m_color);
    // Fully transparent text leaves no pixel: no quads are sent for it.
    bool visible = (color >> 24) != 0;
    float penX = Trunc(x);
    float penY = Trunc(y);
    for (const char16_t* p = text; *p != 0; ++p) {
        char16_t c = *p;
        if (IsBreak(c)) {
            penX = x;
            penY += m_size + kDrawDrop;
            continue;
        }
        // One look-up serves the quad and the advance (GetCharWidth with the
        // cache would look the glyph up again for every character).
        const Glyph* g = GetGlyph(c);
        if (g != nullptr && g->texture != nullptr && visible) {
            float left = Trunc(penX - g->xOffset);
            float top = Trunc(penY - g->yOffset + (c > 1 ? kDrawDrop : 0.0f));
            m_engine->TextureRenderStretch(g->texture, left, top, left + g->width, top + g->height, z, color);
        }
        penX += (g != nullptr ? g->advance : GetCharWidth(c, false)) + m_hSpace;
    }
}
