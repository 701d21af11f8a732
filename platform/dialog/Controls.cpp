// The simple controls of the skinned dialogs: pictures, bitmap buttons, check
// boxes and static text.

#include <algorithm>

#include "platform/Dialog.h"
#include "platform/Font.h"

namespace platform::dialog {

namespace {

// Paints pictures, buttons, check boxes and text, and turns mouse clicks, the space bar and
// BM_CLICK into BN_CLICKED commands for the dialog. Setters store the new state and invalidate;
// the look follows when the dialog next composes its frame and calls Paint in the control's own
// coordinates. A press takes the mouse capture, so its release arrives even from outside the
// control, and a release inside makes the click. State is settled before a command goes out,
// because the dialog's handler runs within that call.
constexpr UINT kButtonHoverMs = 50;

} // namespace

// ---- Picture ------------------------------------------------------------------------

Picture::Picture(int id) : Control(id) {}

bool Picture::Load(const std::string& path) {
    bool ok = m_image.LoadImageFile(path);
    Invalidate();
    return ok;
}

void Picture::Paint(Canvas& canvas) {
    if (m_image.Empty())
        return;
    // The source is the whole image and the target the whole control, so a picture of another size
    // is fitted to the control.
    canvas.Blit(m_image, RECT{0, 0, m_image.Width(), m_image.Height()}, RECT{0, 0, Width(), Height()}, m_key);
}

// ---- BitmapButton ---------------------------------------------------------------------

BitmapButton::BitmapButton(int id) : Control(id) {}

bool BitmapButton::SetImageList(const Canvas& strip, int imageWidth) {
    m_images.clear();
    if (strip.Empty() || imageWidth < 1)
        return false;
    // Whole pictures only: a strip 100 wide cut at 30 gives three and drops the last 10 pixels. A
    // strip narrower than one picture gives none, and the result is false.
    int count = strip.Width() / imageWidth;
    for (int i = 0; i < count; ++i) {
        Canvas picture(imageWidth, strip.Height());
        picture.Blit(strip, RECT{i * imageWidth, 0, (i + 1) * imageWidth, strip.Height()},
                     RECT{0, 0, imageWidth, strip.Height()});
        m_images.push_back(std::move(picture));
    }
    if (m_sizeToImage)
        SizeToImage();
    Invalidate();
    return !m_images.empty();
}

bool BitmapButton::LoadImageList(const std::string& path, int imageWidth) {
    Canvas strip;
    if (!strip.LoadImageFile(path)) {
        // A failed load also drops the earlier pictures, so the button falls back to its plain
        // look instead of showing an old skin.
        m_images.clear();
        Invalidate();
        return false;
    }
    return SetImageList(strip, imageWidth);
}

int BitmapButton::ImageCount() const {
    return static_cast<int>(m_images.size());
}

// For pushed, hover and disabled, -1 means there is no such picture and the normal one stands in.
// Indices are not checked here, as the list may be loaded later; Paint checks them.
void BitmapButton::SetImages(int normal, int pushed, int hover, int disabled) {
    m_normal = normal;
    m_pushedIndex = pushed;
    m_hoverIndex = hover;
    m_disabled = disabled;
    Invalidate();
}

void BitmapButton::SizeToImage() {
    if (m_images.empty())
        return;
    const RECT& r = Rect();
    // The top left corner stays put. The first picture speaks for the others, since they were cut
    // to one size.
    Move(RECT{r.left, r.top, r.left + m_images.front().Width(), r.top + m_images.front().Height()});
}

// Disabled goes before pushed, and pushed before hover. A pushed button without a pushed picture
// shows the normal one even under the pointer. The blended result is set when a disabled button
// has to borrow the normal picture; callers that don't need it may pass null.
int BitmapButton::CurrentImage(bool* blended) const {
    if (blended)
        *blended = false;
    if (!IsEnabled()) {
        if (m_disabled != -1)
            return m_disabled;
        if (blended)
            *blended = true;
        return m_normal;
    }
    if (m_pushed)
        return m_pushedIndex != -1 ? m_pushedIndex : m_normal;
    if (m_hover)
        return m_hoverIndex != -1 ? m_hoverIndex : m_normal;
    return m_normal;
}

void BitmapButton::Paint(Canvas& canvas) {
    if (m_images.empty()) {
        // No pictures (a dialog without its skin): the plain push button the
        // dialog's layout describes, with its text.
        RECT r{0, 0, Width(), Height()};
        canvas.Fill(r, m_pushed ? 0xCCE4F7 : (m_hover ? 0xE5F1FB : 0xE1E1E1));
        canvas.Frame(r, m_hover || m_pushed ? 0x0078D7 : 0xADADAD);
        if (Font* font = GetFont())
            canvas.DrawText(Text(), r, *font, IsEnabled() ? 0x000000 : 0x8D8D8D,
                            DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        return;
    }
    bool blended = false;
    int index = CurrentImage(&blended);
    if (index < 0 || index >= ImageCount())
        return; // an index past the list draws nothing, as an empty image slot
    canvas.Blit(m_images[static_cast<size_t>(index)], 0, 0, kKeyColour, blended ? 50 : 100);
}

bool BitmapButton::Inside(POINT pt) const {
    // Takes the button's own coordinates, with right and bottom edges outside: at width 20, x runs
    // from 0 to 19.
    return pt.x >= 0 && pt.y >= 0 && pt.x < Width() && pt.y < Height();
}

LRESULT BitmapButton::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == BM_CLICK) {
        if (IsEnabled())
            SendCommand(BN_CLICKED);
        return 0;
    }
    // The second half of a space press: OnKeyDown sets m_pushed and the key's release clicks.
    // While the mouse holds the button, m_tracking blocks this, so one press cannot click twice.
    if (message == WM_KEYUP && wParam == VK_SPACE && m_pushed && !m_tracking) {
        m_pushed = false;
        Invalidate();
        SendCommand(BN_CLICKED);
        return 0;
    }
    // The release or leave that would normally reset these flags may no longer arrive, so the
    // button is put to rest here.
    if (message == WM_ENABLE || message == WM_DESTROY)
        m_pushed = m_tracking = m_hover = false;
    return Control::OnMessage(message, wParam, lParam);
}

void BitmapButton::OnMouseMove(POINT pt, WPARAM) {
    if (!m_hover && Inside(pt)) {
        m_hover = true;
        // Armed once per entry. The leave notice that comes with tracking is what clears m_hover
        // again.
        TrackMouse(kButtonHoverMs);
        Invalidate();
    }
    // While the mouse button is held, the pushed look follows the pointer out and back in;
    // m_tracking stays set, so returning before the release still clicks.
    if (m_tracking) {
        bool pushed = Inside(pt);
        if (pushed != m_pushed) {
            m_pushed = pushed;
            Invalidate();
        }
    }
}

void BitmapButton::OnMouseHover(POINT) {}

void BitmapButton::OnMouseLeave() {
    if (m_hover) {
        m_hover = false;
        Invalidate();
    }
}

void BitmapButton::OnLButtonDown(POINT pt, WPARAM) {
    m_tracking = true;
    m_pushed = Inside(pt);
    SetCapture();
    Invalidate();
}

void BitmapButton::OnLButtonUp(POINT pt, WPARAM) {
    // No press is under way if it began elsewhere or the button was disabled in between; such a
    // release must not click.
    if (!m_tracking)
        return;
    m_tracking = false;
    m_pushed = false;
    ReleaseCapture();
    Invalidate();
    if (Inside(pt))
        SendCommand(BN_CLICKED); // last: the command may end the dialog
}

void BitmapButton::OnKeyDown(int virtualKey) {
    if (virtualKey == VK_SPACE && !m_tracking) {
        m_pushed = true;
        Invalidate();
    }
}

void BitmapButton::OnSetFocus() {
    Invalidate();
}

void BitmapButton::OnKillFocus() {
    if (m_pushed && !m_tracking)
        m_pushed = false; // a space press that lost the focus does not click
    Invalidate();
}

// ---- CheckBox -----------------------------------------------------------------------------

namespace {
constexpr int kBoxSize = 13;
}

CheckBox::CheckBox(int id) : Control(id) {}

// Sends no command: the dialog is told of changes made by the user or by BM_CLICK, not of those
// made through this method or BM_SETCHECK.
void CheckBox::SetCheck(bool checked) {
    if (m_checked == checked)
        return;
    m_checked = checked;
    Invalidate();
}

void CheckBox::Paint(Canvas& canvas) {
    // Centres the box vertically: a control 20 high puts it at (20 - 13) / 2 = 3.
    int top = (Height() - kBoxSize) / 2;
    RECT box{0, top, kBoxSize, top + kBoxSize};
    canvas.Fill(box, m_down ? 0xE6E6E6 : 0xFFFFFF);
    canvas.Frame(box, 0x333333);
    if (m_checked) {
        // The tick: a short stroke down-right and a long one up-right, 2 px thick.
        const POINT pts[] = {{3, 6}, {4, 7}, {5, 8}, {6, 7}, {7, 6}, {8, 5}, {9, 4}};
        for (POINT p : pts) {
            canvas.Fill(RECT{p.x, top + p.y, p.x + 1, top + p.y + 2}, 0x000000);
        }
    }
    Font* font = GetFont();
    if (!font)
        return;
    RECT text{kBoxSize + 4, 0, Width(), Height()};
    canvas.DrawText(Text(), text, *font, TextColour(), DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    if (HasFocus() && !Text().empty()) {
        int w = font->TextWidth(Text());
        int h = font->Metrics().height;
        int y = (Height() - h) / 2;
        // One pixel wider than the text on each side, but cut off at the control's right edge when
        // the text is too long.
        canvas.FocusRect(RECT{text.left - 1, y - 1, std::min<int>(text.left + w + 1, Width()), y + h + 1});
    }
}

LRESULT CheckBox::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case BM_GETCHECK:
        return m_checked ? BST_CHECKED : BST_UNCHECKED;
    case BM_SETCHECK:
        // Two states only: a value other than BST_CHECKED clears the box.
        SetCheck(wParam == BST_CHECKED);
        return 0;
    case BM_CLICK:
        if (IsEnabled()) {
            // Flipped before the command, so a handler that asks for BM_GETCHECK gets the new
            // state.
            SetCheck(!m_checked);
            SendCommand(BN_CLICKED);
        }
        return 0;
    case WM_ENABLE:
    case WM_DESTROY:
        m_down = false;
        return Control::OnMessage(message, wParam, lParam);
    default:
        return Control::OnMessage(message, wParam, lParam);
    }
}

void CheckBox::OnLButtonDown(POINT, WPARAM) {
    m_down = true;
    SetCapture();
    Invalidate();
}

void CheckBox::OnLButtonUp(POINT pt, WPARAM) {
    if (!m_down)
        return;
    m_down = false;
    ReleaseCapture();
    Invalidate();
    // The whole control counts, text included, not just the box. A release outside leaves the
    // check as it was.
    if (pt.x >= 0 && pt.y >= 0 && pt.x < Width() && pt.y < Height()) {
        m_checked = !m_checked;
        SendCommand(BN_CLICKED);
    }
}

void CheckBox::OnKeyDown(int virtualKey) {
    // Toggles as the key goes down, unlike the bitmap button, which waits for its release.
    if (virtualKey == VK_SPACE) {
        m_checked = !m_checked;
        Invalidate();
        SendCommand(BN_CLICKED);
    }
}

// ---- StaticText ----------------------------------------------------------------------------

StaticText::StaticText(int id, UINT format) : Control(id), m_format(format) {}

void StaticText::SetFormat(UINT format) {
    m_format = format;
    Invalidate();
}

void StaticText::Paint(Canvas& canvas) {
    Font* font = GetFont();
    if (!font || Text().empty())
        return;
    canvas.DrawText(Text(), RECT{0, 0, Width(), Height()}, *font, TextColour(), m_format);
}

} // namespace platform::dialog
