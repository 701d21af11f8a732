/*
 * Drives the client's network connections over loopback against a development server, which runs
 * inside the test process except in the last test, where it is a separate program. What the
 * connections report is drained from one queue of ClientMessage records into a vector, and the
 * tests wait on that vector or count in it. The server's side is read from its statistics, which
 * change on its own threads and are therefore mostly polled. The connections come from Instance()
 * and outlive a test, so closing them and emptying the queue between tests keeps one test's
 * records out of the next.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "DevServer.h"
#include "host/TQPlayer.h"
#include "net/AppNetBridge.h"
#include "net/WBNet.h"
#include "net/support/NetTestSupport.h"

using namespace std::chrono_literals;
using nettest::IsConnectionEvent;

// Handed to posix_spawn below so that the server program inherits this process's environment.
extern char** environ;

namespace {

// The player whose identity the connections present.
void SetPlayer(int32_t id, const std::u16string& code) {
    // Zeroed first, so whatever follows a short code in the block reads as zeros.
    uint8_t block[CTQPlayer::kSize] = {};
    // Low byte first: 4242 is 0x1092 and becomes 92 10 00 00. The cast to unsigned keeps the shift
    // well defined for negative ids.
    for (int i = 0; i < 4; ++i)
        block[i] = static_cast<uint8_t>(static_cast<uint32_t>(id) >> (8 * i));
    // Each UTF-16 unit takes two bytes, low byte first, so 'C' is stored as 43 00. The code must
    // fit between kCodeIdOffset and the end of the block.
    for (size_t i = 0; i < code.size(); ++i) {
        block[CTQPlayer::kCodeIdOffset + 2 * i] = static_cast<uint8_t>(code[i]);
        block[CTQPlayer::kCodeIdOffset + 2 * i + 1] = static_cast<uint8_t>(code[i] >> 8);
    }
    LocalPlayer().Fill(block, sizeof(block));
}

// Uses EXPECT because gtest's ASSERT macros need a void function. After a failed start the caller
// still gets the server object.
std::unique_ptr<devserver::DevServer> StartServer(devserver::Options options) {
    auto server = std::make_unique<devserver::DevServer>(std::move(options), nullptr);
    EXPECT_TRUE(server->Start());
    return server;
}

// Port 0 lets the system choose a free port, so tests must ask the running server for the number
// through Port().
devserver::Options HallAndGame() {
    devserver::Options options;
    options.hallPort = 0;
    options.gamePort = 0;
    return options;
}

// A port on loopback that nobody listens on.
unsigned ClosedPort() {
    // Starting and stopping a server yields a port number that was just valid and has no listener
    // any more.
    devserver::Options options;
    options.hallPort = 0;
    devserver::DevServer server(options, nullptr);
    server.Start();
    unsigned port = server.Port(devserver::kHall);
    server.Stop();
    return port;
}

// Each test starts from an empty queue and leaves one behind.
class ConnectionTest : public ::testing::Test {
protected:
    // The identity is set before a test connects; the identity test expects exactly these two
    // values back from the server.
    void SetUp() override {
        SetPlayer(4242, u"CODE-42");
        nettest::DrainFor(seen, 0ms);
        nettest::DeletePackets(seen);
    }
    // Closing comes before draining, since a connection that is still open could queue another
    // record after the drain and leave it to the next test.
    void TearDown() override {
        NetCloseAll();
        nettest::DrainFor(seen, 0ms);
        nettest::DeletePackets(seen);
    }
    // On success the matching record is the last one in seen, which callers use through
    // seen.back().
    bool WaitEvent(int type, int state) {
        return nettest::WaitForRecord(
            seen, [&](const ClientMessage& m) { return IsConnectionEvent(m, type, state); });
    }
    // The kind is tested first because only a packet record has a packet to ask for its command.
    bool WaitPacket(uint32_t command) {
        return nettest::WaitForRecord(seen, [&](const ClientMessage& m) {
            return m.kind == kPacketMessage && m.packet.packet->GetCommand() == command;
        });
    }
    // Looks only at records already moved into seen. A test for absence has to drain for a while
    // first, or a late record goes unnoticed.
    int Count(const std::function<bool(const ClientMessage&)>& match) const {
        int n = 0;
        for (const ClientMessage& m : seen)
            n += match(m) ? 1 : 0;
        return n;
    }
    // Everything drained so far in this test. Packets in it stay usable until DeletePackets, which
    // the fixture calls at the end.
    std::vector<ClientMessage> seen;
};

} // namespace

TEST_F(ConnectionTest, ConnectResultsAndClosesAreQueuedAsConnectionEvents) {
    auto server = StartServer(HallAndGame());
    // The type serves both to match events and to pick the server's port, so the client's and the
    // server's numbering must agree for these two.
    struct Case {
        CWBNetConnection* connection;
        int type;
    } cases[] = {{CWBClientNet::Instance(), kNetHall}, {CWBGameNet::Instance(), kNetGame}};
    for (const Case& c : cases) {
        // A refused connect is reported twice: by the result 0 and by a queued event.
        EXPECT_EQ(c.connection->Connect("127.0.0.1", ClosedPort()), 0);
        ASSERT_TRUE(WaitEvent(c.type, kNetConnectFailed));
        // The record is the fixed one: kind 1, first parameter 0, code 4, type, state.
        const ClientMessage& failed = seen.back();
        EXPECT_EQ(failed.kind, 1);
        EXPECT_EQ(failed.system.param1, 0);
        EXPECT_EQ(failed.system.code, 4);
        // The same connection object is used again right after its failure, so a failed attempt
        // must not leave it unusable.
        EXPECT_NE(c.connection->Connect("127.0.0.1", server->Port(c.type)), 0);
        ASSERT_TRUE(WaitEvent(c.type, kNetConnected));
    }
    // The server going away is reported for both; a close of our own is not.
    // The two closes arrive in either order.
    server->Stop();
    auto closed = [&](int type) {
        return Count([&](const ClientMessage& m) { return IsConnectionEvent(m, type, kNetClosed); });
    };
    // The predicate ignores the record it is given and counts over all of seen. Waiting for one
    // type and then the other would depend on which close came first.
    EXPECT_TRUE(nettest::WaitForRecord(seen, [&](const ClientMessage&) {
        return closed(kNetHall) == 1 && closed(kNetGame) == 1;
    }));
    auto again = StartServer(HallAndGame());
    ASSERT_NE(CWBClientNet::Instance()->Connect("127.0.0.1", again->Port(devserver::kHall)), 0);
    CWBClientNet::Instance()->Close();
    // Nothing is expected here, so the time is given for an unwanted closed event to show up.
    nettest::DrainFor(seen, 100ms);
    // The one event is from the first server's stop; reporting our own Close would make it 2.
    EXPECT_EQ(Count([](const ClientMessage& m) { return IsConnectionEvent(m, kNetHall, kNetClosed); }), 1);
}

TEST_F(ConnectionTest, IdentityRequestsAreAnsweredOnTheConnectionTheyName) {
    // The hall server asks with byte 4: the game connection answers.
    devserver::Options hallOptions;
    hallOptions.hallPort = 0;
    hallOptions.identityByte = 4;
    auto hall = StartServer(hallOptions);
    devserver::Options gameOptions;
    gameOptions.gamePort = 0;
    // The game server does not ask for itself, so an identity it counts can only come from the
    // hall server's request.
    gameOptions.askIdentity = false;
    auto game = StartServer(gameOptions);
    // The game connection must be up before the hall connects, because the hall's request is
    // answered over it.
    ASSERT_NE(CWBGameNet::Instance()->Connect("127.0.0.1", game->Port(devserver::kGame)), 0);
    ASSERT_NE(CWBClientNet::Instance()->Connect("127.0.0.1", hall->Port(devserver::kHall)), 0);
    ASSERT_TRUE(nettest::Eventually([&] { return game->GetStats(devserver::kGame).identitiesOk == 1; }));
    devserver::Stats stats = game->GetStats(devserver::kGame);
    EXPECT_EQ(stats.lastId, 4242);
    EXPECT_EQ(stats.lastCodeId, u"CODE-42");
    // Byte 9 names no connection: nothing is sent anywhere. Neither request
    // ever reaches the scripts.
    hall->SendToAll(devserver::kHall, 5, {9});
    hall->SendToAll(devserver::kHall, 5, {}); // without its byte: ignored
    // Acts as a marker: one connection keeps its messages in order, so when 77 arrives both
    // requests before it have been handled.
    hall->SendToAll(devserver::kHall, 77, {});
    ASSERT_TRUE(WaitPacket(77));
    // Leaves time for a wrongly sent answer to reach a server and be counted.
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(hall->GetStats(devserver::kHall).identitiesOk, 0);
    EXPECT_EQ(game->GetStats(devserver::kGame).identitiesOk, 1);
    EXPECT_EQ(game->GetStats(devserver::kGame).identitiesBad + hall->GetStats(devserver::kHall).identitiesBad,
              0);
    nettest::DrainFor(seen, 20ms);
    EXPECT_EQ(Count([](const ClientMessage& m) {
                  return m.kind == kPacketMessage && m.packet.packet->GetCommand() == 5;
              }),
              0);
    // A message of length 0 reaches the scripts as a packet of Size 0.
    EXPECT_EQ(Count([](const ClientMessage& m) {
                  return m.kind == kPacketMessage && m.packet.packet->GetCommand() == 77 &&
                         m.packet.packet->Size() == 0 && m.packet.packet->GetRPos() == 0;
              }),
              1);
}

TEST_F(ConnectionTest, ScriptsSendAndReceiveThroughTheirTables) {
    devserver::Options options = HallAndGame();
    // The server sends messages back, which gives the test a packet to read from script. Identity
    // requests are off to keep other traffic out.
    options.echo = true;
    options.askIdentity = false;
    auto server = StartServer(options);
    nettest::LuaState lua;
    ASSERT_NE(CWBClientNet::Instance()->Connect("127.0.0.1", server->Port(devserver::kHall)), 0);
    ASSERT_NE(CWBGameNet::Instance()->Connect("127.0.0.1", server->Port(devserver::kGame)), 0);
    struct Case {
        const char* expression;
        const char* value;
    } cases[] = {
        {"TQSocket.SendHall(7, 0, {{T='UINT8', V=1}, 5, {T='UINT16', V=2}})", "true"},
        {"TQSocket.SendGame(7, 0, 'x')", "false"},
        {"TQSocket:SendGame(8, 2, {{T='ACHAR', L=1, V='z'}})", "true"},
        {"(function() local p = TQPacket.New(9, 0) TQPacket.Write(p, TQPacket.UINT32, 0, -1) "
         "TQSocket.TCPSend(TQSocket.SOCKET_HALL, p) TQSocket.TCPSend(TQSocket.SOCKET_NAT, p) "
         "TQPacket.Delete(p) return true end)()",
         "true"},
        {"TQSocket.CloseSocket(TQSocket.SOCKET_NAT)", "false"},
        {"TQSocket.IsHaveSocket(TQSocket.SOCKET_NAT)", "false"},
        {"TQSocket.IsHaveSocket(TQSocket.SOCKET_HALL)", "true"},
        {"TQSocket.CloseSocket(99)", "false"},
    };
    // The order matters: the hall messages are checked below by position, and the checks for an
    // open socket need the connections still up.
    for (const auto& c : cases)
        EXPECT_EQ(lua.Eval(c.expression), c.value) << c.expression;
    // Two of the sends reach the hall, commands 7 and 9. The packet sent to the NAT socket arrives
    // at neither server, and the string in place of a table is refused.
    ASSERT_TRUE(nettest::Eventually([&] { return server->GetStats(devserver::kHall).messages.size() == 2; }));
    ASSERT_TRUE(nettest::Eventually([&] { return server->GetStats(devserver::kGame).messages.size() == 1; }));
    devserver::Stats hall = server->GetStats(devserver::kHall);
    EXPECT_EQ(hall.messages[0].first, 7u);
    // The UINT8 1 gives 01 and the UINT16 2 gives 02 00; the bare 5 between them is no field table
    // and adds no bytes.
    EXPECT_EQ(nettest::Hex(hall.messages[0].second), "01 02 00");
    EXPECT_EQ(hall.messages[1].first, 9u);
    // -1 written as UINT32 wraps to the largest value, so all four bytes are FF.
    EXPECT_EQ(nettest::Hex(hall.messages[1].second), "FF FF FF FF");
    // The second argument 2 shows as two zero bytes ahead of the data, where the hall message with
    // 0 has none. The one-character field then takes two bytes, 7A 00.
    EXPECT_EQ(nettest::Hex(server->GetStats(devserver::kGame).messages[0].second), "00 00 7A 00");
    // The echo comes back as a packet the scripts read.
    ASSERT_TRUE(WaitPacket(7));
    CTQPacket* echoed = seen.back().packet.packet;
    // Scripts refer to a packet by its handle, a plain number, so the packet must not be deleted
    // before the reads below.
    lua_pushnumber(lua.L(), static_cast<lua_Number>(echoed->Handle()));
    lua_setglobal(lua.L(), "h");
    // The reads move through the packet from left to right: 01 gives 1, then 02 00 gives 2, and
    // the sum is 3.
    EXPECT_EQ(lua.Eval("TQPacket.Read(h, TQPacket.UINT8, 0) + TQPacket.Read(h, TQPacket.UINT16, 0)"), "3");
    // A script's close is no closed event.
    EXPECT_EQ(lua.Eval("TQSocket.CloseSocket(TQSocket.SOCKET_HALL)"), "true");
    lua.Run("TQSocket.RemoveSocket(TQSocket.SOCKET_GAME)");
    nettest::DrainFor(seen, 100ms);
    // The connection type is not tested, so this covers both the closed hall socket and the
    // removed game socket.
    EXPECT_EQ(Count([](const ClientMessage& m) { return m.kind == kSystemMessage && m.system.param3 == 3; }),
              0);
    EXPECT_EQ(lua.Eval("TQSocket.SendHall(7, 0, {})"), "false"); // closed: not accepted
}

TEST_F(ConnectionTest, KeepAlivesGoToTheHallAndTheGameConnection) {
    auto server = StartServer(HallAndGame());
    ASSERT_NE(CWBClientNet::Instance()->Connect("127.0.0.1", server->Port(devserver::kHall)), 0);
    ASSERT_NE(CWBGameNet::Instance()->Connect("127.0.0.1", server->Port(devserver::kGame)), 0);
    // Called directly instead of waiting for a timer. Each call sends one keep-alive per
    // connection, so two calls must give exactly 2 on both servers.
    NetOnKeepAliveTimer();
    NetOnKeepAliveTimer();
    EXPECT_TRUE(nettest::Eventually([&] {
        return server->GetStats(devserver::kHall).keepAlives == 2 &&
               server->GetStats(devserver::kGame).keepAlives == 2;
    }));
    EXPECT_TRUE(NetHasSocket(kNetHall));
    EXPECT_FALSE(NetHasSocket(kNetNat));
    EXPECT_FALSE(NetSendIdentity(9));
}

TEST_F(ConnectionTest, AnOversizedHeaderClosesTheConnectionAndIsReported) {
    devserver::Options options;
    options.hallPort = 0;
    options.askIdentity = false;
    // One message of 4096 bytes will meet a client limit of 1024, set below.
    options.burstCount = 1;
    options.burstSize = 4096;
    auto server = StartServer(options);
    CWBClientNet* hall = CWBClientNet::Instance();
    // The settings belong to the socket, which may not exist yet. A connect that is bound to fail
    // is enough to create it.
    if (!hall->HasSocket())
        hall->Connect("127.0.0.1", ClosedPort());
    sockline::SocketSettings settings = hall->Socket()->GetSettings();
    sockline::SocketSettings small = settings;
    small.maxMessageSize = 1024;
    // Applied before the real connect, so that the limit already holds when the burst arrives.
    hall->Socket()->SetSettings(small);
    ASSERT_NE(hall->Connect("127.0.0.1", server->Port(devserver::kHall)), 0);
    // The client ends this connection itself, yet it is reported as closed, unlike a call to
    // Close().
    EXPECT_TRUE(WaitEvent(kNetHall, kNetClosed));
    EXPECT_EQ(Count([](const ClientMessage& m) { return m.kind == kPacketMessage; }), 0);
    // The instance is shared with other tests, which need the former size limit back.
    hall->Socket()->SetSettings(settings);
}

TEST_F(ConnectionTest, AStalledServerHoldsUpNeitherTheMainThreadNorOtherConnections) {
    devserver::Options stalledOptions;
    stalledOptions.gamePort = 0;
    stalledOptions.stallHeader = true;
    auto stalled = StartServer(stalledOptions);
    devserver::Options busyOptions;
    busyOptions.hallPort = 0;
    busyOptions.burstCount = 20;
    auto busy = StartServer(busyOptions);
    // The clock starts before the connects and stops after the Close of the stalled connection, so
    // blocking in any of these calls counts against the limit.
    auto start = std::chrono::steady_clock::now();
    ASSERT_NE(CWBGameNet::Instance()->Connect("127.0.0.1", stalled->Port(devserver::kGame)), 0);
    ASSERT_NE(CWBClientNet::Instance()->Connect("127.0.0.1", busy->Port(devserver::kHall)), 0);
    // One wait for each message of the burst, matching burstCount. The index in the failure text
    // tells how many had arrived.
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(WaitPacket(100)) << i;
    // The server counts the identity answer on its own thread; give it a moment.
    for (int i = 0; i < 200 && busy->GetStats(devserver::kHall).identitiesOk == 0; ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(busy->GetStats(devserver::kHall).identitiesOk, 1);
    CWBGameNet::Instance()->Close();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
}

TEST_F(ConnectionTest, TheLoginConnectionHandsOnlyRepliesAndServerListsToItsHandlers) {
    // The handlers may run on a network thread while the test reads their results, so both sides
    // take this lock.
    std::mutex lock;
    std::vector<uint32_t> handled;
    bool connected = false;
    LoginNetHandlers handlers;
    handlers.onConnected = [&] {
        std::lock_guard<std::mutex> guard(lock);
        connected = true;
    };
    auto record = [&](const sockline::Buffer& message) {
        std::lock_guard<std::mutex> guard(lock);
        // The first byte of the message is the low byte of its command, which is enough here as
        // the commands used are all below 256.
        handled.push_back(message.GetReadBufferPtr(0)[0]);
    };
    handlers.onLoginReply = record;
    handlers.onServerList = record;
    // Set before connecting, or the connected callback could be missed.
    CWBLoginNet::SetHandlers(handlers);
    devserver::Options options;
    options.hallPort = 0; // the login server speaks the same frames; its identity request is dropped too
    auto server = StartServer(options);
    ASSERT_NE(CWBLoginNet::Instance()->Connect("127.0.0.1", server->Port(devserver::kHall)), 0);
    // SendToAll reaches only connections the server already knows, and the client's Connect can
    // return before the server has counted it.
    ASSERT_TRUE(nettest::Eventually([&] { return server->GetStats(devserver::kHall).connections == 1; }));
    // Only 3 and 4 have a handler. 77 comes before them, 6 between them and 2 after them, so a
    // leak at any position would show in the recorded list.
    for (uint32_t command : {77u, 3u, 6u, 4u, 2u})
        server->SendToAll(devserver::kHall, command, {1, 2});
    ASSERT_TRUE(nettest::Eventually([&] {
        std::lock_guard<std::mutex> guard(lock);
        return handled.size() == 2;
    }));
    // Command 2 follows 4, so it may still be under way when two messages have been handled.
    std::this_thread::sleep_for(50ms);
    {
        std::lock_guard<std::mutex> guard(lock);
        EXPECT_TRUE(connected);
        EXPECT_EQ(handled, (std::vector<uint32_t>{3, 4}));
    }
    EXPECT_EQ(server->GetStats(devserver::kHall).identitiesOk, 0);
    nettest::DrainFor(seen, 0ms);
    EXPECT_TRUE(seen.empty()) << "the login connection queues nothing";
    // Closed before the handlers are replaced, because they refer to local variables of this test
    // by reference.
    CWBLoginNet::Instance()->Close();
    CWBLoginNet::SetHandlers({});
}

TEST_F(ConnectionTest, ThePictureConnectionSendsOnlyOnceConnected) {
    devserver::Options options;
    options.picPort = 0;
    auto server = StartServer(options);
    CWBPicNet* picture = CWBPicNet::Instance();
    // The flag stays set once a connection was made, even after the server is gone, so this part
    // runs only if nothing in this process has connected the picture instance before.
    if (!picture->IsConnectedFlagSet()) {
        // Before the library reported a connection, a send answers 1 and sends nothing.
        sockline::Buffer* buffer =
            sockline::BufferAllocator::GetInstance()->Allocate(sockline::BUFFER_LEVEL_SMALL);
        const unsigned char message[8] = {1, 0, 0, 0, 0, 0, 0, 0};
        buffer->AddData(message, 8);
        EXPECT_EQ(picture->Send(*buffer), 1);
        // Gives back the buffer taken from the allocator above; the caller keeps that duty even
        // when the send is turned down.
        buffer->Release();
    }
    ASSERT_NE(picture->Connect("127.0.0.1", server->Port(devserver::kPicture)), 0);
    // The identity answer is itself a send, so its arrival shows that sending works once
    // connected.
    EXPECT_TRUE(nettest::Eventually([&] { return server->GetStats(devserver::kPicture).identitiesOk == 1; }));
    EXPECT_TRUE(picture->IsConnectedFlagSet());
    // Its events are not the scripts' business.
    server->Stop();
    nettest::DrainFor(seen, 100ms);
    EXPECT_EQ(Count([](const ClientMessage& m) { return m.kind == kSystemMessage; }), 0);
    // Losing the server does not clear the flag.
    EXPECT_TRUE(picture->IsConnectedFlagSet());
}

// The program itself: started on port 0, it prints the port it chose.
TEST(DevServerProgramTest, PrintsItsPortsAndEchoes) {
    // The child writes its standard output into this pipe, and the test reads the port from it.
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<std::string> args = {DEVSERVER_PROGRAM, "--hall", "0", "--echo", "--duration", "30"};
    // The pointers refer to the strings in args, so args must stay unchanged until the spawn. The
    // list has to end with a null pointer.
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, DEVSERVER_PROGRAM, &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    // With the parent's write end closed, a child that exits early causes end of file instead of a
    // wait for the timeout.
    close(out[1]);
    std::string line;
    char c;
    pollfd p{out[0], POLLIN, 0};
    // Reads byte by byte so as to stop exactly at the newline. The 5 seconds apply to each byte; a
    // timeout or end of file leaves a partial line for the check below to report.
    while (poll(&p, 1, 5000) > 0 && read(out[0], &c, 1) == 1 && c != '\n')
        line += c;
    close(out[0]);
    const std::string prefix = "devserver: hall listening on 127.0.0.1:";
    ASSERT_EQ(line.compare(0, prefix.size(), prefix), 0) << line;
    // The rest of the line after the prefix is the number: "40123" gives port 40123.
    unsigned port = static_cast<unsigned>(std::stoul(line.substr(prefix.size())));

    std::vector<ClientMessage> seen;
    // This test has no fixture, so it empties the queue and sets the identity itself.
    nettest::DrainFor(seen, 0ms);
    nettest::DeletePackets(seen);
    SetPlayer(7, u"P");
    ASSERT_NE(CWBClientNet::Instance()->Connect("127.0.0.1", port), 0);
    nettest::LuaState lua;
    EXPECT_EQ(lua.Eval("TQSocket.SendHall(31, 0, {{T='UINT32', V=5}})"), "true");
    // The echo must carry the same command and 4 bytes, the size of the single UINT32 field.
    EXPECT_TRUE(nettest::WaitForRecord(seen, [](const ClientMessage& m) {
        return m.kind == kPacketMessage && m.packet.packet->GetCommand() == 31 &&
               m.packet.packet->Size() == 4;
    }));
    // Closing before the program is stopped makes this our own close, which queues no closed event
    // for a later test.
    CWBClientNet::Instance()->Close();
    nettest::DeletePackets(seen);
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    // WIFEXITED is false for a process killed by a signal, so the program has to catch SIGTERM and
    // end with status 0.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}
