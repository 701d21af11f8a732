/*
 * Draws text over an optional fill and picture, either aligned inside its padding or running from
 * right to left. Update moves m_scrollOffset while scrolling is on, and Draw turns that offset
 * into the text rectangle. Draw takes its string from GetShownText, which returns the plain text
 * when scrolling or not wrapping, and otherwise a cached copy with line breaks put in. The font
 * object carries settings between calls, so FitToText and Draw set its spacing before they measure
 * or draw, and Draw puts the previous colour back.
 */
#include "gui/GUIStaticText.h"

#include "gui/GUIDrawing.h"
#include "gui/GUISkinTable.h"
#include "tessel/core/ITQEngine.h"
#include "tessel/core/ITexture.h"
#include "tessel/gui/IGUIEnvironment.h"
#include "tessel/gui/IGUIFont.h"
#include "tessel/resources/TQScriptFile.h"

namespace {

constexpr unsigned kFrameBottomRight = 0xFF535353u;

} // namespace

CGUIStaticText::CGUIStaticText(int id, const CTQRect& rect, IGUIEnvironment* environment, IGUIElement* parent)
    : IGUIElement(id, rect, environment, parent) {
    SetTypeName(kTypeName);
    // An offset equal to the width puts the start of a scrolling text at the right edge.
    m_scrollOffset = m_absRect.x2 - m_absRect.x1;
}

CGUIStaticText::~CGUIStaticText() {
    if (m_bkImage != nullptr)
        m_bkImage->Drop();
}

IGUIFont* CGUIStaticText::DrawingFont() {
    if (m_font != nullptr)
        return m_font;
    return m_environment != nullptr ? m_environment->GetFont(u"DEFAULT_EFONT_1") : nullptr;
}

void CGUIStaticText::SetText(const std::u16string& text) {
    // FitToText measures m_text, so the base class has to take the new text first.
    IGUIElement::SetText(text);
    if (m_autoSize)
        FitToText();
}

void CGUIStaticText::SetAutoSize(bool on) {
    m_autoSize = on;
    if (on)
        FitToText();
}

void CGUIStaticText::FitToText() {
    IGUIFont* font = DrawingFont();
    if (font == nullptr)
        return;
    font->SetKerningWidth(m_hSpace);
    font->SetKerningHeight(m_vSpace);
    CTQSize extent = font->GetTextExtent(m_text.c_str());
    // Padding counts on both sides: text of 80 by 16 with a padding of 4 by 2 gives a widget of 88
    // by 20. Without a font the size stays as it is.
    SetSize(extent.width + 2.0f * m_textPadding.width, extent.height + 2.0f * m_textPadding.height);
}

void CGUIStaticText::OnSizeChanged() {
    // A running text keeps its offset through a resize so that it does not jump; it picks up the
    // new width when it next starts over.
    if (!m_scrolling)
        m_scrollOffset = m_absRect.x2 - m_absRect.x1;
}

void CGUIStaticText::ScrollText(bool on) {
    // Only the change from off to on rewinds the text, so switching on twice does not restart it.
    if (on && !m_scrolling)
        m_scrollOffset = m_absRect.x2 - m_absRect.x1;
    m_scrolling = on;
}

void CGUIStaticText::SetBkImage(ITexture* texture, const CTQRect& clip) {
    // The new texture is grabbed before the old one is dropped, because both may be the same
    // object and the drop could release its last reference.
    if (texture != nullptr)
        texture->Grab();
    if (m_bkImage != nullptr)
        m_bkImage->Drop();
    m_bkImage = texture;
    m_bkClip = clip;
}

void CGUIStaticText::LoadAttributes(const char* table, bool onStack) {
    IGUIElement::LoadAttributes(table, onStack);
    // The last argument lets the table open without an engine, as no picture is loaded here.
    tessel::gui::SkinTable skinTable(m_environment, table, onStack, false);
    CTQScriptFile* skin = skinTable.Skin();
    if (skinTable.IsOpen()) {
        SetText(skin->Getfieldwchar("TEXT", u""));
        skin->GetfieldColor("BKCOLOR", m_bkColor);
        skin->GetfieldSize("PADDING", m_textPadding);
        skin->GetfieldColor("INNERCOLOR", m_outline);
        // The current alignment is passed as the fallback, so a skin without the key leaves it
        // unchanged.
        m_hAlign = skin->Getfieldint("HALIGN", m_hAlign);
        m_vAlign = skin->Getfieldint("VALIGN", m_vAlign);
    }
}

const std::u16string& CGUIStaticText::GetShownText() {
    IGUIFont* font = DrawingFont();
    float width = m_absRect.x2 - m_absRect.x1 - 2.0f * m_textPadding.width;
    if (!m_autoWrap || m_scrolling || font == nullptr)
        return m_text;
    // The wrapped copy is reused until the font, the width, the spacing or the text differs, which
    // spares Draw from measuring each character every frame. Anything new that affects wrapping
    // has to join this test.
    if (font == m_wrapFont && width == m_wrapWidth && m_hSpace == m_wrapSpace && m_text == m_wrapSource)
        return m_wrapped;
    m_wrapFont = font;
    m_wrapWidth = width;
    m_wrapSpace = m_hSpace;
    m_wrapSource = m_text;
    m_wrapped.clear();
    // Chinese text breaks between any two characters; a Latin word moves to
    // the next line whole when it fits there.
    float line = 0.0f;
    // lineStart and lastSpace are indices into m_wrapped, not m_text; the two strings drift apart
    // as breaks are added. npos means the current line has no space to break at.
    size_t lineStart = 0;
    size_t lastSpace = std::u16string::npos;
    for (char16_t c : m_text) {
        if (c == 10 || c == 13) {
            m_wrapped.push_back(c);
            line = 0.0f;
            lineStart = m_wrapped.size();
            lastSpace = std::u16string::npos;
            continue;
        }
        float w = font->GetCharWidth(c, true) + m_hSpace;
        // The second condition gives each line at least one character, so a width smaller than a
        // single character does not produce empty lines.
        if (line + w > width && m_wrapped.size() > lineStart) {
            // With 10 per character and a width of 60, "ab cdefg" overflows at "f". The space at
            // index 2 becomes the break, "cde" is measured again as 30, and "f" brings the new
            // line to 40. Characters from 0x2E80 up skip this and break right before themselves.
            if (c != u' ' && lastSpace != std::u16string::npos && c < 0x2E80) {
                // Break after the last space of the line.
                m_wrapped[lastSpace] = u'\n';
                lineStart = lastSpace + 1;
                line = 0.0f;
                for (size_t i = lineStart; i < m_wrapped.size(); ++i)
                    line += font->GetCharWidth(m_wrapped[i], true) + m_hSpace;
            } else {
                // Without an earlier space a long word is cut where it overflows: at the same
                // width "abcdefgh" becomes "abcdef" and "gh".
                m_wrapped.push_back(u'\n');
                lineStart = m_wrapped.size();
                line = 0.0f;
            }
            lastSpace = std::u16string::npos;
            if (c == u' ')
                continue; // a space that ends a line is not carried over
        }
        // Noted before the push, when the size is still the index the space is about to get.
        if (c == u' ')
            lastSpace = m_wrapped.size();
        m_wrapped.push_back(c);
        line += w;
    }
    return m_wrapped;
}

void CGUIStaticText::Draw() {
    if (!m_visible)
        return;
    ITQEngine* engine = m_environment != nullptr ? m_environment->GetEngine() : nullptr;
    if (engine != nullptr) {
        const CTQRect& r = m_absRect;
        if (m_bkColor.a > 0.0f) {
            unsigned bk = m_bkColor.GetHWColor();
            engine->RenderFillRect(r.x1, r.y1, r.x2, r.y2, bk, m_zValue);
            engine->RenderFrame(r.x1, r.y1, r.x2, r.y2, 0x00000000u, kFrameBottomRight, 0.5f);
        }
        if (m_bkImage != nullptr) {
            CTQRect clip = m_bkClip;
            // A clip without area stands for the whole texture.
            if (clip.x2 - clip.x1 <= 0.0f || clip.y2 - clip.y1 <= 0.0f) {
                const CTQSize* size = m_bkImage->GetSize();
                clip = CTQRect(0.0f, 0.0f, size->width, size->height);
            }
            engine->TextureRenderClip(m_bkImage, r.x1, r.y1, r.x2 - r.x1, r.y2 - r.y1, clip.x1, clip.y1,
                                      clip.x2 - clip.x1, clip.y2 - clip.y1, 0.0f, m_zValue,
                                      tessel::gui::kWhite);
        }
        IGUIFont* font = m_text.empty() ? nullptr : DrawingFont();
        if (font != nullptr) {
            CTQColor old = font->SetColor(m_textColor);
            font->SetKerningWidth(m_hSpace);
            font->SetKerningHeight(m_vSpace);
            CTQRect textRect(r.x1 + m_textPadding.width, r.y1 + m_textPadding.height,
                             r.x2 - m_textPadding.width, r.y2 - m_textPadding.height);
            int clipX = 0, clipY = 0, clipW = 0, clipH = 0;
            int hAlign = m_hAlign;
            if (m_scrolling) {
                engine->GfxGetClipping(&clipX, &clipY, &clipW, &clipH);
                engine->GfxSetClipping(tessel::gui::Pixel(r.x1), tessel::gui::Pixel(r.y1),
                                       tessel::gui::Pixel(r.x2 - r.x1), tessel::gui::Pixel(r.y2 - r.y1));
                // With the left edge at 100, a width of 200 and a padding of 4, a fresh run starts
                // at 296. The clipping set above hides what lies outside the widget, and alignment
                // 0 replaces the widget's own because the offset alone decides the position.
                float start = r.x1 - m_textPadding.width + m_scrollOffset;
                float width = font->GetTextExtent(m_text.c_str()).width;
                textRect =
                    CTQRect(start, r.y1 + m_textPadding.height, start + width, r.y2 + m_textPadding.height);
                hAlign = 0;
            }
            const std::u16string& shown = GetShownText();
            if (m_outline.a != 0.0f) {
                static const float kOffsets[8][2] = {{-1, 0},  {1, 0},  {0, -1}, {0, 1},
                                                     {-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
                font->SetColor(m_outline);
                // The outline is the same text drawn eight times, shifted by one pixel in each
                // direction. It has to come before the text proper, which then covers the middle.
                for (const auto& o : kOffsets) {
                    CTQRect moved(textRect.x1 + o[0], textRect.y1 + o[1], textRect.x2 + o[0],
                                  textRect.y2 + o[1]);
                    font->DrawAligned(moved, shown.c_str(), hAlign, m_vAlign, m_zValue);
                }
                font->SetColor(m_textColor);
            }
            font->DrawAligned(textRect, shown.c_str(), hAlign, m_vAlign, m_zValue);
            // The clipping belongs to the engine and would also cut the children drawn below, so
            // the saved one is put back.
            if (m_scrolling)
                engine->GfxSetClipping(clipX, clipY, clipW, clipH);
            font->SetColor(old);
        }
    }
    IGUIElement::Draw();
}

void CGUIStaticText::Update(float time, uint32_t ms) {
    // Unsigned subtraction keeps the elapsed time right when the clock wraps. Each step moves one
    // pixel, however late the call comes.
    if (m_scrolling && ms - m_lastScroll >= m_scrollInterval) {
        m_lastScroll = ms;
        m_scrollOffset -= 1.0f;
        IGUIFont* font = DrawingFont();
        float textWidth = font != nullptr ? font->GetTextExtent(m_text.c_str()).width : 0.0f;
        // Text 120 wide in a widget 200 wide runs from 200 to -120, which is 320 steps, and then
        // starts over. Without a font the width counts as 0 and the run ends at the left edge.
        if (m_scrollOffset <= -textWidth)
            m_scrollOffset = m_absRect.x2 - m_absRect.x1;
    }
    IGUIElement::Update(time, ms);
}
