#include "net/NetLuaApi.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <lua.hpp>
#include <string>
#include <system_error>
#include <unordered_set>
#include <vector>

#include "net/PacketFields.h"
#include "net/WBNet.h"
#include "platform/Os.h"
#include "platform/Path.h"
#include "platform/Text.h"
#include "sockline/Buffer.h"
#include "tessel/core/LuaHost.h"
#include "tessel/core/ObjectRegistry.h"

namespace {

// ---------------------------------------------------------------------------
// Arguments: a function of N arguments reads the last N values on the stack.

class PacketArgs {
public:
    PacketArgs(lua_State* L, int count) : m_lua(L), m_first(lua_gettop(L) - count + 1) {}
    // The stack index of argument i (0-based), or 0 when the call had fewer.
    int Index(int i) const { return m_first + i >= 1 ? m_first + i : 0; }
    int64_t Integer(int i) const {
        int index = Index(i);
        return index != 0 ? static_cast<int64_t>(lua_tointeger(m_lua, index)) : 0;
    }
    uintptr_t Handle(int i) const {
        int index = Index(i);
        return index != 0 && lua_isnumber(m_lua, index)
                   ? tessel::ObjectRegistry::HandleFromNumber(static_cast<double>(lua_tonumber(m_lua, index)))
                   : 0;
    }
    CTQPacket* Packet(int i) const { return CTQPacket::FromHandle(Handle(i)); }
    std::string Text(int i) const {
        int index = Index(i);
        size_t length = 0;
        const char* text = index != 0 ? lua_tolstring(m_lua, index, &length) : nullptr;
        return text != nullptr ? std::string(text, length) : std::string();
    }

private:
    lua_State* m_lua;
    int m_first;
};

void PushHandle(lua_State* L, const CTQPacket* packet) {
    lua_pushnumber(L, static_cast<lua_Number>(reinterpret_cast<uintptr_t>(packet)));
}

// Packets that scripts made with New and may Delete. A received packet belongs
// to the main loop, which deletes it after the callback; a script that deletes
// one anyway is ignored instead of freeing it twice.
std::unordered_set<CTQPacket*>& ScriptPackets() {
    static std::unordered_set<CTQPacket*> packets;
    return packets;
}

// ---------------------------------------------------------------------------
// TQPacket

int PacketNew(lua_State* L) {
    PacketArgs args(L, 2);
    auto* packet = new CTQPacket();
    packet->SetCommand(static_cast<uint32_t>(args.Integer(0)));
    // The size argument presets nothing: the packet starts empty.
    ScriptPackets().insert(packet);
    PushHandle(L, packet);
    return 1;
}

int PacketDelete(lua_State* L) {
    PacketArgs args(L, 1);
    CTQPacket* packet = args.Packet(0);
    if (packet != nullptr && ScriptPackets().erase(packet) > 0)
        delete packet;
    return 0;
}

int PacketRead(lua_State* L) {
    PacketArgs args(L, 3);
    CTQPacket* packet = args.Packet(0);
    if (packet == nullptr)
        return 0;
    int64_t type = args.Integer(1);
    if (type < 0 || type >= kFieldTypeCount) {
        // An unknown type reads nothing and gives back the call's last argument.
        if (args.Index(2) != 0)
            lua_pushvalue(L, args.Index(2));
        else
            lua_pushnil(L);
        return 1;
    }
    ReadPacketField(L, *packet, static_cast<int>(type), args.Integer(2));
    return 1;
}

int PacketWrite(lua_State* L) {
    PacketArgs args(L, 4);
    CTQPacket* packet = args.Packet(0);
    int64_t type = args.Integer(1);
    if (packet == nullptr || type < 0 || type >= kFieldTypeCount)
        return 0;
    int value = args.Index(3);
    if (value == 0) {
        lua_pushnil(L);
        value = lua_gettop(L);
    }
    WritePacketField(L, *packet, static_cast<int>(type), args.Integer(2), value);
    return 0;
}

// The queries and setters take the member as a function of the buffer, not as
// a pointer to a member function: GCC expands a call through such a template
// argument into reads of the pointer's parts through another type, which it
// then reports as breaking strict aliasing. A plain call needs none of that.
template <auto Get> int PacketQuery(lua_State* L) {
    PacketArgs args(L, 1);
    CTQPacket* packet = args.Packet(0);
    lua_pushinteger(L, packet != nullptr ? static_cast<lua_Integer>(Get(*packet)) : 0);
    return 1;
}

// A position past the largest message is refused (the packet keeps its
// position): no write could ever be sent from there.
template <auto Set> int PacketSetPosition(lua_State* L) {
    PacketArgs args(L, 2);
    const int64_t position = args.Integer(1);
    CTQPacket* packet = args.Packet(0);
    if (packet != nullptr && position >= 0 && position <= int64_t{MaxPacketPayload()})
        Set(*packet, static_cast<uint32_t>(position));
    return 0;
}

// ---------------------------------------------------------------------------
// TQSocket

// The connection of a script's kind: hall, game and picture only.
CWBNetConnection* ScriptConnection(int64_t kind) {
    return kind == kNetHall || kind == kNetGame || kind == kNetPicture ? NetConnection(static_cast<int>(kind))
                                                                       : nullptr;
}

bool SendPacket(CWBNetConnection* connection, const CTQPacket& packet) {
    sockline::Buffer* buffer = PacketToBuffer(packet);
    if (buffer == nullptr)
        return false;
    bool sent = connection->Send(*buffer) != 0;
    buffer->Release();
    return sent;
}

int SocketTcpSend(lua_State* L) {
    PacketArgs args(L, 2);
    CWBNetConnection* connection = ScriptConnection(args.Integer(0));
    CTQPacket* packet = args.Packet(1);
    if (connection != nullptr && packet != nullptr)
        SendPacket(connection, *packet);
    return 0;
}

// The packet lives only inside the block: nothing that could raise a Lua error
// (and unwind past its destructor) runs while it exists, since the field list is
// read raw.
int SendFieldList(lua_State* L, int kind) {
    PacketArgs args(L, 3);
    bool sent = false;
    const int list = args.Index(2);
    const auto command = static_cast<uint32_t>(args.Integer(0));
    const int64_t preset = args.Integer(1);
    if (list != 0) {
        CTQPacket packet;
        if (FillFromFieldList(L, list, command, preset, packet))
            sent = SendPacket(NetConnection(kind), packet);
    }
    lua_pushboolean(L, sent ? 1 : 0);
    return 1;
}

int SocketSendHall(lua_State* L) {
    return SendFieldList(L, kNetHall);
}
int SocketSendGame(lua_State* L) {
    return SendFieldList(L, kNetGame);
}

int SocketCloseSocket(lua_State* L) {
    PacketArgs args(L, 1);
    CWBNetConnection* connection = ScriptConnection(args.Integer(0));
    if (connection != nullptr)
        connection->Close();
    lua_pushboolean(L, connection != nullptr ? 1 : 0);
    return 1;
}

int SocketRemoveSocket(lua_State* L) {
    PacketArgs args(L, 1);
    if (CWBNetConnection* connection = ScriptConnection(args.Integer(0)))
        connection->Close();
    return 0;
}

int SocketIsHaveSocket(lua_State* L) {
    PacketArgs args(L, 1);
    int64_t kind = args.Integer(0);
    bool answer = false;
    if (kind == kNetHall || kind == kNetGame) {
        answer = NetConnection(static_cast<int>(kind))->HasSocket();
    } else if (kind == kNetPicture) {
        // The picture connection answers whether its object existed already.
        answer = CWBPicNet::Existing() != nullptr;
        CWBPicNet::Instance();
    }
    lua_pushboolean(L, answer ? 1 : 0);
    return 1;
}

int Reconnect(CWBNetConnection* connection) {
    std::string host = connection->RememberedHost();
    connection->Connect(host.c_str(), connection->RememberedPort());
    return 0;
}

int SocketReConnectHall(lua_State*) {
    return Reconnect(CWBClientNet::Instance());
}
int SocketReConnectGame(lua_State*) {
    return Reconnect(CWBGameNet::Instance());
}

// A file name from a script (which may have come from a server) must stay inside
// its download folder: no absolute names, no drive or stream colons, no "." or
// ".." components, no empty components (a trailing separator names a folder).
bool IsDownloadName(const std::u16string& name) {
    if (name.empty())
        return false;
    size_t start = 0;
    for (size_t i = 0; i <= name.size(); ++i) {
        if (i < name.size() && name[i] == u':')
            return false;
        if (i == name.size() || name[i] == u'\\' || name[i] == u'/') {
            std::u16string_view part(name.data() + start, i - start);
            if (part.empty() || part == u"." || part == u"..")
                return false;
            start = i + 1;
        }
    }
    return true;
}

int SocketSaveToFile(lua_State* L) {
    PacketArgs args(L, 4);
    int64_t folder = args.Integer(0);
    std::u16string name = platform::AnsiToWide(args.Text(1));
    int64_t n = args.Integer(2);
    CTQPacket* packet = args.Packet(3);
    // The bytes must be in the packet: a count from a script is never used to
    // read past it.
    if (packet == nullptr || n < 0 || n > static_cast<int64_t>(packet->Remaining())) {
        lua_pushboolean(L, 0);
        return 1;
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(n));
    packet->ReadBytes(bytes.data(), static_cast<uint32_t>(n));

    if (!IsDownloadName(name)) {
        lua_pushboolean(L, 0);
        return 1;
    }
    std::error_code ignored;
    std::u16string path = u"DownLoad\\";
    std::filesystem::create_directory(platform::ResolvePathForWrite(path), ignored);
    static const char16_t* const kSubFolders[] = {u"Head\\", u"Hall\\", u"Game\\"};
    if (folder >= 0 && folder < 3) {
        path += kSubFolders[folder];
        std::filesystem::create_directory(platform::ResolvePathForWrite(path), ignored);
    }
    std::string target = platform::ResolvePathForWrite(path + name);
    if (std::filesystem::is_directory(target, ignored)) {
        lua_pushboolean(L, 0);
        return 1;
    }
    bool written = false;
    if (std::FILE* file = std::fopen(target.c_str(), "wb")) {
        written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
        written = std::fclose(file) == 0 && written;
    }
    if (!written)
        platform::LogWriteFailure(target, errno);
    lua_pushboolean(L, written ? 1 : 0);
    return 1;
}

// ---------------------------------------------------------------------------

void SetInteger(lua_State* L, const char* name, lua_Integer value) {
    lua_pushinteger(L, value);
    lua_setfield(L, -2, name);
}

void SetFunction(lua_State* L, const char* name, lua_CFunction function) {
    tessel::lua::PushHostFunction(L, function);
    lua_setfield(L, -2, name);
}

} // namespace

void RegisterNetworkLuaApi(lua_State* L) {
    if (L == nullptr)
        return;
    lua_newtable(L);
    SetInteger(L, "SOCKET_HALL", kNetHall);
    SetInteger(L, "SOCKET_GAME", kNetGame);
    SetInteger(L, "SOCKET_NAT", kNetNat);
    SetInteger(L, "SOCKET_PIC", kNetPicture);
    SetFunction(L, "TCPSend", SocketTcpSend);
    SetFunction(L, "SendHall", SocketSendHall);
    SetFunction(L, "SendGame", SocketSendGame);
    SetFunction(L, "CloseSocket", SocketCloseSocket);
    SetFunction(L, "RemoveSocket", SocketRemoveSocket);
    SetFunction(L, "IsHaveSocket", SocketIsHaveSocket);
    SetFunction(L, "ReConnectHall", SocketReConnectHall);
    SetFunction(L, "ReConnectGame", SocketReConnectGame);
    SetFunction(L, "SaveToFile", SocketSaveToFile);
    lua_setglobal(L, "TQSocket");

    lua_newtable(L);
    for (int type = 0; type < kFieldTypeCount; ++type)
        SetInteger(L, PacketFieldName(type), type);
    SetFunction(L, "New", PacketNew);
    SetFunction(L, "Delete", PacketDelete);
    SetFunction(L, "Read", PacketRead);
    SetFunction(L, "Write", PacketWrite);
    SetFunction(L, "Rpos", PacketQuery<[](const CByteBuffer& b) { return b.GetRPos(); }>);
    SetFunction(L, "Wpos", PacketQuery<[](const CByteBuffer& b) { return b.GetWPos(); }>);
    SetFunction(L, "Size", PacketQuery<[](const CByteBuffer& b) { return b.Size(); }>);
    SetFunction(L, "SetRPos", PacketSetPosition<[](CByteBuffer& b, uint32_t p) { b.SetRPos(p); }>);
    SetFunction(L, "SetWPos", PacketSetPosition<[](CByteBuffer& b, uint32_t p) { b.SetWPos(p); }>);
    lua_setglobal(L, "TQPacket");
}

unsigned ScriptPacketCount() {
    return static_cast<unsigned>(ScriptPackets().size());
}
