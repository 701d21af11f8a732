// INI files of the installation ("local.ini", "game.ini", ...): the last byte
// chooses one of the sections and keys the client reads (and, by its top bit,
// whether a value is then written back and read again), the rest is the file.
// The value is read with a small and a large buffer and as a number. Every call
// reads the whole file, so an input makes only as many calls as it takes to
// reach each part of the reader.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "FuzzTempDir.h"
#include "platform/Ini.h"
#include "platform/Os.h"
#include "platform/Text.h"

namespace {

const char16_t* const kSections[] = {u"Name", u"VERSION", u"Video", u"reg", u"\u4E2D\u6587", u""};
const char16_t* const kKeys[] = {u"Name", u"version", u"Type", u"Http", u"a", u""};
constexpr size_t kChoices = std::size(kSections) * std::size(kKeys);

void ReadChosenValue(uint8_t choice, const std::u16string& file) {
    const char16_t* section = kSections[choice % kChoices / std::size(kKeys)];
    const char16_t* key = kKeys[choice % std::size(kKeys)];
    const platform::WString small = platform::IniGetString(section, key, u"def", 4, file);
    const platform::WString large = platform::IniGetString(section, key, u"", 1024, file);
    if (small.size() > 3)
        std::abort(); // the buffer holds three units and the zero
    if (large.size() >= 3 && large.compare(0, small.size(), small) != 0)
        std::abort(); // the small buffer holds the start of the same value
    platform::IniGetInt(section, key, 7, file);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool once = [] {
        platform::SetProgramDirectory(FuzzTempDir());
        return true;
    }();
    (void)once;
    if (size < 1)
        return 0;
    if (!FuzzWriteFile(FuzzTempDir() + "fuzz.ini", data, size - 1))
        return 0;
    // Named as the client names its files, beside the program: an absolute name
    // would have every read match each folder from the root down, without case.
    const std::u16string file = u"fuzz.ini";
    const uint8_t choice = data[size - 1];
    ReadChosenValue(choice & 0x7F, file);
    if ((choice & 0x80) != 0 && platform::IniWriteString(u"Video", u"Type", u"1", file) &&
        platform::IniGetInt(u"Video", u"Type", 0, file) != 1)
        std::abort(); // a written value reads back
    return 0;
}
