/*
 * Checks a reader of Lua resource scripts that loads source or compiled chunks, reads fields of
 * global tables, walks their entries and parses rectangle texts. The reader works on the Lua
 * stack: opening a global or a field leaves its value on top, the getters read from the table on
 * top, and Pop takes it off again. Many tests therefore compare the stack height before and after
 * a call. A chunk has to be loaded first, because without a state every lookup fails.
 */
#include <gtest/gtest.h>

#include <lua.hpp>

#include <cstring>
#include <map>
#include <string>

#include "extras/ResScript.h"
#include "tessel/foundation/TQRect.h"

namespace {

// Success does not mean that the script ran to its end: tests below also pass through here with a
// chunk that stops at an error and with one that does not compile.
void Load(CResScript& script, const std::string& source) {
    ASSERT_TRUE(script.LoadChunk(source.data(), source.size()));
}

int Top(const CResScript& script) {
    return lua_gettop(script.GetLua());
}

const char* kSkin = R"(
LOGIN_LOGIN_BTN = { Rect = "10,20,30,40", TexWidth = 64, Btn_Hover = "2", Btn_Pushed = 2.9,
                    TexFile = "login\\btn.bmp", Name = false }
EMPTY = {}
NUMBER = 5
)";

TEST(ResScriptTest, ReadsFieldsOfGlobalTables) {
    CResScript script;
    Load(script, kSkin);
    ASSERT_TRUE(script.OpenGlobalTable("LOGIN_LOGIN_BTN"));
    int top = Top(script);
    EXPECT_EQ(script.GetIntField("TexWidth", -1), 64);
    EXPECT_EQ(script.GetIntField("Btn_Hover", -1), 2); // numeric text counts
    // The fraction is cut off, not rounded: 2.9 reads as 2.
    EXPECT_EQ(script.GetIntField("Btn_Pushed", -1), 2);
    EXPECT_EQ(script.GetIntField("Btn_Disable", -1), -1);
    EXPECT_EQ(script.GetIntField("TexFile", -1), -1);
    EXPECT_EQ(script.GetIntField("Name", -1), -1);
    EXPECT_EQ(script.GetStringField("TexFile", ""), "login\\btn.bmp");
    EXPECT_EQ(script.GetStringField("TexWidth", ""), "64");
    EXPECT_EQ(script.GetStringField("Missing", "dflt"), "dflt");
    EXPECT_EQ(script.GetStringField("Name", nullptr), "");
    EXPECT_EQ(Top(script), top);

    // OpenField also opens values that are not tables, here a text, and each success needs its own
    // Pop.
    EXPECT_TRUE(script.OpenField("Rect"));
    EXPECT_STREQ(lua_tostring(script.GetLua(), -1), "10,20,30,40");
    script.Pop();
    // A failed OpenField pushes nothing, so the Pop after it removes the table opened at the
    // start.
    EXPECT_FALSE(script.OpenField("Missing"));
    EXPECT_EQ(Top(script), top);
    script.Pop();
    EXPECT_EQ(Top(script), top - 1);

    EXPECT_FALSE(script.OpenGlobalTable("NOT_THERE"));
    EXPECT_EQ(Top(script), top - 1);
}

TEST(ResScriptTest, FieldsOfAnythingButATableAreAbsent) {
    CResScript script;
    Load(script, kSkin);
    // Opening succeeds although the global is the number 5, so a true result does not prove that a
    // table is on top.
    ASSERT_TRUE(script.OpenGlobalTable("NUMBER"));
    int top = Top(script);
    EXPECT_FALSE(script.OpenField("x"));
    EXPECT_EQ(script.GetIntField("x", 7), 7);
    EXPECT_EQ(Top(script), top);
    script.Pop();
    script.Pop(); // on an empty stack: nothing
    EXPECT_EQ(Top(script), 0);
    EXPECT_FALSE(script.OpenField("x"));
}

TEST(ResScriptTest, WithoutAStateEverythingFails) {
    CResScript script;
    EXPECT_EQ(script.GetLua(), nullptr);
    EXPECT_FALSE(script.OpenGlobalTable("A"));
    EXPECT_FALSE(script.OpenField("A"));
    EXPECT_EQ(script.GetIntField("A", 3), 3);
    EXPECT_FALSE(script.FirstEntry("A"));
    EXPECT_FALSE(script.NextEntry());
    // There is no result to check; the call only has to return.
    script.Pop();
}

TEST(ResScriptTest, WalksTheEntriesOfAGlobalTable) {
    CResScript script;
    Load(script, R"(
Login_Server = {
  { EnName = "DX", Count = 2, Address1 = "10.0.0.1:9000", Address2 = "10.0.0.2:9000" },
  { EnName = "WT", Count = 1, Address1 = "10.0.1.1:9000" },
  extra = { EnName = "X", Count = 0 },
}
Empty = {}
)");
    // A map makes the comparison independent of the order of the walk, which Lua does not promise.
    std::map<std::string, int> seen;
    int top = Top(script);
    for (bool more = script.FirstEntry("Login_Server"); more; more = script.NextEntry()) {
        // During a walk three values lie on the stack, as lua_next needs the table and the key
        // below the entry. The loop body must leave this height unchanged, and the end of the walk
        // removes all three.
        EXPECT_EQ(Top(script), top + 3);
        seen[script.GetStringField("EnName", "")] = script.GetIntField("Count", -1);
        EXPECT_EQ(Top(script), top + 3);
    }
    EXPECT_EQ(Top(script), top);
    EXPECT_EQ(seen, (std::map<std::string, int>{{"DX", 2}, {"WT", 1}, {"X", 0}}));

    EXPECT_FALSE(script.FirstEntry("Empty"));
    EXPECT_FALSE(script.FirstEntry("Missing"));
    EXPECT_FALSE(script.NextEntry()); // no walk going on
    EXPECT_EQ(Top(script), top);
}

TEST(ResScriptTest, TheStateHasNoLibrariesAndKeepsGlobalsSetBeforeAnError) {
    CResScript script;
    // With no libraries `os` is nil, so HAS_STRING becomes false and the os.execute line raises an
    // error. BEFORE is set by then, while AFTER is never reached.
    Load(script, R"(
BEFORE = { Count = 1 }
HAS_STRING = string ~= nil or os ~= nil or io ~= nil or print ~= nil or require ~= nil
os.execute("true")
AFTER = { Count = 2 }
)");
    ASSERT_TRUE(script.OpenGlobalTable("BEFORE"));
    EXPECT_EQ(script.GetIntField("Count", 0), 1);
    script.Pop();
    lua_getglobal(script.GetLua(), "HAS_STRING");
    EXPECT_FALSE(lua_toboolean(script.GetLua(), -1));
    script.Pop();
    EXPECT_FALSE(script.OpenGlobalTable("AFTER"));

    // A chunk that does not even load leaves a clean, empty state.
    Load(script, "this is not Lua");
    ASSERT_NE(script.GetLua(), nullptr);
    EXPECT_EQ(Top(script), 0);
    EXPECT_FALSE(script.OpenGlobalTable("BEFORE")); // a new state each time
}

// lua_dump hands over the compiled chunk in pieces, so each is appended. Returning 0 tells it to
// go on.
int Collect(lua_State*, const void* data, size_t size, void* out) {
    static_cast<std::string*>(out)->append(static_cast<const char*>(data), size);
    return 0;
}

TEST(ResScriptTest, LoadsCompiledChunksAndKeepsTheirResults) {
    lua_State* L = luaL_newstate();
    // This only compiles the chunk and leaves the function on the stack, where lua_dump expects
    // it.
    ASSERT_EQ(luaL_loadstring(L, "SKIN = { TexWidth = 12 } return 1, 2"), 0);
    std::string compiled;
    lua_dump(L, Collect, &compiled);
    lua_close(L);

    CResScript script;
    Load(script, compiled);
    // The two values returned by the chunk stay on the stack after loading.
    EXPECT_EQ(Top(script), 2);
    ASSERT_TRUE(script.OpenGlobalTable("SKIN"));
    EXPECT_EQ(script.GetIntField("TexWidth", 0), 12);
}

struct RectCase {
    const char* text;
    bool parsed;
    float left, top, right, bottom;
    const char* rest; // null: none
};

TEST(ResScriptTest, ParseRectReadsPositionAndSize) {
    // The last two numbers are a size, so 10,20,30,40 gives the right edge 10 + 30 = 40 and the
    // bottom 20 + 40 = 60. Empty pieces are skipped, words count as 0, and the rest is the fifth
    // piece alone, up to its comma.
    const RectCase cases[] = {
        {"10,20,30,40", true, 10, 20, 40, 60, nullptr},
        {"10,20,30,40,tex.bmp,more", true, 10, 20, 40, 60, "tex.bmp"},
        {"-5, 2.5,10,1e1,", true, -5, 2.5f, 5, 12.5f, nullptr},
        {",,1,,2,3,4", true, 1, 2, 4, 6, nullptr},
        {"a,b,3,4", true, 0, 0, 3, 4, nullptr},
        {"1,2,3", false, 0, 0, 0, 0, nullptr},
        {"", false, 0, 0, 0, 0, nullptr},
    };
    for (const RectCase& c : cases) {
        // ParseRect takes a writable text, so each case gets its own copy instead of the literal.
        std::string text = c.text;
        // The -1 values show whether a text with fewer than four numbers left the rectangle
        // untouched.
        CTQRect rect(-1, -1, -1, -1);
        char* rest = CResScript::ParseRect(text.data(), rect);
        if (c.rest == nullptr)
            EXPECT_EQ(rest, nullptr) << c.text;
        else
            EXPECT_STREQ(rest, c.rest) << c.text;
        if (c.parsed) {
            EXPECT_EQ(rect.x1, c.left) << c.text;
            EXPECT_EQ(rect.y1, c.top) << c.text;
            EXPECT_EQ(rect.x2, c.right) << c.text;
            EXPECT_EQ(rect.y2, c.bottom) << c.text;
        } else {
            EXPECT_EQ(rect.x1, -1) << c.text;
            EXPECT_EQ(rect.y2, -1) << c.text;
        }
    }
    CTQRect rect;
    EXPECT_EQ(CResScript::ParseRect(nullptr, rect), nullptr);
}

} // namespace
