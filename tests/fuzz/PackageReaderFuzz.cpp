// Feeds arbitrary bytes to the package reader as a package file.

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/Text.h"
#include "tessel/foundation/StrConvert.h"
#include "tessel/resources/TQPFileLoader.h"
#include "tessel/resources/TQPackageFile.h"
#include "tessel/resources/TQPackageList.h"

namespace {

const char* const kNames[] = {"a", "Hall\\b.luac", "c", "d"};

std::string TempPath() {
    char pattern[] = "/tmp/fuzz-package-XXXXXX";
    int fd = mkstemp(pattern);
    if (fd < 0)
        std::abort();
    close(fd);
    return pattern;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = TempPath();
    static const std::u16string widePath = platform::Utf8ToWide(path);

    // The first entries are given the ids of the names asked for below, so that
    // loads reach the bytes rather than stopping at the directory.
    std::string bytes(reinterpret_cast<const char*>(data), size);
    for (size_t i = 0; i < 4; ++i) {
        size_t at = CTQPackageFile::kHeaderSize + i * CTQPackageFile::kEntrySize;
        if (at + 4 > bytes.size())
            break;
        uint32_t id = CStrConvert::StringToId(kNames[i]);
        for (int b = 0; b < 4; ++b)
            bytes[at + b] = static_cast<char>(id >> (8 * b));
    }
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return 0;
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);

    CTQPackageFile package;
    if (package.Open(path)) {
        for (const TQPEntry& entry : package.GetEntries()) {
            if (!package.Contains(entry))
                continue;
            std::vector<unsigned char> buffer(entry.size);
            package.Read(entry, buffer.data());
        }
    }

    CTQPackageList list;
    std::string copy;
    if (list.PacketOpen(widePath.c_str())) {
        for (const char* name : kNames) {
            void* out = nullptr;
            unsigned outSize = 0;
            std::u16string wide = platform::Utf8ToWide(name);
            // Copy every byte so that a buffer shorter than its size shows.
            if (list.PacketLoadFile(wide.c_str(), &out, &outSize))
                std::string(static_cast<const char*>(out), outSize).swap(copy);
            list.PacketFreeFile(wide.c_str());
        }
    }
    return 0;
}
