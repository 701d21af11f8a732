#pragma once

#include <cstdint>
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
};
