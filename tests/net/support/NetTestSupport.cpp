/*
 * Helpers shared by the network tests: bytes as hex text, a Lua state that hands results back as
 * strings, and waits that poll until something happens or a time limit passes. Records popped from
 * the application's queue are appended to the caller's vector, so several waits in a row build one
 * history, and DeletePackets releases the packets at the end.
 */
#include "net/support/NetTestSupport.h"

#include <cstdio>
#include <thread>

#include "net/NetLuaApi.h"
#include "shell/TQApp.h"

namespace nettest {

std::string Hex(const uint8_t* data, size_t size) {
    std::string out;
    // Room for a space, two digits and the terminator.
    char digits[4];
    for (size_t i = 0; i < size; ++i) {
        std::snprintf(digits, sizeof(digits), i == 0 ? "%02X" : " %02X", data[i]);
        out += digits;
    }
    return out;
}

std::string Hex(const std::vector<uint8_t>& bytes) {
    return Hex(bytes.data(), bytes.size());
}

LuaState::LuaState() : m_lua(luaL_newstate()) {
    // Eval relies on type, tostring and string.format from these libraries.
    luaL_openlibs(m_lua);
    RegisterNetworkLuaApi(m_lua);
}

LuaState::~LuaState() {
    lua_close(m_lua);
}

std::string LuaState::Run(const std::string& source) {
    if (luaL_dostring(m_lua, source.c_str()) != 0) {
        // lua_tostring gives null for an error value that is neither string nor number. The text
        // is copied before the stack is cleared, since Lua may then collect it.
        std::string error = lua_tostring(m_lua, -1) != nullptr ? lua_tostring(m_lua, -1) : "error";
        lua_settop(m_lua, 0);
        return error;
    }
    lua_settop(m_lua, 0);
    return "";
}

std::string LuaState::Eval(const std::string& expression) {
    // The local evaluates the expression once and keeps its first value. Quoting tells the string
    // "5" from the number 5.
    std::string source =
        "local v = " + expression +
        "\nif type(v) == 'string' then return string.format('%q', v) end\nreturn tostring(v)";
    if (luaL_dostring(m_lua, source.c_str()) != 0) {
        std::string error = std::string("error: ") + lua_tostring(m_lua, -1);
        lua_settop(m_lua, 0);
        return error;
    }
    std::string value = lua_tostring(m_lua, -1);
    lua_settop(m_lua, 0);
    return value;
}

bool WaitForRecord(std::vector<ClientMessage>& seen, const std::function<bool(const ClientMessage&)>& match,
                   std::chrono::milliseconds limit) {
    auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        ClientMessage record;
        // Returns at the first match and leaves later records queued for the next wait. The queue
        // is emptied before the clock is read, so even a zero limit looks at what is already
        // there.
        while (CTQApp::Instance()->Queue().Pop(record)) {
            seen.push_back(record);
            if (match(record))
                return true;
        }
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

void DrainFor(std::vector<ClientMessage>& seen, std::chrono::milliseconds pause) {
    std::this_thread::sleep_for(pause);
    ClientMessage record;
    while (CTQApp::Instance()->Queue().Pop(record))
        seen.push_back(record);
}

void DeletePackets(std::vector<ClientMessage>& records) {
    // Only packet records carry something to free; emptying the list afterwards makes a second
    // call harmless.
    for (ClientMessage& m : records)
        if (m.kind == kPacketMessage) {
            delete m.packet.packet;
            m.packet.packet = nullptr;
        }
    records.clear();
}

bool Eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    auto end = std::chrono::steady_clock::now() + limit;
    // The condition is tested before the clock, so one that already holds succeeds even with a
    // zero limit.
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

bool IsConnectionEvent(const ClientMessage& m, int type, int state) {
    // The kind is tested first, because the system fields mean something only in a system record.
    return m.kind == kSystemMessage && m.system.param1 == 0 && m.system.code == kSysConnection &&
           m.system.param2 == type && m.system.param3 == state;
}

} // namespace nettest
