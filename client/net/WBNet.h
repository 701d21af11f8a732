#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "net/NetSendQueue.h"
#include "sockline/ClientSocket.h"

// The client's four server connections. Each is one object of its own class,
// made on first use and kept for the life of the process; it owns one socket of
// the socket library (made by its first Connect and reused by every later one)
// and turns what the library reports into the client's own events.

// Connection kinds: the numbers of the event reporting and the TQSocket constants.
enum NetConnectionKind : int {
    kNetLogin = 0,
    kNetHall = 1,
    kNetGame = 4,
    kNetNat = 5, // published to scripts, but no connection has this kind
    kNetPicture = 7,
};

// Connection event states.
enum NetConnectionState : int {
    kNetConnected = 1,
    kNetConnectFailed = 2,
    kNetClosed = 3,
};

// What the four connections share.
class CWBNetConnection : public sockline::ITcpSocketClientObserver {
public:
    // Connects synchronously (the library gives up after its connect time-out)
    // and reports the result; non-zero when connected. The first call makes the
    // socket and remembers host and port; later calls connect where they are
    // told but keep the remembered address.
    int Connect(const char* host, unsigned int port) override;
    // Closes the connection when there is a socket, once what was sent before
    // has gone out (waiting at most a second); always 1.
    int Close() override;
    int OnConnectTimeout() override { return 1; }
    int OnConnected(int, int) override { return 1; }
    // The receive path: hall, game and picture hand every message to the
    // application (NetOnPacket).
    int OnReceive(const sockline::Buffer& message) override;
    // Queues the buffer's used bytes for the connection's sending thread (the
    // caller never waits for the network); 0 without a connection or when the
    // queue is full (the server has not read for a long while).
    int Send(sockline::Buffer& message) override;
    int OnSendError(int) override { return 1; }
    int OnReceiveError(int) override { return 1; }
    // A closed connection (flag non-zero: it was not closed by Close) is reported
    // as state 3.
    int OnClosed(int flag) override;

    int Kind() const { return m_kind; }
    // Whether Connect was ever called (a socket exists), not whether it is up.
    bool HasSocket() const { return m_socket.load() != nullptr; }
    std::string RememberedHost() const;
    unsigned RememberedPort() const;
    // The socket, for its settings; null before the first Connect.
    sockline::ClientSocket* Socket() const { return m_socket.load(); }
    // Whether the connection is up now.
    bool IsConnected() const;
    // Bytes of whole messages received and of messages handed to the socket.
    uint64_t BytesIn() const { return m_bytesIn.load(); }
    uint64_t BytesOut() const { return m_bytesOut.load(); }

protected:
    explicit CWBNetConnection(int kind) : m_kind(kind) {}
    ~CWBNetConnection() override = default;
    void Report(int state) const;
    virtual void ReportConnectResult(int result) const;

private:
    const int m_kind;
    std::atomic<sockline::ClientSocket*> m_socket{nullptr};
    std::atomic<uint64_t> m_bytesIn{0};
    std::atomic<uint64_t> m_bytesOut{0};
    CNetSendQueue m_outgoing;
    mutable std::mutex m_addressLock;
    std::string m_host;
    unsigned m_port = 0;
};

// The hall server's connection (kind 1).
class CWBClientNet final : public CWBNetConnection {
public:
    static CWBClientNet* Instance();
    static CWBClientNet* Existing();

private:
    CWBClientNet() : CWBNetConnection(kNetHall) {}
};

// The game server's connection (kind 4).
class CWBGameNet final : public CWBNetConnection {
public:
    static CWBGameNet* Instance();
    static CWBGameNet* Existing();

private:
    CWBGameNet() : CWBNetConnection(kNetGame) {}
};

// The picture server's connection (kind 7). It sends only once the library has
// reported the connection established, and keeps that flag for good.
class CWBPicNet final : public CWBNetConnection {
public:
    static CWBPicNet* Instance();
    static CWBPicNet* Existing();

    int OnConnected(int, int) override;
    // Without the connected flag: 1, and nothing is sent.
    int Send(sockline::Buffer& message) override;
    bool IsConnectedFlagSet() const { return m_connected.load() != 0; }

private:
    CWBPicNet() : CWBNetConnection(kNetPicture) {}
    std::atomic<int> m_connected{0};
};

// What the login issue plugs into the login connection. Each runs on the login
// connection's thread: onConnected sends the login request; onLoginReply gets
// every message with command 3, onServerList every one with command 4 (the
// whole message, header included). Unset handlers do nothing.
struct LoginNetHandlers {
    std::function<void()> onConnected;
    std::function<void(const sockline::Buffer&)> onLoginReply;
    std::function<void(const sockline::Buffer&)> onServerList;
    // The connection was closed by the server or cut by the socket (a header
    // longer than the limit), not by this client.
    std::function<void()> onClosed;
};

// The login server's connection (kind 0). Only a failed connect is reported;
// messages other than the login reply and the server list are dropped.
class CWBLoginNet final : public CWBNetConnection {
public:
    static constexpr uint32_t kLoginRequest = 2;
    static constexpr uint32_t kLoginReply = 3;
    static constexpr uint32_t kServerList = 4;

    static CWBLoginNet* Instance();
    static CWBLoginNet* Existing();

    // Replaces the handlers; safe while the connection's thread runs.
    static void SetHandlers(LoginNetHandlers handlers);

    int OnConnected(int, int) override;
    int OnReceive(const sockline::Buffer& message) override;
    int OnClosed(int flag) override;

private:
    void ReportConnectResult(int result) const override;
    CWBLoginNet() : CWBNetConnection(kNetLogin) {}
};

// The connection of a kind (1, 4 or 7; 0 for the login), made on first use;
// null for kinds that name no connection.
CWBNetConnection* NetConnection(int kind);
// The same without making it: null when it does not exist yet.
CWBNetConnection* ExistingNetConnection(int kind);
