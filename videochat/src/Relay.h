#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "sockline/ClientSocket.h"
#include "videochat/NCVideoChat.h"

namespace videochat {

// The login message: command 1, then u32 player id, u32 code-id length and the
// code id's bytes (little-endian, the platform's framing).
std::vector<unsigned char> BuildLoginMessage(int32_t playerId, const std::string& codeId);

// The connection to the video relay. Requests are handed to a thread of the
// relay's own, made on the first request, which is the only one that touches
// the socket: a connect may take up to the socket library's connect time-out,
// and the caller's thread must not wait for it. Only the newest request counts:
// one that arrives while a connect is under way replaces any still waiting.
class Relay final : public sockline::ITcpSocketClientObserver {
public:
    Relay();
    ~Relay() override; // closes the connection and waits for the thread
    Relay(const Relay&) = delete;
    Relay& operator=(const Relay&) = delete;

    void Login(const std::string& server, int port, int32_t playerId, const std::string& codeId);
    void Disconnect();
    RelayStatus Status() const;

    // The socket library's notifications (on its threads).
    int Connect(const char*, unsigned int) override { return 0; }
    int Close() override { return 1; }
    int OnConnected(int, int) override { return 1; }
    int OnReceive(const sockline::Buffer&) override {
        return 1;
    } // the relay's messages are its windows' concern
    int Send(sockline::Buffer&) override { return 0; }
    int OnClosed(int flag) override;

private:
    struct Request {
        bool disconnect = false;
        std::string server;
        int port = 0;
        int32_t playerId = 0;
        std::string codeId;
    };
    void Post(Request request);
    void Run();
    void Handle(const Request& request);

    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    std::optional<Request> m_pending;
    bool m_stop = false;
    RelayStatus m_status;
    std::thread m_thread;
    sockline::ClientSocket m_socket; // the relay thread's alone
};

} // namespace videochat
