#include "tessel/resources/LuaChunk.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include <lauxlib.h>
#include <lua.h>

#include "platform/Path.h"
#include "platform/Text.h"
#include "tessel/resources/TQHallFolder.h"

namespace tessel {
namespace {

// Header bytes: signature (4), version, format, endianness (1 = little), then
// the sizes of int, size_t, Instruction and lua_Number, and the integral flag.
constexpr size_t kHeaderSize = 12;
constexpr size_t kEndianOffset = 6;
constexpr size_t kIntOffset = 7;
constexpr size_t kSizeTOffset = 8;
constexpr size_t kInstructionOffset = 9;
constexpr size_t kNumberOffset = 10;

// Lua 5.1 constant tags inside a chunk.
constexpr unsigned char kTagNil = 0;
constexpr unsigned char kTagBoolean = 1;
constexpr unsigned char kTagNumber = 3;
constexpr unsigned char kTagString = 4;

// The smallest function in a 32-bit chunk: source length, two line numbers,
// four bytes and six counts.
constexpr size_t kLeastFunction = 4 + 8 + 4 + 6 * 4;

// Lua refuses deeper nesting of functions itself; stopping here keeps the
// rewriter's own recursion bounded.
constexpr int kMaxDepth = 200;

int CollectDump(lua_State*, const void* p, size_t size, void* out) {
    static_cast<std::string*>(out)->append(static_cast<const char*>(p), size);
    return 0;
}

// The header this Lua writes and accepts, taken from a dump of an empty chunk
// so it follows however the library was built.
const std::string& NativeHeader() {
    static const std::string header = [] {
        std::string dump;
        lua_State* L = luaL_newstate();
        if (L != nullptr) {
            if (luaL_loadbuffer(L, "", 0, "=header") == 0)
                lua_dump(L, CollectDump, &dump);
            lua_close(L);
        }
        return dump.substr(0, dump.size() < kHeaderSize ? 0 : kHeaderSize);
    }();
    return header;
}

// Rewrites the body of a chunk written with a 4-byte size_t into the native
// form. Every field keeps its width except string lengths. The rewriter stops
// at the first thing it cannot follow: a negative count or an unknown constant
// is copied and ends the output there; a field cut short, a string longer than
// the rest of the chunk or a count the rest cannot hold is left out. Lua then
// reads the same bytes up to the same point and refuses the chunk in its own
// words, and never sees a length or count that the chunk cannot back.
class Chunk32Rewriter {
public:
    Chunk32Rewriter(const unsigned char* data, size_t size, std::string& out)
        : m_data(data), m_size(size), m_numberSize(data[kNumberOffset]), m_out(out) {}

    void Run() {
        m_pos = kHeaderSize;
        if (Function(0))
            m_out.append(reinterpret_cast<const char*>(m_data + m_pos), m_size - m_pos);
    }

private:
    size_t Left() const { return m_size - m_pos; }

    // The little-endian 4-byte value at the current position (callers check
    // that four bytes are left).
    uint32_t Peek32() const {
        const unsigned char* p = m_data + m_pos;
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    }

    bool Copy(size_t n) {
        if (n > Left()) {
            Copy(Left());
            return false;
        }
        m_out.append(reinterpret_cast<const char*>(m_data + m_pos), n);
        m_pos += n;
        return true;
    }

    // Copies a 4-byte int; a negative one is copied and ends the rewrite.
    bool Int(int32_t& value) {
        if (Left() < 4)
            return Copy(4);
        value = static_cast<int32_t>(Peek32());
        Copy(4);
        return value >= 0;
    }

    bool Byte(unsigned char& value) {
        if (Left() < 1)
            return false;
        value = m_data[m_pos];
        return Copy(1);
    }

    // A 4-byte length becomes a native size_t; the bytes follow unchanged.
    bool String() {
        if (Left() < 4)
            return Copy(4);
        uint32_t length = Peek32();
        m_pos += 4;
        if (length > Left())
            return false; // the length itself is left out: Lua finds the chunk cut short
        size_t native = length;
        m_out.append(reinterpret_cast<const char*>(&native), sizeof native);
        return Copy(length);
    }

    // A count of items that each take at least `least` bytes in the chunk. A
    // count the rest of the chunk cannot hold is left out, so Lua finds the
    // chunk cut short there instead of first allocating room for that many.
    bool Count(int32_t& n, size_t least) {
        if (Left() >= 4) {
            uint32_t u = Peek32();
            if (static_cast<int32_t>(u) >= 0 && uint64_t(u) * least > Left() - 4)
                return false;
        }
        return Int(n);
    }

    bool Function(int depth) {
        if (depth > kMaxDepth)
            return false;
        int32_t n = 0;
        unsigned char byte = 0;
        if (!String()) // source
            return false;
        if (!Int(n) || !Int(n)) // line defined, last line defined
            return false;
        for (int i = 0; i < 4; ++i) // upvalues, parameters, vararg, stack size
            if (!Byte(byte))
                return false;
        if (!Count(n, 4) || !Copy(size_t(n) * 4)) // code
            return false;
        if (!Count(n, 1)) // constants
            return false;
        for (int32_t i = 0; i < n; ++i) {
            unsigned char tag = 0;
            if (!Byte(tag))
                return false;
            bool ok = true;
            switch (tag) {
            case kTagNil:
                break;
            case kTagBoolean:
                ok = Byte(byte);
                break;
            case kTagNumber:
                ok = Copy(m_numberSize);
                break;
            case kTagString:
                ok = String();
                break;
            default:
                return false;
            }
            if (!ok)
                return false;
        }
        if (!Count(n, kLeastFunction)) // nested functions
            return false;
        for (int32_t i = 0; i < n; ++i)
            if (!Function(depth + 1))
                return false;
        if (!Count(n, 4) || !Copy(size_t(n) * 4)) // line info
            return false;
        if (!Count(n, 12)) // local variables: name, first and last pc
            return false;
        for (int32_t i = 0; i < n; ++i) {
            int32_t pc = 0;
            if (!String() || !Int(pc) || !Int(pc))
                return false;
        }
        if (!Count(n, 4)) // upvalue names
            return false;
        for (int32_t i = 0; i < n; ++i)
            if (!String())
                return false;
        return true;
    }

    const unsigned char* m_data;
    size_t m_size;
    size_t m_pos = 0;
    size_t m_numberSize;
    std::string& m_out;
};

// A chunk whose header is the native one except for a 4-byte size_t. The
// rewriter reads little-endian 4-byte ints and instructions, so a native header
// of another shape never counts.
bool IsChunk32(const char* data, size_t size) {
    const std::string& native = NativeHeader();
    if (native.size() != kHeaderSize || size < kHeaderSize || native[kSizeTOffset] == 4 ||
        native[kEndianOffset] != 1 || native[kIntOffset] != 4 || native[kInstructionOffset] != 4)
        return false;
    for (size_t i = 0; i < kHeaderSize; ++i) {
        char expected = i == kSizeTOffset ? char(4) : native[i];
        if (data[i] != expected)
            return false;
    }
    return true;
}

} // namespace

int LoadLuaChunk(lua_State* L, const char* data, size_t size, const char* chunkName) {
    if (data == nullptr)
        size = 0;
    // A chunk of the hall folder is named by its file, so that errors and
    // tracebacks point at the source the author edits.
    std::string shown = CTQHallFolder::ChunkName(chunkName);
    if (chunkName != nullptr)
        chunkName = shown.c_str();
    if (data == nullptr || !IsChunk32(data, size))
        return luaL_loadbuffer(L, data != nullptr ? data : "", size, chunkName);
    std::string native = NativeHeader();
    native.reserve(size + size / 2);
    Chunk32Rewriter(reinterpret_cast<const unsigned char*>(data), size, native).Run();
    return luaL_loadbuffer(L, native.data(), native.size(), chunkName);
}

int LoadLuaChunkFile(lua_State* L, const char* name) {
    std::string shown = name != nullptr ? name : "";
    std::string path = CTQHallFolder::ResolveFile(platform::AnsiToWide(shown));
    errno = ENOENT;
    FILE* file = shown.empty() ? nullptr : std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        lua_pushfstring(L, "cannot open %s: %s", shown.c_str(), std::strerror(errno));
        return LUA_ERRFILE;
    }
    std::string bytes;
    char block[16384];
    size_t got = 0;
    while ((got = std::fread(block, 1, sizeof block, file)) > 0)
        bytes.append(block, got);
    bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        lua_pushfstring(L, "cannot read %s", shown.c_str());
        return LUA_ERRFILE;
    }

    // As luaL_loadfile: a first line starting with '#' is skipped; a source
    // chunk keeps a line in its place so that line numbers stay right.
    size_t start = 0;
    bool keepLine = false;
    if (!bytes.empty() && bytes[0] == '#') {
        size_t newline = bytes.find('\n');
        start = newline == std::string::npos ? bytes.size() : newline + 1;
        keepLine = start >= bytes.size() || bytes[start] != LUA_SIGNATURE[0];
        if (keepLine)
            start = newline == std::string::npos ? bytes.size() : newline;
    }
    std::string chunkName = "@" + shown;
    if (keepLine && start == bytes.size())
        return LoadLuaChunk(L, "\n", 1, chunkName.c_str());
    return LoadLuaChunk(L, bytes.data() + start, bytes.size() - start, chunkName.c_str());
}

} // namespace tessel
