/*
 * Checks the text helpers: conversion between UTF-16 and the current code page or UTF-8,
 * printf-style formatting with Windows rules, and comparison that ignores ASCII case. The code
 * page is state shared by the whole process, so tests that change it hold a CodePageGuard. Without
 * that, the test of the default page would depend on the order of the tests.
 */
#include <gtest/gtest.h>

#include "platform/Text.h"

namespace {

// Puts the page back in its destructor, so it is restored even when a failed ASSERT leaves the
// test early.
class CodePageGuard {
public:
    CodePageGuard() : m_saved(platform::GetCodePage()) {}
    ~CodePageGuard() { platform::SetCodePage(m_saved); }

private:
    unsigned m_saved;
};

TEST(CodePage, DefaultIsGbk) { EXPECT_EQ(platform::GetCodePage(), 936u); }

TEST(CodePage, RoundTripsChineseInGbkAndUtf8) {
    CodePageGuard guard;
    const std::u16string text = u"更新程序损坏，请您重新安装客户端！";
    // 更 is 0xB8FC in GBK.
    ASSERT_TRUE(platform::SetCodePage(936));
    std::string gbk = platform::WideToAnsi(text);
    // All 17 characters, the full-width punctuation included, take two bytes in GBK, 34 in total;
    // in UTF-8 they take three each, 51 in total.
    ASSERT_EQ(gbk.size(), text.size() * 2);
    EXPECT_EQ(static_cast<unsigned char>(gbk[0]), 0xB8);
    EXPECT_EQ(static_cast<unsigned char>(gbk[1]), 0xFC);
    EXPECT_EQ(platform::AnsiToWide(gbk), text);

    ASSERT_TRUE(platform::SetCodePage(65001));
    std::string utf8 = platform::WideToAnsi(text);
    EXPECT_EQ(utf8.size(), text.size() * 3);
    EXPECT_EQ(platform::AnsiToWide(utf8), text);
}

// One bad character empties the whole result: "ab" followed by a stray lead byte gives "", not
// "ab". A refused page number leaves the current page in force.
TEST(CodePage, FailuresGiveEmptyText) {
    CodePageGuard guard;
    ASSERT_TRUE(platform::SetCodePage(936));
    // A lead byte with nothing after it, and a lone surrogate on the wide side.
    EXPECT_EQ(platform::AnsiToWide(std::string("ab\xB8", 3)), u"");
    EXPECT_EQ(platform::WideToAnsi(std::u16string(1, char16_t(0xD800))), "");
    // A character GBK cannot hold.
    EXPECT_EQ(platform::WideToAnsi(u"\u0E01"), "");
    EXPECT_FALSE(platform::SetCodePage(12345678));
    EXPECT_EQ(platform::GetCodePage(), 936u);
}

TEST(CodePage, SurrogatePairsSurviveUtf8) {
    std::u16string text = u"a\U0001F600b";
    EXPECT_EQ(platform::Utf8ToWide(platform::WideToUtf8(text)), text);
    // The literal is split because "\x80b" would be read as one longer hex escape.
    EXPECT_EQ(platform::WideToUtf8(text), "a\xF0\x9F\x98\x80" "b");
}

struct FormatCase {
    const char* what;
    std::u16string expected;
    std::u16string actual;
};

TEST(WideFormat, FollowsWindowsWideConventions) {
    CodePageGuard guard;
    // Must come before the table: the rows are formatted while it is built, and %S converts its
    // GBK bytes through the current page.
    platform::SetCodePage(936);
    // In a wide format %s takes a wide string and %S or %hs a narrow one, the reverse of what
    // standard C does with %s. 4294967296 is 2^32, the first value that needs more than 32 bits.
    const FormatCase cases[] = {
        {"plain", u"abc", platform::FormatWide(u"abc")},
        {"percent", u"100%", platform::FormatWide(u"%d%%", 100)},
        {"wide %s", u"[大厅]", platform::FormatWide(u"[%s]", u"大厅")},
        {"narrow %S", u"[大厅]", platform::FormatWide(u"[%S]", "\xB4\xF3\xCC\xFC")},
        {"narrow %hs", u"[ab]", platform::FormatWide(u"[%hs]", "ab")},
        {"wide %ls", u"[ab]", platform::FormatWide(u"[%ls]", u"ab")},
        {"width and left", u"[ab  |  ab]", platform::FormatWide(u"[%-4s|%4s]", u"ab", u"ab")},
        {"precision cuts", u"[abc]", platform::FormatWide(u"[%.3s]", u"abcdef")},
        {"null string", u"(null)", platform::FormatWide(u"%s", static_cast<const char16_t*>(nullptr))},
        {"char", u"x中", platform::FormatWide(u"%c%c", u'x', u'中')},
        {"ints", u"-5 7 ff 0012", platform::FormatWide(u"%d %u %x %04d", -5, 7u, 255, 12)},
        {"64-bit", u"4294967296 -1", platform::FormatWide(u"%I64d %lld", 4294967296LL, -1LL)},
        {"float", u"1.500000 2.50", platform::FormatWide(u"%f %.2f", 1.5, 2.5)},
        {"star width", u"[   7]", platform::FormatWide(u"[%*d]", 4, 7)},
        {"unsigned 4294967295", u"4294967295", platform::FormatWide(u"%u", 0xFFFFFFFFu)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.actual, c.expected) << c.what;
}

TEST(WideFormat, CutsAtTheLimit) {
    va_list none{};
    (void)none;
    std::u16string longText(5000, u'x');
    // FormatWideV takes a va_list, which only a variadic function can start, hence the wrapper.
    auto cut = [&](const char16_t* fmt, ...) {
        va_list args;
        va_start(args, fmt);
        auto r = platform::FormatWideV(fmt, args, 4096);
        va_end(args);
        return r;
    };
    // The limit of 4096 includes the terminator, leaving 4095 characters.
    EXPECT_EQ(cut(u"%s", longText.c_str()).size(), 4095u);
    EXPECT_EQ(cut(u"%s", u"short"), u"short");
    // A null format asks for no arguments, so the list that was never started can be passed here.
    EXPECT_EQ(platform::FormatWideV(nullptr, none), u"");
}

// Only A to Z fold: the pair Ä and ä stays different, and so do slash and backslash.
TEST(AsciiCase, FoldsOnlyAsciiLetters) {
    EXPECT_TRUE(platform::EqualsNoCaseAscii(std::string_view("Hall\\Script"), std::string_view("hALL\\sCRIPT")));
    EXPECT_FALSE(platform::EqualsNoCaseAscii(std::string_view("a/b"), std::string_view("a\\b")));
    EXPECT_TRUE(platform::EqualsNoCaseAscii(std::u16string_view(u"大A"), std::u16string_view(u"大a")));
    EXPECT_FALSE(platform::EqualsNoCaseAscii(std::u16string_view(u"Ä"), std::u16string_view(u"ä")));
}

} // namespace
