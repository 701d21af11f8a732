// The message reader: any byte stream, cut into any pieces, under any maximum
// size, gives only whole messages that agree with their headers, and the
// packets made from them hold exactly their payloads.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "net/PacketFields.h"
#include "sockline/MessageCutter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3)
        return 0;
    // The first two bytes choose the maximum message size (small ones reach the
    // limit often) and the third the size of the pieces.
    uint32_t max = 8u + (static_cast<uint32_t>(data[0]) | static_cast<uint32_t>(data[1]) << 8);
    size_t piece = 1 + data[2];
    data += 3;
    size -= 3;
    sockline::MessageCutter cutter(max);
    for (size_t at = 0; at < size; at += piece) {
        size_t n = piece < size - at ? piece : size - at;
        auto result = cutter.Feed(data + at, n, [&](const sockline::Buffer& message) {
            const unsigned char* header = message.GetReadBufferPtr(0);
            uint32_t length = sockline::ReadLE32(header + 4);
            if (static_cast<uint64_t>(message.GetUsed()) != uint64_t{length} + 8 ||
                static_cast<uint32_t>(message.GetUsed()) > max)
                std::abort();
            std::unique_ptr<CTQPacket> packet(PacketFromMessage(message));
            if (packet == nullptr || packet->Size() != length ||
                packet->GetCommand() != sockline::ReadLE32(header) ||
                (length > 0 && std::memcmp(packet->Data(), header + 8, length) != 0))
                std::abort();
        });
        if (result != sockline::MessageCutter::kOk)
            break;
    }
    return 0;
}
