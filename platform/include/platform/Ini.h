#pragma once

#include <string>

#include "platform/Export.h"
#include "platform/Text.h"

// Private-profile INI files with the Windows semantics the system relies on:
// sections and keys compare without regard to ASCII case, values are trimmed
// of surrounding blanks and of one pair of enclosing quotes, results are cut to
// the caller's buffer size, and a missing file, section or key gives the default.
// Files are read in the process's ANSI code page (or UTF-8/UTF-16 when they start
// with a byte-order mark) and written back in the form they were read in.
// Paths are Windows-form names resolved through ResolvePath.
namespace platform {

// The value, or `def` when absent; at most bufferUnits - 1 code units.
PLATFORM_API WString IniGetString(WStringView section, WStringView key, const char16_t* def, size_t bufferUnits,
                                  WStringView file);
// The value as a decimal integer (leading blanks, sign and digits), or `def`
// when the key is absent or holds no digits.
PLATFORM_API int IniGetInt(WStringView section, WStringView key, int def, WStringView file);
// Writes the value, creating file, section or key as needed. A null value
// deletes the key; a null key deletes the whole section.
PLATFORM_API bool IniWriteString(WStringView section, const char16_t* key, const char16_t* value, WStringView file);

} // namespace platform
