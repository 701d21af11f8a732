/*
 * Plays the desktop's part of the tray protocol over D-Bus, so that tests can see an item register
 * and then drive it. The bus peer calls OnMethod and OnSignal on its own thread; they append to
 * m_items and m_signals under m_mutex and wake the waiting test through m_changed. The Wait
 * methods take entries out of those lists again. The other calls go straight to the bus over the
 * peer's connection, block for at most 2 seconds and report a failure through their result.
 */
#include "support/TrayWatcher.h"

#include <chrono>

namespace {

constexpr const char* kWatcherXml = R"xml(<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
  </interface>
</node>)xml";

} // namespace

TrayWatcher::TrayWatcher(bool own)
    : m_peer(std::make_unique<testsupport::BusPeer>("", "/StatusNotifierWatcher", kWatcherXml,
                                                    &TrayWatcher::OnMethod, this,
                                                    "org.kde.StatusNotifierItem", &TrayWatcher::OnSignal)) {
    m_connection = m_peer->Connection();
    // Without `own` a connection is enough to be ready; with it the watcher's name must be taken
    // too.
    m_ready = m_peer->Connected() && (!own || m_peer->Own("org.kde.StatusNotifierWatcher"));
}

TrayWatcher::~TrayWatcher() {
    m_peer.reset(); // its thread stops before what the handlers use goes
}

void TrayWatcher::OnMethod(GDBusConnection*, const gchar* sender, const gchar*, const gchar*,
                           const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation,
                           gpointer self) {
    auto* watcher = static_cast<TrayWatcher*>(self);
    if (std::string(method) == "RegisterStatusNotifierItem") {
        const gchar* service = nullptr;
        // "&s" lends a pointer into `parameters`; m_items keeps a copy in a std::string, which
        // outlives the call.
        g_variant_get(parameters, "(&s)", &service);
        std::lock_guard<std::mutex> lock(watcher->m_mutex);
        watcher->m_items.push_back(service);
        watcher->m_changed.notify_all();
    }
    // Reached for host registrations as well, which are answered but not recorded; a caller left
    // without a reply would wait until its own timeout.
    g_dbus_method_invocation_return_value(invocation, nullptr);
}

void TrayWatcher::OnSignal(GDBusConnection*, const gchar* sender, const gchar*, const gchar*,
                           const gchar* signal, GVariant*, gpointer self) {
    auto* watcher = static_cast<TrayWatcher*>(self);
    std::lock_guard<std::mutex> lock(watcher->m_mutex);
    // The key has the form ":1.42 NewIcon"; WaitForItemSignal builds the same text to compare.
    watcher->m_signals.push_back(std::string(sender) + " " + signal);
    watcher->m_changed.notify_all();
}

std::string TrayWatcher::WaitForItem(int timeoutMs) {
    std::unique_lock<std::mutex> lock(m_mutex);
    // The condition is tested before the first wait, so a registration that came before this call
    // counts too.
    if (!m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return !m_items.empty(); }))
        return {};
    // Oldest first, and removed, so that the next call waits for a further registration.
    std::string item = m_items.front();
    m_items.erase(m_items.begin());
    return item;
}

bool TrayWatcher::WaitForItemSignal(const std::string& item, const char* signal, int timeoutMs) {
    // Signals carry the sender's unique name; the item is known by its own.
    GVariant* owner = g_dbus_connection_call_sync(
        m_connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetNameOwner",
        g_variant_new("(s)", item.c_str()), G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr,
        nullptr);
    if (owner == nullptr)
        return false;
    const gchar* unique = nullptr;
    g_variant_get(owner, "(&s)", &unique);
    // Copied while `owner` is alive, since `unique` points into it.
    const std::string wanted = std::string(unique) + " " + signal;
    g_variant_unref(owner);
    // Locked only after the bus call, so that OnSignal is not held up while the name is looked up.
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        for (auto it = m_signals.begin(); it != m_signals.end(); ++it)
            if (*it == wanted) {
                // A match is used up: two waits for the same signal need two signals. Signals that
                // do not match stay for later waits.
                m_signals.erase(it);
                return true;
            }
        return false;
    });
}

std::vector<std::string> TrayWatcher::BusNames() {
    std::vector<std::string> names;
    GVariant* reply = g_dbus_connection_call_sync(
        m_connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ListNames",
        nullptr, G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
    if (reply == nullptr)
        return names;
    GVariantIter* iter = nullptr;
    // "as" allocates the iterator, which is freed below; the names it lends are copied before the
    // reply goes.
    g_variant_get(reply, "(as)", &iter);
    const gchar* name = nullptr;
    while (g_variant_iter_next(iter, "&s", &name))
        names.emplace_back(name);
    g_variant_iter_free(iter);
    g_variant_unref(reply);
    return names;
}

GVariant* TrayWatcher::ItemProperty(const std::string& item, const char* name) {
    GVariant* reply = g_dbus_connection_call_sync(
        m_connection, item.c_str(), "/StatusNotifierItem", "org.freedesktop.DBus.Properties", "Get",
        g_variant_new("(ss)", "org.kde.StatusNotifierItem", name), G_VARIANT_TYPE("(v)"),
        G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
    if (reply == nullptr)
        return nullptr;
    GVariant* value = nullptr;
    // The reply wraps the property in a variant. "v" takes a reference of its own to the inner
    // value, so the value outlives the reply and the caller has to release it.
    g_variant_get(reply, "(v)", &value);
    g_variant_unref(reply);
    return value;
}

// No reply type is asked for, so a reply of any shape counts as success. A floating `parameters`
// is consumed by the call.
bool TrayWatcher::CallItem(const std::string& item, const char* method, GVariant* parameters) {
    GVariant* reply = g_dbus_connection_call_sync(m_connection, item.c_str(), "/StatusNotifierItem",
                                                  "org.kde.StatusNotifierItem", method, parameters, nullptr,
                                                  G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
    if (reply == nullptr)
        return false;
    g_variant_unref(reply);
    return true;
}

GVariant* TrayWatcher::MenuLayout(const std::string& item) {
    GVariant* path = ItemProperty(item, "Menu");
    if (path == nullptr)
        return nullptr;
    std::string menu = g_variant_get_string(path, nullptr);
    g_variant_unref(path);
    // The layout is asked for from the root (id 0) with all levels below it (-1); the empty list
    // of names asks for all properties.
    return g_dbus_connection_call_sync(
        m_connection, item.c_str(), menu.c_str(), "com.canonical.dbusmenu", "GetLayout",
        g_variant_new("(ii@as)", 0, -1, g_variant_new_strv(nullptr, 0)), G_VARIANT_TYPE("(u(ia{sv}av))"),
        G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
}

std::string TrayWatcher::MenuEvent(const std::string& item, int id, const char* eventId) {
    GError* error = nullptr;
    // The event goes to the fixed path /MenuBar, not to the one in the item's Menu property that
    // MenuLayout follows.
    GVariant* reply =
        g_dbus_connection_call_sync(m_connection, item.c_str(), "/MenuBar", "com.canonical.dbusmenu", "Event",
                                    g_variant_new("(isvu)", id, eventId, g_variant_new_string(""), 0u),
                                    nullptr, G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, &error);
    if (reply == nullptr) {
        std::string text = error->message;
        g_error_free(error);
        // An empty result means success, so an error without text still has to return something.
        return text.empty() ? "error" : text;
    }
    g_variant_unref(reply);
    return {};
}
