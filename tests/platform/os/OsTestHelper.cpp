// A small program the process and lock tests start as a second process.
//   os_test_helper record <file> <args...>   writes the args to <file>
//   os_test_helper lock <dir>                exits 0 when it gets the test lock, 3 when
//                                            another holds it, 4 when it is unusable
//   os_test_helper sleep <ms>                sleeps, then exits 0
//   os_test_helper exit <code>               exits with <code>
// Started under the name "xdg-open" or "client" (through a symbolic link), it
// records all its arguments to the file named by $OS_TEST_RECORD.
// Records hold each argument followed by a zero byte; they are written to a side
// file and renamed into place, so a reader never sees half a record.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "TestLockName.h"
#include "platform/Os.h"
#include "platform/SingleInstanceLock.h"

namespace {

int Record(const char* file, int count, char** args) {
    if (file == nullptr)
        return 10;
    std::string part = std::string(file) + ".part";
    std::FILE* out = std::fopen(part.c_str(), "wb");
    if (out == nullptr)
        return 11;
    for (int i = 0; i < count; ++i)
        std::fwrite(args[i], 1, std::strlen(args[i]) + 1, out);
    if (std::fclose(out) != 0 || std::rename(part.c_str(), file) != 0)
        return 12;
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    std::string self = argv[0];
    std::string base = self.substr(self.rfind('/') + 1);
    if (base == "xdg-open" || base == "client")
        return Record(std::getenv("OS_TEST_RECORD"), argc - 1, argv + 1);
    if (argc < 3)
        return 20;
    std::string mode = argv[1];
    if (mode == "record")
        return Record(argv[2], argc - 3, argv + 3);
    if (mode == "lock") {
        platform::SingleInstanceLock lock(kTestLockName, argv[2]);
        if (!lock.Acquire())
            return 3;
        return lock.Held() ? 0 : 4;
    }
    if (mode == "sleep") {
        platform::SleepMs(static_cast<unsigned>(std::atoi(argv[2])));
        return 0;
    }
    if (mode == "exit")
        return std::atoi(argv[2]);
    if (mode == "print") { // the arguments after the exit code on standard output, one a line
        for (int i = 3; i < argc; ++i)
            std::printf("%s\n", argv[i]);
        return std::atoi(argv[2]);
    }
    return 21;
}
