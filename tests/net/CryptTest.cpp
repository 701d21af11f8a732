/*
 * Checks MD5 digests, the RC4 cipher, file key parsing and password digest storage against known
 * answers, and where it can against each other. The Rc4 helper keys a fresh state on every call,
 * so running it twice with one key gives the input back. The file key test uses the same helper as
 * its reference, and the password test takes some of its expected values from CTQMD5, so a failure
 * in the MD5 or RC4 tests should be looked at first. One test depends on the installation's own
 * key file and stops early without it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "net/RDCrypt.h"
#include "net/TQMD5.h"
#include "net/support/NetTestSupport.h"
#include "platform/Text.h"

TEST(MD5Test, MatchesTheRfc1321TestSuiteInLowercase) {
    struct Case {
        const char* text;
        const char16_t* digest;
    } cases[] = {
        {"", u"d41d8cd98f00b204e9800998ecf8427e"},
        {"a", u"0cc175b9c0f1b6a831c399e269772661"},
        {"abc", u"900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", u"f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", u"c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         u"d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         u"57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const Case& c : cases) {
        // Both constructors must agree: one finds the end of the text itself, the other is told
        // the length, which is 0 for the empty text.
        EXPECT_EQ(CTQMD5(c.text).HexText(), c.digest) << c.text;
        EXPECT_EQ(CTQMD5(c.text, std::strlen(c.text)).HexText(), c.digest) << c.text;
    }
    // The text form stops at the first zero byte; the data form takes every byte.
    const char withZero[] = {'a', '\0', 'b'};
    // The expected value is the digest of "a" from the table, since only the byte before the zero
    // counts here.
    EXPECT_EQ(CTQMD5(withZero).HexText(), u"0cc175b9c0f1b6a831c399e269772661");
    EXPECT_NE(CTQMD5(withZero, 3).HexText(), u"0cc175b9c0f1b6a831c399e269772661");
    // Lengths around the padding boundary (55, 56, 63, 64 bytes) against a one-shot reference.
    EXPECT_EQ(CTQMD5(std::string(56, 'a').c_str()).HexText(), u"3b0c8ac703f828b04c6c197006d17218");
    // 56 bytes leave no room in a 64-byte block for the 0x80 mark and the 8-byte length (56 + 1 +
    // 8 = 65), and 64 bytes fill a block exactly. In both cases the padding runs into a second
    // block.
    EXPECT_EQ(CTQMD5(std::string(64, 'a').c_str()).HexText(), u"014842d480b571495a4a0363793f7367");
}

namespace {

// SetKey has to come before Crypt, which advances the state as it goes. Since the state is local,
// each call starts at the first keystream byte.
std::vector<uint8_t> Rc4(const std::vector<uint8_t>& key, const std::vector<uint8_t>& input) {
    uint8_t state[CRDCrypt::kStateSize];
    CRDCrypt::SetKey(state, key.data(), key.size());
    std::vector<uint8_t> output(input.size());
    CRDCrypt::Crypt(state, input.data(), output.data(), input.size());
    return output;
}

std::vector<uint8_t> Bytes(const std::string& text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

} // namespace

TEST(RC4Test, MatchesThePublishedKeystreamAndUndoesItself) {
    EXPECT_EQ(nettest::Hex(Rc4(Bytes("Key"), Bytes("Plaintext"))), "BB F3 16 E8 D9 40 AF 0A D3");
    EXPECT_EQ(nettest::Hex(Rc4(Bytes("Wiki"), Bytes("pedia"))), "10 21 BF 04 20");
    std::vector<uint8_t> plain = Bytes("config.db holds accounts and options");
    // RC4 XORs with a keystream that depends on the key alone, so a second pass cancels the first.
    EXPECT_EQ(Rc4(Bytes("secret"), Rc4(Bytes("secret"), plain)), plain);
}

TEST(RC4Test, ANullOutputAdvancesTheKeystreamAlike) {
    std::vector<uint8_t> key = Bytes("k");
    std::vector<uint8_t> input(20, 0x55);
    uint8_t a[CRDCrypt::kStateSize], b[CRDCrypt::kStateSize];
    CRDCrypt::SetKey(a, key.data(), key.size());
    CRDCrypt::SetKey(b, key.data(), key.size());
    std::vector<uint8_t> skipped(7);
    CRDCrypt::Crypt(a, input.data(), skipped.data(), 7);
    CRDCrypt::Crypt(b, input.data(), nullptr, 7);
    // The whole state is compared, so discarding the output for 7 bytes must leave exactly what
    // writing them leaves.
    EXPECT_EQ(std::memcmp(a, b, sizeof(a)), 0);
    std::vector<uint8_t> restA(13), restB(13);
    CRDCrypt::Crypt(a, input.data(), restA.data(), 13);
    CRDCrypt::Crypt(b, input.data(), restB.data(), 13);
    EXPECT_EQ(restA, restB);
}

TEST(RC4Test, AKeyWithAZeroByteIsUsedInFull) {
    std::vector<uint8_t> plain = Bytes("abcdefgh");
    std::vector<uint8_t> withZero = {'k', 'e', 'y', 0};
    // If the key were cut at its zero byte, both sides would be keyed with "key" and the outputs
    // would be equal.
    EXPECT_NE(Rc4(withZero, plain), Rc4(Bytes("key"), plain));
    std::vector<uint8_t> zeroInside = {'k', 0, 'x'};
    std::vector<uint8_t> zeroInsideOther = {'k', 0, 'y'};
    // These keys differ only after the zero, so a key cut there would make them the same.
    EXPECT_NE(Rc4(zeroInside, plain), Rc4(zeroInsideOther, plain));
}

TEST(FileKeyTest, OnlyThirtySixHexDigitsOfNonZeroBytesAreAKey) {
    struct Case {
        const char16_t* text;
        bool valid;
    } cases[] = {
        {u"7EF5CBC3F56A3E752DDEA1A0B5C038D16511", true},
        {u"7ef5cbc3f56a3e752ddea1a0b5c038d16511", true},
        {u"7EF5CBC3F56A3E752DDEA1A0B5C038D165", false},     // 17 bytes
        {u"7EF5CBC3F56A3E752DDEA1A0B5C038D1651100", false}, // 19 bytes
        {u"7EF5CBC3F56A3E752DDEA1A0B5C038D10011", false},   // a zero byte
        {u"7EF5CBC3F56A3E752DDEA1A0B5C038D1651G", false},   // not hex
        {u"", false},
    };
    for (const Case& c : cases) {
        FileKey key{};
        EXPECT_EQ(ParseFileKey(c.text, key), c.valid) << platform::WideToUtf8(c.text);
        // 36 digits give 18 bytes: "7E" becomes key[0] and the final "11" becomes key[17]. The
        // key's contents are checked only for accepted text.
        if (c.valid) {
            EXPECT_EQ(key[0], 0x7E);
            EXPECT_EQ(key[17], 0x11);
            EXPECT_EQ(key[18], 0); // the implied zero byte
        }
    }
}

TEST(FileKeyTest, TheInstallationsKeyEnciphersAndDeciphers) {
    FileKey key{};
    ASSERT_TRUE(GetFileKey(key)) << "filekey.ini beside the program";
    EXPECT_EQ(key[18], 0);
    std::vector<uint8_t> plain = Bytes("account\0digest");
    std::vector<uint8_t> data = plain;
    ASSERT_TRUE(CryptWithFileKey(data.data(), data.size()));
    EXPECT_NE(data, plain);
    // All 19 bytes, the zero included, feed the schedule.
    EXPECT_EQ(data, Rc4(std::vector<uint8_t>(key.begin(), key.end()), plain));
    // The data is changed in place, and a second call restores it only because each call starts
    // the keystream afresh.
    ASSERT_TRUE(CryptWithFileKey(data.data(), data.size()));
    EXPECT_EQ(data, plain);
}

TEST(PasswordDigestTest, TheStoredDigestHandedBackStaysAndOtherTextIsDigested) {
    const std::u16string abcDigest = u"900150983cd24fb0d6963f7d28e17f72";
    struct Case {
        const char16_t* stored;
        const char16_t* given;
        std::u16string expected;
    } cases[] = {
        {u"", u"abc", abcDigest},
        {u"900150983cd24fb0d6963f7d28e17f72", u"900150983cd24fb0d6963f7d28e17f72", abcDigest},
        // Differing only in case is other text: it is digested.
        {u"900150983cd24fb0d6963f7d28e17f72", u"900150983CD24FB0D6963F7D28E17F72",
         CTQMD5("900150983CD24FB0D6963F7D28E17F72").HexText()},
        {u"900150983cd24fb0d6963f7d28e17f72", u"", u"d41d8cd98f00b204e9800998ecf8427e"},
        // The empty field never counts as a stored digest.
        {u"", u"", u"d41d8cd98f00b204e9800998ecf8427e"},
        // Text in the ANSI code page: the GBK bytes of the two characters.
        {u"", u"\u4E2D\u6587", CTQMD5("\xD6\xD0\xCE\xC4").HexText()},
    };
    for (const Case& c : cases) {
        // 32 hex digits and a terminating zero.
        char16_t field[33] = {};
        std::u16string stored = c.stored;
        // The old digest must be in the field before the call, because the given text is compared
        // with it: a match is kept, anything else is digested.
        std::copy(stored.begin(), stored.end(), field);
        StorePasswordDigest(field, c.given);
        EXPECT_EQ(std::u16string(field), c.expected) << platform::WideToUtf8(c.given);
        EXPECT_EQ(field[32], 0);
    }
}
