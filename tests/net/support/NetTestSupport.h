#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <lua.hpp>
#include <string>
#include <vector>

#include "net/ByteBuffer.h"
#include "shell/ClientMessage.h"

namespace nettest {

// Bytes as "01 02 FF" text, the form the tables of cases are written in.
std::string Hex(const uint8_t* data, size_t size);
std::string Hex(const std::vector<uint8_t>& bytes);
inline std::string Hex(const CByteBuffer& buffer) {
    return Hex(buffer.Data(), buffer.Size());
}

// A Lua state with the standard libraries and the network tables.
class LuaState {
public:
    LuaState();
    ~LuaState();
    LuaState(const LuaState&) = delete;
    LuaState& operator=(const LuaState&) = delete;
    lua_State* L() const { return m_lua; }
    // Runs a chunk; the error text, or empty when it ran.
    std::string Run(const std::string& source);
    // Runs "return <expression>" and answers its value as text ("nil", "true", numbers, strings).
    std::string Eval(const std::string& expression);

private:
    lua_State* m_lua;
};

// Pops queue records of the application until one matches or the time runs out;
// every record popped is kept in `seen` (packets stay owned by the caller:
// DeletePackets frees them).
bool WaitForRecord(std::vector<ClientMessage>& seen, const std::function<bool(const ClientMessage&)>& match,
                   std::chrono::milliseconds limit = std::chrono::milliseconds(5000));
// Pops what is queued now, after a short settling pause.
void DrainFor(std::vector<ClientMessage>& seen, std::chrono::milliseconds pause);
void DeletePackets(std::vector<ClientMessage>& records);

// Waits until the condition holds (polling); false at the time limit.
bool Eventually(const std::function<bool()>& condition,
                std::chrono::milliseconds limit = std::chrono::milliseconds(5000));

bool IsConnectionEvent(const ClientMessage& m, int type, int state);

} // namespace nettest
