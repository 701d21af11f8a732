/*
 * Connects real ClientSocket objects over loopback, mostly to a scripted Peer, and compares what
 * both ends record. Callbacks from the library append to lists in Recorder and Peer through
 * Waitable::Change, and the test thread sleeps in WaitFor until the lists show what it expects.
 * Each test registers its observer before connecting, so that the connected notification is not
 * missed. The exact event lists check order and absence as well as arrival. The timings are either
 * generous limits on waiting or short pauses that give an unwanted event time to show up.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "MessageBytes.h"
#include "sockline/ClientSocket.h"
#include "sockline/MessageCutter.h"
#include "sockline/TcpServer.h"
#include "support/MissingPart.h"

using namespace sockline;
using namespace std::chrono_literals;

namespace {

using socklinetest::Message;

// Waits for a condition of state that other threads change under one lock.
class Waitable {
public:
    // Tests the condition under the lock before sleeping, so a change made before the call is not
    // missed. Returns false if the condition still fails at the limit. The condition must read the
    // fields directly: calling Count or Events from it would lock the same non-recursive mutex
    // twice.
    template <class F> bool WaitFor(F&& condition, std::chrono::milliseconds limit = 5000ms) {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_changed.wait_for(lock, limit, condition);
    }
    // Runs the change and the notification under the lock, so a waiter sees the whole change or
    // none of it. The change must not take the lock itself.
    template <class F> void Change(F&& change) {
        std::lock_guard<std::mutex> lock(m_lock);
        change();
        m_changed.notify_all();
    }

    // For a test that reads several fields together after its wait has ended.
    std::mutex& Lock() { return m_lock; }

protected:
    std::mutex m_lock;
    std::condition_variable m_changed;
};

// A client observer that records what the library reports.
class Recorder : public ITcpSocketClientObserver, public Waitable {
public:
    // This and the next two only complete the interface with fixed answers; the tests connect and
    // send through ClientSocket itself.
    int Connect(const char*, unsigned) override { return 0; }
    int Close() override { return 1; }
    int Send(Buffer&) override { return 0; }
    int OnConnected(int, int) override {
        Change([&] { events.push_back("connected"); });
        return 1;
    }
    // Records command and payload as one string: command 10 with "hello" becomes "10:hello", and
    // an empty payload leaves "11:". The bytes are copied before returning, so nothing here refers
    // to the library's buffer afterwards.
    int OnReceive(const Buffer& message) override {
        const unsigned char* p = message.GetReadBufferPtr(0);
        std::string payload(reinterpret_cast<const char*>(p + kHeaderSize), message.GetUsed() - kHeaderSize);
        Change([&] { events.push_back(std::to_string(ReadLE32(p)) + ":" + payload); });
        return 1;
    }
    // The tests expect flag 1 when the connection ends because of the peer or an oversized header,
    // and flag 0 when UnInite ends it.
    int OnClosed(int flag) override {
        Change([&] { events.push_back("closed " + std::to_string(flag)); });
        return 1;
    }
    size_t Count() {
        std::lock_guard<std::mutex> lock(m_lock);
        return events.size();
    }
    bool WaitForCount(size_t n) {
        return WaitFor([&] { return events.size() >= n; });
    }
    // Returns a copy, so the caller can compare it while callbacks go on appending.
    std::vector<std::string> Events() {
        std::lock_guard<std::mutex> lock(m_lock);
        return events;
    }
    // Guarded by m_lock; outside a WaitFor condition or a Change, read it through Events or Count.
    std::vector<std::string> events;
};

// The listening side: hands each accepted connection to a script of the test
// and gathers the messages it receives.
class Peer : public IServerObserver, public Waitable {
public:
    using OnAccept = std::function<void(ServerConnection&)>;
    // Port 0 lets the system choose a free port, which Port then reports, so peers alive at the
    // same time do not collide. A failed Listen is only an EXPECT because gtest's ASSERT macros
    // return from the function, which a constructor does not allow.
    explicit Peer(OnAccept onAccept = nullptr, SocketSettings settings = GetDefaultSettings())
        : m_onAccept(std::move(onAccept)), m_server(this, settings) {
        EXPECT_TRUE(m_server.Listen("127.0.0.1", 0));
    }
    // Stops the server while the lists, the script and the lock still exist for a callback that
    // comes during the stop.
    ~Peer() override { m_server.Stop(); }
    unsigned Port() const { return m_server.Port(); }

    // The script runs after Change has released the lock. Scripts send and sleep, and under the
    // lock they would hold up OnMessage, OnClosed and every waiting test.
    void OnAccepted(ServerConnection& c) override {
        Change([&] { accepted.push_back(&c); });
        if (m_onAccept)
            m_onAccept(c);
    }
    void OnMessage(ServerConnection&, const Buffer& m) override {
        const unsigned char* p = m.GetReadBufferPtr(0);
        std::string payload(reinterpret_cast<const char*>(p + kHeaderSize), m.GetUsed() - kHeaderSize);
        Change([&] { messages.push_back({ReadLE32(p), payload}); });
    }
    void OnClosed(ServerConnection&, bool tooLarge) override {
        Change([&] {
            ++closed;
            closedTooLarge += tooLarge ? 1 : 0;
        });
    }

    std::vector<ServerConnection*> accepted;
    std::vector<std::pair<uint32_t, std::string>> messages;
    int closed = 0;
    int closedTooLarge = 0;

private:
    // Declared before m_server so that it is constructed before the server and destroyed after it.
    OnAccept m_onAccept;
    TcpServer m_server;
};

} // namespace

TEST(ClientSocketTest, MessagesSentInPiecesArriveWholeAndInOrderAfterTheConnectedNotification) {
    Peer peer([](ServerConnection& c) {
        std::vector<unsigned char> stream;
        // Three messages with 8-byte headers: 13 + 8 + 14 = 35 bytes, so the stream takes at least
        // 35 ms. The middle one has no payload and must be delivered as soon as its header is
        // complete.
        for (auto [command, text] :
             {std::pair<uint32_t, std::string>{10, "hello"}, {11, ""}, {12, "world!"}}) {
            auto m = Message(command, text);
            stream.insert(stream.end(), m.begin(), m.end());
        }
        // A byte at a time with pauses: the reader must gather each message.
        for (unsigned char b : stream) {
            c.Send(&b, 1);
            std::this_thread::sleep_for(1ms);
        }
        c.Close();
    });
    Recorder recorder;
    ClientSocket socket;
    socket.RegSocketEventObserver(&recorder);
    ASSERT_NE(socket.ConnectServer("127.0.0.1", peer.Port()), 0);
    // One connected, three messages and one closed. The close comes last, so the list is complete
    // by then.
    ASSERT_TRUE(recorder.WaitForCount(5));
    EXPECT_EQ(recorder.Events(),
              (std::vector<std::string>{"connected", "10:hello", "11:", "12:world!", "closed 1"}));
    EXPECT_FALSE(socket.IsConnected());
    EXPECT_EQ(socket.SendIOData(reinterpret_cast<const unsigned char*>("x"), 1), 0);
    socket.UnInite(CLIENT_CLOSE_NORMAL);
}

// A connection that the peer ends in the middle of a message, in order or with
// a reset: the whole messages before it arrive, the cut one never does, and
// the connection is reported closed.
TEST(ClientSocketTest, AConnectionEndedInTheMiddleOfAMessageDeliversOnlyWholeOnes) {
    for (bool reset : {false, true}) {
        Peer peer([reset](ServerConnection& c) {
            auto whole = Message(10, "hello");
            c.Send(whole.data(), whole.size());
            // Read before the reset throws what is still queued away.
            std::this_thread::sleep_for(100ms);
            auto cut = Message(11, "never whole");
            // The message has 8 + 11 = 19 bytes and 19 / 2 = 9 are sent: the whole header and one
            // byte of payload. The client therefore knows the length and is waiting for the rest
            // when the connection ends.
            c.Send(cut.data(), cut.size() / 2);
            if (reset)
                c.Reset();
            else
                c.Close();
        });
        Recorder recorder;
        ClientSocket socket;
        socket.RegSocketEventObserver(&recorder);
        ASSERT_NE(socket.ConnectServer("127.0.0.1", peer.Port()), 0);
        ASSERT_TRUE(recorder.WaitForCount(3)) << reset;
        // Time for a surplus event, such as the cut message or a second closed, to arrive and
        // spoil the comparison.
        std::this_thread::sleep_for(50ms);
        EXPECT_EQ(recorder.Events(), (std::vector<std::string>{"connected", "10:hello", "closed 1"}))
            << reset;
        EXPECT_FALSE(socket.IsConnected()) << reset;
        socket.UnInite(CLIENT_CLOSE_NORMAL);
    }
}

TEST(ClientSocketTest, UnIniteReportsClosedWithFlagZeroAndTheSocketConnectsAgain) {
    Peer peer;
    Recorder recorder;
    ClientSocket socket;
    socket.RegSocketEventObserver(&recorder);
    // The second round uses the same socket and the same registered observer, without setting
    // either up again.
    for (int round = 0; round < 2; ++round) {
        ASSERT_NE(socket.ConnectServer("127.0.0.1", peer.Port()), 0);
        auto m = Message(42, "ping");
        EXPECT_NE(socket.SendIOData(m.data(), static_cast<int>(m.size())), 0);
        // The peer's list grows over both rounds, so round 0 waits for one message and round 1 for
        // two.
        ASSERT_TRUE(peer.WaitFor([&] { return peer.messages.size() == static_cast<size_t>(round + 1); }));
        socket.UnInite(CLIENT_CLOSE_NORMAL);
        // Read without waiting: the closed notification must have been delivered by the time
        // UnInite returns.
        EXPECT_EQ(recorder.Events().back(), "closed 0");
    }
    EXPECT_EQ(peer.messages[1], (std::pair<uint32_t, std::string>{42, "ping"}));
    EXPECT_EQ(socket.SendIOData(reinterpret_cast<const unsigned char*>("x"), 1), 0);
}

TEST(ClientSocketTest, NamesAndBothAddressFamiliesConnect) {
    // The peer listens on the IPv4 loopback only. Where "localhost" also resolves to ::1, the
    // connect must still reach the IPv4 address.
    for (const char* host : {"127.0.0.1", "localhost"}) {
        Peer peer;
        ClientSocket socket;
        Recorder recorder;
        socket.RegSocketEventObserver(&recorder);
        EXPECT_NE(socket.ConnectServer(host, peer.Port()), 0) << host;
        socket.UnInite(CLIENT_CLOSE_NORMAL);
    }
    // IPv6 on loopback, where the machine has it.
    Recorder recorder;
    // Only the connect matters here, so the server side ignores everything. It is declared before
    // the server that keeps its address.
    struct V6 : IServerObserver {
        void OnAccepted(ServerConnection&) override {}
        void OnMessage(ServerConnection&, const Buffer&) override {}
        void OnClosed(ServerConnection&, bool) override {}
    } v6;
    TcpServer server(&v6);
    if (!server.Listen("::1", 0))
        SKIP_WITHOUT("ipv6", "an IPv6 loopback");
    ClientSocket socket;
    socket.RegSocketEventObserver(&recorder);
    EXPECT_NE(socket.ConnectServer("::1", server.Port()), 0);
    socket.UnInite(CLIENT_CLOSE_RESET);
}

TEST(ClientSocketTest, ConnectFailuresAnswerZeroWithoutNotifications) {
    // A port nobody listens on: take one, then close it.
    unsigned freePort;
    {
        Peer peer;
        freePort = peer.Port();
    }
    // Besides the closed port, these cover an empty and a null host, port 0, a port beyond 65535
    // and a name under the reserved "invalid" domain. Cut to 16 bits, 70000 would become 4464, so
    // the range has to be checked before any narrowing.
    struct Case {
        const char* host;
        unsigned port;
    } cases[] = {{"127.0.0.1", freePort}, {"", 0},       {"127.0.0.1", 0},
                 {"127.0.0.1", 70000},    {nullptr, 80}, {"no-such-host.invalid", 80}};
    for (const Case& c : cases) {
        Recorder recorder;
        ClientSocket socket;
        socket.RegSocketEventObserver(&recorder);
        EXPECT_EQ(socket.ConnectServer(c.host, c.port), 0) << (c.host ? c.host : "null") << ":" << c.port;
        EXPECT_EQ(recorder.Count(), 0u);
    }
}

TEST(ClientSocketTest, AConnectThatIsNeverAnsweredGivesUpAtTheTimeOut) {
    // A listener whose queue is full and that never accepts: further connects
    // are left unanswered by the system.
    std::vector<std::unique_ptr<ClientSocket>> fillers;
    std::vector<std::unique_ptr<Recorder>> recorders;
    SocketSettings settings = GetDefaultSettings();
    // Short enough to keep the test quick, long enough to tell a timeout from an immediate
    // refusal.
    settings.connectTimeoutMs = 300;
    int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(listen(listener, 0), 0);
    socklen_t length = sizeof(address);
    // The address was bound with port 0, so the port actually chosen has to be asked for.
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    unsigned port = ntohs(address.sin_port);

    bool timedOut = false;
    // Even a backlog of 0 can admit a connection, so the first connects may succeed. They are kept
    // open to fill the queue, until one goes unanswered or eight have been tried.
    for (int i = 0; i < 8 && !timedOut; ++i) {
        auto recorder = std::make_unique<Recorder>();
        auto s = std::make_unique<ClientSocket>();
        s->SetSettings(settings);
        s->RegSocketEventObserver(recorder.get());
        auto start = std::chrono::steady_clock::now();
        int result = s->ConnectServer("127.0.0.1", port);
        auto took = std::chrono::steady_clock::now() - start;
        if (result == 0) {
            timedOut = true;
            // The lower bound shows that the call really waited, with 50 ms of slack below the 300
            // ms setting. The upper one shows that the setting ended the wait and not the system's
            // own, much longer limit.
            EXPECT_GE(took, 250ms);
            EXPECT_LT(took, 3000ms);
        }
        fillers.push_back(std::move(s));
        recorders.push_back(std::move(recorder));
    }
    EXPECT_TRUE(timedOut) << "the listener's queue never filled";
    // Locals are destroyed in reverse order, which would take the recorders first. Clearing here
    // ends each socket while the recorder it was given still exists.
    fillers.clear();
    close(listener);
}

TEST(ClientSocketTest, AnOversizedHeaderClosesTheConnectionWithTheClosedNotification) {
    Peer peer([](ServerConnection& c) {
        auto m = Message(9, "");
        // Overwrites the length field at offset 4. No payload follows, so the client must refuse
        // on the header alone: 4096 is over its maximum of 1024.
        WriteLE32(m.data() + 4, 4096); // announces more than the client takes
        c.Send(m.data(), m.size());
    });
    SocketSettings settings = GetDefaultSettings();
    settings.maxMessageSize = 1024;
    Recorder recorder;
    ClientSocket socket;
    socket.SetSettings(settings);
    socket.RegSocketEventObserver(&recorder);
    ASSERT_NE(socket.ConnectServer("127.0.0.1", peer.Port()), 0);
    ASSERT_TRUE(recorder.WaitForCount(2));
    EXPECT_EQ(recorder.Events(), (std::vector<std::string>{"connected", "closed 1"}));
    // The peer sees the connection go as well.
    EXPECT_TRUE(peer.WaitFor([&] { return peer.closed == 1; }));
    socket.UnInite(CLIENT_CLOSE_NORMAL);
}

TEST(ClientSocketTest, AStalledPeerHoldsOnlyItsOwnConnection) {
    Peer stalled([](ServerConnection& c) {
        const unsigned char half[4] = {1, 0, 0, 0}; // half a header, then nothing
        c.Send(half, sizeof(half));
    });
    Peer lively([](ServerConnection& c) {
        for (int i = 0; i < 50; ++i) {
            auto m = Message(static_cast<uint32_t>(i), "data");
            c.Send(m.data(), m.size());
        }
    });
    Recorder stalledRecorder, livelyRecorder;
    ClientSocket a, b;
    a.RegSocketEventObserver(&stalledRecorder);
    b.RegSocketEventObserver(&livelyRecorder);
    ASSERT_NE(a.ConnectServer("127.0.0.1", stalled.Port()), 0);
    ASSERT_NE(b.ConnectServer("127.0.0.1", lively.Port()), 0);
    // One connected and fifty messages. If a reader waiting for the rest of the other connection's
    // header held this one up, the count would not be reached.
    EXPECT_TRUE(livelyRecorder.WaitForCount(51));
    // The stalled connection's own thread reports its connect whenever it runs.
    EXPECT_TRUE(stalledRecorder.WaitForCount(1));
    EXPECT_EQ(stalledRecorder.Events(), (std::vector<std::string>{"connected"}));
    // Sending on the stalled connection still works, and closing it is prompt.
    auto m = Message(1, "x");
    EXPECT_NE(a.SendIOData(m.data(), static_cast<int>(m.size())), 0);
    auto start = std::chrono::steady_clock::now();
    a.UnInite(CLIENT_CLOSE_NORMAL);
    // Closing must interrupt a reader that is still waiting for half a header, since the peer will
    // never send the rest.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1000ms);
    EXPECT_EQ(stalledRecorder.Events().back(), "closed 0");
    b.UnInite(CLIENT_CLOSE_NORMAL);
}

// Several threads send at once and the main thread closes meanwhile: every
// message that reaches the peer is whole, each thread's arrive in order, and
// no send is entered on a closed descriptor.
TEST(ClientSocketTest, ConcurrentSendsStayWholeAlsoWhileUnIniteRuns) {
    Peer peer;
    Recorder recorder;
    ClientSocket socket;
    socket.RegSocketEventObserver(&recorder);
    ASSERT_NE(socket.ConnectServer("127.0.0.1", peer.Port()), 0);
    constexpr int kThreads = 4;
    constexpr int kMessages = 400;
    // Counts the sends that answered nonzero; atomic because four threads add to it.
    std::atomic<int> accepted{0};
    std::vector<std::thread> senders;
    for (int t = 0; t < kThreads; ++t) {
        senders.emplace_back([&, t] {
            for (int i = 0; i < kMessages; ++i) {
                // Carries the sender, its running index and a filler of 0 to 96 characters. Thread
                // 2 at index 100 sends "2:100:qqq", since 100 % 97 = 3. The changing lengths make
                // mixed bytes from two senders show up as a wrong payload or a wrong command.
                std::string payload =
                    std::to_string(t) + ":" + std::to_string(i) + ":" + std::string(i % 97, 'q');
                auto m = Message(static_cast<uint32_t>(t), payload);
                if (socket.SendIOData(m.data(), static_cast<int>(m.size())) != 0)
                    ++accepted;
            }
        });
    }
    // Lets some sends through before the close. The checks do not depend on how many, so the close
    // may fall anywhere in the run.
    std::this_thread::sleep_for(5ms);
    socket.UnInite(CLIENT_CLOSE_NORMAL);
    for (std::thread& t : senders)
        t.join();
    // Whatever was accepted before the close arrived whole; nothing after it was.
    ASSERT_TRUE(peer.WaitFor([&] { return peer.closed == 1; }));
    std::vector<int> next(kThreads, 0);
    // Taken only after WaitFor has returned, because WaitFor locks the same mutex.
    std::lock_guard<std::mutex> lock(peer.Lock());
    // The senders are joined, so the counter is final. Equality rules out both an accepted message
    // that was lost and a refused one that arrived.
    EXPECT_EQ(peer.messages.size(), static_cast<size_t>(accepted.load()));
    for (const auto& [command, payload] : peer.messages) {
        // Also guards the index into next, which has one entry for each sender.
        ASSERT_LT(command, static_cast<uint32_t>(kThreads));
        // The command is the sender's number, so next holds the index expected from that thread.
        // The indexes must run from 0 without gaps, because sends are refused only from the close
        // onwards.
        int i = next[command]++;
        EXPECT_EQ(payload,
                  std::to_string(command) + ":" + std::to_string(i) + ":" + std::string(i % 97, 'q'));
    }
}
