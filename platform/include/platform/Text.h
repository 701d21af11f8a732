#pragma once

#include <cstdarg>
#include <string>
#include <string_view>

#include "platform/Export.h"

// Wide text is UTF-16 everywhere in the system: char16_t and std::u16string.
// Narrow text is in the process's ANSI code page (default 936, GBK), the code page
// the platform's content is written in; 65001 (UTF-8) is accepted as well.
namespace platform {

using WString = std::u16string;
using WStringView = std::u16string_view;

constexpr unsigned kCodePageGBK = 936;
constexpr unsigned kCodePageUTF8 = 65001;

// Sets the process's ANSI code page; false (and no change) when the system
// cannot convert it.
PLATFORM_API bool SetCodePage(unsigned codePage);
PLATFORM_API unsigned GetCodePage();

// Conversions between the ANSI code page and UTF-16. Empty text on failure
// (a sequence that is invalid in the source encoding or has no target form).
PLATFORM_API WString AnsiToWide(std::string_view text);
PLATFORM_API std::string WideToAnsi(WStringView text);
PLATFORM_API WString AnsiToWide(std::string_view text, unsigned codePage);
PLATFORM_API std::string WideToAnsi(WStringView text, unsigned codePage);

// UTF-8 is the form of file names and terminal output on this platform.
PLATFORM_API WString Utf8ToWide(std::string_view text);
PLATFORM_API std::string WideToUtf8(WStringView text);

// Length of a null-terminated wide text; 0 for null.
PLATFORM_API size_t WideLength(const char16_t* text);

// ASCII-only case folding, the kind the system uses for names and keys.
PLATFORM_API char AsciiLower(char c);
PLATFORM_API char16_t AsciiLower(char16_t c);
PLATFORM_API bool EqualsNoCaseAscii(std::string_view a, std::string_view b);
PLATFORM_API bool EqualsNoCaseAscii(WStringView a, WStringView b);

// printf-style formatting of wide text with the Windows wide conventions:
// %s and %c take wide text, %S, %hs and %hc take narrow (ANSI) text, %ls and %ws
// take wide text. Numbers follow the C library. Output is cut to at most
// maxUnits - 1 code units (maxUnits 0 means unlimited).
PLATFORM_API WString FormatWideV(const char16_t* format, va_list args, size_t maxUnits = 0);
PLATFORM_API WString FormatWide(const char16_t* format, ...);

} // namespace platform
