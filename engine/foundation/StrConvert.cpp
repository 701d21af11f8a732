/*
 * Converts text between wide and ANSI strings, formats it, replaces full-width punctuation and
 * hashes names to 32-bit ids. The string functions answer null input with an empty result, and the
 * conversions also do so for a result that is too long. Nothing is kept between calls; the only
 * shared data are constant tables and limits.
 */
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "tessel/foundation/StrConvert.h"
#include "tessel/foundation/TQColor.h"
#include "tessel/foundation/TQRect.h"
#include "tessel/foundation/TQSize.h"
#include "tessel/foundation/TQVector.h"

#include "platform/Os.h"
#include "platform/Path.h"
#include "platform/Text.h"

namespace {

constexpr size_t kConvertLimit = 4096; // units, including the terminator where stated
constexpr size_t kFormatLimit = 4096;

} // namespace

// Paired by index with s_PostChar, so 0xFF01 at index 1 becomes '!'. Both tables and the loop in
// AllCharToPost must keep the same length and order.
const uint32_t CStrConvert::s_AllChar[28] = {
    0xFF5E, 0xFF01, 0xFF20, 0xFF03, 0xFF04, 0xFF05, 0xFF3E, 0xFF06, 0xFF0A, 0xFF08, 0xFF09, 0xFF0D, 0xFF3F, 0xFF0B,
    0xFF5C, 0xFF5B, 0xFF5D, 0xFF1A, 0xFF02, 0xFF1C, 0xFF1E, 0xFF1F, 0xFF3B, 0xFF3D, 0xFF0F, 0xFF0C, 0xFF0E, 0xFF3C,
};

const uint32_t CStrConvert::s_PostChar[28] = {
    '~', '!', '@', '#', '$', '%', '^', '&', '*', '(', ')', '-', '_', '+',
    '|', '{', '}', ':', '"', '<', '>', '?', '[', ']', '/', ',', '.', '\\',
};

CStrConvert::~CStrConvert() = default;

std::string CStrConvert::GetWCharToAnsi(const char16_t* text) {
    if (text == nullptr)
        return {};
    std::string out = platform::WideToAnsi(platform::WStringView(text));
    // The terminator is counted, so 4095 bytes is the longest result. A longer one gives an empty
    // string, not a shortened one.
    if (out.size() + 1 > kConvertLimit)
        return {};
    return out;
}

std::u16string CStrConvert::GetAnsiToWChar(const char* text) {
    if (text == nullptr)
        return {};
    std::u16string out = platform::AnsiToWide(std::string_view(text));
    // No terminator is counted here, so 4096 units still pass.
    if (out.size() > kConvertLimit)
        return {};
    return out;
}

std::u16string CStrConvert::FormatString(const char16_t* format, ...) {
    if (format == nullptr)
        return {};
    va_list args;
    va_start(args, format);
    std::u16string out = platform::FormatWideV(format, args, kFormatLimit);
    va_end(args);
    return out;
}

std::string CStrConvert::FormatString(const char* format, ...) {
    if (format == nullptr)
        return {};
    char buffer[kFormatLimit];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (n < 0)
        return {};
    // vsnprintf returns the length the full text would have had, which can exceed the buffer.
    // Measuring the buffer gives the length really written, at most 4095 bytes.
    return std::string(buffer, std::strlen(buffer));
}

std::u16string CStrConvert::ToDebugString(const CTQRect& rect) {
    return FormatString(u"RECT-X:%f,Y:%f,W:%f,H:%f", static_cast<double>(rect.x1), static_cast<double>(rect.y1),
                        static_cast<double>(rect.GetWidth()), static_cast<double>(rect.GetHeight()));
}

std::u16string CStrConvert::ToDebugString(const CTQVector& v) {
    return FormatString(u"VECTOR-X:%f,Y:%f", static_cast<double>(v.x), static_cast<double>(v.y));
}

std::u16string CStrConvert::ToDebugString(const CTQSize& s) {
    return FormatString(u"SIZE-W:%f,H:%f", static_cast<double>(s.width), static_cast<double>(s.height));
}

std::u16string CStrConvert::ToDebugString(const CTQColor& c) {
    unsigned int hw = c.GetHWColor();
    return FormatString(u"COLOR-A:%d,R:%d,R:%d,R:%d", static_cast<int>(hw >> 24), static_cast<int>((hw >> 16) & 255),
                        static_cast<int>((hw >> 8) & 255), static_cast<int>(hw & 255));
}

std::u16string CStrConvert::GetAppPathW() {
    return platform::ToWindowsPath(platform::ProgramDirectory());
}

std::string CStrConvert::GetAppPathA() { return platform::WideToAnsi(GetAppPathW()); }

std::u16string CStrConvert::GetFileExtW(const char16_t* name) {
    if (name == nullptr)
        return {};
    std::u16string_view view(name);
    // The last dot decides: "a.b.txt" gives "txt". A name ending in a dot gives an empty string,
    // just as one without a dot does.
    size_t dot = view.rfind(u'.');
    if (dot == std::u16string_view::npos)
        return {};
    return std::u16string(view.substr(dot + 1));
}

std::string CStrConvert::GetFileExtA(const char* name) {
    if (name == nullptr)
        return {};
    std::string_view view(name);
    size_t dot = view.rfind('.');
    if (dot == std::string_view::npos)
        return {};
    return std::string(view.substr(dot + 1));
}

// Works in place and swaps one unit for one, so the length never changes. Characters outside the
// table, such as full-width letters, stay as they are.
void CStrConvert::AllCharToPost(char16_t* text) {
    if (text == nullptr)
        return;
    for (char16_t* p = text; *p != 0; ++p) {
        for (size_t i = 0; i < 28; ++i) {
            if (*p == s_AllChar[i]) {
                *p = static_cast<char16_t>(s_PostChar[i]);
                break;
            }
        }
    }
}

namespace {

uint32_t RotateLeft1(uint32_t v) { return (v << 1) | (v >> 31); }

} // namespace

// Names that differ only in the case of A to Z get the same id, and null hashes like an empty
// string. Any change to the arithmetic below changes the ids.
uint32_t CStrConvert::StringToId(const char* name) {
    // Lower-cased copy of at most 260 bytes, of which at most 256 are hashed.
    unsigned char lowered[260] = {};
    if (name != nullptr) {
        for (size_t i = 0; i < sizeof lowered && name[i] != 0; ++i) {
            unsigned char c = static_cast<unsigned char>(name[i]);
            lowered[i] = (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c;
        }
    }
    uint32_t words[66] = {};
    // Packs the lowest byte first by shifting, so the result does not depend on the machine's byte
    // order: "abcd" becomes 0x64636261.
    for (size_t i = 0; i < 256; ++i)
        words[i / 4] |= static_cast<uint32_t>(lowered[i]) << (8 * (i % 4));

    // The first zero word ends the name, so "ab" gives n = 1. A name of 256 bytes or more without
    // such a word gives n = 64, and the two closing words then fill the last places of the 66.
    size_t n = 64;
    for (size_t i = 0; i < 64; ++i) {
        if (words[i] == 0) {
            n = i;
            break;
        }
    }
    words[n] = 0x9BE74448u;
    words[n + 1] = 0x66F42C48u;

    uint32_t r = 0xF4FA8928u;
    uint32_t a = 0x37A8470Eu;
    uint32_t b = 0x7758B42Bu;
    for (size_t i = 0; i < n + 2; ++i) {
        uint32_t w = words[i];
        r = RotateLeft1(r);
        uint32_t m = 0x267B0B11u ^ r;
        a ^= w;
        b ^= w;

        // The bits forced on by the OR survive the AND, so the multiplier is never zero.
        uint32_t t = ((m + b) | 0x02040801u) & 0xBFEF7FDFu;
        uint64_t product = static_cast<uint64_t>(a) * t;
        uint64_t lo = product & 0xFFFFFFFFu;
        uint64_t hi = product >> 32;
        // Folds the high half of the product onto the low half, with one more added when the high
        // half is not zero: lo = 3 and hi = 5 give 9. A carry out of 32 bits is added back in
        // before the cast drops it.
        uint64_t sum = lo + hi + (hi != 0 ? 1u : 0u);
        if (sum > 0xFFFFFFFFu)
            sum += 1;
        uint32_t nextA = static_cast<uint32_t>(sum);

        uint32_t u = ((m + a) | 0x00804021u) & 0x7DFEFBFFu;
        product = static_cast<uint64_t>(b) * u;
        lo = product & 0xFFFFFFFFu;
        hi = product >> 32;
        // Here the high half counts double, and the bit lost by doubling comes back as one: hi =
        // 0x80000001 adds 2 + 1 = 3. A carry out of 32 bits adds two.
        sum = lo + ((2 * hi) & 0xFFFFFFFFu) + (hi >= 0x80000000u ? 1u : 0u);
        if (sum > 0xFFFFFFFFu)
            sum += 2;
        uint32_t nextB = static_cast<uint32_t>(sum);

        // Assigned only now because the multiplier for b was computed from the value a had before
        // this round's product.
        a = nextA;
        b = nextB;
    }
    return a ^ b;
}
