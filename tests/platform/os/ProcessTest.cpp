/*
 * Starts real programs through the platform layer and checks what reached them and what came back.
 * The program is mostly the test helper, which writes its arguments to a record file, prints them,
 * sleeps or exits with a given code. Tests that look programs up by name put a symbolic link to
 * the helper in a temporary folder and point PATH at it. The final test is a plain table of file
 * names and starts nothing.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include "OsTestSupport.h"
#include "platform/Process.h"

namespace {

using Args = std::vector<std::string>;

// Arguments that a shell command line would split, expand, redirect or run.
const Args kAwkwardArgs = {"two words",
                           "",
                           "semi;colon && echo injected",
                           "$(touch pwned) `id` $HOME",
                           "'single' \"double\" \\back",
                           "*  ?  [a-z]  ~",
                           "> out < in | pipe",
                           "new\nline\ttab",
                           "--looks-like-an-option",
                           "中文 UTF-8"};

TEST(Process, ArgumentsReachTheProgramVerbatim) {
    testsupport::TempDir dir;
    std::string record = dir.Path() + "record";
    // The record path stays at index 1, so the second half can swap in another file and reuse the
    // rest of the list.
    Args args = {"record", record};
    args.insert(args.end(), kAwkwardArgs.begin(), kAwkwardArgs.end());

    platform::ProcessId pid = platform::SpawnProcess(OS_TEST_HELPER, args);
    ASSERT_NE(pid, 0);
    int code = -1;
    ASSERT_TRUE(platform::WaitProcess(pid, code, 20000));
    EXPECT_EQ(code, 0);
    EXPECT_EQ(ostest::ReadRecord(record), kAwkwardArgs);
    EXPECT_FALSE(ostest::Exists(dir.Path() + "pwned"));

    // The same through the start that does not wait.
    std::string second = dir.Path() + "second";
    args[1] = second;
    ASSERT_TRUE(platform::StartProcess(OS_TEST_HELPER, args));
    // StartProcess hands back no process id to wait for, so the record itself is the signal. The
    // helper renames it into place when complete, so it can be read as soon as it exists.
    ASSERT_TRUE(ostest::WaitForFile(second));
    EXPECT_EQ(ostest::ReadRecord(second), kAwkwardArgs);
}

TEST(Process, ProgramsThatCannotStartAreReportedAsFailures) {
    testsupport::TempDir dir;
    std::string notExecutable = dir.Write("plain.txt", "#!/bin/sh\nexit 0\n");
    const std::string cases[] = {dir.Path() + "missing", notExecutable, dir.Path(), ""};
    for (const std::string& program : cases) {
        SCOPED_TRACE(program);
        EXPECT_FALSE(platform::StartProcess(program, {}));
        EXPECT_EQ(platform::SpawnProcess(program, {}), 0);
    }
    // A zero byte cannot be passed; cutting the argument there would pass
    // something else, so nothing is started.
    std::string record = dir.Path() + "record";
    EXPECT_FALSE(platform::StartProcess(OS_TEST_HELPER, {"record", record, std::string("a\0b", 3)}));
    EXPECT_EQ(platform::SpawnProcess(OS_TEST_HELPER, {"record", record, std::string("a\0b", 3)}), 0);
    // Gives a helper that was started after all time to write its record, otherwise the next check
    // could pass too early.
    platform::SleepMs(50);
    EXPECT_FALSE(ostest::Exists(record));
}

TEST(Process, WaitGivesTheExitCodeAndHonoursItsTimeOut) {
    EXPECT_EQ(ostest::RunHelper({"exit", "7"}), 7);
    EXPECT_EQ(ostest::RunHelper({"exit", "0"}), 0);

    platform::ProcessId sleeper = platform::SpawnProcess(OS_TEST_HELPER, {"sleep", "20000"});
    ASSERT_NE(sleeper, 0);
    int code = -1;
    uint32_t start = platform::TickCount();
    // The sleeper runs for 20 s, so this wait has to give up. The 10 s upper bound below leaves
    // room for a slow machine yet still catches a wait that lasts until the child exits.
    EXPECT_FALSE(platform::WaitProcess(sleeper, code, 50));
    EXPECT_GE(platform::TickCount() - start, 50u);
    EXPECT_LT(platform::TickCount() - start, 10000u);
    ASSERT_EQ(kill(sleeper, SIGKILL), 0);
    ASSERT_TRUE(platform::WaitProcess(sleeper, code));
    // Death by a signal is reported as 128 plus its number, as shells do: 128 + 9 = 137 here.
    EXPECT_EQ(code, 128 + SIGKILL);
    // Waited for already: it is no child any more.
    EXPECT_FALSE(platform::WaitProcess(sleeper, code, 0));
    // Zero is what SpawnProcess returns on failure, so waiting for it must fail too.
    EXPECT_FALSE(platform::WaitProcess(0, code, 0));
}

// A folder on PATH with a stand-in xdg-open that records its arguments.
class ShellOpenTest : public testing::Test {
protected:
    // The helper goes by the name it was started under: called xdg-open, it records all its
    // arguments to the file in OS_TEST_RECORD.
    void SetUp() override { ASSERT_EQ(symlink(OS_TEST_HELPER, (bin.Path() + "xdg-open").c_str()), 0); }
    testsupport::TempDir bin;
    testsupport::TempDir out;
    // Member order matters: record needs out, and recordEnv needs record. Destruction runs
    // backwards, so the variable is restored before the folders go.
    std::string record = out.Path() + "record";
    ostest::ScopedEnv recordEnv{"OS_TEST_RECORD", record};
};

TEST_F(ShellOpenTest, HandsTheTargetToXdgOpenAsOneArgument) {
    // PATH holds this folder alone, so a real xdg-open on the machine cannot be picked up and open
    // a browser.
    ostest::ScopedEnv path("PATH", bin.Path());
    const std::string target = "http://example.invalid/a page?q=1&r=$(id);x|y 'z'";
    ASSERT_TRUE(platform::ShellOpen(target));
    ASSERT_TRUE(ostest::WaitForFile(record));
    EXPECT_EQ(ostest::ReadRecord(record), Args{target});
}

TEST_F(ShellOpenTest, RefusesOptionsAndEmptyTargetsAndFailsWithoutXdgOpen) {
    {
        ostest::ScopedEnv path("PATH", bin.Path());
        // A target with a leading dash would be read by xdg-open as an option rather than as
        // something to open.
        for (const char* target : {"-h", "--manual", ""}) {
            SCOPED_TRACE(target);
            EXPECT_FALSE(platform::ShellOpen(target));
        }
        platform::SleepMs(50);
        EXPECT_FALSE(ostest::Exists(record));
    }
    testsupport::TempDir empty;
    ostest::ScopedEnv path("PATH", empty.Path());
    EXPECT_FALSE(platform::ShellOpen("http://example.invalid/"));
}

TEST(Process, RunForOutputCollectsStandardOutputAndTheExitCode) {
    testsupport::TempDir bin;
    ASSERT_EQ(symlink(OS_TEST_HELPER, (bin.Path() + "helper").c_str()), 0);
    ostest::ScopedEnv path("PATH", bin.Path());
    EXPECT_TRUE(platform::FindOnPath("helper"));
    EXPECT_FALSE(platform::FindOnPath("nothing-of-that-name"));
    EXPECT_FALSE(platform::FindOnPath("/bin/sh")); // names, not paths
    std::string output;
    int code = -1;
    // The helper takes "3" as its exit code and prints the remaining arguments one a line. A
    // non-zero exit code still counts as success: the result tells whether the program ran, and
    // code tells how it ended.
    ASSERT_TRUE(platform::RunForOutput("helper", {"print", "3", "a b", "$(id)"}, output, code));
    EXPECT_EQ(output, "a b\n$(id)\n");
    EXPECT_EQ(code, 3);
    EXPECT_FALSE(platform::RunForOutput("nothing-of-that-name", {}, output, code));
}

TEST(ProgramFileName, DropsATrailingExeAndLowersTheProgramName) {
    struct Case {
        std::u16string_view name;
        std::u16string_view expected;
    };
    // Lowering happens only together with dropping a final .exe, and only after the last
    // separator: "Update\Update.Exe" keeps its capital folder name, and "Update.ex" stays as it
    // is. A bare ".exe" is kept, since nothing would be left of it.
    const Case cases[] = {
        {u"Update.exe", u"update"},
        {u"UPDATE.EXE", u"update"},
        {u"Update\\Update.Exe", u"Update\\update"},
        {u"client", u"client"},
        {u"Update.exe.bak", u"Update.exe.bak"},
        {u"Update.ex", u"Update.ex"},
        {u"notes.exe.txt", u"notes.exe.txt"},
        {u".exe", u".exe"},
        {u"", u""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::ProgramFileName(c.name), c.expected) << platform::WideToUtf8(c.name);
}

} // namespace
