#pragma once

#include <map>
#include <string>

namespace tessel {

// The environment variables of the GUI environment's skin scripts: every chunk
// loaded from disk while the engine exists receives them as string globals.
// Empty without engine or GUI environment.
std::map<std::string, std::string> GuiScriptEnvironment();

} // namespace tessel
