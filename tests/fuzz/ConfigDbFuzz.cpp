// The reader of "config.db"'s plain bytes: whatever the bytes, it stays inside
// them, and what it read writes back into bytes that read the same again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "login/ConfigDb.h"

namespace {

void Require(bool condition) {
    if (!condition)
        std::abort();
}

template <size_t N> bool SameField(const char16_t (&a)[N], const char16_t (&b)[N]) {
    return std::memcmp(a, b, sizeof a) == 0;
}

// Names are written cut to 12 units so that each keeps its zero.
std::vector<std::u16string> AsWritten(std::vector<std::u16string> names) {
    for (std::u16string& name : names)
        name.resize(std::min<size_t>(name.size(), ConfigDb::kNameUnits - 1));
    return names;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ConfigDbContents read;
    ConfigDb::ParsePlain(data, size, read);
    for (const auto* list : {&read.history, &read.secondHistory})
        for (const std::u16string& name : *list)
            Require(name.size() >= ConfigDb::kShortestKeptName && name.size() <= ConfigDb::kNameUnits);
    Require(read.options.nWidth >= 1 && read.options.nHeight >= 1);

    std::vector<uint8_t> bytes = ConfigDb::SerializePlain(read);
    Require(bytes.size() == ConfigDb::PlainSize(read.history.size(), read.secondHistory.size()));
    ConfigDbContents again;
    Require(ConfigDb::ParsePlain(bytes.data(), bytes.size(), again));
    Require(std::memcmp(&again.options, &read.options, sizeof(OptionBlock)) == 0);
    Require(again.history == AsWritten(read.history));
    Require(again.secondHistory == AsWritten(read.secondHistory));
    Require(again.savePassword == read.savePassword && again.autoLogin == read.autoLogin);
    Require(again.accountKind == read.accountKind && again.lineIndex == read.lineIndex);
    Require(SameField(again.account, read.account) && SameField(again.passwordDigest, read.passwordDigest) &&
            SameField(again.lineName, read.lineName));
    return 0;
}
