#pragma once

// What the controls share of the desktop they imitate: its colours, the caret's
// blink time and a millisecond clock.

#include <chrono>
#include <cstdint>

namespace platform::dialog::desktop {

constexpr uint32_t kWindow = 0xFFFFFF;     // fields and lists
constexpr uint32_t kWindowText = 0x000000; // their text
constexpr uint32_t kHighlight = 0x3399FF;  // selected text and rows
constexpr uint32_t kHighlightText = 0xFFFFFF;
constexpr uint32_t kGrayText = 0x6D6D6D; // disabled text
constexpr uint32_t kFrame = 0x7A7A7A;    // the thin frame of fields
constexpr uint32_t kFace = 0xF0F0F0;     // dialogs and scroll bars
constexpr int64_t kCaretBlinkMs = 530;

inline int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace platform::dialog::desktop
