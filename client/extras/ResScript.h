#pragma once

#include <cstddef>
#include <string>

struct lua_State;
class CTQRect;

// Reader of resource description scripts: Lua chunks in the resource packages
// (the login skins, "server.luac") that only define global tables of settings.
// Each script runs in a bare Lua state of its own, without the standard
// libraries, so it can build tables and assign globals and nothing else.
//
// The reader is a small stack machine over that state: OpenGlobalTable and
// OpenField push a table, the Get functions read fields of the table on top,
// Pop closes what was opened, FirstEntry/NextEntry walk a global table.
class CResScript {
public:
    CResScript() = default;
    virtual ~CResScript();
    CResScript(const CResScript&) = delete;
    CResScript& operator=(const CResScript&) = delete;

    // Replaces the state by a new bare one and runs the chunk (source text or
    // compiled, named "res") in it; the chunk's results stay on the stack. A
    // chunk that cannot be loaded or fails while running is not reported: the
    // globals it defined before the error remain, and readers fall back to
    // their defaults for the rest. False only when no state can be created.
    bool LoadChunk(const char* data, size_t size);

    // Pushes the global `name`; true when it is not nil (it stays on the
    // stack), otherwise nothing stays pushed.
    bool OpenGlobalTable(const char* name);
    // Pushes field `name` of the table on top; true when it is not nil (it
    // stays), otherwise nothing stays pushed. False also without a state, a
    // name, or a table on top.
    bool OpenField(const char* name);
    // Field `name` of the table on top as an integer (numbers and numeric text,
    // cut toward zero and limited to the range of int); `def` when the field is
    // absent or not numeric. The stack is left as it was.
    int GetIntField(const char* name, int def);
    // Field `name` of the table on top as text (strings and numbers); `def`
    // (or empty for null) otherwise. The stack is left as it was.
    std::string GetStringField(const char* name, const char* def);
    // Pops one slot, closing what OpenGlobalTable or OpenField opened. Nothing
    // on an empty stack.
    void Pop();

    // Starts a walk over the global table `name`: true with the table, the
    // first key and its value pushed; false with the stack as it was when the
    // global is not a table or is empty.
    bool FirstEntry(const char* name);
    // Pops the current value and moves on: true with the next key and value
    // pushed; false at the end, with the table popped as well.
    bool NextEntry();

    // Reads "x,y,w,h" (decimal numbers) into `rect` as left x, top y, right
    // x + w, bottom y + h. The text is cut into tokens in place at "," (runs of
    // commas separate like one), with no tokenizer state shared beyond the
    // call. Returns the token after the fourth number, itself cut at its comma,
    // or null when there is none. With fewer than four numbers, null and
    // `rect` unchanged.
    static char* ParseRect(char* text, CTQRect& rect);

    // The state, null until a chunk is loaded.
    lua_State* GetLua() const { return m_L; }

private:
    void Close();

    lua_State* m_L = nullptr;
};
