#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "gui/GUIScrollBars.h"
#include "gui/GUITextInput.h"
#include "tessel/gui/IGUIElement.h"

class ITexture;
class IAnimation;
class CGUIAnimationImage;

// A scrolling view of coloured text lines with inline faces (emoticons): codes
// starting with "/" registered as pictures or animations show the face in
// place of the code. Lines wrap to the width; a line that does not end its
// row (newLine false) is followed on the same row by the next one. Clicks and
// double clicks on a line are told to the parent, which reads the line with
// GetHitString (chat logs make links of lines this way). The layout is kept
// per line and row, so a frame draws only the rows in view, however many
// lines the box holds. Type "GUIMultiLineEditBox".
class TQ_API CGUIMultiLineEditBox : public IGUIElement {
public:
    CGUIMultiLineEditBox(int id, const CTQRect& rect, IGUIEnvironment* environment, IGUIElement* parent,
                         bool editable);
    ~CGUIMultiLineEditBox() override;

    static constexpr const char16_t* kTypeName = u"GUIMultiLineEditBox";

    // A face: a picture (kind 0: the texture, or a part of it) or an
    // animation (kind 1) shown in place of its code.
    struct Face {
        int kind = 0;
        ITexture* texture = nullptr;
        CTQRect clip{0.0f, 0.0f, 0.0f, 0.0f};
        bool hasClip = false;
        IAnimation* animation = nullptr;
        ~Face();
        CTQSize Size() const;
    };

    // A run of one line placed on one row: characters [first, first + count)
    // of the line's text, or one face.
    struct Piece {
        int first = 0;
        int count = 0;
        int row = 0;
        float x = 0.0f;
        float width = 0.0f;
        float height = 0.0f;
        std::shared_ptr<Face> face;
        CGUIAnimationImage* anim = nullptr;
    };

    struct Line {
        CTQColor color;
        bool newLine = true;
        CTQRect hitRect{0.0f, 0.0f, 0.0f, 0.0f};
        std::u16string text;
        std::vector<Piece> pieces;
        int firstRow = 0;
        int lastRow = 0;
    };

    struct Row {
        float y = 0.0f;
        float height = 0.0f;
    };

    IGUIElement* GetScrollBar(int which);                                                   // 52
    void Clear();                                                                           // 53
    void SetEditable(bool on) { m_editable = on; }                                          // 54
    bool AddTextLine(const std::u16string& text, bool newLine);                             // 55
    bool AddColorText(const std::u16string& text, const CTQColor& color);                   // 56
    bool AddUserTextLine(const std::u16string& text, bool newLine);                         // 57
    bool AddUserColorText(const std::u16string& text, const CTQColor& color, bool newLine); // 58
    void AddFaceImageA(const std::u16string& code, ITexture* texture, const CTQRect& clip); // 59
    void AddFaceImage(const std::u16string& code, ITexture* texture);                       // 60
    void AddAnimImage(const std::u16string& code, IAnimation* animation);                   // 61
    bool InsertText(const std::u16string& text);                                            // 62
    void SetLineSpace(float space);                                                         // 63
    void SetLimitText(int limit) { m_limitText = limit < 0 ? -1 : limit; }                  // 64
    int GetTextLength() const;                                                              // 65
    const std::u16string& GetHitString() const { return m_hitText; }                        // 66
    std::u16string GetString() const;                                                       // 67
    void MoveScrollBarLeft(float x, float y);                                               // 68
    bool DeleteOneText(int first, int last);                                                // 69

    void LoadAttributes(const char* table, bool onStack) override;
    bool OnEvent(const InputEvent& event) override;
    void Update(float time, uint32_t ms) override;
    void Draw() override;
    void OnSizeChanged() override;

    bool IsEditable() const { return m_editable; }
    bool IsDrawSide() const { return m_drawSide; }
    float GetLineSpace() const { return m_lineSpace; }
    int GetLimitText() const { return m_limitText; }
    size_t GetLineCount() const { return m_lines.size(); }
    const Line& GetLine(size_t index) const { return m_lines[index]; }
    const std::vector<Row>& GetRows() const { return m_rows; }
    float GetScrollY() const;
    float GetScrollX() const;
    float GetContentHeight() const;
    // The view: the rectangle less the visible scroll bars.
    CTQRect GetViewRect() const;
    void SetScrollY(float y);
    // The index of the line last hit by the mouse, −1 when none (or deleted).
    int GetHitLine() const { return m_hitLine; }
    int GetCursorLine() const { return m_cursorLine; }
    int GetCursorIndex() const { return m_cursorIndex; }
    // The lines whose rows were drawn by the last Draw: [first, end).
    int GetDrawnFirst() const { return m_drawnFirst; }
    int GetDrawnEnd() const { return m_drawnEnd; }
    size_t GetInlineAnimCount() const { return m_inlineAnims.size(); }

private:
    IGUIFont* DrawingFont();
    float LineHeight();
    float AvailableWidth() const;
    bool Append(std::u16string text, const CTQColor& color, bool newLine);
    void LayoutLine(size_t index);
    void Relayout();
    void DropInlineAnims();
    void NewRow();
    void ScrollToBottom();
    // The bars' ranges from the content's height.
    void UpdateRanges();
    float MaxScroll() const;
    // The line and piece under a point, −1 when none.
    int LineAt(const CTQVector& point) const;
    void PlaceCursorAt(const CTQVector& point);
    void Tell(int kind);
    bool OnKey(const InputEvent& event);
    bool HasFocus();
    // The caret's top-left corner in screen coordinates; false without lines.
    bool CaretPoint(float& x, float& y, float& h);

    std::vector<Line> m_lines;
    std::vector<Row> m_rows;
    std::unordered_map<std::u16string, std::shared_ptr<Face>> m_faces;
    std::vector<CGUIAnimationImage*> m_inlineAnims;
    // The scroll bars hold the scroll offsets (their positions).
    std::unique_ptr<CGUIScrollBars> m_bars;
    float m_lineSpace = 0.0f;
    int m_limitText = -1;
    bool m_editable;
    bool m_drawSide = false;
    CTQColor m_sideColor{0.0f, 0.0f, 0.0f, 1.0f};
    // Where the next line goes: the pen on the last row, and whether the last
    // line ended its row.
    float m_penX = 0.0f;
    bool m_rowEnded = true;
    float m_layoutWidth = -1.0f;
    // The line last hit: a copy of its text (it outlives the line) and its index.
    std::u16string m_hitText;
    int m_hitLine = -1;
    int m_cursorLine = 0;
    int m_cursorIndex = 0;
    int m_drawnFirst = 0;
    int m_drawnEnd = 0;
    uint32_t m_blinkTime = 0;
    bool m_caretOn = true;
    char16_t m_pendingHigh = 0;
    tessel::gui::TextInputClaim m_textInput;
};
