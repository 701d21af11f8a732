// Typed packet reads: any sequence of reads of any type, length and position
// over any payload stays inside the packet and leaves the Lua stack balanced.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <lua.hpp>

#include "net/PacketFields.h"

namespace {

lua_State* State() {
    static lua_State* L = [] {
        lua_State* state = luaL_newstate();
        luaL_openlibs(state);
        return state;
    }();
    return L;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    // The first byte is the number of reads; each read takes 4 bytes (type,
    // length low and high, position hint); the rest is the payload.
    size_t reads = data[0] % 32;
    size_t script = 1 + 4 * reads;
    if (size < script)
        return 0;
    CTQPacket packet(1, data + script, static_cast<uint32_t>(size - script));
    lua_State* L = State();
    for (size_t i = 0; i < reads; ++i) {
        const uint8_t* op = data + 1 + 4 * i;
        int type = op[0] % 14 - 1; // includes -1 and 12, outside the table
        int64_t n = static_cast<int64_t>(op[1] | op[2] << 8) - 16;
        if (op[3] >= 0xF0)
            packet.SetRPos(op[3] == 0xFF ? 0xFFFFFFF0u : static_cast<uint32_t>(op[3] - 0xF0) * 3);
        uint32_t before = packet.GetRPos();
        int top = lua_gettop(L);
        bool known = ReadPacketField(L, packet, type, n);
        if (lua_gettop(L) != top + (known ? 1 : 0))
            std::abort();
        if (lua_isnil(L, -1) && known && packet.GetRPos() != before)
            std::abort();
        if (packet.GetRPos() != before && packet.GetRPos() > packet.Size())
            std::abort();
        lua_settop(L, top);
    }
    return 0;
}
