#include "DevServer.h"

#include <cstdarg>
#include <cstring>

#include "net/ByteBuffer.h"
#include "net/PacketFields.h"
#include "sockline/MessageCutter.h"

namespace devserver {

namespace {

constexpr uint32_t kIdentityRequest = 5;
constexpr uint32_t kIdentity = 6;
constexpr uint32_t kKeepAlive = 0xFFFFFFFE;
constexpr uint32_t kIdentitySize = 70;
constexpr size_t kCodeIdUnits = 33;

std::vector<uint8_t> Frame(const CTQPacket& packet) {
    std::vector<uint8_t> bytes(sockline::kHeaderSize + packet.Size());
    sockline::WriteLE32(bytes.data(), packet.GetCommand());
    sockline::WriteLE32(bytes.data() + 4, packet.Size());
    if (packet.Size() > 0)
        std::memcpy(bytes.data() + sockline::kHeaderSize, packet.Data(), packet.Size());
    return bytes;
}

std::string Printable(const std::u16string& text) {
    std::string out;
    for (char16_t c : text)
        out += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
    return out;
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

    Stats GetStats() const {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_stats;
    }

    int SendToAll(uint32_t command, const std::vector<uint8_t>& payload) {
        CTQPacket packet(command, payload.data(), static_cast<uint32_t>(payload.size()));
        std::vector<uint8_t> bytes = Frame(packet);
        std::vector<sockline::ServerConnection*> open;
        {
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

    void OnAccepted(sockline::ServerConnection& connection) override {
        const Options& options = m_owner.m_options;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            ++m_stats.connections;
            m_sent[&connection] = 0;
        }
        m_owner.Log("%s#%d: connected", KindName(m_kind), connection.Id());
        if (options.stallHeader) {
            // Half a header, then silence: the client's reader must wait on its own.
            const uint8_t half[4] = {1, 0, 0, 0};
            SendBytes(connection, half, sizeof(half));
            return;
        }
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
            uint32_t size = options.burstSize < 8 ? 8 : options.burstSize;
            for (uint32_t i = 0; i < options.burstCount; ++i) {
                CTQPacket packet;
                packet.SetCommand(options.burstCommand);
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

    void OnMessage(sockline::ServerConnection& connection, const sockline::Buffer& message) override {
        std::unique_ptr<CTQPacket> packet(PacketFromMessage(message));
        if (packet == nullptr)
            return;
        uint32_t command = packet->GetCommand();
        if (command == kIdentity) {
            CheckIdentity(connection, *packet);
        } else if (command == kKeepAlive) {
            uint32_t id = 0;
            bool ok = packet->Size() == 4 && packet->ReadU32(id);
            int count;
            {
                std::lock_guard<std::mutex> lock(m_lock);
                count = ++m_stats.keepAlives;
            }
            m_owner.Log("%s#%d: keep-alive %d%s id=%d", KindName(m_kind), connection.Id(), count,
                        ok ? "" : " (malformed)", static_cast<int32_t>(id));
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

    void OnClosed(sockline::ServerConnection& connection, bool tooLarge) override {
        m_owner.Log("%s#%d: closed%s", KindName(m_kind), connection.Id(),
                    tooLarge ? " (the client announced a message over the maximum size)" : "");
    }

private:
    void CheckIdentity(sockline::ServerConnection& connection, CTQPacket& packet) {
        uint32_t id = 0;
        std::u16string code;
        bool terminated = false;
        bool ok = packet.Size() == kIdentitySize && packet.ReadU32(id);
        for (size_t i = 0; ok && i < kCodeIdUnits; ++i) {
            uint16_t unit = 0;
            packet.ReadU16(unit);
            if (unit == 0)
                terminated = true;
            if (!terminated)
                code += static_cast<char16_t>(unit);
        }
        ok = ok && terminated;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            if (ok) {
                ++m_stats.identitiesOk;
                m_stats.lastId = static_cast<int32_t>(id);
                m_stats.lastCodeId = code;
            } else {
                ++m_stats.identitiesBad;
            }
        }
        if (ok)
            m_owner.Log("%s#%d: identity id=%d code=\"%s\"", KindName(m_kind), connection.Id(),
                        static_cast<int32_t>(id), Printable(code).c_str());
        else
            m_owner.Log("%s#%d: malformed identity (%u bytes)", KindName(m_kind), connection.Id(),
                        packet.Size());
    }

    void SendMessage(sockline::ServerConnection& connection, const CTQPacket& packet) {
        std::vector<uint8_t> bytes = Frame(packet);
        SendBytes(connection, bytes.data(), bytes.size());
    }

    // Sends and counts; in close-after mode cuts the stream at the limit.
    bool SendBytes(sockline::ServerConnection& connection, const uint8_t* data, size_t size) {
        int64_t limit = m_owner.m_options.closeAfterBytes;
        size_t allowed = size;
        bool close = false;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            int64_t& sent = m_sent[&connection];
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
        return ok && !close;
    }

    DevServer& m_owner;
    int m_kind;
    mutable std::mutex m_lock;
    Stats m_stats;
    std::map<sockline::ServerConnection*, int64_t> m_sent;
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
    default:
        return "?";
    }
}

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

bool DevServer::Start() {
    sockline::SocketSettings settings = sockline::GetDefaultSettings();
    settings.maxMessageSize = m_options.maxMessageSize;
    for (auto [kind, port] : {std::pair{kHall, m_options.hallPort}, std::pair{kGame, m_options.gamePort},
                              std::pair{kPicture, m_options.picPort}}) {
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
        std::fflush(stdout);
        m_listeners[kind] = std::move(listener);
    }
    return true;
}

void DevServer::Stop() {
    for (auto& [kind, listener] : m_listeners)
        listener->Stop();
    m_listeners.clear();
}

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

} // namespace devserver
