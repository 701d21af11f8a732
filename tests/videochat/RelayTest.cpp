#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "DevServer.h"
#include "Relay.h"
#include "platform/Text.h"
#include "sockline/SocketSettings.h"
#include "videochat/NCVideoChat.h"

namespace {

using Clock = std::chrono::steady_clock;

bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    auto end = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Every request so far taken up by the kit's thread.
bool RelayIdle() {
    videochat::RelayStatus status = videochat::GetRelayStatus();
    return status.handled == status.requests;
}

// A video relay listener of the development server, without a login server, so
// that every well-formed login counts.
class VideoRelay : public ::testing::Test {
protected:
    void SetUp() override {
        devserver::Options options;
        options.videoPort = 0;
        m_server = std::make_unique<devserver::DevServer>(options, nullptr);
        ASSERT_TRUE(m_server->Start());
        m_port = static_cast<int>(m_server->Port(devserver::kVideo));
    }
    void TearDown() override {
        NNVDestroyClient(); // closes the relay connection
        ASSERT_TRUE(WaitFor(RelayIdle));
        sockline::SetDefaultSettings(m_settings);
    }
    devserver::Stats Stats() const { return m_server->GetStats(devserver::kVideo); }

    sockline::SocketSettings m_settings = sockline::GetDefaultSettings();
    std::unique_ptr<devserver::DevServer> m_server;
    int m_port = 0;
};

TEST(VideoLoginMessage, IsFramedWithIdAndLengthPrefixedCodeId) {
    std::vector<unsigned char> message = videochat::BuildLoginMessage(-2, "ab\x00z");
    EXPECT_EQ(message, (std::vector<unsigned char>{1, 0, 0, 0, 10, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF, 2, 0, 0,
                                                   0, 'a', 'b'}));
    std::string withZero("a\0b", 3);
    message = videochat::BuildLoginMessage(10001, withZero);
    ASSERT_EQ(message.size(), 8u + 8u + 3u);
    EXPECT_EQ(message[4], 11);
    EXPECT_EQ(message[12], 3);
    EXPECT_EQ(message[17], 0);
}

TEST_F(VideoRelay, LoginArrivesWithIdAndCodeId) {
    // A code id outside ASCII goes out in the code page and reads back the same.
    std::u16string code = u"0123abcd码";
    std::string narrow = platform::WideToAnsi(code);
    NNVLoginToServerI("127.0.0.1", m_port, 10001, narrow.c_str(), 0);
    ASSERT_TRUE(WaitFor([&] { return Stats().videoLogins == 1; }));
    devserver::Stats stats = Stats();
    EXPECT_EQ(stats.lastId, 10001);
    EXPECT_EQ(stats.lastCodeId, code);
    EXPECT_EQ(stats.videoLoginsBad, 0);
    ASSERT_TRUE(WaitFor(RelayIdle));
    videochat::RelayStatus status = videochat::GetRelayStatus();
    EXPECT_EQ(status.server, "127.0.0.1");
    EXPECT_EQ(status.port, m_port);
    EXPECT_EQ(status.playerId, 10001);
    EXPECT_TRUE(status.connected);
}

TEST_F(VideoRelay, SecondLoginReplacesTheFirstConnection) {
    NNVLoginToServerI("127.0.0.1", m_port, 1, "first", 0);
    ASSERT_TRUE(WaitFor([&] { return Stats().videoLogins == 1; }));
    NNVLoginToServerI("127.0.0.1", m_port, 2, "second", 0);
    ASSERT_TRUE(WaitFor([&] { return Stats().videoLogins == 2; }));
    EXPECT_EQ(Stats().lastId, 2);
    EXPECT_EQ(Stats().lastCodeId, u"second");
    EXPECT_EQ(Stats().connections, 2);
    // Only the second connection is still open on the server's side.
    EXPECT_TRUE(WaitFor([&] { return m_server->SendToAll(devserver::kVideo, 100, {}) == 1; }));
}

TEST_F(VideoRelay, UnreachableRelayNeitherBlocksNorStopsTheNextLogin) {
    sockline::SocketSettings quick = m_settings;
    quick.connectTimeoutMs = 300;
    sockline::SetDefaultSettings(quick);
    // A port nobody listens on (the server's, closed), a name that cannot
    // resolve, an address that may never answer.
    devserver::Options options;
    options.videoPort = 0;
    devserver::DevServer closed(options, nullptr);
    ASSERT_TRUE(closed.Start());
    int closedPort = static_cast<int>(closed.Port(devserver::kVideo));
    closed.Stop();

    struct Case {
        const char* host;
        int port;
    } cases[] = {{"127.0.0.1", closedPort}, {"relay.invalid", m_port}, {"10.255.255.1", m_port}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host);
        auto start = Clock::now();
        NNVLoginToServerI(c.host, c.port, 5, "code", 0);
        EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(100)); // the caller never waits
        ASSERT_TRUE(WaitFor(RelayIdle));
        EXPECT_FALSE(videochat::GetRelayStatus().connected);
    }
    int sent = videochat::GetRelayStatus().loginsSent;
    // Inputs that cannot name a relay start nothing at all.
    int requests = videochat::GetRelayStatus().requests;
    NNVLoginToServerI(nullptr, m_port, 5, "code", 0);
    NNVLoginToServerI("", m_port, 5, "code", 0);
    NNVLoginToServerI("127.0.0.1", 0, 5, "code", 0);
    NNVLoginToServerI("127.0.0.1", 70000, 5, "code", 0);
    EXPECT_EQ(videochat::GetRelayStatus().requests, requests);

    // An unreachable relay asked first does not hold up a reachable one asked
    // while it is still being tried; a missing code id goes out empty.
    NNVLoginToServerI("10.255.255.1", m_port, 5, "code", 0);
    NNVLoginToServerI("127.0.0.1", m_port, 6, nullptr, 0);
    ASSERT_TRUE(WaitFor([&] { return Stats().videoLogins == 1; }, std::chrono::seconds(3)));
    EXPECT_EQ(Stats().lastId, 6);
    EXPECT_EQ(Stats().lastCodeId, u"");
    ASSERT_TRUE(WaitFor(RelayIdle));
    EXPECT_EQ(videochat::GetRelayStatus().loginsSent, sent + 1);
}

TEST_F(VideoRelay, DestroyingTheClientClosesTheRelayConnection) {
    NNVLoginToServerI("127.0.0.1", m_port, 9, "code", 0);
    ASSERT_TRUE(WaitFor([&] { return Stats().videoLogins == 1; }));
    NNVDestroyClient();
    EXPECT_TRUE(WaitFor([] { return !videochat::GetRelayStatus().connected; }));
    EXPECT_TRUE(WaitFor([&] { return m_server->SendToAll(devserver::kVideo, 100, {}) == 0; }));
}

} // namespace
