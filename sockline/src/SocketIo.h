#pragma once

#include <chrono>
#include <cstddef>
#include <string>

// The POSIX socket work shared by the client and the listening side.
namespace sockline::io {

using Clock = std::chrono::steady_clock;

// Connects to host:port (IPv4 or IPv6, names resolved with getaddrinfo), trying
// each address until one answers or the deadline passes. The socket is returned
// in blocking mode; -1 on failure.
int ConnectTo(const char* host, unsigned port, Clock::time_point deadline);

// Opens a listening socket on host:port (port 0: the system chooses); -1 on failure.
int ListenOn(const char* host, unsigned port, unsigned* boundPort);

// Sends all bytes; false on an error or when the send time-out ran out first.
bool SendAll(int fd, const unsigned char* data, size_t size);

// Reads what is there (blocking until something is); 0 at the end of the stream,
// -1 on an error.
long ReceiveSome(int fd, unsigned char* data, size_t size);

void SetSendTimeout(int fd, unsigned milliseconds);
void SetNoDelay(int fd);
void SetAbortiveClose(int fd);
void ShutdownBoth(int fd);
// Ends a connection with a reset (what the peer sees of a crashed host), keeping
// the descriptor open for the thread still reading it.
void ResetConnection(int fd);
void CloseFd(int fd);
int LastError();

} // namespace sockline::io
