#include "host/FrameFigures.h"

#include <cstdarg>
#include <cstdio>
#include <lua.hpp>

#include "net/WBNet.h"
#include "platform/Text.h"
#include "tessel/foundation/TQLogManager.h"

namespace {

std::u16string Text(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::u16string Text(const char* format, ...) {
    char buffer[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return platform::Utf8ToWide(buffer);
}

double Mebibytes(uint64_t bytes) {
    return static_cast<double>(bytes) / (1024.0 * 1024.0);
}

std::u16string ConnectionLine() {
    struct Named {
        const char* name;
        CWBNetConnection* connection;
    };
    const Named connections[] = {{"hall", CWBClientNet::Existing()},
                                 {"game", CWBGameNet::Existing()},
                                 {"picture", CWBPicNet::Existing()}};
    std::u16string line = u"bytes in/out:";
    bool any = false;
    for (const Named& c : connections) {
        if (c.connection == nullptr || !c.connection->HasSocket())
            continue;
        line += Text(" %s %llu/%llu", c.name, static_cast<unsigned long long>(c.connection->BytesIn()),
                     static_cast<unsigned long long>(c.connection->BytesOut()));
        any = true;
    }
    return any ? line : line + u" no connection";
}

} // namespace

void CFrameFigures::SetOn(bool on) {
    m_on = on;
    m_started = false;
    m_lines.clear();
}

void CFrameFigures::OnFrame(double frameMs, const TQEngineFigures& engine, lua_State* L,
                            Clock::time_point now) {
    if (!m_on)
        return;
    if (!m_started) {
        // The first second begins with the first frame, not after it.
        m_started = true;
        m_start = now - std::chrono::duration_cast<Clock::duration>(
                            std::chrono::duration<double, std::milli>(frameMs));
        m_sumMs = m_worstMs = 0.0;
        m_frames = 0;
    }
    m_sumMs += frameMs;
    m_worstMs = frameMs > m_worstMs ? frameMs : m_worstMs;
    ++m_frames;
    // The first frame shows figures at once; the summary follows each second.
    if (m_lines.empty() || now - m_start >= std::chrono::seconds(1)) {
        double seconds = std::chrono::duration<double>(now - m_start).count();
        Summarise(engine, L);
        // Frames per second: those of the last second, or of the time so far.
        m_lines[0] = Text("frame %.2f ms (worst %.2f ms), %.0f fps", m_sumMs / m_frames, m_worstMs,
                          seconds >= 1.0 ? m_frames / seconds : static_cast<double>(m_frames));
        if (now - m_start >= std::chrono::seconds(1)) {
            std::u16string all;
            for (const std::u16string& line : m_lines)
                all += (all.empty() ? u"figures: " : u" | ") + line;
            // Not an error, so past the log manager to its default log.
            if (CTQLogManager* log = CTQLogManager::GetSingletonPtr(); log != nullptr && log->GetDefaultLog())
                log->GetDefaultLog()->LogMessage(all.c_str(), LML_NORMAL);
            m_start = now;
            m_sumMs = m_worstMs = 0.0;
            m_frames = 0;
        }
    }
}

void CFrameFigures::Summarise(const TQEngineFigures& engine, lua_State* L) {
    int luaKb = L != nullptr ? lua_gc(L, LUA_GCCOUNT, 0) : 0;
    m_lines = {
        u"",
        Text("draw calls %u, state changes %u, primitives %u", engine.drawCalls, engine.stateChanges,
             engine.primitives),
        Text("textures %u (%.1f MB), atlas pages %d (%.1f MB)", engine.textures,
             Mebibytes(engine.textureBytes), engine.atlasPages, Mebibytes(engine.atlasBytes)),
        Text("Lua heap %d KB, GUI elements %llu, scene nodes %llu, sounds %llu", luaKb,
             static_cast<unsigned long long>(engine.guiElements),
             static_cast<unsigned long long>(engine.sceneNodes),
             static_cast<unsigned long long>(engine.sounds)),
        ConnectionLine(),
    };
}
