#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

class CTQPacket;

// The fixed record of the client's message queue. Network threads and scripts
// build one, the main loop hands it to the hall script on the next tick.
enum ClientMessageKind : int32_t {
    kSystemMessage = 1,
    kPacketMessage = 2,
};

// System message codes with a meaning of their own.
enum SystemMessageCode : int32_t {
    kSysQuit = 1,         // end the game phase after the script saw it
    kSysLoginPending = 2, // the login connection started
    kSysRestart = 3,      // back to the login
    kSysConnection = 4,   // hall or game connection event
};

// Packed to 4 bytes so the record keeps its 1044-byte layout with the packet
// pointer in the place of the first parameter.
#pragma pack(push, 4)
struct SystemMessage {
    int32_t param1; // 0 from network producers
    int32_t code;
    int32_t param2;  // code 4: connection type
    int32_t param3;  // code 4: connection event
    char text[1024]; // at most 1023 bytes and a zero
};

struct PacketMessage {
    CTQPacket* packet; // owned by the record until the main loop deleted it
};

struct ClientMessage {
    int32_t kind;
    union {
        SystemMessage system;
        PacketMessage packet;
    };

    // Records are always zero-filled before they are filled in.
    ClientMessage() { std::memset(static_cast<void*>(this), 0, sizeof(*this)); }

    static ClientMessage System(int32_t code, int32_t param1 = 0, int32_t param2 = 0, int32_t param3 = 0,
                                const char* text = nullptr) {
        ClientMessage m;
        m.kind = kSystemMessage;
        m.system.param1 = param1;
        m.system.code = code;
        m.system.param2 = param2;
        m.system.param3 = param3;
        if (text != nullptr)
            std::strncpy(m.system.text, text, sizeof(m.system.text) - 1);
        return m;
    }

    static ClientMessage Packet(CTQPacket* packet) {
        ClientMessage m;
        m.kind = kPacketMessage;
        m.packet.packet = packet;
        return m;
    }
};

#pragma pack(pop)

static_assert(std::is_trivially_copyable_v<SystemMessage>);
static_assert(sizeof(SystemMessage) == 1040);
static_assert(sizeof(ClientMessage) == 1044);
