#pragma once

#include <cstdint>

namespace sockline {

// The limits of a connection. Every socket takes the process-wide defaults when
// it is created; a socket may be given its own before it connects.
struct SocketSettings {
    // A connect (name lookup included) gives up after this long, so a caller
    // never waits for the system's own time-out of minutes.
    unsigned connectTimeoutMs = 5000;
    // Longest message accepted, its 8-byte header included. A header that
    // announces more closes the connection; nothing is allocated from it.
    uint32_t maxMessageSize = 16u * 1024u * 1024u;
    // A send that the peer does not take within this long fails; the half-sent
    // message has broken the stream, so the connection is shut down.
    unsigned sendTimeoutMs = 10000;
};

SocketSettings GetDefaultSettings();
void SetDefaultSettings(const SocketSettings& settings);

} // namespace sockline
