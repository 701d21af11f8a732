/*
 * Translates between Lua values and the typed fields of a packet, and between packets and framed
 * messages. Reading goes through ReadPacketField to a per-type reader and leaves one Lua value on
 * the stack. Writing first measures the field against the largest payload and only then converts
 * and appends it; FillFromFieldList repeats this for a script's list of fields. PacketToBuffer and
 * PacketFromMessage add and check the header, which holds the command and then the payload length.
 */
#include "net/PacketFields.h"

#include <cstring>
#include <lua.hpp>
#include <new>
#include <stdexcept>
#include <string>

#include "net/ClientText.h"
#include "sockline/Buffer.h"
#include "sockline/MessageCutter.h"
#include "sockline/SocketSettings.h"

namespace {

// The index is the field type's number, so the order must match the kField constants used in the
// switches below.
constexpr const char* kFieldNames[kFieldTypeCount] = {"UINT8", "UINT16",   "UINT32", "INT8",
                                                      "INT16", "INT32",    "NUMBER", "ACHAR",
                                                      "WCHAR", "GAMECODE", "DOUBLE", "TIME"};

// A text length from a script: negative counts as none.
uint32_t TextLength(int64_t n) {
    // Clamps instead of truncating: 5000000000 becomes UINT32_MAX, which FieldFitsMessage then
    // refuses, where a plain cast would give a small, wrong length.
    return n <= 0 ? 0 : n >= UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(n);
}

// The raw read runs no metamethod. A missing or non-numeric entry counts as 0, and the stack is
// left as it was.
int64_t TableInteger(lua_State* L, int table, int index) {
    lua_rawgeti(L, table, index);
    int64_t v = lua_tointeger(L, -1);
    lua_pop(L, 1);
    return v;
}

// order[i] names the table entry that supplies the i-th word on the wire. With kGameCodeOrder, {1,
// 2, 3, 4} becomes 04 00 03 00 02 00 01 00. The local array holds 8 words, so count must not
// exceed 8.
bool WriteWords(lua_State* L, CByteBuffer& packet, int table, const int* order, int count) {
    uint8_t bytes[16];
    for (int i = 0; i < count; ++i) {
        auto word = static_cast<uint16_t>(TableInteger(L, table, order[i]));
        bytes[2 * i] = static_cast<uint8_t>(word);
        bytes[2 * i + 1] = static_cast<uint8_t>(word >> 8);
    }
    return packet.WriteBytes(bytes, static_cast<uint32_t>(2 * count));
}

constexpr int kGameCodeOrder[4] = {4, 3, 2, 1}; // t4 stands first on the wire
constexpr int kTimeOrder[8] = {1, 2, 3, 4, 5, 6, 7, 8};

// The inverse of WriteWords: with kGameCodeOrder the first word read lands in entry 4. It pushes
// the table only after the bytes were read, so failure leaves the stack unchanged.
bool ReadWords(lua_State* L, CByteBuffer& packet, const int* order, int count) {
    uint8_t bytes[16];
    if (!packet.ReadBytes(bytes, static_cast<uint32_t>(2 * count)))
        return false;
    lua_createtable(L, count, 0);
    for (int i = 0; i < count; ++i) {
        lua_pushinteger(L, static_cast<lua_Integer>(bytes[2 * i] | bytes[2 * i + 1] << 8));
        lua_rawseti(L, -2, order[i]);
    }
    return true;
}

bool WriteAChar(lua_State* L, CByteBuffer& packet, uint32_t n, int valueIndex) {
    size_t length = 0;
    const char* text = lua_tolstring(L, valueIndex, &length);
    if (text == nullptr)
        length = 0;
    // The string's first n bytes; a shorter string is followed by zero bytes.
    std::string bytes(n, '\0');
    if (length > 0)
        std::memcpy(bytes.data(), text, length < n ? length : n);
    return packet.WriteText(bytes.data(), n, true);
}

bool WriteWChar(lua_State* L, CByteBuffer& packet, uint32_t n, int valueIndex) {
    size_t length = 0;
    const char* text = lua_tolstring(L, valueIndex, &length);
    std::u16string wide =
        text != nullptr ? ClientAnsiToWide(std::string_view(text, length)) : std::u16string();
    // Cuts or pads to exactly n units. "ab" with n = 4 becomes two letters and two zero units, and
    // the terminator brings the field to 10 bytes, the width FieldFitsMessage counts. A text over
    // the converter's limit arrives here empty and is sent as zeros.
    wide.resize(n, u'\0');
    return packet.WriteWideText(wide.data(), n, true);
}

// Takes n bytes and no terminator. WriteAChar puts n + 1 bytes on the wire, so its closing zero
// stays unread unless the caller counts it in n.
bool ReadAChar(lua_State* L, CByteBuffer& packet, uint32_t n) {
    if (n > kMaxACharRead)
        return false;
    char scratch[kMaxACharRead];
    if (!packet.ReadBytes(scratch, n))
        return false;
    lua_pushlstring(L, scratch, n); // exactly n bytes, zeros included
    return true;
}

bool ReadWChar(lua_State* L, CByteBuffer& packet, uint32_t n) {
    if (n > kMaxWCharRead)
        return false;
    uint8_t scratch[kMaxWCharRead * 2];
    if (!packet.ReadBytes(scratch, n * 2))
        return false;
    std::u16string wide;
    // The text ends at the first zero unit, but all n units were already consumed, so the next
    // field starts at the same place however short the text is.
    for (uint32_t i = 0; i < n; ++i) {
        auto unit = static_cast<char16_t>(scratch[2 * i] | scratch[2 * i + 1] << 8);
        if (unit == 0)
            break;
        wide += unit;
    }
    std::string narrow = ClientWideToAnsi(wide);
    lua_pushlstring(L, narrow.data(), narrow.size());
    return true;
}

// Pushes exactly one value when it returns true and nothing when it returns false; ReadPacketField
// relies on this to push its nil.
bool ReadValue(lua_State* L, CByteBuffer& packet, int type, int64_t n) {
    switch (type) {
    case kFieldUInt8:
    case kFieldInt8: {
        uint8_t v;
        if (!packet.ReadU8(v))
            return false;
        // The type only decides how the same byte is seen: 0xFF gives 255 as UINT8 and -1 as INT8.
        lua_pushinteger(L, type == kFieldUInt8 ? static_cast<lua_Integer>(v) : static_cast<int8_t>(v));
        return true;
    }
    case kFieldUInt16:
    case kFieldInt16: {
        uint16_t v;
        if (!packet.ReadU16(v))
            return false;
        lua_pushinteger(L, type == kFieldUInt16 ? static_cast<lua_Integer>(v) : static_cast<int16_t>(v));
        return true;
    }
    case kFieldUInt32:
    case kFieldInt32: {
        // Both read back as signed 32-bit values, as the scripts expect.
        uint32_t v;
        if (!packet.ReadU32(v))
            return false;
        lua_pushinteger(L, static_cast<int32_t>(v));
        return true;
    }
    case kFieldNumber: {
        float v;
        if (!packet.ReadFloat(v))
            return false;
        lua_pushnumber(L, static_cast<lua_Number>(v));
        return true;
    }
    case kFieldDouble: {
        double v;
        if (!packet.ReadDouble(v))
            return false;
        lua_pushnumber(L, v);
        return true;
    }
    case kFieldAChar:
        // The range is checked on the 64-bit count, before the cast: 4294967301 would otherwise be
        // narrowed to 5 and accepted.
        return n >= 0 && n <= kMaxACharRead && ReadAChar(L, packet, static_cast<uint32_t>(n));
    case kFieldWChar:
        return n >= 0 && n <= kMaxWCharRead && ReadWChar(L, packet, static_cast<uint32_t>(n));
    case kFieldGameCode:
        return ReadWords(L, packet, kGameCodeOrder, 4);
    case kFieldTime:
        return ReadWords(L, packet, kTimeOrder, 8);
    default:
        return false;
    }
}

} // namespace

const char* PacketFieldName(int type) {
    return type >= 0 && type < kFieldTypeCount ? kFieldNames[type] : nullptr;
}

// The match is exact and case-sensitive: "UINT8" gives its type, "uint8" gives -1.
int PacketFieldFromName(const char* name) {
    if (name == nullptr)
        return -1;
    for (int type = 0; type < kFieldTypeCount; ++type)
        if (std::strcmp(kFieldNames[type], name) == 0)
            return type;
    return -1;
}

// True means that one value was pushed, not that the field was read: a packet that is too short
// gives nil and true. Only an unknown type returns false, with nothing pushed.
bool ReadPacketField(lua_State* L, CByteBuffer& packet, int type, int64_t n) {
    if (type < 0 || type >= kFieldTypeCount)
        return false;
    uint32_t before = packet.GetRPos();
    if (!ReadValue(L, packet, type, n)) {
        packet.SetRPos(before);
        lua_pushnil(L);
    }
    return true;
}

// The configured limit covers the whole message, so the header is taken off. A limit no larger
// than the header leaves 0 rather than wrapping.
uint32_t MaxPacketPayload() {
    const uint32_t message = sockline::GetDefaultSettings().maxMessageSize;
    return message > sockline::kHeaderSize ? message - static_cast<uint32_t>(sockline::kHeaderSize) : 0;
}

// n matters for the two text types only, whose width includes the terminator. Each width must
// equal what WriteValue appends for that type, or the limit no longer holds.
bool FieldFitsMessage(const CByteBuffer& packet, int type, int64_t n) {
    // Counted before anything is allocated for the text.
    uint64_t width = 0;
    switch (type) {
    case kFieldUInt8:
    case kFieldInt8:
        width = 1;
        break;
    case kFieldUInt16:
    case kFieldInt16:
        width = 2;
        break;
    case kFieldUInt32:
    case kFieldInt32:
    case kFieldNumber:
        width = 4;
        break;
    case kFieldDouble:
    case kFieldGameCode:
        width = 8;
        break;
    case kFieldTime:
        width = 16;
        break;
    case kFieldAChar:
        width = uint64_t{TextLength(n)} + 1;
        break;
    case kFieldWChar:
        width = (uint64_t{TextLength(n)} + 1) * 2;
        break;
    default:
        return false;
    }
    // The sum is 64-bit because the write position may be any 32-bit value. A 16-byte TIME at
    // position 100 needs a limit of at least 116.
    return uint64_t{packet.GetWPos()} + width <= MaxPacketPayload();
}

namespace {

bool WriteValue(lua_State* L, CByteBuffer& packet, int type, int64_t n, int valueIndex) {
    switch (type) {
    case kFieldUInt8:
    case kFieldInt8:
        // The cast keeps the low bits, so signed and unsigned types share one path: -1 is written
        // as FF. A value that is not a number counts as 0.
        return packet.WriteU8(static_cast<uint8_t>(lua_tointeger(L, valueIndex)));
    case kFieldUInt16:
    case kFieldInt16:
        return packet.WriteU16(static_cast<uint16_t>(lua_tointeger(L, valueIndex)));
    case kFieldUInt32:
    case kFieldInt32:
        return packet.WriteU32(static_cast<uint32_t>(lua_tointeger(L, valueIndex)));
    case kFieldNumber:
        return packet.WriteFloat(static_cast<float>(lua_tonumber(L, valueIndex)));
    case kFieldDouble:
        return packet.WriteDouble(lua_tonumber(L, valueIndex));
    case kFieldAChar:
        return WriteAChar(L, packet, TextLength(n), valueIndex);
    case kFieldWChar:
        return WriteWChar(L, packet, TextLength(n), valueIndex);
    case kFieldGameCode:
        return lua_istable(L, valueIndex) && WriteWords(L, packet, valueIndex, kGameCodeOrder, 4);
    case kFieldTime:
        return lua_istable(L, valueIndex) && WriteWords(L, packet, valueIndex, kTimeOrder, 8);
    default:
        return false;
    }
}

} // namespace

bool WritePacketField(lua_State* L, CByteBuffer& packet, int type, int64_t n, int valueIndex) {
    // A relative index would point elsewhere once something is pushed, so it is made absolute:
    // with 5 values on the stack, -1 becomes 5. Pseudo-indices, from LUA_REGISTRYINDEX down, are
    // kept.
    valueIndex =
        valueIndex < 0 && valueIndex > LUA_REGISTRYINDEX ? lua_gettop(L) + valueIndex + 1 : valueIndex;
    if (!FieldFitsMessage(packet, type, n))
        return false;
    // Memory that cannot be had fails the write instead of throwing through the
    // Lua interpreter.
    try {
        return WriteValue(L, packet, type, n, valueIndex);
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
}

// Elements that are not tables, or whose T names no type, are skipped. After false the packet may
// be partly filled, so the caller must send it only on true.
bool FillFromFieldList(lua_State* L, int listIndex, uint32_t command, int64_t preset, CTQPacket& packet) {
    if (!lua_istable(L, listIndex))
        return false;
    listIndex = listIndex < 0 && listIndex > LUA_REGISTRYINDEX ? lua_gettop(L) + listIndex + 1 : listIndex;
    packet.SetCommand(command);
    if (preset > int64_t{MaxPacketPayload()})
        return false;
    const uint32_t size = preset <= 0 ? 0 : static_cast<uint32_t>(preset);
    if (!packet.Resize(size))
        return false;
    packet.SetRPos(0);
    // The preset bytes stay as zeros at the front and the fields follow them: a preset of 4 and
    // one UINT16 make a payload of 6 bytes.
    packet.SetWPos(size);

    // The list's length is its raw length (no metamethod in this Lua).
    int count = static_cast<int>(lua_objlen(L, listIndex));
    for (int i = 1; i <= count; ++i) {
        int top = lua_gettop(L);
        lua_rawgeti(L, listIndex, i);
        int element = top + 1;
        if (lua_istable(L, element)) {
            // Raw reads: a metatable's __index would run script code that may
            // raise, and the error would unwind through the caller's packet.
            for (const char* key : {"T", "L", "V"}) {
                // Each key is replaced by its value, so T, L and V end up at top + 2, top + 3 and
                // top + 4.
                lua_pushstring(L, key);
                lua_rawget(L, element);
            }
            // T must be a string that names a type; a number is not a name.
            const char* name = lua_type(L, top + 2) == LUA_TSTRING ? lua_tostring(L, top + 2) : nullptr;
            int type = PacketFieldFromName(name);
            const int64_t n = lua_tointeger(L, top + 3);
            if (type >= 0 && !FieldFitsMessage(packet, type, n)) {
                lua_settop(L, top);
                return false; // the message would be larger than any may be
            }
            // A false result drops only this field, for example a TIME whose V is not a table; the
            // rest of the list is still added.
            if (type >= 0)
                WritePacketField(L, packet, type, n, top + 4);
        }
        // Drops the element and its three values, so a long list does not grow the Lua stack.
        lua_settop(L, top);
    }
    return true;
}

// Sends the whole array, wherever the read and write positions stand. The caller owns the returned
// buffer and must release it.
sockline::Buffer* PacketToBuffer(const CTQPacket& packet) {
    sockline::Buffer* buffer =
        sockline::BufferAllocator::GetInstance()->AllocateFor(sockline::kHeaderSize + size_t{packet.Size()});
    if (buffer == nullptr)
        return nullptr;
    unsigned char header[sockline::kHeaderSize];
    sockline::WriteLE32(header, packet.GetCommand());
    sockline::WriteLE32(header + 4, packet.Size());
    bool whole = buffer->AddData(header, 4) && buffer->AddData(header + 4, 4) &&
                 buffer->AddData(packet.Data(), static_cast<int>(packet.Size()));
    if (!whole) {
        buffer->Release();
        return nullptr;
    }
    return buffer;
}

CTQPacket* PacketFromMessage(const sockline::Buffer& message) {
    const unsigned char* header = message.GetReadBufferPtr(0);
    if (header == nullptr || message.GetUsed() < static_cast<int>(sockline::kHeaderSize))
        return nullptr;
    uint32_t length = sockline::ReadLE32(header + 4);
    // The stated length must match the received bytes exactly, so both cut and overlong messages
    // are refused. The 64-bit sum keeps a length near UINT32_MAX from wrapping into a match.
    if (uint64_t{length} + sockline::kHeaderSize != static_cast<uint64_t>(message.GetUsed()))
        return nullptr;
    // The payload is left out here because a constructor cannot report a failed copy; the
    // WriteBytes below can. The caller owns the returned packet.
    CTQPacket* packet = new (std::nothrow) CTQPacket(sockline::ReadLE32(header), nullptr, 0);
    if (packet == nullptr)
        return nullptr;
    if (!packet->WriteBytes(header + sockline::kHeaderSize, length)) {
        delete packet;
        return nullptr;
    }
    // WriteBytes left the write position at the payload's end; the read position is still 0.
    packet->SetWPos(0);
    return packet;
}
