#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// MD5 (RFC 1321). An object computes one digest when it is made and keeps it.
class CTQMD5 {
public:
    // The digest of the text's bytes up to its terminating zero.
    explicit CTQMD5(const char* text);
    // The digest of exactly length bytes.
    CTQMD5(const void* data, size_t length);
    virtual ~CTQMD5();

    const uint8_t* Digest() const { return m_digest; }
    // The 16 digest bytes as 32 lowercase hexadecimal digits.
    std::u16string HexText() const;

private:
    void Update(const uint8_t* data, size_t length);
    void Finish();
    void Transform(const uint8_t* block);

    uint32_t m_a = 0x67452301, m_b = 0xefcdab89, m_c = 0x98badcfe, m_d = 0x10325476;
    uint32_t m_bitsLow = 0, m_bitsHigh = 0;
    uint8_t m_block[64] = {};
    uint8_t m_digest[16] = {};
};

// The login keeps a password only as its digest, in a field of 32 UTF-16 hex
// digits and a zero. Text equal to a stored, non-empty digest is that digest
// handed back (a saved password shown in the login box) and leaves the field
// as it is; any other text is converted to the ANSI code page and its digest is
// stored.
void StorePasswordDigest(char16_t (&field)[33], std::u16string_view text);
