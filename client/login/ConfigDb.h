#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "shell/OptionBlock.h"

// Everything "config.db" stores, as plain values. The file itself is these
// fields in a fixed little-endian layout, enciphered as a whole:
//
//   offset        size     field
//   0             40       option block
//   40            4        N1, int32
//   44            26 × N1  account history, 13 UTF-16 units per name, zero-padded
//   ..            4        N2, int32
//   ..            26 × N2  second account history, same form
//   ..            4        save password, int32 0/1
//   ..            4        auto login, int32 0/1
//   ..            4        account kind, int32 (only the low byte is kept)
//   ..            26       last account, 13 units
//   ..            66       password digest, 33 units (32 lowercase hex digits and a zero)
//   ..            32       line name, 16 units
//   ..            4        line index, int32 (only the low byte is kept)
//
// 188 + 26 × (N1 + N2) bytes in all.
struct ConfigDbContents {
    OptionBlock options;
    std::vector<std::u16string> history;
    std::vector<std::u16string> secondHistory;
    int32_t savePassword = 0;
    int32_t autoLogin = 0;
    uint8_t accountKind = 0;
    char16_t account[13] = {};
    char16_t passwordDigest[33] = {};
    char16_t lineName[16] = {};
    int32_t lineIndex = 0;
};

// Reading and writing the plain (deciphered) bytes of "config.db". No file or
// application access here, so the parser can be fed any bytes at all.
namespace ConfigDb {

constexpr size_t kOptionBlockBytes = 40;
constexpr size_t kNameUnits = 13;
constexpr size_t kNameBytes = 2 * kNameUnits;
constexpr size_t kFixedBytes = 188;
// Names this short are not accounts (the login refuses them) and are dropped on reading.
constexpr size_t kShortestKeptName = 3;

// 188 + 26 × (n1 + n2).
constexpr size_t PlainSize(size_t n1, size_t n2) {
    return kFixedBytes + kNameBytes * (n1 + n2);
}

// A file whose length leaves 4 over a multiple of 26 has the layout of an older
// client and is thrown away unread.
constexpr bool IsOlderLayout(uint64_t length) {
    return length % kNameBytes == 4;
}

// Reads the fields in their order into `contents`. A field is taken only when
// all of its bytes are there; reading stops at the first field that is cut
// short and leaves that field and all after it as they were. A history count
// that is negative or larger than the rest of the bytes can hold stops reading
// the same way (the history keeps its previous entries). The histories keep
// their names longer than 2 units, in file order. Width and height below 1 read
// as 1024 and 724. The text fields (account, digest, line name, the option
// block's szPass) always end with a zero unit after reading. True when every
// field was read.
bool ParsePlain(const uint8_t* data, size_t size, ConfigDbContents& contents);

// The plain bytes of `contents`: exactly PlainSize(history, second history).
// Each name is written into a zero-filled 13-unit field, cut to 12 units so
// that it stays zero-terminated.
std::vector<uint8_t> SerializePlain(const ConfigDbContents& contents);

} // namespace ConfigDb

// The option block's "szPass": at most 6 units and a zero, the rest of the
// 7-unit field zero-filled; longer text is cut to its first 6 units.
void SetOptionPass(OptionBlock& block, std::u16string_view text);
// The text up to the first zero, never past the field.
std::u16string GetOptionPass(const OptionBlock& block);
