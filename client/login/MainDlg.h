#pragma once

#include <functional>
#include <string>
#include <vector>

#include "login/LoginRes.h"
#include "login/TQLoginEvent.h"
#include "login/TQPushButton.h"
#include "platform/Dialog.h"
#include "shell/TQApp.h"

// The login dialog (129): the account box (a combo box of the account history
// with an editable field), the password box, the save-password and auto-login
// boxes, the eight line buttons and the commands, skinned by "Login.luac" of
// "login.tqp". The login phase's loop runs it; the network side reaches it
// through its private messages (busy state, message box, login complete).
class CMainDlg final : public CSkinnedDlg, public ILoginDialog {
public:
    // Control ids.
    enum : int {
        kLogin = 1,
        kClose = 2,
        kAccountBox = 1001,
        kPasswordBox = 1002,
        kAutoLoginBox = 1003,
        kSavePasswordBox = 1004,
        kAccountLabel = 1006,
        kPasswordLabel = 1007,
        kRegister = 1008,
        kOptions = 1018,
        kKeyboard = 1031,
        kFirstDxLine = 1050, // 1050..1053 telecom lines 1..4
        kFirstWtLine = 1054, // 1054..1057 netcom lines 1..4
    };
    // Typing in the account and password boxes stops at this many characters.
    static constexpr size_t kTextLimit = 13;

    CMainDlg();
    ~CMainDlg() override;

    // ILoginDialog: makes the window (hidden) and runs the dialog's start.
    HWND Create() override;
    void Destroy() override;
    bool PreTranslateMessage(const platform::MSG& msg) override;

    HWND GetWindow() const { return Window(); }
    // A control's command, as a click or a key would send it.
    void Command(int id);

    // The controls, as the user would set them.
    void SetAccountText(const std::u16string& text); // typed: no entry is selected
    void SelectAccount(int index);                   // -1: none
    void SetPasswordText(const std::u16string& text);
    void SetSavePasswordBox(bool on);
    void SetAutoLoginBox(bool on);

    std::vector<std::u16string> AccountItems() const;
    int SelectedAccount() const;
    std::u16string AccountText() const;
    std::u16string PasswordText() const;
    bool SavePasswordBox() const;
    bool AutoLoginBox() const;
    bool IsBusy() const { return m_busy; }
    // Controls 1001..1004, 1006 and 1 are usable exactly when not busy.
    bool ControlsEnabled() const;
    // The chosen line ("DX1".."WT4"), and whether a line button shows selected.
    std::u16string ChosenLine() const;
    bool IsLineButtonPushed(int id) const;
    const std::u16string& Caption() const { return m_caption; }
    CTQLoginEvent& LoginEvent() { return m_event; }

    // For runs without a screen: the dialog writes its picture (PNG, a file
    // name in the program directory) when the login starts. Off when empty.
    static void SetLoginScreenshot(std::u16string file);

    // How message boxes are shown: by default the skinned box, modal over the
    // dialog. Tests put a recorder here instead.
    using BoxRunner =
        std::function<void(HWND owner, const std::u16string& caption, const std::u16string& text)>;
    void SetBoxRunner(BoxRunner runner) { m_boxRunner = std::move(runner); }
    // The last message box the dialog showed (caption, text), and how many.
    const std::u16string& LastBoxCaption() const { return m_boxCaption; }
    const std::u16string& LastBoxText() const { return m_boxText; }
    int BoxCount() const { return m_boxCount; }

protected:
    bool OnInitDialog() override;
    void OnCommand(int id, int code) override;
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void BuildControls();
    void ApplySkin();
    void LoadStoredLogin();
    void OnLoginCommand();
    void OnBusy(bool busy, int result);
    void OnLoginComplete();
    void OnOptions();
    void ChooseLine(bool telecom, int index);
    void ShowBox(const char16_t* caption, const char16_t* text);
    CTQPushButton* LineButton(int id) const;

    platform::dialog::ComboBox* m_account = nullptr;
    platform::dialog::Edit* m_password = nullptr;
    platform::dialog::CheckBox* m_savePassword = nullptr;
    platform::dialog::CheckBox* m_autoLogin = nullptr;
    CTQLoginEvent m_event;
    bool m_telecom = true; // the network choice: telecom "DX" or netcom "WT"
    int m_lineIndex = 1;
    bool m_busy = false;
    std::u16string m_caption;
    BoxRunner m_boxRunner;
    std::u16string m_boxCaption;
    std::u16string m_boxText;
    int m_boxCount = 0;
};

// Makes CMainDlg the login phase's dialog (CTQApp::SetLoginDialogFactory).
void RegisterLoginDialog();
