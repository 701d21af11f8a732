/*
 * Exercises CTQScriptFile, which runs Lua chunks or lists of chunk names and reads the results
 * back as C++ values. The usual path is Load or Open, then either a one-step getter for a global,
 * or Findglobal and Findfield, which push a value that later calls read and Freefield or
 * Freeglobal pops. Those calls share one Lua stack, so the tests watch GetTop as closely as the
 * values. Getters must answer their default when a value is missing, unsuitable or fails to
 * compute. The list tests also cover where a named chunk is looked for: in the given packages
 * first, then on disk.
 */
#include <gtest/gtest.h>

#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>

#include <cstring>
#include <string>

#include "ChunkWriter.h"
#include "PackageWriter.h"
#include "platform/Os.h"
#include "platform/Text.h"
#include "support/TempDir.h"
#include "tessel/foundation/TQColor.h"
#include "tessel/foundation/TQRect.h"
#include "tessel/foundation/TQSize.h"
#include "tessel/foundation/TQVector.h"
#include "tessel/resources/TQPackageList.h"
#include "tessel/resources/TQScriptFile.h"

namespace {

// Globals of different kinds for the getters. The raw literal leaves the escapes of wide to Lua,
// which turns the decimal codes into the four GBK bytes of 大厅; rect holds left, top, width and
// height, not four edges.
const char kData[] = R"(
five = function() return 5 end
no = false
zero = 0
yes = true
big = 4294967295
neg = -3.75
huge = 1e300
text = "hello"
numtext = "12"
wide = "\180\243\204\252"
rect = "10,20,30,40"
red = "255,255,0,0"
vec = "3.5,-2"
size = "640,480"
empty = ""
failing = function() error("boom") end
tbl = { a = 1, b = "x", flag = false, r = "1,2,3,4", list = { 10, 20, "30", "1,2" }, fn = function() return 9 end }
)";

class ScriptFile : public ::testing::Test {
protected:
    void SetUp() override {
        platform::SetCodePage(platform::kCodePageGBK);
        platform::SetProgramDirectory(dir.Path());
    }
    void TearDown() override { platform::SetProgramDirectory(""); }

    void LoadData() { ASSERT_TRUE(script.Load("data", kData, sizeof kData - 1, SCRIPTFILE_CHUNK)); }

    testsupport::TempDir dir;
    CTQScriptFile script;
};

TEST_F(ScriptFile, GlobalScalarsFollowTheirTypesAndDefaults) {
    LoadData();
    int top = script.GetTop();
    EXPECT_EQ(script.Getglobalint("five", 0), 5) << "a function is called for its value";
    // -3.75 is cut toward zero, not rounded.
    EXPECT_EQ(script.Getglobalint("neg", 0), -3);
    EXPECT_EQ(script.Getglobalint("numtext", 0), 12) << "numeric text counts as a number";
    EXPECT_EQ(script.Getglobalint("text", 7), 7);
    EXPECT_EQ(script.Getglobalint("missing", 7), 7);
    // The function raises an error, which is caught and turned into the default.
    EXPECT_EQ(script.Getglobalint("failing", 7), 7);
    EXPECT_EQ(script.Getglobalint("huge", 7), 0) << "out of range converts, defined";
    EXPECT_EQ(script.GetglobalUint("big", 0), 0xFFFFFFFFu);
    // 4294967295 does not fit an int; its low 32 bits are all ones, which read as -1.
    EXPECT_EQ(script.Getglobalint("big", 0), -1);
    EXPECT_FLOAT_EQ(script.Getglobalfloat("neg", 0), -3.75f);

    EXPECT_FALSE(script.Getglobalbool("no", true)) << "false whatever the default";
    EXPECT_TRUE(script.Getglobalbool("zero", true)) << "a number is no boolean: the default";
    EXPECT_FALSE(script.Getglobalbool("zero", false));
    EXPECT_TRUE(script.Getglobalbool("yes", false));

    EXPECT_EQ(script.Getglobalchar("text", "d"), "hello");
    EXPECT_EQ(script.Getglobalchar("zero", "d"), "0") << "numbers read as text";
    EXPECT_EQ(script.Getglobalchar("tbl", "d"), "d");
    EXPECT_EQ(script.Getglobalchar("missing", nullptr), "");
    EXPECT_EQ(script.Getglobalwchar("wide", u""), u"大厅");
    EXPECT_EQ(script.Getglobalwchar("missing", u"默认"), u"默认");
    EXPECT_EQ(script.GetTop(), top) << "getters leave the stack as they found it";
}

TEST_F(ScriptFile, StructuredGlobalsParseTheirText) {
    LoadData();
    CTQRect rect;
    ASSERT_TRUE(script.GetglobalRect("rect", rect));
    // The last two numbers are sizes: right is 10 + 30 = 40 and bottom is 20 + 40 = 60.
    EXPECT_EQ(rect, CTQRect(10, 20, 40, 60));
    CTQColor color;
    ASSERT_TRUE(script.GetglobalColor("red", color));
    EXPECT_EQ(color.GetHWColor(), 0xFFFF0000u);
    CTQVector vec;
    ASSERT_TRUE(script.GetglobalVector("vec", vec));
    EXPECT_EQ(vec, CTQVector(3.5f, -2.0f));
    CTQSize size;
    ASSERT_TRUE(script.GetglobalSize("size", size));
    EXPECT_EQ(size, CTQSize(640, 480));

    CTQRect untouched(1, 2, 3, 4);
    EXPECT_FALSE(script.GetglobalRect("empty", untouched));
    EXPECT_FALSE(script.GetglobalRect("missing", untouched));
    EXPECT_EQ(untouched, CTQRect(1, 2, 3, 4));
}

TEST(ScriptParsers, CommaSeparatedForms) {
    // Each rect starts as -1 in all four fields, so pieces the text lacks stay visible as -1. In
    // "1,,2,3,4" the pieces are 1, 2, 3 and 4, which gives right 1 + 3 = 4 and bottom 2 + 4 = 6.
    struct RectCase {
        const char* text;
        CTQRect expected;
    } rects[] = {
        {"10,20,30,40", CTQRect(10, 20, 40, 60)},
        {" 1.5 , 2.5,3,4", CTQRect(1.5f, 2.5f, 4.5f, 6.5f)},
        {"1,,2,3,4", CTQRect(1, 2, 4, 6)}, // empty pieces are skipped
        {"5,6", CTQRect(5, 6, -1, -1)},    // missing pieces leave the output
        {"", CTQRect(-1, -1, -1, -1)},
        {"abc,2", CTQRect(0, 2, -1, -1)},
    };
    for (const auto& c : rects) {
        CTQRect r(-1, -1, -1, -1);
        CTQScriptFile::GetRect(c.text, r);
        EXPECT_EQ(r, c.expected) << c.text;
    }
    // Unlike a rect, a colour is replaced whole: the nonzero start value must vanish even for an
    // empty text. 511 is 0x1FF, of which the low 8 bits, 0xFF, remain.
    struct ColorCase {
        const char* text;
        unsigned expected;
    } colors[] = {
        {"255,255,0,0", 0xFFFF0000u},
        {"128,1,2,3", 0x80010203u},
        {"255", 0xFF000000u}, // missing pieces count as 0
        {"", 0x00000000u},
        {"511,0,0,0", 0xFF000000u}, // alpha is taken as 8 bits
    };
    for (const auto& c : colors) {
        CTQColor color(0x12345678u);
        CTQScriptFile::GetColor(c.text, color);
        EXPECT_EQ(color.GetHWColor(), c.expected) << c.text;
    }
    CTQRect unchanged(1, 2, 3, 4);
    CTQScriptFile::GetRect(nullptr, unchanged);
    EXPECT_EQ(unchanged, CTQRect(1, 2, 3, 4));
}

TEST(ScriptParsers, DoNotDisturbACallersTokenizer) {
    // The parsers once shared the C library's tokenizer; a caller in the middle
    // of its own tokenizing must not notice them.
    char text[] = "a;b;c";
    // strtok keeps its place in hidden state of the C library, here just before "b;c". Had the
    // parsers used strtok too, the next call with nullptr would go on in their text.
    char* first = std::strtok(text, ";");
    CTQRect rect;
    CTQScriptFile::GetRect("1,2,3,4", rect);
    CTQColor color;
    CTQScriptFile::GetColor("1,2,3,4", color);
    char* second = std::strtok(nullptr, ";");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_STREQ(second, "b");
    // strtok would write a zero byte over the comma and leave "7", so finding the text whole shows
    // that the parser only reads it.
    const char constant[] = "7,8";
    CTQVector vec;
    CTQScriptFile::GetVector(constant, vec);
    EXPECT_STREQ(constant, "7,8") << "the text is not modified";
}

TEST_F(ScriptFile, FieldsArraysAndValuesOfTables) {
    LoadData();
    int base = script.GetTop();
    // Pushes tbl, which stays on top while the Getfield calls read from it; they take off whatever
    // they pushed, so the height is base + 1 afterwards.
    ASSERT_TRUE(script.Findglobal("tbl"));
    EXPECT_EQ(script.Getfieldint("a", 0), 1);
    EXPECT_EQ(script.Getfieldint("fn", 0), 9);
    EXPECT_EQ(script.Getfieldchar("b", ""), "x");
    EXPECT_FALSE(script.Getfieldbool("flag", true));
    EXPECT_EQ(script.Getfieldint("missing", 4), 4);
    CTQRect r;
    EXPECT_TRUE(script.GetfieldRect("r", r));
    EXPECT_EQ(r, CTQRect(1, 2, 4, 6));
    EXPECT_EQ(script.GetTop(), base + 1);

    ASSERT_TRUE(script.Findfield("list"));
    EXPECT_EQ(script.GetArrayCount(), 4);
    int value = 0;
    EXPECT_FALSE(script.GetArrayint(9, value)) << "no element: nothing pushed";
    EXPECT_EQ(script.GetTop(), base + 2);
    std::string text;
    // Element 4 is "1,2", not a number: only the element is popped.
    bool flag = false;
    EXPECT_FALSE(script.GetArraybool(4, flag));
    EXPECT_EQ(script.GetTop(), base + 2);
    // A successful read pops the element and the table beneath it.
    EXPECT_TRUE(script.GetArrayint(2, value));
    EXPECT_EQ(value, 20);
    EXPECT_EQ(script.GetTop(), base + 1);

    // The successful read above dropped list, so it has to be found again before each further
    // read.
    ASSERT_TRUE(script.Findfield("list"));
    CTQVector v;
    EXPECT_TRUE(script.GetArrayVector(4, v));
    EXPECT_EQ(v, CTQVector(1, 2));
    ASSERT_TRUE(script.Findfield("list"));
    EXPECT_TRUE(script.GetArraychar(3, text));
    EXPECT_EQ(text, "30");
    script.Freefield(); // tbl
    EXPECT_EQ(script.GetTop(), base);
}

// Indexing a number or a function raises a Lua error, and outside a protected call that ends the
// process. These calls must answer false, the default or 0 instead, and leave the value on the
// stack.
TEST_F(ScriptFile, FieldOperationsOnAnythingButATable) {
    LoadData();
    int base = script.GetTop();
    // Nil on top: false and the stack unchanged.
    lua_pushnil(script.GetLua());
    EXPECT_FALSE(script.Findfield("a"));
    EXPECT_EQ(script.GetTop(), base + 1);
    script.SetTop(base);

    // A number, a string, a function: nothing found, nothing ends.
    for (const char* global : {"zero", "text", "five"}) {
        ASSERT_TRUE(script.Findglobal(global));
        EXPECT_FALSE(script.Findfield("a")) << global;
        EXPECT_EQ(script.Getfieldint("a", 3), 3) << global;
        EXPECT_FALSE(script.GetfieldFirst("a")) << global;
        EXPECT_EQ(script.GetArrayCount(), 0) << global;
        EXPECT_FALSE(script.GetArrayItem(1)) << global;
        EXPECT_EQ(script.GetTop(), base + 1) << global;
        script.Freeglobal();
    }
    // An empty stack.
    script.SetTop(0);
    EXPECT_FALSE(script.Findfield("a"));
    int value = 0;
    EXPECT_FALSE(script.GetValueint(value));
    script.Freefield();
    EXPECT_EQ(script.GetTop(), 0);
}

TEST_F(ScriptFile, AFailingIndexMetamethodCannotEndTheProgram) {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    // Both metatables turn a missing name into an error, one for t and one for the globals. Raised
    // in an unprotected lookup, it would reach Lua's panic handler and end the process.
    ASSERT_EQ(luaL_dostring(L,
                            "t = setmetatable({ x = 1 }, { __index = function() error('no such field') end })"
                            "setmetatable(_G, { __index = function(_, k) error('undefined ' .. k) end })"),
              0);
    script.Attach(L);
    EXPECT_EQ(script.Getglobalint("missing", 5), 5);
    ASSERT_TRUE(script.Findglobal("t"));
    // x is stored in t itself, so __index is not asked; y is absent and runs it, and the error
    // becomes the default 8.
    EXPECT_EQ(script.Getfieldint("x", 0), 1);
    EXPECT_EQ(script.Getfieldint("y", 8), 8);
    EXPECT_EQ(script.GetTop(), 1);
}

TEST_F(ScriptFile, ValuesOnTopAndIteration) {
    LoadData();
    lua_State* L = script.GetLua();
    int base = script.GetTop();
    ASSERT_TRUE(script.Findglobal("five"));
    int value = 0;
    // Calls the function on top and puts its result in the same slot, so the height stays base + 1
    // and a later read finds a plain number.
    EXPECT_TRUE(script.GetValueint(value));
    EXPECT_EQ(value, 5);
    EXPECT_TRUE(lua_isnumber(L, -1)) << "the function was replaced by its result";
    EXPECT_EQ(script.GetTop(), base + 1);
    script.Freeglobal();

    ASSERT_TRUE(script.Findglobal("failing"));
    std::string text = "kept";
    EXPECT_FALSE(script.GetValuechar(text)) << "a failing function is no value, not its error message";
    EXPECT_EQ(text, "kept");
    script.Freeglobal();

    // Iteration visits every key once and pops the table at the end.
    ASSERT_TRUE(script.GetglobalFirst("tbl"));
    // GetglobalFirst already stands on the first entry, so counting starts at 1; tbl has six keys:
    // a, b, flag, r, list and fn.
    int steps = 1;
    while (script.GetglobalNext())
        ++steps;
    EXPECT_EQ(steps, 6);
    EXPECT_EQ(script.GetTop(), base);
    EXPECT_FALSE(script.GetglobalFirst("zero"));
    EXPECT_FALSE(script.GetglobalFirst("missing"));
    EXPECT_EQ(script.GetTop(), base);

    ASSERT_TRUE(script.Findglobal("tbl"));
    // The walk lies above tbl, so when it ends only list goes and tbl stays, at base + 1.
    ASSERT_TRUE(script.GetfieldFirst("list"));
    steps = 1;
    while (script.GetfieldNext())
        ++steps;
    EXPECT_EQ(steps, 4);
    EXPECT_EQ(script.GetTop(), base + 1);
}

TEST_F(ScriptFile, NoStateAnswersDefaults) {
    // Nothing is loaded, so script has no lua_State, and the static loaders below are handed null;
    // these calls must notice that before they use Lua.
    EXPECT_TRUE(script.IsNull());
    EXPECT_EQ(script.Getglobalint("x", 3), 3);
    EXPECT_EQ(script.Getfieldchar("x", "d"), "d");
    EXPECT_FALSE(script.IsNil(1));
    EXPECT_FALSE(script.IsTable(-1));
    EXPECT_FALSE(script.Findglobal("x"));
    EXPECT_FALSE(script.GetglobalNext());
    EXPECT_EQ(script.GetTop(), 0);
    EXPECT_FALSE(script.Create(nullptr));
    EXPECT_FALSE(CTQScriptFile::LoadBuffer(nullptr, "x", "x=1", 3));
    EXPECT_FALSE(CTQScriptFile::LoadFile(nullptr, "x"));
    EXPECT_FALSE(CTQScriptFile::LoadListBuffer(nullptr, "x", 1));
    EXPECT_EQ(script.GetTypeName(), u"CTQScriptFile");
}

TEST_F(ScriptFile, AttachDetachAndEnvironmentVariables) {
    // Set before there is a state: the object keeps the variables, and they turn up as globals in
    // the states it loads later.
    script.AddEnvVar("LANG", "zh");
    script.AddEnvVar("LANG", "cn"); // replaced
    script.AddEnvVar(nullptr, "x");
    script.AddEnvVar("NOVALUE", nullptr);
    const char chunk[] = "seen = LANG; novalue = NOVALUE == nil";
    ASSERT_TRUE(script.Load("env", chunk, sizeof chunk - 1, SCRIPTFILE_CHUNK));
    EXPECT_EQ(script.Getglobalchar("seen", ""), "cn");
    EXPECT_TRUE(script.Getglobalbool("novalue", false));
    // Variables survive reloading; a reload starts from a fresh state.
    const char other[] = "again = LANG";
    ASSERT_TRUE(script.Load("env2", other, sizeof other - 1, SCRIPTFILE_CHUNK));
    EXPECT_EQ(script.Getglobalchar("again", ""), "cn");
    // seen was set by the first chunk; its absence shows that the old state is gone.
    EXPECT_EQ(script.Getglobalchar("seen", "gone"), "gone");

    lua_State* mine = luaL_newstate();
    ASSERT_TRUE(script.Create(mine));
    script.Attach(mine);
    EXPECT_EQ(script.GetLua(), mine);
    // mine is a state the object did not make itself, yet the variables have been put there too.
    EXPECT_EQ(script.Getglobalchar("LANG", ""), "cn");
    // Detach gives the state back without closing it, which leaves that to the caller.
    EXPECT_EQ(script.Detach(), mine);
    EXPECT_TRUE(script.IsNull());
    lua_pushinteger(mine, 1); // still open
    lua_close(mine);
}

TEST_F(ScriptFile, LoadReportsChunkFailures) {
    const char bad[] = "x = = 1";
    EXPECT_FALSE(script.Load("bad", bad, sizeof bad - 1, SCRIPTFILE_CHUNK));
    const char throws[] = "before = 1; error('stop'); after = 2";
    // Load answers false for an error while running too, yet keeps the state: before was set ahead
    // of the error, while after was never reached and reads as its default 0.
    EXPECT_FALSE(script.Load("throws", throws, sizeof throws - 1, SCRIPTFILE_CHUNK));
    EXPECT_EQ(script.Getglobalint("before", 0), 1);
    EXPECT_EQ(script.Getglobalint("after", 0), 0);
    // The original platform's 32-bit compiled chunks load like any other.
    std::string chunk32 = chunkwriter::Write(chunkwriter::SampleProgram(), 4);
    ASSERT_TRUE(script.Load("compiled", chunk32.data(), unsigned(chunk32.size()), SCRIPTFILE_CHUNK));
    EXPECT_EQ(script.Getglobalchar("name", ""), "hello");
}

TEST_F(ScriptFile, OpenFindsFilesByTheSystemsNames) {
    dir.Write("Skin/Frame.lua", "WND_TOP = '1,2,3,4'");
    dir.Write("Skin/Broken.lua", "ok = 1; error('late')");
    dir.Write("Skin/Syntax.lua", "= =");
    // Written as Skin/Frame.lua: letter case and the backslash must not matter, even where the
    // disk minds them.
    EXPECT_TRUE(script.Open(u"skin\\frame.LUA", SCRIPTFILE_CHUNK));
    CTQRect r;
    EXPECT_TRUE(script.GetglobalRect("WND_TOP", r));

    // A chunk that fails while running still opened: what it set is readable.
    EXPECT_TRUE(script.Open(u"Skin\\Broken.lua", SCRIPTFILE_CHUNK));
    // This differs from Load, which answers false for the same kind of failure.
    EXPECT_EQ(script.Getglobalint("ok", 0), 1);
    // A file that is missing or no chunk did not open.
    EXPECT_FALSE(script.Open(u"Skin\\Missing.lua", SCRIPTFILE_CHUNK));
    EXPECT_FALSE(script.Open(u"Skin\\Syntax.lua", SCRIPTFILE_CHUNK));
    EXPECT_FALSE(script.Open(u"", SCRIPTFILE_CHUNK));
    EXPECT_FALSE(script.Open(nullptr, SCRIPTFILE_CHUNK));
}

TEST_F(ScriptFile, OpenRunsAListFileFromTheProgramDirectory) {
    dir.Write("Data/one.lua", "one = 1");
    // Needs one from the first chunk, so 2 is reached only when both run in list order in the same
    // state.
    dir.Write("Data/two.lua", "two = one + 1");
    dir.Write("Data/list.ll", "data\\one.lua\r\n\r\nDATA\\TWO.LUA");
    EXPECT_TRUE(script.Open(u"data\\list.ll", SCRIPTFILE_LIST));
    EXPECT_EQ(script.Getglobalint("two", 0), 2);
    EXPECT_EQ(script.GetTop(), 0);
    EXPECT_FALSE(script.Open(u"data\\nolist.ll", SCRIPTFILE_LIST));
}

TEST_F(ScriptFile, ListLinesOfMoreThan259BytesAreSkipped) {
    // Names of 259 and 260 bytes, each naming a chunk on disk.
    auto name = [](size_t length) {
        // The fixed parts take 5 + 200 + 1 = 206 bytes, so the last piece has 53 or 54. Splitting
        // the name keeps each part under the usual 255-byte limit for a file name.
        return "Long\\" + std::string(200, 'a') + "\\" + std::string(length - 206, 'b');
    };
    auto disk = [](std::string n) {
        for (char& c : n)
            if (c == '\\')
                c = '/';
        return n;
    };
    dir.Write(disk(name(259)), "fits = true");
    dir.Write(disk(name(260)), "overlong = true");
    std::string list = name(259) + "\r\n" + name(260) + "\r\n";
    dir.Write("long.ll", list);

    ASSERT_TRUE(script.Load("list", list.data(), unsigned(list.size()), SCRIPTFILE_LIST));
    EXPECT_TRUE(script.Getglobalbool("fits", false));
    EXPECT_FALSE(script.Getglobalbool("overlong", false));

    ASSERT_TRUE(script.Open(u"long.ll", SCRIPTFILE_LIST));
    EXPECT_TRUE(script.Getglobalbool("fits", false));
    EXPECT_FALSE(script.Getglobalbool("overlong", false));
}

TEST_F(ScriptFile, ListsNameSourcesAndLoadTheirCompiledChunks) {
    // The packages hold a.luac; b.luac is only on disk.
    CTQPackageWriter writer;
    std::string error;
    // The package's a.luac appends while the one on disk assigns, so the final text tells which
    // was run. Both are plain source text in spite of the .luac ending.
    ASSERT_TRUE(writer.AddData("Script\\a.luac", "order = (order or '') .. 'a'", error));
    ASSERT_TRUE(writer.AddData("Script\\c.luac", chunkwriter::Write(chunkwriter::SampleProgram(), 4), error));
    ASSERT_TRUE(writer.Write(dir.Path() + "script.tqp", error)) << error;
    dir.Write("Script/b.luac", "order = order .. 'b'");
    dir.Write("Script/a.luac", "order = 'from disk'");
    CTQPackageList packages;
    ASSERT_TRUE(packages.PacketOpen(u"script.tqp"));

    lua_State* L = luaL_newstate();
    struct Case {
        const char* what;
        std::string list;
        const char* order;
    } cases[] = {
        {"CR LF", "Script\\a.lua\r\nScript\\b.lua", "ab"},
        {"CR only", "Script\\a.lua\rScript\\b.lua\r", "ab"},
        {"LF only", "Script\\a.lua\nScript\\b.lua\n", "ab"},
        {"compiled names stay", "Script\\a.luac\r\nScript\\b.luac", "ab"},
        {"too long a line is skipped", "Script\\a.lua\r\n" + std::string(260, 'y') + "\r\nScript\\b.lua",
         "ab"},
        {"a missing chunk is skipped", "Script\\a.lua\r\nScript\\none.lua\r\nScript\\b.lua", "ab"},
    };
    for (const auto& c : cases) {
        // One state serves all the cases, so order is cleared first; a.luac then starts from ''
        // and gives "a", and b.luac makes it "ab".
        lua_pushnil(L);
        lua_setglobal(L, "order");
        // The list may name a.lua, but a.luac is what gets loaded. Lines skipped as too long or
        // missing do not make the result false.
        EXPECT_TRUE(CTQScriptFile::LoadListBuffer(L, c.list.data(), unsigned(c.list.size()), packages))
            << c.what;
        lua_getglobal(L, "order");
        EXPECT_STREQ(lua_tostring(L, -1), c.order) << c.what;
        lua_settop(L, 0);
    }
    // 32-bit compiled chunks from a package.
    const char compiled[] = "Script\\c.lua";
    EXPECT_TRUE(CTQScriptFile::LoadListBuffer(L, compiled, sizeof compiled - 1, packages));
    lua_getglobal(L, "name");
    EXPECT_STREQ(lua_tostring(L, -1), "hello");
    lua_settop(L, 0);

    // Without the engine's packages every name comes from the disk.
    const char fromDisk[] = "Script\\a.lua";
    EXPECT_TRUE(CTQScriptFile::LoadListBuffer(L, fromDisk, sizeof fromDisk - 1));
    lua_getglobal(L, "order");
    EXPECT_STREQ(lua_tostring(L, -1), "from disk");
    // A list of no bytes counts as a failure, although skipped lines do not.
    EXPECT_FALSE(CTQScriptFile::LoadListBuffer(L, "", 0));
    lua_close(L);

    // Through a script file: a list buffer in mode 2.
    const char list[] = "Script\\a.lua";
    ASSERT_TRUE(script.Load("list", list, sizeof list - 1, SCRIPTFILE_LIST));
    EXPECT_EQ(script.Getglobalchar("order", ""), "from disk");
}

} // namespace
