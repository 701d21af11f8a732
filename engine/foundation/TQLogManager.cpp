/*
 * Keeps loggers in a map by name, owns the ones it creates, and tracks one default logger that
 * receives the messages sent to the manager. Creation, lookup, destruction and default changes run
 * under m_lock. A logger pointer handed out is valid until DestroyLog or the destructor deletes
 * the logger.
 */
#include "tessel/foundation/TQLogManager.h"

template <>
CTQLogManager* CTQSingleton<CTQLogManager>::s_pSingleton = nullptr;

CTQLogManager::CTQLogManager() = default;

CTQLogManager::~CTQLogManager() {
    for (auto& [name, logger] : m_logs)
        delete logger;
    m_logs.clear();
    m_default = nullptr;
}

// Dereferences the pointer unchecked, so an instance must exist; GetSingletonPtr can be tested for
// null.
CTQLogManager& CTQLogManager::GetSingleton() { return *s_pSingleton; }

CTQLogManager* CTQLogManager::GetSingletonPtr() { return s_pSingleton; }

CTQLogger* CTQLogManager::CreateLog(const char16_t* name, bool makeDefault, bool debugOutput, bool fileOutput) {
    std::u16string key = name != nullptr ? name : u"";
    std::lock_guard<std::mutex> lock(m_lock);
    // A second logger of a known name is not entered: the map keeps the earlier one.
    auto existing = m_logs.find(key);
    if (existing != m_logs.end()) {
        if (makeDefault || m_default == nullptr)
            m_default = existing->second;
        return existing->second;
    }
    auto* logger = new CTQLogger(key.c_str(), debugOutput, fileOutput);
    m_logs.emplace(key, logger);
    if (m_default == nullptr || makeDefault)
        m_default = logger;
    return logger;
}

CTQLogger* CTQLogManager::GetLog(const char16_t* name) {
    if (name == nullptr)
        return nullptr;
    std::lock_guard<std::mutex> lock(m_lock);
    auto it = m_logs.find(name);
    return it != m_logs.end() ? it->second : nullptr;
}

void CTQLogManager::DestroyLog(const char16_t* name) {
    if (name == nullptr)
        return;
    std::lock_guard<std::mutex> lock(m_lock);
    auto it = m_logs.find(name);
    if (it == m_logs.end())
        return;
    CTQLogger* logger = it->second;
    m_logs.erase(it);
    // The default must move before the delete, or later messages would go to a dead logger.
    if (m_default == logger)
        m_default = m_logs.empty() ? nullptr : m_logs.begin()->second;
    delete logger;
}

void CTQLogManager::DestroyLog(CTQLogger* logger) {
    if (logger == nullptr)
        return;
    // The name is copied and the lock released before the other overload runs, because that one
    // takes m_lock again and a std::mutex cannot be locked twice by one thread.
    std::u16string name;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        bool known = false;
        for (auto& [key, value] : m_logs)
            if (value == logger) {
                name = key;
                known = true;
                break;
            }
        if (!known)
            return;
    }
    DestroyLog(name.c_str());
}

CTQLogger* CTQLogManager::GetDefaultLog() {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_default;
}

// Null is accepted and stops forwarding until a default is set again, which the next CreateLog
// does. The logger is not entered in the map, so one created elsewhere is not deleted here.
CTQLogger* CTQLogManager::SetDefaultLog(CTQLogger* logger) {
    std::lock_guard<std::mutex> lock(m_lock);
    CTQLogger* previous = m_default;
    m_default = logger;
    return previous;
}

void CTQLogManager::LogMessage(const char16_t* text, LogMessageLevel level) {
    // Holding the lock during the call keeps DestroyLog from deleting the logger meanwhile. Code
    // reached from the logger, such as a log window sink, must therefore not call back into the
    // manager. Levels other than LML_ERROR are dropped.
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_default != nullptr && level == LML_ERROR)
        m_default->LogMessage(text, level);
}

void CTQLogManager::LogMessage(const std::u16string& text, LogMessageLevel level) { LogMessage(text.c_str(), level); }
