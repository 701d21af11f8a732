#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/Canvas.h"
#include "platform/Export.h"
#include "platform/Text.h"
#include "platform/Win32.h"
#include "platform/Window.h"

// The skinned-dialog toolkit of the login phase: a borderless pop-up window whose
// controls are drawn in software into one canvas and shown with PresentPixels.
// Controls are not windows of their own: the dialog window receives the input and
// routes it (capture, then the control under the pointer, then the dialog;
// keys to the focused control), and controls answer Win32-style control messages
// through `Dialog::SendItemMessage`, so that dialog code reads like the Windows
// original.
namespace platform::dialog {

// ---- message numbers (Windows values) ------------------------------------------
constexpr UINT WM_ENABLE = 0x000A;
constexpr UINT WM_SETTEXT = 0x000C;
constexpr UINT WM_GETTEXT = 0x000D;
constexpr UINT WM_GETTEXTLENGTH = 0x000E;
constexpr UINT WM_INITDIALOG = 0x0110;
constexpr UINT WM_MOUSEHOVER = 0x02A1;
constexpr UINT WM_CUT = 0x0300;
constexpr UINT WM_COPY = 0x0301;
constexpr UINT WM_PASTE = 0x0302;
constexpr UINT WM_CLEAR = 0x0303;
constexpr UINT WM_UNDO = 0x0304;

constexpr UINT EM_GETSEL = 0x00B0;
constexpr UINT EM_SETSEL = 0x00B1;
constexpr UINT EM_REPLACESEL = 0x00C2;
constexpr UINT EM_LIMITTEXT = 0x00C5;
constexpr UINT EM_CANUNDO = 0x00C6;
constexpr UINT EM_UNDO = 0x00C7;
constexpr UINT EM_SETPASSWORDCHAR = 0x00CC;
constexpr UINT EM_EMPTYUNDOBUFFER = 0x00CD;
constexpr UINT EM_SETREADONLY = 0x00CF;
constexpr UINT EM_GETPASSWORDCHAR = 0x00D2;
constexpr UINT EM_GETLIMITTEXT = 0x00D5;
constexpr UINT EN_SETFOCUS = 0x0100;
constexpr UINT EN_KILLFOCUS = 0x0200;
constexpr UINT EN_CHANGE = 0x0300;
constexpr UINT EN_MAXTEXT = 0x0501;

constexpr UINT BM_GETCHECK = 0x00F0;
constexpr UINT BM_SETCHECK = 0x00F1;
constexpr UINT BM_CLICK = 0x00F5;
constexpr WPARAM BST_UNCHECKED = 0;
constexpr WPARAM BST_CHECKED = 1;
constexpr UINT BN_CLICKED = 0;

constexpr UINT CB_GETEDITSEL = 0x0140;
constexpr UINT CB_LIMITTEXT = 0x0141;
constexpr UINT CB_SETEDITSEL = 0x0142;
constexpr UINT CB_ADDSTRING = 0x0143;
constexpr UINT CB_DELETESTRING = 0x0144;
constexpr UINT CB_GETCOUNT = 0x0146;
constexpr UINT CB_GETCURSEL = 0x0147;
constexpr UINT CB_GETLBTEXT = 0x0148;
constexpr UINT CB_GETLBTEXTLEN = 0x0149;
constexpr UINT CB_INSERTSTRING = 0x014A;
constexpr UINT CB_RESETCONTENT = 0x014B;
constexpr UINT CB_FINDSTRING = 0x014C;
constexpr UINT CB_SELECTSTRING = 0x014D;
constexpr UINT CB_SETCURSEL = 0x014E;
constexpr UINT CB_SHOWDROPDOWN = 0x014F;
constexpr UINT CB_GETDROPPEDSTATE = 0x0157;
constexpr LRESULT CB_ERR = -1;
constexpr UINT CBN_SELCHANGE = 1;
constexpr UINT CBN_EDITCHANGE = 5;
constexpr UINT CBN_DROPDOWN = 7;
constexpr UINT CBN_CLOSEUP = 8;

constexpr UINT WM_HSCROLL = 0x0114;
constexpr UINT WM_VSCROLL = 0x0115;
constexpr WPARAM SB_LINEUP = 0, SB_LINELEFT = 0;
constexpr WPARAM SB_LINEDOWN = 1, SB_LINERIGHT = 1;
constexpr WPARAM SB_PAGEUP = 2, SB_PAGELEFT = 2;
constexpr WPARAM SB_PAGEDOWN = 3, SB_PAGERIGHT = 3;
constexpr WPARAM SB_THUMBPOSITION = 4;
constexpr WPARAM SB_THUMBTRACK = 5;
constexpr WPARAM SB_TOP = 6, SB_LEFT = 6;
constexpr WPARAM SB_BOTTOM = 7, SB_RIGHT = 7;
constexpr WPARAM SB_ENDSCROLL = 8;

constexpr UINT LB_ADDSTRING = 0x0180;
constexpr UINT LB_INSERTSTRING = 0x0181;
constexpr UINT LB_DELETESTRING = 0x0182;
constexpr UINT LB_RESETCONTENT = 0x0184;
constexpr UINT LB_SETCURSEL = 0x0186;
constexpr UINT LB_GETCURSEL = 0x0188;
constexpr UINT LB_GETTEXT = 0x0189;
constexpr UINT LB_GETTEXTLEN = 0x018A;
constexpr UINT LB_GETCOUNT = 0x018B;
constexpr UINT LB_GETTOPINDEX = 0x018E;
constexpr UINT LB_GETHORIZONTALEXTENT = 0x0193;
constexpr UINT LB_SETHORIZONTALEXTENT = 0x0194;
constexpr UINT LB_SETTOPINDEX = 0x0197;
constexpr UINT LB_GETITEMHEIGHT = 0x01A1;
constexpr LRESULT LB_ERR = -1;
constexpr UINT LBN_SELCHANGE = 1;

class Dialog;
class PopupList;

// Answers true when it swallows the message (the control then does nothing).
using MessageFilter = std::function<bool(UINT message, WPARAM wParam, LPARAM lParam)>;

// ---- Control ------------------------------------------------------------------
// A control of a dialog. Mouse messages reach it with lParam in the control's
// own coordinates (MAKELPARAM(x, y), top-left corner (0, 0)). Every message (mouse,
// keys, focus, control messages) passes the message filter first, then
// `OnMessage`, whose default turns the WM_* input messages into the `On…` calls.
class PLATFORM_API Control {
public:
    explicit Control(int id);
    virtual ~Control();
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    int Id() const { return m_id; }
    Dialog* Parent() const { return m_dialog; }

    // Rectangle in the dialog's client coordinates.
    const RECT& Rect() const { return m_rect; }
    void Move(const RECT& rect);
    int Width() const { return m_rect.right - m_rect.left; }
    int Height() const { return m_rect.bottom - m_rect.top; }

    void Show(bool show);
    bool IsVisible() const { return m_visible; }
    void Enable(bool enable);
    bool IsEnabled() const { return m_enabled; }

    virtual void SetText(WStringView text);
    virtual WString Text() const { return m_text; }

    // The control's own font and text colour, or else the dialog's.
    void SetFont(std::shared_ptr<Font> font);
    Font* GetFont() const;
    void SetTextColour(uint32_t colour);
    uint32_t TextColour() const;

    // Asks the dialog to compose its frame again.
    void Invalidate();

    virtual bool WantsFocus() const { return false; }
    // A control that blinks a caret while focused; the dialog repaints for the
    // blink only then.
    virtual bool HasCaret() const { return false; }
    void SetFocus();
    bool HasFocus() const;

    // The dialog window holds the system capture while a control does; mouse
    // messages then go to this control wherever the pointer is.
    void SetCapture();
    void ReleaseCapture();
    bool HasCapture() const;

    // Like TrackMouseEvent with hover and leave: after the pointer rests hoverMs
    // inside the control, one OnMouseHover; when it leaves the control, one
    // OnMouseLeave. Each call arms one of each.
    void TrackMouse(UINT hoverMs);

    // A timer of the control's own, run by the dialog's window: OnTimer(id)
    // every elapseMs until KillTimer. Setting an id again restarts it with the
    // new interval. The control's timers end when it leaves the dialog.
    void SetTimer(uintptr_t id, UINT elapseMs);
    void KillTimer(uintptr_t id);

    // WM_COMMAND (MAKEWPARAM(id, notifyCode), lParam 0) sent to the dialog window.
    void SendCommand(UINT notifyCode = 0);

    void SetMessageFilter(MessageFilter filter) { m_filter = std::move(filter); }
    // Passes the message through the filter, then to OnMessage.
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);

    // Drawing, in control coordinates: the canvas's origin is the control's
    // top-left corner and its clip the control's rectangle. Called by the dialog
    // for visible controls, OnEraseBackground first (true: erased, the dialog's
    // background does not show through; default false).
    virtual bool OnEraseBackground(Canvas& canvas);
    virtual void Paint(Canvas& canvas);

    // Keys the control takes before the dialog's own keyboard handling (Tab,
    // Enter, Escape). Default none.
    virtual bool WantsKey(int virtualKey) const;

protected:
    virtual LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);

    virtual void OnMouseMove(POINT pt, WPARAM keys);
    virtual void OnMouseHover(POINT pt);
    virtual void OnMouseLeave();
    virtual void OnLButtonDown(POINT pt, WPARAM keys);
    virtual void OnLButtonUp(POINT pt, WPARAM keys);
    virtual void OnLButtonDblClk(POINT pt, WPARAM keys);
    virtual void OnRButtonDown(POINT pt, WPARAM keys);
    virtual void OnKeyDown(int virtualKey);
    virtual void OnChar(char16_t ch);
    virtual void OnTimer(uintptr_t id);
    virtual void OnSetFocus();
    virtual void OnKillFocus();
    // After Move, Show or Enable changed the control.
    virtual void OnMoved();
    virtual void OnShown(bool visible);
    virtual void OnEnabled(bool enabled);
    // After the control joined a dialog (Parent() is set).
    virtual void OnAttached();
    // For controls made of controls (the combo box's field): the part belongs to
    // the same dialog but is not one of its items.
    static void AttachPart(Control& part, Dialog* dialog);

private:
    friend class Dialog;
    int m_id;
    Dialog* m_dialog = nullptr;
    RECT m_rect{};
    bool m_visible = true;
    bool m_enabled = true;
    WString m_text;
    std::shared_ptr<Font> m_font;
    std::optional<uint32_t> m_textColour;
    MessageFilter m_filter;
};

// ---- Picture --------------------------------------------------------------------
// A picture stretched into the control's rectangle, key-colour pixels left out.
class PLATFORM_API Picture : public Control {
public:
    explicit Picture(int id);
    Canvas& Image() { return m_image; }
    const Canvas& Image() const { return m_image; }
    bool Load(const std::string& path);
    void SetKeyColour(std::optional<uint32_t> key) { m_key = key; }
    void Paint(Canvas& canvas) override;

private:
    Canvas m_image;
    std::optional<uint32_t> m_key = kKeyColour;
};

// ---- BitmapButton ---------------------------------------------------------------
// The framework's bitmap button: an image list (one strip of equally wide
// pictures, magenta left out) with pictures for the normal, pushed, hover/focus
// and disabled states. An index of -1 takes the default: the normal picture for
// hover and pushed, the normal picture blended at 50 % for disabled. A click
// released inside the button sends the command (BN_CLICKED); released outside,
// nothing.
class PLATFORM_API BitmapButton : public Control {
public:
    explicit BitmapButton(int id);

    // Cuts `strip` into pictures `imageWidth` wide; false (list emptied) when the
    // strip is empty or the width is below 1.
    bool SetImageList(const Canvas& strip, int imageWidth);
    bool LoadImageList(const std::string& path, int imageWidth);
    int ImageCount() const;
    void SetImages(int normal, int pushed = -1, int hover = -1, int disabled = -1);
    // Resizes the control to one picture (keeping its top-left corner).
    void SizeToImage();
    void SetSizeToImage(bool on) { m_sizeToImage = on; }

    bool IsPushed() const { return m_pushed; }
    bool IsHover() const { return m_hover; }
    // The picture the button shows now, and whether it is drawn blended.
    int CurrentImage(bool* blended = nullptr) const;

    bool WantsFocus() const override { return true; }
    void Paint(Canvas& canvas) override;

protected:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnMouseMove(POINT pt, WPARAM keys) override;
    void OnMouseHover(POINT pt) override;
    void OnMouseLeave() override;
    void OnLButtonDown(POINT pt, WPARAM keys) override;
    void OnLButtonUp(POINT pt, WPARAM keys) override;
    void OnKeyDown(int virtualKey) override;
    void OnSetFocus() override;
    void OnKillFocus() override;

private:
    bool Inside(POINT pt) const;
    std::vector<Canvas> m_images;
    int m_normal = 0, m_pushedIndex = -1, m_hoverIndex = -1, m_disabled = -1;
    bool m_sizeToImage = false;
    bool m_pushed = false;   // button held down with the pointer over it
    bool m_tracking = false; // left button went down on the button
    bool m_hover = false;
};

// ---- CheckBox -------------------------------------------------------------------
// A 13-pixel box with a tick and the text beside it on a transparent background.
// A click toggles it and sends BN_CLICKED; BM_GETCHECK/BM_SETCHECK read and set it.
class PLATFORM_API CheckBox : public Control {
public:
    explicit CheckBox(int id);
    bool IsChecked() const { return m_checked; }
    void SetCheck(bool checked);
    bool WantsFocus() const override { return true; }
    void Paint(Canvas& canvas) override;

protected:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnLButtonDown(POINT pt, WPARAM keys) override;
    void OnLButtonUp(POINT pt, WPARAM keys) override;
    void OnKeyDown(int virtualKey) override;

private:
    bool m_checked = false;
    bool m_down = false;
};

// ---- StaticText -----------------------------------------------------------------
// Text in a colour on a transparent background; format DT_* (default left,
// single line, vertically centred).
class PLATFORM_API StaticText : public Control {
public:
    explicit StaticText(int id, UINT format = DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    void SetFormat(UINT format);
    UINT Format() const { return m_format; }
    void Paint(Canvas& canvas) override;

private:
    UINT m_format;
};

// ---- Edit -----------------------------------------------------------------------
// A single-line edit box: white field, 1-pixel grey frame, text scrolled
// horizontally to keep the caret in view. Input: WM_CHAR characters (printable
// ones, surrogate pairs kept together), Backspace/Delete, Left/Right/Home/End
// with Shift extending the selection, Ctrl+A/C/X/V/Z, mouse selection. Answers
// EM_* messages and WM_CUT/COPY/PASTE/CLEAR/UNDO; sends EN_CHANGE after every
// change of the text by the user. In password mode the mask character is drawn
// instead of every character and copy and cut are refused.
class PLATFORM_API Edit : public Control {
public:
    explicit Edit(int id);
    ~Edit() override;

    void SetText(WStringView text) override; // resets the selection and undo
    void SetLimitText(size_t limit);         // 0: the default limit (30000)
    size_t LimitText() const { return m_limit; }
    void SetPasswordChar(char16_t mask); // 0: plain text
    char16_t PasswordChar() const { return m_mask; }
    void SetReadOnly(bool on) { m_readOnly = on; }
    // Selection [start, end) in UTF-16 units; the caret is at `end`'s side the
    // user moved last.
    void SetSel(int start, int end); // -1 end: to the end of the text; start -1: none
    void GetSel(int& start, int& end) const;
    void ReplaceSel(WStringView text); // the replacement can be undone
    bool Undo();
    bool CanUndo() const { return m_hasUndo; }
    bool Copy();
    bool Cut();
    bool Paste();
    void ClearSel();
    // Steady caret for tests and screenshots; blinking by default (530 ms).
    void SetCaretBlink(bool blink);
    bool CaretVisible() const; // focused and in the visible half of the blink
    int CaretPos() const { return m_caret; }
    int ScrollOffset() const { return m_scroll; } // pixels of text scrolled out on the left
    // Called instead of the EN_CHANGE notification when the user changes the
    // text (the combo box turns it into CBN_EDITCHANGE); changes made by the
    // program then notify nobody.
    void SetChangeHandler(std::function<void()> handler) { m_onChange = std::move(handler); }
    // Inner margin of the text, left and right.
    void SetMargins(int left, int right);
    void SetFramed(bool framed) { m_framed = framed; }

    // The context menu of a right click (or the menu key, or Shift+F10): undo,
    // cut, copy, paste, delete and select all, each enabled only where it can
    // act. Opens at a screen point; MenuWindow is its pop-up while open.
    void ShowContextMenu(POINT screen);
    HWND MenuWindow() const;

    bool WantsFocus() const override { return true; }
    bool HasCaret() const override { return true; }
    bool WantsKey(int virtualKey) const override;
    bool OnEraseBackground(Canvas& canvas) override;
    void Paint(Canvas& canvas) override;

protected:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnLButtonDown(POINT pt, WPARAM keys) override;
    void OnLButtonDblClk(POINT pt, WPARAM keys) override;
    void OnMouseMove(POINT pt, WPARAM keys) override;
    void OnLButtonUp(POINT pt, WPARAM keys) override;
    void OnRButtonDown(POINT pt, WPARAM keys) override;
    void OnKeyDown(int virtualKey) override;
    void OnChar(char16_t ch) override;
    void OnSetFocus() override;
    void OnKillFocus() override;

private:
    WString DisplayText() const;
    int PosFromX(int x);
    int XOfPos(int pos);
    void ScrollToCaret();
    // While focused the dialog's caret stands at the box's caret, where the
    // input method shows its candidate window.
    void PlaceSystemCaret();
    void Replace(int start, int end, WStringView text, bool user);
    void MoveCaret(int pos, bool extend);
    void Changed(bool user);
    void Insert(WStringView text);
    void Erase(bool forward);
    bool MenuCommandEnabled(int index) const;
    void RunMenuCommand(int index);

    size_t m_limit = 30000;
    char16_t m_mask = 0;
    bool m_readOnly = false;
    int m_anchor = 0; // selection: [min(anchor, caret), max(anchor, caret))
    int m_caret = 0;
    int m_scroll = 0;
    bool m_selecting = false;
    bool m_blink = true;
    int64_t m_blinkStart = 0;
    bool m_hasUndo = false;
    WString m_undoText;
    int m_undoAnchor = 0, m_undoCaret = 0;
    std::function<void()> m_onChange;
    std::unique_ptr<PopupList> m_menu;
    bool m_clipboardHasText = false; // looked at when the menu opens
    bool m_dropChar = false;         // the character of a key the menu took
    bool m_focused = false;
    char16_t m_pendingHigh = 0; // first half of a surrogate pair typed
    int m_marginLeft = 2, m_marginRight = 2;
    bool m_framed = true;
};

// ---- ComboBox -------------------------------------------------------------------
// A drop-down combo box: an editable field (an Edit), a drop-down button on the
// right and a list of items. The list opens with the button, Alt+Down or F4 and
// is its own borderless pop-up window below the field (so that it can pass the
// dialog's edge and window region), drawn in software and shown with
// PresentPixels; the pop-up holds the mouse capture while open, so a click
// outside it closes it. Keys reach the list through the dialog's focus: Up/Down
// move the highlight, Enter picks, Escape closes. Typing in the field clears the
// selection (CBN_EDITCHANGE); picking an item puts its text into the field
// (CBN_SELCHANGE).
class PLATFORM_API ComboBox : public Control {
public:
    explicit ComboBox(int id);
    ~ComboBox() override;

    Edit& Field() { return *m_edit; }
    int AddString(WStringView text);               // answers the index
    int InsertString(int index, WStringView text); // -1 appends; CB_ERR past the end
    int DeleteString(int index);                   // answers the remaining count, CB_ERR
    void ResetContent();
    int GetCount() const { return static_cast<int>(m_items.size()); }
    WString GetLBText(int index) const; // empty past the end
    int GetCurSel() const { return m_sel; }
    int SetCurSel(int index); // -1 clears; answers CB_ERR for bad index
    // The first item from `startAfter` + 1 on (wrapping) that begins with
    // `prefix`, compared without case; CB_ERR when none.
    int FindString(int startAfter, WStringView prefix) const;
    int SelectString(int startAfter, WStringView prefix);

    void ShowDropDown(bool show);
    bool IsDroppedDown() const;
    int Highlighted() const; // the list's hot item, -1 for none
    HWND ListWindow() const; // the open list's pop-up window, null when closed
    int ItemHeight() const;
    void SetVisibleItems(int count) { m_visibleItems = count < 1 ? 1 : count; }

    void SetText(WStringView text) override;
    WString Text() const override;

    bool WantsFocus() const override { return true; }
    bool HasCaret() const override { return true; }
    bool WantsKey(int virtualKey) const override;
    bool OnEraseBackground(Canvas& canvas) override;
    void Paint(Canvas& canvas) override;

protected:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnLButtonDown(POINT pt, WPARAM keys) override;
    void OnLButtonUp(POINT pt, WPARAM keys) override;
    void OnRButtonDown(POINT pt, WPARAM keys) override;
    void OnMouseMove(POINT pt, WPARAM keys) override;
    void OnKeyDown(int virtualKey) override;
    void OnChar(char16_t ch) override;
    void OnSetFocus() override;
    void OnKillFocus() override;
    void OnMoved() override;
    void OnAttached() override;

private:
    RECT ButtonRect() const; // control coordinates
    void Pick(int index);
    void LayoutField();

    std::unique_ptr<Edit> m_edit;
    std::vector<WString> m_items;
    int m_sel = -1;
    int m_visibleItems = 8;
    bool m_buttonDown = false;
    std::unique_ptr<PopupList> m_list; // the drop-down list, open or not
};

// ---- ListBox --------------------------------------------------------------------
// A single-selection list box: a white field of text rows in the control's font
// (one row per item, the font's cell height high), with the scroll bars named by
// `scrollBars` (WS_VSCROLL, WS_HSCROLL) shown while the items need them: the
// vertical one when there are more items than whole rows fit, the horizontal one
// when the horizontal extent is wider than the field. The bars scroll by their
// arrows (a line), their tracks (a page) and their thumbs (dragged); the wheel
// scrolls three rows a notch. A click selects the item under the pointer
// (LBN_SELCHANGE); Up/Down, PageUp/PageDown and Home/End move the selection and
// scroll it into view, Left/Right scroll sideways. WM_VSCROLL and WM_HSCROLL
// with the SB_* codes scroll it as the bars do, and the LB_* messages answer as
// a list box's.
class PLATFORM_API ListBox : public Control {
public:
    static constexpr int kScrollBarSize = 17; // width of a vertical bar, height of a horizontal one
    static constexpr int kWheelRows = 3;

    explicit ListBox(int id, DWORD scrollBars = WS_VSCROLL);

    int AddString(WStringView text);               // answers the index
    int InsertString(int index, WStringView text); // -1 appends; LB_ERR past the end
    // Answers the remaining count, or LB_ERR. Rows above the top leave the rows
    // in view where they are.
    int DeleteString(int index);
    void ResetContent();
    int GetCount() const { return static_cast<int>(m_items.size()); }
    WString GetText(int index) const; // empty past the end
    int GetCurSel() const { return m_sel; }
    int SetCurSel(int index); // -1 clears; LB_ERR for a bad index (selection cleared)

    // The first item shown; SetTopIndex clamps to the items (the last page
    // fills the field) and answers LB_ERR for an index past the end.
    int GetTopIndex() const { return m_top; }
    int SetTopIndex(int index);
    // Width of the widest text in pixels, which the horizontal bar scrolls over.
    void SetHorizontalExtent(int pixels);
    int HorizontalExtent() const { return m_extent; }
    int HorizontalOffset() const { return m_xOffset; } // pixels scrolled out on the left
    int ItemHeight() const;
    int PageSize() const; // whole rows in the field, at least 1

    // Layout in control coordinates; empty rectangles for bars not shown.
    RECT FieldRect() const;
    RECT ScrollBarRect(bool vertical) const;
    RECT ThumbRect(bool vertical) const;

    // WM_VSCROLL (vertical) or WM_HSCROLL with an SB_* code; `thumb` is the
    // position for SB_THUMBPOSITION and SB_THUMBTRACK.
    void Scroll(bool vertical, int code, int thumb = 0);

    bool WantsFocus() const override { return true; }
    bool OnEraseBackground(Canvas& canvas) override;
    void Paint(Canvas& canvas) override;

protected:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnLButtonDown(POINT pt, WPARAM keys) override;
    void OnLButtonUp(POINT pt, WPARAM keys) override;
    void OnMouseMove(POINT pt, WPARAM keys) override;
    void OnKeyDown(int virtualKey) override;
    void OnTimer(uintptr_t id) override;
    void OnMoved() override;

private:
    struct Layout;
    struct Bar;
    // The parts of a bar a press lands on.
    enum class Part { NoPart, LessArrow, MoreArrow, LessPage, MorePage, Thumb };
    Layout ComputeLayout() const;
    Bar BarOf(const Layout& layout, bool vertical) const;
    void Changed(); // items or size changed: positions clamped, repaint asked
    void SetSelection(int index, bool notify);
    void ScrollIntoView(int index);
    void SetXOffset(int offset);
    void PaintBar(Canvas& canvas, const Bar& bar) const;
    void RepeatPress(); // one more step of a held arrow or track press
    void EndPress();

    std::deque<WString> m_items; // the front goes cheaply: logs drop their oldest rows
    DWORD m_bars;
    int m_sel = -1;
    int m_top = 0;
    int m_extent = 0;
    int m_xOffset = 0;
    int m_wheelRest = 0; // wheel delta short of a notch
    // The press being tracked on a bar (the mouse is captured meanwhile).
    Part m_pressed = Part::NoPart;
    bool m_pressedVertical = true;
    bool m_pressedInside = false; // the pointer is still over the pressed part
    int m_grab = 0;               // pointer offset into the thumb along the bar
    POINT m_pointer{};            // where the pointer was last seen during the press
};

// ---- pop-up menu ------------------------------------------------------------------
// Opens a menu of commands at a screen point over `owner` (one open at a time):
// the command chosen is posted to the owner as WM_COMMAND with its id; a press
// outside or Escape closes it choosing nothing. Items with id 0 are separators.
PLATFORM_API bool TrackPopupMenu(HWND owner, const std::vector<MenuItem>& items, POINT screen);
// The open menu's window, null when none is open.
PLATFORM_API HWND PopupMenuWindow();

// ---- Dialog -----------------------------------------------------------------------
class PLATFORM_API Dialog {
public:
    Dialog();
    virtual ~Dialog();
    Dialog(const Dialog&) = delete;
    Dialog& operator=(const Dialog&) = delete;

    // A borderless pop-up window owned by `owner`, hidden; OnInitDialog runs
    // before the call returns. False (and no window) when the window cannot be
    // made or OnInitDialog answers false.
    bool Create(HWND owner);
    // The window Create makes, for dialogs that are windows of a class of their
    // own: the class must have been registered with Dialog::WindowProc as its
    // procedure. The window is created hidden (WS_VISIBLE is ignored) with its
    // client area of ClientSize() at (x, y).
    struct WindowOptions {
        const char16_t* className = nullptr; // null: the toolkit's class
        WString title;
        DWORD style = WS_POPUP;
        int x = 0, y = 0;
    };
    bool Create(HWND owner, const WindowOptions& options);
    // The procedure of dialog windows.
    static LRESULT WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    // Creates the dialog, disables the owner, shows the dialog and runs a message
    // loop (PreTranslate, then TranslateMessage and DispatchMessage) until
    // EndDialog; then re-enables the owner, destroys the window and answers the
    // result. A WM_QUIT arriving meanwhile ends the loop (result IDCANCEL unless
    // EndDialog set one) and is posted again for the outer loop. -1 when the
    // dialog cannot be created.
    intptr_t DoModal(HWND owner);
    // Modal: ends the loop with `result`. Modeless: hides the dialog and keeps the
    // result for `Result()`.
    void EndDialog(intptr_t result);
    intptr_t Result() const { return m_result; }
    bool IsModal() const { return m_modal; }
    void Show(bool show = true);
    void Destroy();
    HWND Window() const { return m_hwnd; }
    HWND Owner() const { return m_owner; }

    // Takes the control; answers it.
    template <class T> T* Add(std::unique_ptr<T> control) {
        T* raw = control.get();
        AddControl(std::unique_ptr<Control>(std::move(control)));
        return raw;
    }
    Control* Item(int id) const;
    LRESULT SendItemMessage(int id, UINT message, WPARAM wParam, LPARAM lParam);
    const std::vector<std::unique_ptr<Control>>& Controls() const { return m_controls; }

    void SetClientSize(int width, int height);
    SIZE ClientSize() const { return m_size; }
    // Centres over `owner` when it is visible and not minimised, else over the
    // work area.
    void CenterOn(HWND owner);
    // The window region (empty: the whole rectangle).
    void SetRegion(const std::vector<RECT>& rects);

    // Keyboard focus among the controls (null: the dialog itself).
    Control* Focus() const { return m_focus; }
    void SetFocusTo(Control* control);
    // Tab order: the next (or previous) visible, enabled control that wants the
    // focus, in the order added, wrapping.
    void NextFocus(bool backward);

    Control* Capture() const { return m_capture; }

    void SetDefaultFont(std::shared_ptr<Font> font) { m_font = std::move(font); }
    Font* DefaultFont(); // 宋体 12 px unless set
    void SetTextColour(uint32_t colour) { m_textColour = colour; }
    uint32_t TextColour() const { return m_textColour; }

    // Composition: the background (OnEraseBackground), then every visible control
    // in the order added, each clipped to its rectangle; then PresentPixels.
    // Invalidate asks the window for one WM_PAINT, which composes the frame once
    // however often it was invalidated meanwhile, and not while the window is
    // hidden or minimised (showing or restoring it paints).
    void Invalidate();
    void Redraw();
    const Canvas& Surface() const { return m_surface; }

    // Custom messages can be sent straight to the dialog object as well.
    LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam);

protected:
    virtual bool OnInitDialog();
    // Default: when modal, 1 (IDOK) and 2 (IDCANCEL) end the dialog with that id.
    virtual void OnCommand(int id, int code);
    // Default: fill grey 0xF0F0F0; answers true.
    virtual bool OnEraseBackground(Canvas& canvas);
    // Every other message of the dialog window (WM_USER + n included); the
    // default is DefWindowProc.
    virtual LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    // Messages of the dialog's loops before translation; true: handled, not
    // dispatched. The default handles nothing (Tab, Enter and Escape are handled
    // when the keys reach the dialog window, see OnDialogKey).
    virtual bool PreTranslate(const MSG& msg);
    // Tab, Shift+Tab, Enter and Escape reaching the dialog (unless the focused
    // control wants the key): focus change, command IDOK, command IDCANCEL.
    // Answers true when handled.
    virtual bool OnDialogKey(int virtualKey);
    virtual void OnDestroy();

private:
    friend class Control;
    struct Impl;
    void AddControl(std::unique_ptr<Control> control);
    LRESULT Dispatch(UINT message, WPARAM wParam, LPARAM lParam);
    void RouteMouse(UINT message, WPARAM wParam, LPARAM lParam);
    void ControlRemoved(Control* control);
    void SetControlCapture(Control* control, bool on);
    void ArmTracking(Control* control, UINT hoverMs);
    void SetControlTimer(Control* control, uintptr_t id, UINT elapseMs);
    void KillControlTimer(Control* control, uintptr_t id);
    Control* ControlAt(POINT pt) const;

    HWND m_hwnd = nullptr;
    HWND m_owner = nullptr;
    SIZE m_size{};
    std::vector<std::unique_ptr<Control>> m_controls;
    Control* m_focus = nullptr;
    Control* m_capture = nullptr;
    Control* m_mouseOver = nullptr;
    std::shared_ptr<Font> m_font;
    uint32_t m_textColour = 0x000000;
    Canvas m_surface;
    bool m_modal = false;
    bool m_ending = false;
    intptr_t m_result = 0;
    std::unique_ptr<Impl> m_impl;
};

} // namespace platform::dialog
