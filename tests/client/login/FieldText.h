#pragma once

// The fixed-size UTF-16 text fields of the login settings' records, as tests
// fill and read them.

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

template <size_t N> void SetText(char16_t (&field)[N], std::u16string_view text) {
    std::fill(field, field + N, u'\0');
    std::copy_n(text.begin(), std::min(text.size(), N), field);
}

template <size_t N> std::u16string Text(const char16_t (&field)[N]) {
    return std::u16string(field, std::find(field, field + N, u'\0'));
}
