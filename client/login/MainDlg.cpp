/*
 * Runs the login dialog: it builds the controls in a fixed layout, lets the skin move and dress
 * them, then fills them from "config.db". m_event carries the stored values; a login command
 * copies the controls into it, saves it and starts the login. Progress comes back as window
 * messages, which OnMessage turns into OnBusy, ShowBox or OnLoginComplete. Closing the dialog and
 * completing a login both post a quit message, with code 2 and 0 respectively. The account list
 * shown belongs to one of two histories, picked by the application's accountKind wherever the list
 * is read or changed.
 */
#include "login/MainDlg.h"

#include <algorithm>
#include <cerrno>

#include "login/LocalIni.h"
#include "login/LoginFlow.h"
#include "login/OpationDlg.h"
#include "login/TQBoxDlg.h"
#include "net/WBNet.h"
#include "platform/Os.h"
#include "platform/Path.h"
#include "platform/Process.h"

using namespace platform::dialog;

namespace {

// The dialog as its resource lays it out, before the skin applies.
constexpr int kDialogWidth = 380;
constexpr int kDialogHeight = 300;

std::u16string LineName(bool telecom, int index) {
    return (telecom ? u"DX" : u"WT") + platform::AnsiToWide(std::to_string(index));
}

// A text shorter than the prefix simply compares unequal. An empty prefix matches every text,
// which is why LoadStoredLogin tests the saved account for emptiness first.
bool BeginsWith(const std::u16string& text, const std::u16string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

// The caption: "Name" of local.ini as a template whose first "%s" is the
// version; no other placeholder means anything.
std::u16string DialogCaption() {
    std::u16string name = LocalIni::Name();
    size_t placeholder = name.find(u"%s");
    // With "ABC %s" and version "12" the two units of the placeholder are replaced and the caption
    // is "ABC 12". A "%s" inside the version text is not expanded, since the search is not
    // repeated.
    if (placeholder != std::u16string::npos)
        name.replace(placeholder, 2, LocalIni::Version());
    return name;
}

// One button in both its forms: the rectangle (left, top, right, bottom) and text serve the plain
// layout, the element name finds its entry in the skin. {50, 254, 134, 284} is 84 wide and 30
// high.
struct ButtonDef {
    int id;
    const char* element;
    const char16_t* text;
    RECT rect;
};
// BuildControls creates a BitmapButton for each row and ApplySkin casts the control with the same
// id back to that type, so both must keep walking this one table.
const ButtonDef kBitmapButtons[] = {
    {CMainDlg::kKeyboard, "LOGIN_KEY_BTN", u"", {300, 127, 324, 149}},
    {CMainDlg::kClose, "LOGIN_CLOSE_BTN", u"关闭", {350, 4, 374, 24}},
    {CMainDlg::kLogin, "LOGIN_LOGIN_BTN", u"登录", {50, 254, 134, 284}},
    {CMainDlg::kRegister, "LOGIN_REISTER_BTN", u"注册", {148, 254, 232, 284}},
    {CMainDlg::kOptions, "LOGIN_OPATION_BTN", u"系统设置", {246, 254, 330, 284}},
};

// Entry i belongs to the button with id kFirstDxLine + i, here and in kLineTexts: the four DX
// lines first, then the four WT lines.
const char* const kLineElements[8] = {"LOGIN_DX_BTN1", "LOGIN_DX_BTN2", "LOGIN_DX_BTN3", "LOGIN_DX_BTN4",
                                      "LOGIN_WT_BTN1", "LOGIN_WT_BTN2", "LOGIN_WT_BTN3", "LOGIN_WT_BTN4"};
const char16_t* const kLineTexts[8] = {u"电信登录1", u"电信登录2", u"电信登录3", u"电信登录4",
                                       u"网通登录1", u"网通登录2", u"网通登录3", u"网通登录4"};

// The password box ignores undo, the right button and the clipboard: what it
// holds may be the stored digest, which must not leave it.
bool PasswordFilter(UINT message, WPARAM, LPARAM) {
    switch (message) {
    case EM_UNDO:
    case WM_UNDO:
    case WM_RBUTTONDOWN:
    case WM_CUT:
    case WM_COPY:
    case WM_PASTE:
    case WM_CLEAR:
        return true;
    default:
        return false;
    }
}

// Empty means no screenshot is wanted. A name set here serves one login command, which clears it.
std::u16string g_loginScreenshot;

} // namespace

void CMainDlg::SetLoginScreenshot(std::u16string file) {
    g_loginScreenshot = std::move(file);
}

CMainDlg::CMainDlg() {
    // The default way to show a box is modal, so the call returns after the box is closed. ShowBox
    // goes through this member and skips it when it is empty.
    m_boxRunner = [](HWND owner, const std::u16string& caption, const std::u16string& text) {
        CTQBoxDlg box(caption, text);
        box.DoModal(owner);
    };
}

CMainDlg::~CMainDlg() {
    // The window is destroyed here while this class's members still exist; they are already gone
    // when the base class's destructor runs.
    Destroy();
}

HWND CMainDlg::Create() {
    if (!Dialog::Create(nullptr))
        return nullptr;
    return Window();
}

void CMainDlg::Destroy() {
    Dialog::Destroy();
}

bool CMainDlg::PreTranslateMessage(const platform::MSG& msg) {
    // Keys that reach the dialog itself, with no control to take them, are swallowed.
    return msg.hwnd == Window() && msg.message == WM_KEYDOWN && Focus() == nullptr;
}

// ---------------------------------------------------------------------------
// Start

void CMainDlg::BuildControls() {
    SetClientSize(kDialogWidth, kDialogHeight);
    SetTextColour(0xFFFFFF);
    for (const ButtonDef& def : kBitmapButtons)
        AddButton(def.id, def.rect, def.text);
    // Add takes over the control and hands back a plain pointer. The member pointers set below are
    // such borrowed ones and must not be deleted.
    auto* accountLabel = Add(std::make_unique<StaticText>(kAccountLabel));
    accountLabel->Move(RECT{60, 96, 108, 118});
    accountLabel->SetText(u"帐  号");
    auto* passwordLabel = Add(std::make_unique<StaticText>(kPasswordLabel));
    passwordLabel->Move(RECT{60, 127, 108, 149});
    passwordLabel->SetText(u"密  码");
    m_account = Add(std::make_unique<ComboBox>(kAccountBox));
    m_account->Move(RECT{112, 96, 296, 118});
    m_password = Add(std::make_unique<Edit>(kPasswordBox));
    m_password->Move(RECT{112, 127, 296, 149});
    m_password->SetPasswordChar(u'*');
    m_savePassword = Add(std::make_unique<CheckBox>(kSavePasswordBox));
    m_savePassword->Move(RECT{112, 158, 202, 176});
    m_savePassword->SetText(u"记住密码");
    m_autoLogin = Add(std::make_unique<CheckBox>(kAutoLoginBox));
    m_autoLogin->Move(RECT{206, 158, 296, 176});
    m_autoLogin->SetText(u"自动登录");
    // Two rows of four, 80 by 24 each with gaps of 6. For i = 5 the column is 1 and the row is 1,
    // which gives the rectangle {108, 216, 188, 240}.
    for (int i = 0; i < 8; ++i) {
        auto* line = Add(std::make_unique<CTQPushButton>(kFirstDxLine + i));
        int column = i % 4, row = i / 4;
        line->Move(RECT{22 + column * 86, 186 + row * 30, 102 + column * 86, 210 + row * 30});
        line->SetText(kLineTexts[i]);
    }
}

void CMainDlg::ApplySkin() {
    // The reader and its script state last only for this call. The pictures stay usable afterwards
    // because CTQImage holds its bitmap by value.
    CTQLoginRes skin;
    if (!skin.OpenSkin(u"login.tqp", "Login.luac"))
        return; // unskinned: the controls stay where the resource put them
    skin.LoadPicture("LOGIN_MAIN_BG", m_background);
    skin.LoadPicture("LOGIN_IMAGE", m_overlay);
    for (const ButtonDef& def : kBitmapButtons)
        skin.LoadBitmapButton(def.element, static_cast<BitmapButton*>(Item(def.id)));
    skin.PlaceWindow("LOGIN_USERNAME_WND", m_account);
    skin.PlaceWindow("LOGIN_PASSWORD_WND", m_password);
    skin.PlaceWindow("LOGIN_SAVEPASSWORD", m_savePassword);
    skin.PlaceWindow("LOGIN_AUTOLOGIN", m_autoLogin);
    for (int i = 0; i < 8; ++i)
        skin.LoadPushButton(kLineElements[i], LineButton(kFirstDxLine + i));
}

// The order matters: the skin looks controls up by id, so they must be built first, and
// FitToBackground takes its size from the picture ApplySkin loaded. The default line is chosen
// before the stored login is read, so that a stored line can replace it.
bool CMainDlg::OnInitDialog() {
    BuildControls();
    CenterOn(nullptr);
    // The program's icon, big and small (the main window shows the same).
    platform::SetWindowIcon(Window(), platform::LoadDefaultIcon(), true);
    platform::SetWindowIcon(Window(), platform::LoadDefaultIcon(), false);
    ApplySkin();
    m_account->Field().SetLimitText(kTextLimit);
    m_password->SetLimitText(kTextLimit);
    m_caption = DialogCaption();
    platform::SetWindowText(Window(), m_caption.c_str());
    FitToBackground();
    // ChooseLine releases the other buttons but does not press the chosen one, hence the separate
    // SetPushed.
    ChooseLine(true, 1);
    LineButton(kFirstDxLine)->SetPushed(true);
    if (m_event.LoadConfig(u"config.db"))
        LoadStoredLogin();
    // Typing starts in the account box.
    m_account->SetFocus();
    return true;
}

void CMainDlg::LoadStoredLogin() {
    m_event.LoadServerLines();

    std::u16string line = m_event.GetLineName();
    int index = m_event.GetLineIndex();
    bool telecom = true;
    if (index >= 1 && index <= 4 && (line == LineName(true, index) || line == LineName(false, index)))
        telecom = line[0] == u'D';
    else
        index = 1;
    // This also releases the default button that OnInitDialog pressed, unless the stored line is
    // that same one.
    ChooseLine(telecom, index);
    LineButton((telecom ? kFirstDxLine : kFirstWtLine) + index - 1)->SetPushed(true);

    const CTQApp* app = CTQApp::Instance();
    for (const std::u16string& item : app->accountKind != 0 ? m_event.SecondHistory() : m_event.History())
        m_account->AddString(item);
    if (m_account->GetCount() > 0) {
        // The first entry is the fallback; it stays selected when no entry begins with the saved
        // account.
        SelectAccount(0);
        std::u16string saved = m_event.GetAccount();
        if (!saved.empty())
            for (int i = 0; i < m_account->GetCount(); ++i)
                if (BeginsWith(m_account->GetLBText(i), saved)) {
                    SelectAccount(i);
                    break;
                }
    }
    if (m_event.IsSavePassword()) {
        // The stored digest stands for the password from now on.
        m_savePassword->SetCheck(true);
        m_password->SetText(m_event.GetPasswordDigest());
    }
    CutRegion();
    if (m_event.IsAutoLogin()) {
        m_autoLogin->SetCheck(true);
        // Posted rather than called, so the automatic login starts from the message loop, after
        // OnInitDialog has finished setting up the dialog.
        platform::PostMessage(Window(), WM_COMMAND, kLogin, 0);
    }
    m_password->SetMessageFilter(PasswordFilter);
}

LRESULT CMainDlg::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_LOGIN_BUSY:
        OnBusy(wParam != 0, static_cast<int>(lParam));
        return 0;
    case WM_LOGIN_QUERY_PENDING:
        // wParam is the address of an int in the sender, which must keep it alive until this
        // message has been handled. Zero is ignored.
        if (wParam != 0)
            *reinterpret_cast<int*>(wParam) = m_busy ? 1 : 0;
        return 0;
    case WM_LOGIN_SHOW_BOX:
        // Both parameters are pointers to text. Posted messages are handled later, so the sender
        // must pass text that outlives its own call, such as string literals.
        ShowBox(reinterpret_cast<const char16_t*>(wParam), reinterpret_cast<const char16_t*>(lParam));
        return 0;
    case WM_LOGIN_COMPLETE:
        OnLoginComplete();
        return 0;
    case WM_CLOSE:
        // Closing the window takes the same path as the close button, so the connection is closed
        // and the quit message posted in both cases.
        Command(kClose);
        return 0;
    default:
        return Dialog::OnMessage(message, wParam, lParam);
    }
}

// ---------------------------------------------------------------------------
// Commands

void CMainDlg::OnCommand(int id, int) {
    Command(id);
}

void CMainDlg::Command(int id) {
    if (id == kLogin) {
        OnLoginCommand();
    } else if (id == kClose) {
        CTQApp::Instance()->SetLoggedIn(false);
        LoginCloseConnection();
        platform::PostQuitMessage(2);
    } else if (id == kRegister) {
        std::u16string url = LocalIni::RegisterUrl();
        if (!url.empty())
            platform::ShellOpen(platform::WideToUtf8(url));
    } else if (id == kOptions) {
        OnOptions();
    } else if (id >= kFirstDxLine && id < kFirstDxLine + 4) {
        // The button's offset in its group becomes a line index from 1 to 4.
        ChooseLine(true, id - kFirstDxLine + 1);
    } else if (id >= kFirstWtLine && id < kFirstWtLine + 4) {
        ChooseLine(false, id - kFirstWtLine + 1);
    }
    // 1006, 1007 and 1031 do nothing.
}

// The id must be one of the eight line buttons, since the cast is unchecked. ChooseLine uses the
// result without a null test and so needs BuildControls to have run.
CTQPushButton* CMainDlg::LineButton(int id) const {
    return static_cast<CTQPushButton*>(Item(id));
}

void CMainDlg::ChooseLine(bool telecom, int index) {
    m_telecom = telecom;
    m_lineIndex = index;
    // One group: the other seven show unselected. The chosen button keeps what
    // its own press made of it (a press on a selected button unselects it; the
    // choice stays).
    int chosen = (telecom ? kFirstDxLine : kFirstWtLine) + index - 1;
    for (int id = kFirstDxLine; id < kFirstDxLine + 8; ++id)
        if (id != chosen)
            LineButton(id)->SetPushed(false);
}

std::u16string CMainDlg::ChosenLine() const {
    return LineName(m_telecom, m_lineIndex);
}

bool CMainDlg::IsLineButtonPushed(int id) const {
    CTQPushButton* button = LineButton(id);
    return button != nullptr && button->IsPushed();
}

void CMainDlg::OnOptions() {
    COpationDlg options(Options());
    if (options.DoModal(Window()) == COpationDlg::kOk) {
        // The edited block goes into the global one before SaveOptions is called, so that the save
        // sees the new values.
        Options() = options.Options();
        CTQApp::Instance()->SaveOptions();
    }
}

// ---------------------------------------------------------------------------
// The controls as the user sets them

void CMainDlg::SetAccountText(const std::u16string& text) {
    // The selection is dropped first because OnLoginCommand prefers a selected entry to the text
    // in the box.
    m_account->SetCurSel(-1);
    m_account->SetText(text.substr(0, kTextLimit));
}

void CMainDlg::SelectAccount(int index) {
    // An index outside the list selects nothing instead of being passed on.
    m_account->SetCurSel(index >= 0 && index < m_account->GetCount() ? index : -1);
}

void CMainDlg::SetPasswordText(const std::u16string& text) {
    m_password->SetText(text.substr(0, kTextLimit));
}

void CMainDlg::SetSavePasswordBox(bool on) {
    m_savePassword->SetCheck(on);
}

void CMainDlg::SetAutoLoginBox(bool on) {
    m_autoLogin->SetCheck(on);
}

std::vector<std::u16string> CMainDlg::AccountItems() const {
    std::vector<std::u16string> items;
    for (int i = 0; i < m_account->GetCount(); ++i)
        items.push_back(m_account->GetLBText(i));
    return items;
}

int CMainDlg::SelectedAccount() const {
    return m_account->GetCurSel();
}

std::u16string CMainDlg::AccountText() const {
    return m_account->Text();
}

std::u16string CMainDlg::PasswordText() const {
    return m_password->Text();
}

bool CMainDlg::SavePasswordBox() const {
    return m_savePassword->IsChecked();
}

bool CMainDlg::AutoLoginBox() const {
    return m_autoLogin->IsChecked();
}

bool CMainDlg::ControlsEnabled() const {
    // These are the same six controls that OnBusy switches; keep the two lists in step. One
    // disabled control is enough for false.
    for (int id : {kAccountBox, kPasswordBox, kAutoLoginBox, kSavePasswordBox, kAccountLabel, kLogin})
        if (!Item(id)->IsEnabled())
            return false;
    return true;
}

// ---------------------------------------------------------------------------
// The login

void CMainDlg::OnLoginCommand() {
    if (!g_loginScreenshot.empty()) {
        // The dialog is redrawn first so that the surface holds its current state. A failed write
        // is logged, the name is cleared either way, and the login goes on.
        Redraw();
        std::string path = platform::ResolvePathForWrite(g_loginScreenshot);
        if (!Surface().SavePngFile(path))
            platform::LogWriteFailure(path, errno);
        g_loginScreenshot.clear();
    }
    CTQApp* app = CTQApp::Instance();
    if (m_busy) {
        // A second press cancels the login under way, and the dialog is usable again.
        app->SetLoggedIn(false);
        LoginCloseConnection();
        // Result 0 leaves the account list untouched and just enables the controls again.
        OnBusy(false, 0);
        return;
    }
    int selected = m_account->GetCurSel();
    std::u16string account = selected >= 0 ? m_account->GetLBText(selected) : m_account->Text();
    account = account.substr(0, CTQLoginEvent::kAccountChars);
    // 32 units is exactly the length of the stored digest, so a digest shown in place of the
    // password passes through whole.
    std::u16string password = m_password->Text().substr(0, 32);
    // The password needs at least 6 units: five are refused, and a 32-digit digest counts as 12
    // and passes. Account names under 3 units would also be dropped when the history is next read.
    if (account.size() < 3 || std::min<size_t>(password.size(), 12) < 6) {
        platform::PostMessage(Window(), WM_LOGIN_SHOW_BOX, reinterpret_cast<WPARAM>(u"登陆失败！"),
                              reinterpret_cast<LPARAM>(u"用户名或密码错误！"));
        return;
    }
    // The event is filled and saved before the login starts, so the choices are stored whatever
    // the server answers. m_busy is not touched here; it changes when WM_LOGIN_BUSY arrives.
    m_event.SetLine(LineName(m_telecom, m_lineIndex), m_lineIndex);
    m_event.SetAccount(account, 0);
    m_event.SetPassword(password);
    m_event.SetSavePassword(m_savePassword->IsChecked());
    m_event.SetAutoLogin(m_autoLogin->IsChecked());
    m_event.SaveConfig();
    m_event.StartLogin();
}

void CMainDlg::OnBusy(bool busy, int result) {
    m_busy = busy;
    // Result 4 takes the selected account out of the history and the list. The name is read before
    // DeleteString, after which the index no longer refers to it. The box is emptied even when the
    // name was typed rather than selected.
    if (result == 4) {
        int selected = m_account->GetCurSel();
        if (selected >= 0) {
            std::u16string name = m_account->GetLBText(selected);
            if (CTQApp::Instance()->accountKind != 0)
                m_event.RemoveFromSecondHistory(name);
            else
                m_event.RemoveFromHistory(name);
            m_account->DeleteString(selected);
            m_account->SetCurSel(-1);
        }
        m_account->SetText(u"");
    }
    for (int id : {kAccountBox, kPasswordBox, kAutoLoginBox, kSavePasswordBox, kAccountLabel, kLogin})
        Item(id)->Enable(!busy);
}

void CMainDlg::OnLoginComplete() {
    CTQApp* app = CTQApp::Instance();
    // Cut to the same length as in OnLoginCommand, so the remembered name is the one that was
    // sent.
    std::u16string typed = m_account->Text().substr(0, CTQLoginEvent::kAccountChars);
    std::vector<std::u16string> items = AccountItems();
    if (m_account->GetCurSel() < 0 &&
        std::none_of(items.begin(), items.end(),
                     [&](const std::u16string& item) { return BeginsWith(item, typed); })) {
        // A new name goes to the front of both the combo box and the copy in items, so the history
        // saved below has the order on screen: "xyz" typed over the list "abc" is stored as "xyz",
        // "abc".
        m_account->InsertString(0, typed);
        m_account->SetCurSel(0);
        items.insert(items.begin(), typed);
    }
    if (app->accountKind != 0)
        m_event.SaveSecondHistory(items);
    else
        m_event.SaveHistory(items);
    // Saved after the history is handed over, so that the file includes it.
    m_event.SaveConfig();
    app->SetLoggedIn(true);
    LoginCloseConnection();
    // The login phase's loop ends and destroys the dialog.
    platform::PostQuitMessage(0);
}

void CMainDlg::ShowBox(const char16_t* caption, const char16_t* text) {
    // The texts are copied into members before the runner is called, with null becoming empty. The
    // count rises even when there is no runner.
    m_boxCaption = caption != nullptr ? caption : u"";
    m_boxText = text != nullptr ? text : u"";
    ++m_boxCount;
    if (m_boxRunner)
        m_boxRunner(Window(), m_boxCaption, m_boxText);
}

void RegisterLoginDialog() {
    // This only registers how to make the dialog; nothing is created until the factory is called,
    // and the caller then owns the result.
    CTQApp::SetLoginDialogFactory([] { return std::make_unique<CMainDlg>(); });
}
