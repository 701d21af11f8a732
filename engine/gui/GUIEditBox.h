#pragma once

#include <cstdint>
#include <string>

#include "gui/GUITextInput.h"
#include "tessel/gui/IGUIElement.h"

// A one-line input field: a window onto its text that scrolls sideways with
// the caret, a blinking caret, a selection made with Shift and the mouse, the
// clipboard, and password, read-only, digits-only and decimal-number modes
// with an optional length limit. Positions count UTF-16 units, but the caret
// never stands inside a surrogate pair and a pair is typed, deleted and cut
// whole. While the box has the focus the engine's window takes text input,
// so that typed and composed (Chinese) text reaches the box as character
// events, and the system caret follows the box's caret. Type "GUIEditBox".
class TQ_API CGUIEditBox : public IGUIElement {
public:
    CGUIEditBox(int id, const CTQRect& rect, IGUIEnvironment* environment, IGUIElement* parent);
    ~CGUIEditBox() override;

    static constexpr const char16_t* kTypeName = u"GUIEditBox";
    // How long each caret phase lasts.
    static constexpr uint32_t kBlinkMs = 600;

    void SetLimit(int limit);                    // 52
    void Clear();                                // 53
    void SetPasswordMode(bool on);               // 54
    void SetReadOnly(bool on);                   // 55
    void SetNumberOnly(bool on);                 // 56
    void SetCurPos(int position);                // 57
    void InsertText(const std::u16string& text); // 58
    void SetFloatOnly(bool on, int param);       // 59

    // Line feeds and carriage returns become spaces; the text is cut to the
    // limit; the caret goes to the start.
    void SetText(const std::u16string& text) override;
    void LoadAttributes(const char* table, bool onStack) override;
    bool OnEvent(const InputEvent& event) override;
    void Update(float time, uint32_t ms) override;
    void Draw() override;

    // Text the user typed or pasted: as InsertText, and in digits-only mode
    // refused unless every character is a digit; EDITBOX_CHANGE when it
    // changed the text.
    bool InsertTyped(const std::u16string& text);

    int GetLimit() const { return m_limit; }
    bool IsPasswordMode() const { return m_password; }
    bool IsReadOnly() const { return m_readOnly; }
    bool IsNumberOnly() const { return m_numberOnly; }
    bool IsFloatOnly() const { return m_floatOnly; }
    int GetFloatParam() const { return m_floatParam; }
    // The caret as an index into the text, and counted from the window start.
    int GetCaret() const { return m_caret; }
    int GetCursor() const { return m_caret - m_firstVisible; }
    int GetFirstVisible() const { return m_firstVisible; }
    // The last character shown whole (−1 for an empty text).
    int GetLastVisible();
    // The selection [start, end); empty when start == end.
    int GetSelectionStart() const { return m_anchor < m_caret ? m_anchor : m_caret; }
    int GetSelectionEnd() const { return m_anchor < m_caret ? m_caret : m_anchor; }
    bool IsCaretOn() const { return m_caretOn; }
    // The caret's distance from the box's left edge in pixels.
    float GetCaretOffset();
    // Whether the box holds the window's text input (it has the focus).
    bool HoldsTextInput() const { return m_textInput.Held(); }

private:
    IGUIFont* DrawingFont();
    float CharWidth(IGUIFont* font, size_t index) const;
    // Width of the text from `from` to `to` (units).
    float Width(int from, int to);
    float BoxWidth() const { return m_absRect.x2 - m_absRect.x1; }
    int Next(int position) const;
    int Previous(int position) const;
    // A boundary: never inside a surrogate pair, within the text.
    int Boundary(int position) const;
    void MoveCaret(int position, bool extend);
    void ScrollToCaret();
    void DeleteRange(int from, int to);
    bool DeleteSelection();
    // Inserts at the caret what fits the limit (cut on a character boundary);
    // answers the count of units inserted.
    int Insert(std::u16string text);
    // Whether `text` typed at the caret keeps the decimal form (digits, one
    // point, at most two digits after it).
    bool KeepsFloatForm(const std::u16string& text) const;
    void NoteDot();
    void Tell(int kind);
    void Wake();
    bool OnKey(const InputEvent& event);
    bool OnChar(const InputEvent& event);
    bool OnMouse(const InputEvent& event);
    int PositionAt(float x);
    bool Editable() const { return m_enabled && !m_readOnly; }
    bool HasFocus();
    void CopySelection();

    int m_limit = -1;
    int m_firstVisible = 0;
    int m_caret = 0;
    int m_anchor = 0;
    bool m_password = false;
    bool m_readOnly = false;
    bool m_numberOnly = false;
    bool m_floatOnly = false;
    int m_floatParam = 0;
    int m_dotCount = 0;
    int m_dotPos = 0;
    uint32_t m_blinkTime = 0;
    uint32_t m_now = 0;
    bool m_caretOn = true;
    bool m_mouseSelecting = false;
    // The first half of a surrogate pair, waiting for its second half.
    char16_t m_pendingHigh = 0;
    tessel::gui::TextInputClaim m_textInput;
};
