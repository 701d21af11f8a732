/*
 * Runs a development server of up to five listeners, one for each port the options do not turn
 * off. Start creates the optional Traffic and then the listeners, whose socket events arrive in
 * OnAccepted, OnMessage and OnClosed; messages not handled there go to Traffic or are kept in the
 * statistics. Logins tie the listeners together: AnswerLogin has a code id recorded in m_issued,
 * and CheckIdentity and CheckVideoLogin later look it up through IsIdentityAccepted. What a
 * listener sends itself passes through SendBytes, which counts bytes per connection. Stop ends the
 * traffic before the listeners.
 */
#include "DevServer.h"

#include <cstdarg>
#include <cstring>
#include <random>

#include "net/ByteBuffer.h"
#include "net/PacketFields.h"
#include "platform/Text.h"
#include "sockline/MessageCutter.h"

namespace devserver {

namespace {

constexpr uint32_t kIdentityRequest = 5;
constexpr uint32_t kIdentity = 6;
// The same bits read as a signed 32-bit number are -2.
constexpr uint32_t kKeepAlive = 0xFFFFFFFE;
// A u32 id and the 33 UTF-16 units of a code id: 4 + 66 = 70 bytes.
constexpr uint32_t kIdentitySize = 70;
// This command and kLoginRequest have their meaning only on the video and the login listener;
// elsewhere the same numbers are ordinary messages.
constexpr uint32_t kVideoLogin = 1;
constexpr uint32_t kLoginRequest = 2;
constexpr uint32_t kLoginReply = 3;
constexpr uint32_t kServerList = 4;
constexpr uint32_t kLoginRequestSize = 93; // kind byte, 13 units of account, 33 of digest
constexpr size_t kAccountUnits = 13;
constexpr size_t kDigestUnits = 33;
// The result byte follows 16 zero bytes, so a reply without a player block is 17 bytes long and
// one with it is 17 + 227 = 244.
constexpr size_t kReplyResultOffset = 16;
// A u16 kind, a u16 port and 18 UTF-16 units of address: 2 + 2 + 36 = 40 bytes.
constexpr size_t kServerEntrySize = 40;
constexpr size_t kServerAddressUnits = 18;

// Puts the header before the payload: the command, then the payload's size without the header,
// both little-endian. Command 1 with 10 bytes of payload starts 1 0 0 0 10 0 0 0.
std::vector<uint8_t> Frame(const CTQPacket& packet) {
    std::vector<uint8_t> bytes(sockline::kHeaderSize + packet.Size());
    sockline::WriteLE32(bytes.data(), packet.GetCommand());
    sockline::WriteLE32(bytes.data() + 4, packet.Size());
    // An empty packet is a bare header; the test keeps memcpy from being handed a pointer that may
    // be null.
    if (packet.Size() > 0)
        std::memcpy(bytes.data() + sockline::kHeaderSize, packet.Data(), packet.Size());
    return bytes;
}

// One output character for each UTF-16 unit. Control characters become '?' too, so an account name
// from a client cannot break a log line in two.
std::string Printable(const std::u16string& text) {
    std::string out;
    for (char16_t c : text)
        out += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
    return out;
}

// A code id is the session's credential: the log shows only enough of it to
// tell sessions apart.
std::string MaskedCode(const std::u16string& code) {
    // "0123abcd" is shown as "0123...". A code of four characters or fewer appears whole and
    // without the dots.
    std::string shown = Printable(code.substr(0, 4));
    return code.size() > 4 ? shown + "..." : shown;
}

} // namespace

// One listener with its connections' state.
class DevServer::Listener : public sockline::IServerObserver {
public:
    Listener(DevServer& owner, int kind, const sockline::SocketSettings& settings)
        : m_owner(owner), m_kind(kind), m_server(this, settings) {}

    bool Listen(const std::string& host, unsigned port) { return m_server.Listen(host.c_str(), port); }
    void Stop() { m_server.Stop(); }
    unsigned Port() const { return m_server.Port(); }

    // Returns a copy taken under the lock, so the caller sees one consistent state while the
    // connections go on counting.
    Stats GetStats() const {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_stats;
    }

    // Returns how many open connections took the whole message. One that SendBytes cuts off at the
    // byte limit is not counted.
    int SendToAll(uint32_t command, const std::vector<uint8_t>& payload) {
        CTQPacket packet(command, payload.data(), static_cast<uint32_t>(payload.size()));
        std::vector<uint8_t> bytes = Frame(packet);
        std::vector<sockline::ServerConnection*> open;
        {
            // The connections are gathered under the lock and written to after it is released,
            // because SendBytes takes m_lock itself and a std::mutex cannot be locked twice by one
            // thread. Closed connections keep their entry in m_sent, hence the IsOpen test.
            std::lock_guard<std::mutex> lock(m_lock);
            for (auto& [connection, sent] : m_sent)
                if (connection->IsOpen())
                    open.push_back(connection);
        }
        int count = 0;
        for (sockline::ServerConnection* connection : open)
            count += SendBytes(*connection, bytes.data(), bytes.size()) ? 1 : 0;
        return count;
    }

    // Decides what the server says first. The connection is counted and entered in m_sent before
    // anything else, so a refused hall connection shows in the statistics too, and SendToAll can
    // reach a new connection before it has sent a message.
    void OnAccepted(sockline::ServerConnection& connection) override {
        const Options& options = m_owner.m_options;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            ++m_stats.connections;
            m_sent[&connection] = 0;
        }
        m_owner.Log("%s#%d: connected", KindName(m_kind), connection.Id());
        if (m_kind == kHall && m_owner.m_traffic != nullptr && m_owner.m_traffic->RefusesHall()) {
            m_owner.Log("hall#%d: refused (the hall server is down)", connection.Id());
            connection.Close();
            return;
        }
        if (m_kind == kLogin || m_kind == kVideo)
            return; // the client speaks first
        if (options.stallHeader) {
            // Half a header, then silence: the client's reader must wait on its own.
            const uint8_t half[4] = {1, 0, 0, 0};
            SendBytes(connection, half, sizeof(half));
            return;
        }
        // The request's single byte is the listener's kind, unless identityByte is zero or more
        // and replaces it.
        if (options.askIdentity) {
            CTQPacket request;
            request.SetCommand(kIdentityRequest);
            request.WriteU8(static_cast<uint8_t>(options.identityByte >= 0 ? options.identityByte : m_kind));
            SendMessage(connection, request);
        }
        if (options.burstCount > 0) {
            // One buffer for the whole burst, so that the client sees it as fast
            // as loopback carries it.
            std::vector<uint8_t> burst;
            // The two numbers written below take 8 bytes, so a smaller size is raised to 8;
            // otherwise Resize would cut into them. A burstSize of 5 gives payloads of 8 bytes.
            uint32_t size = options.burstSize < 8 ? 8 : options.burstSize;
            for (uint32_t i = 0; i < options.burstCount; ++i) {
                CTQPacket packet;
                packet.SetCommand(options.burstCommand);
                // The running index comes first and the listener's kind second, which lets a
                // receiver check the order and the origin of the packets.
                packet.WriteU32(i);
                packet.WriteU32(static_cast<uint32_t>(m_kind));
                packet.Resize(size);
                std::vector<uint8_t> bytes = Frame(packet);
                burst.insert(burst.end(), bytes.begin(), bytes.end());
            }
            SendBytes(connection, burst.data(), burst.size());
            m_owner.Log("%s#%d: sent a burst of %u packets of %u bytes", KindName(m_kind), connection.Id(),
                        options.burstCount, size);
        }
    }

    // Sorts a message by listener and command. The order matters: login, video login, identity and
    // keep-alive are taken here first, then Traffic may claim the message, and what remains is
    // stored in the statistics, logged if verbose and sent back if echo is on.
    void OnMessage(sockline::ServerConnection& connection, const sockline::Buffer& message) override {
        Traffic* traffic = m_owner.m_traffic.get();
        // Waits before the message is even decoded, so a stall holds up whatever arrives on the
        // picture listener, keep-alives and identities included.
        if (traffic != nullptr && m_kind == kPicture)
            traffic->WaitWhilePictureStalls();
        // The unique_ptr owns the decoded packet and frees it on each way out; a message that
        // yields no packet is dropped without being counted.
        std::unique_ptr<CTQPacket> packet(PacketFromMessage(message));
        if (packet == nullptr)
            return;
        uint32_t command = packet->GetCommand();
        if (m_kind == kLogin && command == kLoginRequest) {
            AnswerLogin(connection, *packet);
        } else if (m_kind == kVideo && command == kVideoLogin) {
            CheckVideoLogin(connection, *packet);
        } else if (command == kIdentity) {
            CheckIdentity(connection, *packet);
        } else if (command == kKeepAlive) {
            uint32_t id = 0;
            // The size is tested first, so a keep-alive of another size is not read at all and is
            // logged with id 0. It still counts as a keep-alive.
            bool ok = packet->Size() == 4 && packet->ReadU32(id);
            int count;
            {
                std::lock_guard<std::mutex> lock(m_lock);
                // The new count is copied while the lock is held, so the log line shows this
                // message's own number even if another connection counts in the meantime.
                count = ++m_stats.keepAlives;
            }
            m_owner.Log("%s#%d: keep-alive %d%s id=%d", KindName(m_kind), connection.Id(), count,
                        ok ? "" : " (malformed)", static_cast<int32_t>(id));
            if (traffic != nullptr)
                traffic->OnKeepAlive(m_kind, ok);
        } else if (traffic != nullptr &&
                   traffic->OnMessage(m_kind, connection, command, packet->Data(), packet->Size())) {
            // the traffic's own: counted there, not kept
        } else {
            {
                std::lock_guard<std::mutex> lock(m_lock);
                m_stats.messages.emplace_back(
                    command, std::vector<uint8_t>(packet->Data(), packet->Data() + packet->Size()));
            }
            if (m_owner.m_options.verbose)
                m_owner.Log("%s#%d: command %u, %u bytes", KindName(m_kind), connection.Id(), command,
                            packet->Size());
            if (m_owner.m_options.echo)
                SendMessage(connection, *packet);
        }
    }

    // Traffic is told first, so that it can let go of the connection. The entry in m_sent and the
    // statistics stay.
    void OnClosed(sockline::ServerConnection& connection, bool tooLarge) override {
        if (m_owner.m_traffic != nullptr)
            m_owner.m_traffic->OnClosed(connection);
        m_owner.Log("%s#%d: closed%s", KindName(m_kind), connection.Id(),
                    tooLarge ? " (the client announced a message over the maximum size)" : "");
    }

private:
    // Accepts an identity only if it has the exact size, its code ends with a zero within 33
    // units, and IsIdentityAccepted knows the pair of id and code.
    void CheckIdentity(sockline::ServerConnection& connection, CTQPacket& packet) {
        uint32_t id = 0;
        std::u16string code;
        bool terminated = false;
        // The exact size guarantees that the id and all 33 units are there, which is why the
        // result of ReadU16 below is not looked at.
        bool ok = packet.Size() == kIdentitySize && packet.ReadU32(id);
        for (size_t i = 0; ok && i < kCodeIdUnits; ++i) {
            uint16_t unit = 0;
            // Units after the first zero are read but left out of the code, so leftover bytes
            // behind the text do not spoil the comparison.
            packet.ReadU16(unit);
            if (unit == 0)
                terminated = true;
            if (!terminated)
                code += static_cast<char16_t>(unit);
        }
        ok = ok && terminated;
        bool accepted = ok && m_owner.IsIdentityAccepted(static_cast<int32_t>(id), code);
        {
            // The lock covers the counters alone. It is released before logging, before Traffic is
            // called and before the connection is closed.
            std::lock_guard<std::mutex> lock(m_lock);
            if (accepted) {
                ++m_stats.identitiesOk;
                m_stats.lastId = static_cast<int32_t>(id);
                m_stats.lastCodeId = code;
            } else {
                ++m_stats.identitiesBad;
            }
        }
        if (accepted) {
            m_owner.Log("%s#%d: identity id=%d code=\"%s\"", KindName(m_kind), connection.Id(),
                        static_cast<int32_t>(id), MaskedCode(code).c_str());
            if (m_owner.m_traffic != nullptr)
                m_owner.m_traffic->OnIdentity(m_kind, connection);
        } else if (ok) {
            // Only a login through this server's login listener lets a client in.
            m_owner.Log("%s#%d: identity id=%d code=\"%s\" was not handed out by the login server; closing",
                        KindName(m_kind), connection.Id(), static_cast<int32_t>(id),
                        MaskedCode(code).c_str());
            connection.Close();
        } else
            m_owner.Log("%s#%d: malformed identity (%u bytes)", KindName(m_kind), connection.Id(),
                        packet.Size());
    }

    // The video-chat kit's login: u32 id, u32 length, the code id's bytes in the
    // client's code page. The code id is a credential, so the log names only
    // the id.
    void CheckVideoLogin(sockline::ServerConnection& connection, const CTQPacket& packet) {
        const uint8_t* data = packet.Data();
        // The size test must come first: it makes reading at data + 4 valid and keeps Size() - 8
        // from wrapping below zero. The announced length must match the rest exactly, so a code id
        // of 2 bytes needs a packet of 10 with length 2.
        bool ok = packet.Size() >= 8 && sockline::ReadLE32(data + 4) == packet.Size() - 8;
        int32_t id = ok ? static_cast<int32_t>(sockline::ReadLE32(data)) : 0;
        // Stays empty for a malformed login. A well-formed one may also have an empty code id,
        // with length 0.
        std::u16string code;
        if (ok)
            code = platform::AnsiToWide(
                std::string_view(reinterpret_cast<const char*>(data + 8), packet.Size() - 8));
        bool accepted = ok && m_owner.IsIdentityAccepted(id, code);
        {
            std::lock_guard<std::mutex> lock(m_lock);
            if (accepted) {
                ++m_stats.videoLogins;
                m_stats.lastId = id;
                m_stats.lastCodeId = code;
            } else {
                ++m_stats.videoLoginsBad;
            }
        }
        if (accepted) {
            m_owner.Log("video#%d: login id=%d", connection.Id(), id);
            return;
        }
        if (ok)
            m_owner.Log("video#%d: login id=%d with a code id the login server did not hand out; closing",
                        connection.Id(), id);
        else
            m_owner.Log("video#%d: malformed login (%u bytes); closing", connection.Id(), packet.Size());
        connection.Close();
    }

    // The login request: kind byte, account (13 UTF-16 units), password digest
    // (33 units). A malformed request closes the connection unanswered.
    void AnswerLogin(sockline::ServerConnection& connection, CTQPacket& request) {
        uint8_t accountKind = 0;
        std::u16string account, digestUnits;
        // The reads run in the order of the fields on the wire and stop at the first failure; the
        // size adds up as 1 + 26 + 66 = 93.
        bool ok = request.Size() == kLoginRequestSize && request.ReadU8(accountKind) &&
                  ReadUnits(request, kAccountUnits, account) && ReadUnits(request, kDigestUnits, digestUnits);
        if (!ok) {
            m_owner.Log("login#%d: malformed login request (%u bytes); closing", connection.Id(),
                        request.Size());
            connection.Close();
            return;
        }
        // The digest is narrowed to compare it with the account's. A unit outside ASCII becomes
        // '?', which is no hexadecimal digit and so cannot match by accident.
        std::string digest;
        for (char16_t unit : digestUnits)
            digest += unit < 0x80 ? static_cast<char>(unit) : '?';

        // Names must be equal exactly. The loop runs to the end, so with two accounts of one name
        // the later one counts.
        const Account* found = nullptr;
        for (const Account& candidate : m_owner.m_options.accounts)
            if (candidate.name == account)
                found = &candidate;
        uint8_t result = found == nullptr                  ? kLoginNoAccount
                         : found->passwordDigest != digest ? kLoginWrongPassword
                         : found->banned                   ? kLoginBanned
                                                           : kLoginOk;
        {
            // The attempt is recorded before the reply goes out, so whoever has received the reply
            // also finds the login in the statistics.
            std::lock_guard<std::mutex> lock(m_lock);
            ++m_stats.logins;
            m_stats.lastLoginResult = result;
            m_stats.lastLoginAccount = account;
            m_stats.lastLoginDigest = digest;
        }
        m_owner.Log("login#%d: account \"%s\": result %d", connection.Id(), Printable(account).c_str(),
                    result);

        std::vector<uint8_t> reply(kReplyResultOffset + 1, 0);
        reply[kReplyResultOffset] = result;
        if (result == kLoginOk && !m_owner.m_options.shortLoginReply) {
            // A copy, because the code id is written into it; the block stored with the account
            // stays as loaded for the next login.
            std::vector<uint8_t> block = found->block;
            // The code is entered in m_issued here, before the reply is sent, so a client that
            // connects to the hall at once is already known.
            std::u16string code = m_owner.IssueCodeId(found->userId);
            // Writes little-endian units and stops one short of the field, leaving its last unit
            // as it is in the block. The 32 characters of a code fill units 0 to 31.
            for (size_t i = 0; i < code.size() && i + 1 < kCodeIdUnits; ++i) {
                block[kCodeIdOffset + 2 * i] = static_cast<uint8_t>(code[i]);
                block[kCodeIdOffset + 2 * i + 1] = static_cast<uint8_t>(code[i] >> 8);
            }
            reply.insert(reply.end(), block.begin(), block.end());
        }
        SendMessage(connection, CTQPacket(kLoginReply, reply.data(), static_cast<uint32_t>(reply.size())));
        // The list is a message of its own after the reply, and a failed login gets none.
        if (result != kLoginOk || !m_owner.m_options.sendServerList)
            return;
        std::vector<uint8_t> list;
        for (const ServerEntry& entry : m_owner.ServerList()) {
            uint8_t bytes[kServerEntrySize] = {};
            bytes[0] = static_cast<uint8_t>(entry.kind);
            bytes[1] = static_cast<uint8_t>(entry.kind >> 8);
            bytes[2] = static_cast<uint8_t>(entry.port);
            bytes[3] = static_cast<uint8_t>(entry.port >> 8);
            std::u16string address(entry.address.begin(), entry.address.end());
            for (size_t i = 0; i < address.size() && i + 1 < kServerAddressUnits; ++i) {
                bytes[4 + 2 * i] = static_cast<uint8_t>(address[i]);
                bytes[5 + 2 * i] = static_cast<uint8_t>(address[i] >> 8);
            }
            list.insert(list.end(), bytes, bytes + kServerEntrySize);
        }
        SendMessage(connection, CTQPacket(kServerList, list.data(), static_cast<uint32_t>(list.size())));
    }

    // A text field of `units` UTF-16 units; the text ends at its first zero.
    static bool ReadUnits(CTQPacket& packet, size_t units, std::u16string& text) {
        // Reading goes on after the zero, because the packet must stand at the next field when
        // this returns. A field without a zero gives its full number of units and is no failure;
        // only a packet that runs out is.
        bool terminated = false;
        for (size_t i = 0; i < units; ++i) {
            uint16_t unit = 0;
            if (!packet.ReadU16(unit))
                return false;
            if (unit == 0)
                terminated = true;
            if (!terminated)
                text += static_cast<char16_t>(unit);
        }
        return true;
    }

    void SendMessage(sockline::ServerConnection& connection, const CTQPacket& packet) {
        std::vector<uint8_t> bytes = Frame(packet);
        SendBytes(connection, bytes.data(), bytes.size());
    }

    // Sends and counts; in close-after mode cuts the stream at the limit.
    bool SendBytes(sockline::ServerConnection& connection, const uint8_t* data, size_t size) {
        // A negative limit turns close-after mode off.
        int64_t limit = m_owner.m_options.closeAfterBytes;
        size_t allowed = size;
        bool close = false;
        {
            // The bytes are added to the count before they are sent, so two threads writing to one
            // connection cannot both use up the same remainder of the limit.
            std::lock_guard<std::mutex> lock(m_lock);
            int64_t& sent = m_sent[&connection];
            // Reaching the limit exactly closes as well. With a limit of 100 and 60 bytes already
            // sent, a message of 50 is cut to 40 and the connection closed; a limit of 0 closes at
            // the first message without sending any of it.
            if (limit >= 0 && sent + static_cast<int64_t>(size) >= limit) {
                allowed = static_cast<size_t>(limit - sent < 0 ? 0 : limit - sent);
                close = true;
            }
            sent += static_cast<int64_t>(allowed);
        }
        bool ok = allowed == 0 || connection.Send(data, allowed);
        if (close) {
            m_owner.Log("%s#%d: closing after %lld bytes", KindName(m_kind), connection.Id(),
                        static_cast<long long>(limit));
            connection.Close();
        }
        // False after a cut even if the allowed part went out, since the receiver did not get a
        // connection that goes on.
        return ok && !close;
    }

    DevServer& m_owner;
    int m_kind;
    // Guards m_stats and m_sent. It is mutable so that the const GetStats can lock it.
    mutable std::mutex m_lock;
    Stats m_stats;
    // Bytes sent so far on each connection, the measure for close-after mode; its keys also serve
    // SendToAll as the list of connections.
    std::map<sockline::ServerConnection*, int64_t> m_sent;
    // Declared last and therefore destroyed first, while the lock, statistics and map that its
    // callbacks use still exist.
    sockline::TcpServer m_server;
};

DevServer::DevServer(Options options, std::FILE* log) : m_options(std::move(options)), m_log(log) {}

DevServer::~DevServer() {
    Stop();
}

const char* DevServer::KindName(int kind) {
    switch (kind) {
    case kHall:
        return "hall";
    case kGame:
        return "game";
    case kPicture:
        return "picture";
    case kLogin:
        return "login";
    case kVideo:
        return "video";
    default:
        return "?";
    }
}

// Does nothing without a log file. The lock is held from the prefix to the line end, so lines from
// different threads do not mix, and the flush makes each line visible at once.
void DevServer::Log(const char* format, ...) const {
    if (m_log == nullptr)
        return;
    std::lock_guard<std::mutex> lock(m_logLock);
    std::fputs("devserver: ", m_log);
    va_list args;
    va_start(args, format);
    std::vfprintf(m_log, format, args);
    va_end(args);
    std::fputc('\n', m_log);
    std::fflush(m_log);
}

// Opens the listeners one by one. If one of them cannot listen, Stop closes those already open and
// the result is false, so the server does not run with a part of its ports.
bool DevServer::Start() {
    sockline::SocketSettings settings = sockline::GetDefaultSettings();
    settings.maxMessageSize = m_options.maxMessageSize;
    // Made before the listeners, whose threads look at it, and kept until the end.
    if (m_options.traffic.enabled && m_traffic == nullptr)
        m_traffic = std::make_unique<Traffic>(m_options.traffic, m_log);
    // Login stands last, so the hall, picture and video listeners are already in m_listeners when
    // a login first needs their ports for the server list.
    for (auto [kind, port] : {std::pair{kHall, m_options.hallPort}, std::pair{kGame, m_options.gamePort},
                              std::pair{kPicture, m_options.picPort}, std::pair{kVideo, m_options.videoPort},
                              std::pair{kLogin, m_options.loginPort}}) {
        // A negative port leaves the listener out. Port 0 lets the system choose, and the line
        // printed below gives the port really in use.
        if (port < 0)
            continue;
        auto listener = std::make_unique<Listener>(*this, kind, settings);
        if (!listener->Listen(m_options.host, static_cast<unsigned>(port))) {
            Log("%s cannot listen on %s:%d", KindName(kind), m_options.host.c_str(), port);
            Stop();
            return false;
        }
        std::printf("devserver: %s listening on %s:%u\n", KindName(kind), m_options.host.c_str(),
                    listener->Port());
        // Flushed so that a program reading this output through a pipe learns the port
        // immediately.
        std::fflush(stdout);
        m_listeners[kind] = std::move(listener);
    }
    // Comes after the loop because the game listener's port is known only then; it is 0 when there
    // is no such listener.
    if (m_traffic != nullptr)
        m_traffic->Start(Port(kGame));
    return true;
}

void DevServer::Stop() {
    // The traffic writes to the listeners' connections: it ends first.
    if (m_traffic != nullptr)
        m_traffic->Stop();
    for (auto& [kind, listener] : m_listeners)
        listener->Stop();
    m_listeners.clear();
}

// A result of 0 means that this kind is not listening; ServerList relies on it to leave such a
// kind out.
unsigned DevServer::Port(int kind) const {
    auto it = m_listeners.find(kind);
    return it != m_listeners.end() ? it->second->Port() : 0;
}

Stats DevServer::GetStats(int kind) const {
    auto it = m_listeners.find(kind);
    return it != m_listeners.end() ? it->second->GetStats() : Stats{};
}

int DevServer::SendToAll(int kind, uint32_t command, const std::vector<uint8_t>& payload) {
    auto it = m_listeners.find(kind);
    return it != m_listeners.end() ? it->second->SendToAll(command, payload) : 0;
}

// The server's own listeners come first, under the host it listens on, then the extra entries from
// the options. The game listener is not among them.
std::vector<ServerEntry> DevServer::ServerList() const {
    std::vector<ServerEntry> list;
    for (int kind : {kHall, kPicture, kVideo})
        if (unsigned port = Port(kind); port != 0)
            list.push_back(
                ServerEntry{static_cast<uint16_t>(kind), static_cast<uint16_t>(port), m_options.host});
    list.insert(list.end(), m_options.extraServerEntries.begin(), m_options.extraServerEntries.end());
    return list;
}

// Draws 32 hexadecimal digits, one from the low four bits of each random number, and remembers
// which user they belong to. With its closing zero the code fills the 33 units of a code id field.
std::u16string DevServer::IssueCodeId(int32_t userId) {
    static const char kHex[] = "0123456789abcdef";
    std::random_device random;
    std::u16string code;
    for (int i = 0; i < 32; ++i)
        code += static_cast<char16_t>(kHex[random() & 15]);
    std::lock_guard<std::mutex> lock(m_issuedLock);
    m_issued[code] = userId;
    return code;
}

// Without a login listener no codes are handed out, so every pair is accepted. Otherwise the code
// must have been issued to this very user. Looking it up does not use it up, so one login serves
// for the hall, picture and video connections.
bool DevServer::IsIdentityAccepted(int32_t userId, const std::u16string& codeId) const {
    if (m_options.loginPort < 0)
        return true;
    std::lock_guard<std::mutex> lock(m_issuedLock);
    auto it = m_issued.find(codeId);
    return it != m_issued.end() && it->second == userId;
}

} // namespace devserver
