#include <atomic>
#include <cerrno>

#include "tessel/foundation/TQLogger.h"

#include "platform/Os.h"
#include "platform/Path.h"
#include "platform/Text.h"

namespace tessel {
namespace {
std::atomic<LogWindowSink> g_logWindowSink{nullptr};
} // namespace

void SetLogWindowSink(LogWindowSink sink) { g_logWindowSink = sink; }
} // namespace tessel

namespace {

const char16_t* LevelTag(LogMessageLevel level) {
    switch (level) {
    case LML_NORMAL:
        return u"[NORMAL]";
    case LML_WARNING:
        return u"[WARRING]";
    case LML_ERROR:
        return u"[ERROR]";
    }
    return u"";
}

std::u16string Decimal(int value) { return platform::Utf8ToWide(std::to_string(value)); }

} // namespace

CTQLogger::CTQLogger(const char16_t* name, bool debugOutput, bool fileOutput)
    : m_name(name != nullptr ? name : u""), m_debugOutput(debugOutput), m_fileOutput(fileOutput) {
    if (m_fileOutput)
        OpenFile(true);
}

CTQLogger::~CTQLogger() {
    if (m_file != nullptr)
        std::fclose(m_file);
}

void CTQLogger::OpenFile(bool truncate) {
    if (m_file != nullptr || m_name.empty())
        return;
    std::string path = platform::ResolvePathForWrite(platform::WStringView(m_name),
                                                     truncate ? platform::WriteIntent::Replace
                                                              : platform::WriteIntent::Update);
    m_file = std::fopen(path.c_str(), truncate ? "wb" : "ab");
    if (m_file == nullptr)
        platform::LogWriteFailure(path, errno);
}

// Numbers are not padded: 9:05:07 with LML_ERROR and the text disk yields 9:5:7[ERROR]disk and a
// newline. Null text leaves just the time and tag.
std::u16string CTQLogger::FormatLine(int hour, int minute, int second, const char16_t* text,
                                     LogMessageLevel level) {
    std::u16string line = Decimal(hour) + u":" + Decimal(minute) + u":" + Decimal(second);
    line += LevelTag(level);
    if (text != nullptr)
        line += text;
    line += u'\n';
    return line;
}

void CTQLogger::LogMessage(const char16_t* text, LogMessageLevel level) {
    platform::LocalTime now = platform::LocalTimeOfDay();
    std::u16string line = FormatLine(now.hour, now.minute, now.second, text, level);
    {
        std::lock_guard<std::mutex> lock(m_lock);
        std::string utf8 = platform::WideToUtf8(line);
        if (m_debugOutput)
            platform::DebugOutput(utf8);
        if (m_fileOutput && m_file != nullptr) {
            std::fwrite(utf8.data(), 1, utf8.size(), m_file);
            // Flushing each line hands it to the system at once, so it outlives a crash of the
            // process.
            std::fflush(m_file);
        }
    }
    // Runs after the lock is released, so a slow sink does not hold up other threads writing here.
    // The pointer is loaded once so that the test and the call see the same sink.
    if (tessel::LogWindowSink sink = tessel::g_logWindowSink.load())
        sink(line.c_str());
}

const std::u16string& CTQLogger::GetName() const { return m_name; }

void CTQLogger::SetDebugOutputEnabled(bool enabled) { m_debugOutput = enabled; }

bool CTQLogger::IsDebugOutputEnabled() const { return m_debugOutput; }

void CTQLogger::SetFileOutputEnabled(bool enabled) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_fileOutput = enabled;
    // Appends, unlike the constructor, so lines already in the file are kept.
    if (enabled)
        OpenFile(false);
}

bool CTQLogger::IsFileOutputSuppressed() const { return !m_fileOutput; }
