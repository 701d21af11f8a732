/*
 * Runs a DevServer and speaks to it through plain sockets, with the messages built and read byte
 * by byte here, so that the wire layout itself is tested. A login on the login port returns a code
 * id, which the hall and video ports then accept together with the same user id. Each fixture test
 * gets its own server with two accounts on ports chosen by the system. The server handles input on
 * its own time, so the tests poll its counters until a deadline before they compare them.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "DevServer.h"

namespace {

using devserver::DevServer;

// A blocking loopback client speaking whole messages (u32 command, u32 length, payload).
class RawClient {
public:
    // A failed connect is kept for Connected() instead of being reported here, so each test
    // decides how to treat it.
    explicit RawClient(unsigned port) {
        m_fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Limits each recv to five seconds, so a server that stays silent fails a test instead of
        // hanging it.
        timeval timeout{5, 0};
        setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
        m_connected = connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    }
    ~RawClient() { close(m_fd); }
    bool Connected() const { return m_connected; }

    // Both header fields go out lowest byte first: command 2 with 93 payload bytes starts 02 00 00
    // 00 5D 00 00 00.
    void Send(uint32_t command, const std::vector<uint8_t>& payload) {
        std::vector<uint8_t> bytes(8);
        for (int i = 0; i < 4; ++i) {
            bytes[i] = static_cast<uint8_t>(command >> (8 * i));
            bytes[4 + i] = static_cast<uint8_t>(payload.size() >> (8 * i));
        }
        bytes.insert(bytes.end(), payload.begin(), payload.end());
        // MSG_NOSIGNAL turns a send on a connection the server has closed into an error instead of
        // a SIGPIPE that would end the test program.
        ASSERT_EQ(send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
    }
    // One message; false when the connection ended or nothing came in time.
    bool Receive(uint32_t& command, std::vector<uint8_t>& payload) {
        uint8_t header[8];
        if (!ReadAll(header, 8))
            return false;
        command = Le32(header);
        // The payload is sized from the header. With length 0 the read below succeeds at once
        // without touching the socket.
        payload.resize(Le32(header + 4));
        return ReadAll(payload.data(), payload.size());
    }
    static uint32_t Le32(const uint8_t* p) {
        // The top byte is made unsigned before the shift, because as an int a value from 0x80 up
        // would reach the sign bit. FB FF FF FF gives 0xFFFFFFFB.
        return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
    }

private:
    bool ReadAll(uint8_t* out, size_t size) {
        size_t got = 0;
        // TCP may deliver a message in several parts, so reading goes on until the requested size
        // is complete.
        while (got < size) {
            ssize_t n = recv(m_fd, out + got, size - got, 0);
            // Zero means that the server closed, a negative value an error or the time-out; the
            // caller is not told which.
            if (n <= 0)
                return false;
            got += static_cast<size_t>(n);
        }
        return true;
    }
    int m_fd = -1;
    bool m_connected = false;
};

// Builds a fixed-width text field of 16-bit units, low byte first and filled with zeros. At most
// units - 1 characters are copied, so a terminator remains: "demo" in 13 units uses 8 of 26 bytes.
std::vector<uint8_t> Units(const std::u16string& text, size_t units) {
    std::vector<uint8_t> bytes(units * 2, 0);
    for (size_t i = 0; i < text.size() && i + 1 < units; ++i) {
        bytes[2 * i] = static_cast<uint8_t>(text[i]);
        bytes[2 * i + 1] = static_cast<uint8_t>(text[i] >> 8);
    }
    return bytes;
}

// The reverse of Units: stops at a zero unit, at the field's width or at the end of the bytes, so
// a short reply gives a short or empty text instead of a read past the end.
std::u16string TextAt(const std::vector<uint8_t>& bytes, size_t offset, size_t units) {
    std::u16string text;
    for (size_t i = 0; i < units && offset + 2 * i + 1 < bytes.size(); ++i) {
        char16_t unit = static_cast<char16_t>(bytes[offset + 2 * i] | bytes[offset + 2 * i + 1] << 8);
        if (unit == 0)
            break;
        text += unit;
    }
    return text;
}

// One zero byte, the account in 13 units and the digest in 33: 1 + 26 + 66 = 93 bytes.
std::vector<uint8_t> LoginRequest(const std::u16string& account, const std::u16string& digest) {
    std::vector<uint8_t> payload{0};
    std::vector<uint8_t> a = Units(account, 13), d = Units(digest, 33);
    payload.insert(payload.end(), a.begin(), a.end());
    payload.insert(payload.end(), d.begin(), d.end());
    return payload;
}

// MD5 of "123456" and of "password".
constexpr char16_t kDigest123456[] = u"e10adc3949ba59abbe56e057f20f883e";
constexpr char16_t kDigestPassword[] = u"5f933566e6a228758725650790720349";

// The lines differ on purpose: a comment, an empty line, both line endings and one digest in
// capitals. The tests log in to demo with the lower-case digest, so the comparison must ignore
// case.
const char* kAccounts = "# the development accounts\n"
                        "demo E10ADC3949BA59ABBE56E057F20F883E 10001 NickName=演示 Money=-5 Level=3\r\n"
                        "\n"
                        "banned 5f933566e6a228758725650790720349 10002 Banned=1\n";

class LoginServer : public ::testing::Test {
protected:
    // Port 0 asks for a free port for each service, so that test runs do not collide; the real
    // ones are read through Port(). A failed assertion here keeps the test body from running.
    void SetUp() override {
        devserver::Options options;
        options.loginPort = 0;
        options.hallPort = 0;
        options.picPort = 0;
        options.videoPort = 0;
        std::string error;
        ASSERT_TRUE(devserver::ParseAccounts(kAccounts, options.accounts, error)) << error;
        m_server = std::make_unique<DevServer>(options, nullptr);
        ASSERT_TRUE(m_server->Start());
    }

    // Logs in; the reply's payload, and the server list's when one follows.
    std::vector<uint8_t> Login(const std::u16string& account, const std::u16string& digest,
                               std::vector<uint8_t>* list = nullptr) {
        // Every login uses a new connection, which closes when this function returns.
        RawClient client(m_server->Port(devserver::kLogin));
        EXPECT_TRUE(client.Connected());
        client.Send(2, LoginRequest(account, digest));
        uint32_t command = 0;
        std::vector<uint8_t> reply;
        EXPECT_TRUE(client.Receive(command, reply));
        EXPECT_EQ(command, 3u);
        // Byte 16 of the reply is the result code. The list is read only after a success, since
        // waiting for one after a refusal would end in the receive time-out. Without a list
        // argument it is left unread.
        if (list != nullptr && reply.size() > 16 && reply[16] == 1) {
            EXPECT_TRUE(client.Receive(command, *list));
            EXPECT_EQ(command, 4u);
        }
        return reply;
    }

    std::unique_ptr<DevServer> m_server;
};

TEST_F(LoginServer, AnswersEachResultCode) {
    struct Case {
        std::u16string account;
        std::u16string digest;
        int result;
    } cases[] = {
        {u"demo", kDigest123456, 1},   {u"demo", kDigestPassword, 2}, {u"banned", kDigestPassword, 3},
        {u"banned", kDigest123456, 2},                              // the password is checked before the ban
        {u"nobody", kDigest123456, 4}, {u"Demo", kDigest123456, 4}, // names are exact
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> reply = Login(c.account, c.digest);
        // Checked first, because the result code at index 16 needs at least 17 bytes.
        ASSERT_GE(reply.size(), 17u);
        EXPECT_EQ(reply[16], c.result);
        // Only a success carries the player block.
        EXPECT_EQ(reply.size(), c.result == 1 ? 17u + 227u : 17u);
        EXPECT_EQ(m_server->GetStats(devserver::kLogin).lastLoginResult, c.result);
    }
    // Counts answered attempts, not successes: six cases, of which only one succeeds.
    EXPECT_EQ(m_server->GetStats(devserver::kLogin).logins, 6);
}

TEST_F(LoginServer, SuccessSendsThePlayerBlockAndTheServerList) {
    std::vector<uint8_t> list;
    std::vector<uint8_t> reply = Login(u"demo", kDigest123456, &list);
    ASSERT_EQ(reply.size(), 17u + 227u);
    // Offsets into the block start after the 17 leading bytes, so the code id at 123 here is at 17
    // + 123 in a whole reply.
    std::vector<uint8_t> block(reply.begin() + 17, reply.end());
    EXPECT_EQ(RawClient::Le32(block.data()), 10001u);
    EXPECT_EQ(block[6], 3);                                    // Level
    EXPECT_EQ(RawClient::Le32(block.data() + 7), 0xFFFFFFFBu); // Money -5
    EXPECT_EQ(TextAt(block, 15, 13), u"demo");                 // ACCName defaults to the account
    EXPECT_EQ(TextAt(block, 41, 13), u"演示");                 // NickName from UTF-8
    std::u16string code = TextAt(block, 123, 33);
    // 32 characters and a terminator fill the 33-unit field.
    EXPECT_EQ(code.size(), 32u);

    // An entry takes 40 bytes: a 2-byte kind, a 2-byte port and 18 units of address, which are 36
    // bytes.
    ASSERT_EQ(list.size(), 3u * 40u);
    struct Expected {
        uint16_t kind;
        unsigned port;
    } expected[] = {{1, m_server->Port(devserver::kHall)},
                    {7, m_server->Port(devserver::kPicture)},
                    {3, m_server->Port(devserver::kVideo)}};
    // The order is part of the check: hall, picture and video, each with the port its service
    // really got.
    for (size_t i = 0; i < 3; ++i) {
        const uint8_t* entry = list.data() + 40 * i;
        EXPECT_EQ(entry[0] | entry[1] << 8, expected[i].kind);
        EXPECT_EQ(static_cast<unsigned>(entry[2] | entry[3] << 8), expected[i].port);
        EXPECT_EQ(TextAt(list, 40 * i + 4, 18), u"127.0.0.1");
    }
    // A second login hands out another code id.
    std::vector<uint8_t> again = Login(u"demo", kDigest123456);
    EXPECT_NE(TextAt(again, 17 + 123, 33), code);
}

TEST_F(LoginServer, HallAcceptsOnlyCodeIdsItHandedOut) {
    std::vector<uint8_t> reply = Login(u"demo", kDigest123456);
    ASSERT_EQ(reply.size(), 17u + 227u);
    std::u16string code = TextAt(reply, 17 + 123, 33);

    // The user id in four bytes, then the code id in 33 units: 4 + 66 = 70 bytes.
    auto identity = [](uint32_t id, const std::u16string& codeId) {
        std::vector<uint8_t> payload(4);
        for (int i = 0; i < 4; ++i)
            payload[i] = static_cast<uint8_t>(id >> (8 * i));
        std::vector<uint8_t> units = Units(codeId, 33);
        payload.insert(payload.end(), units.begin(), units.end());
        return payload;
    };
    // The second case pairs a valid code with the id of the other account, so knowing a code is
    // not enough; the third is well formed but was never handed out.
    struct Case {
        uint32_t id;
        std::u16string code;
        bool accepted;
    } cases[] = {
        {10001, code, true},
        {10002, code, false}, // another user's id
        {10001, u"0123456789abcdef0123456789abcdef", false},
    };
    int accepted = 0;
    for (const Case& c : cases) {
        RawClient hall(m_server->Port(devserver::kHall));
        ASSERT_TRUE(hall.Connected());
        uint32_t command = 0;
        std::vector<uint8_t> payload;
        // The hall speaks first: its command 5 has to arrive before the identity is sent.
        ASSERT_TRUE(hall.Receive(command, payload));
        ASSERT_EQ(command, 5u);
        hall.Send(6, identity(c.id, c.code));
        accepted += c.accepted ? 1 : 0;
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        devserver::Stats stats;
        // The counters cover all connections so far, so case i waits for i + 1 verdicts in total;
        // the third waits until accepted and refused ones add up to 3. The deadline ends the loop
        // if a verdict never comes.
        do {
            stats = m_server->GetStats(devserver::kHall);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        } while (stats.identitiesOk + stats.identitiesBad < 1 + (&c - cases) &&
                 std::chrono::steady_clock::now() < until);
        // Compared with the running total, so a refused identity must leave the accepted count
        // unchanged.
        EXPECT_EQ(stats.identitiesOk, accepted);
        if (!c.accepted) { // a refused identity ends the connection
            EXPECT_FALSE(hall.Receive(command, payload));
        }
    }
}

TEST_F(LoginServer, VideoRelayCountsLoginsWithHandedOutCodeIds) {
    std::vector<uint8_t> reply = Login(u"demo", kDigest123456);
    ASSERT_EQ(reply.size(), 17u + 227u);
    std::u16string code = TextAt(reply, 17 + 123, 33);
    // Narrowing each unit to one byte loses nothing here, as the characters are ASCII.
    std::string narrow(code.begin(), code.end()); // hex digits: the same in any code page

    // u32 id, u32 length, the code id's bytes; `length` overrides the true one.
    auto login = [](uint32_t id, const std::string& codeId, int64_t length = -1) {
        // The true code id gives 8 + 32 = 40 bytes. The stated length is free, so that it can
        // disagree with the bytes that follow.
        std::vector<uint8_t> payload(8);
        uint32_t n = length >= 0 ? static_cast<uint32_t>(length) : static_cast<uint32_t>(codeId.size());
        for (int i = 0; i < 4; ++i) {
            payload[i] = static_cast<uint8_t>(id >> (8 * i));
            payload[4 + i] = static_cast<uint8_t>(n >> (8 * i));
        }
        payload.insert(payload.end(), codeId.begin(), codeId.end());
        return payload;
    };
    // The accepted login has to come first, because the user and code recorded from it are
    // expected again after every refusal. Length 40 claims 8 bytes more than the 32 present,
    // length 3 leaves 29 over, and the last payload is just the id 10001 (0x2711) in its four
    // bytes.
    struct Case {
        const char* what;
        std::vector<uint8_t> payload;
        bool accepted;
    } cases[] = {
        {"handed out", login(10001, narrow), true},
        {"another user's id", login(10002, narrow), false},
        {"never handed out", login(10001, "0123456789abcdef0123456789abcdef"), false},
        {"length past the end", login(10001, narrow, 40), false},
        {"length short of the end", login(10001, narrow, 3), false},
        {"no length", {0x11, 0x27, 0, 0}, false},
    };
    int accepted = 0, refused = 0;
    for (const Case& c : cases) {
        // Adds the case's name to any failure below, since the checks are the same for each.
        SCOPED_TRACE(c.what);
        RawClient video(m_server->Port(devserver::kVideo));
        ASSERT_TRUE(video.Connected());
        video.Send(1, c.payload);
        (c.accepted ? accepted : refused) += 1;
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        devserver::Stats stats;
        // Each connection adds one verdict of either kind, so the sum tells when this login has
        // been judged.
        do {
            stats = m_server->GetStats(devserver::kVideo);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        } while (stats.videoLogins + stats.videoLoginsBad < accepted + refused &&
                 std::chrono::steady_clock::now() < until);
        EXPECT_EQ(stats.videoLogins, accepted);
        EXPECT_EQ(stats.videoLoginsBad, refused);
        EXPECT_EQ(stats.lastId, 10001); // only an accepted login is recorded
        EXPECT_EQ(stats.lastCodeId, code);
        uint32_t command = 0;
        std::vector<uint8_t> payload;
        if (!c.accepted) { // a refused login ends the connection
            EXPECT_FALSE(video.Receive(command, payload));
        }
    }
}

TEST(LoginServerAccounts, RejectsMalformedLinesNamingThem) {
    struct Case {
        const char* text;
        const char* error; // empty: accepted
    } cases[] = {
        {"a e10adc3949ba59abbe56e057f20f883e 1\n", ""},
        {"twelve_chars e10adc3949ba59abbe56e057f20f883e 1\n", ""},
        {"thirteen_char e10adc3949ba59abbe56e057f20f883e 1\n", "line 1: the account name"},
        {"\nx e10adc3949ba59abbe56e057f2 1\n", "line 2: the password MD5"},
        {"x e10adc3949ba59abbe56e057f20f883g 1\n", "line 1: the password MD5"},
        {"x e10adc3949ba59abbe56e057f20f883e 99999999999\n", "line 1: the user id"},
        {"x e10adc3949ba59abbe56e057f20f883e\n", "line 1: an account needs"},
        {"x e10adc3949ba59abbe56e057f20f883e 1 Level=256\n", "line 1: Level takes"},
        {"x e10adc3949ba59abbe56e057f20f883e 1 Colour=3\n", "line 1: unknown field Colour"},
        {"x e10adc3949ba59abbe56e057f20f883e 1 NickName\n", "line 1: expected Field=Value"},
        {"x e10adc3949ba59abbe56e057f20f883e 1\nx e10adc3949ba59abbe56e057f20f883e 2\n",
         "line 2: the account x"},
    };
    for (const Case& c : cases) {
        // A fresh list for each case, so an account named x from an earlier case cannot count as a
        // duplicate.
        std::vector<devserver::Account> accounts;
        std::string error;
        bool ok = devserver::ParseAccounts(c.text, accounts, error);
        EXPECT_EQ(ok, c.error[0] == '\0') << c.text;
        // Only the start of the message is compared. An empty expectation matches any text, so
        // accepted cases rest on the check above.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.text << " -> " << error;
    }
    // A long nickname is cut so that its field keeps its terminator.
    std::vector<devserver::Account> accounts;
    std::string error;
    ASSERT_TRUE(devserver::ParseAccounts("x e10adc3949ba59abbe56e057f20f883e 1 NickName=abcdefghijklmnopq\n",
                                         accounts, error));
    // Of the 17 letters, the first 12 remain in the 13 units at offset 41.
    EXPECT_EQ(TextAt(accounts[0].block, 41, 13), u"abcdefghijkl");
}

TEST(LoginServerOptions, WithoutTheLoginServerEveryWellFormedIdentityPasses) {
    devserver::Options options;
    // Only the hall gets a port here, and no accounts are loaded, so no code id can have been
    // handed out before the identity arrives.
    options.hallPort = 0;
    DevServer server(options, nullptr);
    ASSERT_TRUE(server.Start());
    RawClient hall(server.Port(devserver::kHall));
    uint32_t command = 0;
    std::vector<uint8_t> payload;
    ASSERT_TRUE(hall.Receive(command, payload));
    // The same 70-byte layout as a real identity: user id 7, then a code id of the single letter
    // z, with the zeros behind it as terminator and filling.
    std::vector<uint8_t> identity(70, 0);
    identity[0] = 7;
    identity[4] = 'z';
    hall.Send(6, identity);
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // One identity is sent, so the first count is the verdict. A refusal would leave it at 0 until
    // the deadline and fail the check below.
    while (server.GetStats(devserver::kHall).identitiesOk == 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(server.GetStats(devserver::kHall).identitiesOk, 1);
}

} // namespace
