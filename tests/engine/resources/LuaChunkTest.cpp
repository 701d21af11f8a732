/*
 * Loads Lua chunks through tessel::LoadLuaChunk and LoadLuaChunkFile and checks them against the
 * linked Lua library. Chunks are built as raw bytes with a chosen size_t width, loaded through the
 * fixture, then dumped, run or judged by their error message. Tests have a lua_State of their own,
 * and a load leaves a function or a message on top of its stack, where the helpers read it. The
 * comparisons by dump rest on the first test, which shows that writer and Lua agree byte for byte.
 */
#include <gtest/gtest.h>

#include <lauxlib.h>
#include <lua.h>

#include <string>

#include "ChunkWriter.h"
#include "platform/Os.h"
#include "support/TempDir.h"
#include "tessel/resources/LuaChunk.h"

namespace {

using chunkwriter::Constant;
using chunkwriter::Function;

// Gives v as four bytes, lowest first, as the 32-bit chunk fields are stored: Word(0x1000) is 00
// 10 00 00.
std::string Word(uint32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i)
        s[i] = static_cast<char>(v >> (8 * i));
    return s;
}

// lua_dump hands the chunk over in pieces, so each call appends; returning 0 tells Lua to go on.
int Collect(lua_State*, const void* p, size_t size, void* out) {
    static_cast<std::string*>(out)->append(static_cast<const char*>(p), size);
    return 0;
}

class LuaChunk : public ::testing::Test {
protected:
    void SetUp() override { L = luaL_newstate(); }
    void TearDown() override { lua_close(L); }

    // Clears the stack first, so index -1 belongs to this call. The '=' in the name makes Lua use
    // the rest as it stands, which is why messages begin with "test:".
    int Load(const std::string& bytes, const char* name = "=test") {
        lua_settop(L, 0);
        return tessel::LoadLuaChunk(L, bytes.data(), bytes.size(), name);
    }
    std::string Message() { return lua_isstring(L, -1) ? lua_tostring(L, -1) : "(no message)"; }
    // Needs a Lua function on top and leaves it there, so a test can dump a chunk and still run
    // it.
    std::string DumpTop() {
        std::string dump;
        lua_dump(L, Collect, &dump);
        return dump;
    }
    // lua_isstring is also true for numbers, so 42.5 comes back as "42.5"; other types give their
    // type name, such as "nil".
    std::string Global(const char* name) {
        lua_getglobal(L, name);
        std::string text = lua_isstring(L, -1) ? lua_tostring(L, -1) : lua_typename(L, lua_type(L, -1));
        lua_pop(L, 1);
        return text;
    }

    lua_State* L = nullptr;
};

TEST_F(LuaChunk, TheTestWriterMatchesThisLuaForTheNativeWidth) {
    // Guards the tests below: the 8-byte form written by hand is exactly what this
    // Lua loads and dumps back.
    std::string native = chunkwriter::Write(chunkwriter::SampleProgram(), sizeof(size_t));
    ASSERT_EQ(luaL_loadbuffer(L, native.data(), native.size(), "=native"), 0) << Message();
    EXPECT_EQ(DumpTop(), native);
}

TEST_F(LuaChunk, A32BitChunkIsRewrittenToTheNativeFormAndRuns) {
    Function program = chunkwriter::SampleProgram();
    std::string chunk32 = chunkwriter::Write(program, 4);
    // Lua compares the size_t width in the header with its own, so a host with 8-byte size_t
    // refuses the 4-byte form unless it is rewritten.
    ASSERT_NE(luaL_loadbuffer(L, chunk32.data(), chunk32.size(), "=plain"), 0) << "Lua alone must refuse it";
    lua_settop(L, 0);

    ASSERT_EQ(Load(chunk32), 0) << Message();
    // Every field, debug information included, arrives intact.
    EXPECT_EQ(DumpTop(), chunkwriter::Write(program, sizeof(size_t)));
    ASSERT_EQ(lua_pcall(L, 0, 0, 0), 0) << Message();
    EXPECT_EQ(Global("name"), "hello");
    EXPECT_EQ(Global("num"), "42.5");
    lua_getglobal(L, "flag");
    EXPECT_TRUE(lua_isboolean(L, -1) && lua_toboolean(L, -1));
    lua_getglobal(L, "getter");
    ASSERT_EQ(lua_pcall(L, 0, 2, 0), 0) << Message();
    EXPECT_STREQ(lua_tostring(L, -2), "upvalue text");
    EXPECT_EQ(lua_tonumber(L, -1), 7);
}

TEST_F(LuaChunk, LongStringsAndEmptyStringsKeepTheirBytes) {
    Function f;
    f.source = std::string(70000, 'S');
    f.vararg = 2;
    // 7 is odd, so i * 7 runs through all 256 byte values, zeros included; the result must be
    // compared by length, not as a C string.
    std::string big(100000, '\0');
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 7);
    // Constants go in pairs of value and name: LOADK puts constant 0 into register 0, SETGLOBAL
    // stores it under the name in constant 1, then the same with 2 and 3.
    f.code = {chunkwriter::ABx(chunkwriter::LOADK, 0, 0), chunkwriter::ABx(chunkwriter::SETGLOBAL, 0, 1),
              chunkwriter::ABx(chunkwriter::LOADK, 0, 2), chunkwriter::ABx(chunkwriter::SETGLOBAL, 0, 3),
              chunkwriter::ABC(chunkwriter::RETURN, 0, 1, 0)};
    f.constants = {Constant::MakeString(big), Constant::MakeString("big"), Constant::MakeString(""),
                   Constant::MakeString("empty")};
    ASSERT_EQ(Load(chunkwriter::Write(f, 4)), 0) << Message();
    ASSERT_EQ(lua_pcall(L, 0, 0, 0), 0) << Message();
    lua_getglobal(L, "big");
    size_t length = 0;
    const char* text = lua_tolstring(L, -1, &length);
    EXPECT_EQ(std::string(text, length), big);
    EXPECT_EQ(Global("empty"), "");
}

TEST_F(LuaChunk, SourceTextAndNativeChunksPassUnchanged) {
    ASSERT_EQ(Load("x = 1 + 2"), 0) << Message();
    ASSERT_EQ(lua_pcall(L, 0, 0, 0), 0);
    EXPECT_EQ(Global("x"), "3");

    ASSERT_EQ(luaL_loadstring(L, "y = 'native'"), 0);
    std::string native = DumpTop();
    ASSERT_EQ(Load(native), 0) << Message();
    ASSERT_EQ(lua_pcall(L, 0, 0, 0), 0);
    EXPECT_EQ(Global("y"), "native");

    EXPECT_EQ(Load("x = = 1"), LUA_ERRSYNTAX);
    EXPECT_EQ(tessel::LoadLuaChunk(L, nullptr, 5, "=null"), 0) << "no data is an empty chunk";
}

TEST_F(LuaChunk, EveryCutOfA32BitChunkIsRefusedAsCutShort) {
    std::string chunk32 = chunkwriter::Write(chunkwriter::SampleProgram(), 4);
    // Starts at 1, since no bytes at all is an empty chunk, not a cut one.
    for (size_t cut = 1; cut < chunk32.size(); ++cut) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        EXPECT_EQ(Load(chunk32.substr(0, cut)), LUA_ERRSYNTAX);
        EXPECT_EQ(Message(), "test: unexpected end in precompiled chunk");
    }
}

TEST_F(LuaChunk, LyingChunksAreRefusedAsLuaRefusesThem) {
    Function program = chunkwriter::SampleProgram();
    std::string good = chunkwriter::Write(program, 4);
    auto patched = [&](size_t at, std::string bytes) {
        std::string chunk = good;
        chunk.replace(at, bytes.size(), bytes);
        return chunk;
    };
    // Offsets in the 32-bit form: header 12, source length 4 + "@sample.lua\0" 12,
    // two line numbers 8, four bytes, then the code count.
    const size_t sourceLength = 12, codeCount = 12 + 4 + 12 + 8 + 4;
    // codeCount is 40; 11 instructions of 4 bytes and the constant count follow it, so the first
    // constant's type byte lies at 40 + 4 + 44 + 4 = 92.
    const size_t firstConstant = codeCount + 4 + 11 * 4 + 4;
    struct Case {
        const char* what;
        std::string chunk;
        const char* message;
    } cases[] = {
        {"int of 8 bytes", patched(7, "\x08"), "test: bad header in precompiled chunk"},
        {"big-endian", patched(6, std::string(1, '\0')), "test: bad header in precompiled chunk"},
        {"version 5.0", patched(4, "\x50"), "test: bad header in precompiled chunk"},
        {"size_t of 2 bytes", patched(8, "\x02"), "test: bad header in precompiled chunk"},
        {"4-byte numbers", patched(10, "\x04"), "test: bad header in precompiled chunk"},
        {"source longer than the chunk", patched(sourceLength, Word(0xFFFFFFFFu)),
         "test: unexpected end in precompiled chunk"},
        {"source just past the end", patched(sourceLength, Word(0x1000)),
         "test: unexpected end in precompiled chunk"},
        {"negative code count", patched(codeCount, Word(0xFFFFFFFEu)),
         "test: bad integer in precompiled chunk"},
        // Cut short before Lua would make room for two billion instructions.
        {"huge code count", patched(codeCount, Word(0x7FFFFFFFu)),
         "test: unexpected end in precompiled chunk"},
        {"huge constant count", patched(firstConstant - 4, Word(0x40000000u)),
         "test: unexpected end in precompiled chunk"},
        {"unknown constant", patched(firstConstant, "\x09"), "test: bad constant in precompiled chunk"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Load(c.chunk), LUA_ERRSYNTAX);
        EXPECT_EQ(Message(), c.message);
    }
}

TEST_F(LuaChunk, DeeplyNestedFunctionsAreRefusedWithoutExhaustingTheStack) {
    // Each level is a function holding the next one; far deeper than Lua allows.
    std::string chunk = chunkwriter::Header(4);
    const int depth = 100000;
    std::string level;
    // One level is 32 bytes, so the chunk comes to about 3.2 million bytes. The explicit lengths
    // are needed because the literals contain zero bytes.
    level +=
        std::string(4, '\0') + std::string(8, '\0') + std::string("\0\0\0\x02", 4); // source, lines, bytes
    level += std::string("\x01\0\0\0", 4) + std::string("\x1e\x00\x80\x00", 4);     // code: RETURN 0 1
    level += std::string(4, '\0') + std::string("\x01\0\0\0", 4); // no constants, 1 function
    for (int i = 0; i < depth; ++i)
        chunk += level;
    EXPECT_EQ(Load(chunk), LUA_ERRSYNTAX);
    // No level is ever completed, so either the depth limit or the missing end may be reported;
    // only the wording common to both is checked.
    EXPECT_NE(Message().find("precompiled chunk"), std::string::npos) << Message();
}

TEST_F(LuaChunk, FilesAreFoundByTheSystemsNamesAndSkipAFirstHashLine) {
    testsupport::TempDir dir;
    platform::SetProgramDirectory(dir.Path());
    dir.Write("Data/Chunk32.luac", chunkwriter::Write(chunkwriter::SampleProgram(), 4));
    dir.Write("data/script.lua", "#!/usr/bin/lua\nlocal x = nil\nx()\n");
    // With no line break the skipped line is the whole file, which leaves an empty chunk that
    // loads.
    dir.Write("data/nonewline.lua", "#only a comment");

    ASSERT_EQ(tessel::LoadLuaChunkFile(L, "DATA\\chunk32.LUAC"), 0) << Message();
    ASSERT_EQ(lua_pcall(L, 0, 0, 0), 0) << Message();
    EXPECT_EQ(Global("name"), "hello");

    ASSERT_EQ(tessel::LoadLuaChunkFile(L, "data\\script.lua"), 0) << Message();
    ASSERT_NE(lua_pcall(L, 0, 0, 0), 0);
    EXPECT_EQ(Message(), "data\\script.lua:3: attempt to call local 'x' (a nil value)")
        << "the skipped line still counts";

    EXPECT_EQ(tessel::LoadLuaChunkFile(L, "data\\nonewline.lua"), 0) << Message();
    EXPECT_EQ(tessel::LoadLuaChunkFile(L, "data\\missing.lua"), LUA_ERRFILE);
    EXPECT_NE(Message().find("cannot open data\\missing.lua"), std::string::npos) << Message();
    // luaL_loadfile would read standard input for a null name; here it is a file error.
    EXPECT_EQ(tessel::LoadLuaChunkFile(L, nullptr), LUA_ERRFILE);
    platform::SetProgramDirectory("");
}

} // namespace
