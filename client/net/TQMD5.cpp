/*
 * Computes MD5 digests and keeps a password field as digest text. The constructor does the whole
 * computation: Update collects input into 64-byte blocks and passes each full one to Transform,
 * which mixes it into m_a to m_d; Finish then pads the data and writes out the digest. The bit
 * count also gives the fill level of m_block, so no separate counter is kept between calls.
 * StorePasswordDigest uses the hex form for the login field.
 */
#include "net/TQMD5.h"

#include <cstring>

#include "platform/Text.h"

namespace {

constexpr uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
constexpr int kShift[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                            5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                            4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                            6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

uint32_t Rotate(uint32_t v, int s) {
    // The amounts in kShift run from 4 to 23, so 32 - s stays below 32; shifting a 32-bit value by
    // 32 would be undefined.
    return v << s | v >> (32 - s);
}

} // namespace

// A null text is hashed as zero bytes.
CTQMD5::CTQMD5(const char* text) : CTQMD5(text, text != nullptr ? std::strlen(text) : 0) {}

CTQMD5::CTQMD5(const void* data, size_t length) {
    Update(static_cast<const uint8_t*>(data), length);
    Finish();
}

CTQMD5::~CTQMD5() = default;

void CTQMD5::Transform(const uint8_t* block) {
    uint32_t x[16];
    for (int i = 0; i < 16; ++i)
        x[i] = static_cast<uint32_t>(block[4 * i]) | static_cast<uint32_t>(block[4 * i + 1]) << 8 |
               static_cast<uint32_t>(block[4 * i + 2]) << 16 | static_cast<uint32_t>(block[4 * i + 3]) << 24;
    uint32_t a = m_a, b = m_b, c = m_c, d = m_d;
    for (int step = 0; step < 64; ++step) {
        uint32_t f;
        int g;
        if (step < 16) {
            f = (b & c) | (~b & d);
            g = step;
        } else if (step < 32) {
            f = (d & b) | (~d & c);
            // Each round visits the 16 words in its own order: steps 16, 17 and 18 take words 1, 6
            // and 11.
            g = (5 * step + 1) % 16;
        } else if (step < 48) {
            f = b ^ c ^ d;
            g = (3 * step + 5) % 16;
        } else {
            f = c ^ (b | ~d);
            g = (7 * step) % 16;
        }
        uint32_t next = b + Rotate(a + f + kSine[step] + x[g], kShift[step]);
        a = d;
        d = c;
        c = b;
        b = next;
    }
    m_a += a;
    m_b += b;
    m_c += c;
    m_d += d;
}

void CTQMD5::Update(const uint8_t* data, size_t length) {
    // Taken before the count grows. After 70 bytes the count is 560 bits, and (560 >> 3) & 63 = 6
    // bytes are waiting in m_block.
    size_t used = (m_bitsLow >> 3) & 63;
    uint64_t bits = (uint64_t{m_bitsHigh} << 32 | m_bitsLow) + uint64_t{length} * 8;
    m_bitsLow = static_cast<uint32_t>(bits);
    m_bitsHigh = static_cast<uint32_t>(bits >> 32);
    while (length > 0) {
        size_t take = 64 - used < length ? 64 - used : length;
        std::memcpy(m_block + used, data, take);
        used += take;
        data += take;
        length -= take;
        if (used == 64) {
            Transform(m_block);
            used = 0;
        }
    }
}

void CTQMD5::Finish() {
    uint8_t count[8];
    // The length is saved before padding, because Update adds the padding to the bit count too.
    for (int i = 0; i < 4; ++i) {
        count[i] = static_cast<uint8_t>(m_bitsLow >> (8 * i));
        count[4 + i] = static_cast<uint8_t>(m_bitsHigh >> (8 * i));
    }
    size_t used = (m_bitsLow >> 3) & 63;
    static const uint8_t kPadding[64] = {0x80};
    // Padding stops at byte 56 of a block, leaving 8 for the length. With 3 bytes used it adds 53;
    // with 60 used it adds 60, which fills this block and 56 bytes of the next.
    Update(kPadding, used < 56 ? 56 - used : 120 - used);
    Update(count, 8);
    uint32_t words[4] = {m_a, m_b, m_c, m_d};
    for (int w = 0; w < 4; ++w)
        for (int i = 0; i < 4; ++i)
            m_digest[4 * w + i] = static_cast<uint8_t>(words[w] >> (8 * i));
}

std::u16string CTQMD5::HexText() const {
    static const char16_t kDigits[] = u"0123456789abcdef";
    std::u16string text;
    text.reserve(32);
    for (uint8_t byte : m_digest) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 15];
    }
    return text;
}

void StorePasswordDigest(char16_t (&field)[33], std::u16string_view text) {
    size_t length = 0;
    while (length < 32 && field[length] != u'\0')
        ++length;
    std::u16string_view stored(field, length);
    // An empty field never counts as a match, so an empty text still gets its digest stored.
    if (!stored.empty() && stored == text)
        return;
    std::string narrow = platform::WideToAnsi(text);
    std::u16string hex = CTQMD5(narrow.data(), narrow.size()).HexText();
    // The hex text is complete before the field is cleared, so text may point into the field
    // itself. Clearing all 33 units leaves the last one as the terminator.
    std::memset(field, 0, sizeof(field));
    std::memcpy(field, hex.data(), 32 * sizeof(char16_t));
}
