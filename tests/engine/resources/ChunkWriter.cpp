/*
 * Serialises a Function description into the bytes of a Lua 5.1 binary chunk. Write starts the
 * buffer with the header and then appends the main function, which recurses into its nested
 * functions. The same size_t width goes into the header and into each string length, and a loader
 * relies on the two agreeing. SampleProgram only builds a description and must be passed to Write
 * to become bytes.
 */
#include "ChunkWriter.h"

#include <cstring>

namespace chunkwriter {
namespace {

class Out {
public:
    explicit Out(uint8_t sizeTWidth) : m_width(sizeTWidth) {}

    void Byte(uint8_t b) { m_bytes.push_back(static_cast<char>(b)); }
    void U32(uint32_t v) {
        for (int i = 0; i < 4; ++i)
            Byte(static_cast<uint8_t>(v >> (8 * i)));
    }
    void Int(int32_t v) { U32(static_cast<uint32_t>(v)); }
    // Low byte first, as many bytes as the chunk's size_t has. With width 4 the upper half of the
    // value is dropped; the width must not exceed 8, or the shift would reach the full 64 bits.
    void Size(uint64_t v) {
        for (int i = 0; i < m_width; ++i)
            Byte(static_cast<uint8_t>(v >> (8 * i)));
    }
    void Number(double d) {
        char raw[8];
        // Copies the host's own byte order, so the result matches the little-endian header only on
        // a little-endian host.
        std::memcpy(raw, &d, 8);
        m_bytes.append(raw, 8);
    }
    // Strings carry their terminating zero; the null string is length 0.
    void String(const std::optional<std::string>& s) {
        if (!s) {
            Size(0);
            return;
        }
        // The length counts the terminator: "up" is written as 3, 'u', 'p', 0. An empty string
        // therefore has length 1 and stays distinct from the null string.
        Size(s->size() + 1);
        m_bytes.append(*s);
        Byte(0);
    }

    // The field order is fixed by the format, which has no field tags, so moving one write shifts
    // everything a loader reads after it. Each list is preceded by its count.
    void Function(const chunkwriter::Function& f) {
        String(f.source);
        Int(f.lineDefined);
        Int(f.lastLineDefined);
        Byte(f.upvalueCount);
        Byte(f.paramCount);
        Byte(f.vararg);
        Byte(f.maxStack);
        Int(static_cast<int32_t>(f.code.size()));
        for (uint32_t i : f.code)
            U32(i);
        Int(static_cast<int32_t>(f.constants.size()));
        for (const Constant& k : f.constants) {
            // The leading byte is Lua's own type number, not the Kind enumerator: a number is
            // tagged 3 although Kind::Number is 2.
            switch (k.kind) {
            case Constant::Nil:
                Byte(0);
                break;
            case Constant::Boolean:
                Byte(1);
                Byte(k.boolean ? 1 : 0);
                break;
            case Constant::Number:
                Byte(3);
                Number(k.number);
                break;
            case Constant::String:
                Byte(4);
                String(k.text);
                break;
            }
        }
        Int(static_cast<int32_t>(f.functions.size()));
        for (const auto& nested : f.functions)
            Function(nested);
        Int(static_cast<int32_t>(f.lineInfo.size()));
        for (int32_t line : f.lineInfo)
            Int(line);
        Int(static_cast<int32_t>(f.locals.size()));
        for (const LocalVar& local : f.locals) {
            String(local.name);
            Int(local.startPc);
            Int(local.endPc);
        }
        Int(static_cast<int32_t>(f.upvalueNames.size()));
        for (const std::string& name : f.upvalueNames)
            String(name);
    }

    std::string m_bytes;

private:
    uint8_t m_width;
};

} // namespace

// The explicit lengths keep the zero bytes inside the literals, where a plain conversion would
// stop; 8 + 1 + 3 gives 12 bytes.
std::string Header(uint8_t sizeTWidth) {
    // Signature, version 5.1, official format, little-endian, then the sizes of
    // int, size_t, Instruction and lua_Number, and "numbers are not integral".
    return std::string("\x1bLua\x51\x00\x01\x04", 8) + static_cast<char>(sizeTWidth) +
           std::string("\x04\x08\x00", 3);
}

std::string Write(const Function& main, uint8_t sizeTWidth) {
    Out out(sizeTWidth);
    // This assignment replaces the buffer, so it has to come before the function is appended.
    out.m_bytes = Header(sizeTWidth);
    out.Function(main);
    return out.m_bytes;
}

Function SampleProgram() {
    Function getter;
    getter.lineDefined = 5;
    getter.lastLineDefined = 5;
    getter.upvalueCount = 1;
    // RETURN's B is the number of values plus one: 3 returns R0 and R1, 1 returns nothing.
    getter.code = {
        ABC(GETUPVAL, 0, 0, 0), // R0 = up
        ABx(LOADK, 1, 0),       // R1 = 7
        ABC(RETURN, 0, 3, 0),   // return R0, R1
        ABC(RETURN, 0, 1, 0),
    };
    getter.constants = {Constant::MakeNumber(7)};
    getter.lineInfo = {5, 5, 5, 5};
    getter.upvalueNames = {"up"};

    Function main;
    main.source = "@sample.lua";
    main.vararg = 2;
    // The second operand of LOADK and SETGLOBAL indexes the constants below, so reordering them
    // changes the program. CLOSURE must be followed by one pseudo-instruction per upvalue of the
    // new function, here the single MOVE.
    main.code = {
        ABx(LOADK, 0, 0),                             // local up = "upvalue text"
        ABx(LOADK, 1, 1),                             // name = "hello"
        ABx(SETGLOBAL, 1, 2), ABC(LOADBOOL, 1, 1, 0), // flag = true
        ABx(SETGLOBAL, 1, 3), ABx(LOADK, 1, 4),       // num = 42.5
        ABx(SETGLOBAL, 1, 5), ABx(CLOSURE, 1, 0),     // getter = function() return up, 7 end
        ABC(MOVE, 0, 0, 0),                           //   its upvalue is the local in R0
        ABx(SETGLOBAL, 1, 6), ABC(RETURN, 0, 1, 0),
    };
    // The last two, nil and false, are used by no instruction; they are there so that their tags
    // get written.
    main.constants = {
        Constant::MakeString("upvalue text"), Constant::MakeString("hello"), Constant::MakeString("name"),
        Constant::MakeString("flag"),         Constant::MakeNumber(42.5),    Constant::MakeString("num"),
        Constant::MakeString("getter"),       Constant::MakeNil(),           Constant::MakeBool(false),
    };
    main.functions = {getter};
    // One line number per instruction, 11 for 11; the local's range 1 to 11 starts after the LOADK
    // that fills R0.
    main.lineInfo = {1, 2, 2, 3, 3, 4, 4, 5, 5, 5, 6};
    main.locals = {{"up", 1, 11}};
    return main;
}

} // namespace chunkwriter
