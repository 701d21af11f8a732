#include "host/ScriptErrorLog.h"

#include <lua.hpp>

#include "platform/Text.h"
#include "tessel/foundation/TQLogManager.h"

namespace {

// Frames shown at most: a runaway recursion must not write thousands of lines.
constexpr int kMaxFrames = 16;

} // namespace

void CScriptErrorLog::Write(const std::u16string& text) {
    if (CTQLogManager* log = CTQLogManager::GetSingletonPtr())
        log->LogMessage(text, LML_ERROR);
}

void CScriptErrorLog::Report(const std::u16string& text) {
    if (text == m_last && !m_last.empty()) {
        ++m_repeats;
        return;
    }
    Flush();
    m_last = text;
    Write(text);
}

void CScriptErrorLog::Flush() {
    if (m_repeats == 0)
        return;
    std::u16string line = u"the Lua error above came " + platform::Utf8ToWide(std::to_string(m_repeats)) +
                          (m_repeats == 1 ? u" more time" : u" more times");
    m_repeats = 0;
    Write(line);
}

void CScriptErrorLog::Forget() {
    Flush();
    m_last.clear();
}

int CScriptErrorLog::Traceback(lua_State* L) {
    std::string text;
    if (const char* message = lua_tostring(L, 1))
        text = message;
    else
        text = std::string("(an error value of type ") + luaL_typename(L, 1) + ")";
    text += "\nstack traceback:";
    lua_Debug frame;
    int level = 1; // above this handler
    for (; level <= kMaxFrames && lua_getstack(L, level, &frame) != 0; ++level) {
        if (lua_getinfo(L, "Snl", &frame) == 0)
            break;
        text += "\n\t";
        text += frame.short_src;
        if (frame.currentline > 0)
            text += ":" + std::to_string(frame.currentline);
        if (frame.name != nullptr)
            text += std::string(": in function '") + frame.name + "'";
        else if (*frame.what == 'm')
            text += ": in the main chunk";
        else if (*frame.what == 'C')
            text += ": in a C function";
        else
            text += ": in a function defined at line " + std::to_string(frame.linedefined);
    }
    if (lua_getstack(L, level, &frame) != 0)
        text += "\n\t...";
    lua_pushlstring(L, text.data(), text.size());
    return 1;
}
