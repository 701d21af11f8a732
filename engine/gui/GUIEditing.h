#pragma once

// What the one-line and the multi-line edit box share: the keys they handle and
// the UTF-16 tests of their text.

#include <cstdint>
#include <string>

namespace tessel::gui::editing {

// Virtual-key codes of the editing keys.
constexpr uint16_t kBack = 8, kReturn = 13, kEnd = 35, kHome = 36, kLeft = 37, kUp = 38, kRight = 39,
                   kDown = 40, kDelete = 46;

inline bool IsHigh(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
inline bool IsLow(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

// Line breaks become spaces: the text is shown on one line.
inline void Flatten(std::u16string& text) {
    for (char16_t& c : text)
        if (c == u'\n' || c == u'\r')
            c = u' ';
}

} // namespace tessel::gui::editing
