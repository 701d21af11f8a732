#include "sockline/TcpServer.h"

#include <cerrno>
#include <sys/socket.h>
#include <vector>

#include "SocketIo.h"
#include "sockline/MessageCutter.h"

namespace sockline {

bool ServerConnection::Send(const void* data, size_t size) {
    std::lock_guard<std::mutex> lock(m_sendLock);
    if (!m_open.load())
        return false;
    if (size == 0)
        return true;
    return io::SendAll(m_fd, static_cast<const unsigned char*>(data), size);
}

bool ServerConnection::SendMessage(uint32_t command, const void* payload, uint32_t size) {
    std::vector<unsigned char> message(kHeaderSize + size);
    WriteLE32(message.data(), command);
    WriteLE32(message.data() + 4, size);
    if (size > 0)
        std::memcpy(message.data() + kHeaderSize, payload, size);
    return Send(message.data(), message.size());
}

void ServerConnection::Close() {
    m_open = false;
    io::ShutdownBoth(m_fd);
}

void ServerConnection::Reset() {
    m_open = false;
    io::ResetConnection(m_fd);
}

TcpServer::TcpServer(IServerObserver* observer, const SocketSettings& settings)
    : m_observer(observer), m_settings(settings) {}

TcpServer::~TcpServer() {
    Stop();
}

bool TcpServer::Listen(const char* host, unsigned port) {
    if (m_listenFd >= 0)
        return false;
    m_listenFd = io::ListenOn(host, port, &m_port);
    if (m_listenFd < 0)
        return false;
    m_stopping = false;
    m_acceptThread = std::thread([this] { AcceptLoop(); });
    return true;
}

void TcpServer::AcceptLoop() {
    for (;;) {
        int fd = accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (m_stopping.load())
                return;
            if (errno == EINTR || errno == ECONNABORTED || errno == EMFILE || errno == ENFILE)
                continue;
            return;
        }
        io::SetNoDelay(fd);
        io::SetSendTimeout(fd, m_settings.sendTimeoutMs);
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_stopping.load()) {
            io::CloseFd(fd);
            return;
        }
        m_connections.push_back(std::unique_ptr<ServerConnection>(new ServerConnection(fd, m_nextId++)));
        ServerConnection* connection = m_connections.back().get();
        connection->m_thread = std::thread([this, connection] { Serve(connection); });
    }
}

void TcpServer::Serve(ServerConnection* connection) {
    m_observer->OnAccepted(*connection);
    MessageCutter cutter(m_settings.maxMessageSize);
    std::vector<unsigned char> chunk(64 * 1024);
    bool tooLarge = false;
    for (;;) {
        long got = io::ReceiveSome(connection->m_fd, chunk.data(), chunk.size());
        if (got <= 0)
            break;
        auto result = cutter.Feed(chunk.data(), static_cast<size_t>(got), [&](const Buffer& message) {
            m_observer->OnMessage(*connection, message);
        });
        if (result != MessageCutter::kOk) {
            tooLarge = result == MessageCutter::kTooLarge;
            break;
        }
    }
    connection->Close();
    m_observer->OnClosed(*connection, tooLarge);
}

void TcpServer::Stop() {
    if (m_listenFd < 0)
        return;
    m_stopping = true;
    io::ShutdownBoth(m_listenFd);
    if (m_acceptThread.joinable())
        m_acceptThread.join();
    io::CloseFd(m_listenFd);
    m_listenFd = -1;
    std::list<std::unique_ptr<ServerConnection>> connections;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        connections.swap(m_connections);
    }
    for (auto& connection : connections)
        connection->Close();
    for (auto& connection : connections) {
        if (connection->m_thread.joinable())
            connection->m_thread.join();
        std::lock_guard<std::mutex> sending(connection->m_sendLock);
        io::CloseFd(connection->m_fd);
    }
}

} // namespace sockline
