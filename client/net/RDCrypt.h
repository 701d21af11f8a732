#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// RC4. The cipher state lives in a block of the caller's: the permutation in
// bytes 0-255, then the indices i and j. The client enciphers its local
// "config.db" with it as a whole; nothing on the network is enciphered.
class CRDCrypt {
public:
    static constexpr size_t kStateSize = 258;

    virtual ~CRDCrypt();

    // The key schedule over all keyLength bytes of the key (zero bytes included).
    static void SetKey(uint8_t* state, const uint8_t* key, size_t keyLength);
    // output[k] = input[k] ^ keystream[k]. A null output still advances the
    // keystream; input and output may be separate or the same buffer. A second
    // call continues the same keystream.
    static void Crypt(uint8_t* state, const uint8_t* input, uint8_t* output, size_t length);
};

// The key of the installation that "config.db" is enciphered under: 18 non-zero
// bytes and a final zero byte, all 19 fed to the key schedule. It is a setting of
// the installation, not of the code: "filekey.ini" in the program directory,
// section [ConfigFile], key "Key", 36 hexadecimal digits (the 18 non-zero bytes;
// the zero byte is implied). An installation keeps its key for the life of its
// "config.db": a file written under one key reads only under the same key.
constexpr size_t kFileKeySize = 19;
using FileKey = std::array<uint8_t, kFileKeySize>;

// Reads the key from filekey.ini once per process (later calls answer the same).
// False when the setting is missing or malformed; the configuration file can
// then be neither read nor written.
bool GetFileKey(FileKey& key);
// Parses the setting's text; false unless it is 36 hex digits of non-zero bytes.
bool ParseFileKey(const char16_t* text, FileKey& key);
// Enciphers (or deciphers: RC4 is its own inverse) a whole file's bytes in place
// with a fresh schedule of the file key. False when there is no file key.
bool CryptWithFileKey(uint8_t* bytes, size_t size);
