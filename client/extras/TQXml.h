#pragma once

struct lua_State;

// The script table TQXml. Its one function, XML2LuaTable(text), turns an XML
// document into nested Lua tables:
//
// - every child node of an element becomes one entry of that element's table,
//   in document order; a later entry with the same key replaces an earlier one;
// - the key is the integer value of the child's attribute "i" when the child
//   has that attribute, otherwise the child's node name: the element name,
//   "#text" for text, "#cdata-section" for CDATA sections, "#comment" for
//   comments and the target for processing instructions;
// - the value is a table built the same way from the child's children when its
//   first child is anything but text, the text of that first child when it is
//   text (a CDATA section counts as text), and "" when there is no child;
// - the result holds the entries of the document element's children; the
//   document element's own name and attributes do not appear.
//
// Whitespace-only text is dropped, as the DOM does when it does not preserve
// whitespace; other text is kept as written (entities replaced, line ends
// normalised to "\n"). Lua strings are narrow text in the process code page in
// both directions.
//
// The text is taken from the first argument, so the function is called with
// dot syntax. A text that is not a well-formed document with one document
// element, or that nests elements more than kMaxXmlDepth deep, is returned
// as it came: the call answers its last argument and writes the trace line
// "有异常的XML:<text>！" to the debug output.
constexpr int kMaxXmlDepth = 128;

// Creates the global table "TQXml" with "XML2LuaTable".
void RegisterXmlLuaApi(lua_State* L);
