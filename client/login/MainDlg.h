#pragma once

#include <string>
#include <vector>

#include "login/TQLoginEvent.h"
#include "shell/TQApp.h"

// The login dialog: the account box (a combo box of the account history with an
// editable field), the password box, the save-password and auto-login boxes,
// the eight line buttons and the commands. It is a real window of the platform,
// so the login phase's loop and the dialog's private messages reach it; the
// controls are kept as the dialog's own state and driven through OnCommand and
// the setters below (the skinned drawing of the controls is not built yet: the
// window shows nothing of its own).
class CMainDlg final : public ILoginDialog {
public:
    // Control ids.
    enum : int {
        kLogin = 1,
        kClose = 2,
        kAccountBox = 1001,
        kPasswordBox = 1002,
        kAutoLoginBox = 1003,
        kSavePasswordBox = 1004,
        kRegister = 1008,
        kOptions = 1018,
        kFirstDxLine = 1050, // 1050..1053 telecom lines 1..4
        kFirstWtLine = 1054, // 1054..1057 netcom lines 1..4
    };
    // Typing in the account and password boxes stops at this many characters.
    static constexpr size_t kTextLimit = 13;

    CMainDlg();
    ~CMainDlg() override;
    CMainDlg(const CMainDlg&) = delete;
    CMainDlg& operator=(const CMainDlg&) = delete;

    // ILoginDialog: makes the window (hidden) and runs the dialog's start.
    HWND Create() override;
    void Destroy() override;
    bool PreTranslateMessage(const platform::MSG& msg) override;

    HWND GetWindow() const { return m_window; }
    // A control's command, as a click or a key would send it.
    void OnCommand(int id);

    // The controls, as the user would set them.
    void SetAccountText(const std::u16string& text); // typed: no entry is selected
    void SelectAccount(int index);                   // -1: none
    void SetPasswordText(const std::u16string& text);
    void SetSavePasswordBox(bool on) { m_savePasswordBox = on; }
    void SetAutoLoginBox(bool on) { m_autoLoginBox = on; }

    const std::vector<std::u16string>& AccountItems() const { return m_accountItems; }
    int SelectedAccount() const { return m_selected; }
    const std::u16string& AccountText() const { return m_accountText; }
    const std::u16string& PasswordText() const { return m_passwordText; }
    bool SavePasswordBox() const { return m_savePasswordBox; }
    bool AutoLoginBox() const { return m_autoLoginBox; }
    bool IsBusy() const { return m_busy; }
    // Controls 1001..1004, 1006 and 1 are usable exactly when not busy.
    bool ControlsEnabled() const { return !m_busy; }
    // The chosen line button ("DX1".."WT4"), and whether a button shows selected.
    std::u16string ChosenLine() const;
    bool IsLineButtonPushed(int id) const;
    const std::u16string& Caption() const { return m_caption; }
    CTQLoginEvent& LoginEvent() { return m_event; }

    // The last message box the dialog showed (caption, text), and how many.
    const std::u16string& LastBoxCaption() const { return m_boxCaption; }
    const std::u16string& LastBoxText() const { return m_boxText; }
    int BoxCount() const { return m_boxCount; }

private:
    static LRESULT WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void OnInitDialog();
    void OnLoginCommand();
    void OnBusy(bool busy, int result);
    void OnLoginComplete();
    void ChooseLine(bool telecom, int index, bool clicked);
    void ShowBox(const char16_t* caption, const char16_t* text);

    HWND m_window = nullptr;
    CTQLoginEvent m_event;
    std::vector<std::u16string> m_accountItems;
    int m_selected = -1;
    std::u16string m_accountText;
    std::u16string m_passwordText;
    bool m_savePasswordBox = false;
    bool m_autoLoginBox = false;
    bool m_telecom = true; // the network choice: telecom "DX" or netcom "WT"
    int m_lineIndex = 1;
    int m_pushedLine = kFirstDxLine; // the line button that shows selected; 0 none
    bool m_busy = false;
    std::u16string m_caption;
    std::u16string m_boxCaption;
    std::u16string m_boxText;
    int m_boxCount = 0;
};

// Makes CMainDlg the login phase's dialog (CTQApp::SetLoginDialogFactory).
void RegisterLoginDialog();
