#include "login/ConfigOps.h"

#include "login/TQLoginEvent.h"
#include "shell/OptionBlock.h"
#include "shell/TQApp.h"

namespace {

constexpr char16_t kConfigFile[] = u"config.db";

// Loading replaces the option block with the stored one; the block in memory is
// the one these operations mean to keep.
bool ReloadKeepingOptions(CTQLoginEvent& event) {
    CTQApp::Instance();
    const OptionBlock inMemory = Options();
    bool loaded = event.LoadConfig(kConfigFile);
    Options() = inMemory;
    return loaded;
}

} // namespace

bool AppSaveOptions() {
    CTQLoginEvent event;
    return ReloadKeepingOptions(event) && event.SaveConfig();
}

bool AppIsAutoLoginStored() {
    CTQLoginEvent event;
    if (!ReloadKeepingOptions(event))
        return false;
    event.SaveConfig();
    return event.IsAutoLogin();
}

bool AppSetAutoLoginStored(bool flag) {
    CTQLoginEvent event;
    if (!ReloadKeepingOptions(event))
        return false;
    event.SetAutoLogin(flag);
    return event.SaveConfig();
}
