#include "shell/ClientMain.h"

#include <cstdio>
#include <cstdlib>

#include "host/WBMainWnd.h"
#include "login/MainDlg.h"
#include "platform/Os.h"
#include "platform/Path.h"
#include "platform/Process.h"
#include "platform/Text.h"
#include "platform/Window.h"
#include "shell/StartupLog.h"
#include "shell/TQApp.h"

namespace client {

bool WantsClient(const std::vector<std::string>& args) {
    for (const std::string& arg : args)
        if (arg.size() >= 2 && arg[0] == '-' && arg[1] == 'n')
            return true;
    return false;
}

bool WantsHelp(const std::vector<std::string>& args) {
    for (const std::string& arg : args)
        if (arg == "--help" || arg == "-h")
            return true;
    return false;
}

const char* Usage() {
    return "usage: client -n\n"
           "  -n    run the client: its login dialog, then the hall (any argument\n"
           "        beginning with -n does). Without it the client starts the updater\n"
           "        ('update -a' beside it), which starts the client with -n.\n"
           "  -h, --help  print this text and end.\n"
           "\n"
           "Runs without a display (the environment):\n"
           "  SDL_VIDEODRIVER=offscreen           windows and drawing without a screen\n"
           "  TESSEL_LOGIN_SCREENSHOT=<file>      writes a PNG of the login dialog when the\n"
           "                                      login starts\n"
           "  TESSEL_HALL_SCREENSHOT=<file>       writes a PNG of the hall two seconds after\n"
           "                                      it opens, then ends the client\n"
           "  TESSEL_HALL_READY=<file>            the same picture, but the client runs on\n"
           "                                      (bench/memory.sh waits for it)\n"
           "  TESSEL_STARTUP_LOG=1                prints the steps of the start-up to the\n"
           "                                      hall's first frame with their times\n"
           "                                      (bench/startup.sh reads them)\n"
           "File names are relative to the program directory. A login without user action\n"
           "needs auto-login in config.db (see democonfig --help).\n";
}

namespace {

std::string ProgramFile(const char16_t* windowsName) {
    return platform::ResolvePath(platform::ProgramFileName(windowsName));
}

// Starts the updater with "-a"; a missing or broken updater is reported.
void RunUpdater() {
    if (!platform::StartProcess(ProgramFile(u"Update.exe"), {"-a"}))
        platform::MessageBox(nullptr, u"更新程序损坏，请您重新安装客户端！", u"错误", MB_OK);
}

// A newer updater left in "Update\" replaces the current one; failures are ignored.
void MoveNewUpdaterIntoPlace() {
    std::string fresh = ProgramFile(u"Update\\Update.exe");
    if (platform::CopyFileOver(fresh, ProgramFile(u"Update.exe")))
        platform::DeleteFile(fresh);
}

} // namespace

int ClientMain(int argc, char** argv) {
    MarkStartup("main");
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    // A user asking for help gets it, not a running client through the updater.
    if (WantsHelp(args)) {
        std::fputs(Usage(), stdout);
        return 0;
    }
    CTQApp* app = CTQApp::Instance();
    if (app->IsAlreadyRunning())
        return 0;
    if (!WantsClient(args)) {
        // The updater starts the client again at once; the new process must
        // find the single-instance lock free.
        app->ReleaseSingleInstance();
        RunUpdater();
        return 0;
    }
    MoveNewUpdaterIntoPlace();
    // TESSEL_HALL_SCREENSHOT=<file in the program directory>: a run without a
    // screen writes a picture of the hall after two seconds and ends.
    if (const char* file = std::getenv("TESSEL_HALL_SCREENSHOT"); file != nullptr && *file != '\0')
        CWBMainWnd::SetClosingScreenshot(platform::Utf8ToWide(file), 50);
    else if (const char* ready = std::getenv("TESSEL_HALL_READY"); ready != nullptr && *ready != '\0')
        CWBMainWnd::SetReadyScreenshot(platform::Utf8ToWide(ready), 50);
    // TESSEL_LOGIN_SCREENSHOT=<file>: the login dialog's picture when the login starts.
    if (const char* file = std::getenv("TESSEL_LOGIN_SCREENSHOT"); file != nullptr && *file != '\0')
        CMainDlg::SetLoginScreenshot(platform::Utf8ToWide(file));
    if (app->InitRuntime()) {
        MarkStartup("windowing");
        RegisterLoginDialog();
        if (app->RunLoginPhase(SW_SHOWNORMAL)) {
            if (app->IsLoggedIn())
                app->RunMainLoop();
        } else {
            platform::DebugOutput("client: the login dialog could not be created; the client ends\n");
        }
        app->Shutdown();
    }
    // The video layer is left to the process's end: shutting it down here only
    // unloads the GL driver, which keeps a block of its own past its unloading.
    return 0;
}

} // namespace client
