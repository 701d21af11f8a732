/*
 * Runs platform::CopyFileOver and platform::DeleteFile on real files and judges them by what is on
 * disk afterwards. Each test builds its starting state in its own TempDir, makes its calls, then
 * looks at contents, permission bits or folder entries. The return value alone would not show a
 * half-written destination or a stray temporary file.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "OsTestSupport.h"

namespace {

// Sorted because directory_iterator gives entries in no fixed order, while the tests compare
// against literal lists. It does not descend into subfolders.
std::vector<std::string> FolderEntries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A failed stat gives 0, so a missing file also fails a comparison with a real mode. The mask
// drops the file type bits.
mode_t ModeOf(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0;
}

TEST(CopyFileOver, ReplacesTheDestinationAndKeepsExecutableBits) {
    testsupport::TempDir dir;
    // The length is explicit because a plain literal would end at the zero byte: 11 + 1 + 9 = 21
    // bytes.
    std::string fresh = dir.Write("Update/Update", std::string("new updater\0with zero", 21));
    ASSERT_EQ(chmod(fresh.c_str(), 0750), 0);
    // At 36 bytes this is longer than the 21 new ones, so a copy written in place without
    // truncation would leave a visible tail.
    std::string installed = dir.Write("Update.bin", "old updater, longer than the new one");
    ASSERT_EQ(chmod(installed.c_str(), 0600), 0);

    ASSERT_TRUE(platform::CopyFileOver(fresh, installed));
    EXPECT_EQ(testsupport::TempDir::Read(installed), std::string("new updater\0with zero", 21));
    EXPECT_EQ(ModeOf(installed), 0750u);
    EXPECT_EQ(FolderEntries(dir.Path()), (std::vector<std::string>{"Update", "Update.bin"}))
        << "no temporary file is left behind";

    // A destination that did not exist yet, and an empty source.
    std::string empty = dir.Write("empty", "");
    ASSERT_TRUE(platform::CopyFileOver(empty, dir.Path() + "copy"));
    EXPECT_EQ(testsupport::TempDir::Read(dir.Path() + "copy"), "");
}

TEST(CopyFileOver, ALinkAtTheDestinationIsReplacedNotWrittenThrough) {
    testsupport::TempDir dir;
    std::string source = dir.Write("source", "fresh");
    std::string elsewhere = dir.Write("elsewhere", "untouched");
    std::string destination = dir.Path() + "destination";
    ASSERT_EQ(symlink(elsewhere.c_str(), destination.c_str()), 0);
    ASSERT_TRUE(platform::CopyFileOver(source, destination));
    EXPECT_EQ(testsupport::TempDir::Read(destination), "fresh");
    EXPECT_EQ(testsupport::TempDir::Read(elsewhere), "untouched");
    EXPECT_FALSE(std::filesystem::is_symlink(destination));
}

TEST(CopyFileOver, FailuresLeaveTheDestinationAlone) {
    testsupport::TempDir dir;
    std::string source = dir.Write("source", "data");
    std::string destination = dir.Write("destination", "before");
    std::filesystem::create_directory(dir.Path() + "folder");
    struct Case {
        std::string from;
        std::string to;
    };
    const Case cases[] = {
        {dir.Path() + "missing", destination},
        {dir.Path() + "folder", destination}, // not a regular file
        {source, dir.Path() + "no/such/folder/file"},
        {source, dir.Path() + "folder"}, // cannot replace a folder
        {source, dir.Path() + "folder/"},
        {"", destination},
    };
    // The cases share one destination and it is read only after the loop, so damage done by any of
    // them shows up there.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from + " -> " + c.to);
        EXPECT_FALSE(platform::CopyFileOver(c.from, c.to));
    }
    EXPECT_EQ(testsupport::TempDir::Read(destination), "before");
    EXPECT_EQ(FolderEntries(dir.Path()), (std::vector<std::string>{"destination", "folder", "source"}));
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path() + "folder"));
}

TEST(DeleteFile, RemovesFilesOnly) {
    testsupport::TempDir dir;
    std::string file = dir.Write("file", "x");
    std::filesystem::create_directory(dir.Path() + "folder");
    EXPECT_TRUE(platform::DeleteFile(file));
    EXPECT_FALSE(ostest::Exists(file));
    EXPECT_FALSE(platform::DeleteFile(file)) << "already gone";
    // The folder is empty on purpose: a delete built on remove() would succeed here, one built on
    // unlink() does not.
    EXPECT_FALSE(platform::DeleteFile(dir.Path() + "folder"));
    EXPECT_TRUE(std::filesystem::is_directory(dir.Path() + "folder"));
    EXPECT_FALSE(platform::DeleteFile(""));
}

} // namespace
