/*
 * Keeps the player record as raw bytes and interprets them through one field table, so its layout
 * is stated in a single place. ToLua walks the whole table to build a Lua table, and SetField
 * searches it for a writable key and encodes the text back into the same bytes. Fill replaces the
 * bytes wholesale, so fields set earlier are overwritten as far as the new block reaches. Integers
 * are assembled byte by byte because most offsets, such as 7 or 189, are not aligned.
 */
#include "host/TQPlayer.h"

#include <cstring>
#include <lua.hpp>

#include "net/ClientText.h"

namespace {

// U8 and I8 differ only when read: a stored 0xFF reaches Lua as 255 or as -1.
enum class FieldKind { U8, I8, I32, Text };

struct Field {
    const char* readKey;  // key in the ToLua table
    const char* writeKey; // key of SetField, or null when the scripts may not write it
    size_t offset;
    size_t size; // bytes
    FieldKind kind;
};

// The record's fields in block order. Note the condition value: read as
// "BCondition", written as "Condition".
constexpr Field kFields[] = {
    {"ACCID", nullptr, 0, 4, FieldKind::I32},
    {"Sex", "Sex", 4, 1, FieldKind::U8},
    {"Type", "Type", 5, 1, FieldKind::U8},
    {"Level", "Level", 6, 1, FieldKind::U8},
    {"Money", "Money", 7, 4, FieldKind::I32},
    {"Charm", "Charm", 11, 4, FieldKind::I32},
    {"ACCName", nullptr, 15, 26, FieldKind::Text},
    {"NickName", nullptr, 41, 26, FieldKind::Text},
    {"District", nullptr, 67, 14, FieldKind::Text},
    {"Description", "Description", 81, 42, FieldKind::Text},
    {"CodeID", nullptr, 123, 66, FieldKind::Text},
    {"OnLinTime", "OnLinTime", 189, 4, FieldKind::I32},
    {"RisLevTime", "RisLevTime", 193, 4, FieldKind::I32},
    {"BCondition", "Condition", 197, 4, FieldKind::I32},
    {"Head", "Head", 201, 1, FieldKind::I8},
    {"SMoney", "SMoney", 202, 4, FieldKind::I32},
    {"Gold", "Gold", 206, 4, FieldKind::I32},
    {"Coin", "Coin", 210, 4, FieldKind::I32},
    {"SGold", "SGold", 214, 4, FieldKind::I32},
    {"SCoin", "SCoin", 218, 4, FieldKind::I32},
    {"SHead", nullptr, 222, 1, FieldKind::U8},
    {"Board", "Board", 223, 1, FieldKind::U8},
    {"DesType", "DesType", 224, 1, FieldKind::U8},
    {"Escape", nullptr, 225, 1, FieldKind::U8},
    {"Show", nullptr, 226, 1, FieldKind::U8},
};
// Checks the number of rows, not their order; NickName and CodeId pick rows 7 and 10 by position,
// so inserting or moving rows means updating those indexes.
static_assert(sizeof(kFields) / sizeof(kFields[0]) == 25);

// 20 units fill 40 of the 42 bytes of Description, the only writable text, and leave the last unit
// as its terminator.
constexpr size_t kDescriptionUnits = 20;

// atoi as the platform's C library has it: leading blanks, an optional sign,
// digits; 0 when there are none; a value out of the 32-bit range gives the
// nearest limit.
int32_t AsciiToInteger(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // Capping at 2147483648 keeps further digits from overflowing 64 bits, yet stays
        // distinguishable from INT32_MAX, so "-2147483648" and anything lower give INT32_MIN while
        // "2147483648" gives INT32_MAX.
        if (value > int64_t{INT32_MAX} + 1)
            value = int64_t{INT32_MAX} + 1; // enough to know it is out of range
    }
    if (negative)
        return value > int64_t{INT32_MAX} ? INT32_MIN : static_cast<int32_t>(-value);
    return value > INT32_MAX ? INT32_MAX : static_cast<int32_t>(value);
}

// Stops at the first zero unit or at the field's end, so an unterminated field never runs into its
// neighbour.
std::u16string TextAt(const uint8_t* block, const Field& f) {
    std::u16string text;
    for (size_t i = 0; i + 1 < f.size; i += 2) {
        auto unit = static_cast<char16_t>(block[f.offset + i] | block[f.offset + i + 1] << 8);
        if (unit == 0)
            break;
        text += unit;
    }
    return text;
}

int32_t Int32At(const uint8_t* p) {
    // Widened to unsigned before shifting, so a top byte of 0x80 or more does not shift into the
    // sign of an int.
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

bool Matches(const char* key, std::u16string_view given) {
    size_t n = std::strlen(key);
    if (given.size() != n)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (given[i] != static_cast<char16_t>(key[i]))
            return false;
    return true;
}

} // namespace

CTQPlayer::~CTQPlayer() = default;

// A block shorter than the record leaves the remaining bytes as they were; a null block changes
// nothing.
void CTQPlayer::Fill(const void* block, size_t size) {
    if (block != nullptr)
        std::memcpy(m_block, block, size < kSize ? size : kSize);
}

int32_t CTQPlayer::UserId() const {
    return Int32At(m_block);
}

std::u16string CTQPlayer::NickName() const {
    return TextAt(m_block, kFields[7]);
}

std::u16string CTQPlayer::CodeId() const {
    return TextAt(m_block, kFields[10]);
}

bool CTQPlayer::ToLua(lua_State* L) const {
    if (L == nullptr)
        return false;
    lua_createtable(L, 0, static_cast<int>(sizeof(kFields) / sizeof(kFields[0])));
    for (const Field& f : kFields) {
        const uint8_t* p = m_block + f.offset;
        switch (f.kind) {
        case FieldKind::U8:
            lua_pushinteger(L, p[0]);
            break;
        case FieldKind::I8:
            lua_pushinteger(L, static_cast<int8_t>(p[0]));
            break;
        case FieldKind::I32:
            lua_pushinteger(L, Int32At(p));
            break;
        case FieldKind::Text: {
            std::string narrow = ClientWideToAnsi(TextAt(m_block, f));
            lua_pushlstring(L, narrow.data(), narrow.size());
            break;
        }
        }
        // Pops the value, so the new table is back on top for the next field and at return.
        lua_setfield(L, -2, f.readKey);
    }
    return true;
}

bool CTQPlayer::SetField(const char16_t* key, const char16_t* value) {
    if (key == nullptr)
        return false;
    std::u16string_view name(key);
    // A null value counts as empty text, which clears Description.
    std::u16string_view text = value != nullptr ? std::u16string_view(value) : std::u16string_view();
    for (const Field& f : kFields) {
        // Only write keys match, case-sensitively: "Condition" is accepted, while "BCondition" and
        // "ACCID" end in false.
        if (f.writeKey == nullptr || !Matches(f.writeKey, name))
            continue;
        uint8_t* p = m_block + f.offset;
        if (f.kind == FieldKind::Text) {
            // Zeroing the whole field first removes the tail of a longer old text and supplies the
            // terminator.
            std::memset(p, 0, f.size);
            size_t units = text.size() < kDescriptionUnits ? text.size() : kDescriptionUnits;
            for (size_t i = 0; i < units; ++i) {
                p[2 * i] = static_cast<uint8_t>(text[i]);
                p[2 * i + 1] = static_cast<uint8_t>(text[i] >> 8);
            }
            return true;
        }
        auto number = static_cast<uint32_t>(AsciiToInteger(ClientWideToAnsi(text)));
        // Stores the low bytes first and drops the rest: "300" for the one-byte Level is 0x12C and
        // is kept as 44.
        for (size_t i = 0; i < f.size; ++i)
            p[i] = static_cast<uint8_t>(number >> (8 * i));
        return true;
    }
    return false;
}

CTQPlayer& LocalPlayer() {
    // Constructed on the first call with an all-zero block, so until Fill runs the user id is 0
    // and the texts are empty.
    static CTQPlayer player;
    return player;
}
