#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace sockline {

// Pool levels. A buffer of a level starts with the level's capacity and grows
// when more is added; only buffers that stayed near their level's size return to
// the pool.
enum BUFFER_LEVEL {
    BUFFER_LEVEL_SMALL = 0,  // 8 KiB: outgoing messages, most received ones
    BUFFER_LEVEL_MEDIUM = 1, // 64 KiB
    BUFFER_LEVEL_LARGE = 2,  // 1 MiB
};

class BufferAllocator;

// One message's bytes: a run of used bytes followed by free space. Buffers come
// from the BufferAllocator and go back to it with Release; they are never
// created or deleted by their users.
class Buffer {
public:
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;

    // Appends length bytes after the used ones, growing the buffer when needed.
    // A null pointer or a length of 0 or less appends nothing. False when the
    // memory for the growth cannot be had (nothing is appended then).
    bool AddData(const unsigned char* data, int length);

    // The free space that starts offset bytes after the used ones; null when
    // that lies outside the buffer's capacity. Writes there count once Use says so.
    unsigned char* GetWriteBufferPtr(int offset);
    // Makes sure at least length bytes of free space follow the used ones.
    bool Reserve(int length);
    // Counts length more bytes as used (at most the free space there is).
    void Use(int length);

    int GetUsed() const { return static_cast<int>(m_used); }
    int GetCapacity() const { return static_cast<int>(m_capacity); }
    // The used bytes from offset on; null for an offset outside 0..used.
    const unsigned char* GetReadBufferPtr(int offset) const;

    // Forgets the used bytes; the buffer stays the caller's.
    void Clear() { m_used = 0; }
    // Returns the buffer to the pool; the caller must not touch it afterwards.
    void Release();

private:
    friend class BufferAllocator;
    Buffer(BUFFER_LEVEL level, size_t capacity);
    ~Buffer() = default;
    bool Grow(size_t needed);

    BUFFER_LEVEL m_level;
    // Made for one message larger than every level: freed, never pooled.
    bool m_oneOff = false;
    size_t m_capacity = 0;
    size_t m_used = 0;
    std::unique_ptr<unsigned char[]> m_data;
};

// The one shared pool of buffers, usable from any thread.
class BufferAllocator {
public:
    static BufferAllocator* GetInstance();

    // An empty buffer of the level's capacity (level 0 for anything unknown);
    // null only when memory is exhausted.
    Buffer* Allocate(BUFFER_LEVEL level);
    // An empty buffer that holds bytes without growing; null when memory for it
    // cannot be had.
    Buffer* AllocateFor(size_t bytes);

    // How many buffers wait in the pool (all levels).
    size_t PooledCount() const;

    static size_t LevelCapacity(BUFFER_LEVEL level);

private:
    friend class Buffer;
    BufferAllocator() = default;
    void Free(Buffer* buffer);
    static Buffer* Create(BUFFER_LEVEL level, size_t capacity);

    static constexpr size_t kLevels = 3;
    // Released buffers kept for reuse, per level: at most 64, and at most 4 MiB
    // of storage (so four of the largest level: a burst of large messages would
    // otherwise leave up to 64 MiB in the pool for the life of the process).
    static constexpr size_t kMaxPooledPerLevel = 64;
    static constexpr size_t kMaxPooledBytesPerLevel = 4 * 1024 * 1024;
    static size_t MaxPooled(BUFFER_LEVEL level);
    mutable std::mutex m_lock;
    std::vector<Buffer*> m_free[kLevels];
};

} // namespace sockline
