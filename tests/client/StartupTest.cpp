#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <signal.h>

#include "platform/Process.h"
#include "platform/SingleInstanceLock.h"
#include "shell/TQApp.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// The client program copied into a fresh installation folder, with a stand-in
// updater that records its arguments.
class Startup : public ::testing::Test {
protected:
    void SetUp() override {
        fs::path built = CLIENT_EXE;
        for (const char* name : {"client", "libTessel.so", "libTesselPlatform.so"})
            fs::copy_file(built.parent_path() / name, m_dir.Path() + name);
        m_runtime = m_dir.Path() + "runtime";
        fs::create_directories(m_runtime);
        // Child processes inherit this, so the client and a lock taken in the test process see the
        // same private runtime folder.
        setenv("XDG_RUNTIME_DIR", m_runtime.c_str(), 1);
    }

    // The script finds its folder through $0, so its record lands beside it whatever the working
    // directory. It writes one argument per line, hence "-a\n" for a single "-a".
    void InstallUpdater() {
        // The arguments appear whole or not at all: written aside, then renamed.
        m_dir.Write("update", "#!/bin/sh\nd=\"$(dirname \"$0\")\"\n"
                              "printf '%s\\n' \"$@\" > \"$d/updater-args.part\" && "
                              "mv \"$d/updater-args.part\" \"$d/updater-args\"\n");
        // The script can only be executed with its execute bit set.
        fs::permissions(m_dir.Path() + "update", fs::perms::owner_all);
    }

    // For clients that end by themselves. The checks are EXPECT because gtest's ASSERT macros
    // return without a value and cannot stand in a function returning int. The -1 start value
    // differs from the exit codes the callers expect.
    int RunClient(const std::vector<std::string>& args) {
        platform::ProcessId pid = platform::SpawnProcess(m_dir.Path() + "client", args);
        EXPECT_NE(pid, 0);
        int code = -1;
        EXPECT_TRUE(platform::WaitProcess(pid, code, 20000));
        return code;
    }

    std::string UpdaterArgs() { return testsupport::TempDir::Read(m_dir.Path() + "updater-args"); }

    // gtest builds a new fixture object for each test, so each one starts with its own folder.
    testsupport::TempDir m_dir;
    std::string m_runtime;
};

TEST_F(Startup, WithoutDashNTheUpdaterStartsWithDashA) {
    InstallUpdater();
    // The first element names its type so that the list's type can be deduced; the bare braces
    // after it then convert to the same vector type.
    for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"-a"}, {"n"}}) {
        // Without this, the second and third rounds would find the record of the round before.
        fs::remove(m_dir.Path() + "updater-args");
        EXPECT_EQ(RunClient(args), 0);
        for (int i = 0; i < 100 && !fs::exists(m_dir.Path() + "updater-args"); ++i)
            usleep(20000);
        // The updater gets "-a" in each round, even when the client was given nothing or "n": the
        // client's own arguments are not passed on.
        EXPECT_EQ(UpdaterArgs(), "-a\n");
    }
}

TEST_F(Startup, DashNRunsTheClientAndMovesANewUpdaterIntoPlace) {
    InstallUpdater();
    // This text is not a runnable script; the test only needs contents that differ from the
    // installed updater, to prove the move.
    m_dir.Write("Update/update", "new updater");
    // The client starts and waits in its login dialog; the updater is not
    // started, the new updater is moved into place and "net.txt" is made.
    platform::ProcessId pid = platform::SpawnProcess(m_dir.Path() + "client", {"-nx"});
    ASSERT_NE(pid, 0);
    // Waits for both effects, so their order does not matter, for at most 500 x 20 ms = 10 s.
    for (int i = 0;
         i < 500 && !(fs::exists(m_dir.Path() + "net.txt") && !fs::exists(m_dir.Path() + "Update/update"));
         ++i)
        usleep(20000);
    int code = -1;
    // Here a failed wait is the good result: the client is still running when the time is up.
    EXPECT_FALSE(platform::WaitProcess(pid, code, 300)) << "the client ended without its login dialog";
    // The wait after the kill collects the child, so it is gone before the files are checked and
    // the folder is removed.
    kill(static_cast<pid_t>(pid), SIGKILL);
    platform::WaitProcess(pid, code, 20000);
    EXPECT_FALSE(fs::exists(m_dir.Path() + "updater-args"));
    EXPECT_EQ(testsupport::TempDir::Read(m_dir.Path() + "update"), "new updater");
    EXPECT_FALSE(fs::exists(m_dir.Path() + "Update/update"));
    EXPECT_TRUE(fs::exists(m_dir.Path() + "net.txt"));
}

TEST_F(Startup, HelpPrintsTheUsageAndStartsNothing) {
    InstallUpdater();
    std::string outPath = m_dir.Path() + "stdout.txt";
    for (const char* help : {"--help", "-h"}) {
        SCOPED_TRACE(help);
        fs::remove(outPath);
        // The shell takes the client as $0, the option as $1 and the output file as $2. exec
        // replaces the shell, so pid and exit code are the client's own.
        platform::ProcessId pid = platform::SpawnProcess(
            "/bin/sh", {"-c", "exec \"$0\" \"$1\" >\"$2\"", m_dir.Path() + "client", help, outPath});
        int code = -1;
        ASSERT_TRUE(platform::WaitProcess(pid, code, 20000));
        EXPECT_EQ(code, 0);
        std::string out = testsupport::TempDir::Read(outPath);
        for (const char* word : {"-n", "--hall", "--watch", "TESSEL_STATS", "TESSEL_LOGIN_SCREENSHOT",
                                 "TESSEL_HALL_SCREENSHOT", "SDL_VIDEODRIVER"})
            EXPECT_NE(out.find(word), std::string::npos) << word << " in:\n" << out;
        // Absence can only be checked after a delay: an updater started by mistake gets 200 ms to
        // leave its record.
        usleep(200000);
        EXPECT_FALSE(fs::exists(m_dir.Path() + "updater-args"));
        EXPECT_FALSE(fs::exists(m_dir.Path() + "net.txt")); // the client proper did not run
    }
}

// --hall DIR runs the client proper at once, with no updater; a missing or
// wrong folder is refused before anything starts.
TEST_F(Startup, HallFolderRunsTheClientWithoutTheUpdater) {
    InstallUpdater();
    // An empty Script folder inside is all the accepted case provides.
    fs::create_directories(m_dir.Path() + "myhall/Script");
    struct Case {
        std::vector<std::string> args;
        int code; // -1: the client runs (and waits in its login dialog)
    };
    const Case cases[] = {
        {{"--hall"}, 2},
        {{"--hall", m_dir.Path() + "nothing"}, 2},
        {{"--hall", m_dir.Path() + "update"}, 2}, // a file, not a folder
        {{"--hall", m_dir.Path() + "myhall", "--watch"}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        // Clears the mark of an earlier round, so that net.txt speaks for this start alone.
        fs::remove(m_dir.Path() + "net.txt");
        platform::ProcessId pid = platform::SpawnProcess(m_dir.Path() + "client", c.args);
        ASSERT_NE(pid, 0);
        int code = -1;
        if (c.code >= 0) {
            ASSERT_TRUE(platform::WaitProcess(pid, code, 20000));
            EXPECT_EQ(code, c.code);
            EXPECT_FALSE(fs::exists(m_dir.Path() + "net.txt"));
        } else {
            for (int i = 0; i < 500 && !fs::exists(m_dir.Path() + "net.txt"); ++i)
                usleep(20000);
            EXPECT_TRUE(fs::exists(m_dir.Path() + "net.txt")) << "the client proper did not run";
            EXPECT_FALSE(platform::WaitProcess(pid, code, 300))
                << "the client ended without its login dialog";
            kill(static_cast<pid_t>(pid), SIGKILL);
            platform::WaitProcess(pid, code, 20000);
        }
        EXPECT_FALSE(fs::exists(m_dir.Path() + "updater-args"));
    }
}

TEST_F(Startup, AMissingUpdaterIsReported) {
    platform::ProcessId pid = 0;
    std::string errPath = m_dir.Path() + "stderr.txt";
    // Run through env so standard error can be captured in a file.
    pid = platform::SpawnProcess("/bin/sh",
                                 {"-c", "exec \"$0\" -a 2>\"$1\"", m_dir.Path() + "client", errPath});
    int code = -1;
    ASSERT_TRUE(platform::WaitProcess(pid, code, 20000));
    // The exit code is 0 although no updater exists, so standard error is the only sign of the
    // failure.
    EXPECT_EQ(code, 0);
    std::string err = testsupport::TempDir::Read(errPath);
    EXPECT_NE(err.find("更新程序损坏，请您重新安装客户端！"), std::string::npos) << err;
    EXPECT_NE(err.find("错误"), std::string::npos);
}

TEST_F(Startup, ASecondStartWhileOneRunsDoesNothing) {
    InstallUpdater();
    platform::SingleInstanceLock running{std::u16string_view(kInstanceName)};
    // The test process itself plays the running client by holding the lock under the client's own
    // instance name.
    ASSERT_TRUE(running.Acquire());
    EXPECT_EQ(RunClient({"-a"}), 0);
    // A "-n" client that got past the lock would wait in its login dialog and exceed RunClient's
    // time limit; a prompt 0 shows it gave up early.
    EXPECT_EQ(RunClient({"-n"}), 0);
    usleep(200000);
    EXPECT_FALSE(fs::exists(m_dir.Path() + "updater-args"));
}

} // namespace
