/*
 * Four table rows tie a check box id to its skin element, its label and one byte of the option
 * block, and each loop over the boxes walks that table. Setup builds the controls at fixed places,
 * lets the skin move them if it opens, and then ticks the boxes from the dialog's own option copy.
 * OK carries the ticks back into that copy before the dialog ends.
 */
#include "login/OpationDlg.h"

#include "shell/TQApp.h"

using namespace platform::dialog;

namespace {

constexpr int kWidth = 280;
constexpr int kHeight = 210;

struct BoxDef {
    int id;
    const char* element;
    const char16_t* text;
    uint8_t OptionBlock::*flag;
};
const BoxDef kBoxes[] = {
    {COpationDlg::kHallBackgroundMusic, "OP_BK_SOUND", u"大厅背景音乐", &OptionBlock::bBkSound},
    {COpationDlg::kGameBackgroundMusic, "OP_GBK_SOUND", u"游戏背景音乐", &OptionBlock::bGBkSound},
    {COpationDlg::kGameSound, "OP_GAME_SOUND", u"游戏音效", &OptionBlock::bGameSound},
    {COpationDlg::kGameAnimation, "OP_GAME_ANI", u"游戏动画", &OptionBlock::bAni},
};

} // namespace

CheckBox* COpationDlg::Box(int id) const {
    // Null for an id without a control or with one of another kind. The callers use the result
    // unchecked, so OnInitDialog must have added a box for each table row first.
    return dynamic_cast<CheckBox*>(Item(id));
}

bool COpationDlg::OnInitDialog() {
    SetClientSize(kWidth, kHeight);
    SetTextColour(0x000000);
    auto* ok = AddButton(kOk, RECT{50, 168, 126, 194}, u"确定");
    auto* cancel = AddButton(kCancel, RECT{154, 168, 230, 194}, u"取消");
    int y = 52;
    for (const BoxDef& def : kBoxes) {
        auto* box = Add(std::make_unique<CheckBox>(def.id));
        box->Move(RECT{50, y, 230, y + 18});
        box->SetText(def.text);
        // Tops fall at 52, 78, 104 and 130, so the last box ends at 148, clear of the buttons at
        // 168; a fifth would end at 174 and overlap them.
        y += 26;
    }
    CenterOn(Owner());

    CTQLoginRes skin;
    if (skin.OpenSkin(u"login.tqp", "OpationDlg.luac")) {
        skin.LoadPicture("OP_IMG_BK", m_background);
        skin.LoadBitmapButton("OP_0K_BTN", ok);
        skin.LoadBitmapButton("OP_CANCEL_BTN", cancel);
        for (const BoxDef& def : kBoxes)
            skin.PlaceWindow(def.element, Item(def.id));
    }
    FitToBackground();
    CutRegion();

    // What the dialog shows is also what "config.db" holds from now on.
    CTQApp::Instance()->SaveOptions();
    for (const BoxDef& def : kBoxes)
        Box(def.id)->SetCheck(m_options.*def.flag != 0);
    return true;
}

void COpationDlg::OnCommand(int id, int) {
    if (id == kOk) {
        for (const BoxDef& def : kBoxes)
            m_options.*def.flag = Box(def.id)->IsChecked() ? 1 : 0;
        EndDialog(kOk);
    } else if (id == kCancel) {
        EndDialog(kCancel);
    }
}
