// democonfig — writes an installation's "config.db" so that its client logs in
// by itself: the account first in the history, the password saved as its
// digest, auto-login on and the line chosen. Everything else in the file (the
// options, the other accounts) is kept.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "login/TQLoginEvent.h"
#include "platform/Os.h"
#include "platform/Path.h"
#include "platform/Text.h"
#include "shell/TQApp.h"

namespace {

// Printed on stdout for --help, which exits with 0, and on stderr after a bad argument, which
// exits with 2.
const char kUsage[] =
    "usage: democonfig --dir INSTALLATION --account NAME --password TEXT [--line DX1..WT4]\n"
    "                  [--no-auto-login]\n"
    "\n"
    "Writes the login settings of INSTALLATION/config.db (enciphered with the\n"
    "installation's filekey.ini): NAME first in the account history, TEXT saved as\n"
    "its password digest, auto-login on (unless --no-auto-login) and the line\n"
    "(default DX1). The client of that installation then logs in without user\n"
    "action. The file goes where that installation's client reads it: into the\n"
    "installation itself when it is writable, otherwise into the user's folder\n"
    "for it ($XDG_DATA_HOME/tessel/<installation id>/); the path written is\n"
    "printed. Exit status: 0 written, 1 the file could not be read or written,\n"
    "2 wrong arguments.\n";

// The length is tested first, so line[2] exists when it is read. "DX1" and "WT4" pass; "DX5",
// "DX10" and "dx1" do not.
bool ValidLine(const std::string& line) {
    return line.size() == 3 && (line.compare(0, 2, "DX") == 0 || line.compare(0, 2, "WT") == 0) &&
           line[2] >= '1' && line[2] <= '4';
}

} // namespace

// Arguments are parsed and checked completely before the installation is touched, so exit status 2
// means that no file was read or written. After that the config is loaded, changed in memory and
// saved as a whole.
int main(int argc, char** argv) {
    std::string dir, account, password, line = "DX1";
    bool autoLogin = true;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Takes the argument after the current option and moves i past it, so that the loop does
        // not read the value as an option of its own. An option that comes last has no value and
        // yields false, which ends in the bad argument message.
        auto value = [&](std::string& out) {
            if (i + 1 >= argc)
                return false;
            out = argv[++i];
            return true;
        };
        bool ok = true;
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (arg == "--dir")
            ok = value(dir);
        else if (arg == "--account")
            ok = value(account);
        else if (arg == "--password")
            ok = value(password);
        else if (arg == "--line")
            ok = value(line);
        else if (arg == "--no-auto-login")
            autoLogin = false;
        else
            ok = false;
        if (!ok) {
            std::fprintf(stderr, "democonfig: bad argument '%s'\n%s", arg.c_str(), kUsage);
            return 2;
        }
    }
    // The strings start empty, so an option left out fails here in the same way as a value that is
    // too short. The line has a default and fails only when a wrong one was given.
    if (dir.empty() || account.size() < 3 || password.size() < 6 || !ValidLine(line)) {
        std::fputs("democonfig: an installation, an account of 3 or more characters, a password of 6 or more "
                   "and a line DX1..WT4 are needed\n",
                   stderr);
        return 2;
    }
    std::error_code ignored;
    dir = std::filesystem::absolute(dir, ignored).lexically_normal().string();
    // The directory must end in a slash because file names are appended to it directly, as in the
    // error message below: "/opt/game" becomes "/opt/game/".
    if (dir.empty() || dir.back() != '/')
        dir += '/';
    // Comes before LoadConfig, which is given a bare file name with no directory in it.
    platform::SetProgramDirectory(dir);

    CTQLoginEvent config;
    if (!config.LoadConfig(u"config.db")) {
        std::fprintf(stderr, "democonfig: cannot read %sconfig.db (is filekey.ini there?)\n", dir.c_str());
        return 1;
    }
    // The cut name is used for both the history and the account, so the two agree even when the
    // argument was too long.
    std::u16string name = platform::Utf8ToWide(account).substr(0, CTQLoginEvent::kAccountChars);
    auto& history = config.History();
    // Removing the name first keeps it from appearing twice: a history of a, b, c with c chosen
    // becomes c, a, b.
    std::erase(history, name);
    history.insert(history.begin(), name);
    config.SetAccount(name, 0);
    config.SetPassword(platform::Utf8ToWide(password));
    config.SetSavePassword(true);
    config.SetAutoLogin(autoLogin);
    // ValidLine has limited the last character to '1' to '4', so the number passed is 1 to 4;
    // "WT3" gives 3.
    config.SetLine(platform::AnsiToWide(line), line[2] - '0');
    if (!config.SaveConfig()) {
        std::fprintf(stderr, "democonfig: cannot write the config.db of %s\n", dir.c_str());
        return 1;
    }
    std::printf("democonfig: wrote %s\n", platform::ResolvePath(std::string_view("config.db")).c_str());
    CTQApp::DestroyInstance();
    return 0;
}
