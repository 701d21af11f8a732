#pragma once

#include <string>
#include <vector>

namespace client {

// True when the arguments ask for the client proper: any argument whose first
// character is '-' and second is 'n'. Otherwise the updater runs.
bool WantsClient(const std::vector<std::string>& args);

// True when an argument is "--help" or "-h": the client prints its usage
// (Usage) and ends, starting neither the updater nor itself.
bool WantsHelp(const std::vector<std::string>& args);
const char* Usage();

// The entry point's work; the process's exit code (0 on every path).
int ClientMain(int argc, char** argv);

} // namespace client
