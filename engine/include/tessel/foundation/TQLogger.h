#pragma once

#include <cstdio>
#include <mutex>
#include <string>

#include "tessel/Export.h"

enum LogMessageLevel {
    LML_NORMAL = 1,
    LML_WARNING = 2,
    LML_ERROR = 3,
};

// A named log. Each message becomes one line "H:M:S[TAG]text": it goes to the
// debug output, to the engine's debug log window when the engine exists, and,
// with file output on, to the file named like the logger (created empty when the
// logger is made; one line written and flushed per message, UTF-8).
class TQ_API CTQLogger {
public:
    CTQLogger(const char16_t* name, bool debugOutput, bool fileOutput);
    ~CTQLogger();
    CTQLogger(const CTQLogger&) = delete;
    CTQLogger& operator=(const CTQLogger&) = delete;

    void LogMessage(const char16_t* text, LogMessageLevel level);
    const std::u16string& GetName() const;
    void SetDebugOutputEnabled(bool enabled);
    bool IsDebugOutputEnabled() const;
    void SetFileOutputEnabled(bool enabled);
    bool IsFileOutputSuppressed() const;

    // The line a message becomes, without the clock read (for callers and tests).
    static std::u16string FormatLine(int hour, int minute, int second, const char16_t* text,
                                     LogMessageLevel level);

private:
    void OpenFile(bool truncate);

    std::u16string m_name;
    std::FILE* m_file = nullptr;
    bool m_debugOutput;
    bool m_fileOutput;
    std::mutex m_lock;
};

namespace tessel {
// Where the engine's debug log window takes its lines from; the engine core sets
// it while the engine object exists.
using LogWindowSink = void (*)(const char16_t* line);
void SetLogWindowSink(LogWindowSink sink);
} // namespace tessel
