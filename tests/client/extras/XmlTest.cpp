#include <gtest/gtest.h>

#include <lua.hpp>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "extras/TQXml.h"
#include "platform/Text.h"

namespace {

// Writes the table at `index` with its keys in a fixed order (numbers, then
// strings), strings quoted: {a="1",b={[1]="x"}}.
std::string Dump(lua_State* L, int index) {
    index = index < 0 ? lua_gettop(L) + index + 1 : index;
    if (lua_type(L, index) == LUA_TSTRING) {
        size_t size = 0;
        const char* text = lua_tolstring(L, index, &size);
        return "\"" + std::string(text, size) + "\"";
    }
    if (lua_type(L, index) != LUA_TTABLE)
        return std::string("<") + lua_typename(L, lua_type(L, index)) + ">";
    std::vector<std::pair<std::string, std::string>> entries;
    lua_pushnil(L);
    while (lua_next(L, index) != 0) {
        std::string key;
        if (lua_type(L, -2) == LUA_TNUMBER) {
            char buffer[32];
            snprintf(buffer, sizeof buffer, "[%012.0f]", lua_tonumber(L, -2) + 1e11);
            key = buffer;
        } else {
            key = "~" + std::string(lua_tostring(L, -2));
        }
        entries.emplace_back(key, Dump(L, -1));
        lua_pop(L, 1);
    }
    std::sort(entries.begin(), entries.end());
    std::string out = "{";
    for (auto& [key, value] : entries) {
        if (out.size() > 1)
            out += ",";
        if (key[0] == '~') {
            out += key.substr(1);
        } else {
            // Back to the plain number.
            char buffer[32];
            snprintf(buffer, sizeof buffer, "[%.0f]", std::stod(key.substr(1)) - 1e11);
            out += buffer;
        }
        out += "=" + value;
    }
    return out + "}";
}

class XmlTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_codePage = platform::GetCodePage();
        L = luaL_newstate();
        luaL_openlibs(L);
        RegisterXmlLuaApi(L);
    }
    void TearDown() override {
        lua_close(L);
        platform::SetCodePage(m_codePage);
    }

    // Calls TQXml.XML2LuaTable with the given text and dumps the one result.
    std::string Convert(const std::string& xml) {
        lua_getglobal(L, "TQXml");
        lua_getfield(L, -1, "XML2LuaTable");
        lua_pushlstring(L, xml.data(), xml.size());
        EXPECT_EQ(lua_pcall(L, 1, 1, 0), 0);
        std::string out = Dump(L, -1);
        lua_pop(L, 2);
        return out;
    }

    // Runs a Lua snippet and answers the global `result` as text.
    std::string RunLua(const char* source) {
        EXPECT_EQ(luaL_dostring(L, source), 0) << lua_tostring(L, -1);
        lua_getglobal(L, "result");
        const char* text = lua_tostring(L, -1);
        std::string out = text != nullptr ? text : "<nil>";
        lua_pop(L, 1);
        return out;
    }

    lua_State* L = nullptr;
    unsigned m_codePage = 0;
};

struct Case {
    const char* xml;
    const char* table;
};

TEST_F(XmlTest, DocumentsMapToNestedTables) {
    const Case cases[] = {
        {"<r><a>1</a><b>x</b></r>", R"({a="1",b="x"})"},
        {"<r><v i='1'>x</v><v i='2'>y</v></r>", R"({[1]="x",[2]="y"})"},
        {"<r><v>x</v><v>y</v></r>", R"({v="y"})"},
        {"<r><a/></r>", R"({a=""})"},
        {"<r><a><b>1</b></a></r>", R"({a={b="1"}})"},
        {"<r><a>t<b>1</b></a></r>", R"({a="t"})"},
        {"<r/>", "{}"},
        {"<r></r>", "{}"},
        // The document element's name and attributes do not appear.
        {"<root i='5' x='y'><a>1</a></root>", R"({a="1"})"},
        // Attributes without "i": the element's name is the key.
        {"<r><a x='1'>v</a></r>", R"({a="v"})"},
        // "i" is read as the C library reads integers.
        {"<r><a i=' -7x'>v</a><b i='abc'>w</b><c i='99999999999'>z</c></r>",
         R"({[-7]="v",[0]="w",[2147483647]="z"})"},
        // Nodes other than elements take their DOM names; their own value is
        // the text of their first child, which they have none of.
        {"<r><!--note--><a>1</a></r>", R"({#comment="",a="1"})"},
        {"<r><a><b>1</b>tail</a></r>", R"({a={#text="",b="1"}})"},
        {"<r><a><?go now?></a></r>", R"({a={go=""}})"},
        {"<r><a><b>1</b><![CDATA[c]]></a></r>", R"({a={#cdata-section="",b="1"}})"},
        // A CDATA section as first child is the element's text.
        {"<r><a><![CDATA[<x>&]]></a></r>", R"({a="<x>&"})"},
        // Whitespace-only text is not kept; other text is, as written.
        {"<r>\n  <a> </a>\n  <b> x y </b>\n</r>", R"({a="",b=" x y "})"},
        {"<r><a>&lt;&amp;&#65;&quot;</a><b>1\r\n2</b></r>", "{a=\"<&A\"\",b=\"1\n2\"}"},
        // Declaration, comments and instructions around the document element.
        {"<?xml version='1.0' encoding='gb2312'?>\n<!--c--><r><a>1</a></r><?pi?>", R"({a="1"})"},
        {"<r><a i='1'><b>1</b></a><a i='1'><c>2</c></a></r>", R"({[1]={c="2"}})"},
        {"<r><a><b><c><d>deep</d></c></b><e/></a></r>", R"({a={b={c={d="deep"}},e=""}})"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Convert(c.xml), c.table) << c.xml;
}

TEST_F(XmlTest, BadDocumentsComeBackUnchangedWithTheTraceLineTwice) {
    const char* cases[] = {
        "<r>",
        "",
        "plain text",
        "<r></s>",
        "<a/><b/>",
        "text<r/>",
        "<r/>text",
        "<!--only a comment-->",
        "<r a='1' a='2'/>x",
        "<r><a>1</a>",
    };
    for (const char* xml : cases) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(Convert(xml), "\"" + std::string(xml) + "\"") << xml;
        std::string trace = testing::internal::GetCapturedStderr();
        std::string line = "有异常的XML:" + std::string(xml) + "！\n";
        EXPECT_EQ(trace, line + line) << xml;
    }
}

TEST_F(XmlTest, TheTextComesFromTheFirstArgumentAndFailuresAnswerTheLast) {
    EXPECT_EQ(RunLua("local t = TQXml.XML2LuaTable('<r><a>1</a></r>', 'ignored') result = t.a"), "1");
    testing::internal::CaptureStderr();
    EXPECT_EQ(RunLua("result = TQXml.XML2LuaTable('<r>', 'last')"), "last");
    // With method syntax the first argument is the table itself: no document.
    EXPECT_EQ(RunLua("result = TQXml:XML2LuaTable('<r><a>1</a></r>')"), "<r><a>1</a></r>");
    // A number goes back as the number it was, not turned into text.
    EXPECT_EQ(RunLua("result = type(TQXml.XML2LuaTable(5))"), "number");
    EXPECT_EQ(RunLua("result = select('#', TQXml.XML2LuaTable())"), "0");
    EXPECT_EQ(RunLua("result = type(TQXml.XML2LuaTable({}))"), "table");
    testing::internal::GetCapturedStderr();
}

TEST_F(XmlTest, TheStackIsBackToTheCallAfterSuccessAndFailure) {
    lua_pushstring(L, "below");
    for (const char* xml : {"<r><a><b>1</b></a></r>", "<r>"}) {
        testing::internal::CaptureStderr();
        lua_getglobal(L, "TQXml");
        lua_getfield(L, -1, "XML2LuaTable");
        lua_pushstring(L, xml);
        lua_pushstring(L, "second");
        ASSERT_EQ(lua_pcall(L, 2, LUA_MULTRET, 0), 0);
        testing::internal::GetCapturedStderr();
        // One result above "below" and the TQXml table.
        EXPECT_EQ(lua_gettop(L), 3) << xml;
        lua_settop(L, 1);
    }
    EXPECT_STREQ(lua_tostring(L, 1), "below");
}

// Nested elements e1..eN around the text "v".
std::string Nested(int depth) {
    std::string xml;
    for (int i = 1; i <= depth; ++i)
        xml += "<e" + std::to_string(i) + ">";
    xml += "v";
    for (int i = depth; i >= 1; --i)
        xml += "</e" + std::to_string(i) + ">";
    return xml;
}

TEST_F(XmlTest, DocumentsNestUpTo128Elements) {
    std::string table = Convert(Nested(kMaxXmlDepth));
    // Entered tables down to e127, which holds e128 = "v".
    EXPECT_EQ(std::count(table.begin(), table.end(), '{'), kMaxXmlDepth - 1);
    EXPECT_NE(table.find("e128=\"v\""), std::string::npos);

    // The same depth with every level holding a comment first, so that each
    // of the 128 elements is entered as a table.
    std::string commented;
    for (int i = 1; i <= kMaxXmlDepth; ++i)
        commented += "<e><!--c-->";
    for (int i = 1; i <= kMaxXmlDepth; ++i)
        commented += "</e>";
    table = Convert(commented);
    EXPECT_EQ(std::count(table.begin(), table.end(), '{'), kMaxXmlDepth);
}

TEST_F(XmlTest, DeeperDocumentsFailAsBadDocuments) {
    // 129 levels, also when the deepest element sits under text and would
    // never be entered, and far deeper than any stack.
    std::string underText = Nested(kMaxXmlDepth - 1);
    underText.insert(underText.find('v'), "t<x><y/></x>");
    for (const std::string& xml : {Nested(kMaxXmlDepth + 1), underText, Nested(100000)}) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(Convert(xml), "\"" + xml + "\"");
        std::string trace = testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::count(trace.begin(), trace.end(), '\n'), 2);
    }
}

TEST_F(XmlTest, TextTravelsInTheProcessCodePage) {
    ASSERT_TRUE(platform::SetCodePage(platform::kCodePageGBK));
    // <r><名 i='3'>值</名><名称>中文</名称></r> in GBK.
    const std::string ming = "\xC3\xFB", zhi = "\xD6\xB5", mingcheng = "\xC3\xFB\xB3\xC6",
                      zhongwen = "\xD6\xD0\xCE\xC4";
    EXPECT_EQ(Convert("<r><" + ming + " i='3'>" + zhi + "</" + ming + "><" + mingcheng + ">" + zhongwen +
                      "</" + mingcheng + "></r>"),
              "{[3]=\"" + zhi + "\"," + mingcheng + "=\"" + zhongwen + "\"}");

    ASSERT_TRUE(platform::SetCodePage(platform::kCodePageUTF8));
    EXPECT_EQ(Convert("<r><名>值</名></r>"), R"({名="值"})");

    // The trace line is written as UTF-8 whatever the code page.
    ASSERT_TRUE(platform::SetCodePage(platform::kCodePageGBK));
    testing::internal::CaptureStderr();
    Convert("<" + ming + ">");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "有异常的XML:<名>！\n有异常的XML:<名>！\n");
}

TEST_F(XmlTest, LongTraceLinesAreCutTo4096Units) {
    std::string xml = "<r>" + std::string(10000, 'x');
    testing::internal::CaptureStderr();
    Convert(xml);
    std::string trace = testing::internal::GetCapturedStderr();
    size_t first = trace.find('\n');
    ASSERT_NE(first, std::string::npos);
    // "有异常的XML:" is 8 units of 3, 1, 1, 1... bytes: count units, not bytes.
    std::u16string line = platform::Utf8ToWide(trace.substr(0, first + 1));
    EXPECT_EQ(line.size(), 4096u);
    EXPECT_EQ(line.back(), u'\n');
    EXPECT_EQ(trace.substr(first + 1), trace.substr(0, first + 1));
}

} // namespace
