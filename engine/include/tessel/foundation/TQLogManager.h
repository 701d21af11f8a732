#pragma once

#include <map>
#include <mutex>
#include <string>

#include "tessel/Export.h"
#include "tessel/foundation/TQLogger.h"
#include "tessel/foundation/TQSingleton.h"

class CTQLogManager;

template <>
TQ_API CTQLogManager* CTQSingleton<CTQLogManager>::s_pSingleton;

// The process-wide set of named loggers and the default one. Messages sent through
// the manager reach the default logger only when they are errors.
class TQ_API CTQLogManager : public CTQSingleton<CTQLogManager> {
public:
    CTQLogManager();
    ~CTQLogManager();

    static CTQLogManager& GetSingleton();
    static CTQLogManager* GetSingletonPtr();

    CTQLogger* CreateLog(const char16_t* name, bool makeDefault, bool debugOutput, bool fileOutput);
    CTQLogger* GetLog(const char16_t* name);
    void DestroyLog(const char16_t* name);
    void DestroyLog(CTQLogger* logger);
    CTQLogger* GetDefaultLog();
    CTQLogger* SetDefaultLog(CTQLogger* logger);
    void LogMessage(const char16_t* text, LogMessageLevel level);
    void LogMessage(const std::u16string& text, LogMessageLevel level);

private:
    std::map<std::u16string, CTQLogger*> m_logs;
    CTQLogger* m_default = nullptr;
    std::mutex m_lock;
};
