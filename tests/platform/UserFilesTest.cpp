/*
 * Checks where platform path and INI calls read and write, first for an installation whose folder
 * is read-only, then for one that can write in place. The read-only cases build a temporary tree
 * in the parent process, then do their work in a child, because the program directory and the
 * environment they set are process-wide. The child gathers failed checks as text, and the parent
 * passes when that text is empty. The remaining tests run in the test process itself and cover the
 * Windows form of paths and the id that names an installation's user folder.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "platform/Ini.h"
#include "platform/Os.h"
#include "platform/Path.h"
#include "support/AsUser.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::TempDir;

// Collects what went wrong inside a child process, where gtest's assertions
// do not reach the parent.
struct Checks {
    std::ostringstream failures;
    void Equal(const std::string& got, const std::string& want, const std::string& what) {
        if (got != want)
            failures << what << ": got \"" << got << "\", want \"" << want << "\"\n";
    }
    void True(bool condition, const std::string& what) {
        if (!condition)
            failures << what << "\n";
    }
    // Empty means that every check held; the child's lambda returns this as its result.
    std::string Result() const { return failures.str(); }
};

bool WriteText(const std::string& path, const std::string& text) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // fclose comes first in the condition so that the file is closed even after a short write. Its
    // result counts too, since buffered bytes may reach the disk, and fail there, only at this
    // point.
    return std::fclose(file) == 0 && ok;
}

// An installation under <temp>/usr/lib/tessel/ that nobody may write, and a
// home of the user's own.
class ReadOnlyInstallation : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir.Write("usr/lib/tessel/data.txt", "installed");
        m_dir.Write("usr/lib/tessel/Config/Settings.ini", "[S]\r\nk1=a\r\n");
        // Makes the home folder exist without home/data, so the code under test has to create the
        // data folder itself.
        m_dir.Write("home/.keep", "");
        m_program = m_dir.Path() + "usr/lib/tessel/";
        m_data = m_dir.Path() + "home/data/";
        testsupport::GiveToUser(m_dir.Path());
        // Has to follow the writes above, which put files into this same folder.
        testsupport::MakeReadOnly(m_program);
    }
    void TearDown() override {
        // Runs while m_dir still exists. The home is unlocked as well because one test makes it
        // read-only; for the other this changes nothing.
        testsupport::MakeReadOnly(m_program, false);
        testsupport::MakeReadOnly(m_dir.Path() + "home", false);
    }

    // The child's view: this installation, the user's data folder.
    void Enter() const {
        // Call this inside the child: both settings belong to the process and would carry over
        // into later tests.
        platform::SetProgramDirectory(m_program);
        setenv("XDG_DATA_HOME", m_data.c_str(), 1);
    }

    TempDir m_dir;
    // Ends with a slash, as does m_data, so names are appended directly.
    std::string m_program;
    std::string m_data;
};

TEST_F(ReadOnlyInstallation, WritesGoToTheUsersFolderAndReadsLookThereFirst) {
    std::string failure = testsupport::RunAsUser([this] {
        Enter();
        Checks check;
        const std::string user = m_data + "tessel/" + platform::InstallationId(m_program) + "/";
        check.True(!platform::ProgramDirectoryWritable(), "the program directory is not writable");
        check.Equal(platform::ResolvePath(std::string_view("DATA.TXT")), m_program + "data.txt",
                    "read before any user copy");
        // Must stay ahead of the write cases, because resolving a path for writing already makes
        // folders. The lookups before it must not.
        check.True(!fs::exists(user), "the user's folder waits for the first write");
        check.Equal(platform::UserDirectory(), user, "user folder");
        check.Equal(platform::WritableDirectory(), user, "writable folder");

        // A Windows-form prefix ending in a backslash: a program folder /a/b/ becomes Z:\a\b\, so
        // appending Config\settings.INI gives an absolute name that still has to map into the
        // user's folder.
        const std::string windows = platform::WideToUtf8(platform::ToWindowsPath(m_program));
        struct Case {
            std::string name;
            std::string expected;
        } writes[] = {
            {"config.db", user + "config.db"},
            {"DATA.TXT", user + "data.txt"}, // the installed file's spelling
            {"Screen\\0001.bmp", user + "Screen/0001.bmp"},
            {windows + "Config\\settings.INI", user + "Config/Settings.ini"},
            {m_program + "log.txt", user + "log.txt"},
            {"Hall\\..\\net.txt", user + "net.txt"},
            {"..\\outside.txt", m_program + "../outside.txt"}, // above the program directory: as it is
        };
        for (const Case& c : writes)
            check.Equal(platform::ResolvePathForWrite(std::string_view(c.name)), c.expected, "write " + c.name);
        check.True(fs::is_directory(user + "Screen"), "folders are made on the way");

        check.True(WriteText(platform::ResolvePathForWrite(std::string_view("Data.txt")), "mine"), "user copy");
        // Written as Data.txt and read as data.TXT, both meet at data.txt, the installed file's
        // spelling. The same read gave the installed path before the copy existed.
        check.Equal(platform::ResolvePath(std::string_view("data.TXT")), user + "data.txt", "read the user copy");
        check.Equal(platform::ResolvePath(std::string_view(windows + "DATA.txt")), user + "data.txt",
                    "read the user copy in Windows form");
        check.Equal(TempDir::Read(m_program + "data.txt"), "installed", "the installed file stays");
        check.Equal(platform::ResolveInstalledPath(u"Data.TXT"), m_program + "data.txt",
                    "the installation's own file");

        // A write that keeps content starts from the installed file.
        std::string kept = platform::ResolvePathForWrite(std::string_view("config\\settings.ini"),
                                                         platform::WriteIntent::Update);
        check.Equal(kept, user + "Config/Settings.ini", "update path");
        // The write cases already resolved this file with the default intent. Finding the
        // installed content here also shows that they left no empty file in its place.
        check.Equal(TempDir::Read(kept), "[S]\r\nk1=a\r\n", "copied up");

        // INI writes land over the installed file and keep its other keys.
        check.True(platform::IniWriteString(u"S", u"k2", u"b", u"Config\\Settings.ini"), "INI write");
        // Section, key and file name all differ in case from what is stored, and k1 was never
        // written through the INI calls.
        check.Equal(platform::WideToUtf8(platform::IniGetString(u"s", u"K1", u"", 64, u"config\\settings.ini")),
                    "a", "installed key");
        check.Equal(platform::WideToUtf8(platform::IniGetString(u"S", u"k2", u"", 64, u"Config\\Settings.ini")),
                    "b", "written key");
        check.Equal(TempDir::Read(m_program + "Config/Settings.ini"), "[S]\r\nk1=a\r\n", "installed INI stays");
        return check.Result();
    });
    EXPECT_EQ(failure, "");
}

// No folder of the user's can be made (a read-only home): nothing stands over
// the installation and writes fail in its folder, where callers log them.
TEST_F(ReadOnlyInstallation, WithoutAUserFolderWritesStayInTheProgramDirectory) {
    // Done in the parent before the child starts, so home/data can no longer be created; TearDown
    // lifts it.
    testsupport::MakeReadOnly(m_dir.Path() + "home");
    std::string failure = testsupport::RunAsUser([this] {
        Enter();
        Checks check;
        check.Equal(platform::UserDirectory(), "", "user folder");
        check.Equal(platform::WritableDirectory(), "", "writable folder");
        std::string path = platform::ResolvePathForWrite(std::string_view("config.db"));
        check.Equal(path, m_program + "config.db", "write path");
        // Resolving still gives a path; the failure shows only when fopen returns null.
        check.True(!WriteText(path, "x"), "the write fails");
        check.Equal(platform::ResolvePath(std::string_view("data.txt")), m_program + "data.txt", "reads");
        return check.Result();
    });
    EXPECT_EQ(failure, "");
}

// A portable installation (its folder writable) writes in place and has no
// user folder.
TEST(PortableInstallation, WritesInPlace) {
    TempDir dir;
    platform::SetProgramDirectory(dir.Path());
    EXPECT_TRUE(platform::ProgramDirectoryWritable());
    EXPECT_EQ(platform::UserDirectory(), "");
    EXPECT_EQ(platform::WritableDirectory(), dir.Path());
    EXPECT_EQ(platform::ResolvePathForWrite(std::string_view("Screen\\x.bmp")), dir.Path() + "Screen/x.bmp");
    EXPECT_EQ(platform::ResolvePathForWrite(std::string_view("a.txt"), platform::WriteIntent::Update),
              dir.Path() + "a.txt");
    // Update has nothing to copy when no such file exists, and resolving alone must not create
    // one.
    EXPECT_FALSE(fs::exists(dir.Path() + "a.txt"));
    // This test set the directory in the shared test process, so it is cleared before the
    // temporary folder goes away.
    platform::SetProgramDirectory("");
}

TEST(WindowsForm, AbsolutePathsTakeTheDriveLetterOfTheRoot) {
    struct Case {
        const char* path;
        std::u16string expected;
    } cases[] = {
        {"/", u"Z:\\"},
        {"/opt/tessel/", u"Z:\\opt\\tessel\\"},
        {"/usr/lib/tessel/大厅/a.txt", u"Z:\\usr\\lib\\tessel\\大厅\\a.txt"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::ToWindowsPath(c.path), c.expected) << c.path;

    TempDir dir;
    dir.Write("Hall/大厅.txt", "x");
    // The converted folder ends in a backslash, so the wrongly cased name can be appended;
    // resolving must bring back the spelling on disk.
    std::u16string windows = platform::ToWindowsPath(dir.Path()) + u"HALL\\大厅.TXT";
    EXPECT_EQ(platform::ResolvePath(platform::WStringView(windows)), dir.Path() + "Hall/大厅.txt");
}

TEST(InstallationId, NamesTheFolderAndTellsInstallationsApart) {
    TempDir dir;
    dir.Write("a/tessel/x", "");
    dir.Write("b/tessel/x", "");
    std::string a = platform::InstallationId(dir.Path() + "a/tessel/");
    // rfind with position 0 can match only at the start, which makes this a prefix test.
    EXPECT_EQ(a.rfind("tessel-", 0), 0u) << a;
    EXPECT_EQ(a, platform::InstallationId(dir.Path() + "a/tessel"));
    // The a/../a detour names the same folder, so the id must not depend on how the path is
    // written.
    EXPECT_EQ(a, platform::InstallationId(dir.Path() + "a/../a/tessel/"));
    // Both folders are called tessel, so the part after the prefix has to differ.
    EXPECT_NE(a, platform::InstallationId(dir.Path() + "b/tessel/"));
}

} // namespace
