#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "login/ConfigDb.h"
#include "platform/Text.h"

// The login's configuration store: the account histories, the save-password and
// auto-login choices and the chosen server line, read from and written to
// "config.db". Loading also sets the application's account kind, account and
// password digest and the process-wide option block; saving writes them back
// from there.
class CTQLoginEvent {
public:
    static constexpr size_t kLineNameUnits = 16;
    // The account box keeps this many accounts; an account is used with at most
    // this many characters.
    static constexpr size_t kMaxHistory = 20;
    static constexpr size_t kAccountChars = 12;

    // Remembers the name (Windows form, relative to the program directory) and
    // reads the file, creating it empty when it is missing. An empty file leaves
    // everything as it was; a file of an older layout is deleted unread. False
    // when the file cannot be opened, or when it has content but the
    // installation has no file key to decipher it with.
    bool LoadConfig(platform::WStringView path);
    // Writes the whole file at the remembered name. The bytes are enciphered in
    // memory and put in place by renaming a finished temporary file over the
    // old one, so the file on disk is always either the old or the new one.
    // False before any LoadConfig, without a file key, or when the file cannot
    // be written.
    bool SaveConfig();

    const std::u16string& GetFilePath() const { return m_filePath; }

    // Accounts of ordinary logins and of logins with the account-kind flag set,
    // in the order of the account box. The login dialog applies its own limits.
    std::vector<std::u16string>& History() { return m_history; }
    const std::vector<std::u16string>& History() const { return m_history; }
    std::vector<std::u16string>& SecondHistory() { return m_secondHistory; }
    const std::vector<std::u16string>& SecondHistory() const { return m_secondHistory; }

    bool IsSavePassword() const { return m_savePassword != 0; }
    void SetSavePassword(bool on) { m_savePassword = on ? 1 : 0; }
    bool IsAutoLogin() const { return m_autoLogin != 0; }
    void SetAutoLogin(bool on) { m_autoLogin = on ? 1 : 0; }

    // The chosen line ("DX1".."DX4", "WT1".."WT4") and its index within its network.
    std::u16string GetLineName() const;
    int32_t GetLineIndex() const { return m_lineIndex; }
    // The name is cut to 15 units so that the field keeps its zero.
    void SetLine(platform::WStringView name, int32_t index);

    // The server lines from "server.luac" in "login.tqp" (program directory):
    // line name ("DX1") -> login server address ("host:port"). False, with no
    // lines, when the package or the script is missing.
    bool LoadServerLines();
    const std::map<std::u16string, std::string>& ServerLines() const { return m_serverLines; }

    // The application's current login. The account is cut to 12 characters and
    // stored zero-padded; the password is kept only as its digest (see
    // StorePasswordDigest: the stored digest handed back changes nothing).
    void SetAccount(platform::WStringView text, uint8_t kind);
    void SetPassword(platform::WStringView text);
    std::u16string GetAccount() const;
    std::u16string GetPasswordDigest() const;

    // The account box's entries become the history: the first 20 that are
    // longer than 2 characters, in box order.
    void SaveHistory(const std::vector<std::u16string>& box);
    void SaveSecondHistory(const std::vector<std::u16string>& box);
    void RemoveFromHistory(platform::WStringView name);
    void RemoveFromSecondHistory(platform::WStringView name);

    // Connects the login connection to the chosen line's server. On its way the
    // dialog (the application's login dialog) is told it is busy and a
    // login-pending record is queued. False when the line is unknown, its
    // address malformed, or the connect fails (the dialog is then told it is
    // no longer busy; the connection reports the failure itself).
    bool StartLogin();

private:
    ConfigDbContents Gather() const;
    void Apply(const ConfigDbContents& contents);

    std::u16string m_filePath;
    std::string m_resolvedPath;
    std::vector<std::u16string> m_history;
    std::vector<std::u16string> m_secondHistory;
    int32_t m_savePassword = 0;
    int32_t m_autoLogin = 0;
    char16_t m_lineName[kLineNameUnits] = {};
    int32_t m_lineIndex = 0;
    std::map<std::u16string, std::string> m_serverLines;
};
