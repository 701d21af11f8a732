#pragma once

#include <atomic>
#include <mutex>
#include <thread>

#include "sockline/Buffer.h"
#include "sockline/SocketSettings.h"

namespace sockline {

// How UnInite ends a connection.
enum CLIENT_CLOSE_TYPE {
    CLIENT_CLOSE_NORMAL = 0, // an orderly shutdown: what was sent still arrives
    CLIENT_CLOSE_RESET = 1,  // an abortive close: unsent data is dropped
};

// The user of a ClientSocket. The library calls the notifications on the socket's
// own thread; the user calls Connect, Close and Send itself. Operations stand in
// a fixed order, the same for every user.
class ITcpSocketClientObserver {
public:
    ITcpSocketClientObserver();

    virtual int Connect(const char* host, unsigned int port) = 0;
    virtual int Close() = 0;
    // The library gave up on a connect at its time-out (on the connecting thread).
    virtual int OnConnectTimeout() { return 1; }
    // The connection is established; the first notification of the socket's thread.
    virtual int OnConnected(int reserved1, int reserved2) = 0;
    // One whole message: the 8-byte header and all of its payload. The buffer
    // belongs to the library and is valid only during the call.
    virtual int OnReceive(const Buffer& message) = 0;
    virtual int Send(Buffer& message) = 0;
    // A send failed (the error number); the connection is being shut down.
    virtual int OnSendError(int error) { return 1; }
    // Receiving failed (the error number) just before the closed notification.
    virtual int OnReceiveError(int error) { return 1; }
    // The last notification of a connection: flag 1 when the peer or the network
    // ended it (or it broke the protocol), 0 when UnInite closed it.
    virtual int OnClosed(int flag) = 0;

protected:
    virtual ~ITcpSocketClientObserver();
};

// A TCP client connection with its own receiving thread. The byte stream is cut
// into whole messages at the header's length before the observer sees it.
//
// Threads: ConnectServer and UnInite are called from one controlling thread;
// SendIOData may be called from any number of threads at once, also while
// UnInite runs; UnInite may also be called from inside a notification.
class ClientSocket {
public:
    ClientSocket();
    virtual ~ClientSocket();
    ClientSocket(const ClientSocket&) = delete;
    ClientSocket& operator=(const ClientSocket&) = delete;

    void RegSocketEventObserver(ITcpSocketClientObserver* observer);
    // Replaces the limits for the next connect (the defaults are taken at construction).
    void SetSettings(const SocketSettings& settings);
    SocketSettings GetSettings() const;

    // Connects synchronously, closing a previous connection first; non-zero when
    // connected. Gives up after the connect time-out.
    int ConnectServer(const char* host, unsigned int port);
    // Sends one whole message; whole messages from several threads never
    // interleave. Non-zero when all bytes were handed to the system.
    int SendIOData(const unsigned char* data, int length);
    // Closes the connection; the object stays usable for another ConnectServer.
    void UnInite(CLIENT_CLOSE_TYPE type);

    bool IsConnected() const { return m_connected.load(); }

protected:
    // The socket's thread: the connected notification, then every message, then
    // the closed notification.
    virtual void ThreadFunc();

private:
    void Reap();
    bool OnSocketThread() const;

    std::atomic<ITcpSocketClientObserver*> m_observer{nullptr};
    SocketSettings m_settings;

    // Held by ConnectServer and UnInite from the controlling thread.
    std::mutex m_controlLock;
    // Guards the fields below for a moment at a time.
    mutable std::mutex m_stateLock;
    int m_fd = -1;
    std::thread m_thread;
    std::thread::id m_threadId;
    bool m_closing = false;
    std::atomic<bool> m_connected{false};
    // Whole messages go out one at a time; closing the descriptor waits for a
    // send in progress, which the shutdown before it has already woken.
    std::mutex m_sendLock;
};

} // namespace sockline
