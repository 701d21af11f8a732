/*
 * Runs relay logins and disconnects on a background thread, so callers only leave a request and
 * return. Post puts it in a single slot under m_lock and wakes Run, which takes it out and passes
 * it to Handle for the socket work. The status counters share that lock.
 */
#include "Relay.h"

#include <algorithm>

#include "platform/Os.h"
#include "sockline/MessageCutter.h"

namespace videochat {

std::vector<unsigned char> BuildLoginMessage(int32_t playerId, const std::string& codeId) {
    // The fixed offsets below rely on a header of 8 bytes: a code id of 3 bytes then gives a
    // message of 19, with 11 in the length field.
    std::vector<unsigned char> message(sockline::kHeaderSize + 8 + codeId.size());
    sockline::WriteLE32(message.data(), kVideoLoginCommand);
    sockline::WriteLE32(message.data() + 4, static_cast<uint32_t>(message.size() - sockline::kHeaderSize));
    sockline::WriteLE32(message.data() + 8, static_cast<uint32_t>(playerId));
    sockline::WriteLE32(message.data() + 12, static_cast<uint32_t>(codeId.size()));
    std::copy(codeId.begin(), codeId.end(), message.begin() + 16);
    return message;
}

Relay::Relay() {
    m_socket.RegSocketEventObserver(this);
}

Relay::~Relay() {
    {
        // Setting the flag under the lock keeps the thread from missing the wake-up between
        // testing its condition and going to sleep.
        std::lock_guard<std::mutex> lock(m_lock);
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join(); // at most one connect time-out
    // Only after the join may this thread touch the socket, as nothing else is issuing requests on
    // it by then.
    m_socket.UnInite(sockline::CLIENT_CLOSE_NORMAL);
}

void Relay::Login(const std::string& server, int port, int32_t playerId, const std::string& codeId) {
    Request request;
    request.server = server;
    request.port = port;
    request.playerId = playerId;
    request.codeId = codeId;
    Post(std::move(request));
}

void Relay::Disconnect() {
    Request request;
    request.disconnect = true;
    Post(std::move(request));
}

void Relay::Post(Request request) {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (!request.disconnect) {
            ++m_status.requests;
            m_status.server = request.server;
            m_status.port = request.port;
            m_status.playerId = request.playerId;
        } else if (!m_thread.joinable()) {
            return; // never connected: nothing to close
        }
        // Counting replaced logins lets handled catch up with requests: if two logins arrive while
        // a first is connecting, the second is counted here and the other two in Handle.
        // Disconnects are in neither count.
        if (m_pending.has_value() && !m_pending->disconnect)
            ++m_status.handled; // replaced before the thread took it
        m_pending = std::move(request);
        if (!m_thread.joinable())
            m_thread = std::thread([this] { Run(); });
    }
    m_wake.notify_all();
}

RelayStatus Relay::Status() const {
    std::lock_guard<std::mutex> lock(m_lock);
    RelayStatus status = m_status;
    // The connection state is read from the socket at each call; the field in m_status is never
    // updated.
    status.connected = m_socket.IsConnected();
    return status;
}

int Relay::OnClosed(int flag) {
    if (flag != 0)
        platform::DebugOutput("videochat: the video relay closed the connection\n");
    return 1;
}

void Relay::Run() {
    for (;;) {
        Request request;
        {
            std::unique_lock<std::mutex> lock(m_lock);
            m_wake.wait(lock, [this] { return m_stop || m_pending.has_value(); });
            // Stop is tested first, so a request still waiting at shutdown is dropped.
            if (m_stop)
                return;
            request = std::move(*m_pending);
            m_pending.reset();
        }
        // Called with m_lock released, so a slow connect does not hold up Post.
        Handle(request);
    }
}

void Relay::Handle(const Request& request) {
    if (request.disconnect) {
        m_socket.UnInite(sockline::CLIENT_CLOSE_NORMAL);
        return;
    }
    // The process's limits as they are now, so a changed connect time-out
    // holds for the next login.
    m_socket.SetSettings(sockline::GetDefaultSettings());
    // A connect closes the previous connection first: one login at a time.
    bool sent = false;
    if (m_socket.ConnectServer(request.server.c_str(), static_cast<unsigned>(request.port)) != 0) {
        std::vector<unsigned char> message = BuildLoginMessage(request.playerId, request.codeId);
        sent = m_socket.SendIOData(message.data(), static_cast<int>(message.size())) != 0;
    }
    if (!sent)
        platform::DebugOutput("videochat: cannot log in to the video relay at " + request.server + ":" +
                              std::to_string(request.port) + "\n");
    std::lock_guard<std::mutex> lock(m_lock);
    ++m_status.handled;
    if (sent)
        ++m_status.loginsSent;
}

} // namespace videochat
