/*
 * Checks CTQPlayer from the outside: a record is filled from a raw byte block or changed one field
 * at a time, then pushed to Lua, and the values are compared as the text Lua gives back. Both
 * tests read through Field, which builds a new Lua state on every call, so no case sees a global
 * left by another. The first test pins the byte offsets of the block, the second the keys that may
 * be written and how text is narrowed to a field's width.
 */
#include <gtest/gtest.h>

#include <lua.hpp>
#include <string>

#include "host/TQPlayer.h"
#include "net/support/NetTestSupport.h"

namespace {

// A player record pushed to Lua as the global "me".
std::string Field(CTQPlayer& player, const char* expression) {
    nettest::LuaState lua;
    // ToLua has to leave the record on top of the stack, because lua_setglobal pops that value to
    // name it.
    EXPECT_TRUE(player.ToLua(lua.L()));
    lua_setglobal(lua.L(), "me");
    return lua.Eval(expression);
}

} // namespace

TEST(PlayerTest, TheLoginBlockReadsBackUnderEveryKey) {
    uint8_t block[CTQPlayer::kSize] = {};
    // Stores the low byte first, one byte at a time, so fields may sit at odd offsets such as 7:
    // 123456 (0x1E240) becomes 40 E2 01 00.
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            block[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    // Writes UTF-16 with the low byte first and no terminator; the zeroed block supplies the end
    // of the text.
    auto putText = [&](size_t at, const std::u16string& text) {
        for (size_t i = 0; i < text.size(); ++i) {
            block[at + 2 * i] = static_cast<uint8_t>(text[i]);
            block[at + 2 * i + 1] = static_cast<uint8_t>(text[i] >> 8);
        }
    };
    put32(0, 123456);
    block[4] = 1;
    block[6] = 250;
    // Money is signed, so all bits set reads back as -1.
    put32(7, 0xFFFFFFFF);
    putText(41, u"\u5F20\u4E09"); // the nickname in Chinese: GBK in Lua
    putText(123, u"CODE-0001");
    put32(197, 77);
    block[201] = 0xC8; // head -56
    block[226] = 9;
    // A text that fills its whole field with no terminator stops at the field's end.
    putText(67, u"ABCDEFG");
    CTQPlayer player;
    player.Fill(block, sizeof(block));
    EXPECT_EQ(player.UserId(), 123456);
    EXPECT_EQ(player.CodeId(), u"CODE-0001");
    // Eval puts strings in quotes, hence the escaped quotes in the expected text. The last row
    // counts the keys, so one added or lost fails even if no row names it.
    struct Case {
        const char* expression;
        const char* value;
    } cases[] = {
        {"me.ACCID", "123456"},
        {"me.Sex", "1"},
        {"me.Level", "250"},
        {"me.Money", "-1"},
        {"me.NickName", "\"\xD5\xC5\xC8\xFD\""},
        {"me.CodeID", "\"CODE-0001\""},
        {"me.BCondition", "77"},
        {"me.Condition", "nil"},
        {"me.Head", "-56"},
        {"me.Show", "9"},
        {"me.District", "\"ABCDEFG\""},
        {"me.Description", "\"\""},
        {"(function() local n = 0 for _ in pairs(me) do n = n + 1 end return n end)()", "25"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Field(player, c.expression), c.value) << c.expression;
    EXPECT_FALSE(player.ToLua(nullptr));
}

TEST(PlayerTest, SetFieldFollowsTheWriteKeysAndWidths) {
    // Numbers keep only the low bits of a narrow field: 300 - 256 = 44 for Level, 200 - 256 = -56
    // for the signed Head. Description keeps 20 of the 25 letters given.
    struct Case {
        const char16_t* key;
        const char16_t* value;
        bool accepted;
        const char* expression;
        const char* expected;
    } cases[] = {
        {u"BCondition", u"5", false, "me.BCondition", "0"},
        {u"Condition", u"5", true, "me.BCondition", "5"},
        {u"Head", u"200", true, "me.Head", "-56"},
        {u"Level", u"300", true, "me.Level", "44"},
        {u"Money", u"  -42abc", true, "me.Money", "-42"},
        {u"Money", u"abc", true, "me.Money", "0"},
        {u"Money", u"99999999999999999999", true, "me.Money", "2147483647"}, // out of range: the limit
        {u"Charm", u"-99999999999999999999", true, "me.Charm", "-2147483648"},
        {u"Sex", u"-1", true, "me.Sex", "255"},
        {u"NickName", u"X", false, "me.NickName", "\"\""},
        {u"ACCID", u"5", false, "me.ACCID", "0"},
        {u"level", u"5", false, "me.Level", "0"}, // keys are case-sensitive
        {u"Description", u"abcdefghijklmnopqrstuvwxy", true, "me.Description", "\"abcdefghijklmnopqrst\""},
        {u"Description", u"", true, "me.Description", "\"\""},
    };
    for (const Case& c : cases) {
        // A new record per row means a refused key must show the untouched zero or empty value.
        CTQPlayer player;
        EXPECT_EQ(player.SetField(c.key, c.value), c.accepted);
        EXPECT_EQ(Field(player, c.expression), c.expected) << c.expression;
    }
    CTQPlayer player;
    EXPECT_FALSE(player.SetField(nullptr, u"1"));
    // A shorter description after a longer one leaves nothing of the old behind.
    player.SetField(u"Description", u"long description");
    player.SetField(u"Description", u"ab");
    EXPECT_EQ(Field(player, "me.Description"), "\"ab\"");
}
