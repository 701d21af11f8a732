#pragma once

#include <cstdint>

namespace sockline {
class Buffer;
}

// The application's side of the connections: what the application object runs
// for them. These run on the socket threads (packets, events, identity) and on
// the timer thread (keep-alive); they only build queue records, push them into
// the application's queue (CTQApp::PostClientMessage) and send.

// Commands the connections answer themselves.
constexpr uint32_t kCommandIdentityRequest = 5;
constexpr uint32_t kCommandIdentity = 6;
constexpr uint32_t kCommandKeepAlive = 0xFFFFFFFE;
constexpr uint32_t kIdentityPayloadSize = 70; // u32 id + 66 bytes of code id

// The receive path of the hall, game and picture connections (one whole
// message, header included): an identity request is answered at once and never
// queued; every other message becomes a packet in a queued PacketMessage.
void NetOnPacket(int connectionType, const sockline::Buffer& message);

// Sends the identity (command 6: the player's id and code id) on the hall (1),
// game (4) or picture (7) connection; other types send nothing. Whether the
// send was accepted.
bool NetSendIdentity(int type);

// The keep-alive (command 0xFFFFFFFE with the player's id) on the hall or the
// game connection, each only when that connection has a socket.
bool NetSendKeepAliveHall();
bool NetSendKeepAliveGame();
// The keep-alive timer's tick: the hall's keep-alive, then the game's.
void NetOnKeepAliveTimer();

// Whether the connection of a type has its socket (Connect was ever called).
bool NetHasSocket(int type);

// A connection event (type, state) to the application's OnConnectionEvent.
void NetReportConnectionEvent(int type, int event);

// Closes the hall, game, login and picture connections, in that order, where
// they exist (the application object's end).
void NetCloseAll();
