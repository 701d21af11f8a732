/*
 * Messages are copied in under m_lock by Push and sent in order by one worker thread, which the
 * first accepted Push starts. The worker releases the lock while it sends, so Push, Clear and
 * QueuedBytes need not wait for the network. One condition variable serves both sides: it wakes
 * the worker for work or stop, and Drain when the queue may have gone idle.
 */
#include "net/NetSendQueue.h"

#include <chrono>

CNetSendQueue::~CNetSendQueue() {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_stop = true;
    }
    m_changed.notify_all();
    // Joining waits for a send in progress; messages still queued are dropped.
    if (m_thread.joinable())
        m_thread.join();
}

bool CNetSendQueue::Push(sockline::ClientSocket* socket, const unsigned char* data, size_t size) {
    if (socket == nullptr || data == nullptr || size == 0)
        return false;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // An empty queue takes a message of any size. With a limit of 100, 50 more bytes on top of
        // 60 are refused, but 150 on top of 0 are accepted.
        if (m_stop || (m_bytes > 0 && m_bytes + size > m_limit))
            return false;
        m_queue.push_back(Message{socket, m_generation, std::vector<unsigned char>(data, data + size)});
        m_bytes += size;
        if (!m_thread.joinable())
            m_thread = std::thread([this] { Run(); });
    }
    m_changed.notify_all();
    return true;
}

bool CNetSendQueue::Drain(unsigned milliseconds) {
    std::unique_lock<std::mutex> lock(m_lock);
    // An empty queue is not enough: Run pops a message before sending it, so m_sending covers the
    // one in flight.
    return m_changed.wait_for(lock, std::chrono::milliseconds(milliseconds),
                              [this] { return m_queue.empty() && !m_sending; });
}

void CNetSendQueue::Clear() {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_queue.clear();
        m_bytes = 0;
        ++m_generation;
    }
    m_changed.notify_all();
}

size_t CNetSendQueue::QueuedBytes() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_bytes;
}

void CNetSendQueue::Run() {
    std::unique_lock<std::mutex> lock(m_lock);
    for (;;) {
        m_changed.wait(lock, [this] { return m_stop || !m_queue.empty(); });
        if (m_stop)
            return;
        Message message = std::move(m_queue.front());
        m_queue.pop_front();
        m_bytes -= message.bytes.size();
        m_sending = true;
        lock.unlock();
        const int sent =
            message.socket->SendIOData(message.bytes.data(), static_cast<int>(message.bytes.size()));
        lock.lock();
        m_sending = false;
        if (sent == 0) {
            // The connection ended: what follows for it goes too (not what was
            // queued for a connection made since).
            while (!m_queue.empty() && m_queue.front().generation == message.generation) {
                m_bytes -= m_queue.front().bytes.size();
                m_queue.pop_front();
            }
        }
        m_changed.notify_all();
    }
}
