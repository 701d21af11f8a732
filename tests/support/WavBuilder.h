#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// RIFF/WAVE images made by the tests: a format chunk, optional extra chunks and
// the samples, with every size field open to a lie.
namespace testwav {

inline void Put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
inline void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
inline void PutTag(std::vector<uint8_t>& out, const char* tag) {
    out.insert(out.end(), tag, tag + 4);
}

struct Layout {
    uint16_t tag = 1;
    uint16_t channels = 1;
    uint32_t rate = 8000;
    uint16_t bits = 16;
    int blockAlign = -1;        // -1: channels * bits / 8
    int64_t riffSize = -1;      // -1: the true size
    int64_t dataSizeField = -1; // -1: the true size
    bool junkBeforeFmt = false;
    bool dataBeforeFmt = false;
};

inline std::vector<uint8_t> Make(const std::vector<uint8_t>& samples, const Layout& s = {}) {
    std::vector<uint8_t> body;
    PutTag(body, "WAVE");
    if (s.junkBeforeFmt) {
        PutTag(body, "LIST");
        Put32(body, 3);
        body.insert(body.end(), {'a', 'b', 'c', 0}); // odd size, padded
    }
    auto data = [&] {
        PutTag(body, "data");
        Put32(body, s.dataSizeField < 0 ? static_cast<uint32_t>(samples.size())
                                        : static_cast<uint32_t>(s.dataSizeField));
        body.insert(body.end(), samples.begin(), samples.end());
    };
    if (s.dataBeforeFmt)
        data();
    PutTag(body, "fmt ");
    Put32(body, 16);
    uint16_t align = static_cast<uint16_t>(s.blockAlign < 0 ? s.channels * s.bits / 8 : s.blockAlign);
    Put16(body, s.tag);
    Put16(body, s.channels);
    Put32(body, s.rate);
    Put32(body, s.rate * align);
    Put16(body, align);
    Put16(body, s.bits);
    if (!s.dataBeforeFmt)
        data();
    std::vector<uint8_t> out;
    PutTag(out, "RIFF");
    Put32(out, s.riffSize < 0 ? static_cast<uint32_t>(body.size()) : static_cast<uint32_t>(s.riffSize));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// 16-bit samples as bytes.
inline std::vector<uint8_t> Samples16(const std::vector<int16_t>& values) {
    std::vector<uint8_t> out(values.size() * 2);
    std::memcpy(out.data(), values.data(), out.size());
    return out;
}

// A mono 16-bit ramp whose every sample differs from its neighbours, so that a
// repeated, skipped or shifted sample shows.
inline std::vector<int16_t> Ramp(size_t count, int16_t first = 1) {
    std::vector<int16_t> v(count);
    for (size_t i = 0; i < count; ++i)
        v[i] = static_cast<int16_t>(first + static_cast<int>(i % 30000));
    return v;
}

} // namespace testwav
