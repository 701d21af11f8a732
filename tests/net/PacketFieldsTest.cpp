/*
 * Checks how packet fields become bytes and how bytes become fields again. Lua scripts write
 * through the TQPacket table, the test compares the packet's bytes in hex, and a script expression
 * reads them back. Further tests turn a Lua field list into a framed message, turn a received
 * message into a packet, and look packets up by handle. Packets made by a script are deleted
 * through the script, while those made in C++ end with their scope, their unique_ptr or a delete.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "net/PacketFields.h"
#include "net/support/NetTestSupport.h"
#include "platform/Text.h"
#include "sockline/Buffer.h"
#include "sockline/MessageCutter.h"

using nettest::Hex;

namespace {

// One packet field case: a script that writes into the packet p (through the
// TQPacket table, the scripts' way in), the bytes that must stand in it, and
// an expression over p that must be true when read back from the start.
struct FieldCase {
    // Also becomes the test's name once its punctuation is replaced, so two names must differ in
    // more than punctuation.
    const char* name;
    const char* write;
    // Uppercase hex pairs separated by spaces; an empty string means that nothing was written.
    const char* bytes;
    // Evaluated with the read position at 0. SetRPos returns nothing, so "(T.SetRPos(p, 0) or
    // true)" lets an expression rewind in the middle and read the same bytes as another type. A
    // plain "true" checks the bytes only.
    const char* readBack;
};

// Numbers stand low byte first: 65536 is 0x10000, so its low 16 bits are 00 00. Texts take n
// characters and then a zero, so ACHAR with n = 2 turns 'abc' into 61 62 00, and reading that zero
// back needs a length of 3.
const FieldCase kFieldCases[] = {
    {"UINT16 keeps the low 16 bits", "T.Write(p, T.UINT16, 0, 65536)", "00 00",
     "T.Read(p, T.UINT16, 0) == 0 and (T.SetRPos(p, 0) or true) and T.Read(p, T.INT16, 0) == 0"},
    {"UINT32 -1 reads back as -1", "T.Write(p, T.UINT32, 0, -1)", "FF FF FF FF",
     "T.Read(p, T.UINT32, 0) == -1"},
    {"UINT32 of 2^31 and above reads back negative", "T.Write(p, T.UINT32, 0, 2147483648)", "00 00 00 80",
     "T.Read(p, T.UINT32, 0) == -2147483648"},
    {"INT8 and UINT8 differ only in reading", "T.Write(p, T.INT8, 0, -1)", "FF",
     "T.Read(p, T.UINT8, 0) == 255 and (T.SetRPos(p, 0) or true) and T.Read(p, T.INT8, 0) == -1"},
    {"INT16 sign", "T.Write(p, T.INT16, 0, -2)", "FE FF", "T.Read(p, T.INT16, 0) == -2"},
    {"INT32 little-endian", "T.Write(p, T.INT32, 0, 0x01020304)", "04 03 02 01",
     "T.Read(p, T.INT32, 0) == 16909060"},
    {"NUMBER is a single float", "T.Write(p, T.NUMBER, 0, 1.5)", "00 00 C0 3F",
     "T.Read(p, T.NUMBER, 0) == 1.5"},
    {"DOUBLE", "T.Write(p, T.DOUBLE, 0, 0.1)", "9A 99 99 99 99 99 B9 3F", "T.Read(p, T.DOUBLE, 0) == 0.1"},
    {"ACHAR writes n bytes and a zero; a read of 3 keeps the zero", "T.Write(p, T.ACHAR, 2, 'abc')",
     "61 62 00", "T.Read(p, T.ACHAR, 3) == 'ab\\0' and T.Rpos(p) == 3"},
    {"ACHAR with n = 0 is a single zero byte", "T.Write(p, T.ACHAR, 0, 'abc')", "00",
     "T.Read(p, T.ACHAR, 1) == '\\0'"},
    {"ACHAR pads a short string with zeros", "T.Write(p, T.ACHAR, 4, 'ab')", "61 62 00 00 00",
     "T.Read(p, T.ACHAR, 5) == 'ab\\0\\0\\0'"},
    {"ACHAR with a negative n is a single zero byte", "T.Write(p, T.ACHAR, -5, 'ab')", "00", "true"},
    {"WCHAR writes n units and a zero unit", "T.Write(p, T.WCHAR, 2, 'ab')", "61 00 62 00 00 00",
     "T.Read(p, T.WCHAR, 3) == 'ab' and T.Rpos(p) == 6"},
    {"WCHAR converts from the ANSI code page", "T.Write(p, T.WCHAR, 1, '\\214\\208')", "2D 4E 00 00",
     "T.Read(p, T.WCHAR, 2) == '\\214\\208'"},
    {"GAMECODE words stand reversed on the wire", "T.Write(p, T.GAMECODE, 0, {1, 2, 3, 4})",
     "04 00 03 00 02 00 01 00",
     "(function() local t = T.Read(p, T.GAMECODE, 0) return t[1] == 1 and t[2] == 2 and t[3] == 3 and t[4] "
     "== 4 "
     "and T.Rpos(p) == 8 end)()"},
    {"GAMECODE counts missing entries as 0", "T.Write(p, T.GAMECODE, 0, {[4] = 9})",
     "09 00 00 00 00 00 00 00", "true"},
    {"GAMECODE and TIME need a table", "T.Write(p, T.GAMECODE, 0, 5) T.Write(p, T.TIME, 0, 'x')", "", "true"},
    {"TIME words stand in order", "T.Write(p, T.TIME, 0, {2008, 5, 1, 20, 13, 45, 30, 0})",
     "D8 07 05 00 01 00 14 00 0D 00 2D 00 1E 00 00 00",
     "(function() local t = T.Read(p, T.TIME, 0) return t[1] == 2008 and t[4] == 20 and t[8] == 0 end)()"},
    {"SetWPos(0) overwrites in place",
     "for i = 1, 5 do T.Write(p, T.UINT16, 0, 0x1111 * i) end "
     "T.SetWPos(p, 0) T.Write(p, T.UINT16, 0, 0xBBAA)",
     "AA BB 22 22 33 33 44 44 55 55", "T.Size(p) == 10 and T.Wpos(p) == 2"},
    {"a write past the end fills the gap with zeros", "T.SetWPos(p, 3) T.Write(p, T.UINT8, 0, 7)",
     "00 00 00 07", "T.Size(p) == 4"},
    {"an unknown type writes nothing", "T.Write(p, 99, 0, 1) T.Write(p, -1, 0, 1)", "", "T.Size(p) == 0"},
};

class PacketFieldTest : public ::testing::TestWithParam<FieldCase> {};

} // namespace

// Runs the write script, checks the raw bytes from C++, then reads them back in Lua. Checking the
// bytes separately catches a mistake that writing and reading share, such as a wrong byte order,
// which a round trip alone would hide.
TEST_P(PacketFieldTest, WritesTheWireFormAndReadsItBack) {
    const FieldCase& c = GetParam();
    nettest::LuaState lua;
    ASSERT_EQ(lua.Run(std::string("T = TQPacket p = T.New(1, 0) ") + c.write), "");
    lua_getglobal(lua.L(), "p");
    // A script holds a packet as a plain number. FromHandle turns it back into a pointer, or null
    // if it names no live packet.
    CTQPacket* packet = CTQPacket::FromHandle(static_cast<uintptr_t>(lua_tonumber(lua.L(), -1)));
    lua_pop(lua.L(), 1);
    ASSERT_NE(packet, nullptr);
    EXPECT_EQ(Hex(*packet), c.bytes);
    EXPECT_EQ(lua.Eval(std::string("(T.SetRPos(p, 0) or true) and (") + c.readBack + ")"), "true");
    lua.Run("T.Delete(p)");
}

INSTANTIATE_TEST_SUITE_P(Fields, PacketFieldTest, ::testing::ValuesIn(kFieldCases),
                         [](const ::testing::TestParamInfo<FieldCase>& info) {
                             // Test names may hold only letters, digits and underscores, so "INT16
                             // sign" becomes "INT16_sign".
                             std::string name;
                             // The cast matters because std::isalnum is undefined for a negative
                             // char.
                             for (const char* c = info.param.name; *c != '\0'; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

// Reads never leave the packet: a read that would end past Size gives nil and
// leaves the read position where it was.
TEST(PacketReadTest, ReadsPastTheEndGiveNilAndMoveNothing) {
    struct Case {
        const char* bytes; // the packet's contents, written as UINT8 fields
        // The reads from position 0 with an allowed length each ask for more than is there: DOUBLE
        // and GAMECODE need 8 bytes of 7, and WCHAR with length 2 needs 4 bytes of 3.
        const char* read;
        long long rposBefore;
    } cases[] = {
        {"1, 2", "T.Read(p, T.UINT32, 0)", 0},
        {"1, 2, 3, 4, 5, 6, 7", "T.Read(p, T.DOUBLE, 0)", 0},
        {"1, 2, 3, 4, 5, 6, 7", "T.Read(p, T.GAMECODE, 0)", 0},
        {"1, 2", "T.Read(p, T.ACHAR, 3)", 0},
        {"1, 2, 3", "T.Read(p, T.WCHAR, 2)", 0},
        {"1, 2", "T.Read(p, T.UINT8, 0)", 2},         // at the end
        {"1, 2", "T.Read(p, T.UINT8, 0)", 1000},      // far past it
        {"1, 2", "T.Read(p, T.UINT16, 0)", 16777208}, // the highest position a script may set
        {"1, 2", "T.Read(p, T.ACHAR, -1)", 0},        // a negative length
        {"1, 2", "T.Read(p, T.ACHAR, 4097)", 0},      // over the text limit
        {"1, 2", "T.Read(p, T.WCHAR, 4096)", 0},
    };
    for (const Case& c : cases) {
        nettest::LuaState lua;
        // The loop writes one byte per listed number, so the count of numbers is the packet's
        // size. The read position is set last, just before the read under test.
        ASSERT_EQ(lua.Run(std::string("T = TQPacket p = T.New(1, 0) for _, b in ipairs({") + c.bytes +
                          "}) do T.Write(p, T.UINT8, 0, b) end T.SetRPos(p, " + std::to_string(c.rposBefore) +
                          ")"),
                  "");
        // The position is taken from the packet after SetRPos, so the later comparison shows only
        // whether the failed read moved it.
        std::string rpos = lua.Eval("T.Rpos(p)");
        EXPECT_EQ(lua.Eval(c.read), "nil") << c.read << " on {" << c.bytes << "}";
        EXPECT_EQ(lua.Eval("T.Rpos(p)"), rpos) << c.read;
        lua.Run("T.Delete(p)");
    }
}

TEST(PacketReadTest, TheLongestTextReadsWork) {
    nettest::LuaState lua;
    // 8190 zero bytes.
    ASSERT_EQ(lua.Run("T = TQPacket p = T.New(1, 0) T.SetWPos(p, 8189) T.Write(p, T.UINT8, 0, 0)"), "");
    // ACHAR keeps zero bytes, so the string's length is the full 4096.
    EXPECT_EQ(lua.Eval("#T.Read(p, T.ACHAR, 4096)"), "4096");
    // WCHAR text ends at its first zero unit, which gives an empty string here, yet the read still
    // consumes all 4095 units, 8190 bytes.
    EXPECT_EQ(lua.Eval("(T.SetRPos(p, 0) or true) and T.Read(p, T.WCHAR, 4095) == '' and T.Rpos(p) == 8190"),
              "true");
    lua.Run("T.Delete(p)");
}

namespace {

// Builds a field list packet from Lua source and frames it.
std::string BuildAndFrame(nettest::LuaState& lua, const std::string& list, int64_t preset,
                          bool* built = nullptr) {
    // The list goes through a global so that it can be fetched onto the C stack, where
    // FillFromFieldList expects it at index -1.
    EXPECT_EQ(lua.Run("list = " + list), "");
    lua_getglobal(lua.L(), "list");
    CTQPacket packet;
    bool ok = FillFromFieldList(lua.L(), -1, 0x01020304, preset, packet);
    // The one remaining entry is the list itself.
    EXPECT_EQ(lua_gettop(lua.L()), 1) << "the builder leaves nothing behind";
    lua_settop(lua.L(), 0);
    if (built != nullptr)
        *built = ok;
    if (!ok)
        return "";
    // The caller owns this buffer and must release it. The hex text is made first, because the
    // read pointer leads into the buffer.
    sockline::Buffer* buffer = PacketToBuffer(packet);
    std::string framed = Hex(buffer->GetReadBufferPtr(0), static_cast<size_t>(buffer->GetUsed()));
    buffer->Release();
    return framed;
}

} // namespace

TEST(FieldListTest, BuildsTheFramedMessage) {
    // The preset puts that many zero bytes before the first field: a preset of 4 and one UINT8
    // give the length 5 and the payload 00 00 00 00 07. A negative preset counts as 0, so the last
    // row is 8 + 4 + 8 = 20 bytes, 14 in hex.
    struct Case {
        // Elements that cannot be used are skipped without failing the list: the bare 5, type
        // names that are unknown or in lowercase, a type that is not a string, and GAMECODE or
        // TIME without a table. A text without L counts as length 0 and leaves just its zero.
        const char* list;
        int64_t preset;
        const char* framed; // header (command 0x01020304, length) and payload
    } cases[] = {
        {"{{T='UINT8', V=7}}", 4, "04 03 02 01 05 00 00 00 00 00 00 00 07"},
        {"{}", 0, "04 03 02 01 00 00 00 00"},
        {"{{T='UINT8', V=1}, 5, {T='UINT16', V=2}}", 0, "04 03 02 01 03 00 00 00 01 02 00"},
        {"{{T='uint8', V=1}, {T='BYTE', V=1}, {V=3}, {T=7, V=1}}", 0, "04 03 02 01 00 00 00 00"},
        {"{{T='GAMECODE', V=5}, {T='TIME', V='x'}, {T='INT8', V=-1}}", 0, "04 03 02 01 01 00 00 00 FF"},
        {"{{T='ACHAR', L=2, V='abc'}, {T='WCHAR', L=1, V='z'}, {T='ACHAR', V='q'}}", 0,
         "04 03 02 01 08 00 00 00 61 62 00 7A 00 00 00 00"},
        {"{{T='GAMECODE', V={1, 2, 3, 4}}, {T='NUMBER', V=1}, {T='DOUBLE', V=2}}", -3,
         "04 03 02 01 14 00 00 00 04 00 03 00 02 00 01 00 00 00 80 3F 00 00 00 00 00 00 00 40"},
    };
    for (const auto& c : cases) {
        nettest::LuaState lua;
        EXPECT_EQ(BuildAndFrame(lua, c.list, c.preset), c.framed) << c.list;
    }
    nettest::LuaState lua;
    // Starts as true, so the false expected below can come only from the builder.
    bool built = true;
    BuildAndFrame(lua, "'x'", 0, &built);
    EXPECT_FALSE(built) << "a field list that is not a table builds nothing";
}

TEST(ReceivedMessageTest, BecomesAPacketPositionedAtItsStart) {
    // A message is 4 bytes of command, 4 bytes of payload length, then the payload, all low byte
    // first. The length must match exactly: a header saying 3 with 2 bytes behind it is refused,
    // and so is one saying 0 with 1 byte. Command and payload are not compared for refused rows.
    struct Case {
        std::vector<uint8_t> message;
        bool valid;
        uint32_t command;
        std::string payload;
    } cases[] = {
        {{7, 0, 0, 0, 0, 0, 0, 0}, true, 7, ""},
        {{0xFE, 0xFF, 0xFF, 0xFF, 2, 0, 0, 0, 0xAA, 0xBB}, true, 0xFFFFFFFE, "AA BB"},
        {{7, 0, 0, 0, 3, 0, 0, 0, 1, 2}, false, 0, ""}, // shorter than its header says
        {{7, 0, 0, 0, 0, 0, 0, 0, 1}, false, 0, ""},    // longer
        {{7, 0, 0}, false, 0, ""},                      // not even a header
    };
    for (const Case& c : cases) {
        sockline::Buffer* buffer =
            sockline::BufferAllocator::GetInstance()->Allocate(sockline::BUFFER_LEVEL_SMALL);
        buffer->AddData(c.message.data(), static_cast<int>(c.message.size()));
        // The caller owns the packet; a refused message gives null.
        std::unique_ptr<CTQPacket> packet(PacketFromMessage(*buffer));
        // The packet is read after this release, so it must hold its own copy of the payload.
        buffer->Release();
        ASSERT_EQ(packet != nullptr, c.valid) << Hex(c.message);
        if (!c.valid)
            continue;
        EXPECT_EQ(packet->GetCommand(), c.command);
        EXPECT_EQ(Hex(*packet), c.payload);
        EXPECT_EQ(packet->GetRPos(), 0u);
        // The write position is also at the start, not behind the payload, so a write would
        // overwrite the received bytes from the first one.
        EXPECT_EQ(packet->GetWPos(), 0u);
    }
}

// A handle is looked up among live packets instead of being used as an address, so stale or
// foreign numbers give null.
TEST(PacketRegistryTest, OnlyLivePacketsAnswerToTheirHandle) {
    auto* packet = new CTQPacket(3, "ab", 2);
    uintptr_t handle = packet->Handle();
    EXPECT_EQ(CTQPacket::FromHandle(handle), packet);
    {
        // A copy answers to its own handle and carries the same bytes; its end must not affect the
        // original.
        CTQPacket copy(*packet);
        EXPECT_EQ(CTQPacket::FromHandle(copy.Handle()), &copy);
        EXPECT_EQ(Hex(copy), "61 62");
    }
    delete packet;
    // No packet is created after the delete, so none can have taken over the old handle.
    EXPECT_EQ(CTQPacket::FromHandle(handle), nullptr);
    EXPECT_EQ(CTQPacket::FromHandle(0), nullptr);
    int notAPacket = 0;
    // The address of a live object that is not a packet must be refused as well.
    EXPECT_EQ(CTQPacket::FromHandle(reinterpret_cast<uintptr_t>(&notAPacket)), nullptr);
}
