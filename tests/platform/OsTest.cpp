/*
 * Checks the small system helpers: the program directory and its override, the millisecond
 * counter, and debug text written to standard error as UTF-8.
 */
#include <gtest/gtest.h>

#include "platform/Os.h"

namespace {

TEST(Os, ProgramDirectoryIsTheExecutablesWithTrailingSeparator) {
    std::string exe = platform::ExecutablePath();
    std::string dir = platform::ProgramDirectory();
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(dir.back(), '/');
    // Searching back from position 0 is a prefix test; with no further slash after it, the
    // directory is the executable's immediate folder.
    EXPECT_EQ(exe.rfind(dir, 0), 0u);
    EXPECT_EQ(exe.find('/', dir.size()), std::string::npos);

    platform::SetProgramDirectory("/tmp/elsewhere");
    EXPECT_EQ(platform::ProgramDirectory(), "/tmp/elsewhere/");
    platform::SetProgramDirectory("");
    EXPECT_EQ(platform::ProgramDirectory(), dir);
}

TEST(Os, TickCountAdvancesInMilliseconds) {
    uint32_t start = platform::TickCount();
    platform::SleepMs(20);
    // Unsigned subtraction stays right when the counter wraps.
    uint32_t elapsed = platform::TickCount() - start;
    EXPECT_GE(elapsed, 20u);
    EXPECT_LT(elapsed, 5000u);
}

TEST(Os, DebugOutputGoesToStandardError) {
    testing::internal::CaptureStderr();
    platform::DebugOutput(std::u16string_view(u"调试 line\n"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "调试 line\n");
}

} // namespace
