#include "host/HallOverlay.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <lua.hpp>

#include "net/WBNet.h"
#include "platform/Text.h"
#include "tessel/core/ITQEngine.h"
#include "tessel/foundation/TQColor.h"
#include "tessel/foundation/TQLogManager.h"
#include "tessel/gui/IGUIEnvironment.h"
#include "tessel/gui/IGUIFont.h"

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

// Lines of the text, each cut to what fits the window's width.
std::vector<std::u16string> SplitLines(const std::u16string& text, size_t maxLines) {
    constexpr size_t kMaxColumns = 150;
    std::vector<std::u16string> lines;
    size_t start = 0;
    while (start <= text.size() && lines.size() < maxLines) {
        size_t end = text.find(u'\n', start);
        std::u16string line =
            text.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start);
        for (char16_t& c : line)
            if (c == u'\t')
                c = u' ';
        if (line.size() > kMaxColumns)
            line = line.substr(0, kMaxColumns) + u"…";
        lines.push_back(std::move(line));
        if (end == std::u16string::npos)
            break;
        start = end + 1;
    }
    return lines;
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

void CHallOverlay::Draw(ITQEngine* engine, const std::vector<std::u16string>& figures,
                        const std::u16string& error) {
    if (engine == nullptr || (figures.empty() && error.empty()))
        return;
    IGUIEnvironment* gui = engine->GetGUIEnvironment();
    IGUIFont* font = gui != nullptr ? gui->GetFont(u"DEFAULT_EFONT_1") : nullptr;
    if (font == nullptr)
        return;
    constexpr float kLine = 15.0f;
    constexpr float kLeft = 8.0f;
    std::vector<std::u16string> errorLines;
    if (!error.empty())
        errorLines = SplitLines(error, 24);
    CTQColor previous = font->GetColor();
    float top = 6.0f;
    // One block of lines in a colour, on a dark box, below the last.
    auto block = [&](const std::vector<std::u16string>& lines, unsigned colour) {
        if (lines.empty())
            return;
        float width = 0.0f;
        for (const std::u16string& line : lines)
            width = std::max(width, font->GetTextExtent(line.c_str()).width);
        engine->RenderFillRect(kLeft - 4, top - 2, kLeft + width + 4, top + kLine * lines.size() + 2,
                               0xC0000000u, 0.0f);
        font->SetColor(CTQColor(colour));
        for (const std::u16string& line : lines) {
            font->Draw(kLeft, top, line.c_str(), 0.0f);
            top += kLine;
        }
        top += 8.0f;
    };
    block(figures, 0xFFFFFFFFu);
    block(errorLines, 0xFFFF6060u);
    font->SetColor(previous);
}
