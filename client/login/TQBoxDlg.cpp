/*
 * Lays out the message box in code at a fixed size, then lets the skin supply the background and
 * the pictures of the two visible buttons; if the skin does not open, the plain layout stays. A
 * press on one of the three buttons ends the dialog with that button's id, so the caller tells the
 * answers apart by the result.
 */
#include "login/TQBoxDlg.h"

#include "platform/Os.h"

using namespace platform::dialog;

namespace {
// The dialog as its resource lays it out before the skin applies.
constexpr int kBoxWidth = 260;
constexpr int kBoxHeight = 130;
} // namespace

CTQBoxDlg::CTQBoxDlg(std::u16string caption, std::u16string message)
    : m_caption(std::move(caption)), m_message(std::move(message)) {}

bool CTQBoxDlg::OnInitDialog() {
    SetClientSize(kBoxWidth, kBoxHeight);
    SetTextColour(0xFFFFFF);
    auto* ok = AddButton(kOk, RECT{46, 90, 122, 116}, u"确定");
    auto* cancel = AddButton(kCancel, RECT{138, 90, 214, 116}, u"取消");
    AddButton(kClose, RECT{kBoxWidth - 20, 4, kBoxWidth - 4, 20}, u"")->Show(false);
    auto* icon = Add(std::make_unique<StaticText>(kIcon));
    icon->Move(RECT{10, 10, 42, 42});
    auto* message = Add(std::make_unique<StaticText>(kMessage, platform::DT_CENTER | platform::DT_VCENTER |
                                                                   platform::DT_WORDBREAK));
    message->Move(RECT{12, 20, kBoxWidth - 12, 84});
    message->SetText(m_message);
    CenterOn(Owner());

    CTQLoginRes skin;
    if (skin.OpenSkin(u"login.tqp", "msgRes.luac")) {
        skin.LoadPicture("BOX_BK_IMG", m_background);
        skin.LoadBitmapButton("BOX_0K_BTN", ok);
        skin.LoadBitmapButton("BOX_CANCEL_BTN", cancel);
    }
    // Only the corner moves and the size is kept: 10,10 to 42,42 becomes 3,1 to 35,33.
    RECT r = icon->Rect();
    icon->Move(RECT{3, 1, 3 + r.right - r.left, 1 + r.bottom - r.top});
    FitToBackground();
    ok->SetFocus();
    return true;
}

void CTQBoxDlg::OnCommand(int id, int) {
    if (id == kOk || id == kClose || id == kCancel)
        EndDialog(id);
}
