/*
 * Checks ResolvePath, which turns Windows names with backslashes and any letter case into paths
 * that exist on a case-sensitive file system. The fixture writes a small tree and makes it the
 * program directory, the starting point for relative names. Parts found on disk take the spelling
 * they have there, parts that are missing keep the one given, and names beyond the path limit give
 * an empty answer.
 */
#include <gtest/gtest.h>

#include "platform/Os.h"
#include "platform/Path.h"
#include "support/TempDir.h"

namespace {

class PathResolution : public ::testing::Test {
protected:
    // Hall and hall must be two separate folders, so the fixture needs a file system that tells
    // case apart.
    void SetUp() override {
        m_dir.Write("Hall/Script/GameWnd.ll", "x");
        m_dir.Write("hall/other.txt", "y"); // a second folder differing only in case
        m_dir.Write("Data/大厅/Pic.PNG", "z");
        platform::SetProgramDirectory(m_dir.Path());
    }
    void TearDown() override { platform::SetProgramDirectory(""); }

    testsupport::TempDir m_dir;
};

TEST_F(PathResolution, WindowsNamesFindFilesInAnyCase) {
    const std::string root = m_dir.Path();
    // "HALL" fits both Hall and hall, yet the answer must be the one that leads on to Script. A
    // trailing backslash survives as a slash, and the empty name gives the root itself.
    struct Case {
        const char* name;
        std::string expected;
    } cases[] = {
        {"Hall\\Script\\GameWnd.ll", root + "Hall/Script/GameWnd.ll"},
        {"HALL\\SCRIPT\\gamewnd.LL", root + "Hall/Script/GameWnd.ll"},
        {"hall\\other.txt", root + "hall/other.txt"},
        {"data\\大厅\\pic.png", root + "Data/大厅/Pic.PNG"},
        {"Hall/Script/GameWnd.ll", root + "Hall/Script/GameWnd.ll"},
        {"Hall\\Script\\New.txt", root + "Hall/Script/New.txt"},
        {"Missing\\Deeper\\X.txt", root + "Missing/Deeper/X.txt"},
        {"Hall\\Script\\", root + "Hall/Script/"},
        {"", root},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::ResolvePath(std::string_view(c.name)), c.expected) << c.name;
}

TEST_F(PathResolution, AbsoluteNamesStayAbsolute) {
    std::string abs = m_dir.Path() + "HALL/script/gamewnd.ll";
    EXPECT_EQ(platform::ResolvePath(std::string_view(abs)), m_dir.Path() + "Hall/Script/GameWnd.ll");
    EXPECT_TRUE(platform::IsAbsoluteName("/x"));
    // Drive letters count as absolute even though the host system has none.
    EXPECT_TRUE(platform::IsAbsoluteName("C:\\x"));
    EXPECT_FALSE(platform::IsAbsoluteName("x\\y"));
}

TEST_F(PathResolution, WideNamesGoThroughUtf8) {
    EXPECT_EQ(platform::ResolvePath(std::u16string_view(u"DATA\\大厅\\PIC.png")),
              m_dir.Path() + "Data/大厅/Pic.PNG");
}

// Names of thousands of components resolve without a frame per component, and
// names past the system's path limit are refused (an empty answer opens nothing).
TEST_F(PathResolution, VeryLongNamesAreBoundedByThePathLimit) {
    auto repeat = [](const std::string& part, size_t times) {
        std::string name;
        for (size_t i = 0; i < times; ++i)
            name += part;
        return name;
    };
    const std::string root = m_dir.Path();
    // The refused names run to 99005, 80000 and 5000 characters; the accepted ones stay near 3000,
    // below the limit of 4096 even with the root in front. The "..\" parts are carried into the
    // answer, not folded away, so that row still ends in "../x.cur".
    struct Case {
        std::string name;
        bool refused;
        std::string ending;
    } cases[] = {
        {repeat("..\\", 33000) + "x.cur", true, ""},
        {repeat("a\\", 40000), true, ""},
        {repeat("x", 5000), true, ""},
        {repeat(".\\", 1500) + "HALL\\script\\GAMEWND.ll", false, "/Hall/Script/GameWnd.ll"},
        {"Hall\\" + repeat("..\\", 1000) + "x.cur", false, "../x.cur"},
        {repeat("Missing\\", 400) + "y.txt", false, "Missing/y.txt"},
    };
    for (const Case& c : cases) {
        std::string resolved = platform::ResolvePath(std::string_view(c.name));
        if (c.refused) {
            EXPECT_EQ(resolved, "") << c.name.size();
            // The wide overload has to refuse the same names.
            EXPECT_EQ(platform::ResolvePath(platform::Utf8ToWide(c.name)), "") << c.name.size();
            continue;
        }
        // Stops the test here if the answer is too short, as the subtraction below would wrap
        // around.
        ASSERT_GE(resolved.size(), c.ending.size()) << c.name.size();
        EXPECT_EQ(resolved.compare(0, root.size(), root), 0) << resolved.substr(0, 80);
        EXPECT_EQ(resolved.substr(resolved.size() - c.ending.size()), c.ending) << c.name.size();
    }
}

} // namespace
