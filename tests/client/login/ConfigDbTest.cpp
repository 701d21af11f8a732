// The plain layout of "config.db": offsets, reading rules, and files that are
// cut short, carry forged counts or are plain noise.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "client/login/FieldText.h"
#include "login/ConfigDb.h"

namespace {

// Checks the conversion between ConfigDbContents and its plain bytes, wholly in memory. Sample()
// supplies the bytes that most tests patch, cut or forge, and Previous() often fills the target
// first, so that a field the parser left alone can be told from one it read. ParseExact does the
// parsing. Fields() and FieldEnds() list the same ten fields and are used with one index, so their
// order must match each other and the file. Numeric offsets from 70 on hold for Sample()'s one
// name in the first list and two in the second; other counts shift them.
int32_t I32At(const std::vector<uint8_t>& bytes, size_t offset) {
    // Widening to uint32_t before the shift keeps a top byte of 0x80 or more out of an int's sign
    // bit; the bytes FB FF FF FF become 0xFFFFFFFB, which is -5. at() throws on a buffer that is
    // too short, so a wrong offset fails the test instead of reading outside.
    return static_cast<int32_t>(uint32_t{bytes.at(offset)} | uint32_t{bytes.at(offset + 1)} << 8 |
                                uint32_t{bytes.at(offset + 2)} << 16 | uint32_t{bytes.at(offset + 3)} << 24);
}

// Overwrites four bytes in place and never grows the vector. The value is unsigned so that
// patterns such as 0x80000000 can be given directly; negative values are cast by the caller.
void PutI32(std::vector<uint8_t>& bytes, size_t offset, uint32_t v) {
    // The lowest byte goes first: 0x12345601 is stored as 01 56 34 12, which is why keeping the
    // low byte of it gives 1.
    for (int k = 0; k < 4; ++k)
        bytes.at(offset + k) = static_cast<uint8_t>(v >> (8 * k));
}

// The units of a text field, up to its first zero but never past `units`.
std::u16string TextAt(const std::vector<uint8_t>& bytes, size_t offset, size_t units) {
    std::u16string text;
    for (size_t k = 0; k < units; ++k) {
        // Low byte first here too: 20 5F reads as U+5F20.
        char16_t c = static_cast<char16_t>(bytes.at(offset + 2 * k) | bytes.at(offset + 2 * k + 1) << 8);
        if (c == 0)
            break;
        text.push_back(c);
    }
    return text;
}

// Writes no zero behind the text, so a field can be filled to its last unit. It knows nothing of
// field sizes: one unit too many lands in the next field, and after a shorter text the old units
// remain.
void PutUnits(std::vector<uint8_t>& bytes, size_t offset, std::u16string_view units) {
    for (size_t k = 0; k < units.size(); ++k) {
        bytes.at(offset + 2 * k) = static_cast<uint8_t>(units[k]);
        bytes.at(offset + 2 * k + 1) = static_cast<uint8_t>(units[k] >> 8);
    }
}

// A configuration in which every field differs from its default.
ConfigDbContents Sample() {
    ConfigDbContents c;
    c.options.nWidth = 800;
    c.options.nHeight = 600;
    c.options.bBkSound = 0;
    c.options.bAni = 0;
    c.options.bNo = 2;
    // A negative number shows that the sign survives the four bytes.
    c.options.nEscape = -5;
    // Needs more than 16 bits: a field cut to two bytes would come back as 4464.
    c.options.nWage = 70000;
    SetOptionPass(c.options, u"abc");
    // The padding belongs to the stored block and is compared with it, so it gets two different
    // bytes that would show a loss or a swap.
    c.options.padding[0] = 0xAB;
    c.options.padding[1] = 0xCD;
    // The two lists differ in length, so mixing them up would move every later offset.
    c.history = {u"alice"};
    // Reading drops names under three units, so each sample name has at least three; the last one
    // has exactly three, none of them ASCII, which exercises both bytes of a unit.
    c.secondHistory = {u"bobby", u"\u5f20\u4e09\u4e30"};
    c.savePassword = 1;
    c.autoLogin = 1;
    c.accountKind = 2;
    SetText(c.account, u"alice");
    // 32 units are the longest text the 33-unit field can hold beside its zero.
    SetText(c.passwordDigest, u"0123456789abcdef0123456789abcdef");
    SetText(c.lineName, u"WT3");
    c.lineIndex = 3;
    return c;
}

// Values that no file in these tests holds, to see which fields a parse left alone.
ConfigDbContents Previous() {
    ConfigDbContents c;
    // One changed option is enough, because the option block is compared as a whole.
    c.options.nWidth = 333;
    c.history = {u"previous"};
    c.secondHistory = {u"earlier"};
    c.savePassword = 9;
    c.autoLogin = 9;
    c.accountKind = 9;
    SetText(c.account, u"kept");
    SetText(c.passwordDigest, u"keptdigest");
    SetText(c.lineName, u"KEPT");
    c.lineIndex = 99;
    return c;
}

// The fields in file order, each with a comparison of two contents.
struct Field {
    const char* name;
    std::function<bool(const ConfigDbContents&, const ConfigDbContents&)> same;
};

// The position in this list is the field number that FieldEnds() and the firstKept values of the
// forged-count test refer to. A new field must be inserted at its place in the file, with both of
// those adjusted.
std::vector<Field> Fields() {
    auto options = [](const ConfigDbContents& a, const ConfigDbContents& b) {
        // Compares raw bytes, padding included, so a change in any option counts as a difference.
        return std::memcmp(&a.options, &b.options, sizeof(OptionBlock)) == 0;
    };
    return {
        {"options", options},
        {"history", [](auto& a, auto& b) { return a.history == b.history; }},
        {"second history", [](auto& a, auto& b) { return a.secondHistory == b.secondHistory; }},
        {"save password", [](auto& a, auto& b) { return a.savePassword == b.savePassword; }},
        {"auto login", [](auto& a, auto& b) { return a.autoLogin == b.autoLogin; }},
        {"account kind", [](auto& a, auto& b) { return a.accountKind == b.accountKind; }},
        {"account", [](auto& a, auto& b) { return Text(a.account) == Text(b.account); }},
        {"digest", [](auto& a, auto& b) { return Text(a.passwordDigest) == Text(b.passwordDigest); }},
        {"line name", [](auto& a, auto& b) { return Text(a.lineName) == Text(b.lineName); }},
        {"line index", [](auto& a, auto& b) { return a.lineIndex == b.lineIndex; }},
    };
}

// Where each field of Sample()'s file ends.
std::vector<size_t> FieldEnds() {
    // A list is one field: four bytes of count, then 26 bytes (13 units) for each name. Sample()
    // has one name and two names, giving 30 and 56 bytes.
    size_t history = 4 + 26 * 1, second = 4 + 26 * 2;
    // The fixed texts are 13, 33 and 16 units of two bytes each: 26, 66 and 32.
    std::vector<size_t> sizes = {40, history, second, 4, 4, 4, 26, 66, 32, 4};
    std::vector<size_t> ends;
    size_t end = 0;
    // The running sums are 40, 70, 126, 130, 134, 138, 164, 230, 262 and 266. Field f lies wholly
    // inside the first n bytes when ends[f] <= n.
    for (size_t s : sizes)
        ends.push_back(end += s);
    return ends;
}

// Parses a copy of the bytes in a block of exactly their size, so that a read
// past the end is a read outside the block (and the sanitizer build sees it).
bool ParseExact(const std::vector<uint8_t>& bytes, ConfigDbContents& contents) {
    // Empty input still gets a one-byte block, while the size handed to the parser stays 0.
    std::unique_ptr<uint8_t[]> block(new uint8_t[std::max<size_t>(bytes.size(), 1)]);
    std::copy(bytes.begin(), bytes.end(), block.get());
    return ConfigDb::ParsePlain(block.get(), bytes.size(), contents);
}

TEST(ConfigDbLayout, FieldsStandAtTheirOffsets) {
    std::vector<uint8_t> bytes = ConfigDb::SerializePlain(Sample());
    // 188 bytes are fixed, and each name of either list adds 26; with three names that makes 266.
    ASSERT_EQ(bytes.size(), 188u + 26u * 3u);
    EXPECT_EQ(I32At(bytes, 0), 800);
    EXPECT_EQ(I32At(bytes, 4), 600);
    // Eight options of one byte each: the zeros are the two switches Sample() turned off, the
    // final 2 is bNo, and the ones are defaults it left alone.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 8, bytes.begin() + 16),
              (std::vector<uint8_t>{0, 1, 1, 0, 1, 1, 1, 2}));
    EXPECT_EQ(I32At(bytes, 16), -5);
    EXPECT_EQ(I32At(bytes, 20), 70000);
    EXPECT_EQ(TextAt(bytes, 24, 7), u"abc");
    EXPECT_EQ(bytes[38], 0xAB);
    EXPECT_EQ(bytes[39], 0xCD);
    EXPECT_EQ(I32At(bytes, 40), 1);
    EXPECT_EQ(TextAt(bytes, 44, 13), u"alice");
    // "alice" takes 10 of the 26 bytes, so 16 must be zero.
    EXPECT_EQ(std::count(bytes.begin() + 44 + 10, bytes.begin() + 70, 0), 16); // zero-padded
    EXPECT_EQ(I32At(bytes, 70), 2);
    EXPECT_EQ(TextAt(bytes, 74, 13), u"bobby");
    EXPECT_EQ(TextAt(bytes, 100, 13), u"\u5f20\u4e09\u4e30");
    EXPECT_EQ(I32At(bytes, 126), 1); // save password
    EXPECT_EQ(I32At(bytes, 130), 1); // auto login
    EXPECT_EQ(I32At(bytes, 134), 2); // account kind, 4 bytes
    EXPECT_EQ(TextAt(bytes, 138, 13), u"alice");
    EXPECT_EQ(TextAt(bytes, 164, 33), u"0123456789abcdef0123456789abcdef");
    // TextAt would stop after 33 units even without a zero, so the low byte of the terminating
    // unit is checked separately.
    EXPECT_EQ(bytes[164 + 64], 0);
    EXPECT_EQ(TextAt(bytes, 230, 16), u"WT3");
    EXPECT_EQ(I32At(bytes, 262), 3);

    ConfigDbContents empty;
    // Both list counts are written even when the lists are empty; they are part of the 188 bytes.
    EXPECT_EQ(ConfigDb::SerializePlain(empty).size(), ConfigDb::PlainSize(0, 0));
    EXPECT_EQ(ConfigDb::PlainSize(0, 0), 188u);
}

TEST(ConfigDbLayout, WriteAndReadBackReproducesEveryField) {
    ConfigDbContents written = Sample();
    // Starting from other values, not from defaults, means a field the parser skipped cannot pass
    // by accident.
    ConfigDbContents read = Previous();
    ASSERT_TRUE(ParseExact(ConfigDb::SerializePlain(written), read));
    for (const Field& f : Fields())
        EXPECT_TRUE(f.same(read, written)) << f.name;
}

TEST(ConfigDbLayout, NamesAreCutToTwelveUnitsSoTheyStayTerminated) {
    ConfigDbContents c;
    c.history = {u"abcdefghijklmnop"};
    std::vector<uint8_t> bytes = ConfigDb::SerializePlain(c);
    // Of 16 letters the first 12 are kept; the 13th unit, at byte 44 + 24, must be the zero.
    EXPECT_EQ(TextAt(bytes, 44, 13), u"abcdefghijkl");
    EXPECT_EQ(bytes[44 + 24], 0);
    EXPECT_EQ(bytes[44 + 25], 0);
}

// Each case damages one stored value and states what the reader makes of it. Sizes of zero or
// below fall back to defaults, the kind and the line index keep their low byte (FF FF FF FF gives
// 255), and fixed texts lose their last unit so that a zero fits.
TEST(ConfigDbReading, StoredValuesAreNormalisedAsTheClientReadsThem) {
    std::vector<uint8_t> base = ConfigDb::SerializePlain(Sample());
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> patch;
        std::function<bool(const ConfigDbContents&)> holds;
    } cases[] = {
        {"width 0 reads as 1024", [](auto& b) { PutI32(b, 0, 0); },
         [](auto& c) { return c.options.nWidth == 1024 && c.options.nHeight == 600; }},
        {"negative height reads as 724", [](auto& b) { PutI32(b, 4, static_cast<uint32_t>(-3)); },
         [](auto& c) { return c.options.nWidth == 800 && c.options.nHeight == 724; }},
        {"width 1 is kept", [](auto& b) { PutI32(b, 0, 1); }, [](auto& c) { return c.options.nWidth == 1; }},
        {"szPass of 7 units keeps 6", [](auto& b) { PutUnits(b, 24, u"abcdefg"); },
         [](auto& c) { return GetOptionPass(c.options) == u"abcdef" && c.options.szPass[6] == 0; }},
        {"account kind keeps its low byte", [](auto& b) { PutI32(b, 134, 0x12345601); },
         [](auto& c) { return c.accountKind == 1; }},
        {"line index keeps its low byte", [](auto& b) { PutI32(b, 262, 0x01000104); },
         [](auto& c) { return c.lineIndex == 4; }},
        {"line index -1 reads as 255", [](auto& b) { PutI32(b, 262, 0xFFFFFFFF); },
         [](auto& c) { return c.lineIndex == 255; }},
        {"flags are kept as stored", [](auto& b) { PutI32(b, 126, 5); },
         [](auto& c) { return c.savePassword == 5; }},
        {"account of 13 units ends at 12", [](auto& b) { PutUnits(b, 138, u"abcdefghijklm"); },
         [](auto& c) { return Text(c.account) == u"abcdefghijkl"; }},
        {"digest without its zero ends at 32",
         [](auto& b) { PutUnits(b, 164, u"0123456789abcdef0123456789abcdefX"); },
         [](auto& c) { return Text(c.passwordDigest) == u"0123456789abcdef0123456789abcdef"; }},
        {"line name of 16 units ends at 15", [](auto& b) { PutUnits(b, 230, u"ABCDEFGHIJKLMNOP"); },
         [](auto& c) { return Text(c.lineName) == u"ABCDEFGHIJKLMNO"; }},
        {"trailing bytes are ignored", [](auto& b) { b.insert(b.end(), 26, 0x77); },
         [](auto& c) { return c.lineIndex == 3; }},
    };
    for (const Case& c : cases) {
        // The patch works on a copy, so no case sees the change of an earlier one.
        std::vector<uint8_t> bytes = base;
        c.patch(bytes);
        ConfigDbContents read;
        // Odd values and surplus bytes are not errors: the parse still reports success.
        EXPECT_TRUE(ParseExact(bytes, read)) << c.what;
        EXPECT_TRUE(c.holds(read)) << c.what;
    }
}

TEST(ConfigDbReading, ShortNamesAreDroppedAndTheRestKeepFileOrder) {
    ConfigDbContents c;
    // The writer stores all seven names, short ones included; dropping those under three units
    // happens on reading. Length is counted in units, so the two-character Chinese name goes as
    // well.
    c.history = {u"", u"a", u"ab", u"abc", u"\u5f20\u4e09", u"zed1", u"xy"};
    c.secondHistory = {u"ab", u"second"};
    std::vector<uint8_t> bytes = ConfigDb::SerializePlain(c);
    // A name that fills all 13 units without a zero is still one name.
    c.history.push_back(u"");
    // The writer cuts names to 12 units, so a full 13-unit name has to be put in by hand. Seven
    // names end at 44 + 26 * 7 = 226, where the second list's count stands; the new 26 bytes push
    // that list back intact.
    bytes.insert(bytes.begin() + 44 + 26 * 7, 26, 0);
    // The count must rise with the insertion, or the new name would be taken for the second list's
    // count.
    PutI32(bytes, 40, 8);
    PutUnits(bytes, 44 + 26 * 7, u"abcdefghijklm");

    ConfigDbContents read = Previous();
    ASSERT_TRUE(ParseExact(bytes, read));
    // Unlike the account field, which ends at 12 units, a list name keeps all 13. "previous" is
    // gone: a list that is read replaces the old one.
    EXPECT_EQ(read.history, (std::vector<std::u16string>{u"abc", u"zed1", u"abcdefghijklm"}));
    EXPECT_EQ(read.secondHistory, (std::vector<std::u16string>{u"second"}));
}

// A file cut at any length: the fields wholly inside it are read, the field it
// cuts and all after it keep their previous values.
TEST(ConfigDbCorrupt, AFileCutAnywhereKeepsTheFieldsFromTheCutOn) {
    const ConfigDbContents file = Sample();
    const std::vector<uint8_t> bytes = ConfigDb::SerializePlain(file);
    const std::vector<Field> fields = Fields();
    const std::vector<size_t> ends = FieldEnds();
    // Ties the hand-written sizes to the real layout; if they drift apart, the expectations below
    // mean nothing.
    ASSERT_EQ(ends.back(), bytes.size());
    // Runs from the empty file to the uncut one; the uncut length alone may report success.
    for (size_t cut = 0; cut <= bytes.size(); ++cut) {
        ConfigDbContents read = Previous();
        const ConfigDbContents before = read;
        bool whole = ParseExact(std::vector<uint8_t>(bytes.begin(), bytes.begin() + cut), read);
        EXPECT_EQ(whole, cut == bytes.size()) << cut;
        for (size_t f = 0; f < fields.size(); ++f) {
            // At a cut of 100, options (end 40) and history (end 70) come from the file. The
            // second history ends at 126, so it keeps its old value although its first name lies
            // wholly inside the cut.
            const ConfigDbContents& expected = ends[f] <= cut ? file : before;
            EXPECT_TRUE(fields[f].same(read, expected)) << fields[f].name << " cut at " << cut;
        }
    }
}

TEST(ConfigDbCorrupt, ACountTheFileCannotHoldStopsReadingThere) {
    const ConfigDbContents file = Sample();
    const std::vector<uint8_t> bytes = ConfigDb::SerializePlain(file);
    const std::vector<Field> fields = Fields();
    const ConfigDbContents before = Previous();
    // (offset of the count, value, index of the first field left alone)
    struct Case {
        size_t offset;
        uint32_t count;
        // Position in Fields(): 1 is the history itself, 2 the second history, so the list with
        // the forged count is already left alone.
        size_t firstKept;
    } cases[] = {
        {40, 0x80000000u, 1}, {40, 0x7FFFFFFFu, 1}, {40, 0xFFFFFFFFu, 1},
        {40, 9, 1}, // the 222 bytes after the count hold 8 names, not 9
        {70, 0x80000000u, 2}, {70, 0xFFFFFFFEu, 2}, {70, 8, 2}, // the 192 bytes after it hold 7
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> forged = bytes;
        // Huge counts test the size arithmetic: 0x80000000 * 26 is 0 in 32 bits, so a bound
        // computed that way would accept it. As signed numbers, the counts with the top bit set
        // are negative.
        PutI32(forged, c.offset, c.count);
        ConfigDbContents read = before;
        EXPECT_FALSE(ParseExact(forged, read)) << c.offset << ": " << c.count;
        for (size_t f = 0; f < fields.size(); ++f) {
            // Fields in front of the forged count stay read; the failure does not undo them.
            if (f < c.firstKept)
                EXPECT_TRUE(fields[f].same(read, file)) << fields[f].name << " " << c.count;
            else
                EXPECT_TRUE(fields[f].same(read, before)) << fields[f].name << " " << c.count;
        }
    }
}

TEST(ConfigDbCorrupt, RandomBytesStayInsideTheFileAndGiveSaneFields) {
    // With a fixed seed, mt19937 gives the same files on every run, so a failure can be repeated.
    std::mt19937 random(20240917);
    for (int round = 0; round < 3000; ++round) {
        std::vector<uint8_t> bytes(random() % 700);
        for (uint8_t& b : bytes)
            b = static_cast<uint8_t>(random());
        // Every third file gets small counts, so the later fields are reached too.
        if (round % 3 == 0 && bytes.size() >= 48) {
            PutI32(bytes, 40, random() % 4);
            // Finds the second count behind the names just announced: with three names it stands
            // at 44 + 78 = 122.
            size_t second = 44 + 26 * static_cast<size_t>(I32At(bytes, 40));
            // The file may end before that point, and PutI32 would then throw.
            if (second + 4 <= bytes.size())
                PutI32(bytes, second, random() % 4);
        }
        ConfigDbContents read = Previous();
        // The result is ignored because noise may parse or not; what counts is the state left
        // behind.
        ParseExact(bytes, read);
        size_t names = read.history.size() + read.secondHistory.size();
        // If the history was not replaced, its old name never came from the file and the bound
        // would mean nothing. If the second list alone kept its one old name, the bound still
        // holds: the n stored names need 44 + 26 * n bytes, more than 26 * (n + 1).
        if (read.history != Previous().history) {
            EXPECT_LE(26 * names, bytes.size());
        }
        for (const auto* list : {&read.history, &read.secondHistory})
            for (const std::u16string& name : *list)
                EXPECT_TRUE(name == u"previous" || name == u"earlier" ||
                            (name.size() >= 3 && name.size() <= 13));
        // Holds for both outcomes: a stored size below 1 is replaced by its default, and an unread
        // one keeps its positive value.
        EXPECT_GE(read.options.nWidth, 1);
        EXPECT_GE(read.options.nHeight, 1);
        // The last unit of each fixed text must be zero whatever the noise held, so that later
        // readers of these arrays find an end.
        EXPECT_EQ(read.options.szPass[6], 0);
        EXPECT_EQ(read.account[12], 0);
        EXPECT_EQ(read.passwordDigest[32], 0);
        EXPECT_EQ(read.lineName[15], 0);
        EXPECT_LE(read.lineIndex, 255);
    }
}

TEST(OptionPass, HoldsAtMostSixUnitsAndAZero) {
    struct Case {
        std::u16string given;
        std::u16string kept;
    } cases[] = {
        {u"", u""},
        {u"abc", u"abc"},
        {u"abcdef", u"abcdef"},
        {u"abcdefg", u"abcdef"},
        {u"\u4e00\u4e8c\u4e09\u56db\u4e94\u516d\u4e03\u516b", u"\u4e00\u4e8c\u4e09\u56db\u4e94\u516d"},
        {std::u16string(u"ab\0cd", 5), u"ab"},
    };
    for (const Case& c : cases) {
        OptionBlock block;
        SetOptionPass(block, u"zzzzzz"); // what was there before goes entirely
        SetOptionPass(block, c.given);
        EXPECT_EQ(GetOptionPass(block), c.kept);
        // All units behind the text must be zero, not just the first: after "zzzzzz", setting "ab"
        // has to clear units 2 to 6. The text given with a zero inside ends there, and its "cd"
        // must not remain.
        for (size_t k = c.kept.size(); k < 7; ++k)
            EXPECT_EQ(block.szPass[k], 0) << k;
    }
}

} // namespace
