#include "shell/ClientMain.h"

#include <string>

#include "platform/Os.h"
#include "tessel/foundation/StrConvert.h"

namespace client {

int ClientMain(int argc, char** argv) {
    // Start-up, the login phase and the main loop are not built yet; say where the
    // client stands instead of pretending to run.
    std::string dir = platform::ProgramDirectory();
    platform::DebugOutput("client: program directory " + dir + "\n");
    platform::DebugOutput("client: start-up, login and the main window are not built yet; nothing to run\n");
    return 2;
}

} // namespace client
