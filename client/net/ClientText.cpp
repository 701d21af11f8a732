/*
 * Wraps the platform's converters and replaces an oversized result with an empty string; only the
 * narrow form reserves a terminator byte.
 */
#include "net/ClientText.h"

#include "platform/Text.h"

std::string ClientWideToAnsi(std::u16string_view text) {
    std::string narrow = platform::WideToAnsi(text);
    return narrow.size() + 1 > kClientTextLimit ? std::string() : narrow;
}

std::u16string ClientAnsiToWide(std::string_view text) {
    std::u16string wide = platform::AnsiToWide(text);
    return wide.size() > kClientTextLimit ? std::u16string() : wide;
}
