#pragma once

#include <map>
#include <string>

namespace tessel {

// The environment variables of the GUI environment's script file: every chunk
// loaded from disk while the engine exists receives them as string globals.
//
// The GUI environment does not exist yet, so there are no variables: this
// answers an empty set until the GUI environment provides its script file's
// variables here.
std::map<std::string, std::string> GuiScriptEnvironment();

} // namespace tessel
