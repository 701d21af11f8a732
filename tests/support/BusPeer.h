#pragma once

#include <gio/gio.h>

#include <string>
#include <thread>

namespace testsupport {

// A test's own peer on a D-Bus bus (the session bus, the input method's): a
// connection of its own, whose close does not end the test program, with one
// object it serves on a thread of its own, and optionally a well-known name.
class BusPeer {
public:
    // `address` empty: the session bus. `interfaceXml` describes the object's
    // one interface; calls go to `onCall` with `user`, and the signals of
    // `signalInterface` (from anyone) to `onSignal`.
    BusPeer(const std::string& address, const char* path, const char* interfaceXml,
            GDBusInterfaceMethodCallFunc onCall, void* user, const char* signalInterface = nullptr,
            GDBusSignalCallback onSignal = nullptr);
    ~BusPeer();
    BusPeer(const BusPeer&) = delete;
    BusPeer& operator=(const BusPeer&) = delete;

    bool Connected() const { return m_object != 0; }
    // Takes a well-known name; false when another peer has it.
    bool Own(const char* name);
    GDBusConnection* Connection() const { return m_connection; }

private:
    GDBusConnection* m_connection = nullptr;
    GMainContext* m_context = nullptr;
    GMainLoop* m_loop = nullptr;
    GDBusNodeInfo* m_info = nullptr;
    guint m_object = 0;
    guint m_subscription = 0;
    std::thread m_thread;
};

} // namespace testsupport
