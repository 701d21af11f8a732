#pragma once

#include <cstdint>

#include "net/ByteBuffer.h"

struct lua_State;

namespace sockline {
class Buffer;
}

// The typed fields that scripts write into and read from a packet. The numbers
// are the values of the TQPacket constants of the same names.
enum PacketFieldType : int {
    kFieldUInt8 = 0,
    kFieldUInt16 = 1,
    kFieldUInt32 = 2,
    kFieldInt8 = 3,
    kFieldInt16 = 4,
    kFieldInt32 = 5,
    kFieldNumber = 6,   // IEEE-754 single
    kFieldAChar = 7,    // narrow text: n bytes (+1 zero byte on write)
    kFieldWChar = 8,    // UTF-16LE text: n units (+1 zero unit on write)
    kFieldGameCode = 9, // four 16-bit words, on the wire in reverse order
    kFieldDouble = 10,
    kFieldTime = 11, // eight 16-bit words in order
    kFieldTypeCount = 12,
};

// The names of the field types as field lists and the TQPacket table spell them.
const char* PacketFieldName(int type);
// The type of a name (exact, case-sensitive), or -1.
int PacketFieldFromName(const char* name);

// Largest text reads: the scratch areas such reads are converted in.
constexpr uint32_t kMaxACharRead = 4096;
constexpr uint32_t kMaxWCharRead = 4095;

// The largest payload a message may carry (the connections' message limit less
// the header). Sizes and positions that scripts give are bounded by it: a packet
// can never be sent larger than a message may be.
uint32_t MaxPacketPayload();
// Whether a write of one field of this type (n as for WritePacketField) at the
// packet's write position would end within MaxPacketPayload.
bool FieldFitsMessage(const CByteBuffer& packet, int type, int64_t n);

// Reads one field at the read position and pushes its Lua value (a table for
// GAMECODE and TIME); n counts bytes for ACHAR and UTF-16 units for WCHAR. A read
// that would end past Size, or is longer than the text limits, reads nothing,
// leaves the position alone and pushes nil. Returns false (pushing nothing) for a
// type outside the table.
bool ReadPacketField(lua_State* L, CByteBuffer& packet, int type, int64_t n);

// Writes the Lua value at valueIndex as one field at the write position. GAMECODE
// and TIME need a table (a missing entry counts as 0) and write nothing
// otherwise. A write that would end past MaxPacketPayload writes nothing. Returns
// false when nothing was written.
bool WritePacketField(lua_State* L, CByteBuffer& packet, int type, int64_t n, int valueIndex);

// Builds an outgoing packet from a Lua array of field descriptors
// {T = type name, L = length, V = value}: the command, preset zero bytes, then
// each descriptor's field in order. Elements that are not tables are skipped.
// False (nothing built) when the value at listIndex is not a table, or the preset
// or a field would take the packet past MaxPacketPayload. The list is read raw
// (no metamethods run), so no script error can unwind through the caller.
bool FillFromFieldList(lua_State* L, int listIndex, uint32_t command, int64_t preset, CTQPacket& packet);

// Frames a packet for sending: header command, header length = Size, then all
// Size bytes, in one buffer from the socket library's pool (the caller releases
// it). Null when no buffer can be had.
sockline::Buffer* PacketToBuffer(const CTQPacket& packet);

// The packet of a received message (header and payload in one buffer): the
// header's command, the payload as its bytes, both positions 0. Null when the
// buffer does not hold exactly one whole message.
CTQPacket* PacketFromMessage(const sockline::Buffer& message);
