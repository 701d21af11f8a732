/*
 * Asks the current engine's GUI environment to fill a fresh map, checking both pointers first, so
 * callers can use the result without tests.
 */
#include "resources/GuiScriptEnvironment.h"

#include "core/EngineInstance.h"
#include "tessel/core/ITQEngine.h"
#include "tessel/gui/IGUIEnvironment.h"

namespace tessel {

std::map<std::string, std::string> GuiScriptEnvironment() {
    std::map<std::string, std::string> vars;
    ITQEngine* engine = GetEngine();
    if (IGUIEnvironment* gui = engine != nullptr ? engine->GetGUIEnvironment() : nullptr)
        gui->GetSkinScriptEnvVars(vars);
    return vars;
}

} // namespace tessel
