// The updater the client hands over to when it is started without "-n". This
// installation has no update mechanism, so the updater has nothing to fetch: it
// says so and starts the client again with "-n", the way a real updater does once
// it is done.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/Os.h"
#include "platform/Process.h"

namespace {

void PrintUsage(std::FILE* out) {
    std::fputs("usage: update -a\n"
               "       update --help\n"
               "\n"
               "The client's updater. With -a (as the client starts it) it checks for updates\n"
               "and then starts the client in its own folder with -n. This installation ships\n"
               "no update mechanism, so there is never anything to update.\n"
               "\n"
               "Exit status: 0 when the client was started, 1 when it could not be started,\n"
               "2 for a wrong command line.\n",
               out);
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    for (const std::string& arg : args) {
        if (arg == "--help" || arg == "-h") {
            PrintUsage(stdout);
            return 0;
        }
    }
    for (const std::string& arg : args) {
        if (arg != "-a") {
            std::fprintf(stderr, "update: unknown argument: %s\n", arg.c_str());
            PrintUsage(stderr);
            return 2;
        }
    }
    if (args.empty()) {
        PrintUsage(stderr);
        return 2;
    }

    std::fputs("update: nothing to update (this installation has no update mechanism); starting the client\n",
               stderr);
    std::string client = platform::ProgramDirectory() + "client";
    if (!platform::StartProcess(client, {"-n"})) {
        std::fprintf(stderr, "update: the client %s cannot be started\n", client.c_str());
        return 1;
    }
    return 0;
}
