#pragma once

#include <memory>
#include <string>
#include <unordered_map>

#include "tessel/gui/IGUIFont.h"

namespace platform {
class Font;
}
class IGUIEnvironment;
class ITQEngine;
class ITexture;

// A GUI font over the platform's glyph service. Each UTF-16 code unit is
// rasterised on first use into an engine texture of its own with the metrics
// of its outline; text is drawn one stretched quad per glyph. The glyphs of all
// fonts share one budget of texture memory: a text of thousands of distinct
// characters at a large size would otherwise keep gigabytes. Once the budget
// is spent, every font lets its glyphs go and rasterises them again as they
// are met. Glyph tops and line breaks of Draw sit 6 pixels lower than the
// pen, and GetTextExtent steps lines by size + vSpace: widget layouts count on
// both.
class TQ_API CGUIFont : public IGUIFont {
public:
    // Bytes that the glyphs of all live fonts may keep (their textures and
    // their entries) before they are let go (the glyph that spends it may go
    // past it).
    static constexpr size_t kGlyphCacheBytes = size_t(4) << 20;
    // What one glyph entry counts in the budget besides its texture.
    static constexpr size_t kGlyphEntryBytes = 64;
    // Bytes the glyphs of all live fonts keep now.
    static size_t CachedGlyphBytes();
    // Fonts alive now (every environment's).
    static size_t LiveFontCount();
    // The largest size a font takes, in pixels; larger ones are taken as this.
    static constexpr int kMaxSize = 128;

    explicit CGUIFont(IGUIEnvironment* environment);
    ~CGUIFont() override;

    void ReleaseAll() override;
    CTQSize GetTextExtent(const char16_t* text) override;
    char16_t GetCharacterFromPos(const char16_t* text, float x, float y) override;
    int GetCharacterIndexAtX(const char16_t* text, float x) override;
    float GetCharWidth(char16_t ch, bool useCache) override;
    void SetKerningWidth(float width) override { m_hSpace = width; }
    void SetKerningHeight(float height) override { m_vSpace = height; }
    CTQColor SetColor(const CTQColor& color) override;
    float GetKerningWidth() override { return m_hSpace; }
    float GetKerningHeight() override { return m_vSpace; }
    float GetSize() override { return m_size; }
    float GetAlignedX(const CTQRect& rect, const char16_t* text, int hAlign) override;
    void DrawAligned(const CTQRect& rect, const char16_t* text, int hAlign, int vAlign, float z) override;
    void DrawOutlined(float x, float y, const char16_t* text, const CTQColor& outline, float z) override;
    void Draw(float x, float y, const char16_t* text, float z) override;
    bool Create(const char16_t* face, int size, bool bold, bool antialias, bool italic) override;
    CTQColor GetColor() override { return m_color; }

    struct Glyph {
        ITexture* texture = nullptr;
        float width = 0.0f;
        float height = 0.0f;
        float xOffset = 0.0f;
        float yOffset = 0.0f;
        float advance = 0.0f;
    };
    // The cached glyph of a code unit, rasterised if needed; null for 0xFFFF.
    const Glyph* GetGlyph(char16_t ch);
    int GetAscent() const { return m_ascent; }
    int GetGlyphFormat() const { return m_glyphFormat; }
    const std::u16string& GetFaceName() const { return m_faceName; }
    bool IsBold() const { return m_bold; }

private:
    // The glyph entry of a code unit, made when missing (and counted in the
    // budget).
    Glyph& Entry(char16_t ch);
    void Rasterise(char16_t ch, Glyph& glyph);
    // Lets the glyphs (and their entries) go, keeping the face.
    void ReleaseGlyphs();

    size_t m_glyphBytes = 0;
    // The code units met so far: a font keeps entries for what its texts hold,
    // not for blocks of code units around them.
    std::unordered_map<char16_t, Glyph> m_glyphs;
    float m_size = 0.0f;
    int m_ascent = 0;
    int m_glyphFormat = 1;
    float m_hSpace = 0.0f;
    float m_vSpace = 0.0f;
    std::shared_ptr<platform::Font> m_font;
    CTQColor m_color{1.0f, 1.0f, 1.0f, 1.0f};
    ITQEngine* m_engine;
    std::u16string m_faceName;
    int m_pixelSize = 0;
    bool m_bold = false;
    bool m_antialias = false;
    bool m_italic = false;
};
