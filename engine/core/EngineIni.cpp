/*
 * Keeps settings as text in the INI file named by m_iniFile, converting numbers on the way in and
 * out. The numeric getters ask for an empty default, so that an absent or empty entry can be told
 * apart and answered with the caller's own.
 */
#include <cstdlib>

#include "core/TQEngineImpl.h"
#include "platform/Ini.h"
#include "platform/Text.h"

// The engine's INI file (state 28). Without one, writes report false and reads
// answer their defaults.

namespace {

constexpr size_t kIniBuffer = 256;

// Building a view from a null pointer is undefined, so null becomes an empty name.
std::u16string_view View(const char16_t* text) {
    return text != nullptr ? std::u16string_view(text) : u"";
}

} // namespace

bool CTQEngineImpl::IniSetInt(const char16_t* section, const char16_t* key, int value) {
    if (m_iniFile.empty())
        return false;
    std::u16string text = platform::FormatWide(u"%d", value);
    return platform::IniWriteString(View(section), key, text.c_str(), m_iniFile);
}

int CTQEngineImpl::IniGetInt(const char16_t* section, const char16_t* key, int def) {
    if (m_iniFile.empty())
        return def;
    std::u16string text = platform::IniGetString(View(section), View(key), u"", kIniBuffer, m_iniFile);
    if (text.empty())
        return def;
    // Text without a leading number gives 0, not the default; "12abc" gives 12.
    return std::atoi(platform::WideToUtf8(text).c_str());
}

bool CTQEngineImpl::IniSetFloat(const char16_t* section, const char16_t* key, float value) {
    if (m_iniFile.empty())
        return false;
    // Six decimals are kept: 1.5 is stored as 1.500000, and 0.0000001 reads back as 0.
    std::u16string text = platform::FormatWide(u"%f", static_cast<double>(value));
    return platform::IniWriteString(View(section), key, text.c_str(), m_iniFile);
}

float CTQEngineImpl::IniGetFloat(const char16_t* section, const char16_t* key, float def) {
    if (m_iniFile.empty())
        return def;
    std::u16string text = platform::IniGetString(View(section), View(key), u"", kIniBuffer, m_iniFile);
    if (text.empty())
        return def;
    return static_cast<float>(std::atof(platform::WideToUtf8(text).c_str()));
}

bool CTQEngineImpl::IniSetString(const char16_t* section, const char16_t* key, const char16_t* value) {
    if (m_iniFile.empty())
        return false;
    return platform::IniWriteString(View(section), key, value, m_iniFile);
}

// The pointer refers to m_iniBuffer and holds only until the next call, so copy the text to keep
// it.
const char16_t* CTQEngineImpl::IniGetString(const char16_t* section, const char16_t* key,
                                            const char16_t* def) {
    if (m_iniFile.empty()) {
        m_iniBuffer = def != nullptr ? def : u"";
        // Leaves room for a terminator in 256 units, so a default is cut to 255.
        if (m_iniBuffer.size() > kIniBuffer - 1)
            m_iniBuffer.resize(kIniBuffer - 1);
    } else {
        m_iniBuffer = platform::IniGetString(View(section), View(key), def, kIniBuffer, m_iniFile);
    }
    return m_iniBuffer.c_str();
}
