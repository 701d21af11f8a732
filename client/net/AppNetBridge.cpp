/*
 * Links the network connections to the application. An incoming message is either an identity
 * request, answered here at once, or is made into a packet and posted to the application as a
 * client message. Outgoing identity and keep-alive messages share one builder, which writes
 * command, payload size and payload and reports false if the message could not be sent. The
 * keep-alive timer serves the hall and game connections.
 */
#include "net/AppNetBridge.h"

#include <cstring>

#include "host/TQPlayer.h"
#include "net/PacketFields.h"
#include "net/WBNet.h"
#include "shell/ClientMessage.h"
#include "shell/TQApp.h"
#include "sockline/Buffer.h"
#include "sockline/MessageCutter.h"

namespace {

// Builds a native message straight into a pooled buffer and sends it on a
// connection; the buffer goes back to the pool either way.
bool SendNative(CWBNetConnection* connection, uint32_t command, const uint8_t* payload, uint32_t size) {
    if (connection == nullptr)
        return false;
    sockline::Buffer* buffer =
        sockline::BufferAllocator::GetInstance()->Allocate(sockline::BUFFER_LEVEL_SMALL);
    if (buffer == nullptr)
        return false;
    bool sent = false;
    if (buffer->Reserve(static_cast<int>(sockline::kHeaderSize + size))) {
        unsigned char* out = buffer->GetWriteBufferPtr(0);
        sockline::WriteLE32(out, command);
        // The size field counts the payload alone: a keep-alive writes 4 here, while the buffer
        // holds kHeaderSize + 4 bytes.
        sockline::WriteLE32(out + 4, size);
        std::memcpy(out + sockline::kHeaderSize, payload, size);
        buffer->Use(static_cast<int>(sockline::kHeaderSize + size));
        sent = connection->Send(*buffer) != 0;
    }
    buffer->Release();
    return sent;
}

void PutLE32(uint8_t* p, int32_t v) {
    sockline::WriteLE32(p, static_cast<uint32_t>(v));
}

bool SendKeepAlive(int type) {
    // Ends the attempt for a connection without a socket before a buffer is taken from the pool.
    if (!NetHasSocket(type))
        return false;
    uint8_t payload[4];
    PutLE32(payload, LocalPlayer().UserId());
    return SendNative(NetConnection(type), kCommandKeepAlive, payload, sizeof(payload));
}

} // namespace

void NetOnPacket(int connectionType, const sockline::Buffer& message) {
    (void)connectionType;
    const unsigned char* header = message.GetReadBufferPtr(0);
    // Must come before the command is read, as a shorter message has no complete header.
    if (header == nullptr || message.GetUsed() < static_cast<int>(sockline::kHeaderSize))
        return;
    if (sockline::ReadLE32(header) == kCommandIdentityRequest) {
        // The payload's first byte names the connection that must answer; a
        // request without it is ignored.
        if (message.GetUsed() > static_cast<int>(sockline::kHeaderSize))
            NetSendIdentity(header[sockline::kHeaderSize]);
        return;
    }
    CTQPacket* packet = PacketFromMessage(message);
    if (packet == nullptr)
        return;
    CTQApp::Instance()->PostClientMessage(ClientMessage::Packet(packet));
}

bool NetSendIdentity(int type) {
    // The type can be a byte taken straight from a received message, so other values stop here;
    // the login connection is among those refused.
    if (type != kNetHall && type != kNetGame && type != kNetPicture)
        return false;
    const CTQPlayer& player = LocalPlayer();
    uint8_t payload[kIdentityPayloadSize];
    PutLE32(payload, player.UserId());
    // The user id fills bytes 0 to 3 and the code id starts at 4. The whole array is sent, so
    // kIdentityPayloadSize has to equal 4 + kCodeIdBytes.
    std::memcpy(payload + 4, player.CodeIdBytes(), CTQPlayer::kCodeIdBytes);
    return SendNative(NetConnection(type), kCommandIdentity, payload, sizeof(payload));
}

bool NetSendKeepAliveHall() {
    return SendKeepAlive(kNetHall);
}
bool NetSendKeepAliveGame() {
    return SendKeepAlive(kNetGame);
}

// The results are ignored, so a failure on the hall connection does not keep the game connection
// from getting its message.
void NetOnKeepAliveTimer() {
    NetSendKeepAliveHall();
    NetSendKeepAliveGame();
}

bool NetHasSocket(int type) {
    CWBNetConnection* connection = ExistingNetConnection(type);
    return connection != nullptr && connection->HasSocket();
}

void NetReportConnectionEvent(int type, int event) {
    CTQApp::Instance()->OnConnectionEvent(type, event);
}

void NetCloseAll() {
    // A type that has no connection yields null and is skipped.
    for (int type : {kNetHall, kNetGame, kNetLogin, kNetPicture})
        if (CWBNetConnection* connection = ExistingNetConnection(type))
            connection->Close();
}
