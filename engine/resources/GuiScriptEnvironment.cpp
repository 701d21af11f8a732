#include "resources/GuiScriptEnvironment.h"

namespace tessel {

std::map<std::string, std::string> GuiScriptEnvironment() {
    // No GUI environment yet, hence no variables. Once it exists, this answers
    // the variables of its script file (reached through the engine object).
    return {};
}

} // namespace tessel
