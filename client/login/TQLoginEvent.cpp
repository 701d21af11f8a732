/*
 * Keeps the stored login in step between "config.db", this object, the CTQApp instance and the
 * process-wide option block, and opens the login connection from it. LoadConfig deciphers the
 * file, lets the parser write over a snapshot from Gather and hands the result to Apply;
 * SaveConfig goes the other way, from Gather through the cipher to a replaced file. LoadConfig has
 * to run before SaveConfig because it sets the write path. StartLogin looks the line name up in
 * the map that LoadServerLines fills, so both must be set first.
 */
#include "login/TQLoginEvent.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>

#include "extras/ResScript.h"
#include "login/LoginFlow.h"
#include "net/RDCrypt.h"
#include "net/TQMD5.h"
#include "net/WBNet.h"
#include "platform/Os.h"
#include "platform/Path.h"
#include "shell/OptionBlock.h"
#include "shell/TQApp.h"
#include "tessel/resources/TQPFileLoader.h"

// The application's login fields and this object's line are stored as they are.
static_assert(sizeof(ConfigDbContents::account) == sizeof(CTQApp::account));
// Gather and Apply copy these arrays from end to end with no length check, so a difference in size
// would run past the destination.
static_assert(sizeof(ConfigDbContents::passwordDigest) == sizeof(CTQApp::passwordDigest));
static_assert(sizeof(ConfigDbContents::lineName) == CTQLoginEvent::kLineNameUnits * sizeof(char16_t));

namespace {

// More than any real configuration holds (about forty thousand names); a larger
// file is read only this far, as if it had been cut there.
constexpr size_t kMaxConfigBytes = size_t{1} << 20;

// The new file is finished beside the old one and then renamed over it: a crash
// or a full disk while writing leaves the old file whole, and the password
// digest never reaches the disk in the clear.
bool WriteFileReplacing(const std::string& path, const std::vector<uint8_t>& bytes) {
    // The temporary file lies in the same folder as the target, which keeps the rename within one
    // file system.
    std::string temporary = path + ".tmp";
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (file == nullptr) {
        platform::LogWriteFailure(temporary, errno);
        return false;
    }
    // Each result is combined with "&& ok" after its call, so the flush and the close run even
    // when the write fell short. A full disk may show only at one of them, so the rename waits for
    // all three.
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    ok = std::fflush(file) == 0 && ok;
    ok = std::fclose(file) == 0 && ok;
    if (ok && std::rename(temporary.c_str(), path.c_str()) == 0)
        return true;
    platform::LogWriteFailure(path, errno);
    std::remove(temporary.c_str());
    return false;
}

} // namespace

bool CTQLoginEvent::LoadConfig(platform::WStringView path) {
    m_filePath.assign(path);
    // Read from the user's copy when there is one; saved where this
    // installation's files are written (the user's folder for an installation
    // the user cannot write).
    std::string readPath = platform::ResolvePath(path);
    // Set before the file is opened, so SaveConfig has its target even when this load fails
    // further down.
    m_resolvedPath = platform::ResolvePathForWrite(path);

    // A missing file is created empty where it will be saved.
    std::FILE* file = std::fopen(readPath.c_str(), "rb");
    // Only a missing file is created; other open errors end in the log and return false. Append
    // mode creates the file without truncating one that already exists at the write path.
    if (file == nullptr && errno == ENOENT) {
        readPath = m_resolvedPath;
        file = std::fopen(readPath.c_str(), "a+b");
        if (file == nullptr)
            platform::LogWriteFailure(readPath, errno);
    } else if (file == nullptr) {
        platform::DebugOutput("client: cannot read " + readPath + ": " + std::strerror(errno) +
                              "; the stored login is not used\n");
    }
    // On POSIX systems fopen can succeed on a folder in read mode, so an open handle does not yet
    // prove a regular file.
    if (file != nullptr && std::filesystem::is_directory(readPath)) {
        std::fclose(file);
        platform::DebugOutput("client: cannot read " + readPath + ": it is a folder\n");
        return false;
    }
    if (file == nullptr)
        return false;
    long length = std::fseek(file, 0, SEEK_END) == 0 ? std::ftell(file) : -1;
    if (length < 0) {
        std::fclose(file);
        return false;
    }
    if (length == 0) {
        std::fclose(file);
        return true;
    }
    // The layout is judged by the length alone, before anything is deciphered. The handle is
    // closed before the delete, the state in memory stays as it was, and the load counts as
    // successful.
    if (ConfigDb::IsOlderLayout(static_cast<uint64_t>(length))) {
        std::fclose(file);
        platform::DeleteFile(readPath);
        return true;
    }

    std::vector<uint8_t> bytes(std::min(static_cast<size_t>(length), kMaxConfigBytes));
    size_t read = 0;
    if (std::fseek(file, 0, SEEK_SET) == 0)
        read = std::fread(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    // Shrinks the buffer to what was really read, so a short read reaches the parser as a shorter
    // file and not as one padded with zeros.
    bytes.resize(read);
    if (!CryptWithFileKey(bytes.data(), bytes.size()))
        return false;

    // The parser starts from the present state, so a field it leaves alone keeps its current value
    // when Apply writes everything back.
    ConfigDbContents contents = Gather();
    ConfigDb::ParsePlain(bytes.data(), bytes.size(), contents);
    Apply(contents);
    return true;
}

bool CTQLoginEvent::SaveConfig() {
    if (m_resolvedPath.empty())
        return false;
    std::vector<uint8_t> bytes = ConfigDb::SerializePlain(Gather());
    if (!CryptWithFileKey(bytes.data(), bytes.size()))
        return false;
    return WriteFileReplacing(m_resolvedPath, bytes);
}

std::u16string CTQLoginEvent::GetLineName() const {
    // Apply copies all 16 units without adding a zero, so the search is bounded by the array; with
    // no zero in it the name is 16 characters long.
    return std::u16string(m_lineName, std::find(m_lineName, m_lineName + kLineNameUnits, u'\0'));
}

void CTQLoginEvent::SetLine(platform::WStringView name, int32_t index) {
    // Without a zero in the name, find gives npos and the minimum becomes 15: "DX1" passes whole,
    // while a 20-unit name keeps its first 15.
    name = name.substr(0, std::min(name.find(u'\0'), kLineNameUnits - 1));
    // Clearing the whole field first removes the tail of a longer earlier name, which Gather would
    // otherwise copy into the file.
    std::fill(std::begin(m_lineName), std::end(m_lineName), u'\0');
    std::copy(name.begin(), name.end(), m_lineName);
    m_lineIndex = index;
}

// ---------------------------------------------------------------------------
// Server lines

namespace {

// More lines per network than any installation has; a larger count in the
// script reads only this many.
constexpr int kMaxLinesPerEntry = 256;

} // namespace

bool CTQLoginEvent::LoadServerLines() {
    m_serverLines.clear();
    CTQPFileLoader package;
    if (!package.Open(u"login.tqp"))
        return false;
    void* data = nullptr;
    unsigned size = 0;
    if (!package.LoadFile("server.luac", &data, &size))
        return false;
    CResScript script;
    if (!script.LoadChunk(static_cast<const char*>(data), size))
        return false;
    for (bool more = script.FirstEntry("Login_Server"); more; more = script.NextEntry()) {
        // An entry with EnName "DX" and Count 4 yields the keys DX1 to DX4 from Address1 to
        // Address4. A missing or negative Count adds nothing, and a repeated key takes the later
        // address. A missing address is stored empty, and StartLogin then refuses that line for
        // want of a colon.
        std::string prefix = script.GetStringField("EnName", "");
        int count = std::min(script.GetIntField("Count", 0), kMaxLinesPerEntry);
        for (int n = 1; n <= count; ++n) {
            std::string address = script.GetStringField(("Address" + std::to_string(n)).c_str(), "");
            m_serverLines[platform::AnsiToWide(prefix + std::to_string(n))] = address;
        }
    }
    return true;
}

// ---------------------------------------------------------------------------
// The current login and the histories

void CTQLoginEvent::SetAccount(platform::WStringView text, uint8_t kind) {
    CTQApp* app = CTQApp::Instance();
    // The text ends at its first zero or after 12 units, so a 13-character entry, which the login
    // dialog's boxes permit, loses its last character.
    text = text.substr(0, std::min(text.find(u'\0'), kAccountChars));
    std::fill(std::begin(app->account), std::end(app->account), u'\0');
    std::copy(text.begin(), text.end(), app->account);
    app->accountKind = kind;
}

void CTQLoginEvent::SetPassword(platform::WStringView text) {
    // Units after the 32nd never reach the digest, so they make no difference to what is stored.
    StorePasswordDigest(CTQApp::Instance()->passwordDigest, text.substr(0, 32));
}

std::u16string CTQLoginEvent::GetAccount() const {
    const char16_t* account = CTQApp::Instance()->account;
    return std::u16string(account,
                          std::find(account, account + std::size(CTQApp::Instance()->account), u'\0'));
}

std::u16string CTQLoginEvent::GetPasswordDigest() const {
    const char16_t* digest = CTQApp::Instance()->passwordDigest;
    return std::u16string(digest,
                          std::find(digest, digest + std::size(CTQApp::Instance()->passwordDigest), u'\0'));
}

namespace {

std::vector<std::u16string> HistoryFromBox(const std::vector<std::u16string>& box) {
    std::vector<std::u16string> history;
    for (const std::u16string& entry : box) {
        // The limit counts kept entries only, so skipped short ones use up no place: "ab" is
        // dropped and "abc" kept. Duplicates are not filtered out.
        if (history.size() == CTQLoginEvent::kMaxHistory)
            break;
        if (entry.size() > 2)
            history.push_back(entry);
    }
    return history;
}

void Remove(std::vector<std::u16string>& history, platform::WStringView name) {
    // Drops every entry equal to the name and keeps the order of the rest; an absent name changes
    // nothing.
    history.erase(std::remove(history.begin(), history.end(), name), history.end());
}

} // namespace

void CTQLoginEvent::SaveHistory(const std::vector<std::u16string>& box) {
    // Replaces the old list in memory; the file changes only with the next SaveConfig.
    m_history = HistoryFromBox(box);
}

void CTQLoginEvent::SaveSecondHistory(const std::vector<std::u16string>& box) {
    m_secondHistory = HistoryFromBox(box);
}

void CTQLoginEvent::RemoveFromHistory(platform::WStringView name) {
    Remove(m_history, name);
}

void CTQLoginEvent::RemoveFromSecondHistory(platform::WStringView name) {
    Remove(m_secondHistory, name);
}

// ---------------------------------------------------------------------------
// Starting the login

bool CTQLoginEvent::StartLogin() {
    auto line = m_serverLines.find(GetLineName());
    if (line == m_serverLines.end())
        return false;
    const std::string& address = line->second;
    // The first colon divides host and port, so a second colon lands in the port text and fails
    // the digit test. These checks return before the busy message is posted, so a bad address
    // never makes the dialog busy.
    size_t colon = address.find(':');
    if (colon == std::string::npos || colon == 0)
        return false;
    std::string host = address.substr(0, colon);
    std::string portText = address.substr(colon + 1);
    unsigned port = 0;
    for (char c : portText) {
        // Testing the range before multiplying keeps the value at 655359 or less, so it cannot
        // wrap. "99999" leaves the loop as 99999 and is turned down by the check below.
        if (c < '0' || c > '9' || port > 65535)
            return false;
        port = port * 10 + static_cast<unsigned>(c - '0');
    }
    if (portText.empty() || port == 0 || port > 65535)
        return false;

    CTQApp* app = CTQApp::Instance();
    HWND dialog = app->GetLoginDialog();
    // Busy before the connect: the reply may arrive on the connection's thread
    // before the connect call returns, and its "not busy" must come after this.
    if (dialog != nullptr)
        platform::PostMessage(dialog, WM_LOGIN_BUSY, 1, 0);
    // The handlers go in before the connect for the same reason: a reply may already arrive while
    // Connect is running.
    LoginInstallHandlers();
    if (CWBLoginNet::Instance()->Connect(host.c_str(), port) == 0) {
        if (dialog != nullptr)
            platform::PostMessage(dialog, WM_LOGIN_BUSY, 0, 0);
        return false;
    }
    app->PostClientMessage(ClientMessage::System(kSysLoginPending));
    return true;
}

ConfigDbContents CTQLoginEvent::Gather() const {
    // The application object first: making it resets the option block.
    const CTQApp* app = CTQApp::Instance();
    // A field added to ConfigDbContents has to be copied both here and in Apply; left out here,
    // the file would get its default instead of the current value.
    ConfigDbContents contents;
    contents.options = Options();
    contents.history = m_history;
    contents.secondHistory = m_secondHistory;
    contents.savePassword = m_savePassword;
    contents.autoLogin = m_autoLogin;
    contents.accountKind = app->accountKind;
    std::copy(std::begin(app->account), std::end(app->account), contents.account);
    std::copy(std::begin(app->passwordDigest), std::end(app->passwordDigest), contents.passwordDigest);
    std::copy(std::begin(m_lineName), std::end(m_lineName), contents.lineName);
    contents.lineIndex = m_lineIndex;
    return contents;
}

void CTQLoginEvent::Apply(const ConfigDbContents& contents) {
    // The instance is fetched before the options are assigned, because creating it afterwards
    // would reset the block just loaded.
    CTQApp* app = CTQApp::Instance();
    Options() = contents.options;
    m_history = contents.history;
    m_secondHistory = contents.secondHistory;
    m_savePassword = contents.savePassword;
    m_autoLogin = contents.autoLogin;
    app->accountKind = contents.accountKind;
    std::copy(std::begin(contents.account), std::end(contents.account), app->account);
    std::copy(std::begin(contents.passwordDigest), std::end(contents.passwordDigest), app->passwordDigest);
    std::copy(std::begin(contents.lineName), std::end(contents.lineName), m_lineName);
    m_lineIndex = contents.lineIndex;
}
