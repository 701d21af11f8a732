/*
 * Lays out, scrolls, draws and edits a box of text lines. Each stored line is cut into pieces,
 * placed on rows by a pen that carries over from line to line, so appending lays out only the new
 * line while other edits lay out everything again. Rows and pieces are in content coordinates; the
 * scroll bars' offsets turn them into screen positions for drawing, hit tests and the caret.
 * Drawing searches the rows for the first visible one and notes which lines it drew, and the
 * update step animates just those. Mouse, key and character events end in caret moves, edits and
 * notices to the parent.
 */
#include "gui/GUIMultiLineEditBox.h"

#include <algorithm>
#include <limits>

#include "gui/GUIAnimationImage.h"
#include "gui/GUIDrawing.h"
#include "gui/GUIEditing.h"
#include "gui/GUIScrollBar.h"
#include "gui/GUISkinTable.h"
#include "tessel/core/IAnimation.h"
#include "tessel/core/ITQEngine.h"
#include "tessel/core/ITexture.h"
#include "tessel/foundation/StrConvert.h"
#include "tessel/foundation/TQLogManager.h"
#include "tessel/gui/GUIEvents.h"
#include "tessel/gui/IGUIEnvironment.h"
#include "tessel/gui/IGUIFont.h"
#include "tessel/resources/TQScriptFile.h"

namespace {

namespace editing = tessel::gui::editing;
// Pixels the view moves for one unit of the wheel.
constexpr float kWheelStep = 10.0f;

// The message goes out at warning level. The callers are catch blocks, so the exception ends there
// and the box stays in use.
void LogError(const char16_t* text) {
    CTQLogManager::GetSingleton().LogMessage(text, LML_WARNING);
}

} // namespace

// Gives back the reference taken with Grab when the face was registered. A Face must not be
// copied, since both copies would drop the same reference; the map and the pieces share one
// through shared_ptr instead.
CGUIMultiLineEditBox::Face::~Face() {
    if (texture != nullptr)
        texture->Drop();
    if (animation != nullptr)
        animation->Drop();
}

// The size the face takes up in a row. An animation gives its frame size, a clipped picture the
// extent of its clip (a clip from 16 to 40 is 24 wide), and a whole picture its texture's size. A
// missing resource counts as 0 by 0.
CTQSize CGUIMultiLineEditBox::Face::Size() const {
    if (kind == 1)
        return animation != nullptr ? animation->GetFrameSize() : CTQSize(0.0f, 0.0f);
    if (hasClip)
        return CTQSize(clip.x2 - clip.x1, clip.y2 - clip.y1);
    return texture != nullptr ? *texture->GetSize() : CTQSize(0.0f, 0.0f);
}

CGUIMultiLineEditBox::CGUIMultiLineEditBox(int id, const CTQRect& rect, IGUIEnvironment* environment,
                                           IGUIElement* parent, bool editable)
    : IGUIElement(id, rect, environment, parent), m_editable(editable) {
    SetTypeName(kTypeName);
    // The view, width and scroll functions use the bars without a null check, so they have to
    // exist from here on.
    m_bars = std::make_unique<CGUIScrollBars>(this);
}

CGUIMultiLineEditBox::~CGUIMultiLineEditBox() {
    DropInlineAnims();
}

// Fetches the default font on first use if none was set; the result can still be null, and callers
// fall back on fixed sizes or skip the text. The kerning is set again on each call, so that
// measuring, hit tests and drawing all work with this box's own spacing.
IGUIFont* CGUIMultiLineEditBox::DrawingFont() {
    if (m_font == nullptr && m_environment != nullptr)
        SetFont(m_environment->GetFont(u"DEFAULT_EFONT_1"));
    if (m_font != nullptr)
        m_font->SetKerningWidth(m_hSpace);
    return m_font;
}

// The height of a row without tall faces: the font size, or 12 without a font, plus the line
// spacing. Size 14 with spacing 3 gives 17.
float CGUIMultiLineEditBox::LineHeight() {
    IGUIFont* font = DrawingFont();
    return (font != nullptr ? font->GetSize() : 12.0f) + m_lineSpace;
}

CTQRect CGUIMultiLineEditBox::GetViewRect() const {
    return m_bars->GetViewRect();
}

float CGUIMultiLineEditBox::GetScrollY() const {
    return m_bars->GetOffsetY();
}

float CGUIMultiLineEditBox::GetScrollX() const {
    return m_bars->GetOffsetX();
}

// The content is declared exactly as wide as the view, because lines wrap; only the height can go
// past it.
void CGUIMultiLineEditBox::UpdateRanges() {
    m_bars->SetContentSize(AvailableWidth(), GetContentHeight());
}

float CGUIMultiLineEditBox::AvailableWidth() const {
    CTQRect view = GetViewRect();
    return view.x2 - view.x1;
}

// Rows are stacked in order, so the bottom edge of the last one is the height of the whole
// content. This holds while a line is being laid out too, which is how a new row finds its place.
float CGUIMultiLineEditBox::GetContentHeight() const {
    return m_rows.empty() ? 0.0f : m_rows.back().y + m_rows.back().height;
}

// The largest useful offset: content 300 high in a view of 120 gives 180, and content that fits
// gives 0.
float CGUIMultiLineEditBox::MaxScroll() const {
    CTQRect view = GetViewRect();
    return std::max(0.0f, GetContentHeight() - (view.y2 - view.y1));
}

void CGUIMultiLineEditBox::SetScrollY(float y) {
    // Only NaN differs from itself. It has to be caught here, as clamp would let it through to the
    // bar.
    if (!(y == y))
        y = 0.0f;
    // The bar gets its new range before its position, so that the position is set against the
    // current content and not an older, shorter one.
    UpdateRanges();
    m_bars->Vertical()->SetPos(std::clamp(y, 0.0f, MaxScroll()));
}

void CGUIMultiLineEditBox::ScrollToBottom() {
    SetScrollY(MaxScroll());
}

// The parent's handler runs before this returns and may change the lines. Callers therefore keep
// no reference to a line across the call.
void CGUIMultiLineEditBox::Tell(int kind) {
    if (m_parent != nullptr)
        m_parent->OnEvent(tessel::gui::MakeGuiEvent(this, nullptr, kind));
}

bool CGUIMultiLineEditBox::HasFocus() {
    return m_environment != nullptr && m_environment->IsFocus(this);
}

// ---- layout ----

void CGUIMultiLineEditBox::NewRow() {
    // The new row starts at the bottom of the previous one, so that row must have its final height
    // by now. Only the last row ever grows, which keeps the positions of all earlier rows valid.
    Row row;
    row.y = GetContentHeight();
    row.height = LineHeight();
    m_rows.push_back(row);
    m_penX = 0.0f;
}

// Lays out one line after everything before it: the text runs on from the
// pen, wraps where the next character would pass the width, and faces take
// their picture's size (a taller face makes its row taller).
void CGUIMultiLineEditBox::LayoutLine(size_t index) {
    Line& line = m_lines[index];
    line.pieces.clear();
    IGUIFont* font = DrawingFont();
    const float avail = AvailableWidth();
    const float textHeight = font != nullptr ? font->GetSize() : 12.0f;
    // When the previous line did not end its row, this one goes on at the pen. Otherwise it opens
    // a row even if its text is empty, which is what gives a blank line its height.
    if (m_rowEnded || m_rows.empty())
        NewRow();
    line.firstRow = static_cast<int>(m_rows.size()) - 1;

    // Starts an empty text run at the pen on the current row. Its height is the bare font size
    // without line spacing, and drawing sets it on the bottom of the row.
    auto startRun = [&](int first) {
        Piece run;
        run.first = first;
        run.row = static_cast<int>(m_rows.size()) - 1;
        run.x = m_penX;
        run.height = textHeight;
        return run;
    };
    Piece run = startRun(0);
    // Stores the run if it has characters. It does not reset the run, so whoever flushes in
    // mid-line must start a new one, or the same characters would be stored twice.
    auto flush = [&]() {
        if (run.count > 0)
            line.pieces.push_back(run);
    };

    const std::u16string& t = line.text;
    size_t i = 0;
    while (i < t.size()) {
        // Codes are looked for only at a slash, so a code that begins with another character is
        // never found.
        if (t[i] == u'/' && !m_faces.empty()) {
            const std::shared_ptr<Face>* best = nullptr;
            size_t bestLength = 0;
            for (const auto& [code, face] : m_faces) {
                // The longest matching code wins, whatever order the map is walked in: with "/a"
                // and "/ab" registered, "/abc" shows the face of "/ab" followed by the letter c.
                // Near the end of the text compare uses what is left, so a longer code simply
                // doesn't match.
                if (code.size() > bestLength && t.compare(i, code.size(), code) == 0) {
                    best = &face;
                    bestLength = code.size();
                }
            }
            if (best != nullptr) {
                const CTQSize size = (*best)->Size();
                flush();
                // A face wider than the whole view stays on a row where the pen is at 0, since
                // another row would give it no more room.
                if (m_penX + size.width > avail && m_penX > 0.0f)
                    NewRow();
                Piece face;
                face.first = static_cast<int>(i);
                face.count = static_cast<int>(bestLength);
                face.row = static_cast<int>(m_rows.size()) - 1;
                face.x = m_penX;
                face.width = size.width;
                face.height = size.height;
                face.face = *best;
                if ((*best)->kind == 1 && (*best)->animation != nullptr) {
                    // Each occurrence gets its own player without a parent. The m_inlineAnims list
                    // holds the reference that is dropped later, and the piece only borrows the
                    // pointer. As players are made anew by every full layout, animations start
                    // over then.
                    auto* anim = new CGUIAnimationImage(0, CTQRect(0.0f, 0.0f, size.width, size.height),
                                                        m_environment, nullptr);
                    anim->SetAnimation((*best)->animation);
                    anim->SetCurrentAnim(u"loop");
                    anim->Play();
                    m_inlineAnims.push_back(anim);
                    face.anim = anim;
                }
                // Taken after the possible NewRow, which can move the row storage and changes
                // which row is last.
                Row& row = m_rows.back();
                row.height = std::max(row.height, size.height);
                line.pieces.push_back(face);
                m_penX += size.width;
                i += bestLength;
                // The text after the code begins a new run to the right of the face.
                run = startRun(static_cast<int>(i));
                continue;
            }
        }
        // Both halves of a surrogate pair are measured and placed as one unit, so a wrap never
        // parts them.
        size_t n = (editing::IsHigh(t[i]) && i + 1 < t.size() && editing::IsLow(t[i + 1])) ? 2 : 1;
        float w = 0.0f;
        // The advance is the character width plus kerning. Click placement and the caret add up
        // the same sum; a change here must be made there as well, or the caret drifts away from
        // the letters.
        if (font != nullptr)
            for (size_t k = i; k < i + n; ++k)
                w += font->GetCharWidth(t[k], true) + font->GetKerningWidth();
        // With a width of 100, the pen at 95 and a character 8 wide, the run so far is stored and
        // the character opens the next row at 0. The pen test lets a character wider than the view
        // stand on a row of its own.
        if (m_penX + w > avail && m_penX > 0.0f) {
            flush();
            NewRow();
            run = startRun(static_cast<int>(i));
        }
        run.count += static_cast<int>(n);
        run.width += w;
        m_penX += w;
        i += n;
    }
    flush();
    line.lastRow = static_cast<int>(m_rows.size()) - 1;
    // Leaves word for the next line: the pen stays where it is, and this flag decides whether that
    // line uses it.
    m_rowEnded = line.newLine;
}

// Also clears the borrowed pointers in the pieces, because Update and Draw would otherwise follow
// them into released players.
void CGUIMultiLineEditBox::DropInlineAnims() {
    for (CGUIAnimationImage* anim : m_inlineAnims)
        anim->Drop();
    m_inlineAnims.clear();
    for (Line& line : m_lines)
        for (Piece& piece : line.pieces)
            piece.anim = nullptr;
}

// Lays out all lines from scratch. It is needed whenever something before the end changes: the
// width, the spacing, a face or a line's text, as each position depends on the ones before it. Its
// cost grows with the whole text.
void CGUIMultiLineEditBox::Relayout() {
    // Must come before the lines are laid out, since that adds new players to the same list.
    DropInlineAnims();
    m_rows.clear();
    m_penX = 0.0f;
    m_rowEnded = true;
    m_layoutWidth = AvailableWidth();
    for (size_t i = 0; i < m_lines.size(); ++i)
        LayoutLine(i);
    // Setting the offset to itself holds it to the new content height, so that a shorter text does
    // not leave the view past its end.
    SetScrollY(GetScrollY());
}

void CGUIMultiLineEditBox::OnSizeChanged() {
    if (m_bars != nullptr)
        m_bars->Layout();
    // Wrapping depends on the width alone, so a change of height only needs the scroll range and
    // offset adjusted.
    if (AvailableWidth() != m_layoutWidth)
        Relayout();
    else
        SetScrollY(GetScrollY());
}

// ---- lines ----

bool CGUIMultiLineEditBox::Append(std::u16string text, const CTQColor& color, bool newLine) {
    editing::Flatten(text);
    // The older lines must be wrapped to the present width first, as the new one continues from
    // their last row and pen. The stored width starts at -1, so the first line goes through here
    // too.
    if (m_layoutWidth != AvailableWidth())
        Relayout();
    Line line;
    line.color = color;
    line.newLine = newLine;
    line.text = std::move(text);
    m_lines.push_back(std::move(line));
    try {
        LayoutLine(m_lines.size() - 1);
    } catch (...) {
        // A failed layout may have added rows or moved the pen. Removing the line is not enough,
        // so the rest is laid out again before the exception goes on to the caller.
        m_lines.pop_back();
        Relayout();
        throw;
    }
    // Once the content is taller than the view, every added line brings the end into view, even if
    // the user had scrolled up.
    if (GetContentHeight() > GetViewRect().y2 - GetViewRect().y1)
        ScrollToBottom();
    else
        UpdateRanges();
    return true;
}

bool CGUIMultiLineEditBox::AddTextLine(const std::u16string& text, bool newLine) {
    try {
        return Append(text, m_textColor, newLine);
    } catch (...) {
        LogError(u"ERROR,CGUIMultiLineEditBox::AddTextLine");
        return false;
    }
}

bool CGUIMultiLineEditBox::AddColorText(const std::u16string& text, const CTQColor& color) {
    try {
        return Append(text, color, true);
    } catch (...) {
        LogError(u"ERROR,CGUIMultiLineEditBox::AddTextLine");
        return false;
    }
}

bool CGUIMultiLineEditBox::AddUserTextLine(const std::u16string& text, bool newLine) {
    try {
        // The conversion writes into the buffer it is given, so it works on a copy of the caller's
        // text.
        std::u16string folded = text;
        CStrConvert::AllCharToPost(folded.data());
        return Append(folded, m_textColor, newLine);
    } catch (...) {
        LogError(u"CGUIMultiLineEditBox::AddUserTextLine异常");
        return false;
    }
}

bool CGUIMultiLineEditBox::AddUserColorText(const std::u16string& text, const CTQColor& color, bool newLine) {
    try {
        std::u16string folded = text;
        CStrConvert::AllCharToPost(folded.data());
        return Append(folded, color, newLine);
    } catch (...) {
        LogError(u"CGUIMultiLineEditBox::MEB_AddUserColorText异常");
        return false;
    }
}

// Empties the text but keeps the registered faces, the settings and the copied text of the last
// hit. The pen and row flag are reset with the rows, so that the next line opens a row at the top.
void CGUIMultiLineEditBox::Clear() {
    DropInlineAnims();
    m_lines.clear();
    m_rows.clear();
    m_penX = 0.0f;
    m_rowEnded = true;
    UpdateRanges();
    m_cursorLine = m_cursorIndex = 0;
    m_hitLine = -1;
    m_drawnFirst = m_drawnEnd = 0;
}

bool CGUIMultiLineEditBox::DeleteOneText(int first, int last) {
    if (m_lines.empty())
        return false;
    // Lines count from 1 (0 counts as 1); the range is taken in either order
    // and held to the lines there are.
    const int count = static_cast<int>(m_lines.size());
    if (first > last)
        std::swap(first, last);
    first = std::clamp(first, 1, count);
    last = std::clamp(last, 1, count);
    m_lines.erase(m_lines.begin() + (first - 1), m_lines.begin() + last);
    const int removed = last - first + 1;
    if (m_hitLine >= first - 1)
        m_hitLine = m_hitLine <= last - 1 ? -1 : m_hitLine - removed;
    if (m_cursorLine >= first - 1) {
        // A caret in a removed line goes to the line before the range, or to the first line if
        // there is none, and its index is held to that line's length.
        m_cursorLine = m_cursorLine <= last - 1 ? std::max(0, first - 2) : m_cursorLine - removed;
        m_cursorIndex = std::min<int>(
            m_cursorIndex, m_lines.empty() ? 0 : static_cast<int>(m_lines[m_cursorLine].text.size()));
    }
    Relayout();
    return true;
}

void CGUIMultiLineEditBox::AddFaceImageA(const std::u16string& code, ITexture* texture, const CTQRect& clip) {
    if (code.empty() || texture == nullptr)
        return;
    auto face = std::make_shared<Face>();
    face->kind = 0;
    // The box keeps its own reference, which the face gives back when the last piece or map entry
    // holding it goes.
    texture->Grab();
    face->texture = texture;
    face->clip = clip;
    face->hasClip = true;
    // Registering a code again replaces its face. Pieces already laid out keep the old face alive
    // until the layout below rebuilds them.
    m_faces[code] = face;
    Relayout();
}

void CGUIMultiLineEditBox::AddFaceImage(const std::u16string& code, ITexture* texture) {
    if (code.empty() || texture == nullptr)
        return;
    auto face = std::make_shared<Face>();
    face->kind = 0;
    texture->Grab();
    face->texture = texture;
    m_faces[code] = face;
    // Text already in the box picks up the new code this way. Registering faces before adding text
    // avoids a full layout of that text for each face.
    Relayout();
}

void CGUIMultiLineEditBox::AddAnimImage(const std::u16string& code, IAnimation* animation) {
    if (code.empty() || animation == nullptr)
        return;
    auto face = std::make_shared<Face>();
    face->kind = 1;
    animation->Grab();
    face->animation = animation;
    m_faces[code] = face;
    Relayout();
}

bool CGUIMultiLineEditBox::InsertText(const std::u16string& typed) {
    try {
        std::u16string text = typed;
        // Flattening comes before the limit, so the count is made on the text as it will be
        // stored.
        editing::Flatten(text);
        if (m_limitText >= 0) {
            // The limit counts UTF-16 units over all lines and holds only for text inserted here;
            // the functions that add whole lines can exceed it, hence the floor of 0. With a limit
            // of 10 and 8 units present, 2 of 5 new units are kept.
            int room = std::max(0, m_limitText - GetTextLength());
            if (static_cast<int>(text.size()) > room) {
                size_t cut = static_cast<size_t>(room);
                // If the cut would fall behind the first half of a surrogate pair, that half goes
                // too.
                if (cut > 0 && editing::IsHigh(text[cut - 1]))
                    --cut;
                text.resize(cut);
            }
        }
        if (text.empty())
            return true;
        if (m_lines.empty()) {
            Append(text, m_textColor, true);
            m_cursorLine = 0;
            m_cursorIndex = static_cast<int>(text.size());
            return true;
        }
        // The caret may be stale after other changes to the text, so both parts are held to what
        // exists before they are used as positions.
        m_cursorLine = std::clamp(m_cursorLine, 0, static_cast<int>(m_lines.size()) - 1);
        Line& line = m_lines[static_cast<size_t>(m_cursorLine)];
        m_cursorIndex = std::clamp(m_cursorIndex, 0, static_cast<int>(line.text.size()));
        line.text.insert(static_cast<size_t>(m_cursorIndex), text);
        m_cursorIndex += static_cast<int>(text.size());
        Relayout();
    } catch (...) {
        LogError(u"ERROR CGUIMultiLineEditBox::Insert");
    }
    return true;
}

void CGUIMultiLineEditBox::SetLineSpace(float space) {
    // NaN becomes 0 and other values are held to ±1000. The spacing is built into the row heights,
    // so a new value takes effect only through a layout.
    m_lineSpace = space == space ? std::clamp(space, -1000.0f, 1000.0f) : 0.0f;
    Relayout();
}

// Counts UTF-16 units without line breaks, so it can be less than the length of GetString. The sum
// is capped at the largest int.
int CGUIMultiLineEditBox::GetTextLength() const {
    size_t total = 0;
    for (const Line& line : m_lines)
        total += line.text.size();
    return static_cast<int>(std::min<size_t>(total, std::numeric_limits<int>::max()));
}

std::u16string CGUIMultiLineEditBox::GetString() const {
    std::u16string all;
    for (size_t i = 0; i < m_lines.size(); ++i) {
        all += m_lines[i].text;
        // A break goes only between lines, and only after one that ends its row: "ab" ending its
        // row, then "c" not ending it, then "d" give "ab\ncd".
        if (m_lines[i].newLine && i + 1 < m_lines.size())
            all += u'\n';
    }
    return all;
}

// 0 is the vertical bar and 1 the horizontal one; other numbers give null. The box keeps
// ownership.
IGUIElement* CGUIMultiLineEditBox::GetScrollBar(int which) {
    if (which == 0)
        return m_bars->Vertical();
    if (which == 1)
        return m_bars->Horizontal();
    return nullptr;
}

void CGUIMultiLineEditBox::MoveScrollBarLeft(float x, float y) {
    if (IGUIElement* bar = GetScrollBar(0))
        bar->MoveTo(x, y);
}

void CGUIMultiLineEditBox::LoadAttributes(const char* table, bool onStack) {
    IGUIElement::LoadAttributes(table, onStack);
    tessel::gui::SkinTable skinTable(m_environment, table, onStack, false);
    CTQScriptFile* skin = skinTable.Skin();
    // Without an open table the box keeps its present settings; the base class has read its
    // attributes by then.
    if (!skinTable.IsOpen())
        return;
    m_bars->LoadAttributes(skin);
    m_drawSide = skin->Getfieldbool("DRAWSIDE", false);
    CTQColor unused;
    skin->GetfieldColor("COLOR", unused);
    // The row spacing comes under the key of the vertical alignment.
    SetLineSpace(skin->Getfieldfloat("VALIGN", m_lineSpace));
    Relayout();
}

// ---- hits and the caret ----

int CGUIMultiLineEditBox::LineAt(const CTQVector& point) const {
    // Finds the row by binary search, then the piece on it. Blank space beside the text, points
    // outside the view and points below the last row all give -1.
    const CTQRect view = GetViewRect();
    if (m_rows.empty() ||
        !(point.x >= view.x1 && point.x < view.x2 && point.y >= view.y1 && point.y < view.y2))
        return -1;
    const float y = point.y - view.y1 + GetScrollY();
    const float x = point.x - view.x1 + GetScrollX();
    // Finds the first row that starts below the point and steps back one. With rows at 0, 14 and
    // 28, a y of 20 finds the third and so gives index 1.
    auto row =
        std::upper_bound(m_rows.begin(), m_rows.end(), y, [](float v, const Row& r) { return v < r.y; });
    if (row == m_rows.begin())
        return -1;
    const int rowIndex = static_cast<int>(row - m_rows.begin()) - 1;
    if (y >= m_rows[static_cast<size_t>(rowIndex)].y + m_rows[static_cast<size_t>(rowIndex)].height)
        return -1;
    // Lines are laid out in order, so their last rows never decrease and can be searched. Several
    // lines may share a row, so the walk goes on until a line starts below it.
    auto line = std::lower_bound(m_lines.begin(), m_lines.end(), rowIndex,
                                 [](const Line& l, int r) { return l.lastRow < r; });
    for (; line != m_lines.end() && line->firstRow <= rowIndex; ++line)
        for (const Piece& piece : line->pieces)
            if (piece.row == rowIndex && x >= piece.x && x < piece.x + piece.width)
                return static_cast<int>(line - m_lines.begin());
    return -1;
}

void CGUIMultiLineEditBox::PlaceCursorAt(const CTQVector& point) {
    if (m_lines.empty())
        return;
    int index = LineAt(point);
    const CTQRect view = GetViewRect();
    if (index < 0) {
        // Beyond the text: the end of the last line.
        if (point.y - view.y1 + GetScrollY() >= GetContentHeight()) {
            m_cursorLine = static_cast<int>(m_lines.size()) - 1;
            m_cursorIndex = static_cast<int>(m_lines.back().text.size());
        }
        return;
    }
    m_cursorLine = index;
    const Line& line = m_lines[static_cast<size_t>(index)];
    const float x = point.x - view.x1 + GetScrollX();
    IGUIFont* font = DrawingFont();
    for (const Piece& piece : line.pieces) {
        if (!(x >= piece.x && x < piece.x + piece.width) ||
            point.y - view.y1 + GetScrollY() < m_rows[static_cast<size_t>(piece.row)].y)
            continue;
        if (piece.face != nullptr || font == nullptr) {
            // A face counts as one unit: at x 20 and 16 wide, a click at 27 puts the caret before
            // its code and one at 29 after it, never inside.
            m_cursorIndex = x < piece.x + piece.width * 0.5f ? piece.first : piece.first + piece.count;
            return;
        }
        float pen = piece.x;
        for (int i = piece.first; i < piece.first + piece.count; ++i) {
            float w = font->GetCharWidth(line.text[static_cast<size_t>(i)], true) + font->GetKerningWidth();
            // The caret goes to the nearer edge of the character: for one from 20 to 28, a click
            // at 23 lands before it and one at 25 passes on to the next.
            if (x < pen + w * 0.5f) {
                m_cursorIndex = i;
                return;
            }
            pen += w;
        }
        m_cursorIndex = piece.first + piece.count;
        return;
    }
}

// Needs a current layout; Draw sees to that before calling. It also pulls a stale caret back into
// the text.
bool CGUIMultiLineEditBox::CaretPoint(float& x, float& y, float& h) {
    if (m_lines.empty() || m_rows.empty())
        return false;
    m_cursorLine = std::clamp(m_cursorLine, 0, static_cast<int>(m_lines.size()) - 1);
    const Line& line = m_lines[static_cast<size_t>(m_cursorLine)];
    m_cursorIndex = std::clamp(m_cursorIndex, 0, static_cast<int>(line.text.size()));
    const CTQRect view = GetViewRect();
    IGUIFont* font = DrawingFont();
    int row = line.firstRow;
    float px = 0.0f;
    for (const Piece& piece : line.pieces) {
        if (m_cursorIndex < piece.first)
            break;
        row = piece.row;
        px = piece.x;
        // Past this piece, its right edge is only the answer if no later piece claims the index.
        // Where a line wraps after 12 characters, index 12 is both the end of one piece and the
        // start of the next, and the caret shows at the start of the lower row.
        if (m_cursorIndex >= piece.first + piece.count) {
            px = piece.x + piece.width;
            continue;
        }
        if (piece.face == nullptr && font != nullptr)
            for (int i = piece.first; i < m_cursorIndex; ++i)
                px += font->GetCharWidth(line.text[static_cast<size_t>(i)], true) + font->GetKerningWidth();
        break;
    }
    const Row& r = m_rows[static_cast<size_t>(row)];
    h = LineHeight();
    x = view.x1 - GetScrollX() + px;
    // The caret stands on the bottom of the row, as the text does, so a tall face on the row does
    // not lift it.
    y = view.y1 - GetScrollY() + r.y + r.height - h;
    return true;
}

// ---- events ----

bool CGUIMultiLineEditBox::OnKey(const InputEvent& event) {
    // An empty box takes no keys; its first text comes in as characters. Keys handled below count
    // as used even when they change nothing, such as Left at the very start.
    if (!event.key.pressedDown || m_lines.empty())
        return false;
    m_cursorLine = std::clamp(m_cursorLine, 0, static_cast<int>(m_lines.size()) - 1);
    Line* line = &m_lines[static_cast<size_t>(m_cursorLine)];
    m_cursorIndex = std::clamp(m_cursorIndex, 0, static_cast<int>(line->text.size()));
    // These two give the length of the unit before or at an index, 2 for a surrogate pair and
    // otherwise 1, so that moving and erasing do not split a pair.
    auto unitBefore = [&](int index) {
        return index > 1 && editing::IsLow(line->text[static_cast<size_t>(index - 1)]) &&
                       editing::IsHigh(line->text[static_cast<size_t>(index - 2)])
                   ? 2
                   : 1;
    };
    auto unitAt = [&](int index) {
        return index + 1 < static_cast<int>(line->text.size()) &&
                       editing::IsHigh(line->text[static_cast<size_t>(index)]) &&
                       editing::IsLow(line->text[static_cast<size_t>(index + 1)])
                   ? 2
                   : 1;
    };
    // The caret shows at once after a key instead of waiting for the next blink.
    m_caretOn = true;
    switch (event.key.key) {
    case editing::kBack:
        if (m_cursorIndex > 0) {
            int n = unitBefore(m_cursorIndex);
            line->text.erase(static_cast<size_t>(m_cursorIndex - n), static_cast<size_t>(n));
            m_cursorIndex -= n;
        } else if (m_cursorLine > 0) {
            // Joins the line to the one before.
            Line& previous = m_lines[static_cast<size_t>(m_cursorLine - 1)];
            // The joint is the old length of the previous line, so it is read before the text is
            // appended. The erase after that leaves the line pointer unusable. The joined line
            // keeps the colour and row ending of the previous one.
            m_cursorIndex = static_cast<int>(previous.text.size());
            previous.text += line->text;
            m_lines.erase(m_lines.begin() + m_cursorLine);
            --m_cursorLine;
        } else {
            return true;
        }
        Relayout();
        Tell(EGET_EDITBOX_CHANGED);
        return true;
    case editing::kDelete:
        if (m_cursorIndex < static_cast<int>(line->text.size())) {
            line->text.erase(static_cast<size_t>(m_cursorIndex), static_cast<size_t>(unitAt(m_cursorIndex)));
        } else if (m_cursorLine + 1 < static_cast<int>(m_lines.size())) {
            line->text += m_lines[static_cast<size_t>(m_cursorLine + 1)].text;
            m_lines.erase(m_lines.begin() + m_cursorLine + 1);
        } else {
            return true;
        }
        Relayout();
        Tell(EGET_EDITBOX_CHANGED);
        return true;
    // Return adds no line break here; the parent is told and decides what to do.
    case editing::kReturn:
        Tell(EGET_EDITBOX_ENTER);
        return true;
    case editing::kLeft:
        if (m_cursorIndex > 0) {
            m_cursorIndex -= unitBefore(m_cursorIndex);
        } else if (m_cursorLine > 0) {
            --m_cursorLine;
            m_cursorIndex = static_cast<int>(m_lines[static_cast<size_t>(m_cursorLine)].text.size());
        }
        return true;
    case editing::kRight:
        if (m_cursorIndex < static_cast<int>(line->text.size())) {
            m_cursorIndex += unitAt(m_cursorIndex);
        } else if (m_cursorLine + 1 < static_cast<int>(m_lines.size())) {
            ++m_cursorLine;
            m_cursorIndex = 0;
        }
        return true;
    case editing::kUp:
    case editing::kDown: {
        // Moves by stored lines, not by wrapped rows. The index is kept where the target line is
        // long enough: 9 becomes 4 in a line of 4 characters.
        int next = m_cursorLine + (event.key.key == editing::kUp ? -1 : 1);
        if (next >= 0 && next < static_cast<int>(m_lines.size())) {
            m_cursorLine = next;
            m_cursorIndex =
                std::min(m_cursorIndex, static_cast<int>(m_lines[static_cast<size_t>(next)].text.size()));
        }
        return true;
    }
    default:
        return false;
    }
}

bool CGUIMultiLineEditBox::OnEvent(const InputEvent& event) {
    switch (event.type) {
    case EET_GUI_EVENT:
        if (event.gui.caller == this && event.gui.guiKind == EGET_ELEMENT_FOCUSED && m_editable)
            m_textInput.Take(m_environment, static_cast<int>(LineHeight()));
        else if (event.gui.caller == this && event.gui.guiKind == EGET_ELEMENT_FOCUS_LOST)
            m_textInput.Release();
        break;
    case EET_MOUSE_INPUT_EVENT: {
        const CTQVector point(event.mouse.x, event.mouse.y);
        if (!IsPointInside(point))
            break;
        int hit = LineAt(point);
        // Any mouse event over a line, a plain move included, updates the hit, and this happens
        // before the parent is told so that its handler can read the text. A miss keeps the
        // previous hit.
        if (hit >= 0) {
            m_hitLine = hit;
            m_hitText = m_lines[static_cast<size_t>(hit)].text;
        }
        switch (event.mouse.mouseKind) {
        case EMIE_LMOUSE_PRESSED_DOWN:
            Tell(EGET_EDITBOX_MOUSELDOWN);
            PlaceCursorAt(point);
            m_caretOn = true;
            return true;
        case EMIE_LMOUSE_DBCLICK:
            Tell(EGET_MEB_LDBCLICK);
            return true;
        case EMIE_MOUSE_WHEEL:
            // Only the focused box takes the wheel. A positive wheel value scrolls towards the
            // top: from offset 35, one unit leads to 25.
            if (HasFocus()) {
                SetScrollY(GetScrollY() - event.mouse.wheel * kWheelStep);
                return true;
            }
            break;
        default:
            break;
        }
        break;
    }
    case EET_KEY_INPUT_EVENT:
        if (m_editable && m_enabled && HasFocus() && OnKey(event))
            return true;
        break;
    case EET_CHAR_INPUT_EVENT:
        // Control characters below 32 are left out; Backspace and Return do their work as keys.
        if (m_editable && m_enabled && HasFocus() && event.chr.ch >= 32 && event.chr.ch <= 0xFFFF) {
            // Typed text goes in at the caret, a surrogate pair once both
            // halves are there (a lone half is dropped).
            char16_t c = static_cast<char16_t>(event.chr.ch);
            if (editing::IsHigh(c)) {
                m_pendingHigh = c;
                return true;
            }
            std::u16string typed;
            if (editing::IsLow(c)) {
                // A second half with no first half waiting is taken and ignored. Any ordinary
                // character also discards a waiting first half.
                if (m_pendingHigh == 0)
                    return true;
                typed = {m_pendingHigh, c};
            } else {
                typed = {c};
            }
            m_pendingHigh = 0;
            int before = GetTextLength();
            InsertText(typed);
            // Text refused by the limit leaves the length as it was, and then the parent hears
            // nothing.
            if (GetTextLength() != before)
                Tell(EGET_EDITBOX_CHANGED);
            return true;
        }
        break;
    default:
        break;
    }
    return IGUIElement::OnEvent(event);
}

// ---- frame ----

void CGUIMultiLineEditBox::Update(float time, uint32_t ms) {
    // The unsigned difference stays right when the millisecond counter wraps round to 0.
    if (m_editable && ms - m_blinkTime > 600) {
        m_caretOn = !m_caretOn;
        m_blinkTime = ms;
    }
    // Covers a loss of focus that came without an event to this box.
    if (m_textInput.Held() && !HasFocus())
        m_textInput.Release();
    // Only the faces in view move.
    for (int i = m_drawnFirst; i < m_drawnEnd && i < static_cast<int>(m_lines.size()); ++i)
        for (Piece& piece : m_lines[static_cast<size_t>(i)].pieces)
            if (piece.anim != nullptr)
                piece.anim->Update(time, ms);
    IGUIElement::Update(time, ms);
}

void CGUIMultiLineEditBox::Draw() {
    if (!m_visible)
        return;
    IGUIElement::Draw(); // the scroll bars
    ITQEngine* engine = m_environment != nullptr ? m_environment->GetEngine() : nullptr;
    IGUIFont* font = DrawingFont();
    // Reset before the exits below, so that a frame ending early there leaves no faces for Update
    // to advance.
    m_drawnFirst = m_drawnEnd = 0;
    if (engine == nullptr)
        return;
    // The view can change width without a resize, as it excludes the visible scroll bars. The
    // searches below need rows that match the present width.
    if (m_layoutWidth != AvailableWidth())
        Relayout();
    const CTQRect view = GetViewRect();
    if (m_bkColor.a > 0.0f)
        engine->RenderFillRect(view.x1, view.y1, view.x2, view.y2, m_bkColor.GetHWColor(), m_zValue);
    tessel::gui::ClipScope clip(engine, view);
    if (clip.Empty() || m_lines.empty())
        return;
    const float top = GetScrollY(), bottom = GetScrollY() + (view.y2 - view.y1);
    // The first row that reaches into the view, and the first line on it.
    auto row = std::upper_bound(m_rows.begin(), m_rows.end(), top,
                                [](float v, const Row& r) { return v < r.y + r.height; });
    const int firstRow = static_cast<int>(row - m_rows.begin());
    // The first line whose last row reaches the visible one; it may have begun further up. If no
    // row is visible this is the end, and nothing is drawn.
    auto first = std::lower_bound(m_lines.begin(), m_lines.end(), firstRow,
                                  [](const Line& l, int r) { return l.lastRow < r; });
    m_drawnFirst = static_cast<int>(first - m_lines.begin());
    m_drawnEnd = m_drawnFirst;
    CTQColor old = font != nullptr ? font->GetColor() : CTQColor();
    std::u16string piece;
    for (auto line = first; line != m_lines.end(); ++line) {
        // Later lines start no higher than this one, so the first that begins below the view ends
        // the loop.
        if (m_rows[static_cast<size_t>(line->firstRow)].y >= bottom)
            break;
        ++m_drawnEnd;
        bool any = false;
        CTQRect hit(0.0f, 0.0f, 0.0f, 0.0f);
        if (font != nullptr)
            font->SetColor(line->color);
        for (Piece& p : line->pieces) {
            const Row& r = m_rows[static_cast<size_t>(p.row)];
            // A long wrapped line can be partly in view, so its pieces are checked one by one.
            if (r.y + r.height <= top || r.y >= bottom)
                continue;
            const float x = view.x1 - GetScrollX() + p.x;
            // Pieces rest on the bottom of their row: on a row at 40 that is 32 high, text 12 high
            // is drawn at 60, level with the foot of the face.
            const float y = view.y1 - GetScrollY() + r.y + r.height - p.height;
            if (x >= view.x2 || x + p.width <= view.x1)
                continue;
            CTQRect box(x, y, x + p.width, y + p.height);
            // The hit rectangle grows to enclose the pieces drawn in this frame. A line with none
            // keeps its earlier rectangle.
            hit = any ? CTQRect(std::min(hit.x1, box.x1), std::min(hit.y1, box.y1), std::max(hit.x2, box.x2),
                                std::max(hit.y2, box.y2))
                      : box;
            any = true;
            if (p.face == nullptr) {
                if (font == nullptr)
                    continue;
                // The font takes a terminated string, so the run is copied out of the line; one
                // buffer serves all runs.
                piece.assign(line->text, static_cast<size_t>(p.first), static_cast<size_t>(p.count));
                if (m_drawSide)
                    font->DrawOutlined(x, y, piece.c_str(), m_sideColor, 0.5f);
                else
                    font->DrawAligned(box, piece.c_str(), 0, 0, m_zValue);
            } else if (p.anim != nullptr) {
                // The player has no parent to place it, so it is moved to its screen position each
                // time, which also follows scrolling.
                p.anim->MoveTo(x, y);
                p.anim->Draw();
            } else if (p.face->texture != nullptr) {
                if (p.face->hasClip) {
                    const CTQRect& c = p.face->clip;
                    engine->TextureRenderClip(p.face->texture, x, y, p.width, p.height, c.x1, c.y1,
                                              c.x2 - c.x1, c.y2 - c.y1, 0.0f, 0.5f, tessel::gui::kWhite);
                } else {
                    engine->TextureRender(p.face->texture, x, y, m_zValue, tessel::gui::kWhite);
                }
            }
        }
        if (any)
            line->hitRect = hit;
    }
    if (font != nullptr)
        font->SetColor(old);
    if (m_editable && HasFocus()) {
        float x = 0.0f, y = 0.0f, h = 0.0f;
        if (CaretPoint(x, y, h)) {
            // The text input follows the caret even while the blink hides it.
            m_textInput.PlaceCaret(x, y);
            if (m_caretOn && x >= view.x1 && x <= view.x2)
                engine->RenderLine(x, y, x, y + h, m_textColor.GetHWColor(), m_zValue);
        }
    }
}
