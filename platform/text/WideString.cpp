/*
 * Measures zero-terminated UTF-16 strings and compares narrow or wide views with only the letters
 * A to Z folded.
 */
#include "platform/Text.h"

namespace platform {

size_t WideLength(const char16_t* text) {
    if (text == nullptr)
        return 0;
    size_t n = 0;
    while (text[n] != 0)
        ++n;
    return n;
}

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

char16_t AsciiLower(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c; }

// Sizes count code units, so unequal sizes settle the answer before the loop; the element type
// picks the AsciiLower overload.
template <typename View>
static bool EqualsNoCase(View a, View b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (AsciiLower(a[i]) != AsciiLower(b[i]))
            return false;
    return true;
}

bool EqualsNoCaseAscii(std::string_view a, std::string_view b) { return EqualsNoCase(a, b); }
bool EqualsNoCaseAscii(WStringView a, WStringView b) { return EqualsNoCase(a, b); }

} // namespace platform
