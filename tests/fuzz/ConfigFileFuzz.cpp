// "config.db" as the client opens it: the enciphered file read through the
// login settings' wrapper (deciphering, the older layout's check, the reader),
// then saved and read again. The input is the file's plain text, enciphered
// here: the fuzzer's hints from the reader's comparisons are then bytes of the
// input, where a mutation of the enciphered bytes would meet nothing the reader
// compares.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzTempDir.h"
#include "login/TQLoginEvent.h"
#include "net/RDCrypt.h"
#include "platform/Os.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool once = [] {
        platform::SetProgramDirectory(FuzzTempDir());
        const char key[] = "[ConfigFile]\nKey=0102030405060708090A0B0C0D0E0F101112\n";
        return FuzzWriteFile(FuzzTempDir() + "filekey.ini", key, sizeof key - 1);
    }();
    if (!once)
        std::abort();
    std::vector<uint8_t> file(data, data + size);
    if (!file.empty() && !CryptWithFileKey(file.data(), file.size()))
        std::abort(); // the key above is well formed
    if (!FuzzWriteFile(FuzzTempDir() + "config.db", file.data(), file.size()))
        return 0;
    CTQLoginEvent event;
    if (!event.LoadConfig(u"config.db"))
        return 0;
    (void)event.GetLineName();
    (void)event.IsAutoLogin();
    if (event.SaveConfig()) {
        // What was saved reads the same, but for the names of 13 units a file
        // may hold: the client keeps the first 12 of a name (as of an account
        // typed with 13), so that each is written with its terminating zero.
        std::vector<std::u16string> kept = event.History();
        for (std::u16string& name : kept)
            name.resize(std::min(name.size(), size_t{12}));
        CTQLoginEvent again;
        if (!again.LoadConfig(u"config.db") || again.History() != kept)
            std::abort();
    }
    return 0;
}
