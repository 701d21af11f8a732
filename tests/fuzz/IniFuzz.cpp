// INI files of the installation ("local.ini", "game.ini", ...): any bytes as the
// file, read for a few sections and keys with small and large buffers, then one
// value written back and read again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "FuzzTempDir.h"
#include "platform/Ini.h"
#include "platform/Os.h"
#include "platform/Text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool once = [] {
        platform::SetProgramDirectory(FuzzTempDir());
        return true;
    }();
    (void)once;
    const std::string path = FuzzTempDir() + "fuzz.ini";
    if (!FuzzWriteFile(path, data, size))
        return 0;
    const std::u16string file = platform::Utf8ToWide(path);
    const char16_t* sections[] = {u"Name", u"VERSION", u"Video", u"reg", u"\u4E2D\u6587", u""};
    const char16_t* keys[] = {u"Name", u"version", u"Type", u"Http", u"a", u""};
    for (const char16_t* section : sections)
        for (const char16_t* key : keys) {
            platform::WString small = platform::IniGetString(section, key, u"def", 4, file);
            if (small.size() > 3)
                std::abort(); // the buffer holds three units and the zero
            platform::IniGetString(section, key, u"", 1024, file);
            platform::IniGetInt(section, key, 7, file);
        }
    if (platform::IniWriteString(u"Video", u"Type", u"1", file) &&
        platform::IniGetInt(u"Video", u"Type", 0, file) != 1)
        std::abort(); // a written value reads back
    return 0;
}
