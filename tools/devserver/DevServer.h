#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "sockline/TcpServer.h"

// The development server: the platform's hall, game and picture servers on
// loopback, enough of them to drive the client end to end and to test it. Each
// listener asks every new connection for its identity (command 5 carrying the
// listener's kind) and checks the answer (command 6: u32 id and 33 UTF-16 units
// of code id), counts keep-alives (command 0xFFFFFFFE), and in its test modes
// echoes messages, sends bursts, cuts connections or stalls mid-header.
namespace devserver {

enum Kind : int { kHall = 1, kGame = 4, kPicture = 7 };

struct Options {
    std::string host = "127.0.0.1";
    // Ports of the three listeners: -1 for none, 0 to let the system choose.
    int hallPort = -1;
    int gamePort = -1;
    int picPort = -1;
    bool askIdentity = true;
    int identityByte = -1;   // the byte of the identity request; -1: the listener's kind
    bool echo = false;       // send every other command back unchanged
    uint32_t burstCount = 0; // packets sent to each new connection
    uint32_t burstSize = 8;  // payload bytes of each (at least 8: sequence and kind)
    uint32_t burstCommand = 100;
    int64_t closeAfterBytes = -1; // close a connection once this many bytes were sent to it
    bool stallHeader = false;     // send half a header, then nothing
    uint32_t maxMessageSize = 16u * 1024u * 1024u;
    bool verbose = false; // log every message, not only identities and connections
};

// What one listener has seen.
struct Stats {
    int connections = 0;
    int identitiesOk = 0;
    int identitiesBad = 0;
    int keepAlives = 0;
    int32_t lastId = 0;
    std::u16string lastCodeId;
    // Every other message, in arrival order: command and payload.
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> messages;
};

class DevServer {
public:
    DevServer(Options options, std::FILE* log);
    ~DevServer();
    DevServer(const DevServer&) = delete;
    DevServer& operator=(const DevServer&) = delete;

    // Opens the listeners and prints "devserver: <name> listening on host:port"
    // for each on standard output. False when one cannot listen.
    bool Start();
    void Stop();

    unsigned Port(int kind) const;
    Stats GetStats(int kind) const;
    // Sends one message to every open connection of a listener; how many took it.
    int SendToAll(int kind, uint32_t command, const std::vector<uint8_t>& payload);

    static const char* KindName(int kind);

private:
    class Listener;
    void Log(const char* format, ...) const;

    Options m_options;
    std::FILE* m_log;
    std::map<int, std::unique_ptr<Listener>> m_listeners;
    mutable std::mutex m_logLock;
};

} // namespace devserver
