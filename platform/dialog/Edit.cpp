// The single-line edit box: text, selection, caret, clipboard, one level of
// undo, the password mask and horizontal scrolling.

#include <algorithm>

#include "Desktop.h"
#include "PopupList.h"
#include "platform/Dialog.h"
#include "platform/Font.h"

namespace platform::dialog {

namespace {

// The limit, in UTF-16 units, that SetLimitText puts back when it is given 0.
constexpr size_t kDefaultLimit = 30000;

// True for the first half of a UTF-16 surrogate pair (D800 to DBFF). Caret moves, deletions and
// length cuts test for halves so that a pair stays whole.
bool IsHigh(char16_t c) {
    return c >= 0xD800 && c < 0xDC00;
}
bool IsLow(char16_t c) {
    return c >= 0xDC00 && c < 0xE000;
}

bool IsBlank(char16_t c) {
    return c == u' ' || c == u'\t';
}

// Ctrl+Left: the start of the word before the caret (blanks before the caret
// skipped first).
int PreviousWordStart(const WString& text, int pos) {
    // Looks at the character before pos, so 0 ends both loops. In "ab cd" a caret at 3 passes the
    // blank to 2, then the word to 0.
    while (pos > 0 && IsBlank(text[static_cast<size_t>(pos - 1)]))
        --pos;
    while (pos > 0 && !IsBlank(text[static_cast<size_t>(pos - 1)]))
        --pos;
    return pos;
}

// Ctrl+Right: the start of the next word, past the rest of this one and the
// blanks after it.
int NextWordStart(const WString& text, int pos) {
    const int n = static_cast<int>(text.size());
    // In "ab  cd" a caret at 1 goes to 2 at the end of the word, then over both blanks to 4.
    // Without another word it stops at the end of the text.
    while (pos < n && !IsBlank(text[static_cast<size_t>(pos)]))
        ++pos;
    while (pos < n && IsBlank(text[static_cast<size_t>(pos)]))
        ++pos;
    return pos;
}

// The context menu's commands in their order: text, the letter that runs the
// command while the menu is open, and the message it sends to the box.
struct MenuCommand {
    const char16_t* text;
    int key;
    UINT message;
};
// A row's number in the open menu is its index here, so MenuCommandEnabled and RunMenuCommand
// follow this order too.
constexpr MenuCommand kMenuCommands[] = {
    {u"撤消(U)", 'U', EM_UNDO},  {u"剪切(T)", 'T', WM_CUT},   {u"复制(C)", 'C', WM_COPY},
    {u"粘贴(P)", 'P', WM_PASTE}, {u"删除(D)", 'D', WM_CLEAR}, {u"全选(A)", 'A', EM_SETSEL},
};
constexpr int kMenuCount = static_cast<int>(std::size(kMenuCommands));

// GetKeyState sets the top bit while the key is held, which makes the result negative.
bool CtrlDown() {
    return GetKeyState(VK_CONTROL) < 0;
}
bool ShiftDown() {
    return GetKeyState(VK_SHIFT) < 0;
}

} // namespace

// An edit box writes in the window text colour, black, whatever colour the
// dialog gives its static texts and check boxes.
Edit::Edit(int id) : Control(id) {
    SetTextColour(desktop::kWindowText);
    // The handlers capture this box by address, so it must not move while the menu exists. Those
    // that use m_menu read it only when they are called, after the last line here has set it.
    PopupList::Handlers menu;
    menu.count = [] { return kMenuCount; };
    menu.text = [](int i) { return WString(kMenuCommands[i].text); };
    menu.enabled = [this](int i) { return MenuCommandEnabled(i); };
    menu.pick = [this](int i) { RunMenuCommand(i); };
    menu.dismiss = [this] { m_menu->Close(); };
    // Keys that reach the menu's window come back through the box's own messages, so OnKeyDown and
    // OnChar decide what they do.
    menu.keys = [this](UINT message, WPARAM wParam, LPARAM lParam) {
        return Handle(message, wParam, lParam);
    };
    m_menu = std::make_unique<PopupList>(std::move(menu));
}

// Deleting the menu needs the complete PopupList type, which this file includes.
Edit::~Edit() = default;

// ---- the context menu ----------------------------------------------------------------

HWND Edit::MenuWindow() const {
    return m_menu->Window();
}

void Edit::ShowContextMenu(POINT screen) {
    Dialog* dialog = Parent();
    if (m_menu->IsOpen() || !dialog || !dialog->Window())
        return;
    // Read once per opening; MenuCommandEnabled uses this answer for the paste row instead of
    // reading the clipboard for each query.
    m_clipboardHasText = !GetClipboardText().empty();
    Font* font = GetFont();
    int rowHeight = (font ? font->Metrics().height : 12) + 6;
    int width = 0;
    // The widest command sets the menu's width, with 24 pixels added below. Without a font each
    // text counts as 60, which gives 84.
    for (const MenuCommand& c : kMenuCommands)
        width = std::max(width, font ? font->TextWidth(c.text) : 60);
    m_menu->SetTop(0);
    m_menu->SetHot(-1);
    m_menu->Open(dialog->Window(), screen, width + 24, kMenuCount, rowHeight, font);
}

// Decides both whether a row can be picked and whether RunMenuCommand acts. A mask blocks cut and
// copy but not delete, and read-only blocks whatever would change the text.
bool Edit::MenuCommandEnabled(int index) const {
    int start = 0, end = 0;
    GetSel(start, end);
    const bool selection = start != end;
    switch (kMenuCommands[index].message) {
    case EM_UNDO:
        return m_hasUndo && !m_readOnly;
    case WM_CUT:
        return selection && !m_mask && !m_readOnly;
    case WM_COPY:
        return selection && !m_mask; // a password is never copied
    case WM_PASTE:
        return m_clipboardHasText && !m_readOnly;
    case WM_CLEAR:
        return selection && !m_readOnly;
    case EM_SETSEL:
        // Off when everything is already selected. Empty text counts as that, since start, end and
        // size are all 0.
        return !(start == 0 && end == static_cast<int>(Text().size()));
    default:
        return false;
    }
}

void Edit::RunMenuCommand(int index) {
    // A disabled row still closes the menu but sends nothing.
    bool enabled = MenuCommandEnabled(index);
    m_menu->Close();
    if (!enabled)
        return;
    // Through the box's messages, so that a message filter sees the command.
    UINT message = kMenuCommands[index].message;
    // A start of 0 with an end of -1 makes SetSel select the whole text; the other commands need
    // no arguments.
    if (message == EM_SETSEL)
        Handle(EM_SETSEL, 0, -1);
    else
        Handle(message, 0, 0);
}

bool Edit::WantsKey(int virtualKey) const {
    // An open menu takes Enter and Escape before the dialog does.
    return m_menu->IsOpen() && (virtualKey == VK_RETURN || virtualKey == VK_ESCAPE);
}

void Edit::OnRButtonDown(POINT pt, WPARAM) {
    // Takes the focus but leaves caret and selection alone, so that the menu's commands work on
    // what was selected before the click.
    SetFocus();
    Dialog* dialog = Parent();
    if (!dialog || !dialog->Window())
        return;
    // The point is relative to the box: adding the box's corner makes it relative to the dialog,
    // and ClientToScreen then makes it a screen point.
    POINT screen{Rect().left + pt.x, Rect().top + pt.y};
    ClientToScreen(dialog->Window(), &screen);
    ShowContextMenu(screen);
}

// Replaces the whole text from the program's side: caret and scroll go back to the start and the
// undo record is dropped. The length limit is not applied.
void Edit::SetText(WStringView text) {
    Control::SetText(text);
    m_anchor = m_caret = 0;
    m_scroll = 0;
    m_hasUndo = false;
    m_undoText.clear();
    Changed(false);
}

// Holds for text that comes in through Insert and OnChar. Text already in the box is not
// shortened, and SetText, ReplaceSel and Replace do not look at the limit.
void Edit::SetLimitText(size_t limit) {
    m_limit = limit == 0 ? kDefaultLimit : limit;
}

// A mask of 0 shows the real text again. The shown widths change with the mask, so the scroll
// position is worked out anew.
void Edit::SetPasswordChar(char16_t mask) {
    m_mask = mask;
    ScrollToCaret();
    Invalidate();
}

// A negative end, or one past the text, means the end of the text: SetSel(2, -1) on five
// characters puts the anchor at 2 and the caret at 5. A start after the end is kept as given, with
// the caret before the anchor.
void Edit::SetSel(int start, int end) {
    int n = static_cast<int>(Text().size());
    if (start < 0) {
        // No selection: the caret stays where it is.
        m_anchor = m_caret;
    } else {
        if (end < 0 || end > n)
            end = n;
        start = std::min(start, n);
        m_anchor = start;
        m_caret = end;
    }
    ScrollToCaret();
    Invalidate();
}

// The anchor stays where a selection began and the caret moves, so either may come first. Callers
// get them in order, and equal values mean no selection.
void Edit::GetSel(int& start, int& end) const {
    start = std::min(m_anchor, m_caret);
    end = std::max(m_anchor, m_caret);
}

// One mask character stands for each UTF-16 unit, so a position in the text is the same position
// in what is shown.
WString Edit::DisplayText() const {
    if (m_mask)
        return WString(Text().size(), m_mask);
    return Text();
}

// The shared path for edits to part of the text. It needs 0 <= start <= end <= size, which
// GetSel's values meet. With user false no undo record is taken and the earlier one stays.
void Edit::Replace(int start, int end, WStringView text, bool user) {
    WString current = Text();
    if (user) {
        // Each user edit overwrites the record, so after typing "abc" letter by letter it holds
        // "ab".
        m_undoText = current;
        m_undoAnchor = m_anchor;
        m_undoCaret = m_caret;
        m_hasUndo = true;
    }
    current.replace(static_cast<size_t>(start), static_cast<size_t>(end - start), text);
    // The base class's SetText is called on purpose: Edit's own would clear the undo record just
    // taken and send the caret to 0.
    Control::SetText(current);
    m_anchor = m_caret = start + static_cast<int>(text.size());
    ScrollToCaret();
    Changed(user);
}

void Edit::ReplaceSel(WStringView text) {
    int start, end;
    GetSel(start, end);
    Replace(start, end, text, true);
}

// The way in for typed and pasted text. It replaces the selection, respects read-only and the
// limit, and tells the parent when it had to cut.
void Edit::Insert(WStringView text) {
    if (m_readOnly)
        return;
    int start, end;
    GetSel(start, end);
    // The selection is about to go, so its length counts as free. With a limit of 10, 8 characters
    // and 3 of them selected, 5 are kept and there is room for 5 more.
    size_t kept = Text().size() - static_cast<size_t>(end - start);
    size_t room = kept < m_limit ? m_limit - kept : 0;
    if (text.size() > room) {
        // Cut to what fits, never between the halves of a surrogate pair.
        size_t n = room;
        // If the first unit left out is a low half, its high half would be the last one kept, so
        // one unit less is taken.
        if (n > 0 && n < text.size() && IsLow(text[n]))
            --n;
        text = text.substr(0, n);
        if (Parent())
            Parent()->Send(WM_COMMAND, MAKEWPARAM(static_cast<uint16_t>(Id()), EN_MAXTEXT), 0);
    }
    // Leaves early so that an insertion that changes nothing does not overwrite the undo record or
    // report a change.
    if (text.empty() && start == end)
        return;
    Replace(start, end, text, true);
}

// Deletes the selection if there is one, otherwise one character after or before the caret. At the
// matching edge of the text it does nothing and keeps the undo record.
void Edit::Erase(bool forward) {
    if (m_readOnly)
        return;
    int start, end;
    GetSel(start, end);
    const WString& text = Text();
    if (start == end) {
        if (forward) {
            if (end >= static_cast<int>(text.size()))
                return;
            // A whole pair counts as one character and goes as two units. The test of end + 1
            // comes before the read of the next unit.
            end += (IsHigh(text[end]) && end + 1 < static_cast<int>(text.size()) && IsLow(text[end + 1])) ? 2
                                                                                                          : 1;
        } else {
            if (start == 0)
                return;
            start -= (start >= 2 && IsLow(text[start - 1]) && IsHigh(text[start - 2])) ? 2 : 1;
        }
    }
    Replace(start, end, WStringView(), true);
}

bool Edit::Undo() {
    if (!m_hasUndo || m_readOnly)
        return false;
    // The undo buffer swaps with the text, so a second undo restores the change.
    WString current = Text();
    // Taken before the fields are overwritten, because they become the caret and anchor of the
    // opposite step.
    int anchor = m_anchor, caret = m_caret;
    Control::SetText(m_undoText);
    m_anchor = std::min<int>(m_undoAnchor, static_cast<int>(m_undoText.size()));
    m_caret = std::min<int>(m_undoCaret, static_cast<int>(m_undoText.size()));
    m_undoText = std::move(current);
    m_undoAnchor = anchor;
    m_undoCaret = caret;
    ScrollToCaret();
    Changed(true);
    return true;
}

// False when there is nothing to copy or a mask is set; otherwise the clipboard's own result,
// which Cut relies on.
bool Edit::Copy() {
    int start, end;
    GetSel(start, end);
    if (m_mask || start == end)
        return false; // a password never leaves the box
    return SetClipboardText(
        WStringView(Text()).substr(static_cast<size_t>(start), static_cast<size_t>(end - start)));
}

bool Edit::Cut() {
    // The text is removed only after the copy succeeded, so a refused copy, a mask or an empty
    // selection loses nothing.
    if (m_readOnly || !Copy())
        return false;
    ReplaceSel(WStringView());
    return true;
}

bool Edit::Paste() {
    if (m_readOnly)
        return false;
    WString text = GetClipboardText();
    // One line: the clipboard's text up to its first line break.
    size_t nl = text.find_first_of(u"\r\n");
    if (nl != WString::npos)
        text.resize(nl);
    WString clean;
    // Control characters are dropped, tabs among them: "ab\tc\nd" is first cut to "ab\tc" and then
    // goes in as "abc".
    for (char16_t c : text)
        if (c >= 0x20 && c != 0x7F)
            clean.push_back(c);
    // With nothing left to insert the selection stays; Insert would otherwise delete it.
    if (clean.empty())
        return false;
    Insert(clean);
    return true;
}

void Edit::ClearSel() {
    int start, end;
    GetSel(start, end);
    if (start != end && !m_readOnly)
        Replace(start, end, WStringView(), true);
}

void Edit::SetCaretBlink(bool blink) {
    m_blink = blink;
    // Restarting the phase makes the caret visible at once, whatever point of the blink it was in.
    m_blinkStart = desktop::NowMs();
    Invalidate();
}

bool Edit::CaretVisible() const {
    if (!m_focused)
        return false;
    if (!m_blink)
        return true;
    // Even half-periods show the caret, odd ones hide it. With 530 ms, 600 ms after the start
    // gives 600 / 530 = 1, so it is hidden; from 1060 ms it shows again.
    return ((desktop::NowMs() - m_blinkStart) / desktop::kCaretBlinkMs) % 2 == 0;
}

void Edit::SetMargins(int left, int right) {
    m_marginLeft = std::max(left, 0);
    m_marginRight = std::max(right, 0);
    ScrollToCaret();
    Invalidate();
}

// With a change handler set, EN_CHANGE is not sent and the handler hears only of user edits.
// Without one, EN_CHANGE goes out for changes by the program as well.
void Edit::Changed(bool user) {
    Invalidate();
    if (m_onChange) {
        if (user)
            m_onChange();
        return;
    }
    SendCommand(EN_CHANGE);
}

// ---- geometry ----------------------------------------------------------------------------

namespace {
int Frame(bool framed) {
    return framed ? 1 : 0;
}
} // namespace

// Gives the x of a position relative to the box, measured on the shown text. With a frame, a left
// margin of 2, 40 pixels of text before it and a scroll of 15, that is 1 + 2 + 40 - 15 = 28. It
// can be negative for text scrolled out.
int Edit::XOfPos(int pos) {
    Font* font = GetFont();
    WString shown = DisplayText();
    pos = std::clamp(pos, 0, static_cast<int>(shown.size()));
    int w = font ? font->TextWidth(WStringView(shown).substr(0, static_cast<size_t>(pos))) : 0;
    return Frame(m_framed) + m_marginLeft + w - m_scroll;
}

// Measures each caret position and keeps the nearest. With positions at 0, 8 and 16, an x of 11
// gives the second. On a tie the earlier one stays, and points beyond the text give its first or
// last position.
int Edit::PosFromX(int x) {
    const WString& text = Text();
    int best = 0, bestDistance = -1;
    for (int pos = 0; pos <= static_cast<int>(text.size()); ++pos) {
        if (pos > 0 && pos < static_cast<int>(text.size()) && IsLow(text[pos]) && IsHigh(text[pos - 1]))
            continue; // not between the halves of a pair
        int d = std::abs(XOfPos(pos) - x);
        if (bestDistance < 0 || d < bestDistance) {
            best = pos;
            bestDistance = d;
        }
    }
    return best;
}

void Edit::ScrollToCaret() {
    Font* font = GetFont();
    if (!font)
        return;
    WString shown = DisplayText();
    // At least 1, so a box narrower than its frame and margins still gives a usable width.
    int visible = std::max(1, Width() - 2 * Frame(m_framed) - m_marginLeft - m_marginRight);
    int caretX = font->TextWidth(WStringView(shown).substr(0, static_cast<size_t>(m_caret)));
    int total = font->TextWidth(shown);
    // Scrolls just far enough to bring the caret to the nearer edge. With 100 visible pixels and
    // the caret at 130 the scroll becomes 30; moving back to 10 makes it 10. If the whole text is
    // then only 90 wide, the clamp below brings it to 0.
    if (caretX - m_scroll > visible)
        m_scroll = caretX - visible;
    if (caretX < m_scroll)
        m_scroll = caretX;
    // No empty space on the right while text is scrolled out on the left.
    m_scroll = std::clamp(m_scroll, 0, std::max(0, std::max(total, caretX) - visible));
    // The system caret follows after each change of scroll, since XOfPos depends on it.
    PlaceSystemCaret();
}

void Edit::PlaceSystemCaret() {
    Dialog* dialog = Parent();
    Font* font = GetFont();
    if (!m_focused || !dialog || !dialog->Window() || !font)
        return;
    const int f = Frame(m_framed);
    // Centres the line inside the frame: a framed box 24 high with a 14 pixel font gives 1 + (22 -
    // 14) / 2 = 5. Paint centres its text the same way, without the frame offset.
    const int y = f + (Height() - 2 * f - font->Metrics().height) / 2;
    SetCaretPos(Rect().left + XOfPos(m_caret), Rect().top + y);
}

// Keys and mouse move the caret through here. Without extend the anchor follows and the selection
// collapses; with it the anchor stays and the selection grows or shrinks.
void Edit::MoveCaret(int pos, bool extend) {
    m_caret = std::clamp(pos, 0, static_cast<int>(Text().size()));
    if (!extend)
        m_anchor = m_caret;
    // Restarts the blink so that the caret stays visible while it moves.
    m_blinkStart = desktop::NowMs();
    ScrollToCaret();
    Invalidate();
}

// ---- drawing ------------------------------------------------------------------------------

bool Edit::OnEraseBackground(Canvas& canvas) {
    canvas.Fill(RECT{0, 0, Width(), Height()}, desktop::kWindow);
    return true;
}

void Edit::Paint(Canvas& canvas) {
    int f = Frame(m_framed);
    if (m_framed)
        canvas.Frame(RECT{0, 0, Width(), Height()}, desktop::kFrame);
    Font* font = GetFont();
    if (!font)
        return;
    Canvas::ScopedView view(canvas);
    canvas.Enter(RECT{f, f, Width() - f, Height() - f});
    // Drawing coordinates inside the frame.
    auto x = [&](int pos) { return XOfPos(pos) - f; };
    int lineHeight = font->Metrics().height;
    int innerHeight = Height() - 2 * f;
    int y = (innerHeight - lineHeight) / 2;
    WString shown = DisplayText();
    uint32_t colour = IsEnabled() ? TextColour() : 0x6D6D6D;
    // The whole text is drawn first; the highlight then covers the selected part, which is drawn
    // again in its own colour. The order matters, as the fill would hide text drawn before it.
    canvas.DrawTextAt(shown, x(0), y, *font, colour);
    int start, end;
    GetSel(start, end);
    // The selection is kept without the focus but not shown.
    if (m_focused && start != end) {
        RECT sel{x(start), y, x(end), y + lineHeight};
        canvas.Fill(sel, desktop::kHighlight);
        canvas.DrawTextAt(
            WStringView(shown).substr(static_cast<size_t>(start), static_cast<size_t>(end - start)), x(start),
            y, *font, desktop::kHighlightText);
    }
    if (CaretVisible()) {
        int cx = x(m_caret);
        canvas.Fill(RECT{cx, y, cx + 1, y + lineHeight}, desktop::kWindowText);
    }
}

// ---- input ------------------------------------------------------------------------------

LRESULT Edit::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_KILLFOCUS:
        // The base handling is skipped here because losing the focus normally closes the menu, as
        // OnKillFocus does.
        if (m_menu->IsOpen() && reinterpret_cast<HWND>(wParam) == m_menu->Window()) {
            // The desktop activated the menu's own window: the menu stays open.
            m_focused = false;
            Invalidate();
            return 0;
        }
        return Control::OnMessage(message, wParam, lParam);
    case EM_GETSEL: {
        int start, end;
        GetSel(start, end);
        // Either pointer may be null. The return value has 16 bits for each end, so larger
        // positions come whole only through the pointers.
        if (wParam)
            *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(start);
        if (lParam)
            *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(end);
        return MAKELPARAM(static_cast<uint16_t>(start), static_cast<uint16_t>(end));
    }
    case EM_SETSEL:
        // Going through the signed type keeps a start of -1 negative, which SetSel reads as "no
        // selection".
        SetSel(static_cast<int>(static_cast<intptr_t>(wParam)), static_cast<int>(lParam));
        return 0;
    case EM_REPLACESEL: {
        // A null text deletes the selection. A nonzero wParam makes the replacement undoable and
        // also reports it as a user edit.
        WStringView text = lParam ? WStringView(reinterpret_cast<const char16_t*>(lParam)) : WStringView();
        int start, end;
        GetSel(start, end);
        Replace(start, end, text, wParam != 0);
        return 0;
    }
    case EM_LIMITTEXT:
        SetLimitText(wParam);
        return 0;
    case EM_GETLIMITTEXT:
        return static_cast<LRESULT>(m_limit);
    case EM_CANUNDO:
        return m_hasUndo ? 1 : 0;
    case EM_UNDO:
    case WM_UNDO:
        return Undo() ? 1 : 0;
    case EM_EMPTYUNDOBUFFER:
        m_hasUndo = false;
        m_undoText.clear();
        return 0;
    case EM_SETPASSWORDCHAR:
        SetPasswordChar(static_cast<char16_t>(wParam));
        return 0;
    case EM_GETPASSWORDCHAR:
        return m_mask;
    case EM_SETREADONLY:
        m_readOnly = wParam != 0;
        return 1;
    case WM_COPY:
        Copy();
        return 0;
    case WM_CUT:
        Cut();
        return 0;
    case WM_PASTE:
        Paste();
        return 0;
    case WM_CLEAR:
        ClearSel();
        return 0;
    default:
        return Control::OnMessage(message, wParam, lParam);
    }
}

void Edit::OnLButtonDown(POINT pt, WPARAM) {
    // With Shift held the anchor stays, so a click extends the selection to the pointer.
    MoveCaret(PosFromX(pt.x), ShiftDown());
    m_selecting = true;
    // Capture keeps the moves and the release coming when the pointer leaves the box during a
    // drag.
    SetCapture();
}

void Edit::OnLButtonDblClk(POINT pt, WPARAM) {
    // The run of non-space characters under the pointer.
    const WString& text = Text();
    int pos = PosFromX(pt.x);
    // Both ends start at the clicked position and grow until a space or the edge of the text. In
    // "ab cd" a click at 4 selects 3 to 5; only spaces end the run, not tabs.
    int start = pos, end = pos;
    while (start > 0 && text[static_cast<size_t>(start - 1)] != u' ')
        --start;
    while (end < static_cast<int>(text.size()) && text[static_cast<size_t>(end)] != u' ')
        ++end;
    // The anchor is set first, since MoveCaret with extend keeps it and moves only the caret.
    m_anchor = start;
    MoveCaret(end, true);
}

void Edit::OnMouseMove(POINT pt, WPARAM) {
    if (m_selecting && HasCapture())
        MoveCaret(PosFromX(pt.x), true);
}

void Edit::OnLButtonUp(POINT, WPARAM) {
    if (m_selecting) {
        m_selecting = false;
        ReleaseCapture();
    }
}

void Edit::OnKeyDown(int virtualKey) {
    const bool ctrl = CtrlDown(), shift = ShiftDown();
    // Each new key clears the mark, so only the character that belongs to a menu letter is
    // swallowed.
    m_dropChar = false;
    if (m_menu->IsOpen()) {
        // The open menu takes every key: arrows move through its commands,
        // Enter runs the hot one, Escape closes, a command's letter runs it.
        if (m_menu->HandleKey(virtualKey))
            return;
        for (int i = 0; i < kMenuCount; ++i)
            if (kMenuCommands[i].key == virtualKey) {
                // The command closes the menu before the letter's character arrives. This mark
                // makes OnChar drop it, or it would be typed into the box. It is set for disabled
                // commands too.
                m_dropChar = true;
                if (MenuCommandEnabled(i))
                    RunMenuCommand(i);
                return;
            }
        return;
    }
    // VK_F1 + 9 is F10, so this is the menu key or Shift+F10.
    if (virtualKey == VK_APPS || (virtualKey == VK_F1 + 9 && shift)) {
        // From the keyboard the menu opens at the caret.
        Dialog* dialog = Parent();
        if (dialog && dialog->Window()) {
            POINT screen{Rect().left + XOfPos(m_caret), Rect().bottom};
            ClientToScreen(dialog->Window(), &screen);
            ShowContextMenu(screen);
        }
        return;
    }
    const WString& text = Text();
    const int n = static_cast<int>(text.size());
    int start, end;
    GetSel(start, end);
    // Clipboard and undo keys go through the control's messages, so that a
    // message filter that refuses the message refuses the key as well.
    switch (virtualKey) {
    // Without Shift, an arrow first collapses a selection to its start instead of stepping. With
    // Shift, MoveCaret keeps the anchor and the caret moves on from where it is.
    case VK_LEFT: {
        int pos = m_caret;
        // A masked text shows no words: the jump goes to its start.
        if (ctrl)
            pos = m_mask ? 0 : PreviousWordStart(text, pos);
        else if (!shift && start != end)
            pos = start;
        else if (pos > 0)
            pos -= (pos >= 2 && IsLow(text[pos - 1]) && IsHigh(text[pos - 2])) ? 2 : 1;
        MoveCaret(pos, shift);
        return;
    }
    // Mirrors the left arrow: a selection collapses to its end, and Ctrl on masked text jumps to
    // the end so that word lengths stay hidden.
    case VK_RIGHT: {
        int pos = m_caret;
        if (ctrl)
            pos = m_mask ? n : NextWordStart(text, pos);
        else if (!shift && start != end)
            pos = end;
        else if (pos < n)
            pos += (IsHigh(text[pos]) && pos + 1 < n && IsLow(text[pos + 1])) ? 2 : 1;
        MoveCaret(pos, shift);
        return;
    }
    case VK_HOME:
        MoveCaret(0, shift);
        return;
    case VK_END:
        MoveCaret(n, shift);
        return;
    case VK_BACK:
        Erase(false);
        return;
    case VK_DELETE:
        // Shift+Delete cuts, and Ctrl+Insert and Shift+Insert below copy and paste, beside the
        // Ctrl letters.
        if (shift)
            Handle(WM_CUT, 0, 0);
        else
            Erase(true);
        return;
    case VK_INSERT:
        if (ctrl)
            Handle(WM_COPY, 0, 0);
        else if (shift)
            Handle(WM_PASTE, 0, 0);
        return;
    default:
        break;
    }
    if (!ctrl)
        return;
    switch (virtualKey) {
    case 'A':
        // Anchor at the start and caret at the end select everything and scroll the end into view.
        m_anchor = 0;
        MoveCaret(n, true);
        break;
    case 'C':
        Handle(WM_COPY, 0, 0);
        break;
    case 'X':
        Handle(WM_CUT, 0, 0);
        break;
    case 'V':
        Handle(WM_PASTE, 0, 0);
        break;
    case 'Z':
        Handle(EM_UNDO, 0, 0);
        break;
    default:
        break;
    }
}

void Edit::OnChar(char16_t ch) {
    if (m_menu->IsOpen() || m_dropChar) {
        m_dropChar = false; // the menu's key, or typing while the menu is open
        return;
    }
    if (ch < 0x20 || ch == 0x7F)
        return; // control characters: their keys did their work in OnKeyDown
    // A pair arrives as two calls. The first half waits here, with nothing inserted, until the
    // second comes.
    if (IsHigh(ch)) {
        m_pendingHigh = ch;
        return;
    }
    if (IsLow(ch)) {
        if (!m_pendingHigh)
            return; // half a pair on its own is no character
        char16_t pair[2] = {m_pendingHigh, ch};
        m_pendingHigh = 0;
        // A pair goes in whole or not at all.
        int start, end;
        GetSel(start, end);
        // Tested here because Insert would cut a pair that does not fit to nothing and still
        // delete the selection. Refusing it first leaves the text as it was. With a limit of 10
        // and 9 units kept, 9 + 2 is too many.
        if (Text().size() - static_cast<size_t>(end - start) + 2 > m_limit) {
            if (Parent())
                Parent()->Send(WM_COMMAND, MAKEWPARAM(static_cast<uint16_t>(Id()), EN_MAXTEXT), 0);
            return;
        }
        Insert(WStringView(pair, 2));
        return;
    }
    // An ordinary character drops a waiting first half, so a later second half cannot join it.
    m_pendingHigh = 0;
    Insert(WStringView(&ch, 1));
}

void Edit::OnSetFocus() {
    // Set before ScrollToCaret, whose last step places the system caret only in a focused box; for
    // the same reason the caret is created before that call.
    m_focused = true;
    m_blinkStart = desktop::NowMs();
    // The dialog's caret, as the system's edit control makes one: the input
    // method follows it.
    if (Dialog* dialog = Parent(); dialog && dialog->Window())
        CreateCaret(dialog->Window(), 1, GetFont() ? GetFont()->Metrics().height : 12);
    ScrollToCaret();
    Invalidate();
}

void Edit::OnKillFocus() {
    // Ends whatever depends on the focus: the menu, the system caret, a drag in progress and the
    // mouse capture. The selection itself stays for when the focus returns.
    m_menu->Close();
    if (m_focused)
        DestroyCaret();
    m_focused = false;
    m_selecting = false;
    if (HasCapture())
        ReleaseCapture();
    Invalidate();
}

} // namespace platform::dialog
