#pragma once

#include <string>

#include "tessel/gui/IGUIElement.h"

class ITexture;

// A label: background colour with a frame, an optional background picture,
// text (outlined when an outline colour is set, wrapped to the width when
// asked), and right-to-left scrolling of one line. Type "GUIStaticText".
class TQ_API CGUIStaticText : public IGUIElement {
public:
    CGUIStaticText(int id, const CTQRect& rect, IGUIEnvironment* environment, IGUIElement* parent);
    ~CGUIStaticText() override;

    static constexpr const char16_t* kTypeName = u"GUIStaticText";

    void Draw() override;
    void Update(float time, uint32_t ms) override;
    void LoadAttributes(const char* table, bool onStack) override;
    void SetText(const std::u16string& text) override;
    void OnSizeChanged() override;

    // The outline colour; alpha 0 draws no outline.
    void SetDrawBorder(const CTQColor& color) { m_outline = color; }
    const CTQColor& GetDrawBorder() const { return m_outline; }
    void SetScrollSpeed(unsigned ms) { m_scrollInterval = ms; }
    void ScrollText(bool on);
    bool IsScrolling() const { return m_scrolling; }
    void SetAutoSize(bool on);
    void SetAutoWarp(bool on) { m_autoWrap = on; }
    bool IsAutoWrap() const { return m_autoWrap; }
    // The picture (counted) and the part of it drawn over the rectangle; a
    // clip of zero size means the whole picture.
    void SetBkImage(ITexture* texture, const CTQRect& clip);
    ITexture* GetBkImage() const { return m_bkImage; }
    float GetTextShowXPos() const { return m_scrollOffset; }
    // The text as drawn: with line breaks where wrapping puts them.
    const std::u16string& GetShownText();

private:
    IGUIFont* DrawingFont();
    void FitToText();

    ITexture* m_bkImage = nullptr;
    CTQRect m_bkClip{0.0f, 0.0f, 0.0f, 0.0f};
    CTQColor m_outline{0.0f, 0.0f, 0.0f, 0.0f};
    bool m_scrolling = false;
    unsigned m_scrollInterval = 30;
    uint32_t m_lastScroll = 0;
    float m_scrollOffset = 0.0f;
    bool m_autoSize = false;
    bool m_autoWrap = false;
    // The wrapped text and what it was made from.
    std::u16string m_wrapped;
    std::u16string m_wrapSource;
    IGUIFont* m_wrapFont = nullptr;
    float m_wrapWidth = -1.0f;
    float m_wrapSpace = 0.0f;
};
