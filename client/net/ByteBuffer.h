#pragma once

#include <cstdint>
#include <vector>

// A growable byte array with a read and a write position: the payload of one
// message. Writes past the end grow the array to the write's end (new bytes are
// zero); writes inside it overwrite in place. Reads never leave the array: a read
// that would end past Size reads nothing and moves nothing. Both positions may be
// set to any value. Multi-byte values are little-endian.
class CByteBuffer {
public:
    // Copies n bytes from the read position and advances it; false (nothing read,
    // nothing moved) when fewer than n bytes remain.
    bool ReadBytes(void* destination, uint32_t n);
    // n = 0 does nothing. False (nothing written) when the array cannot grow to
    // the write's end.
    bool WriteBytes(const void* source, uint32_t n);

    // Text followed, when terminate is set, by one zero byte (a zero UTF-16 unit).
    bool WriteText(const char* text, uint32_t n, bool terminate);
    bool WriteWideText(const char16_t* text, uint32_t n, bool terminate);

    bool WriteU8(uint8_t v) { return WriteBytes(&v, 1); }
    bool WriteU16(uint16_t v);
    bool WriteU32(uint32_t v);
    bool WriteU64(uint64_t v);
    bool WriteFloat(float v);
    bool WriteDouble(double v);

    bool ReadU8(uint8_t& v) { return ReadBytes(&v, 1); }
    bool ReadU16(uint16_t& v);
    bool ReadU32(uint32_t& v);
    bool ReadU64(uint64_t& v);
    bool ReadFloat(float& v);
    bool ReadDouble(double& v);

    // Bytes between the read position and the end (0 when it stands past the end).
    uint32_t Remaining() const;

    uint32_t GetRPos() const { return m_readPos; }
    uint32_t GetWPos() const { return m_writePos; }
    void SetRPos(uint32_t pos) { m_readPos = pos; }
    void SetWPos(uint32_t pos) { m_writePos = pos; }
    uint32_t Size() const { return static_cast<uint32_t>(m_bytes.size()); }
    const uint8_t* Data() const { return m_bytes.data(); }
    // Sets Size (new bytes are zero); false when the memory cannot be had.
    bool Resize(uint32_t size);

protected:
    uint32_t m_readPos = 0;
    uint32_t m_writePos = 0;
    std::vector<uint8_t> m_bytes;
};

// One message payload and its command. Every packet is entered in the live-object
// registry under kType while it exists, so that a handle that comes back from a
// script is used only when it names a live packet.
class CTQPacket : public CByteBuffer {
public:
    static constexpr const char* kType = "CTQPacket";

    CTQPacket();
    // A packet holding a copy of size payload bytes; both positions 0.
    CTQPacket(uint32_t command, const void* payload, uint32_t size);
    CTQPacket(const CTQPacket& other);
    CTQPacket& operator=(const CTQPacket& other);
    virtual ~CTQPacket();

    uint32_t GetCommand() const { return m_command; }
    void SetCommand(uint32_t command) { m_command = command; }

    // The live packet behind a script's handle, or null.
    static CTQPacket* FromHandle(uintptr_t handle);
    uintptr_t Handle() const { return reinterpret_cast<uintptr_t>(this); }

private:
    uint32_t m_command = 0;
};
