#include "sockline/ClientSocket.h"

#include <vector>

#include "SocketIo.h"
#include "sockline/MessageCutter.h"

namespace sockline {

ITcpSocketClientObserver::ITcpSocketClientObserver() = default;
ITcpSocketClientObserver::~ITcpSocketClientObserver() = default;

ClientSocket::ClientSocket() : m_settings(GetDefaultSettings()) {}

ClientSocket::~ClientSocket() {
    // A socket must not be destroyed from inside its own notification: its
    // thread could not be joined then.
    UnInite(CLIENT_CLOSE_NORMAL);
    std::lock_guard<std::mutex> control(m_controlLock);
    Reap();
}

void ClientSocket::RegSocketEventObserver(ITcpSocketClientObserver* observer) {
    m_observer.store(observer);
}

void ClientSocket::SetSettings(const SocketSettings& settings) {
    std::lock_guard<std::mutex> lock(m_stateLock);
    m_settings = settings;
}

SocketSettings ClientSocket::GetSettings() const {
    std::lock_guard<std::mutex> lock(m_stateLock);
    return m_settings;
}

bool ClientSocket::OnSocketThread() const {
    return std::this_thread::get_id() == m_threadId;
}

// Joins the thread of an ended connection and closes its descriptor. Only from
// the controlling thread, with the control lock held.
void ClientSocket::Reap() {
    std::thread thread;
    int fd;
    {
        std::lock_guard<std::mutex> lock(m_stateLock);
        if (m_thread.joinable() && OnSocketThread())
            return; // the thread cannot join itself; the next call from outside will
        thread = std::move(m_thread);
        fd = m_fd;
        io::ShutdownBoth(fd);
        m_connected = false;
    }
    if (thread.joinable())
        thread.join();
    std::lock_guard<std::mutex> sending(m_sendLock);
    std::lock_guard<std::mutex> lock(m_stateLock);
    io::CloseFd(m_fd);
    m_fd = -1;
    m_threadId = std::thread::id();
}

int ClientSocket::ConnectServer(const char* host, unsigned int port) {
    std::lock_guard<std::mutex> control(m_controlLock);
    {
        std::lock_guard<std::mutex> lock(m_stateLock);
        m_closing = true;
    }
    Reap();
    if (OnSocketThread())
        return 0; // a new connect from inside this socket's own notification cannot wait for it

    SocketSettings settings = GetSettings();
    auto deadline = io::Clock::now() + std::chrono::milliseconds(settings.connectTimeoutMs);
    int fd = io::ConnectTo(host, port, deadline);
    if (fd < 0) {
        if (io::Clock::now() >= deadline)
            if (ITcpSocketClientObserver* observer = m_observer.load())
                observer->OnConnectTimeout();
        return 0;
    }
    io::SetNoDelay(fd);
    io::SetSendTimeout(fd, settings.sendTimeoutMs);

    std::lock_guard<std::mutex> lock(m_stateLock);
    m_fd = fd;
    m_closing = false;
    m_connected = true;
    try {
        m_thread = std::thread([this] { ThreadFunc(); });
    } catch (...) {
        io::CloseFd(m_fd);
        m_fd = -1;
        m_connected = false;
        return 0;
    }
    m_threadId = m_thread.get_id();
    return 1;
}

int ClientSocket::SendIOData(const unsigned char* data, int length) {
    if (data == nullptr || length <= 0)
        return 0;
    std::lock_guard<std::mutex> sending(m_sendLock);
    int fd;
    {
        std::lock_guard<std::mutex> lock(m_stateLock);
        if (!m_connected || m_fd < 0)
            return 0;
        fd = m_fd;
    }
    if (io::SendAll(fd, data, static_cast<size_t>(length)))
        return 1;
    int error = io::LastError();
    // Part of the message may have gone out: the stream is broken, so the
    // connection ends (the receiving thread reports it closed).
    {
        std::lock_guard<std::mutex> lock(m_stateLock);
        m_connected = false;
        io::ShutdownBoth(fd);
    }
    if (ITcpSocketClientObserver* observer = m_observer.load())
        observer->OnSendError(error);
    return 0;
}

void ClientSocket::UnInite(CLIENT_CLOSE_TYPE type) {
    {
        std::lock_guard<std::mutex> lock(m_stateLock);
        if (m_fd < 0)
            return;
        m_closing = true;
        m_connected = false;
        if (type == CLIENT_CLOSE_RESET)
            io::SetAbortiveClose(m_fd);
        io::ShutdownBoth(m_fd);
        if (OnSocketThread())
            return; // the thread ends after this notification; the descriptor goes at the next connect
    }
    std::lock_guard<std::mutex> control(m_controlLock);
    Reap();
}

void ClientSocket::ThreadFunc() {
    int fd;
    uint32_t maxMessage;
    {
        std::lock_guard<std::mutex> lock(m_stateLock);
        fd = m_fd;
        maxMessage = m_settings.maxMessageSize;
    }
    if (ITcpSocketClientObserver* observer = m_observer.load())
        observer->OnConnected(0, 0);

    MessageCutter cutter(maxMessage);
    std::vector<unsigned char> chunk(64 * 1024);
    int error = 0;
    for (;;) {
        long got = io::ReceiveSome(fd, chunk.data(), chunk.size());
        if (got <= 0) {
            error = got < 0 ? io::LastError() : 0;
            break;
        }
        auto result = cutter.Feed(chunk.data(), static_cast<size_t>(got), [this](const Buffer& message) {
            if (ITcpSocketClientObserver* observer = m_observer.load())
                observer->OnReceive(message);
        });
        if (result != MessageCutter::kOk)
            break; // an oversized header: the stream cannot be trusted any more
    }

    bool closedHere;
    {
        std::lock_guard<std::mutex> lock(m_stateLock);
        closedHere = m_closing;
        m_connected = false;
        io::ShutdownBoth(fd);
    }
    ITcpSocketClientObserver* observer = m_observer.load();
    if (observer != nullptr && error != 0 && !closedHere)
        observer->OnReceiveError(error);
    if (observer != nullptr)
        observer->OnClosed(closedHere ? 0 : 1);
}

} // namespace sockline
