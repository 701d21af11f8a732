#pragma once

#include <cstddef>
#include <deque>
#include <mutex>

#include "shell/ClientMessage.h"

// FIFO of ClientMessage records between the network threads and the main thread.
// The lock is held only to copy one record in or out.
class MessageQueue {
public:
    void Push(const ClientMessage& message);
    // False when the queue is empty.
    bool Pop(ClientMessage& out);
    bool Empty() const;
    size_t Size() const;

private:
    mutable std::mutex m_lock;
    std::deque<ClientMessage> m_records;
};
