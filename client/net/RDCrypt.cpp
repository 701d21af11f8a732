/*
 * Runs the RC4 stream cipher over a state block owned by the caller and applies it to file bytes
 * under the key set in filekey.ini. CryptWithFileKey ties the parts together: GetFileKey loads and
 * parses the setting, SetKey builds the state, and Crypt then XORs the bytes in place. SetKey has
 * to come before Crypt, which continues from whatever state it is given.
 */
#include "net/RDCrypt.h"

#include <mutex>
#include <string>
#include <utility>

#include "platform/Ini.h"

CRDCrypt::~CRDCrypt() = default;

void CRDCrypt::SetKey(uint8_t* state, const uint8_t* key, size_t keyLength) {
    for (int k = 0; k < 256; ++k)
        state[k] = static_cast<uint8_t>(k);
    uint8_t j = 0;
    for (int k = 0; k < 256; ++k) {
        // The cast wraps j modulo 256, so it stays a valid index. A key shorter than 256 bytes is
        // repeated; an empty one adds 0 and avoids a modulo by zero.
        j = static_cast<uint8_t>(j + state[k] + (keyLength > 0 ? key[k % keyLength] : 0));
        std::swap(state[k], state[j]);
    }
    state[256] = 0;
    state[257] = 0;
}

void CRDCrypt::Crypt(uint8_t* state, const uint8_t* input, uint8_t* output, size_t length) {
    uint8_t i = state[256];
    uint8_t j = state[257];
    for (size_t k = 0; k < length; ++k) {
        i = static_cast<uint8_t>(i + 1);
        j = static_cast<uint8_t>(j + state[i]);
        std::swap(state[i], state[j]);
        uint8_t stream = state[static_cast<uint8_t>(state[i] + state[j])];
        if (output != nullptr)
            output[k] = static_cast<uint8_t>(input[k] ^ stream);
    }
    state[256] = i;
    state[257] = j;
}

bool ParseFileKey(const char16_t* text, FileKey& key) {
    if (text == nullptr)
        return false;
    auto digit = [](char16_t c) -> int {
        if (c >= u'0' && c <= u'9')
            return c - u'0';
        if (c >= u'a' && c <= u'f')
            return c - u'a' + 10;
        if (c >= u'A' && c <= u'F')
            return c - u'A' + 10;
        return -1;
    };
    FileKey parsed{};
    for (size_t b = 0; b < kFileKeySize - 1; ++b) {
        int high = digit(text[2 * b]);
        // The low digit is read only after a valid high one, so a text that ends early stops at
        // its terminator. For example "4f" gives 4 << 4 | 15 = 79.
        int low = high < 0 ? -1 : digit(text[2 * b + 1]);
        if (low < 0)
            return false;
        parsed[b] = static_cast<uint8_t>(high << 4 | low);
        if (parsed[b] == 0)
            return false;
    }
    if (text[2 * (kFileKeySize - 1)] != u'\0')
        return false;
    parsed[kFileKeySize - 1] = 0;
    key = parsed;
    return true;
}

bool GetFileKey(FileKey& key) {
    static std::once_flag once;
    static bool valid = false;
    static FileKey loaded{};
    std::call_once(once, [] {
        std::u16string text = platform::IniGetString(u"ConfigFile", u"Key", u"", 64, u"filekey.ini");
        valid = ParseFileKey(text.c_str(), loaded);
    });
    // A failed load leaves the caller's key untouched.
    if (valid)
        key = loaded;
    return valid;
}

bool CryptWithFileKey(uint8_t* bytes, size_t size) {
    FileKey key;
    if (!GetFileKey(key))
        return false;
    uint8_t state[CRDCrypt::kStateSize];
    CRDCrypt::SetKey(state, key.data(), key.size());
    CRDCrypt::Crypt(state, bytes, bytes, size);
    return true;
}
