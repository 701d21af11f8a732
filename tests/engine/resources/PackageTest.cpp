#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "PackageWriter.h"
#include "platform/Os.h"
#include "platform/Text.h"
#include "support/TempDir.h"
#include "tessel/foundation/StrConvert.h"
#include "tessel/resources/TQPFileLoader.h"
#include "tessel/resources/TQPackageFile.h"
#include "tessel/resources/TQPackageList.h"

namespace {

std::string U32(uint32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i)
        s[i] = static_cast<char>(v >> (8 * i));
    return s;
}

struct RawEntry {
    uint32_t id;
    uint32_t size;
    uint32_t offset;
};

// Package bytes exactly as given, for packages no writer would make.
std::string RawPackage(uint32_t count, uint32_t base, const std::vector<RawEntry>& entries,
                       const std::string& data) {
    std::string bytes =
        "PQT" + std::string(1, '\0') + U32(0) + U32(count) + U32(base) + std::string(32, '\0');
    for (const RawEntry& e : entries)
        bytes += U32(e.id) + U32(e.size) + U32(e.offset);
    return bytes + data;
}

uint32_t Id(const char* name) {
    return CStrConvert::StringToId(name);
}

// A program directory of its own, with packages written into it.
class Packages : public ::testing::Test {
protected:
    void SetUp() override {
        platform::SetCodePage(platform::kCodePageGBK);
        platform::SetProgramDirectory(dir.Path());
    }
    void TearDown() override { platform::SetProgramDirectory(""); }

    // Writes a package of (name, bytes) under the program directory.
    std::string Pack(const std::string& relative,
                     const std::vector<std::pair<std::string, std::string>>& files) {
        CTQPackageWriter writer;
        std::string error;
        for (const auto& [name, bytes] : files)
            EXPECT_TRUE(writer.AddData(name, bytes, error)) << error;
        std::string path = dir.Write(relative, "");
        EXPECT_TRUE(writer.Write(path, error)) << error;
        return path;
    }

    std::string Load(const char16_t* name) {
        void* data = nullptr;
        unsigned size = 12345;
        if (!list.PacketLoadFile(name, &data, &size))
            return "(not found)";
        return std::string(static_cast<const char*>(data), size);
    }

    testsupport::TempDir dir;
    CTQPackageList list;
};

TEST_F(Packages, NamesMatchIgnoringAsciiCaseButNotSeparators) {
    Pack("Data/Hall.tqp", {{"Hall\\Script\\GameWnd.ll", "list"}, {"\xB4\xF3\xCC\xFC\\Bg.png", "gbk"}});
    // The package path goes through the path rule; the names inside do not.
    ASSERT_TRUE(list.PacketOpen(u"data\\HALL.tqp"));
    struct Case {
        const char16_t* name;
        const char* expected;
    } cases[] = {
        {u"Hall\\Script\\GameWnd.ll", "list"},
        {u"HALL\\SCRIPT\\GAMEWND.LL", "list"},
        {u"hall\\script\\gamewnd.ll", "list"},
        {u"Hall/Script/GameWnd.ll", "(not found)"},
        {u"Hall\\Script\\GameWnd.ll ", "(not found)"},
        {u"大厅\\bg.PNG", "gbk"},               // wide names hash their ANSI bytes
        {u"\U0001F600\\Bg.png", "(not found)"}, // no form in the code page
        {u"", "(not found)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Load(c.name), c.expected) << platform::WideToUtf8(c.name);
}

TEST_F(Packages, ALoadedFileIsCachedUntilFreed) {
    std::string path = Pack("a.tqp", {{"one.txt", "first"}, {"two.txt", "other"}});
    ASSERT_TRUE(list.PacketOpen(u"a.tqp"));
    void* first = nullptr;
    unsigned size = 0;
    ASSERT_TRUE(list.PacketLoadFile(u"one.txt", &first, &size));

    // Change the bytes on disk: a cached file is not read again.
    std::string bytes = testsupport::TempDir::Read(path);
    size_t at = bytes.find("first");
    ASSERT_NE(at, std::string::npos);
    bytes.replace(at, 5, "FIRST");
    dir.Write("a.tqp", bytes);

    void* again = nullptr;
    ASSERT_TRUE(list.PacketLoadFile(u"ONE.TXT", &again, nullptr));
    EXPECT_EQ(again, first);
    EXPECT_EQ(std::string(static_cast<char*>(again), 5), "first");

    EXPECT_TRUE(list.PacketFreeFile(u"one.txt"));
    EXPECT_EQ(Load(u"one.txt"), "FIRST") << "read again after it was freed";
    EXPECT_TRUE(list.PacketFreeFile(u"two.txt")) << "present but never loaded still answers true";
    EXPECT_FALSE(list.PacketFreeFile(u"three.txt"));
    EXPECT_FALSE(list.PacketFreeFile(nullptr));

    EXPECT_TRUE(list.PacketFreeAllFile(u"a.tqp"));
    EXPECT_FALSE(list.PacketFreeAllFile(u"A.tqp")) << "package names compare exactly";
    EXPECT_FALSE(list.PacketFreeAllFile(nullptr));
    EXPECT_EQ(Load(u"one.txt"), "FIRST");
}

TEST_F(Packages, TheFirstPackageOpenedWinsAndRemovalIsByExactName) {
    Pack("Pkg/First.tqp", {{"same.txt", "from first"}, {"only1.txt", "1"}});
    Pack("Pkg/Second.tqp", {{"same.txt", "from second"}, {"only2.txt", "2"}});
    ASSERT_TRUE(list.PacketOpen(u"Pkg\\First.tqp"));
    ASSERT_TRUE(list.PacketOpen(u"Pkg\\Second.tqp"));
    EXPECT_EQ(Load(u"same.txt"), "from first");
    EXPECT_EQ(Load(u"only2.txt"), "2");

    EXPECT_FALSE(list.PacketRemove(u"pkg\\first.tqp"));
    EXPECT_FALSE(list.PacketRemove(nullptr));
    EXPECT_EQ(list.GetCount(), 2u);
    EXPECT_TRUE(list.PacketRemove(u"Pkg\\First.tqp"));
    EXPECT_EQ(list.GetCount(), 1u);
    EXPECT_EQ(Load(u"same.txt"), "from second");
    EXPECT_EQ(Load(u"only1.txt"), "(not found)");

    // The same path opened twice is two packages; removal takes the first.
    ASSERT_TRUE(list.PacketOpen(u"Pkg\\Second.tqp"));
    EXPECT_EQ(list.GetCount(), 2u);
    EXPECT_TRUE(list.PacketRemove(u"Pkg\\Second.tqp"));
    EXPECT_EQ(list.GetCount(), 1u);
    EXPECT_TRUE(list.PackeAllRemove());
    EXPECT_EQ(list.GetCount(), 0u);
    EXPECT_EQ(Load(u"same.txt"), "(not found)");
}

TEST_F(Packages, EmptyPackagesAndEmptyFiles) {
    Pack("empty.tqp", {});
    Pack("zero.tqp", {{"zero.bin", ""}, {"after.bin", "x"}});
    ASSERT_TRUE(list.PacketOpen(u"empty.tqp"));
    ASSERT_TRUE(list.PacketOpen(u"zero.tqp"));
    void* data = nullptr;
    unsigned size = 99;
    ASSERT_TRUE(list.PacketLoadFile(u"zero.bin", &data, &size));
    EXPECT_NE(data, nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(Load(u"after.bin"), "x");
    EXPECT_FALSE(list.PacketLoadFile(u"zero.bin", nullptr, &size));
    EXPECT_FALSE(list.PacketLoadFile(nullptr, &data, &size));
}

TEST_F(Packages, FilesThatAreNoPackagesDoNotOpen) {
    dir.Write("short.tqp", "PQT");
    dir.Write("magic.tqp", RawPackage(0, 0, {}, "").replace(0, 3, "TQP"));
    dir.Write("header-only.tqp", RawPackage(0, 0, {}, "").substr(0, 47));
    for (const char16_t* name : {u"missing.tqp", u"short.tqp", u"magic.tqp", u"header-only.tqp", u"", u"."})
        EXPECT_FALSE(list.PacketOpen(name)) << platform::WideToUtf8(name);
    EXPECT_FALSE(list.PacketOpen(nullptr));
    EXPECT_EQ(list.GetCount(), 0u);
}

// A directory cut short by the end of the file opens: the entries the file holds
// serve their files, the missing ones read as zero entries (an empty file of id
// 0) without being stored, and nothing is read outside the file.
TEST_F(Packages, DirectoriesCutShortOpenWithTheEntriesTheFileHolds) {
    const uint32_t a = Id("a");
    struct Case {
        const char* what;
        std::string bytes;
        size_t held;  // entries read from the file
        bool servesA; // "a" loads as "A"
        bool zero;    // the directory has id 0
    } cases[] = {
        {"count 0", RawPackage(0, 0, {}, ""), 0, false, false},
        {"count 0 with bytes after the header", RawPackage(0, 0, {}, "junk"), 0, false, false},
        // The single entry's file lies at 48 + 0 + 12: inside the file, where
        // the directory of the count claimed would be.
        {"count larger than the directory", RawPackage(5, 0, {{a, 1, 12}}, "A"), 2, true, true},
        {"count 0x7FFFFFFF", RawPackage(0x7FFFFFFFu, 0, {{a, 1, 12}}, "A"), 2, true, true},
        {"count 0xFFFFFFFF", RawPackage(0xFFFFFFFFu, 0, {{a, 1, 12}}, "A"), 2, true, true},
        // The offset reads as 0, so the file would start at 48 + 100: outside.
        {"cut mid-entry: the offset missing", RawPackage(2, 100, {{a, 1, 12}}, "A").substr(0, 48 + 8), 1,
         false, true},
        {"cut mid-entry after a whole one", RawPackage(3, 0, {{a, 1, 24}}, std::string(12, '\0') + "A"), 3,
         true, true},
        // An entry of id 0 that the file holds comes first and wins.
        {"id 0 held", RawPackage(9, 12, {{0, 3, 0}}, "zzz"), 2, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dir.Write("cut.tqp", c.bytes);
        CTQPackageFile file;
        ASSERT_TRUE(file.Open(dir.Path() + "cut.tqp")) << file.GetError();
        EXPECT_EQ(file.GetEntries().size(), c.held);
        EXPECT_EQ(file.MissingEntries() + file.GetEntries().size(), file.GetCount());

        ASSERT_TRUE(list.PacketOpen(u"cut.tqp"));
        EXPECT_EQ(Load(u"a"), c.servesA ? "A" : "(not found)");
        // No name is known to hash to 0, so the loader is asked by id.
        CTQPFileLoader loader;
        ASSERT_TRUE(loader.Open(u"cut.tqp"));
        EXPECT_EQ(loader.HasFile(0), c.zero);
        EXPECT_FALSE(loader.HasFile(Id("b")));
        EXPECT_TRUE(list.PackeAllRemove());
    }
}

TEST_F(Packages, EntriesReachingPastTheEndFailAloneAndTheFirstOfAnIdWins) {
    const std::string data = "goodDUPLICATE";
    dir.Write("entries.tqp",
              RawPackage(7, 84,
                         {
                             {Id("good"), 4, 0},
                             {Id("offset"), 1, 100},                   // starts past the end
                             {Id("size"), 20, 4},                      // ends past the end
                             {Id("wrap"), 0x20, 0xFFFFFFF0u},          // offset + size wraps in 32 bits
                             {Id("dup"), 9, 4},                        // first of its id
                             {Id("dup"), 4, 0},                        // never seen
                             {Id("at-end"), 0, uint32_t(data.size())}, // empty, right at the end
                         },
                         data));
    ASSERT_TRUE(list.PacketOpen(u"entries.tqp"));
    EXPECT_EQ(Load(u"good"), "good");
    EXPECT_EQ(Load(u"offset"), "(not found)");
    EXPECT_EQ(Load(u"size"), "(not found)");
    EXPECT_EQ(Load(u"wrap"), "(not found)");
    EXPECT_EQ(Load(u"dup"), "DUPLICATE");
    EXPECT_EQ(Load(u"at-end"), "");

    // A base that pushes every entry past the end.
    dir.Write("base.tqp", RawPackage(1, 0xFFFFFFF0u, {{Id("good"), 4, 0}}, "good"));
    CTQPFileLoader loader;
    ASSERT_TRUE(loader.Open(u"base.tqp"));
    EXPECT_TRUE(loader.HasFile(Id("GOOD")));
    void* bytes = nullptr;
    EXPECT_FALSE(loader.LoadFile("good", &bytes, nullptr));
    EXPECT_EQ(std::u16string(loader.GetName()), u"base.tqp");
}

TEST_F(Packages, AFileThatShrinksAfterOpeningFailsToLoad) {
    std::string path = Pack("shrink.tqp", {{"big.bin", std::string(4096, 'b')}});
    CTQPFileLoader loader;
    ASSERT_TRUE(loader.Open(platform::Utf8ToWide(path).c_str())); // absolute paths stay absolute
    dir.Write("shrink.tqp", testsupport::TempDir::Read(path).substr(0, 1000));
    void* data = nullptr;
    EXPECT_FALSE(loader.LoadFile("big.bin", &data, nullptr));
}

} // namespace
