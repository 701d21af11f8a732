// The updater stand-in, run as the client runs it: from an installation folder
// that holds it, its library and a "client".
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "OsTestSupport.h"

namespace {

class UpdateTest : public testing::Test {
protected:
    void SetUp() override {
        // The updater finds the client beside its own executable, so it is copied
        // into the installation with the library it loads from there.
        namespace fs = std::filesystem;
        fs::copy_file(UPDATE_PROGRAM, install.Path() + "update");
        fs::copy_file(PLATFORM_LIBRARY, install.Path() + fs::path(PLATFORM_LIBRARY).filename().string());
    }

    void AddClient() { ASSERT_EQ(symlink(OS_TEST_HELPER, (install.Path() + "client").c_str()), 0); }

    // Runs the updater to its end; its exit code and what it wrote to stderr.
    int Run(const std::vector<std::string>& args, std::string* errors = nullptr) {
        testing::internal::CaptureStderr();
        platform::ProcessId pid = platform::SpawnProcess(install.Path() + "update", args);
        int code = -1;
        bool ended = pid != 0 && platform::WaitProcess(pid, code, 20000);
        std::string text = testing::internal::GetCapturedStderr();
        if (errors)
            *errors = text;
        return ended ? code : -1;
    }

    testsupport::TempDir install;
    testsupport::TempDir out;
    std::string record = out.Path() + "record";
    ostest::ScopedEnv recordEnv{"OS_TEST_RECORD", record};
};

TEST_F(UpdateTest, StartsTheClientWithDashN) {
    AddClient();
    std::string errors;
    EXPECT_EQ(Run({"-a"}, &errors), 0);
    EXPECT_NE(errors.find("nothing to update"), std::string::npos) << errors;
    ASSERT_TRUE(ostest::WaitForFile(record));
    EXPECT_EQ(ostest::ReadRecord(record), std::vector<std::string>{"-n"});
}

TEST_F(UpdateTest, ReportsAClientThatCannotBeStarted) {
    std::string errors;
    EXPECT_EQ(Run({"-a"}, &errors), 1);
    EXPECT_NE(errors.find("cannot be started"), std::string::npos) << errors;
}

TEST_F(UpdateTest, CommandLineOtherThanDashAStartsNothing) {
    AddClient();
    struct Case {
        std::vector<std::string> args;
        int code;
        const char* says;
    };
    const Case cases[] = {
        {{"--help"}, 0, ""}, // the help goes to standard output
        {{}, 2, "usage"},
        {{"-n"}, 2, "unknown argument: -n"},
        {{"-a", "--force"}, 2, "unknown argument: --force"},
        {{"a"}, 2, "unknown argument: a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        std::string errors;
        EXPECT_EQ(Run(c.args, &errors), c.code);
        EXPECT_NE(errors.find(c.says), std::string::npos) << errors;
    }
    platform::SleepMs(50);
    EXPECT_FALSE(ostest::Exists(record));
}

} // namespace
