#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "sockline/MessageCutter.h"

namespace socklinetest {

// The bytes of one message on the wire: command, payload length, payload.
inline std::vector<unsigned char> Message(uint32_t command, const std::string& payload) {
    std::vector<unsigned char> bytes(sockline::kHeaderSize + payload.size());
    sockline::WriteLE32(bytes.data(), command);
    sockline::WriteLE32(bytes.data() + 4, static_cast<uint32_t>(payload.size()));
    std::copy(payload.begin(), payload.end(), bytes.begin() + sockline::kHeaderSize);
    return bytes;
}

} // namespace socklinetest
