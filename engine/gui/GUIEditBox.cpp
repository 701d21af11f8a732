/*
 * Holds a one-line text with a caret, a selection and a window that scrolls sideways, and turns
 * keys, characters, mouse and clipboard into edits. The text is UTF-16; m_caret, m_anchor and
 * m_firstVisible are unit indexes into it, kept off the middle of surrogate pairs. An edit changes
 * the text, sets caret and anchor, then calls NoteDot, ScrollToCaret and Wake in that order.
 * Insert and DeleteRange send no message themselves: the input handlers tell the parent
 * afterwards. Drawing and hit testing share CharWidth, so that caret, selection and clicks agree.
 */
#include "gui/GUIEditBox.h"

#include <algorithm>

#include "gui/GUIDrawing.h"
#include "gui/GUIEditing.h"
#include "platform/Window.h"
#include "tessel/core/ITQEngine.h"
#include "tessel/gui/GUIEvents.h"
#include "tessel/gui/IGUIEnvironment.h"
#include "tessel/gui/IGUIFont.h"

namespace {

namespace editing = tessel::gui::editing;
// The selection's background.
constexpr unsigned kSelection = 0xFF3399FFu;

bool IsDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

// The first `room` units of the text, not cutting a surrogate pair in two.
void CutTo(std::u16string& text, size_t room) {
    if (text.size() <= room)
        return;
    // With room for 3 units and a pair at units 2 and 3, the cut would fall inside the pair, so 2
    // units stay.
    if (room > 0 && editing::IsHigh(text[room - 1]))
        --room;
    text.resize(room);
}

} // namespace

CGUIEditBox::CGUIEditBox(int id, const CTQRect& rect, IGUIEnvironment* environment, IGUIElement* parent)
    : IGUIElement(id, rect, environment, parent) {
    SetTypeName(kTypeName);
    m_textColor.SetHWColor(0xFF000000u);
    if (m_environment != nullptr)
        SetFont(m_environment->GetFont(u"DEFAULT_EFONT_1"));
}

CGUIEditBox::~CGUIEditBox() = default;

IGUIFont* CGUIEditBox::DrawingFont() {
    IGUIFont* font = m_font;
    if (font == nullptr && m_environment != nullptr)
        font = m_environment->GetFont(u"DEFAULT_EFONT_1");
    // The spacing is kept by the font, not by the box, so it is set anew each time; CharWidth
    // reads it back and must be given a font that came from here.
    if (font != nullptr)
        font->SetKerningWidth(m_hSpace);
    return font;
}

float CGUIEditBox::CharWidth(IGUIFont* font, size_t index) const {
    char16_t c = m_password ? u'*' : m_text[index];
    return font->GetCharWidth(c, true) + font->GetKerningWidth();
}

float CGUIEditBox::Width(int from, int to) {
    IGUIFont* font = DrawingFont();
    if (font == nullptr)
        return 0.0f;
    float w = 0.0f;
    for (int i = std::max(0, from); i < to && i < static_cast<int>(m_text.size()); ++i)
        w += CharWidth(font, static_cast<size_t>(i));
    return w;
}

// A pair is one step: with a pair at units 0 and 1, Next(0) is 2 and Previous(2) is 0.
int CGUIEditBox::Next(int position) const {
    const int length = static_cast<int>(m_text.size());
    if (position >= length)
        return length;
    int next = position + 1;
    if (next < length && editing::IsHigh(m_text[position]) && editing::IsLow(m_text[next]))
        ++next;
    return next;
}

int CGUIEditBox::Previous(int position) const {
    if (position <= 0)
        return 0;
    int previous = position - 1;
    if (previous > 0 && editing::IsLow(m_text[previous]) && editing::IsHigh(m_text[previous - 1]))
        --previous;
    return previous;
}

// Brings any index into the text, then moves it from between the halves of a pair to before the
// first, so that no edit or caret splits one.
int CGUIEditBox::Boundary(int position) const {
    const int length = static_cast<int>(m_text.size());
    position = std::clamp(position, 0, length);
    if (position > 0 && position < length && editing::IsLow(m_text[position]) &&
        editing::IsHigh(m_text[position - 1]))
        --position;
    return position;
}

int CGUIEditBox::GetLastVisible() {
    IGUIFont* font = DrawingFont();
    const int length = static_cast<int>(m_text.size());
    if (font == nullptr)
        return length - 1;
    const float box = BoxWidth();
    float w = 0.0f;
    // Stays one before the window when nothing fits, so callers can use the result plus one as an
    // end. With a box 50 wide, characters of 20 and m_firstVisible 3, units 3 and 4 fit and the
    // answer is 4.
    int last = m_firstVisible - 1;
    for (int i = m_firstVisible; i < length; ++i) {
        w += CharWidth(font, static_cast<size_t>(i));
        if (w > box)
            break;
        last = i;
    }
    return last;
}

float CGUIEditBox::GetCaretOffset() {
    return std::min(Width(m_firstVisible, m_caret), BoxWidth());
}

// The window follows the caret: it starts no later than the caret and no
// earlier than needed to show the caret at its right edge.
void CGUIEditBox::ScrollToCaret() {
    m_caret = Boundary(m_caret);
    m_anchor = Boundary(m_anchor);
    m_firstVisible = Boundary(std::min(m_firstVisible, m_caret));
    const float box = BoxWidth();
    // Drops characters at the left until the caret fits. In a box 50 wide with characters of 20, a
    // window from 0 and a caret at 4 measure 80, then 60, then 40, so the window starts at 2.
    while (m_firstVisible < m_caret && Width(m_firstVisible, m_caret) > box)
        m_firstVisible = Next(m_firstVisible);
}

// Shows the caret at once and starts its blink afresh, counted from the last Update since no time
// is passed in.
void CGUIEditBox::Wake() {
    m_caretOn = true;
    m_blinkTime = m_now;
}

void CGUIEditBox::MoveCaret(int position, bool extend) {
    m_caret = Boundary(position);
    if (!extend)
        m_anchor = m_caret;
    ScrollToCaret();
    Wake();
}

// Notes only the first dot, even if there are more. m_dotPos has a meaning only while m_dotCount
// is 1, since it is not reset.
void CGUIEditBox::NoteDot() {
    size_t dot = m_text.find(u'.');
    if (dot != std::u16string::npos && dot < 1025) {
        m_dotCount = 1;
        m_dotPos = static_cast<int>(dot);
    } else {
        m_dotCount = 0;
    }
}

// The parent's handler runs inside this call and may call back into the box, so edits are finished
// before it is told.
void CGUIEditBox::Tell(int kind) {
    if (m_parent != nullptr)
        m_parent->OnEvent(tessel::gui::MakeGuiEvent(this, nullptr, kind));
}

// ---- operations ----

void CGUIEditBox::SetLimit(int limit) {
    // Here -1 stands for no limit, while 0 admits no text. Text that is already longer is not cut;
    // it just cannot grow.
    m_limit = limit < 0 ? -1 : limit;
}

void CGUIEditBox::Clear() {
    m_text.clear();
    m_caret = m_anchor = m_firstVisible = 0;
    m_pendingHigh = 0;
    NoteDot();
}

void CGUIEditBox::SetPasswordMode(bool on) {
    m_password = on;
    ScrollToCaret();
}

void CGUIEditBox::SetReadOnly(bool on) {
    m_readOnly = on;
}

void CGUIEditBox::SetNumberOnly(bool on) {
    m_numberOnly = on;
}

void CGUIEditBox::SetFloatOnly(bool on, int param) {
    m_floatOnly = on;
    m_floatParam = param;
}

void CGUIEditBox::SetCurPos(int position) {
    MoveCaret(position, false);
}

// The caret goes to the start, not the end. The number, float and password rules are not applied
// here; they hold for typing and pasting.
void CGUIEditBox::SetText(const std::u16string& text) {
    std::u16string flat = text;
    editing::Flatten(flat);
    if (m_limit >= 0)
        CutTo(flat, static_cast<size_t>(m_limit));
    IGUIElement::SetText(flat);
    m_caret = m_anchor = m_firstVisible = 0;
    m_pendingHigh = 0;
    NoteDot();
}

void CGUIEditBox::LoadAttributes(const char* table, bool onStack) {
    IGUIElement::LoadAttributes(table, onStack);
    // Passes the text the base class has loaded through the same flattening and limit as any
    // other, and puts the caret at the start.
    SetText(m_text);
}

int CGUIEditBox::Insert(std::u16string text) {
    // Must come first, so that the units it frees count as room. With a limit of 5 and 4 units
    // left, inserting "abc" puts in only "a".
    DeleteSelection();
    editing::Flatten(text);
    if (m_limit >= 0) {
        // Only what the limit leaves room for.
        size_t room = m_text.size() < static_cast<size_t>(m_limit) ? m_limit - m_text.size() : 0;
        CutTo(text, room);
    }
    if (text.empty())
        return 0;
    m_text.insert(static_cast<size_t>(m_caret), text);
    m_caret += static_cast<int>(text.size());
    m_anchor = m_caret;
    NoteDot();
    ScrollToCaret();
    Wake();
    return static_cast<int>(text.size());
}

void CGUIEditBox::InsertText(const std::u16string& text) {
    if (m_limit >= 0 && static_cast<int>(m_text.size()) >= m_limit &&
        GetSelectionStart() == GetSelectionEnd())
        return;
    Insert(text);
}

bool CGUIEditBox::KeepsFloatForm(const std::u16string& text) const {
    // Tries the edit on a copy, with the selection replaced, and judges the whole result. 12.34
    // passes, while 12.345, a second dot or a minus sign does not; a lone dot passes, so that a
    // number can be typed piece by piece.
    std::u16string result = m_text;
    result.erase(static_cast<size_t>(GetSelectionStart()),
                 static_cast<size_t>(GetSelectionEnd() - GetSelectionStart()));
    result.insert(static_cast<size_t>(GetSelectionStart()), text);
    size_t dot = std::u16string::npos;
    for (size_t i = 0; i < result.size(); ++i) {
        if (result[i] == u'.') {
            if (dot != std::u16string::npos)
                return false;
            dot = i;
        } else if (!IsDigit(result[i])) {
            return false;
        }
    }
    return dot == std::u16string::npos || result.size() - dot - 1 <= 2;
}

bool CGUIEditBox::InsertTyped(const std::u16string& typed) {
    std::u16string text = typed;
    editing::Flatten(text);
    if (m_password) {
        // What could not be typed cannot be pasted either.
        text.erase(std::remove_if(text.begin(), text.end(), [](char16_t c) { return c < 33 || c > 126; }),
                   text.end());
    }
    if (text.empty())
        return false;
    // One unfitting character refuses the whole paste here, whereas password mode above takes out
    // just the unfitting ones.
    if (m_numberOnly && !std::all_of(text.begin(), text.end(), IsDigit))
        return false;
    if (m_floatOnly && !KeepsFloatForm(text))
        return false;
    bool hadSelection = GetSelectionStart() != GetSelectionEnd();
    if (m_limit >= 0 && static_cast<int>(m_text.size()) >= m_limit && !hadSelection)
        return false;
    // Nothing may fit although the selection is already gone, as when a surrogate pair meets room
    // for one unit. The text has changed then, so the parent is still told.
    if (Insert(text) == 0 && !hadSelection)
        return false;
    Tell(EGET_EDITBOX_CHANGE);
    return true;
}

void CGUIEditBox::DeleteRange(int from, int to) {
    from = Boundary(from);
    to = Boundary(to);
    if (from >= to)
        return;
    m_text.erase(static_cast<size_t>(from), static_cast<size_t>(to - from));
    m_caret = m_anchor = from;
    NoteDot();
    ScrollToCaret();
    Wake();
}

bool CGUIEditBox::DeleteSelection() {
    int from = GetSelectionStart(), to = GetSelectionEnd();
    if (from == to)
        return false;
    DeleteRange(from, to);
    return true;
}

void CGUIEditBox::CopySelection() {
    // A password box never gives its text away.
    if (m_password || GetSelectionStart() == GetSelectionEnd())
        return;
    platform::SetClipboardText(m_text.substr(static_cast<size_t>(GetSelectionStart()),
                                             static_cast<size_t>(GetSelectionEnd() - GetSelectionStart())));
}

bool CGUIEditBox::HasFocus() {
    return m_environment != nullptr && m_environment->IsFocus(this);
}

// ---- events ----

bool CGUIEditBox::OnEvent(const InputEvent& event) {
    switch (event.type) {
    case EET_GUI_EVENT:
        if (event.gui.caller == this && event.gui.guiKind == EGET_ELEMENT_FOCUSED) {
            IGUIFont* font = DrawingFont();
            float height = font != nullptr ? font->GetSize() : m_absRect.y2 - m_absRect.y1;
            m_textInput.Take(m_environment, static_cast<int>(std::max(height, m_absRect.y2 - m_absRect.y1)));
            Wake();
        } else if (event.gui.caller == this && event.gui.guiKind == EGET_ELEMENT_FOCUS_LOST) {
            m_textInput.Release();
            m_pendingHigh = 0;
            m_mouseSelecting = false;
        }
        break;
    case EET_KEY_INPUT_EVENT:
        if (HasFocus() && m_enabled && OnKey(event))
            return true;
        break;
    case EET_CHAR_INPUT_EVENT:
        if (HasFocus() && Editable())
            return OnChar(event);
        break;
    case EET_MOUSE_INPUT_EVENT:
        if (OnMouse(event))
            return true;
        break;
    default:
        break;
    }
    return IGUIElement::OnEvent(event);
}

// Answers true when the key is handled here and goes no further.
bool CGUIEditBox::OnKey(const InputEvent& event) {
    // Keys that act here still answer false, which lets the event go on to the base class; only
    // Delete answers true.
    if (!event.key.pressedDown)
        return false;
    const bool shift = event.key.shift != 0;
    const bool control = event.key.control != 0;
    if (control) {
        switch (event.key.key) {
        case 'A':
            m_anchor = 0;
            m_caret = static_cast<int>(m_text.size());
            ScrollToCaret();
            return false;
        case 'C':
            CopySelection();
            return false;
        case 'X':
            // CopySelection gives nothing from a password box, so cutting there would lose the
            // text.
            if (m_password || !Editable())
                return false;
            CopySelection();
            if (DeleteSelection())
                Tell(EGET_EDITBOX_CHANGE);
            return false;
        case 'V':
            if (Editable())
                InsertTyped(platform::GetClipboardText());
            return false;
        default:
            break;
        }
    }
    // Control with A or C still works in a read-only box; the caret keys, Return and deletion
    // below do not.
    if (m_readOnly)
        return false;
    switch (event.key.key) {
    case editing::kBack:
        if (DeleteSelection()) {
            Tell(EGET_EDITBOX_CHANGE);
        } else if (m_caret > 0) {
            int from = Previous(m_caret);
            int removed = m_caret - from;
            // The window moves left with the text when it can, so that the
            // caret keeps its place on the screen.
            int first = std::max(0, m_firstVisible - removed);
            // Not left to DeleteRange, which moves the window only when it has to. A window at 5
            // and a caret at 8 become 4 and 7 after one unit goes, so three units lie between them
            // either way.
            m_text.erase(static_cast<size_t>(from), static_cast<size_t>(removed));
            m_caret = m_anchor = from;
            m_firstVisible = first;
            NoteDot();
            ScrollToCaret();
            Wake();
            Tell(EGET_EDITBOX_CHANGE);
        }
        return false;
    case editing::kReturn:
        Tell(EGET_EDITBOX_ENTER);
        return false;
    case editing::kLeft:
        // Without Shift a selection is given up by jumping to its near end, not by a step from the
        // caret.
        if (!shift && GetSelectionStart() != GetSelectionEnd())
            MoveCaret(GetSelectionStart(), false);
        else
            MoveCaret(Previous(m_caret), shift);
        return false;
    case editing::kRight:
        if (!shift && GetSelectionStart() != GetSelectionEnd())
            MoveCaret(GetSelectionEnd(), false);
        else
            MoveCaret(Next(m_caret), shift);
        return false;
    case editing::kHome:
        MoveCaret(0, shift);
        return false;
    case editing::kEnd:
        MoveCaret(static_cast<int>(m_text.size()), shift);
        return false;
    case editing::kUp:
        Tell(EGET_EDITBOX_UP);
        return false;
    case editing::kDown:
        Tell(EGET_EDITBOX_DOWN);
        return false;
    case editing::kDelete:
        if (DeleteSelection()) {
            Tell(EGET_EDITBOX_CHANGE);
        } else if (m_caret < static_cast<int>(m_text.size())) {
            DeleteRange(m_caret, Next(m_caret));
            Tell(EGET_EDITBOX_CHANGE);
        }
        return true;
    default:
        return false;
    }
}

bool CGUIEditBox::OnChar(const InputEvent& event) {
    const int32_t code = event.chr.ch;
    if (code < 1 || code > 0xFFFF)
        return IGUIElement::OnEvent(event);
    char16_t c = static_cast<char16_t>(code);
    if (c < 32)
        return IGUIElement::OnEvent(event);
    // A character beyond the basic plane comes in two events: the first half
    // waits for the second, and a half without its partner is dropped.
    std::u16string typed;
    if (editing::IsHigh(c)) {
        m_pendingHigh = c;
        return true;
    }
    if (editing::IsLow(c)) {
        if (m_pendingHigh == 0)
            return true;
        typed = {m_pendingHigh, c};
    } else {
        typed = {c};
    }
    m_pendingHigh = 0;
    // For a pair c is the second half, so this test and the digit test below refuse it.
    if (m_password && (c < 33 || c > 126))
        return true;
    // Tested before Insert, which would delete the selection and only then find no room. With a
    // limit of 10, 10 units of text and 3 of them selected, the room is 3.
    const int roomAfterSelection =
        m_limit < 0 ? 1 << 30
                    : m_limit - static_cast<int>(m_text.size()) + (GetSelectionEnd() - GetSelectionStart());
    if (roomAfterSelection < static_cast<int>(typed.size()))
        return true;
    if (m_numberOnly && !IsDigit(c))
        return true;
    if (m_floatOnly && !KeepsFloatForm(typed))
        return true;
    Insert(typed);
    Tell(EGET_EDITBOX_CHANGE);
    return true;
}

int CGUIEditBox::PositionAt(float x) {
    IGUIFont* font = DrawingFont();
    const int length = static_cast<int>(m_text.size());
    if (font == nullptr)
        return m_caret;
    const float box = BoxWidth();
    float pen = m_absRect.x1;
    int position = m_firstVisible;
    while (position < length) {
        int next = Next(position);
        float w = 0.0f;
        for (int i = position; i < next; ++i)
            w += CharWidth(font, static_cast<size_t>(i));
        if (pen + w - m_absRect.x1 > box)
            break; // beyond the last character shown whole
        // The middle of a character divides the clicks: with the box at 100 and a first character
        // 20 wide, 109 gives the place before it and 111 the place after.
        if (x < pen + w * 0.5f)
            return position;
        pen += w;
        position = next;
    }
    return position;
}

bool CGUIEditBox::OnMouse(const InputEvent& event) {
    const CTQVector point(event.mouse.x, event.mouse.y);
    switch (event.mouse.mouseKind) {
    case EMIE_LMOUSE_PRESSED_DOWN:
        if (!IsPointInside(point))
            return false;
        Tell(EGET_EDITBOX_MOUSELDOWN);
        // A box that cannot be edited still tells its parent and uses up the press, but its caret
        // stays.
        if (Editable()) {
            bool shift = (platform::GetKeyState(VK_SHIFT) & 0x8000) != 0;
            MoveCaret(PositionAt(event.mouse.x), shift);
            m_mouseSelecting = true;
        }
        return true;
    case EMIE_MOUSE_MOVED:
        if (m_mouseSelecting && Editable()) {
            // Dragging past an edge scrolls the window one character a move.
            int position = PositionAt(event.mouse.x);
            // Beyond the right edge the caret goes behind the first hidden character: with unit 4
            // the last shown, Next(5) is 6, and ScrollToCaret then moves the window.
            if (event.mouse.x < m_absRect.x1)
                position = Previous(m_firstVisible);
            else if (event.mouse.x >= m_absRect.x2)
                position = Next(GetLastVisible() + 1);
            MoveCaret(position, true);
            return true;
        }
        return false;
    case EMIE_LMOUSE_LEFT_UP:
        // Ends the drag wherever the button is released, and leaves the event to others.
        m_mouseSelecting = false;
        return false;
    default:
        return false;
    }
}

// ---- frame ----

void CGUIEditBox::Update(float time, uint32_t ms) {
    m_now = ms;
    if (m_enabled && !m_readOnly && ms - m_blinkTime > kBlinkMs) {
        m_caretOn = !m_caretOn;
        m_blinkTime = ms;
    }
    // The focus can go without telling (the environment cleared): the window's
    // text input goes with it.
    if (m_textInput.Held() && !HasFocus())
        m_textInput.Release();
    IGUIElement::Update(time, ms);
}

void CGUIEditBox::Draw() {
    if (!m_visible)
        return;
    ITQEngine* engine = m_environment != nullptr ? m_environment->GetEngine() : nullptr;
    if (engine != nullptr) {
        const CTQRect& r = m_absRect;
        engine->RenderFillRect(r.x1, r.y1, r.x2, r.y2, m_bkColor.GetHWColor(), m_zValue);
        IGUIFont* font = DrawingFont();
        const bool focused = HasFocus();
        if (font != nullptr && !m_text.empty()) {
            // The clip lasts to the end of this block, so the caret below, which can stand on the
            // right edge, is drawn without it.
            tessel::gui::ClipScope clip(engine, r);
            const int last = clip.Empty() ? m_firstVisible - 1 : GetLastVisible();
            if (!clip.Empty() && focused && GetSelectionStart() != GetSelectionEnd()) {
                // Cuts the selection to what is shown: 2 to 9 with units 4 to 7 visible is painted
                // from 4 to 8.
                int from = std::max(GetSelectionStart(), m_firstVisible);
                int to = std::min(GetSelectionEnd(), last + 1);
                if (from < to) {
                    float x1 = r.x1 + Width(m_firstVisible, from), x2 = r.x1 + Width(m_firstVisible, to);
                    engine->RenderFillRect(x1, r.y1 + 1.0f, x2, r.y2 - 1.0f, kSelection, m_zValue);
                }
            }
            if (last >= m_firstVisible) {
                size_t count = static_cast<size_t>(last - m_firstVisible + 1);
                std::u16string shown = m_password ? std::u16string(count, u'*')
                                                  : m_text.substr(static_cast<size_t>(m_firstVisible), count);
                // The colour is kept by the font, so the old one is put back for the next user.
                CTQColor old = font->SetColor(m_textColor);
                font->DrawAligned(r, shown.c_str(), 0, 2, m_zValue);
                font->SetColor(old);
            }
        }
        if (focused && Editable()) {
            float x = r.x1 + GetCaretOffset();
            // The input method shows its candidates at the system caret.
            m_textInput.PlaceCaret(x, r.y1);
            // Only the line blinks; the system caret above is placed in both phases.
            if (m_caretOn)
                engine->RenderLine(x, r.y1, x, r.y2, m_textColor.GetHWColor(), m_zValue);
        }
    }
    IGUIElement::Draw();
}
