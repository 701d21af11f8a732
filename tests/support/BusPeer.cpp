/*
 * Joins a D-Bus bus over a private connection and serves one object from a GLib main loop on a
 * separate thread. The constructor stops at the first step that fails and leaves the later members
 * null or zero, which the destructor tests before it releases them. Method calls and signals are
 * both handled on that thread, so what `user` points to must be usable from there and must outlive
 * the peer.
 */
#include "support/BusPeer.h"

namespace testsupport {

BusPeer::BusPeer(const std::string& address, const char* path, const char* interfaceXml,
                 GDBusInterfaceMethodCallFunc onCall, void* user, const char* signalInterface,
                 GDBusSignalCallback onSignal) {
    gchar* session =
        address.empty() ? g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr) : nullptr;
    // Stays null when the session bus address cannot be found; no connection is then opened and
    // the peer is left unconnected.
    const char* where = address.empty() ? session : address.c_str();
    if (where != nullptr)
        m_connection = g_dbus_connection_new_for_address_sync(
            where,
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr);
    g_free(session);
    if (m_connection == nullptr)
        return;
    g_dbus_connection_set_exit_on_close(m_connection, FALSE);
    m_context = g_main_context_new();
    m_loop = g_main_loop_new(m_context, FALSE);
    m_info = g_dbus_node_info_new_for_xml(interfaceXml, nullptr);
    // On this return the loop exists but no thread runs it, and m_object is still 0, so
    // Connected() answers false.
    if (m_info == nullptr || m_info->interfaces == nullptr || m_info->interfaces[0] == nullptr)
        return;
    // Objects are served in the context that is the thread default where they
    // are registered: the peer's, before its thread runs it.
    GDBusInterfaceVTable vtable{onCall, nullptr, nullptr, {}};
    g_main_context_push_thread_default(m_context);
    m_object = g_dbus_connection_register_object(m_connection, path, m_info->interfaces[0], &vtable, user,
                                                 nullptr, nullptr);
    // Subscribed before the context is popped, so signals arrive on the same thread as the calls
    // and the two handlers cannot overlap.
    if (onSignal != nullptr)
        m_subscription =
            g_dbus_connection_signal_subscribe(m_connection, nullptr, signalInterface, nullptr, nullptr,
                                               nullptr, G_DBUS_SIGNAL_FLAGS_NONE, onSignal, user, nullptr);
    g_main_context_pop_thread_default(m_context);
    m_thread = std::thread([this] {
        g_main_context_push_thread_default(m_context);
        g_main_loop_run(m_loop);
        g_main_context_pop_thread_default(m_context);
    });
}

BusPeer::~BusPeer() {
    if (m_connection != nullptr) {
        if (m_subscription != 0)
            g_dbus_connection_signal_unsubscribe(m_connection, m_subscription);
        if (m_object != 0)
            g_dbus_connection_unregister_object(m_connection, m_object);
        g_dbus_connection_close_sync(m_connection, nullptr, nullptr);
    }
    if (m_loop != nullptr) {
        // The loop is told to quit from inside itself: a quit that came before
        // the thread had started the loop would be lost, and the join below
        // would wait for ever.
        GSource* quit = g_idle_source_new();
        g_source_set_callback(
            quit,
            [](gpointer loop) -> gboolean {
                g_main_loop_quit(static_cast<GMainLoop*>(loop));
                return G_SOURCE_REMOVE;
            },
            m_loop, nullptr);
        g_source_attach(quit, m_context);
        g_source_unref(quit);
        // Not joinable when the constructor returned before starting the thread; the quit source
        // then never runs and goes with its context.
        if (m_thread.joinable())
            m_thread.join();
        g_main_loop_unref(m_loop);
        g_main_context_unref(m_context);
    }
    // Released only after the join, because a handler still under way may use the connection until
    // then.
    if (m_connection != nullptr)
        g_object_unref(m_connection);
    if (m_info != nullptr)
        g_dbus_node_info_unref(m_info);
}

bool BusPeer::Own(const char* name) {
    if (m_connection == nullptr)
        return false;
    GVariant* reply = g_dbus_connection_call_sync(
        m_connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
        g_variant_new("(su)", name, 4u /* do not queue */), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE,
        5000, nullptr, nullptr);
    if (reply == nullptr)
        return false;
    guint32 result = 0;
    g_variant_get(reply, "(u)", &result);
    g_variant_unref(reply);
    // The bus answers 3 when another peer holds the name and 4 when this connection already has
    // it, so a second call for the same name also returns false.
    return result == 1; // the primary owner
}

} // namespace testsupport
