/*
 * Copies bytes between caller memory and a growable array through two independent positions. The
 * typed reads and writes convert to and from little-endian and end in ReadBytes or WriteBytes,
 * which check the bounds and advance the position, so a failed typed read leaves its output
 * untouched. A packet adds a command and stays in the live-object registry from construction to
 * destruction, which is what lets FromHandle turn a number back into a packet.
 */
#include "net/ByteBuffer.h"

#include <cstring>
#include <new>
#include <stdexcept>

#include "tessel/core/ObjectRegistry.h"

namespace {

// Assembles the value byte by byte, so neither alignment nor the machine's byte order matters:
// bytes 34 12 give 0x1234.
template <class T> T FromLE(const uint8_t* p) {
    T v = 0;
    for (size_t i = 0; i < sizeof(T); ++i)
        v |= static_cast<T>(p[i]) << (8 * i);
    return v;
}

template <class T> void ToLE(uint8_t* p, T v) {
    for (size_t i = 0; i < sizeof(T); ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

} // namespace

// ---------------------------------------------------------------------------
// CByteBuffer

uint32_t CByteBuffer::Remaining() const {
    // SetRPos may have put the position past the end, where the unsigned subtraction would wrap to
    // a huge count.
    return m_readPos < m_bytes.size() ? static_cast<uint32_t>(m_bytes.size() - m_readPos) : 0;
}

bool CByteBuffer::ReadBytes(void* destination, uint32_t n) {
    if (n == 0)
        return true;
    // Comparing with what remains avoids adding n to the position, a 32-bit sum that could wrap.
    if (Remaining() < n)
        return false;
    std::memcpy(destination, m_bytes.data() + m_readPos, n);
    m_readPos += n;
    return true;
}

bool CByteBuffer::Resize(uint32_t size) {
    try {
        m_bytes.resize(size, 0);
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
    return true;
}

bool CByteBuffer::WriteBytes(const void* source, uint32_t n) {
    if (n == 0)
        return true;
    uint64_t end = static_cast<uint64_t>(m_writePos) + n;
    if (end > UINT32_MAX)
        return false; // positions are 32-bit: such a write could never be framed
    // A write position past the end leaves a gap that Resize zeroes: size 4, position 10 and 2
    // bytes give size 12, with bytes 4 to 9 zero.
    if (end > m_bytes.size() && !Resize(static_cast<uint32_t>(end)))
        return false;
    std::memcpy(m_bytes.data() + m_writePos, source, n);
    m_writePos += n;
    return true;
}

bool CByteBuffer::WriteText(const char* text, uint32_t n, bool terminate) {
    if (!WriteBytes(text, n))
        return false;
    return !terminate || WriteU8(0);
}

bool CByteBuffer::WriteWideText(const char16_t* text, uint32_t n, bool terminate) {
    // Checks the whole text's end first, so a text that passes the 32-bit range fails before its
    // first chunk is written.
    if (n > UINT32_MAX / 2 || uint64_t{m_writePos} + uint64_t{n} * 2 > UINT32_MAX)
        return false;
    // UTF-16 little-endian on the wire, whatever the machine's order.
    uint8_t chunk[512];
    for (uint32_t done = 0; done < n;) {
        // A chunk holds 256 units, so 600 units go out as 256, 256 and 88.
        uint32_t units = n - done < sizeof(chunk) / 2 ? n - done : sizeof(chunk) / 2;
        for (uint32_t i = 0; i < units; ++i)
            ToLE<uint16_t>(chunk + 2 * i, text[done + i]);
        if (!WriteBytes(chunk, units * 2))
            return false;
        done += units;
    }
    return !terminate || WriteU16(0);
}

bool CByteBuffer::WriteU16(uint16_t v) {
    uint8_t b[2];
    ToLE(b, v);
    return WriteBytes(b, 2);
}

bool CByteBuffer::WriteU32(uint32_t v) {
    uint8_t b[4];
    ToLE(b, v);
    return WriteBytes(b, 4);
}

bool CByteBuffer::WriteU64(uint64_t v) {
    uint8_t b[8];
    ToLE(b, v);
    return WriteBytes(b, 8);
}

bool CByteBuffer::WriteFloat(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    return WriteU32(bits);
}

bool CByteBuffer::WriteDouble(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    return WriteU64(bits);
}

bool CByteBuffer::ReadU16(uint16_t& v) {
    uint8_t b[2];
    if (!ReadBytes(b, 2))
        return false;
    v = FromLE<uint16_t>(b);
    return true;
}

bool CByteBuffer::ReadU32(uint32_t& v) {
    uint8_t b[4];
    if (!ReadBytes(b, 4))
        return false;
    v = FromLE<uint32_t>(b);
    return true;
}

bool CByteBuffer::ReadU64(uint64_t& v) {
    uint8_t b[8];
    if (!ReadBytes(b, 8))
        return false;
    v = FromLE<uint64_t>(b);
    return true;
}

bool CByteBuffer::ReadFloat(float& v) {
    uint32_t bits;
    if (!ReadU32(bits))
        return false;
    std::memcpy(&v, &bits, 4);
    return true;
}

bool CByteBuffer::ReadDouble(double& v) {
    uint64_t bits;
    if (!ReadU64(bits))
        return false;
    std::memcpy(&v, &bits, 8);
    return true;
}

// ---------------------------------------------------------------------------
// CTQPacket

CTQPacket::CTQPacket() {
    tessel::ObjectRegistry::Add(this, kType);
}

// A null payload leaves the packet empty, whatever size says.
CTQPacket::CTQPacket(uint32_t command, const void* payload, uint32_t size) : m_command(command) {
    tessel::ObjectRegistry::Add(this, kType);
    if (payload != nullptr && WriteBytes(payload, size))
        m_writePos = 0; // a received packet reads and writes from its start
}

// The copy lives at its own address and needs its own registry entry, which a defaulted copy
// constructor would not make.
CTQPacket::CTQPacket(const CTQPacket& other) : CByteBuffer(other), m_command(other.m_command) {
    tessel::ObjectRegistry::Add(this, kType);
}

// Copies contents, positions and command only; both objects keep their addresses and so their
// registry entries.
CTQPacket& CTQPacket::operator=(const CTQPacket& other) {
    CByteBuffer::operator=(other);
    m_command = other.m_command;
    return *this;
}

CTQPacket::~CTQPacket() {
    tessel::ObjectRegistry::Remove(this);
}

CTQPacket* CTQPacket::FromHandle(uintptr_t handle) {
    return tessel::ObjectRegistry::Find<CTQPacket>(handle, kType);
}
