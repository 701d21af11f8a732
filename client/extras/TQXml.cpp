#include "extras/TQXml.h"

#include <array>
#include <climits>
#include <cstdarg>
#include <mutex>
#include <string>
#include <string_view>

#include <lua.hpp>
#include <pugixml.hpp>

#include "platform/Os.h"
#include "platform/Text.h"
#include "tessel/core/LuaHost.h"

namespace {

constexpr size_t kTraceUnits = 4096;
constexpr const char16_t* kBadXml = u"有异常的XML:%s！";

// Comments and processing instructions are nodes of the document like any
// other and become entries; whitespace-only text is not kept (the DOM default
// of not preserving whitespace), and the XML declaration is not a node.
// pugixml drops text outside the document element unless it parses a
// fragment; as a fragment that text stays in the tree, where the check for a
// single document element finds and refuses it.
constexpr unsigned kParseFlags =
    pugi::parse_default | pugi::parse_comments | pugi::parse_pi | pugi::parse_fragment;

// A trace line on the debug output. Lines are bounded, end with a line feed,
// and are written under one process-wide lock so that lines from several
// threads never interleave.
void TraceLine(const char16_t* format, ...) {
    static std::mutex lock;
    va_list args;
    va_start(args, format);
    platform::WString line = platform::FormatWideV(format, args, kTraceUnits);
    va_end(args);
    // A cut can leave the first half of a surrogate pair, which has no UTF-8 form.
    if (!line.empty() && line.back() >= 0xD800 && line.back() <= 0xDBFF)
        line.pop_back();
    line += u'\n';
    std::lock_guard<std::mutex> guard(lock);
    platform::DebugOutput(platform::WStringView(line));
}

// The string-to-integer reading of attribute values: leading white space, an
// optional sign, decimal digits up to the first other character; 0 when there
// are none; out-of-range values stop at the limits of int.
int ParseInteger(const char* text) {
    const char* p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    long long value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative)
        return static_cast<int>(-value);
    return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

bool IsAscii(std::string_view text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

// Text nodes decide whether an element's value is text or a table. A CDATA
// section is text as well (the DOM's CDATA section is a kind of text node);
// otherwise its content would be lost behind an empty "#cdata-section" entry.
bool IsText(pugi::xml_node node) {
    return node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata;
}

// One conversion: the parsed document and the explicit stack of the walk.
//
// The walk runs inside a protected Lua call, so a Lua error (out of memory)
// unwinds only that call. Its frame therefore holds nothing that needs a
// destructor: the document, the stack and the conversion buffer live here,
// in the caller's frame.
class XmlWalk {
public:
    // Parses the script's text (process code page). pugixml reads UTF-8, so the
    // text goes through UTF-16 first. False for anything but a well-formed
    // document with one document element within the depth limit.
    bool Load(std::string_view ansi) {
        m_wide = platform::AnsiToWide(ansi);
        if (m_wide.empty())
            return false; // empty, or not valid in the code page
        std::string utf8 = platform::WideToUtf8(m_wide);
        if (!m_document.load_buffer(utf8.data(), utf8.size(), kParseFlags, pugi::encoding_utf8))
            return false;
        return IsSingleDocument() && IsWithinDepth();
    }

    const char16_t* WideText() const { return m_wide.c_str(); }

    // Builds the table of the document element's children and leaves it on the
    // stack. Never recurses: each level of the stack holds the next child of one
    // element whose children are being entered; the Lua stack holds that
    // element's table, under it the key for it in its parent, and so on down to
    // the root table.
    void Build(lua_State* L) {
        if (!lua_checkstack(L, 2 * kMaxXmlDepth + 8))
            luaL_error(L, "XML: Lua stack exhausted");
        lua_newtable(L);
        int depth = 1;
        m_levels[0] = m_document.document_element().first_child();
        while (depth > 0) {
            pugi::xml_node node = m_levels[depth - 1];
            if (!node) {
                // Level done: the finished table goes into its parent under the
                // key pushed before it was entered.
                if (--depth > 0)
                    lua_settable(L, -3);
                continue;
            }
            m_levels[depth - 1] = node.next_sibling();
            PushKey(L, node);
            pugi::xml_node first = node.first_child();
            if (first && !IsText(first)) {
                if (depth == kMaxXmlDepth)
                    luaL_error(L, "XML: nested too deep");
                lua_newtable(L);
                m_levels[depth++] = first;
            } else {
                PushText(L, first ? first.value() : "");
                lua_settable(L, -3);
            }
        }
    }

private:
    // Outside the document element only comments, processing instructions and
    // white space may stand; there is exactly one document element.
    bool IsSingleDocument() const {
        int elements = 0;
        for (pugi::xml_node node : m_document.children()) {
            if (node.type() == pugi::node_element)
                ++elements;
            else if (IsText(node))
                return false;
        }
        return elements == 1;
    }

    // No element deeper than the walk's stack allows (the document element is
    // depth 1). Walks the tree by its links, without a stack.
    bool IsWithinDepth() const {
        pugi::xml_node node = m_document.document_element();
        int depth = 1;
        for (;;) {
            if (node.type() == pugi::node_element && depth > kMaxXmlDepth)
                return false;
            if (pugi::xml_node child = node.first_child()) {
                node = child;
                ++depth;
                continue;
            }
            while (!node.next_sibling()) {
                node = node.parent();
                if (--depth == 0)
                    return true;
            }
            node = node.next_sibling();
        }
    }

    void PushKey(lua_State* L, pugi::xml_node node) {
        if (node.first_attribute()) {
            if (pugi::xml_attribute index = node.attribute("i")) {
                lua_pushinteger(L, ParseInteger(index.value()));
                return;
            }
        }
        switch (node.type()) {
        case pugi::node_pcdata:
            lua_pushliteral(L, "#text");
            return;
        case pugi::node_cdata:
            lua_pushliteral(L, "#cdata-section");
            return;
        case pugi::node_comment:
            lua_pushliteral(L, "#comment");
            return;
        default:
            PushText(L, node.name());
            return;
        }
    }

    // Pushes UTF-8 text of the document as narrow text of the process code page.
    void PushText(lua_State* L, const char* utf8) {
        if (!ToAnsi(utf8))
            luaL_error(L, "XML: out of memory");
        lua_pushlstring(L, m_scratch.data(), m_scratch.size());
    }

    bool ToAnsi(std::string_view utf8) noexcept {
        try {
            if (IsAscii(utf8))
                m_scratch.assign(utf8);
            else
                m_scratch = platform::WideToAnsi(platform::Utf8ToWide(utf8));
            return true;
        } catch (...) {
            return false;
        }
    }

    pugi::xml_document m_document;
    platform::WString m_wide;
    std::string m_scratch;
    std::array<pugi::xml_node, kMaxXmlDepth> m_levels{};
};

int BuildTables(lua_State* L) {
    static_cast<XmlWalk*>(lua_touserdata(L, 1))->Build(L);
    return 1;
}

// Parses and converts; true with the root table on the stack.
bool Convert(lua_State* L, const char* text, size_t size) noexcept {
    try {
        XmlWalk walk;
        if (!walk.Load(std::string_view(text != nullptr ? text : "", text != nullptr ? size : 0))) {
            // Reported once where loading fails and once more by the failure path.
            TraceLine(kBadXml, walk.WideText());
            TraceLine(kBadXml, walk.WideText());
            return false;
        }
        lua_pushlightuserdata(L, &walk);
        if (lua_pcall(L, 1, 1, 0) != 0) {
            TraceLine(kBadXml, walk.WideText());
            return false;
        }
        return true;
    } catch (...) {
        return false;
    }
}

int XML2LuaTable(lua_State* L) {
    const int top = lua_gettop(L);
    if (!lua_checkstack(L, 4))
        return top > 0 ? 1 : 0;
    // The text is the first argument. A number is read through a copy, so that
    // the argument itself goes back unchanged when the text is no document.
    const char* text = nullptr;
    size_t size = 0;
    if (lua_type(L, 1) == LUA_TSTRING) {
        text = lua_tolstring(L, 1, &size);
    } else if (lua_type(L, 1) == LUA_TNUMBER) {
        lua_pushvalue(L, 1);
        text = lua_tolstring(L, -1, &size);
    }
    // Pushed before anything of ours lives in this frame: a memory error raised
    // here unwinds nothing that needs cleaning up.
    lua_pushcfunction(L, BuildTables);
    if (Convert(L, text, size))
        return 1;
    lua_settop(L, top);
    return top > 0 ? 1 : 0;
}

} // namespace

void RegisterXmlLuaApi(lua_State* L) {
    lua_newtable(L);
    tessel::lua::PushHostFunction(L, XML2LuaTable);
    lua_setfield(L, -2, "XML2LuaTable");
    lua_setglobal(L, "TQXml");
}
