// The drop-down combo box: an edit field, a drop-down button and a list of
// items shown in a pop-up window of its own while open.

#include <algorithm>

#include "Desktop.h"
#include "Geometry.h"
#include "PopupList.h"
#include "platform/Dialog.h"
#include "platform/Font.h"

namespace platform::dialog {

namespace {

// Joins an embedded edit field and a pop-up list into one control, which itself holds the item
// strings and the selected index. The list reads the items through callbacks and reports picks,
// dismissal and keys the same way, so a change to the items has to be followed by a call that
// refreshes the list. Input from the dialog either works the button or the list, or goes on to the
// field with its coordinates shifted. A user's choice ends in Pick, which brings index, list and
// field into step before the dialog hears of it. Opening needs a parent dialog that has a window.
constexpr int kButtonWidth = 17;

} // namespace

// The field gets the combo's own id, so a command sent from either one carries the same control id
// to the dialog.
ComboBox::ComboBox(int id) : Control(id), m_edit(std::make_unique<Edit>(id)) {
    // The callbacks hold a plain this pointer, so the combo must stay at one address for as long
    // as the list exists.
    PopupList::Handlers list;
    list.count = [this] { return GetCount(); };
    // No range check here: the list must ask for indices below the count it was given.
    list.text = [this](int i) { return m_items[static_cast<size_t>(i)]; };
    list.pick = [this](int i) { Pick(i); };
    list.dismiss = [this] { ShowDropDown(false); };
    // Keys from the list's window go through Handle rather than OnMessage, so a filter set on the
    // combo sees them too.
    list.keys = [this](UINT message, WPARAM wParam, LPARAM lParam) {
        return Handle(message, wParam, lParam);
    };
    m_list = std::make_unique<PopupList>(std::move(list));
    m_edit->SetFramed(false);
    m_edit->SetChangeHandler([this] {
        // Typing makes the field's text the choice: no item is selected.
        m_sel = -1;
        // Sent after the index is cleared, so a parent that answers with CB_GETCURSEL already gets
        // -1.
        SendCommand(CBN_EDITCHANGE);
    });
}

ComboBox::~ComboBox() {
    // Runs while the list and the field still exist, since members are destroyed after this body.
    // An open list also gets its CBN_CLOSEUP this way.
    ShowDropDown(false);
}

void ComboBox::OnAttached() {
    // The field is not in the dialog's own control list. Without this link it would have no dialog
    // to ask for repaints, timers or the default font.
    AttachPart(*m_edit, Parent());
    LayoutField();
}

void ComboBox::OnMoved() {
    LayoutField();
}

void ComboBox::LayoutField() {
    const RECT& r = Rect();
    // In the dialog's coordinates, inside the 1-pixel frame. A combo from x = 10 to 110 gives a
    // field from 11 to 110 - 17 - 1 = 92. The max keeps a very narrow combo from producing a right
    // edge left of the left one.
    m_edit->Move(RECT{r.left + 1, r.top + 1, std::max(r.left + 1, r.right - kButtonWidth - 1), r.bottom - 1});
}

RECT ComboBox::ButtonRect() const {
    // In the combo's own coordinates, unlike the field's rectangle. At width 100 the button spans
    // 82 to 99, starting exactly where the field ends.
    return RECT{std::max(0, Width() - kButtonWidth - 1), 1, Width() - 1, Height() - 1};
}

int ComboBox::ItemHeight() const {
    Font* font = GetFont();
    return (font ? font->Metrics().height : 12) + 2;
}

// ---- items -------------------------------------------------------------------------------

int ComboBox::AddString(WStringView text) {
    m_items.emplace_back(text);
    m_list->Render();
    return static_cast<int>(m_items.size()) - 1;
}

int ComboBox::InsertString(int index, WStringView text) {
    // An index equal to the count is valid and appends, just as -1 does.
    if (index < -1 || index > GetCount())
        return static_cast<int>(CB_ERR);
    if (index == -1)
        index = GetCount();
    m_items.insert(m_items.begin() + index, WString(text));
    // The selected item itself moves down when the new one lands on its place: with item 2
    // selected, inserting at 2 makes it 3. Without a selection, -1 is below any valid index and
    // stays.
    if (m_sel >= index)
        ++m_sel;
    m_list->Render();
    return index;
}

int ComboBox::DeleteString(int index) {
    if (index < 0 || index >= GetCount())
        return static_cast<int>(CB_ERR);
    m_items.erase(m_items.begin() + index);
    // Deleting the selected item drops the selection but leaves the field's text as it was.
    if (m_sel == index)
        m_sel = -1;
    else if (m_sel > index)
        --m_sel;
    // Keeps the hot row inside the shortened list: hot row 4 of five items becomes 3, and an
    // emptied list gives -1.
    m_list->SetHot(std::min(m_list->Hot(), GetCount() - 1));
    return GetCount();
}

void ComboBox::ResetContent() {
    m_items.clear();
    m_sel = -1;
    m_list->SetHot(-1);
    m_list->SetTop(0);
    m_edit->SetText(WStringView());
    // Closing comes after the clearing, so a handler of CBN_CLOSEUP already finds an empty combo.
    ShowDropDown(false);
    Invalidate();
}

WString ComboBox::GetLBText(int index) const {
    if (index < 0 || index >= GetCount())
        return WString();
    return m_items[static_cast<size_t>(index)];
}

// Selection by program: it sends no CBN_SELCHANGE, which is left to Pick. An index of -1 clears
// the selection and the text; an index out of range does so too and returns CB_ERR.
int ComboBox::SetCurSel(int index) {
    if (index < -1 || index >= GetCount()) {
        m_sel = -1;
        m_edit->SetText(WStringView());
        return static_cast<int>(CB_ERR);
    }
    m_sel = index;
    m_list->SetHot(index);
    m_edit->SetText(index >= 0 ? WStringView(m_items[static_cast<size_t>(index)]) : WStringView());
    if (index >= 0)
        m_edit->SetSel(0, -1);
    Invalidate();
    return index;
}

int ComboBox::FindString(int startAfter, WStringView prefix) const {
    int n = GetCount();
    if (n == 0)
        return static_cast<int>(CB_ERR);
    // The search starts behind startAfter and wraps round, so that item is tried last. With five
    // items and startAfter 3 the order is 4, 0, 1, 2, 3; a negative or too large value starts at
    // 0.
    int first = (startAfter < 0 || startAfter >= n) ? 0 : startAfter + 1;
    for (int k = 0; k < n; ++k) {
        int i = (first + k) % n;
        const WString& item = m_items[static_cast<size_t>(i)];
        // Shorter items are passed over first, so the comparison gets two strings of equal length.
        if (item.size() >= prefix.size() &&
            EqualsNoCaseAscii(WStringView(item).substr(0, prefix.size()), prefix))
            return i;
    }
    return static_cast<int>(CB_ERR);
}

int ComboBox::SelectString(int startAfter, WStringView prefix) {
    int i = FindString(startAfter, prefix);
    if (i >= 0)
        SetCurSel(i);
    return i;
}

void ComboBox::SetText(WStringView text) {
    // The text is kept in the field, not in the base class's own string, and Text reads it back
    // from there.
    m_edit->SetText(text);
    Invalidate();
}

WString ComboBox::Text() const {
    return m_edit->Text();
}

void ComboBox::Pick(int index) {
    if (index < 0 || index >= GetCount()) {
        ShowDropDown(false);
        return;
    }
    // Compared before m_sel is overwritten. Picking the selected item again still closes the list
    // and restores the field's text, but sends no CBN_SELCHANGE.
    bool changed = index != m_sel;
    m_sel = index;
    m_list->SetHot(index);
    m_edit->SetText(m_items[static_cast<size_t>(index)]);
    m_edit->SetSel(0, -1);
    ShowDropDown(false);
    Invalidate();
    // Comes last, so the parent's handler sees the new index and text and an open list's
    // CBN_CLOSEUP has gone out before it.
    if (changed)
        SendCommand(CBN_SELCHANGE);
}

// ---- the list ------------------------------------------------------------------------------

bool ComboBox::IsDroppedDown() const {
    return m_list->IsOpen();
}

HWND ComboBox::ListWindow() const {
    return m_list->Window();
}

int ComboBox::Highlighted() const {
    return m_list->Hot();
}

void ComboBox::ShowDropDown(bool show) {
    // Asking for the present state does nothing, which keeps CBN_DROPDOWN and CBN_CLOSEUP from
    // being repeated.
    if (show == IsDroppedDown())
        return;
    if (!show) {
        m_list->Close();
        Invalidate();
        SendCommand(CBN_CLOSEUP);
        return;
    }
    Dialog* dialog = Parent();
    if (!dialog || !dialog->Window())
        return;
    // Sent before the list opens, so a parent may fill the combo in its handler: selection and row
    // height are read afterwards.
    SendCommand(CBN_DROPDOWN);
    POINT origin{Rect().left, Rect().bottom};
    ClientToScreen(dialog->Window(), &origin);
    if (!m_list->Open(dialog->Window(), origin, Width(), m_visibleItems, ItemHeight(), GetFont()))
        return;
    // The selected item is hot and shown in the list's last row when it can be.
    m_list->SetTop(m_sel - m_list->VisibleRows() + 1);
    // With item 9 selected and five visible rows, the call above passes 9 - 5 + 1 = 5, which puts
    // rows 5 to 9 on show.
    m_list->SetHot(m_sel);
    Invalidate();
}

// ---- the field and the button ------------------------------------------------------------

bool ComboBox::OnEraseBackground(Canvas& canvas) {
    canvas.Fill(RECT{0, 0, Width(), Height()}, desktop::kWindow);
    return true;
}

void ComboBox::Paint(Canvas& canvas) {
    canvas.Frame(RECT{0, 0, Width(), Height()}, desktop::kFrame);
    {
        // The dialog does not paint the field, so the combo does it here. The scoped view brings
        // the combo's own coordinates back for the button below.
        Canvas::ScopedView view(canvas);
        canvas.Enter(RECT{1, 1, 1 + m_edit->Width(), 1 + m_edit->Height()});
        m_edit->OnEraseBackground(canvas);
        m_edit->Paint(canvas);
    }
    RECT b = ButtonRect();
    bool down = m_buttonDown || IsDroppedDown();
    canvas.GradientV(b, down ? 0xC4C4C4 : 0xF2F2F2, down ? 0xB0B0B0 : 0xD8D8D8);
    canvas.Frame(b, 0xA0A0A0);
    // The arrow: a triangle pointing down, 7 pixels wide.
    int cx = (b.left + b.right) / 2, cy = (b.top + b.bottom) / 2 - 2;
    // Each row loses a pixel on both sides: the four rows are 7, 5, 3 and 1 pixels wide.
    for (int row = 0; row < 4; ++row)
        canvas.Fill(RECT{cx - 3 + row, cy + row, cx + 4 - row, cy + row + 1},
                    IsEnabled() ? 0x000000 : 0x8D8D8D);
}

bool ComboBox::WantsKey(int virtualKey) const {
    // While the list is open, Return and Escape are claimed for it; otherwise the dialog would
    // take them as OK and Cancel.
    return (IsDroppedDown() && (virtualKey == VK_RETURN || virtualKey == VK_ESCAPE)) ||
           m_edit->WantsKey(virtualKey);
}

LRESULT ComboBox::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case CB_ADDSTRING:
        return AddString(lParam ? WStringView(reinterpret_cast<const char16_t*>(lParam)) : WStringView());
    case CB_INSERTSTRING:
        // The cast through intptr_t keeps a wParam of -1 negative, so it still means append.
        return InsertString(static_cast<int>(static_cast<intptr_t>(wParam)),
                            lParam ? WStringView(reinterpret_cast<const char16_t*>(lParam)) : WStringView());
    case CB_DELETESTRING:
        return DeleteString(static_cast<int>(wParam));
    case CB_RESETCONTENT:
        ResetContent();
        return 0;
    case CB_GETCOUNT:
        return GetCount();
    case CB_GETCURSEL:
        return GetCurSel();
    case CB_SETCURSEL:
        return SetCurSel(static_cast<int>(static_cast<intptr_t>(wParam)));
    case CB_GETLBTEXTLEN: {
        int i = static_cast<int>(wParam);
        return (i < 0 || i >= GetCount()) ? CB_ERR
                                          : static_cast<LRESULT>(m_items[static_cast<size_t>(i)].size());
    }
    case CB_GETLBTEXT: {
        // The buffer must hold CB_GETLBTEXTLEN + 1 units, as with the system's.
        int i = static_cast<int>(wParam);
        auto* buffer = reinterpret_cast<char16_t*>(lParam);
        if (i < 0 || i >= GetCount() || !buffer)
            return CB_ERR;
        const WString& item = m_items[static_cast<size_t>(i)];
        std::copy(item.begin(), item.end(), buffer);
        buffer[item.size()] = 0;
        return static_cast<LRESULT>(item.size());
    }
    case CB_FINDSTRING:
        return FindString(static_cast<int>(static_cast<intptr_t>(wParam)),
                          lParam ? WStringView(reinterpret_cast<const char16_t*>(lParam)) : WStringView());
    case CB_SELECTSTRING:
        return SelectString(static_cast<int>(static_cast<intptr_t>(wParam)),
                            lParam ? WStringView(reinterpret_cast<const char16_t*>(lParam)) : WStringView());
    case CB_SHOWDROPDOWN:
        ShowDropDown(wParam != 0);
        return 1;
    case CB_GETDROPPEDSTATE:
        return IsDroppedDown() ? 1 : 0;
    case CB_LIMITTEXT:
        m_edit->SetLimitText(wParam);
        return 1;
    case CB_GETEDITSEL:
    case CB_SETEDITSEL:
        // CB_SETEDITSEL packs start and end into the two halves of lParam, while EM_SETSEL takes
        // them as wParam and lParam. The end is widened as a signed 16-bit value, so 0xFFFF
        // arrives as -1.
        return m_edit->Handle(
            message == CB_GETEDITSEL ? EM_GETSEL : EM_SETSEL,
            message == CB_SETEDITSEL ? static_cast<WPARAM>(LOWORD(static_cast<uintptr_t>(lParam))) : wParam,
            message == CB_SETEDITSEL ? static_cast<int16_t>(HIWORD(static_cast<uintptr_t>(lParam))) : lParam);
    case WM_DESTROY:
        ShowDropDown(false);
        return 0;
    case WM_KILLFOCUS:
        // The field's context menu keeps the field when the desktop activates it.
        if (m_edit->MenuWindow() && reinterpret_cast<HWND>(wParam) == m_edit->MenuWindow())
            return m_edit->Handle(message, wParam, lParam);
        // Desktops may activate the list's window when it shows: while it is
        // open, the dialog window's own focus changes leave it open (its
        // capture closes it on a click elsewhere, its own focus loss too).
        if (IsDroppedDown() && lParam == 1) {
            m_edit->Handle(WM_KILLFOCUS, 0, 0);
            return 0;
        }
        return Control::OnMessage(message, wParam, lParam);
    case WM_ENABLE:
        if (wParam == 0)
            ShowDropDown(false);
        return Control::OnMessage(message, wParam, lParam);
    case EM_UNDO:
    case WM_UNDO:
    case WM_CUT:
    case WM_COPY:
    case WM_PASTE:
    case WM_CLEAR:
    case EM_SETSEL:
    case EM_GETSEL:
    case EM_REPLACESEL:
        return m_edit->Handle(message, wParam, lParam);
    default:
        return Control::OnMessage(message, wParam, lParam);
    }
}

namespace {
// Converts the combo's coordinates to the field's, which starts 1 pixel in. A point on the frame
// at x = 0 becomes -1, stored as 0xFFFF and read back as -1 by the receiver.
LPARAM Shifted(POINT pt, int dx, int dy) {
    return MAKELPARAM(static_cast<uint16_t>(pt.x - dx), static_cast<uint16_t>(pt.y - dy));
}
} // namespace

void ComboBox::OnLButtonDown(POINT pt, WPARAM keys) {
    if (Inside(ButtonRect(), pt)) {
        m_buttonDown = true;
        ShowDropDown(!IsDroppedDown());
        Invalidate();
        return;
    }
    m_edit->Handle(WM_LBUTTONDOWN, keys, Shifted(pt, 1, 1));
}

void ComboBox::OnLButtonUp(POINT pt, WPARAM keys) {
    // A press that began on the button never reached the field, so its release is kept from it as
    // well.
    if (m_buttonDown) {
        m_buttonDown = false;
        Invalidate();
        return;
    }
    m_edit->Handle(WM_LBUTTONUP, keys, Shifted(pt, 1, 1));
}

void ComboBox::OnRButtonDown(POINT pt, WPARAM keys) {
    if (!Inside(ButtonRect(), pt))
        m_edit->Handle(WM_RBUTTONDOWN, keys, Shifted(pt, 1, 1));
}

void ComboBox::OnMouseMove(POINT pt, WPARAM keys) {
    m_edit->Handle(WM_MOUSEMOVE, keys, Shifted(pt, 1, 1));
}

void ComboBox::OnKeyDown(int virtualKey) {
    if (m_edit->MenuWindow()) { // the field's context menu takes the keys
        m_edit->Handle(WM_KEYDOWN, static_cast<WPARAM>(virtualKey), 0);
        return;
    }
    const bool alt = GetKeyState(VK_MENU) < 0;
    // The Alt combinations arrive as WM_SYSKEYDOWN, which the base class hands to this same
    // method.
    if (virtualKey == VK_F1 + 3 || (alt && (virtualKey == VK_DOWN || virtualKey == VK_UP))) {
        ShowDropDown(!IsDroppedDown());
        return;
    }
    if (IsDroppedDown()) {
        // Keys the open list does not use fall through to the field, so its text can be edited
        // while the list shows.
        if (m_list->HandleKey(virtualKey))
            return;
    } else if ((virtualKey == VK_UP || virtualKey == VK_DOWN) && GetCount() > 0) {
        // A closed list: the arrows step through the items.
        int next = m_sel < 0 ? 0 : std::clamp(m_sel + (virtualKey == VK_DOWN ? 1 : -1), 0, GetCount() - 1);
        // At either end the clamp gives the present index back, so no pick and no notification
        // follow. Without a selection both arrows choose item 0.
        if (next != m_sel)
            Pick(next);
        return;
    }
    m_edit->Handle(WM_KEYDOWN, static_cast<WPARAM>(virtualKey), 0);
}

void ComboBox::OnChar(char16_t ch) {
    m_edit->Handle(WM_CHAR, ch, 0);
}

void ComboBox::OnSetFocus() {
    m_edit->Handle(WM_SETFOCUS, 0, 0);
    // Also runs when the dialog's window regains the focus, so the field's text is selected afresh
    // then too.
    m_edit->SetSel(0, -1);
    Invalidate();
}

void ComboBox::OnKillFocus() {
    ShowDropDown(false);
    m_edit->Handle(WM_KILLFOCUS, 0, 0);
    Invalidate();
}

} // namespace platform::dialog
