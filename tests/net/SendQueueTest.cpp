#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "net/NetSendQueue.h"
#include "sockline/MessageCutter.h"
#include "sockline/TcpServer.h"

using namespace std::chrono_literals;

// A connection's queue of outgoing messages: a server that stops reading holds
// up only the queue's thread, never the caller, and what was queued arrives
// whole and in order once the server reads again.

namespace {

// A server that takes the first message and then stops reading until it is
// let go, so that the client's sends fill the socket buffers.
class StallingPeer : public sockline::IServerObserver {
public:
    StallingPeer() : m_server(this) { EXPECT_TRUE(m_server.Listen("127.0.0.1", 0)); }
    ~StallingPeer() override {
        LetGo();
        m_server.Stop();
    }
    unsigned Port() const { return m_server.Port(); }
    void LetGo() {
        std::lock_guard<std::mutex> lock(m_lock);
        m_stalled = false;
        m_changed.notify_all();
    }
    bool WaitForMessages(size_t count) {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_changed.wait_for(lock, 20s, [&] { return m_payloads.size() >= count; });
    }
    std::vector<std::vector<unsigned char>> Payloads() {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_payloads;
    }

    void OnAccepted(sockline::ServerConnection&) override {}
    void OnMessage(sockline::ServerConnection&, const sockline::Buffer& message) override {
        std::unique_lock<std::mutex> lock(m_lock);
        const unsigned char* bytes = message.GetReadBufferPtr(0);
        m_payloads.emplace_back(bytes + sockline::kHeaderSize, bytes + message.GetUsed());
        m_changed.notify_all();
        m_changed.wait(lock, [&] { return !m_stalled; });
    }
    void OnClosed(sockline::ServerConnection&, bool) override {}

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_stalled = true;
    std::vector<std::vector<unsigned char>> m_payloads;
    sockline::TcpServer m_server;
};

std::vector<unsigned char> Message(uint32_t index, size_t payloadSize) {
    std::vector<unsigned char> bytes(sockline::kHeaderSize + payloadSize);
    sockline::WriteLE32(bytes.data(), 300);
    sockline::WriteLE32(bytes.data() + 4, static_cast<uint32_t>(payloadSize));
    for (size_t i = 0; i < payloadSize; ++i)
        bytes[sockline::kHeaderSize + i] = static_cast<unsigned char>(index * 31 + i);
    return bytes;
}

} // namespace

TEST(NetSendQueueTest, AServerThatStopsReadingHoldsUpOnlyTheQueue) {
    constexpr size_t kPayload = 64 * 1024;
    struct Case {
        size_t limit;
        uint32_t messages;
        bool someRefused; // the queue reaches its limit while the server does not read
    } cases[] = {
        {64u * 1024 * 1024, 200, false}, // 12.8 MB, more than the socket buffers hold
        {1024 * 1024, 400, true},
    };
    for (const Case& c : cases) {
        StallingPeer peer;
        sockline::ClientSocket socket;
        ASSERT_NE(socket.ConnectServer("127.0.0.1", peer.Port()), 0);
        CNetSendQueue queue(c.limit);
        std::vector<uint32_t> accepted;
        for (uint32_t i = 0; i < c.messages; ++i) {
            std::vector<unsigned char> m = Message(i, kPayload);
            if (queue.Push(&socket, m.data(), m.size()))
                accepted.push_back(i);
        }
        // The calls came back while the server still did not read: what the
        // network could not take waits in the queue.
        EXPECT_GT(queue.QueuedBytes(), 0u) << c.limit;
        EXPECT_EQ(accepted.size() < c.messages, c.someRefused) << c.limit;
        peer.LetGo();
        ASSERT_TRUE(queue.Drain(20000)) << c.limit;
        ASSERT_TRUE(peer.WaitForMessages(accepted.size())) << c.limit;
        std::vector<std::vector<unsigned char>> payloads = peer.Payloads();
        ASSERT_EQ(payloads.size(), accepted.size()) << c.limit;
        for (size_t k = 0; k < accepted.size(); ++k) {
            std::vector<unsigned char> expected = Message(accepted[k], kPayload);
            ASSERT_TRUE(std::equal(payloads[k].begin(), payloads[k].end(),
                                   expected.begin() + sockline::kHeaderSize, expected.end()))
                << c.limit << " message " << k;
        }
        // Drained, the queue takes messages again.
        std::vector<unsigned char> m = Message(c.messages, 16);
        EXPECT_TRUE(queue.Push(&socket, m.data(), m.size())) << c.limit;
        EXPECT_TRUE(queue.Drain(5000));
        socket.UnInite(sockline::CLIENT_CLOSE_NORMAL);
    }
}
