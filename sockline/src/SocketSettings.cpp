#include "sockline/SocketSettings.h"

#include <mutex>

namespace sockline {

namespace {

std::mutex g_lock;
SocketSettings g_defaults;

} // namespace

SocketSettings GetDefaultSettings() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_defaults;
}

void SetDefaultSettings(const SocketSettings& settings) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_defaults = settings;
}

} // namespace sockline
