#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "sockline/ClientSocket.h"

// The messages a connection has yet to hand to the network, sent in order by
// a thread of their own, so that a server that stops reading holds up only
// that thread: the main thread's sends return at once. A connection whose
// queue holds its limit refuses further messages until it drains; a send that
// fails (the socket's time-out passed, the connection broke) ends the
// connection in the library and drops what is queued.
class CNetSendQueue {
public:
    static constexpr size_t kDefaultLimit = 8u * 1024u * 1024u;

    explicit CNetSendQueue(size_t limitBytes = kDefaultLimit) : m_limit(limitBytes) {}
    ~CNetSendQueue();
    CNetSendQueue(const CNetSendQueue&) = delete;
    CNetSendQueue& operator=(const CNetSendQueue&) = delete;

    // Queues one whole message for `socket`; false when the queue is full.
    bool Push(sockline::ClientSocket* socket, const unsigned char* data, size_t size);
    // Waits up to `milliseconds` for the queue to empty; whether it did.
    bool Drain(unsigned milliseconds);
    // Forgets every queued message (a new connection must not carry the old one's).
    void Clear();
    size_t QueuedBytes() const;

private:
    struct Message {
        sockline::ClientSocket* socket;
        uint64_t generation; // of the connection it was queued for
        std::vector<unsigned char> bytes;
    };
    void Run();

    const size_t m_limit;
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<Message> m_queue;
    size_t m_bytes = 0;
    uint64_t m_generation = 0; // raised by Clear
    bool m_sending = false;    // a message taken from the queue is being sent
    bool m_stop = false;
    std::thread m_thread;
};
