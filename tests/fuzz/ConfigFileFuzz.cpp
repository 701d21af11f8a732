// "config.db" as the client opens it: the enciphered file read through the
// login settings' wrapper (deciphering, the older layout's check, the reader),
// then saved and read again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "FuzzTempDir.h"
#include "login/TQLoginEvent.h"
#include "platform/Os.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool once = [] {
        platform::SetProgramDirectory(FuzzTempDir());
        const char key[] = "0102030405060708090A0B0C0D0E0F101112\n";
        return FuzzWriteFile(FuzzTempDir() + "filekey.ini", key, sizeof key - 1);
    }();
    if (!once)
        std::abort();
    if (!FuzzWriteFile(FuzzTempDir() + "config.db", data, size))
        return 0;
    CTQLoginEvent event;
    if (!event.LoadConfig(u"config.db"))
        return 0;
    (void)event.GetLineName();
    (void)event.IsAutoLogin();
    if (event.SaveConfig()) {
        CTQLoginEvent again;
        if (!again.LoadConfig(u"config.db") || again.History() != event.History())
            std::abort(); // what was saved reads the same
    }
    return 0;
}
