#include "login/MainDlg.h"

#include <algorithm>

#include "login/LocalIni.h"
#include "login/LoginFlow.h"
#include "net/WBNet.h"
#include "platform/Process.h"

namespace {

constexpr char16_t kDialogClass[] = u"TQLoginDialog";
// The dialog's size while it carries no skin.
constexpr int kDialogWidth = 400;
constexpr int kDialogHeight = 300;

std::u16string LineName(bool telecom, int index) {
    return (telecom ? u"DX" : u"WT") + platform::AnsiToWide(std::to_string(index));
}

bool BeginsWith(const std::u16string& text, const std::u16string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

// The caption: "Name" of local.ini as a template whose first "%s" is the
// version; no other placeholder means anything.
std::u16string DialogCaption() {
    std::u16string name = LocalIni::Name();
    size_t placeholder = name.find(u"%s");
    if (placeholder != std::u16string::npos)
        name.replace(placeholder, 2, LocalIni::Version());
    return name;
}

void CloseLoginConnection() {
    if (CWBLoginNet* net = CWBLoginNet::Existing())
        net->Close();
}

} // namespace

CMainDlg::CMainDlg() = default;

CMainDlg::~CMainDlg() {
    Destroy();
}

HWND CMainDlg::Create() {
    platform::WNDCLASS wc;
    wc.lpfnWndProc = &CMainDlg::WindowProc;
    wc.className = kDialogClass;
    platform::RegisterClass(wc); // already registered by an earlier dialog: fine
    m_window = platform::CreateWindowEx(0, kDialogClass, u"", WS_POPUP, 0, 0, kDialogWidth, kDialogHeight,
                                        nullptr, this);
    if (m_window == nullptr)
        return nullptr;
    platform::SetWindowUserData(m_window, this);
    platform::CenterWindow(m_window, nullptr);
    OnInitDialog();
    return m_window;
}

void CMainDlg::Destroy() {
    if (m_window != nullptr) {
        HWND window = m_window;
        m_window = nullptr;
        platform::SetWindowUserData(window, nullptr);
        platform::DestroyWindow(window);
    }
}

bool CMainDlg::PreTranslateMessage(const platform::MSG& msg) {
    // Keys that reach the dialog itself are swallowed; the controls have none yet.
    return msg.hwnd == m_window && msg.message == WM_KEYDOWN;
}

LRESULT CMainDlg::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* dialog = static_cast<CMainDlg*>(platform::GetWindowUserData(hwnd));
    if (dialog == nullptr || dialog->m_window != hwnd)
        return platform::DefWindowProc(hwnd, message, wParam, lParam);
    return dialog->OnMessage(message, wParam, lParam);
}

LRESULT CMainDlg::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_COMMAND:
        OnCommand(LOWORD(wParam));
        return 0;
    case WM_LOGIN_BUSY:
        OnBusy(wParam != 0, static_cast<int>(lParam));
        return 0;
    case WM_LOGIN_QUERY_PENDING:
        if (wParam != 0)
            *reinterpret_cast<int*>(wParam) = m_busy ? 1 : 0;
        return 0;
    case WM_LOGIN_SHOW_BOX:
        ShowBox(reinterpret_cast<const char16_t*>(wParam), reinterpret_cast<const char16_t*>(lParam));
        return 0;
    case WM_LOGIN_COMPLETE:
        OnLoginComplete();
        return 0;
    case WM_CLOSE:
        OnCommand(kClose);
        return 0;
    default:
        return platform::DefWindowProc(m_window, message, wParam, lParam);
    }
}

// ---------------------------------------------------------------------------
// Start

void CMainDlg::OnInitDialog() {
    m_caption = DialogCaption();
    platform::SetWindowText(m_window, m_caption.c_str());
    if (!m_event.LoadConfig(u"config.db"))
        return; // no history, no saved password, line DX1, no server lines
    m_event.LoadServerLines();

    std::u16string line = m_event.GetLineName();
    int index = m_event.GetLineIndex();
    if (index >= 1 && index <= 4 && (line == LineName(true, index) || line == LineName(false, index)))
        ChooseLine(line[0] == u'D', index, false);
    else
        ChooseLine(true, 1, false);

    const CTQApp* app = CTQApp::Instance();
    m_accountItems = app->accountKind != 0 ? m_event.SecondHistory() : m_event.History();
    if (!m_accountItems.empty()) {
        SelectAccount(0);
        std::u16string saved = m_event.GetAccount();
        if (!saved.empty())
            for (size_t i = 0; i < m_accountItems.size(); ++i)
                if (BeginsWith(m_accountItems[i], saved)) {
                    SelectAccount(static_cast<int>(i));
                    break;
                }
    }
    if (m_event.IsSavePassword()) {
        // The stored digest stands for the password from now on.
        m_savePasswordBox = true;
        m_passwordText = m_event.GetPasswordDigest();
    }
    if (m_event.IsAutoLogin()) {
        m_autoLoginBox = true;
        platform::PostMessage(m_window, WM_COMMAND, kLogin, 0);
    }
}

// ---------------------------------------------------------------------------
// Commands

void CMainDlg::OnCommand(int id) {
    if (id == kLogin) {
        OnLoginCommand();
    } else if (id == kClose) {
        CTQApp::Instance()->SetLoggedIn(false);
        CloseLoginConnection();
        platform::PostQuitMessage(2);
    } else if (id == kRegister) {
        std::u16string url = LocalIni::RegisterUrl();
        if (!url.empty())
            platform::ShellOpen(platform::WideToUtf8(url));
    } else if (id >= kFirstDxLine && id < kFirstDxLine + 4) {
        ChooseLine(true, id - kFirstDxLine + 1, true);
    } else if (id >= kFirstWtLine && id < kFirstWtLine + 4) {
        ChooseLine(false, id - kFirstWtLine + 1, true);
    }
    // 1006, 1031 and the options dialog (1018) do nothing yet.
}

void CMainDlg::ChooseLine(bool telecom, int index, bool clicked) {
    m_telecom = telecom;
    m_lineIndex = index;
    int id = (telecom ? kFirstDxLine : kFirstWtLine) + index - 1;
    // A click on the selected button unselects it (the button toggles), the
    // choice stays; the other seven buttons are cleared.
    m_pushedLine = clicked && m_pushedLine == id ? 0 : id;
}

std::u16string CMainDlg::ChosenLine() const {
    return LineName(m_telecom, m_lineIndex);
}

bool CMainDlg::IsLineButtonPushed(int id) const {
    return m_pushedLine == id;
}

void CMainDlg::SetAccountText(const std::u16string& text) {
    m_accountText = text.substr(0, kTextLimit);
    m_selected = -1;
}

void CMainDlg::SelectAccount(int index) {
    if (index < 0 || index >= static_cast<int>(m_accountItems.size())) {
        m_selected = -1;
        return;
    }
    m_selected = index;
    m_accountText = m_accountItems[static_cast<size_t>(index)];
}

void CMainDlg::SetPasswordText(const std::u16string& text) {
    m_passwordText = text.substr(0, kTextLimit);
}

void CMainDlg::OnLoginCommand() {
    CTQApp* app = CTQApp::Instance();
    if (m_busy) {
        // A second press cancels the login under way, and the dialog is usable again.
        app->SetLoggedIn(false);
        CloseLoginConnection();
        OnBusy(false, 0);
        return;
    }
    std::u16string account =
        m_selected >= 0 ? m_accountItems[static_cast<size_t>(m_selected)] : m_accountText;
    account = account.substr(0, CTQLoginEvent::kAccountChars);
    if (account.size() < 3 || std::min<size_t>(m_passwordText.size(), 12) < 6) {
        platform::PostMessage(m_window, WM_LOGIN_SHOW_BOX, reinterpret_cast<WPARAM>(u"登陆失败！"),
                              reinterpret_cast<LPARAM>(u"用户名或密码错误！"));
        return;
    }
    m_event.SetLine(LineName(m_telecom, m_lineIndex), m_lineIndex);
    m_event.SetAccount(account, 0);
    m_event.SetPassword(m_passwordText);
    m_event.SetSavePassword(m_savePasswordBox);
    m_event.SetAutoLogin(m_autoLoginBox);
    m_event.SaveConfig();
    m_event.StartLogin();
}

void CMainDlg::OnBusy(bool busy, int result) {
    m_busy = busy;
    if (result == 4) {
        if (m_selected >= 0) {
            std::u16string name = m_accountItems[static_cast<size_t>(m_selected)];
            if (CTQApp::Instance()->accountKind != 0)
                m_event.RemoveFromSecondHistory(name);
            else
                m_event.RemoveFromHistory(name);
            m_accountItems.erase(m_accountItems.begin() + m_selected);
            m_selected = -1;
        }
        m_accountText.clear();
    }
}

void CMainDlg::OnLoginComplete() {
    CTQApp* app = CTQApp::Instance();
    std::u16string typed = m_accountText.substr(0, CTQLoginEvent::kAccountChars);
    if (m_selected < 0 && std::none_of(m_accountItems.begin(), m_accountItems.end(),
                                       [&](const std::u16string& item) { return BeginsWith(item, typed); })) {
        m_accountItems.insert(m_accountItems.begin(), typed);
        m_selected = 0;
    }
    if (app->accountKind != 0)
        m_event.SaveSecondHistory(m_accountItems);
    else
        m_event.SaveHistory(m_accountItems);
    m_event.SaveConfig();
    app->SetLoggedIn(true);
    CloseLoginConnection();
    // The login phase's loop ends and destroys the dialog.
    platform::PostQuitMessage(0);
}

void CMainDlg::ShowBox(const char16_t* caption, const char16_t* text) {
    m_boxCaption = caption != nullptr ? caption : u"";
    m_boxText = text != nullptr ? text : u"";
    ++m_boxCount;
    platform::MessageBox(m_window, m_boxText.c_str(), m_boxCaption.c_str(), MB_OK);
}

void RegisterLoginDialog() {
    CTQApp::SetLoginDialogFactory([] { return std::make_unique<CMainDlg>(); });
}
