/*
 * Keeps message bytes in growable heap blocks and recycles the blocks through one shared pool. A
 * buffer leaves through Allocate or AllocateFor, is filled by its holder, and comes back through
 * Release, which passes it to Free to be pooled or deleted. The allocator's lock covers the pool
 * lists but not a buffer's contents, so a buffer in use needs one holder at a time. Running out of
 * memory shows as null or false, because every storage allocation here is non-throwing.
 */
#include "sockline/Buffer.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace sockline {

namespace {

// Indexed by BUFFER_LEVEL, so the order must follow the enum and the count must equal kLevels.
constexpr size_t kLevelCapacity[] = {8 * 1024, 64 * 1024, 1024 * 1024};

} // namespace

// ---------------------------------------------------------------------------
// Buffer

Buffer::Buffer(BUFFER_LEVEL level, size_t capacity) : m_level(level), m_capacity(capacity) {
    // A capacity of 0 still gets one byte, so a null m_data means that the allocation failed;
    // Create checks for exactly that.
    m_data.reset(new (std::nothrow) unsigned char[capacity > 0 ? capacity : 1]);
    if (m_data == nullptr)
        m_capacity = 0;
}

bool Buffer::Grow(size_t needed) {
    if (needed <= m_capacity)
        return true;
    size_t capacity = m_capacity > 0 ? m_capacity : 64;
    // Doubling keeps repeated small appends cheap: from 8192 bytes, a need of 20000 goes to 16384
    // and then 32768. Near the top of size_t the exact need is taken, since doubling would
    // overflow.
    while (capacity < needed)
        capacity = capacity > SIZE_MAX / 2 ? needed : capacity * 2;
    std::unique_ptr<unsigned char[]> data(new (std::nothrow) unsigned char[capacity]);
    if (data == nullptr)
        return false;
    if (m_used > 0)
        std::memcpy(data.get(), m_data.get(), m_used);
    // The old storage is freed here, so pointers obtained earlier from the buffer are invalid
    // after a growth.
    m_data = std::move(data);
    m_capacity = capacity;
    return true;
}

bool Buffer::AddData(const unsigned char* data, int length) {
    if (data == nullptr || length <= 0)
        return true;
    if (!Grow(m_used + static_cast<size_t>(length)))
        return false;
    std::memcpy(m_data.get() + m_used, data, static_cast<size_t>(length));
    m_used += static_cast<size_t>(length);
    return true;
}

unsigned char* Buffer::GetWriteBufferPtr(int offset) {
    // An offset equal to the free space passes and yields the end of the storage, where nothing
    // may be written.
    if (offset < 0 || m_used + static_cast<size_t>(offset) > m_capacity)
        return nullptr;
    return m_data.get() + m_used + offset;
}

bool Buffer::Reserve(int length) {
    return length <= 0 || Grow(m_used + static_cast<size_t>(length));
}

void Buffer::Use(int length) {
    if (length <= 0)
        return;
    size_t free = m_capacity - m_used;
    // Clamping keeps m_used within m_capacity, which the subtraction above relies on.
    m_used += static_cast<size_t>(length) < free ? static_cast<size_t>(length) : free;
}

const unsigned char* Buffer::GetReadBufferPtr(int offset) const {
    if (offset < 0 || static_cast<size_t>(offset) > m_used || m_data == nullptr)
        return nullptr;
    return m_data.get() + offset;
}

void Buffer::Release() {
    BufferAllocator::GetInstance()->Free(this);
}

// ---------------------------------------------------------------------------
// BufferAllocator

BufferAllocator* BufferAllocator::GetInstance() {
    // Never destroyed: socket threads may still return buffers while the
    // process's static objects are being torn down.
    static BufferAllocator* instance = new BufferAllocator();
    return instance;
}

size_t BufferAllocator::LevelCapacity(BUFFER_LEVEL level) {
    return level >= 0 && static_cast<size_t>(level) < kLevels ? kLevelCapacity[level] : kLevelCapacity[0];
}

size_t BufferAllocator::MaxPooled(BUFFER_LEVEL level) {
    // The small and medium levels reach the count limit of 64; the large one is held by the byte
    // limit to 4 MiB / 1 MiB = 4.
    return std::min(kMaxPooledPerLevel, kMaxPooledBytesPerLevel / LevelCapacity(level));
}

Buffer* BufferAllocator::Create(BUFFER_LEVEL level, size_t capacity) {
    Buffer* buffer = new (std::nothrow) Buffer(level, capacity);
    if (buffer != nullptr && buffer->m_data == nullptr) {
        delete buffer;
        return nullptr;
    }
    return buffer;
}

Buffer* BufferAllocator::Allocate(BUFFER_LEVEL level) {
    if (level < 0 || static_cast<size_t>(level) >= kLevels)
        level = BUFFER_LEVEL_SMALL;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        std::vector<Buffer*>& pool = m_free[level];
        if (!pool.empty()) {
            // The most recently returned buffer goes out first. It may have grown, so its capacity
            // can exceed the level's.
            Buffer* buffer = pool.back();
            pool.pop_back();
            buffer->m_used = 0;
            return buffer;
        }
    }
    // Runs after the lock is released, so a slow allocation does not hold up other threads.
    return Create(level, kLevelCapacity[level]);
}

Buffer* BufferAllocator::AllocateFor(size_t bytes) {
    for (size_t level = 0; level < kLevels; ++level)
        if (bytes <= kLevelCapacity[level])
            return Allocate(static_cast<BUFFER_LEVEL>(level));
    // Larger than every level: a buffer of its own that is not pooled (each such
    // message would otherwise leave one more buffer of its size in the pool).
    Buffer* buffer = Create(BUFFER_LEVEL_LARGE, bytes);
    // The flag is needed because a size such as 1.5 MiB would pass Free's test of twice the
    // level's capacity.
    if (buffer != nullptr)
        buffer->m_oneOff = true;
    return buffer;
}

void BufferAllocator::Free(Buffer* buffer) {
    if (buffer == nullptr)
        return;
    // A buffer that grew far past its level would keep that memory in the pool.
    bool keep = !buffer->m_oneOff && buffer->m_capacity <= 2 * kLevelCapacity[buffer->m_level];
    // A small buffer grown to 16 KiB is still kept, while one grown to 32 KiB is deleted. A full
    // pool also falls through to the delete, outside the lock.
    if (keep) {
        std::lock_guard<std::mutex> lock(m_lock);
        std::vector<Buffer*>& pool = m_free[buffer->m_level];
        if (pool.size() < MaxPooled(buffer->m_level)) {
            buffer->m_used = 0;
            pool.push_back(buffer);
            return;
        }
    }
    delete buffer;
}

size_t BufferAllocator::PooledCount() const {
    std::lock_guard<std::mutex> lock(m_lock);
    size_t count = 0;
    for (const std::vector<Buffer*>& pool : m_free)
        count += pool.size();
    return count;
}

} // namespace sockline
