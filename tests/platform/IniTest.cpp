/*
 * Checks the INI functions on real files in a temporary directory: reading with defaults, names
 * that turn out to be folders, and writing, replacing and deleting entries. The fixture makes that
 * directory the program directory, so plain file names resolve inside it. Text is GBK on disk and
 * UTF-16 in memory, which is why the tests compare file contents as raw bytes.
 */
#include <gtest/gtest.h>

#include "platform/Ini.h"
#include "platform/Os.h"
#include "platform/Path.h"
#include "platform/Text.h"
#include "support/TempDir.h"

namespace {

class IniFiles : public ::testing::Test {
protected:
    void SetUp() override { platform::SetProgramDirectory(m_dir.Path()); }
    // An empty name brings back the executable's own directory, so later tests do not keep
    // resolving names in this one.
    void TearDown() override { platform::SetProgramDirectory(""); }
    testsupport::TempDir m_dir;
};

TEST_F(IniFiles, ReadsWithWindowsSemantics) {
    // GBK bytes for 游戏平台 under [Name].
    m_dir.Write("local.ini", "; comment\r\n[Name]\r\nName = \xD3\xCE\xCF\xB7\xC6\xBD\xCC\xA8 \r\n"
                             "[Video]\r\nType=1\r\nHttp=\"http://x\"\r\nNeg= -12abc\r\nNone=abc\r\n");
    // The buffer size counts the terminator, so 3 leaves room for two characters. Trailing blanks
    // are trimmed from the default as well as from stored values, and the file name is matched in
    // any case.
    struct Case {
        const char16_t* section;
        const char16_t* key;
        const char16_t* def;
        size_t buffer;
        std::u16string expected;
    } cases[] = {
        {u"Name", u"Name", u"", 256, u"游戏平台"},
        {u"NAME", u"name", u"", 256, u"游戏平台"},  // sections and keys ignore case
        {u"Name", u"Name", u"", 3, u"游戏"},        // cut to the buffer
        {u"Video", u"Http", u"", 256, u"http://x"}, // quotes stripped
        {u"Video", u"Missing", u"dflt  ", 256, u"dflt"},
        {u"Nowhere", u"Type", u"d", 256, u"d"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::IniGetString(c.section, c.key, c.def, c.buffer, u"LOCAL.INI"), c.expected)
            << platform::WideToUtf8(c.key);
    EXPECT_EQ(platform::IniGetInt(u"Video", u"Type", 7, u"local.ini"), 1);
    // Parsing stops at the first character that is no digit, so "-12abc" gives -12; a value with
    // no digits at all gives the default.
    EXPECT_EQ(platform::IniGetInt(u"Video", u"Neg", 7, u"local.ini"), -12);
    EXPECT_EQ(platform::IniGetInt(u"Video", u"None", 7, u"local.ini"), 7);
    EXPECT_EQ(platform::IniGetInt(u"Video", u"Absent", 7, u"local.ini"), 7);
    EXPECT_EQ(platform::IniGetString(u"A", u"B", u"x", 256, u"missing.ini"), u"x");
}

TEST_F(IniFiles, AFolderNameReadsAsAMissingFile) {
    // Scripts name INI files; the program directory itself, or any folder,
    // must give the default like a missing file instead of failing the read.
    m_dir.Write("sub/x.ini", "[A]\r\nB=1\r\n");
    // The empty name resolves to the program directory itself, the other two to a folder inside
    // it.
    for (const char16_t* name : {u"", u"sub", u"sub\\"}) {
        EXPECT_EQ(platform::IniGetString(u"A", u"B", u"d", 256, name), u"d") << platform::WideToUtf8(name);
        EXPECT_EQ(platform::IniGetInt(u"A", u"B", 7, name), 7);
    }
    // The old content shows that a failed read empties the output instead of leaving it as it was.
    std::string bytes = "stale";
    EXPECT_FALSE(platform::ReadWholeFile(m_dir.Path(), bytes));
    EXPECT_TRUE(bytes.empty());
    EXPECT_TRUE(platform::ReadWholeFile(m_dir.Path() + "sub/x.ini", bytes));
    EXPECT_EQ(bytes, "[A]\r\nB=1\r\n");
}

TEST_F(IniFiles, WritesCreateReplaceAndDelete) {
    // The first write has to create both the file and its section.
    ASSERT_TRUE(platform::IniWriteString(u"Main", u"Width", u"1024", u"game.ini"));
    ASSERT_TRUE(platform::IniWriteString(u"Main", u"Height", u"724", u"game.ini"));
    // The section matches in any case and keeps its header, while the key line stays in its place
    // but takes the new spelling: "Width=1024" becomes "width=800".
    ASSERT_TRUE(platform::IniWriteString(u"MAIN", u"width", u"800", u"game.ini")); // replaces in place
    ASSERT_TRUE(platform::IniWriteString(u"Other", u"Name", u"中文", u"game.ini"));
    EXPECT_EQ(testsupport::TempDir::Read(m_dir.Path() + "game.ini"),
              "[Main]\r\nwidth=800\r\nHeight=724\r\n[Other]\r\nName=\xD6\xD0\xCE\xC4\r\n");
    // A null value deletes one key; a null key, below, deletes the whole section with its header
    // and leaves the other section untouched.
    ASSERT_TRUE(platform::IniWriteString(u"Main", u"Height", nullptr, u"game.ini"));
    EXPECT_EQ(platform::IniGetString(u"Main", u"Height", u"gone", 256, u"game.ini"), u"gone");
    ASSERT_TRUE(platform::IniWriteString(u"Main", nullptr, nullptr, u"game.ini"));
    EXPECT_EQ(testsupport::TempDir::Read(m_dir.Path() + "game.ini"), "[Other]\r\nName=\xD6\xD0\xCE\xC4\r\n");
}

} // namespace
