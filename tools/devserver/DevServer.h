#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Accounts.h"
#include "Traffic.h"
#include "sockline/TcpServer.h"

// The development server: the platform's login, hall, game and picture servers
// on loopback, enough of them to drive the client end to end and to test it.
// The login server checks the login request (command 2) against its accounts and
// answers with the reply (command 3) and, after a success, the server list
// (command 4). The hall, game and picture listeners ask every new connection for
// its identity (command 5 carrying the listener's kind) and check the answer
// (command 6: u32 id and 33 UTF-16 units of code id); while the login server
// runs they accept only code ids it handed out, for the user id it handed them
// to. They count keep-alives (command 0xFFFFFFFE), and in their test modes echo
// messages, send bursts, cut connections or stall mid-header. The video relay
// listener takes the video-chat kit's login (command 1: u32 id, u32 length and
// the code id's bytes in the client's code page) and checks it the same way.
namespace devserver {

enum Kind : int { kLogin = 0, kHall = 1, kVideo = 3, kGame = 4, kPicture = 7 };

// Login reply results.
enum LoginResult : uint8_t { kLoginOk = 1, kLoginWrongPassword = 2, kLoginBanned = 3, kLoginNoAccount = 4 };

// One entry of the server list.
struct ServerEntry {
    uint16_t kind = 0;
    uint16_t port = 0;
    std::string address;
};

struct Options {
    std::string host = "127.0.0.1";
    // Ports of the three listeners: -1 for none, 0 to let the system choose.
    int hallPort = -1;
    int gamePort = -1;
    int picPort = -1;
    int loginPort = -1;
    int videoPort = -1;
    // The login server's accounts (see Accounts.h).
    std::vector<Account> accounts;
    bool sendServerList = true;   // false: a successful login gets no server list
    bool shortLoginReply = false; // a successful login's reply ends after its result: no player block
    // Entries added to the server list after the listeners' own (tests).
    std::vector<ServerEntry> extraServerEntries;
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
    TrafficOptions traffic; // the traffic mode (Traffic.h)
};

// What one listener has seen.
struct Stats {
    int connections = 0;
    int identitiesOk = 0;
    int identitiesBad = 0;
    int keepAlives = 0;
    int32_t lastId = 0; // of the last accepted identity or video login
    std::u16string lastCodeId;
    // Video relay: logins accepted, and those refused or malformed (each closes
    // its connection).
    int videoLogins = 0;
    int videoLoginsBad = 0;
    // Login server: requests answered and the last one.
    int logins = 0;
    int lastLoginResult = 0;
    std::u16string lastLoginAccount;
    std::string lastLoginDigest;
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
    // In traffic mode: whether the traffic is over and its figures printed.
    bool TrafficDone() const { return m_traffic != nullptr && m_traffic->Done(); }

    // The server list a successful login receives: hall, picture and video
    // relay where they listen, then the extra entries.
    std::vector<ServerEntry> ServerList() const;

private:
    class Listener;
    void Log(const char* format, ...) const;
    // Hands out a fresh code id to a user id.
    std::u16string IssueCodeId(int32_t userId);
    // Whether an identity may pass: always without a login server, else only a
    // code id handed out to that user id.
    bool IsIdentityAccepted(int32_t userId, const std::u16string& codeId) const;

    Options m_options;
    std::FILE* m_log;
    std::map<int, std::unique_ptr<Listener>> m_listeners;
    std::unique_ptr<Traffic> m_traffic;
    mutable std::mutex m_logLock;
    mutable std::mutex m_issuedLock;
    std::map<std::u16string, int32_t> m_issued;
};

} // namespace devserver
