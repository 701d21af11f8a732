#include <gtest/gtest.h>

#include "DevServer.h"
#include "net/AppNetBridge.h"
#include "net/WBNet.h"
#include "net/support/NetTestSupport.h"

using nettest::IsConnectionEvent;

// What happens before the connections' first use. The connection objects live
// for the whole process, so this runs as one sequence in a process of its own.
TEST(FirstUseTest, ReconnectsBeforeAndAfterTheFirstConnect) {
    std::vector<ClientMessage> seen;
    nettest::LuaState lua;

    // Nothing exists yet: no socket anywhere, and the keep-alive sends nothing.
    EXPECT_FALSE(NetHasSocket(kNetHall));
    EXPECT_FALSE(NetHasSocket(kNetGame));
    NetOnKeepAliveTimer();
    EXPECT_EQ(CWBClientNet::Existing(), nullptr);
    EXPECT_EQ(lua.Eval("TQSocket.IsHaveSocket(TQSocket.SOCKET_HALL)"), "false");
    // The picture answers whether its object existed before the call.
    EXPECT_EQ(lua.Eval("TQSocket.IsHaveSocket(TQSocket.SOCKET_PIC)"), "false");
    EXPECT_EQ(lua.Eval("TQSocket.IsHaveSocket(TQSocket.SOCKET_PIC)"), "true");

    // A reconnect before any Connect connects to an empty host and port 0: a failure.
    lua.Run("TQSocket.ReConnectHall()");
    ASSERT_TRUE(
        nettest::WaitForRecord(seen, [](const ClientMessage& m) { return IsConnectionEvent(m, 1, 2); }));
    EXPECT_EQ(CWBClientNet::Instance()->RememberedHost(), "");
    EXPECT_EQ(CWBClientNet::Instance()->RememberedPort(), 0u);
    EXPECT_TRUE(NetHasSocket(kNetHall)); // a connect was attempted, though it failed

    // The first address a connection is given is the one a reconnect goes back to.
    devserver::Options options;
    options.gamePort = 0;
    devserver::DevServer first(options, nullptr), second(options, nullptr);
    ASSERT_TRUE(first.Start());
    ASSERT_TRUE(second.Start());
    CWBGameNet* game = CWBGameNet::Instance();
    ASSERT_NE(game->Connect("127.0.0.1", first.Port(devserver::kGame)), 0);
    ASSERT_NE(game->Connect("127.0.0.1", second.Port(devserver::kGame)), 0);
    EXPECT_EQ(game->RememberedPort(), first.Port(devserver::kGame));
    lua.Run("TQSocket.ReConnectGame()");
    ASSERT_TRUE(nettest::Eventually([&] { return first.GetStats(devserver::kGame).connections == 2; }));
    EXPECT_TRUE(nettest::Eventually([&] { return second.GetStats(devserver::kGame).connections == 1; }));
    nettest::DrainFor(seen, std::chrono::milliseconds(20));
    int connected = 0;
    for (const ClientMessage& m : seen)
        connected += IsConnectionEvent(m, 4, 1) ? 1 : 0;
    EXPECT_EQ(connected, 3);
    NetCloseAll();
    nettest::DeletePackets(seen);
}
