#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Writes Lua 5.1 compiled chunks from a description of their functions, with
// size_t of either 4 bytes (the original platform's 32-bit compiler) or 8 (this
// build). Little-endian, 4-byte int and instruction, 8-byte numbers.
namespace chunkwriter {

// Lua 5.1 opcodes used by the tests.
enum Op : uint32_t {
    MOVE = 0,
    LOADK = 1,
    LOADBOOL = 2,
    GETUPVAL = 4,
    SETGLOBAL = 7,
    CALL = 28,
    RETURN = 30,
    CLOSURE = 36,
};

inline uint32_t ABC(Op op, uint32_t a, uint32_t b, uint32_t c) {
    return op | a << 6 | c << 14 | b << 23;
}
inline uint32_t ABx(Op op, uint32_t a, uint32_t bx) {
    return op | a << 6 | bx << 14;
}

struct Constant {
    enum Kind { Nil, Boolean, Number, String } kind = Nil;
    bool boolean = false;
    double number = 0;
    std::string text;

    static Constant MakeNil() { return {}; }
    static Constant MakeBool(bool b) { return {Boolean, b, 0, {}}; }
    static Constant MakeNumber(double n) { return {Number, false, n, {}}; }
    static Constant MakeString(std::string s) { return {String, false, 0, std::move(s)}; }
};

struct LocalVar {
    std::string name;
    int32_t startPc = 0;
    int32_t endPc = 0;
};

struct Function {
    std::optional<std::string> source; // none: written as the null string
    int32_t lineDefined = 0;
    int32_t lastLineDefined = 0;
    uint8_t upvalueCount = 0;
    uint8_t paramCount = 0;
    uint8_t vararg = 0;
    uint8_t maxStack = 2;
    std::vector<uint32_t> code;
    std::vector<Constant> constants;
    std::vector<Function> functions;
    std::vector<int32_t> lineInfo;
    std::vector<LocalVar> locals;
    std::vector<std::string> upvalueNames;
};

// The 12-byte header for the given size_t width.
std::string Header(uint8_t sizeTWidth);
// A whole chunk: header and main function.
std::string Write(const Function& main, uint8_t sizeTWidth);

// A small program that exercises every part of the format: a local captured as
// an upvalue, string, number, boolean and nil constants, a nested function, line
// information, local variable and upvalue names. Running it sets the globals
// name = "hello", flag = true, num = 42.5 and getter, a function returning
// "upvalue text", 7.
Function SampleProgram();

} // namespace chunkwriter
