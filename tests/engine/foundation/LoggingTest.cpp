/*
 * Checks the text of a log line, where a logger sends it and which log a manager treats as its
 * default. FormatLine is tested directly with a fixed time, whereas LogMessage output carries a
 * time prefix and is matched by substring. Managers are stack objects that become the singleton
 * while they live, so each test lets its own go out of scope before the next builds one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/Text.h"
#include "support/TempDir.h"
#include "tessel/foundation/TQLogManager.h"
#include "tessel/foundation/TQLogger.h"

namespace {

std::u16string Wide(const std::string& utf8) { return platform::Utf8ToWide(utf8); }

TEST(Logger, LineShape) {
    EXPECT_EQ(CTQLogger::FormatLine(9, 5, 3, u"abc", LML_ERROR), u"9:5:3[ERROR]abc\n");
    EXPECT_EQ(CTQLogger::FormatLine(23, 59, 0, u"x", LML_WARNING), u"23:59:0[WARRING]x\n");
    EXPECT_EQ(CTQLogger::FormatLine(0, 0, 0, u"y", LML_NORMAL), u"0:0:0[NORMAL]y\n");
    // Level 7 matches no label, so the brackets are left out altogether and the message follows
    // the seconds directly.
    EXPECT_EQ(CTQLogger::FormatLine(1, 2, 3, u"z", static_cast<LogMessageLevel>(7)), u"1:2:3z\n");
}

TEST(Logger, FileOutputTruncatesThenWritesEveryLine) {
    testsupport::TempDir dir;
    std::string path = dir.Write("log.txt", "old contents\n");
    {
        // The second argument switches stderr output and the third file output. Opening alone
        // already empties the file, as the read before the first message shows.
        CTQLogger logger(Wide(path).c_str(), false, true);
        EXPECT_EQ(testsupport::TempDir::Read(path), "");
        logger.LogMessage(u"第一", LML_NORMAL);
        // Flushed per line: readable while the logger is open.
        std::string text = testsupport::TempDir::Read(path);
        EXPECT_NE(text.find("[NORMAL]第一\n"), std::string::npos) << text;
        logger.LogMessage(u"second", LML_ERROR);
    }
    std::string text = testsupport::TempDir::Read(path);
    EXPECT_NE(text.find("[ERROR]second\n"), std::string::npos);
    // Exactly two newlines for two messages: the old line is gone, and neither opening nor closing
    // the log adds a line.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2);
}

TEST(Logger, DebugOutputFlag) {
    CTQLogger logger(u"quiet", false, false);
    EXPECT_TRUE(logger.IsFileOutputSuppressed());
    // One capture spans both messages, so the flag must take effect on a logger that is already
    // open.
    testing::internal::CaptureStderr();
    logger.LogMessage(u"hidden", LML_ERROR);
    logger.SetDebugOutputEnabled(true);
    logger.LogMessage(u"shown", LML_ERROR);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.find("hidden"), std::string::npos);
    EXPECT_NE(err.find("[ERROR]shown\n"), std::string::npos);
}

TEST(LogManager, PassesOnlyErrorsToTheDefault) {
    CTQLogManager manager;
    EXPECT_EQ(CTQLogManager::GetSingletonPtr(), &manager);
    EXPECT_EQ(&CTQLogManager::GetSingleton(), &manager);
    manager.CreateLog(u"main", true, true, false);
    testing::internal::CaptureStderr();
    manager.LogMessage(u"a warning", LML_WARNING);
    manager.LogMessage(u"a normal line", LML_NORMAL);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // Reading the captured text ends the capture, so the error line needs a new one.
    testing::internal::CaptureStderr();
    manager.LogMessage(std::u16string(u"an error"), LML_ERROR);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("[ERROR]an error\n"), std::string::npos);
}

TEST(LogManager, DefaultRules) {
    CTQLogManager manager;
    EXPECT_EQ(manager.GetDefaultLog(), nullptr);
    manager.LogMessage(u"nobody listens", LML_ERROR); // no default: nothing happens

    CTQLogger* zeta = manager.CreateLog(u"zeta", false, false, false);
    EXPECT_EQ(manager.GetDefaultLog(), zeta); // first one becomes default
    CTQLogger* beta = manager.CreateLog(u"beta", false, false, false);
    EXPECT_EQ(manager.GetDefaultLog(), zeta);
    // A true second argument claims the default even though zeta already holds it.
    CTQLogger* mid = manager.CreateLog(u"mid", true, false, false);
    EXPECT_EQ(manager.GetDefaultLog(), mid);
    EXPECT_EQ(manager.CreateLog(u"beta", false, false, false), beta); // name taken: the earlier stays
    EXPECT_EQ(manager.GetLog(u"beta"), beta);
    EXPECT_EQ(manager.GetLog(u"none"), nullptr);

    // Destroying the default makes the alphabetically first remaining one default.
    manager.DestroyLog(u"mid");
    EXPECT_EQ(manager.GetDefaultLog(), beta);
    // SetDefaultLog hands back the previous default, here beta.
    EXPECT_EQ(manager.SetDefaultLog(zeta), beta);
    manager.DestroyLog(zeta);
    EXPECT_EQ(manager.GetDefaultLog(), beta);
    manager.DestroyLog(u"beta");
    EXPECT_EQ(manager.GetDefaultLog(), nullptr);
    manager.DestroyLog(u"unknown");
}

TEST(LogManager, SingletonIsClearedOnDestruction) {
    {
        CTQLogManager manager;
        EXPECT_NE(CTQLogManager::GetSingletonPtr(), nullptr);
    }
    // The pointer form is used because it can report the missing manager as null.
    EXPECT_EQ(CTQLogManager::GetSingletonPtr(), nullptr);
}

} // namespace
