#pragma once

#include <string>

#include "tessel/Export.h"
#include "tessel/core/IReferenceCounted.h"
#include "tessel/foundation/TQColor.h"
#include "tessel/foundation/TQRect.h"
#include "tessel/foundation/TQSize.h"

// A font of the GUI: glyphs rasterised once per code unit into textures of
// their own, text measured, hit-tested and drawn one quad per glyph. Texts are
// zero-terminated UTF-16; a null text measures 0 and draws nothing. The order
// of the operations is the interface's slot order.
class TQ_API IGUIFont : public virtual IReferenceCounted {
public:
    virtual void ReleaseAll() = 0;                                                        // 1
    virtual CTQSize GetTextExtent(const char16_t* text) = 0;                              // 2
    virtual char16_t GetCharacterFromPos(const char16_t* text, float x, float y) = 0;     // 3
    virtual int GetCharacterIndexAtX(const char16_t* text, float x) = 0;                  // 4
    virtual float GetCharWidth(char16_t ch, bool useCache) = 0;                           // 5
    virtual void SetKerningWidth(float width) = 0;                                        // 6
    virtual void SetKerningHeight(float height) = 0;                                      // 7
    virtual CTQColor SetColor(const CTQColor& color) = 0;                                 // 8
    virtual float GetKerningWidth() = 0;                                                  // 9
    virtual float GetKerningHeight() = 0;                                                 // 10
    virtual float GetSize() = 0;                                                          // 11
    virtual float GetAlignedX(const CTQRect& rect, const char16_t* text, int hAlign) = 0; // 12
    virtual void DrawAligned(const CTQRect& rect, const char16_t* text, int hAlign, int vAlign,
                             float z) = 0; // 13
    virtual void DrawOutlined(float x, float y, const char16_t* text, const CTQColor& outline,
                              float z) = 0;                                                          // 14
    virtual void Draw(float x, float y, const char16_t* text, float z) = 0;                          // 15
    virtual bool Create(const char16_t* face, int size, bool bold, bool antialias, bool italic) = 0; // 16

    // The current drawing colour.
    virtual CTQColor GetColor() = 0;

protected:
    ~IGUIFont() override = default;
};
