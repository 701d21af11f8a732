#pragma once

#include <cstdint>
#include <string>

struct lua_State;

// Where the hall script's errors go: the engine's log (its debug window,
// standard error and "log.txt"). An error is written in full once; the same
// error again (a callback failing every frame) is only counted, and the count
// is written when another error comes, once a second (Flush) and before the
// script's state closes.
class CScriptErrorLog {
public:
    void Report(const std::u16string& text);
    // Writes the count of repeats not written yet.
    void Flush();
    // The last error since Forget, for the screen; empty when none.
    const std::u16string& Last() const { return m_last; }
    void Forget();

    // A message handler for lua_pcall: the error value (as text) followed by a
    // traceback of the script's frames, each with its chunk and line.
    static int Traceback(lua_State* L);

private:
    void Write(const std::u16string& text);

    std::u16string m_last;
    unsigned m_repeats = 0;
};
