#include <gtest/gtest.h>

#include "platform/Os.h"
#include "platform/Path.h"
#include "support/TempDir.h"

namespace {

class PathResolution : public ::testing::Test {
protected:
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
    EXPECT_TRUE(platform::IsAbsoluteName("C:\\x"));
    EXPECT_FALSE(platform::IsAbsoluteName("x\\y"));
}

TEST_F(PathResolution, WideNamesGoThroughUtf8) {
    EXPECT_EQ(platform::ResolvePath(std::u16string_view(u"DATA\\大厅\\PIC.png")), m_dir.Path() + "Data/大厅/Pic.PNG");
}

} // namespace
