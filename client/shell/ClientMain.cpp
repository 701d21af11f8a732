#include "shell/ClientMain.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "host/WBMainWnd.h"
#include "login/MainDlg.h"
#include "platform/Os.h"
#include "platform/Path.h"
#include "platform/Process.h"
#include "platform/Text.h"
#include "platform/Window.h"
#include "shell/StartupLog.h"
#include "shell/TQApp.h"
#include "tessel/resources/TQHallFolder.h"

namespace client {

bool WantsClient(const std::vector<std::string>& args) {
    for (const std::string& arg : args)
        if (arg.size() >= 2 && arg[0] == '-' && arg[1] == 'n')
            return true;
    return false;
}

std::string OptionValue(const std::vector<std::string>& args, const char* option) {
    for (size_t i = 0; i + 1 < args.size(); ++i)
        if (args[i] == option)
            return args[i + 1];
    return std::string();
}

bool HasOption(const std::vector<std::string>& args, const char* option) {
    for (const std::string& arg : args)
        if (arg == option)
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
           "       client --hall DIR [--watch]\n"
           "  -n    run the client: its login dialog, then the hall (any argument\n"
           "        beginning with -n does). Without it the client starts the updater\n"
           "        ('update -a' beside it), which starts the client with -n.\n"
           "  --hall DIR  run the client (as -n) with the hall's source folder DIR\n"
           "        standing over the installation: a name under Hall\\ is looked up in\n"
           "        DIR first (any letter case), and x.lua stands for x.luac. F5 in the\n"
           "        hall reloads it without a new login (docs/authoring.md).\n"
           "  --watch  with --hall: any change of a file under DIR reloads the hall.\n"
           "  -h, --help  print this text and end.\n"
           "  F11 in the hall, or TESSEL_STATS=1, shows the frame's figures over it\n"
           "  and writes them to log.txt once a second.\n"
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
           "Large screens:\n"
           "  TESSEL_SCALE=<1, 1.5, 2, ...>       shows the windows that many times larger\n"
           "                                      (local.ini [Display] Scale does the same;\n"
           "                                      by default the display's density decides)\n"
           "File names are relative to the program directory; when the user cannot write\n"
           "it (an installed client), files are written to the user's folder\n"
           "$XDG_DATA_HOME/tessel/<installation id>/ instead. A login without user action\n"
           "needs auto-login in config.db (see democonfig --help).\n";
}

namespace {

// The installation's programs: a file of the same name in the user's folder
// is never started in their place.
std::string ProgramFile(const char16_t* windowsName) {
    return platform::ResolveInstalledPath(platform::ProgramFileName(windowsName));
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

// Neither the program directory nor a folder of the user's can be written:
// the client runs, but the user is told once that nothing will be kept (the
// log line before it names the folder and the reason).
void WarnWhenSettingsCannotBeKept() {
    if (!platform::WritableDirectory().empty())
        return;
    platform::DebugOutput(
        "client: neither " + platform::ProgramDirectory() +
        " nor a per-user folder can be written; settings, logs and pictures are not kept\n");
    platform::MessageBox(nullptr,
                         u"无法保存设置：程序目录和您的用户文件夹都无法写入。客户端仍可使用，但登录设置、日志"
                         u"和截图都不会保存。",
                         u"提示", MB_OK | MB_ICONWARNING);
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
    // --hall DIR: the author's run, the client proper at once.
    std::string hall = OptionValue(args, "--hall");
    if (HasOption(args, "--hall") && hall.empty()) {
        std::fputs("client: --hall needs the hall's folder\n", stderr);
        return 2;
    }
    if (!hall.empty()) {
        std::error_code ec;
        if (!std::filesystem::is_directory(hall, ec)) {
            std::fprintf(stderr, "client: the hall folder %s is not a folder\n", hall.c_str());
            return 2;
        }
        CTQHallFolder::SetRoot(hall);
    }
    const char* stats = std::getenv("TESSEL_STATS");
    CWBMainWnd::SetAuthoring(HallAuthoring{!hall.empty(), !hall.empty() && HasOption(args, "--watch"),
                                           stats != nullptr && std::string(stats) == "1"});
    CTQApp* app = CTQApp::Instance();
    if (app->IsAlreadyRunning())
        return 0;
    if (!WantsClient(args) && hall.empty()) {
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
        WarnWhenSettingsCannotBeKept();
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
