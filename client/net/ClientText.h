#pragma once

#include <string>
#include <string_view>

// The client's text converters between the ANSI code page and UTF-16. They work
// on scratch areas of 1024 units, so a result that would not fit is empty
// rather than cut: wide to narrow needs at most 1023 bytes and a zero, narrow to
// wide at most 1024 UTF-16 units.
constexpr size_t kClientTextLimit = 1024;

std::string ClientWideToAnsi(std::u16string_view text);
std::u16string ClientAnsiToWide(std::string_view text);
