// The client installed as a Linux program: `cmake --install` of this build into
// a fresh prefix, made read-only, and run by an ordinary user (root drops to
// "nobody", as CI runs as root) against the development server with the demo
// installation. Everything the client writes lands in the user's folder.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "DevServer.h"
#include "platform/Image.h"
#include "platform/Os.h"
#include "support/AsUser.h"
#include "support/TempDir.h"

// The leak checker's list of system libraries' blocks (tests/support).
extern "C" const char* __lsan_default_suppressions();

namespace {

namespace fs = std::filesystem;
using testsupport::TempDir;

// One installation for the whole program: installing costs seconds.
class Installed : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_root = new TempDir;
        s_prefix = s_root->Path() + "usr/";
        s_program = s_prefix + "lib/tessel/";
        std::string log = s_root->Path() + "install.log";
        s_installed = Shell(std::string("'") + CMAKE_COMMAND + "' --install '" + TESSEL_BUILD_DIR +
                            "' --prefix '" + s_prefix + "' >'" + log + "' 2>&1") == 0;
        if (!s_installed)
            std::fprintf(stderr, "%s\n", TempDir::Read(log).c_str());
        s_server = new devserver::DevServer(ServerOptions(), nullptr);
        s_serverUp = s_server->Start();
        // The installer's own part: the server lines of this machine's
        // development server, packed as the demo packs them.
        if (s_installed && s_serverUp) {
            std::string stage = s_root->Path() + "login/";
            fs::copy(DEMO_LOGIN_STAGE, stage, fs::copy_options::recursive);
            std::string port = std::to_string(s_server->Port(devserver::kLogin));
            s_root->Write("login/server.luac",
                          "Login_Server = { { EnName = \"DX\", Count = 1, Address1 = \"127.0.0.1:" + port +
                              "\" } }");
            s_installed = Shell("'" + s_program + "tqpack' create '" + s_program + "login.tqp' '" + stage +
                                "' >/dev/null") == 0;
        }
        // Readable by everyone, writable by no one: as a package leaves it.
        fs::permissions(s_root->Path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                            fs::perms::others_read | fs::perms::others_exec);
        testsupport::MakeReadOnly(s_prefix);
    }
    static void TearDownTestSuite() {
        s_server->Stop();
        delete s_server;
        testsupport::MakeReadOnly(s_prefix, false);
        delete s_root;
    }
    void SetUp() override {
        ASSERT_TRUE(s_installed) << "cmake --install into " << s_prefix;
        ASSERT_TRUE(s_serverUp) << "the development server";
        ASSERT_TRUE(fs::is_symlink(s_prefix + "bin/tessel")) << "the launcher";
    }

    static devserver::Options ServerOptions() {
        devserver::Options options;
        options.loginPort = options.hallPort = options.picPort = options.videoPort = 0;
        std::string error;
        devserver::ParseAccounts(TempDir::Read(std::string(TESSEL_BUILD_DIR) + "/bin/accounts.txt"),
                                 options.accounts, error);
        return options;
    }

    static int Shell(const std::string& command) {
        int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // A home of the user's own (or, with `writable` false, one the user cannot
    // write), with its runtime folder.
    static std::string MakeHome(const std::string& name, bool writable = true) {
        std::string home = s_root->Path() + name + "/";
        fs::create_directories(home + "run");
        testsupport::GiveToUser(home);
        fs::permissions(home + "run", fs::perms::owner_all);
        if (!writable)
            fs::permissions(home, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                                      fs::perms::others_exec);
        return home;
    }

    // Runs an installed program as the user with `home`, headless; standard
    // output and error go to `log`. `seconds` bounds the run: the answer is
    // 124 when it was still running then (timeout's status).
    static int RunAsUser(const std::string& home, const std::string& program, const std::string& args,
                         const std::string& log, const std::string& env = "", int seconds = 120) {
        std::string drop = geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
        // Under the sanitizers the installed programs keep their settings, and
        // their leak checker skips the system libraries' blocks as the test
        // programs' does.
        std::string sanitizer;
        for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS"})
            if (const char* value = std::getenv(name))
                sanitizer += std::string(name) + "='" + value + "' ";
        const std::string suppressions = s_root->Write("lsan.supp", __lsan_default_suppressions());
        sanitizer += "LSAN_OPTIONS='suppressions=" + suppressions + "' ";
        return Shell(drop + "env -i PATH=/usr/bin:/bin HOME='" + home + "' XDG_RUNTIME_DIR='" + home +
                     "run' SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy " + sanitizer + env + " timeout " +
                     std::to_string(seconds) + " '" + s_prefix + "bin/" + program + "' " + args + " >'" +
                     log + "' 2>&1 </dev/null");
    }

    static std::string UserFolder(const std::string& home) {
        return home + ".local/share/tessel/" + platform::InstallationId(s_program) + "/";
    }

    static inline TempDir* s_root = nullptr;
    static inline std::string s_prefix, s_program;
    static inline bool s_installed = false;
    static inline devserver::DevServer* s_server = nullptr;
    static inline bool s_serverUp = false;
};

// Share of the picture's pixels that show the installed backdrop unchanged,
// and the number of distinct colours: a hall drawn over its backdrop has both.
void MeasureHall(const platform::image::Image& hall, const platform::image::Image& backdrop,
                 double& backdropShare, size_t& colours) {
    size_t same = 0;
    std::vector<uint32_t> seen;
    for (int y = 0; y < hall.height && y < backdrop.height; ++y)
        for (int x = 0; x < hall.width && x < backdrop.width; ++x) {
            uint32_t a = hall.pixels[static_cast<size_t>(y) * hall.width + x] & 0xFFFFFF;
            uint32_t b = backdrop.pixels[static_cast<size_t>(y) * backdrop.width + x] & 0xFFFFFF;
            bool near = true;
            for (int shift : {0, 8, 16})
                near = near && std::abs(static_cast<int>((a >> shift) & 0xFF) -
                                        static_cast<int>((b >> shift) & 0xFF)) <= 3;
            same += near ? 1 : 0;
            if (seen.size() < 4096 && std::find(seen.begin(), seen.end(), a) == seen.end())
                seen.push_back(a);
        }
    backdropShare = static_cast<double>(same) / (static_cast<double>(hall.width) * hall.height);
    colours = seen.size();
}

TEST_F(Installed, AnOrdinaryUserLogsInAndKeepsEverythingInTheirFolder) {
    const std::string home = MakeHome("home");
    const std::string user = UserFolder(home);
    const std::string log = s_root->Path() + "first.log";
    ASSERT_EQ(RunAsUser(home, "democonfig",
                        "--dir '" + s_program + "' --account demo --password demo123 --line DX1", log),
              0)
        << TempDir::Read(log);
    EXPECT_NE(TempDir::Read(log).find(user + "config.db"), std::string::npos) << TempDir::Read(log);

    // The launcher on the PATH runs the client of the program directory.
    ASSERT_EQ(RunAsUser(home, "tessel", "-n", log, "TESSEL_HALL_SCREENSHOT=hall.png"), 0)
        << TempDir::Read(log);
    ASSERT_TRUE(fs::is_regular_file(user + "hall.png")) << TempDir::Read(log);
    EXPECT_TRUE(fs::is_regular_file(user + "config.db"));
    EXPECT_TRUE(fs::is_regular_file(user + "net.txt"));
    for (const char* written : {"hall.png", "config.db", "net.txt"})
        EXPECT_FALSE(fs::exists(s_program + written)) << written << " in the installation";

    platform::image::Image hall, backdrop;
    std::string png = TempDir::Read(user + "hall.png");
    std::string bg = TempDir::Read(s_program + "hall/Image/hall_bg.png");
    ASSERT_TRUE(platform::image::Decode(png.data(), png.size(), hall));
    ASSERT_TRUE(platform::image::Decode(bg.data(), bg.size(), backdrop));
    EXPECT_EQ(hall.width, 1024);
    EXPECT_EQ(hall.height, 724);
    double share = 0;
    size_t colours = 0;
    MeasureHall(hall, backdrop, share, colours);
    EXPECT_GT(share, 0.2) << "the installed backdrop shows in the hall";
    EXPECT_LT(share, 0.995) << "the hall's page is drawn over it";
    EXPECT_GT(colours, 64u);

    // A second run logs in by itself from the user's config.db.
    fs::remove(user + "hall.png");
    ASSERT_EQ(RunAsUser(home, "tessel", "-n", log, "TESSEL_HALL_SCREENSHOT=hall.png"), 0)
        << TempDir::Read(log);
    EXPECT_TRUE(fs::is_regular_file(user + "hall.png")) << TempDir::Read(log);

    // A config.db the user can no longer read: said in the log, and the client
    // runs on at its login dialog.
    fs::permissions(user + "config.db", fs::perms::none);
    EXPECT_EQ(RunAsUser(home, "tessel", "-n", log, "", 4), 124) << TempDir::Read(log);
    std::string output = TempDir::Read(log);
    EXPECT_NE(output.find("cannot read " + user + "config.db"), std::string::npos) << output;
    fs::permissions(user + "config.db", fs::perms::owner_read | fs::perms::owner_write);
}

// A home the user cannot write: no folder can be made, the user is told once,
// the failure is logged with its path, and the client still runs.
TEST_F(Installed, WithoutAWritableHomeTheUserIsToldAndTheClientRuns) {
    const std::string home = MakeHome("readonly-home", false);
    const std::string log = s_root->Path() + "readonly.log";
    EXPECT_EQ(RunAsUser(home, "tessel", "-n", log, "", 4), 124) << TempDir::Read(log);
    std::string output = TempDir::Read(log);
    EXPECT_NE(output.find("cannot make the per-user folder " + UserFolder(home)), std::string::npos)
        << output;
    EXPECT_NE(output.find("无法保存设置"), std::string::npos) << output;
    size_t first = output.find("无法保存设置");
    EXPECT_EQ(output.find("无法保存设置", first + 1), std::string::npos) << "told once";
    EXPECT_FALSE(fs::exists(home + ".local"));
}

} // namespace
