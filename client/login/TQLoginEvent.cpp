#include "login/TQLoginEvent.h"

#include <algorithm>
#include <cstdio>

#include "net/RDCrypt.h"
#include "platform/Os.h"
#include "platform/Path.h"
#include "shell/OptionBlock.h"
#include "shell/TQApp.h"

// The application's login fields and this object's line are stored as they are.
static_assert(sizeof(ConfigDbContents::account) == sizeof(CTQApp::account));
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
    std::string temporary = path + ".tmp";
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (file == nullptr)
        return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    ok = std::fflush(file) == 0 && ok;
    ok = std::fclose(file) == 0 && ok;
    if (ok && std::rename(temporary.c_str(), path.c_str()) == 0)
        return true;
    std::remove(temporary.c_str());
    return false;
}

} // namespace

bool CTQLoginEvent::LoadConfig(platform::WStringView path) {
    m_filePath.assign(path);
    m_resolvedPath = platform::ResolvePath(path);

    // Opened for appending so that a missing file is created empty.
    std::FILE* file = std::fopen(m_resolvedPath.c_str(), "a+b");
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
    if (ConfigDb::IsOlderLayout(static_cast<uint64_t>(length))) {
        std::fclose(file);
        platform::DeleteFile(m_resolvedPath);
        return true;
    }

    std::vector<uint8_t> bytes(std::min(static_cast<size_t>(length), kMaxConfigBytes));
    size_t read = 0;
    if (std::fseek(file, 0, SEEK_SET) == 0)
        read = std::fread(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    bytes.resize(read);
    if (!CryptWithFileKey(bytes.data(), bytes.size()))
        return false;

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
    return std::u16string(m_lineName, std::find(m_lineName, m_lineName + kLineNameUnits, u'\0'));
}

void CTQLoginEvent::SetLine(platform::WStringView name, int32_t index) {
    name = name.substr(0, std::min(name.find(u'\0'), kLineNameUnits - 1));
    std::fill(std::begin(m_lineName), std::end(m_lineName), u'\0');
    std::copy(name.begin(), name.end(), m_lineName);
    m_lineIndex = index;
}

ConfigDbContents CTQLoginEvent::Gather() const {
    // The application object first: making it resets the option block.
    const CTQApp* app = CTQApp::Instance();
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
