#include "SocketIo.h"

#include <arpa/inet.h>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <thread>
#include <unistd.h>

namespace sockline::io {

namespace {

struct AddrInfoDeleter {
    void operator()(addrinfo* list) const {
        if (list != nullptr)
            freeaddrinfo(list);
    }
};
using AddrList = std::unique_ptr<addrinfo, AddrInfoDeleter>;

// A name lookup that runs on a thread of its own, so that the caller can stop
// waiting at its deadline; a lookup that finishes after that cleans up itself.
struct Lookup {
    // Guards the three fields below. Whichever side takes it first after the lookup or the
    // deadline decides who frees the result.
    std::mutex lock;
    std::condition_variable done;
    bool finished = false;
    bool abandoned = false;
    addrinfo* result = nullptr;
};

// Returns an empty list when the lookup fails or the deadline passes. The host must not be null;
// both callers see to that.
AddrList Resolve(const char* host, unsigned port, Clock::time_point deadline, bool passive) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV | (passive ? AI_PASSIVE : 0);
    std::string service = std::to_string(port);

    // Numeric addresses need no lookup and never block.
    addrinfo numericHints = hints;
    numericHints.ai_flags |= AI_NUMERICHOST;
    addrinfo* list = nullptr;
    if (getaddrinfo(host, service.c_str(), &numericHints, &list) == 0)
        return AddrList(list);

    // Shared ownership lets the state outlive this call when the lookup is abandoned; the thread
    // takes copies of the strings for the same reason.
    auto lookup = std::make_shared<Lookup>();
    std::string name = host;
    try {
        std::thread([lookup, name, service, hints] {
            addrinfo* found = nullptr;
            if (getaddrinfo(name.c_str(), service.c_str(), &hints, &found) != 0)
                found = nullptr;
            std::lock_guard<std::mutex> guard(lookup->lock);
            if (lookup->abandoned) {
                if (found != nullptr)
                    freeaddrinfo(found);
                return;
            }
            lookup->result = found;
            lookup->finished = true;
            lookup->done.notify_all();
        }).detach();
    } catch (...) {
        return nullptr;
    }
    std::unique_lock<std::mutex> guard(lookup->lock);
    // The predicate covers both spurious wake-ups and a lookup that finished before the wait
    // began. The lock is held again on return, so the thread cannot publish a result between the
    // time-out and the abandoned mark.
    if (!lookup->done.wait_until(guard, deadline, [&] { return lookup->finished; })) {
        lookup->abandoned = true;
        return nullptr;
    }
    return AddrList(lookup->result);
}

int RemainingMs(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // A passed deadline must give 0, because poll takes a negative time-out as waiting without
    // limit. The cap keeps the value within an int.
    return left < 0 ? 0 : static_cast<int>(left > 60000 ? 60000 : left);
}

bool SetBlocking(int fd, bool blocking) {
    int flags = fcntl(fd, F_GETFL, 0);
    if (flags < 0)
        return false;
    flags = blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK);
    return fcntl(fd, F_SETFL, flags) == 0;
}

int ConnectOne(const addrinfo* address, Clock::time_point deadline) {
    // Non-blocking makes connect return at once with EINPROGRESS, leaving the waiting to poll and
    // its time limit.
    int fd = socket(address->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, address->ai_protocol);
    if (fd < 0)
        return -1;
    int rc = connect(fd, address->ai_addr, address->ai_addrlen);
    if (rc != 0 && errno != EINPROGRESS) {
        close(fd);
        return -1;
    }
    if (rc != 0) {
        for (;;) {
            pollfd p{fd, POLLOUT, 0};
            int ready = poll(&p, 1, RemainingMs(deadline));
            // The remaining time is computed afresh on each round, so signals do not extend the
            // deadline.
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready <= 0) { // timed out or failed
                close(fd);
                return -1;
            }
            break;
        }
        int error = 0;
        socklen_t length = sizeof(error);
        // A socket also becomes writable when its connect fails; SO_ERROR tells the two outcomes
        // apart.
        if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) {
            close(fd);
            return -1;
        }
    }
    // SendAll and ReceiveSome expect blocking calls: on a non-blocking descriptor they would
    // report EAGAIN as a failure.
    if (!SetBlocking(fd, true)) {
        close(fd);
        return -1;
    }
    return fd;
}

} // namespace

// The lookup and all addresses share one deadline: if 3000 of 5000 ms are spent on the first
// address, 2000 remain for the rest. Port 0 is refused here, though ListenOn accepts it.
int ConnectTo(const char* host, unsigned port, Clock::time_point deadline) {
    if (host == nullptr || *host == '\0' || port == 0 || port > 65535)
        return -1;
    AddrList list = Resolve(host, port, deadline, false);
    for (const addrinfo* a = list.get(); a != nullptr; a = a->ai_next) {
        if (Clock::now() >= deadline)
            break;
        int fd = ConnectOne(a, deadline);
        if (fd >= 0)
            return fd;
    }
    return -1;
}

int ListenOn(const char* host, unsigned port, unsigned* boundPort) {
    if (port > 65535)
        return -1;
    // Without a host, the listener is bound to loopback and reachable from this machine alone.
    AddrList list = Resolve(host != nullptr && *host != '\0' ? host : "127.0.0.1", port,
                            Clock::now() + std::chrono::seconds(5), true);
    for (const addrinfo* a = list.get(); a != nullptr; a = a->ai_next) {
        int fd = socket(a->ai_family, SOCK_STREAM | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0)
            continue;
        int one = 1;
        // Lets a restarted server bind its port while old connections on it are still in
        // TIME_WAIT.
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
        if (bind(fd, a->ai_addr, a->ai_addrlen) != 0 || listen(fd, 64) != 0) {
            close(fd);
            continue;
        }
        sockaddr_storage bound{};
        socklen_t length = sizeof(bound);
        // Port 0 makes the system pick one, so the actual number has to be read back from the
        // bound socket.
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length) != 0) {
            close(fd);
            continue;
        }
        unsigned chosen = bound.ss_family == AF_INET6
                              ? ntohs(reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port)
                              : ntohs(reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
        if (boundPort != nullptr)
            *boundPort = chosen;
        return fd;
    }
    return -1;
}

bool SendAll(int fd, const unsigned char* data, size_t size) {
    while (size > 0) {
        // The system may take part of the data: if 60000 of 100000 bytes go out, the next round
        // sends the other 40000. MSG_NOSIGNAL turns a broken connection into an error instead of a
        // SIGPIPE that would end the process.
        ssize_t sent = send(fd, data, size, MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR)
                continue;
            return false; // an error, or EAGAIN once the send time-out ran out
        }
        data += sent;
        size -= static_cast<size_t>(sent);
    }
    return true;
}

// Returns 0 when the peer has ended its side and a negative value on an error, which LastError
// then explains.
long ReceiveSome(int fd, unsigned char* data, size_t size) {
    for (;;) {
        ssize_t got = recv(fd, data, size, 0);
        if (got < 0 && errno == EINTR)
            continue;
        return static_cast<long>(got);
    }
}

void SetSendTimeout(int fd, unsigned milliseconds) {
    timeval tv{};
    tv.tv_sec = static_cast<time_t>(milliseconds / 1000);
    // The remainder goes into microseconds: 1500 ms becomes 1 s and 500000 us. A value of 0 means
    // no time-out.
    tv.tv_usec = static_cast<suseconds_t>((milliseconds % 1000) * 1000);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof(tv));
}

void SetNoDelay(int fd) {
    int one = 1;
    // Turns off Nagle's algorithm, so a small message is not held back until earlier data is
    // acknowledged.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
}

void SetAbortiveClose(int fd) {
    linger l{};
    l.l_onoff = 1;
    // Zero linger makes the later close discard unsent data and reset the connection, so this must
    // be set before the descriptor is closed.
    l.l_linger = 0;
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof(l));
}

// Wakes threads blocked in send or recv on the descriptor but keeps its number reserved until
// CloseFd, so it cannot yet be reused for another socket.
void ShutdownBoth(int fd) {
    if (fd >= 0)
        shutdown(fd, SHUT_RDWR);
}

void ResetConnection(int fd) {
    if (fd < 0)
        return;
    SetAbortiveClose(fd);
    // Connecting a TCP socket to AF_UNSPEC drops its connection with a reset
    // without closing the descriptor; a reader blocked on it wakes up.
    sockaddr address{};
    address.sa_family = AF_UNSPEC;
    connect(fd, &address, sizeof(address));
    shutdown(fd, SHUT_RDWR);
}

void CloseFd(int fd) {
    if (fd >= 0)
        close(fd);
}

// Call it directly after the failed operation, before another system call can overwrite errno.
int LastError() {
    return errno;
}

} // namespace sockline::io
