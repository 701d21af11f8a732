#pragma once

namespace client {

// Runs the client with the process's arguments; the process's exit code.
int ClientMain(int argc, char** argv);

} // namespace client
