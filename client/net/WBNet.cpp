/*
 * Keeps one connection object per kind and carries messages between the socket library and the
 * application. Outgoing messages pass from Send into m_outgoing, whose thread does the sending.
 * Incoming ones arrive in OnReceive and go to NetOnPacket or, for the login connection, to the
 * handlers given to SetHandlers. The socket is made by the first Connect and reused by later ones;
 * until then Send returns 0 and IsConnected false.
 */
#include "net/WBNet.h"

#include "net/AppNetBridge.h"
#include "sockline/MessageCutter.h"

namespace {

// One instance per class, made on first use from any thread and never
// destroyed: socket threads may still report while the process ends.
template <class T> class Single {
public:
    static T* Instance(T* (*make)()) {
        T* existing = s_instance.load();
        if (existing != nullptr)
            return existing;
        // Two threads may both have seen null above. The second check, made under the lock, lets
        // only one of them call make.
        std::lock_guard<std::mutex> lock(s_lock);
        if (s_instance.load() == nullptr)
            s_instance.store(make());
        return s_instance.load();
    }
    static T* Existing() { return s_instance.load(); }

private:
    static inline std::atomic<T*> s_instance{nullptr};
    static inline std::mutex s_lock;
};

std::mutex g_loginHandlersLock;
LoginNetHandlers g_loginHandlers;

// Hands out a copy so that handlers run with the lock released; a handler may therefore call
// SetHandlers itself without deadlock.
LoginNetHandlers LoginHandlers() {
    std::lock_guard<std::mutex> lock(g_loginHandlersLock);
    return g_loginHandlers;
}

} // namespace

// ---------------------------------------------------------------------------
// CWBNetConnection

int CWBNetConnection::Connect(const char* host, unsigned int port) {
    sockline::ClientSocket* socket = m_socket.load();
    if (socket == nullptr) {
        socket = new sockline::ClientSocket();
        socket->RegSocketEventObserver(this);
        {
            std::lock_guard<std::mutex> lock(m_addressLock);
            m_host = host != nullptr ? host : "";
            m_port = port;
        }
        // Stored last, so a thread that finds a socket here finds one with its observer registered
        // and its address remembered.
        m_socket.store(socket);
    }
    // What was queued for the previous connection does not go to the next.
    m_outgoing.Clear();
    int result = socket->ConnectServer(host, port);
    ReportConnectResult(result);
    return result;
}

void CWBNetConnection::ReportConnectResult(int result) const {
    Report(result != 0 ? kNetConnected : kNetConnectFailed);
}

int CWBNetConnection::Close() {
    constexpr unsigned kDrainMs = 1000;
    if (sockline::ClientSocket* socket = m_socket.load()) {
        // Gives queued messages up to one second to go out before the socket is shut. The result
        // is not checked: after 1000 ms the close goes ahead, and the Clear below drops whatever
        // is left.
        m_outgoing.Drain(kDrainMs);
        socket->UnInite(sockline::CLIENT_CLOSE_NORMAL);
        m_outgoing.Clear();
    }
    return 1;
}

int CWBNetConnection::OnReceive(const sockline::Buffer& message) {
    m_bytesIn += static_cast<uint64_t>(message.GetUsed());
    NetOnPacket(m_kind, message);
    return 1;
}

int CWBNetConnection::Send(sockline::Buffer& message) {
    sockline::ClientSocket* socket = m_socket.load();
    if (socket == nullptr || !socket->IsConnected() || message.GetUsed() <= 0)
        return 0; // never connected: the library is not entered without a socket
    // Push copies the bytes, so the caller may release the buffer as soon as this returns. A
    // result of 1 means queued, not delivered; a full queue gives 0 and leaves m_bytesOut
    // unchanged.
    if (m_outgoing.Push(socket, message.GetReadBufferPtr(0), static_cast<size_t>(message.GetUsed()))) {
        m_bytesOut += static_cast<uint64_t>(message.GetUsed());
        return 1;
    }
    return 0;
}

bool CWBNetConnection::IsConnected() const {
    sockline::ClientSocket* socket = m_socket.load();
    return socket != nullptr && socket->IsConnected();
}

int CWBNetConnection::OnClosed(int flag) {
    // A close with flag 0 is not reported.
    if (flag != 0)
        Report(kNetClosed);
    return 1;
}

std::string CWBNetConnection::RememberedHost() const {
    // Connect may be writing the string on another thread, so it is copied out under the lock.
    std::lock_guard<std::mutex> lock(m_addressLock);
    return m_host;
}

unsigned CWBNetConnection::RememberedPort() const {
    std::lock_guard<std::mutex> lock(m_addressLock);
    return m_port;
}

void CWBNetConnection::Report(int state) const {
    NetReportConnectionEvent(m_kind, state);
}

// ---------------------------------------------------------------------------
// The four connections

CWBClientNet* CWBClientNet::Instance() {
    return Single<CWBClientNet>::Instance([] { return new CWBClientNet(); });
}
CWBClientNet* CWBClientNet::Existing() {
    return Single<CWBClientNet>::Existing();
}

CWBGameNet* CWBGameNet::Instance() {
    return Single<CWBGameNet>::Instance([] { return new CWBGameNet(); });
}
CWBGameNet* CWBGameNet::Existing() {
    return Single<CWBGameNet>::Existing();
}

CWBPicNet* CWBPicNet::Instance() {
    return Single<CWBPicNet>::Instance([] { return new CWBPicNet(); });
}
CWBPicNet* CWBPicNet::Existing() {
    return Single<CWBPicNet>::Existing();
}

int CWBPicNet::OnConnected(int, int) {
    m_connected.store(1);
    return 1;
}

int CWBPicNet::Send(sockline::Buffer& message) {
    // Until OnConnected has run, a message is dropped and still answered with 1, so here 1 does
    // not prove that anything was queued.
    if (m_connected.load() == 0)
        return 1;
    return CWBNetConnection::Send(message);
}

CWBLoginNet* CWBLoginNet::Instance() {
    return Single<CWBLoginNet>::Instance([] { return new CWBLoginNet(); });
}
CWBLoginNet* CWBLoginNet::Existing() {
    return Single<CWBLoginNet>::Existing();
}

// Replaces the whole set at once. An event already being handled finishes with the copy it took.
void CWBLoginNet::SetHandlers(LoginNetHandlers handlers) {
    std::lock_guard<std::mutex> lock(g_loginHandlersLock);
    g_loginHandlers = std::move(handlers);
}

void CWBLoginNet::ReportConnectResult(int result) const {
    // Only a failure is reported; success shows in the login flow itself.
    if (result == 0)
        Report(kNetConnectFailed);
}

int CWBLoginNet::OnConnected(int, int) {
    LoginNetHandlers handlers = LoginHandlers();
    if (handlers.onConnected)
        handlers.onConnected();
    return 1;
}

int CWBLoginNet::OnReceive(const sockline::Buffer& message) {
    const unsigned char* header = message.GetReadBufferPtr(0);
    // The command is read from the header, so a message shorter than one is ignored.
    if (header == nullptr || message.GetUsed() < static_cast<int>(sockline::kHeaderSize))
        return 1;
    // Little-endian: the bytes 01 02 00 00 give 0x0201, which is 513.
    uint32_t command = sockline::ReadLE32(header);
    if (command != kLoginReply && command != kServerList)
        return 1; // nothing else belongs to the login connection
    LoginNetHandlers handlers = LoginHandlers();
    // A reply whose handler is not set is dropped; login messages are not passed on to
    // NetOnPacket.
    if (command == kLoginReply && handlers.onLoginReply)
        handlers.onLoginReply(message);
    else if (command == kServerList && handlers.onServerList)
        handlers.onServerList(message);
    return 1;
}

int CWBLoginNet::OnClosed(int flag) {
    // The base class reports kNetClosed first, so the application's event is raised before the
    // login handler runs.
    CWBNetConnection::OnClosed(flag);
    LoginNetHandlers handlers = LoginHandlers();
    if (flag != 0 && handlers.onClosed)
        handlers.onClosed();
    return 1;
}

// ---------------------------------------------------------------------------

CWBNetConnection* NetConnection(int kind) {
    switch (kind) {
    case kNetLogin:
        return CWBLoginNet::Instance();
    case kNetHall:
        return CWBClientNet::Instance();
    case kNetGame:
        return CWBGameNet::Instance();
    case kNetPicture:
        return CWBPicNet::Instance();
    default:
        return nullptr;
    }
}

// Looks up without creating: null means either an unlisted kind or a connection that has not been
// made yet.
CWBNetConnection* ExistingNetConnection(int kind) {
    switch (kind) {
    case kNetLogin:
        return CWBLoginNet::Existing();
    case kNetHall:
        return CWBClientNet::Existing();
    case kNetGame:
        return CWBGameNet::Existing();
    case kNetPicture:
        return CWBPicNet::Existing();
    default:
        return nullptr;
    }
}
