#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "sockline/Buffer.h"
#include "sockline/SocketSettings.h"

namespace sockline {

// One accepted connection of a TcpServer. Send and Close may be called from any
// thread; the object lives until the server stops.
class ServerConnection {
public:
    int Id() const { return m_id; }
    // Sends raw bytes (whole messages or parts of one); false when the
    // connection is gone.
    bool Send(const void* data, size_t size);
    // Sends one message: the header (command, payload length) and the payload.
    bool SendMessage(uint32_t command, const void* payload, uint32_t size);
    // Ends the connection; the closed notification follows on its thread.
    void Close();
    // Ends the connection with a reset instead of an orderly close: bytes still
    // queued for the peer are thrown away.
    void Reset();
    bool IsOpen() const { return m_open.load(); }

private:
    friend class TcpServer;
    ServerConnection(int fd, int id) : m_fd(fd), m_id(id) {}

    int m_fd;
    int m_id;
    std::atomic<bool> m_open{true};
    std::mutex m_sendLock;
    std::thread m_thread;
};

// What a TcpServer reports, each on the connection's own thread.
class IServerObserver {
public:
    virtual ~IServerObserver() = default;
    virtual void OnAccepted(ServerConnection& connection) = 0;
    virtual void OnMessage(ServerConnection& connection, const Buffer& message) = 0;
    // tooLarge: the peer announced a message over the maximum size.
    virtual void OnClosed(ServerConnection& connection, bool tooLarge) = 0;
};

// A listening socket that accepts connections and cuts what each sends into
// whole messages, one thread per connection.
class TcpServer {
public:
    explicit TcpServer(IServerObserver* observer, const SocketSettings& settings = GetDefaultSettings());
    ~TcpServer();
    TcpServer(const TcpServer&) = delete;
    TcpServer& operator=(const TcpServer&) = delete;

    // Listens on host:port; port 0 lets the system choose (see Port). False when
    // the address cannot be bound.
    bool Listen(const char* host, unsigned port);
    unsigned Port() const { return m_port; }
    // Stops accepting, closes every connection and waits for their threads.
    void Stop();

private:
    void AcceptLoop();
    void Serve(ServerConnection* connection);

    IServerObserver* m_observer;
    SocketSettings m_settings;
    int m_listenFd = -1;
    unsigned m_port = 0;
    std::thread m_acceptThread;
    std::atomic<bool> m_stopping{false};
    std::mutex m_lock;
    std::list<std::unique_ptr<ServerConnection>> m_connections;
    int m_nextId = 1;
};

} // namespace sockline
