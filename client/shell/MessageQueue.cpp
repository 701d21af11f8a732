/*
 * Each method holds the same mutex for its whole body, so an answer from Empty or Size may be
 * stale once returned; a consumer has to go by the result of Pop.
 */
#include "shell/MessageQueue.h"

void MessageQueue::Push(const ClientMessage& message) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_records.push_back(message);
}

bool MessageQueue::Pop(ClientMessage& out) {
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_records.empty())
        return false;
    out = m_records.front();
    m_records.pop_front();
    return true;
}

bool MessageQueue::Empty() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_records.empty();
}

size_t MessageQueue::Size() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_records.size();
}
