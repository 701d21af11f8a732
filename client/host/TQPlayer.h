#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct lua_State;

// The local player's account record, laid out exactly as the player block of
// the login reply (227 bytes, integers little-endian, texts UTF-16 and
// zero-terminated inside their fields). Filled once from the login reply,
// changed field by field by the scripts, read by them as a Lua table.
class CTQPlayer {
public:
    static constexpr size_t kSize = 227;
    static constexpr size_t kCodeIdOffset = 123;
    static constexpr size_t kCodeIdBytes = 66; // 33 UTF-16 units

    CTQPlayer() = default;
    virtual ~CTQPlayer();

    // Pushes one new table with every readable key; false for a null state.
    virtual bool ToLua(lua_State* L) const;

    // Sets a writable field from text: numbers as atoi reads them, cut to the
    // field's width; "Description" as text of at most 20 units. False for a key
    // that is not writable (or null).
    bool SetField(const char16_t* key, const char16_t* value);

    // Copies the login reply's player block over the record (at most kSize bytes).
    void Fill(const void* block, size_t size);

    const uint8_t* Block() const { return m_block; }
    int32_t UserId() const;
    // The code id's bytes as stored (66 bytes from offset 123).
    const uint8_t* CodeIdBytes() const { return m_block + kCodeIdOffset; }
    std::u16string NickName() const;
    std::u16string CodeId() const;

private:
    uint8_t m_block[kSize] = {};
};

// The process's one player record (the application object's).
CTQPlayer& LocalPlayer();
