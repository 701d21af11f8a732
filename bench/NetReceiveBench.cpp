// Messages per second through the whole receive path: a burst of small packets
// from the development server on loopback, cut and queued by the client's hall
// connection on its socket thread, then drained on this (the main) thread and
// handed one by one to a Lua handler that reads two fields of each, as the
// script window hands packets to l_GameWnd:lf_PacketMessage. The main loop of
// the application is not used: the drain and the call are made here the way it
// makes them.
#include <benchmark/benchmark.h>

#include <chrono>
#include <lua.hpp>
#include <thread>

#include "DevServer.h"
#include "host/TQPlayer.h"
#include "net/AppNetBridge.h"
#include "net/ByteBuffer.h"
#include "net/NetLuaApi.h"
#include "net/WBNet.h"
#include "shell/TQApp.h"

namespace {

constexpr uint32_t kBurst = 200000;

const char* kScript = R"(
l_GameWnd = {count = 0, sum = 0}
function l_GameWnd:lf_PacketMessage(command, packet)
    local sequence = TQPacket.Read(packet, TQPacket.UINT32, 0)
    local kind = TQPacket.Read(packet, TQPacket.UINT32, 0)
    self.count = self.count + 1
    self.sum = self.sum + sequence + kind
    return true
end
)";

// The script window's call: find the callback on l_GameWnd, pass the table as
// self, the command and the packet handle, and take a boolean back.
bool CallPacketHandler(lua_State* L, const CTQPacket& packet) {
    int top = lua_gettop(L);
    lua_getglobal(L, "l_GameWnd");
    lua_getfield(L, -1, "lf_PacketMessage");
    lua_pushvalue(L, -2);
    lua_remove(L, -3);
    lua_pushnumber(L, static_cast<lua_Number>(packet.GetCommand()));
    lua_pushnumber(L, static_cast<lua_Number>(packet.Handle()));
    bool handled = lua_pcall(L, 3, 1, 0) == 0 && lua_toboolean(L, -1) != 0;
    lua_settop(L, top);
    return handled;
}

void BM_ReceivePath(benchmark::State& state) {
    devserver::Options options;
    options.hallPort = 0;
    options.burstCount = kBurst;
    options.burstSize = 16;
    devserver::DevServer server(options, nullptr);
    if (!server.Start()) {
        state.SkipWithError("the development server cannot listen");
        return;
    }
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    RegisterNetworkLuaApi(L);
    luaL_dostring(L, kScript);
    MessageQueue& queue = CTQApp::Instance()->Queue();
    uint64_t delivered = 0;
    for (auto _ : state) {
        // Each round is one connection receiving one whole burst.
        if (CWBClientNet::Instance()->Connect("127.0.0.1", server.Port(devserver::kHall)) == 0) {
            state.SkipWithError("cannot connect");
            break;
        }
        uint32_t packets = 0;
        ClientMessage record;
        auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (packets < kBurst && std::chrono::steady_clock::now() < give_up) {
            if (!queue.Pop(record)) {
                std::this_thread::yield();
                continue;
            }
            if (record.kind == kPacketMessage) {
                if (CallPacketHandler(L, *record.packet.packet))
                    ++packets;
                delete record.packet.packet;
            }
        }
        delivered += packets;
        CWBClientNet::Instance()->Close();
    }
    state.SetItemsProcessed(static_cast<int64_t>(delivered));
    state.counters["messages_per_second"] =
        benchmark::Counter(static_cast<double>(delivered), benchmark::Counter::kIsRate);
    lua_getglobal(L, "l_GameWnd");
    lua_getfield(L, -1, "count");
    if (static_cast<uint64_t>(lua_tointeger(L, -1)) != delivered)
        state.SkipWithError("the handler did not see every packet");
    lua_close(L);
    server.Stop();
}

BENCHMARK(BM_ReceivePath)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
