/*
 * Checks the string helpers against fixed expected values: path hashing, conversion between narrow
 * and UTF-16 text, formatting, extensions, punctuation folding and the program directory. Most
 * checks call static functions with literals and compare the whole result, so null input and exact
 * length limits are pinned too. The narrow conversions depend on the platform layer's current code
 * page, which the conversion test switches and then puts back for whatever runs next.
 */
#include <gtest/gtest.h>

#include "platform/Os.h"
#include "platform/Path.h"
#include "platform/Text.h"
#include "tessel/foundation/StrConvert.h"
#include "tessel/foundation/TQColor.h"
#include "tessel/foundation/TQRect.h"

namespace {

// Expected identifiers computed outside this code base from the published rule.
TEST(StringToId, MatchesTheRuleBitForBit) {
    // Repeats the lower-case alphabet up to n bytes, so neighbouring lengths differ only in their
    // tail. The 256th byte still changes the id, while the 257th and later ones do not: 256, 257
    // and 300 bytes share one id.
    auto letters = [](size_t n) {
        std::string s;
        for (size_t i = 0; i < n; ++i)
            s += static_cast<char>('a' + i % 26);
        return s;
    };
    struct Case {
        // Labels a failure, since some names hold bytes that do not print as text.
        const char* what;
        std::string name;
        uint32_t id;
    } cases[] = {
        {"abc", "abc", 0x10E668B5u},
        {"ABC", "ABC", 0x10E668B5u},
        {"empty", "", 0x514FF88Fu},
        {"hall script", "Hall\\Script\\GameWnd.ll", 0x27666F14u},
        {"high bytes", "\x80\xff\x41", 0xE21C4127u},
        {"gbk name", "\xB4\xF3\xCC\xFC\\Script\\GameWnd.ll", 0x1D4BDB55u},
        {"255 bytes", letters(255), 0xE48E00E5u},
        {"256 bytes", letters(256), 0x882E5C96u},
        {"257 bytes", letters(257), 0x882E5C96u},
        {"300 bytes", letters(300), 0x882E5C96u},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CStrConvert::StringToId(c.name.c_str()), c.id) << c.what;
    // Letter case is folded but separators are not, so a path must be spelled with the same slash
    // everywhere to keep its id.
    EXPECT_NE(CStrConvert::StringToId("a/b"), CStrConvert::StringToId("a\\b"));
    // Null hashes like the empty string.
    EXPECT_EQ(CStrConvert::StringToId(nullptr), 0x514FF88Fu);
}

TEST(StrConvert, AnsiConversionLimits) {
    // The checks below are EXPECT, not ASSERT, so a failure still reaches the restoring call at
    // the end.
    unsigned saved = platform::GetCodePage();
    platform::SetCodePage(936);
    std::u16string chinese = u"错误";
    EXPECT_EQ(CStrConvert::GetWCharToAnsi(chinese.c_str()), "\xB4\xED\xCE\xF3");
    EXPECT_EQ(CStrConvert::GetAnsiToWChar("\xB4\xED\xCE\xF3"), chinese);
    EXPECT_EQ(CStrConvert::GetWCharToAnsi(nullptr), "");
    EXPECT_EQ(CStrConvert::GetAnsiToWChar(nullptr), u"");

    // Narrow results need room for their terminator within 4096 bytes.
    std::u16string wide4095(4095, u'a'), wide4096(4096, u'a');
    EXPECT_EQ(CStrConvert::GetWCharToAnsi(wide4095.c_str()).size(), 4095u);
    // A result that does not fit comes back empty, not shortened.
    EXPECT_EQ(CStrConvert::GetWCharToAnsi(wide4096.c_str()), "");
    // The limit counts bytes, not characters: 2048 characters at two bytes each already leave no
    // room.
    std::u16string han2048(2048, u'中'); // 4096 bytes in GBK
    EXPECT_EQ(CStrConvert::GetWCharToAnsi(han2048.c_str()), "");
    // Wide results may hold 4096 characters, not more.
    std::string narrow4096(4096, 'a'), narrow4097(4097, 'a');
    EXPECT_EQ(CStrConvert::GetAnsiToWChar(narrow4096.c_str()).size(), 4096u);
    EXPECT_EQ(CStrConvert::GetAnsiToWChar(narrow4097.c_str()), u"");

    // Under UTF-8 the same two characters take three bytes each instead of two.
    platform::SetCodePage(65001);
    EXPECT_EQ(CStrConvert::GetAnsiToWChar("\xE9\x94\x99\xE8\xAF\xAF"), chinese);
    EXPECT_EQ(CStrConvert::GetWCharToAnsi(chinese.c_str()), "\xE9\x94\x99\xE8\xAF\xAF");
    platform::SetCodePage(saved);
}

TEST(StrConvert, FormattingAndDebugStrings) {
    EXPECT_EQ(CStrConvert::FormatString(u"%s=%d", u"x", 5), u"x=5");
    EXPECT_EQ(CStrConvert::FormatString("%s=%d", "x", 5), "x=5");
    // The cast picks the overload; a bare nullptr would fit both the narrow and the wide one.
    EXPECT_EQ(CStrConvert::FormatString(static_cast<const char*>(nullptr)), "");
    EXPECT_EQ(CStrConvert::FormatString(static_cast<const char16_t*>(nullptr)), u"");
    std::string big(5000, 'y');
    // Formatting cuts long output to 4095 characters, unlike the conversions, which give nothing.
    EXPECT_EQ(CStrConvert::FormatString("%s", big.c_str()).size(), 4095u);
    std::u16string bigW(5000, u'y');
    EXPECT_EQ(CStrConvert::FormatString(u"%s", bigW.c_str()).size(), 4095u);

    EXPECT_EQ(CStrConvert::ToDebugString(CTQColor()), u"COLOR-A:255,R:255,R:255,R:255");
    // The rectangle is built from corners but printed as a size: 4 - 1 = 3 wide, 8 - 2 = 6 high.
    EXPECT_EQ(CStrConvert::ToDebugString(CTQRect(1, 2, 4, 8)), u"RECT-X:1.000000,Y:2.000000,W:3.000000,H:6.000000");
    EXPECT_EQ(CStrConvert::ToDebugString(CTQVector(1, -2)), u"VECTOR-X:1.000000,Y:-2.000000");
    EXPECT_EQ(CStrConvert::ToDebugString(CTQSize(3, 4)), u"SIZE-W:3.000000,H:4.000000");
}

TEST(StrConvert, FileExtensions) {
    EXPECT_EQ(CStrConvert::GetFileExtA("a.tar.gz"), "gz");
    EXPECT_EQ(CStrConvert::GetFileExtA("noext"), "");
    EXPECT_EQ(CStrConvert::GetFileExtA(nullptr), "");
    // Only the last dot counts, even when it stands in a directory name.
    EXPECT_EQ(CStrConvert::GetFileExtA("dir.d\\file"), "d\\file");
    EXPECT_EQ(CStrConvert::GetFileExtW(u"图.png"), u"png");
    EXPECT_EQ(CStrConvert::GetFileExtW(u"x."), u"");
}

TEST(StrConvert, AllCharToPostFoldsFullWidthPunctuation) {
    std::u16string text = u"时间：１２～（ａ）！＠＃＄％＾＆＊－＿＋｜｛｝＂＜＞？［］／，．＼";
    // Folding works in place, one unit for one, so the length stays the same. Full-width digits
    // and letters are left alone.
    CStrConvert::AllCharToPost(text.data());
    EXPECT_EQ(text, u"时间:１２~(ａ)!@#$%^&*-_+|{}\"<>?[]/,.\\");
    CStrConvert::AllCharToPost(nullptr);
    // Both tables must stay in the same order: entry i of one is entry i of the other shifted by
    // 0xFEE0, as '!' 0x21 becomes 0xFF01.
    for (int i = 0; i < 28; ++i)
        EXPECT_EQ(CStrConvert::s_AllChar[i], CStrConvert::s_PostChar[i] + 0xFEE0u) << i;
}

// The system's form: a drive letter for the root, backslashes, one at the end;
// the path rule takes it back to the program directory.
TEST(StrConvert, AppPathIsTheProgramDirectoryInWindowsForm) {
    std::u16string w = CStrConvert::GetAppPathW();
    // Stops here on a short result, because back() on an empty string is undefined.
    ASSERT_GE(w.size(), 4u);
    EXPECT_EQ(w.substr(0, 3), u"Z:\\");
    EXPECT_EQ(w.back(), u'\\');
    EXPECT_EQ(w.find(u'/'), std::u16string::npos);
    EXPECT_EQ(platform::ResolvePath(platform::WStringView(w)), platform::ProgramDirectory());
    EXPECT_EQ(CStrConvert::GetAppPathA(), platform::WideToAnsi(w));
}

} // namespace
