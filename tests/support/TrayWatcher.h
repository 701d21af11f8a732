#pragma once

#include <gio/gio.h>

#include <memory>

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "support/BusPeer.h"

// The desktop's side of the tray for tests: a StatusNotifierWatcher on the
// session bus (served on a thread of its own) that records the items that
// register, and the calls a tray host makes to an item and its menu.
class TrayWatcher {
public:
    // Connects to the session bus and, with `own`, takes the watcher's name.
    explicit TrayWatcher(bool own = true);
    ~TrayWatcher();
    bool Ready() const { return m_ready; }

    // Waits for the next registration; the service named (empty on timeout).
    std::string WaitForItem(int timeoutMs = 3000);
    // The names on the bus (to see that nothing was left behind).
    std::vector<std::string> BusNames();

    // Calls on a registered item (its bus name), as a tray host makes them.
    GVariant* ItemProperty(const std::string& item, const char* name); // caller unrefs; null on error
    bool CallItem(const std::string& item, const char* method, GVariant* parameters);
    GVariant* MenuLayout(const std::string& item); // (u(ia{sv}av)); caller unrefs
    // Sends a menu event; the error's text, empty when the call succeeded.
    std::string MenuEvent(const std::string& item, int id, const char* eventId);
    // Waits for a signal of the item's interface named `signal`.
    bool WaitForItemSignal(const std::string& item, const char* signal, int timeoutMs = 3000);

private:
    static void OnMethod(GDBusConnection*, const gchar* sender, const gchar*, const gchar*,
                         const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation,
                         gpointer self);
    static void OnSignal(GDBusConnection*, const gchar* sender, const gchar*, const gchar*,
                         const gchar* signal, GVariant*, gpointer self);

    std::unique_ptr<testsupport::BusPeer> m_peer;
    GDBusConnection* m_connection = nullptr; // the peer's
    bool m_ready = false;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_items;   // registrations not yet waited for
    std::vector<std::string> m_signals; // "sender signal"
};
