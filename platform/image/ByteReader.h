/*
 * Builds integers from single bytes with shifts, so the result depends on neither the host's byte
 * order nor alignment. The free functions check nothing and need their two or four bytes to be
 * present. The reader moves a cursor over a block it does not own, which must outlive it. Its
 * typed reads test the room left, load the value and then advance; a failed one leaves both cursor
 * and target unchanged.
 */
#pragma once

#include <cstddef>
#include <cstdint>

// Bounds-checked reading of little-endian (and, for the few formats that need
// it, big-endian) integers from a byte block. Every read reports whether the
// bytes were there; nothing is read past the end.
namespace platform::bytes {

inline uint16_t Le16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline uint32_t Le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline uint16_t Be16(const uint8_t* p) {
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}
inline uint32_t Be32(const uint8_t* p) {
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}

class ByteReader {
public:
    ByteReader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    size_t Size() const { return m_size; }
    size_t Position() const { return m_pos; }
    size_t Remaining() const { return m_size - m_pos; }
    // Compares by subtraction because m_pos + count could wrap for a huge count. The cursor never
    // passes m_size, so the difference cannot go below zero.
    bool Has(size_t count) const { return count <= m_size - m_pos; }
    // Whether [offset, offset + count) lies inside the block.
    bool Contains(size_t offset, size_t count) const { return offset <= m_size && count <= m_size - offset; }
    const uint8_t* At(size_t offset) const { return m_data + offset; }

    // Seeking to exactly m_size is allowed and leaves nothing to read.
    bool Seek(size_t offset) {
        if (offset > m_size)
            return false;
        m_pos = offset;
        return true;
    }
    bool Skip(size_t count) {
        if (!Has(count))
            return false;
        m_pos += count;
        return true;
    }
    bool U8(uint8_t& v) {
        if (!Has(1))
            return false;
        v = m_data[m_pos++];
        return true;
    }
    bool U16(uint16_t& v) {
        if (!Has(2))
            return false;
        v = Le16(m_data + m_pos);
        m_pos += 2;
        return true;
    }
    bool U32(uint32_t& v) {
        if (!Has(4))
            return false;
        v = Le32(m_data + m_pos);
        m_pos += 4;
        return true;
    }
    bool I32(int32_t& v) {
        uint32_t u = 0;
        if (!U32(u))
            return false;
        // Keeps the bit pattern, so FF FF FF FF reads as -1.
        v = static_cast<int32_t>(u);
        return true;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

} // namespace platform::bytes
