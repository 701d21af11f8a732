#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "sockline/Buffer.h"

namespace sockline {

// The size of a message header: a 32-bit command and a 32-bit payload length,
// both little-endian. The length does not count the header itself.
constexpr uint32_t kHeaderSize = 8;

inline uint32_t ReadLE32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

inline void WriteLE32(unsigned char* p, uint32_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
}

// Cuts a byte stream into whole messages, however the stream arrives in pieces.
// Each message is gathered into one pooled buffer (header and payload) that is
// handed to the caller and is valid only during the call. A header announcing more
// than the maximum message size stops the cutter: nothing is allocated for it.
class MessageCutter {
public:
    explicit MessageCutter(uint32_t maxMessageSize) : m_max(maxMessageSize) {}
    ~MessageCutter() {
        Reset();
        if (m_spare != nullptr)
            m_spare->Release();
    }
    MessageCutter(const MessageCutter&) = delete;
    MessageCutter& operator=(const MessageCutter&) = delete;

    enum Result { kOk, kTooLarge, kNoMemory };

    // Consumes size bytes; onMessage(const Buffer&) is called for every message
    // that becomes whole. After kTooLarge or kNoMemory the stream is unusable.
    template <class F> Result Feed(const unsigned char* data, size_t size, F&& onMessage) {
        if (m_failed != kOk)
            return m_failed;
        while (size > 0) {
            if (m_current == nullptr) {
                size_t take = kHeaderSize - m_headerFill;
                take = take < size ? take : size;
                std::memcpy(m_header + m_headerFill, data, take);
                m_headerFill += take;
                data += take;
                size -= take;
                if (m_headerFill < kHeaderSize)
                    break;
                uint64_t total = uint64_t{kHeaderSize} + ReadLE32(m_header + 4);
                if (total > m_max)
                    return m_failed = kTooLarge;
                // The buffer of the last message serves again when it is large
                // enough: most messages are small, and the pool is not entered.
                if (m_spare != nullptr && static_cast<size_t>(m_spare->GetCapacity()) >= total) {
                    m_current = m_spare;
                    m_spare = nullptr;
                    m_current->Clear();
                } else {
                    m_current = BufferAllocator::GetInstance()->AllocateFor(static_cast<size_t>(total));
                }
                if (m_current == nullptr)
                    return m_failed = kNoMemory;
                m_current->AddData(m_header, kHeaderSize);
                m_need = static_cast<size_t>(total) - kHeaderSize;
            } else {
                size_t take = m_need < size ? m_need : size;
                // The buffer was allocated for the whole message, so this never grows it.
                m_current->AddData(data, static_cast<int>(take));
                m_need -= take;
                data += take;
                size -= take;
            }
            if (m_need == 0) {
                Buffer* message = m_current;
                m_current = nullptr;
                m_headerFill = 0;
                onMessage(static_cast<const Buffer&>(*message));
                if (m_spare == nullptr && message->GetCapacity() <= static_cast<int>(kSpareCapacity))
                    m_spare = message;
                else
                    message->Release();
            }
        }
        return kOk;
    }

    // Bytes of an unfinished message held at the moment (header included).
    size_t Pending() const {
        return m_current != nullptr ? static_cast<size_t>(m_current->GetUsed()) : m_headerFill;
    }

    void Reset() {
        if (m_current != nullptr)
            m_current->Release();
        m_current = nullptr;
        m_headerFill = 0;
        m_need = 0;
        m_failed = kOk;
    }

private:
    static constexpr size_t kSpareCapacity = 64 * 1024;

    uint32_t m_max;
    Buffer* m_spare = nullptr;
    unsigned char m_header[kHeaderSize] = {};
    size_t m_headerFill = 0;
    Buffer* m_current = nullptr;
    size_t m_need = 0;
    Result m_failed = kOk;
};

} // namespace sockline
