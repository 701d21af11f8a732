// The notification-area icon on the session bus: each icon is a
// StatusNotifierItem (org.kde.StatusNotifierItem at /StatusNotifierItem) with
// its menu exported as a D-Bus menu (com.canonical.dbusmenu at /MenuBar),
// registered with the desktop's StatusNotifierWatcher. Each icon has a bus
// connection of its own, so that every item lives at the paths hosts look for.
//
// What the host does with the icon reaches the window as the system's tray
// notifications: the callback message with the mouse message in the low word
// of lParam. Activation (a click) arrives as a double click, the gesture that
// brings a window back on the system; a host asking for the context menu
// instead of showing the exported one arrives as a right-button press. A
// command of the exported menu is posted as WM_COMMAND with its id.
//
// Method calls from the bus are served on one thread of the tray's own, which
// only posts messages; the icon's data is shared under a mutex.

#include <gio/gio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/Text.h"
#include "platform/Window.h"

namespace platform {

namespace {

// The registration in Connect and the signals sent later share these paths and interface names.
// kItemInterface and kMenuInterface must match the names in kIntrospection letter for letter,
// because Connect looks the interfaces up there by name.
constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";
constexpr const char* kWatcherPath = "/StatusNotifierWatcher";
constexpr const char* kItemPath = "/StatusNotifierItem";
constexpr const char* kMenuPath = "/MenuBar";
constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";
constexpr const char* kMenuInterface = "com.canonical.dbusmenu";
// Upper bound in milliseconds for the blocking calls in RegisterWithWatcher and RequestName, so a
// desktop that does not answer holds the caller up for about a second per call.
constexpr int kCallTimeoutMs = 1000;

// GLib checks incoming calls against this description before the handlers see them, so ItemMethod
// and MenuMethod can unpack their parameters without testing types. A method or property added
// here also needs its branch in the matching handler, and the types returned there must agree with
// the signatures given here.
constexpr const char* kIntrospection = R"xml(<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="OverlayIconName" type="s" access="read"/>
    <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionIconName" type="s" access="read"/>
    <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionMovieName" type="s" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewAttentionIcon"/>
    <signal name="NewOverlayIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus"><arg name="status" type="s"/></signal>
  </interface>
  <interface name="com.canonical.dbusmenu">
    <property name="Version" type="u" access="read"/>
    <property name="TextDirection" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="IconThemePath" type="as" access="read"/>
    <method name="GetLayout">
      <arg name="parentId" type="i" direction="in"/>
      <arg name="recursionDepth" type="i" direction="in"/>
      <arg name="propertyNames" type="as" direction="in"/>
      <arg name="revision" type="u" direction="out"/>
      <arg name="layout" type="(ia{sv}av)" direction="out"/>
    </method>
    <method name="GetGroupProperties">
      <arg name="ids" type="ai" direction="in"/>
      <arg name="propertyNames" type="as" direction="in"/>
      <arg name="properties" type="a(ia{sv})" direction="out"/>
    </method>
    <method name="GetProperty">
      <arg name="id" type="i" direction="in"/>
      <arg name="name" type="s" direction="in"/>
      <arg name="value" type="v" direction="out"/>
    </method>
    <method name="Event">
      <arg name="id" type="i" direction="in"/>
      <arg name="eventId" type="s" direction="in"/>
      <arg name="data" type="v" direction="in"/>
      <arg name="timestamp" type="u" direction="in"/>
    </method>
    <method name="EventGroup">
      <arg name="events" type="a(isvu)" direction="in"/>
      <arg name="idErrors" type="ai" direction="out"/>
    </method>
    <method name="AboutToShow">
      <arg name="id" type="i" direction="in"/>
      <arg name="needUpdate" type="b" direction="out"/>
    </method>
    <method name="AboutToShowGroup">
      <arg name="ids" type="ai" direction="in"/>
      <arg name="updatesNeeded" type="ai" direction="out"/>
      <arg name="idErrors" type="ai" direction="out"/>
    </method>
    <signal name="ItemsPropertiesUpdated">
      <arg name="updatedProps" type="a(ia{sv})"/>
      <arg name="removedProps" type="a(ias)"/>
    </signal>
    <signal name="LayoutUpdated">
      <arg name="revision" type="u"/>
      <arg name="parent" type="i"/>
    </signal>
    <signal name="ItemActivationRequested">
      <arg name="id" type="i"/>
      <arg name="timestamp" type="u"/>
    </signal>
  </interface>
</node>)xml";

// The thread that serves the bus's calls to every icon, started with the first.
class TrayThread {
public:
    static TrayThread& Get() {
        // Allocated and never deleted: the detached thread keeps using the context until the
        // process ends, so no destructor may run at exit.
        static auto* thread = new TrayThread; // lives with the process
        return *thread;
    }
    // Runs `work` on the tray's thread and waits for it: bus objects and
    // subscriptions are served in the context that is the thread default
    // where they are made.
    void Run(const std::function<void()>& work) {
        // Lives on the caller's stack and is lent to the tray's thread by pointer. That works
        // because Run does not return before `finished` is set.
        struct Call {
            const std::function<void()>* work;
            std::mutex mutex;
            std::condition_variable done;
            bool finished = false;
        } call{&work, {}, {}, false};
        // When the caller already is the tray's thread, GLib runs the function at once and the
        // wait below finds `finished` set. From another thread it is queued on the context, even
        // if the loop has not started yet.
        g_main_context_invoke(
            m_context,
            [](gpointer data) -> gboolean {
                auto* c = static_cast<Call*>(data);
                (*c->work)();
                // The notification is sent while the lock is held: the waiting caller cannot leave
                // Run and destroy the condition variable until this thread has let go of the
                // mutex.
                std::lock_guard<std::mutex> lock(c->mutex);
                c->finished = true;
                c->done.notify_all();
                return G_SOURCE_REMOVE;
            },
            &call);
        // The caller must not hold TrayMutex here. The tray's thread may be inside a handler
        // waiting for that mutex, and would then never get to the queued work.
        std::unique_lock<std::mutex> lock(call.mutex);
        call.done.wait(lock, [&] { return call.finished; });
    }

private:
    TrayThread() : m_context(g_main_context_new()) {
        std::thread([context = m_context] {
            // GDBus delivers calls and signals to the context that was the thread default at
            // registration. With this one pushed, whatever is registered through Run is served by
            // this loop.
            g_main_context_push_thread_default(context);
            GMainLoop* loop = g_main_loop_new(context, FALSE);
            g_main_loop_run(loop);
        }).detach();
    }
    GMainContext* m_context;
};

// Parses the description on first use and keeps it for the life of the process, so all icons share
// one copy.
GDBusNodeInfo* Introspection() {
    static GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
    return info;
}

// One icon: its window's data and its bus objects.
struct TrayIcon {
    // hwnd and callbackMessage are set before the icon enters Icons() and do not change
    // afterwards, so Notify can read them without the lock. tip, menu and menuRevision do change
    // while the icon is shown, and are written under TrayMutex.
    HWND hwnd = nullptr;
    UINT callbackMessage = 0;
    std::string title;
    std::string tip;
    int iconWidth = 0;
    int iconHeight = 0;
    // Four bytes per pixel, empty when the window gave no usable image. PixmapVariant goes by this
    // being empty, not by the width and height.
    std::vector<uint8_t> iconArgb; // network byte order: A, R, G, B
    std::vector<MenuItem> menu;
    // Goes up by one with each TraySetMenu and is sent both in LayoutUpdated and in the GetLayout
    // reply, so a host can tell whether the layout it holds is current.
    uint32_t menuRevision = 1;

    // Null until Connect has opened it and again after Disconnect. The icon owns this reference.
    GDBusConnection* connection = nullptr;
    std::string busName;
    // Zero means not registered, for this and the two ids below. Disconnect relies on it to undo a
    // Connect that stopped halfway.
    guint itemId = 0;
    guint menuId = 0;
    guint watcherSubscription = 0;
};

// Guards Icons(), Menus() and the changing fields of the icons in them. It is not recursive, so
// IconOf must not be called with it held.
std::mutex& TrayMutex() {
    static auto* mutex = new std::mutex;
    return *mutex;
}
// The icons by window; the handlers find theirs through the window handle.
std::map<HWND, std::shared_ptr<TrayIcon>>& Icons() {
    static auto* icons = new std::map<HWND, std::shared_ptr<TrayIcon>>;
    return *icons;
}
// The menus set for windows, kept also while their window shows no icon.
std::map<HWND, std::vector<MenuItem>>& Menus() {
    static auto* menus = new std::map<HWND, std::vector<MenuItem>>;
    return *menus;
}

// The bus objects carry the window handle as user data instead of a pointer to the icon. A call
// arriving after TrayDelete therefore finds no entry and gets null, and the shared pointer keeps a
// found icon alive after the lock is released, even if it is deleted meanwhile.
std::shared_ptr<TrayIcon> IconOf(gpointer userData) {
    std::lock_guard<std::mutex> lock(TrayMutex());
    auto it = Icons().find(static_cast<HWND>(userData));
    return it == Icons().end() ? nullptr : it->second;
}

// wParam is always 0 and lParam is the bare mouse message. The message is posted, not sent, so the
// tray's thread does not wait for the window to handle it.
void Notify(const TrayIcon& icon, UINT mouseMessage) {
    PostMessage(icon.hwnd, icon.callbackMessage, 0, static_cast<LPARAM>(mouseMessage));
}

// Builds the list of images the item offers: one entry of width, height and bytes, or an empty
// list when there is no image. The bytes are copied into the variant, so it does not depend on the
// icon afterwards.
GVariant* PixmapVariant(const TrayIcon& icon) {
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE("a(iiay)"));
    if (!icon.iconArgb.empty()) {
        GVariant* bytes = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, icon.iconArgb.data(),
                                                    icon.iconArgb.size(), sizeof(uint8_t));
        g_variant_builder_add(&builder, "(ii@ay)", icon.iconWidth, icon.iconHeight, bytes);
    }
    return g_variant_builder_end(&builder);
}

GVariant* EmptyPixmap() {
    return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0);
}

// ---- the item ---------------------------------------------------------------------

GVariant* ItemProperty(const TrayIcon& icon, const char* name) {
    // Reads tip and other shared data, so the caller holds TrayMutex, as ItemGetProperty does. The
    // result is a floating variant, which GDBus takes over.
    const std::string property(name);
    if (property == "Category")
        return g_variant_new_string("ApplicationStatus");
    if (property == "Id")
        return g_variant_new_string(g_get_prgname() ? g_get_prgname() : "tessel");
    if (property == "Title")
        return g_variant_new_string(icon.title.c_str());
    if (property == "Status")
        return g_variant_new_string("Active");
    if (property == "WindowId")
        return g_variant_new_int32(0);
    if (property == "IconPixmap")
        return PixmapVariant(icon);
    if (property == "OverlayIconPixmap" || property == "AttentionIconPixmap")
        return EmptyPixmap();
    if (property == "IconName" || property == "OverlayIconName" || property == "AttentionIconName" ||
        property == "AttentionMovieName")
        return g_variant_new_string("");
    // The four parts are icon name, icon images, title and description. The tip goes out as the
    // title.
    if (property == "ToolTip")
        return g_variant_new("(s@a(iiay)ss)", "", EmptyPixmap(), icon.tip.c_str(), "");
    // False tells the host that the item has an action besides its menu, so a click can arrive as
    // Activate instead of just opening the menu.
    if (property == "ItemIsMenu")
        return g_variant_new_boolean(FALSE);
    if (property == "Menu")
        return g_variant_new_object_path(kMenuPath);
    // Null stands for an unknown name; ItemGetProperty turns it into the D-Bus error.
    return nullptr;
}

// Translates the host's calls into mouse messages for the window; the x and y arguments are not
// passed on. SecondaryActivate becomes a middle-button press, and Scroll is accepted without
// effect.
void ItemMethod(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant*,
                GDBusMethodInvocation* invocation, gpointer userData) {
    if (auto icon = IconOf(userData)) {
        const std::string name(method);
        if (name == "Activate")
            Notify(*icon, WM_LBUTTONDBLCLK);
        else if (name == "ContextMenu")
            Notify(*icon, WM_RBUTTONDOWN);
        else if (name == "SecondaryActivate")
            Notify(*icon, WM_MBUTTONDOWN);
    }
    // The reply is sent in all cases, also for an icon that is already gone, because a caller left
    // without one would wait until its timeout.
    g_dbus_method_invocation_return_value(invocation, nullptr);
}

// Looks the icon up itself instead of through IconOf so that the lock also covers building the
// value: TrayModifyTip may replace the tip from another thread at the same moment. GDBus requires
// the error to be set whenever null is returned.
GVariant* ItemGetProperty(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name,
                          GError** error, gpointer userData) {
    std::lock_guard<std::mutex> lock(TrayMutex());
    auto it = Icons().find(static_cast<HWND>(userData));
    GVariant* value = it == Icons().end() ? nullptr : ItemProperty(*it->second, name);
    if (value == nullptr)
        g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "no property %s", name);
    return value;
}

// ---- the menu ---------------------------------------------------------------------

GVariant* MenuItemProperties(const MenuItem& item) {
    GVariantBuilder props;
    g_variant_builder_init(&props, G_VARIANT_TYPE("a{sv}"));
    // Id 0 marks a separator, which carries just its type; a command carries a label and is always
    // enabled and visible.
    if (item.id == 0) {
        g_variant_builder_add(&props, "{sv}", "type", g_variant_new_string("separator"));
    } else {
        std::string label = WideToUtf8(item.text);
        g_variant_builder_add(&props, "{sv}", "label", g_variant_new_string(label.c_str()));
        g_variant_builder_add(&props, "{sv}", "enabled", g_variant_new_boolean(TRUE));
        g_variant_builder_add(&props, "{sv}", "visible", g_variant_new_boolean(TRUE));
    }
    return g_variant_builder_end(&props);
}

// Separators have no id of their own on the system; on the bus they are the
// negative ids -1, -2, ... in menu order, never sent as commands.
int BusId(const std::vector<MenuItem>& menu, size_t index) {
    // A command keeps its own id on the bus, which lets MenuEvent find it again and post it
    // unchanged.
    if (menu[index].id != 0)
        return static_cast<int>(menu[index].id);
    // Counts the separators up to and including this one. For a menu of Open (10), separator, Exit
    // (20), separator, the bus ids are 10, -1, 20, -2: at index 3 the loop has met two separators
    // and returns -2.
    int separators = 0;
    for (size_t i = 0; i <= index; ++i)
        separators += menu[i].id == 0 ? 1 : 0;
    return -separators;
}

// Builds the tree as a root with id 0 whose children are the menu's entries, each with an empty
// child list of its own. Separators get negative ids, so none of the entries collides with the
// root's 0. The caller holds TrayMutex while the menu is read.
GVariant* MenuLayout(const TrayIcon& icon) {
    GVariantBuilder children;
    g_variant_builder_init(&children, G_VARIANT_TYPE("av"));
    for (size_t i = 0; i < icon.menu.size(); ++i) {
        GVariant* empty = g_variant_new_array(G_VARIANT_TYPE_VARIANT, nullptr, 0);
        GVariant* child =
            g_variant_new("(i@a{sv}@av)", BusId(icon.menu, i), MenuItemProperties(icon.menu[i]), empty);
        // The child list is an array of variants, so each child is wrapped in one; the builder
        // takes over the floating reference.
        g_variant_builder_add(&children, "v", child);
    }
    GVariantBuilder rootProps;
    g_variant_builder_init(&rootProps, G_VARIANT_TYPE("a{sv}"));
    // Tells the host that the root has children to display.
    g_variant_builder_add(&rootProps, "{sv}", "children-display", g_variant_new_string("submenu"));
    // Passing the two builders ends them and hands over their contents, so neither is closed or
    // cleared separately.
    return g_variant_new("(ia{sv}av)", 0, &rootProps, &children);
}

// The menu item with a bus id, or null (the root and unknown ids).
const MenuItem* FindMenuItem(const TrayIcon& icon, int busId) {
    // BusId never yields 0, so the root falls through to null like an unknown id. If two commands
    // share an id, the first in menu order is found.
    for (size_t i = 0; i < icon.menu.size(); ++i)
        if (BusId(icon.menu, i) == busId)
            return &icon.menu[i];
    return nullptr;
}

// A "clicked" event on a command posts it to the window; false for unknown ids.
bool MenuEvent(const TrayIcon& icon, int busId, const char* eventId) {
    const MenuItem* item = FindMenuItem(icon, busId);
    // The root is a valid target, since hosts also send it events such as the menu being opened.
    // It has no item and nothing is posted for it.
    if (item == nullptr && busId != 0)
        return false;
    // Separators and events other than a click count as handled without a message, so the host
    // gets no error for them.
    if (item != nullptr && item->id != 0 && std::string(eventId) == "clicked")
        PostMessage(icon.hwnd, WM_COMMAND, item->id, 0);
    return true;
}

// Serves the exported menu. Each path through it must answer the invocation exactly once, and the
// menu is read under the lock because TraySetMenu can replace it from another thread.
void MenuMethod(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                GVariant* parameters, GDBusMethodInvocation* invocation, gpointer userData) {
    auto icon = IconOf(userData);
    if (!icon) {
        g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_OBJECT, "gone");
        return;
    }
    // Taken only after IconOf has returned, since IconOf locks the same mutex. The icon may leave
    // the map between the two, but the shared pointer still holds it.
    std::unique_lock<std::mutex> lock(TrayMutex());
    const std::string name(method);
    if (name == "GetLayout") {
        // The menu is one level deep: every request answers the whole of it.
        g_dbus_method_invocation_return_value(
            invocation, g_variant_new("(u@(ia{sv}av))", icon->menuRevision, MenuLayout(*icon)));
    } else if (name == "GetGroupProperties") {
        GVariantIter* ids = nullptr;
        // Just the ids are taken; the list of property names is skipped, and the reply carries all
        // properties of each item.
        g_variant_get(parameters, "(aias)", &ids, nullptr);
        GVariantBuilder result;
        g_variant_builder_init(&result, G_VARIANT_TYPE("a(ia{sv})"));
        gint32 id = 0;
        std::vector<int> wanted;
        while (g_variant_iter_next(ids, "i", &id))
            wanted.push_back(id);
        g_variant_iter_free(ids);
        for (size_t i = 0; i < icon->menu.size(); ++i) {
            int busId = BusId(icon->menu, i);
            // An empty id list asks for the whole menu. With Open (10), a separator and Exit (20),
            // a request for 20, -1 and 99 returns -1 and then 20: the order is the menu's, and the
            // unknown id is left out.
            if (wanted.empty() || std::find(wanted.begin(), wanted.end(), busId) != wanted.end())
                g_variant_builder_add(&result, "(i@a{sv})", busId, MenuItemProperties(icon->menu[i]));
        }
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(a(ia{sv}))", &result));
    } else if (name == "GetProperty") {
        gint32 id = 0;
        const gchar* property = nullptr;
        g_variant_get(parameters, "(i&s)", &id, &property);
        const MenuItem* item = FindMenuItem(*icon, id);
        GVariant* value = nullptr;
        if (item != nullptr) {
            // The new variant is floating; taking ownership of it here makes the unref below
            // release it. The lookup returns a reference of its own, so the value outlives the
            // dictionary.
            GVariant* props = g_variant_ref_sink(MenuItemProperties(*item));
            value = g_variant_lookup_value(props, property, nullptr);
            g_variant_unref(props);
        }
        // Reached both for an unknown id, the root included, and for a property the item lacks,
        // such as the label of a separator.
        if (value == nullptr)
            g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS,
                                                  "no property %s on %d", property, id);
        else
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(v)", value));
    } else if (name == "Event") {
        gint32 id = 0;
        const gchar* eventId = nullptr;
        // The event id is borrowed from the parameters and must not be freed. The data and the
        // timestamp are not needed and are skipped.
        g_variant_get(parameters, "(i&svu)", &id, &eventId, nullptr, nullptr);
        if (MenuEvent(*icon, id, eventId))
            g_dbus_method_invocation_return_value(invocation, nullptr);
        else
            g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS,
                                                  "no menu item %d", id);
    } else if (name == "EventGroup") {
        GVariantIter* events = nullptr;
        g_variant_get(parameters, "(a(isvu))", &events);
        GVariantBuilder errors;
        g_variant_builder_init(&errors, G_VARIANT_TYPE("ai"));
        gint32 id = 0;
        const gchar* eventId = nullptr;
        // An unknown id does not stop the batch: it is collected for the reply while the remaining
        // events are still handled.
        while (g_variant_iter_next(events, "(i&svu)", &id, &eventId, nullptr, nullptr))
            if (!MenuEvent(*icon, id, eventId))
                g_variant_builder_add(&errors, "i", id);
        g_variant_iter_free(events);
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(ai)", &errors));
    } else if (name == "AboutToShow") {
        // The host need not fetch the menu again before showing it, because TraySetMenu announces
        // each change through LayoutUpdated.
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(b)", FALSE));
    } else if (name == "AboutToShowGroup") {
        g_dbus_method_invocation_return_value(
            invocation, g_variant_new("(@ai@ai)", g_variant_new_array(G_VARIANT_TYPE_INT32, nullptr, 0),
                                      g_variant_new_array(G_VARIANT_TYPE_INT32, nullptr, 0)));
    } else {
        // GLib already refuses methods missing from kIntrospection, so this answers one that is
        // declared there but has no branch above.
        g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD, "%s",
                                              method);
    }
}

// These values are the same for all icons, so neither the user data nor the lock is needed.
GVariant* MenuGetProperty(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name,
                          GError** error, gpointer) {
    const std::string property(name);
    if (property == "Version")
        return g_variant_new_uint32(3);
    if (property == "TextDirection")
        return g_variant_new_string("ltr");
    if (property == "Status")
        return g_variant_new_string("normal");
    if (property == "IconThemePath")
        return g_variant_new_strv(nullptr, 0);
    g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "no property %s", name);
    return nullptr;
}

// The third entry, the property setter, stays null in both tables because all properties are
// declared read-only.
const GDBusInterfaceVTable kItemVTable{ItemMethod, ItemGetProperty, nullptr, {}};
const GDBusInterfaceVTable kMenuVTable{MenuMethod, MenuGetProperty, nullptr, {}};

// ---- the bus ----------------------------------------------------------------------

// The session bus's address. Only a bus the session names is used: no bus is
// started for the program (GLib would launch one on an X display).
std::string SessionBusAddress() {
    // An address given in the environment wins over the socket in the runtime directory.
    if (const char* address = g_getenv("DBUS_SESSION_BUS_ADDRESS"); address != nullptr && *address != '\0')
        return address;
    if (const char* runtime = g_getenv("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime != '\0') {
        // With XDG_RUNTIME_DIR set to /run/user/1000 this is /run/user/1000/bus, giving the
        // address unix:path=/run/user/1000/bus. The socket has to exist, otherwise the session
        // counts as having no bus.
        std::string socket = std::string(runtime) + "/bus";
        if (g_file_test(socket.c_str(), G_FILE_TEST_EXISTS)) {
            // Characters with a meaning in D-Bus addresses have to be escaped: a comma in the path
            // would otherwise end the value and start another key.
            gchar* escaped = g_dbus_address_escape_value(socket.c_str());
            std::string address = std::string("unix:path=") + escaped;
            g_free(escaped);
            return address;
        }
    }
    // An empty result makes Connect give up before it opens anything.
    return {};
}

// Blocks until the watcher answers or the timeout passes. The error is set exactly when the reply
// is null, so it is freed on that path alone.
bool RegisterWithWatcher(GDBusConnection* connection, const std::string& busName) {
    GError* error = nullptr;
    GVariant* reply =
        g_dbus_connection_call_sync(connection, kWatcherName, kWatcherPath, kWatcherName,
                                    "RegisterStatusNotifierItem", g_variant_new("(s)", busName.c_str()),
                                    nullptr, G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, &error);
    if (reply == nullptr) {
        g_error_free(error);
        return false;
    }
    g_variant_unref(reply);
    return true;
}

// A watcher that starts after the icon (the desktop's panel restarted) is told
// about it again.
void WatcherOwnerChanged(GDBusConnection* connection, const gchar*, const gchar*, const gchar*, const gchar*,
                         GVariant* parameters, gpointer userData) {
    // The signal's arguments are the name, its old owner and its new owner. No new owner means the
    // watcher has left, and then there is nobody to register with.
    const gchar* newOwner = nullptr;
    g_variant_get(parameters, "(&s&s&s)", nullptr, nullptr, &newOwner);
    if (newOwner == nullptr || *newOwner == '\0')
        return;
    // Runs on the tray's thread. The result is not used: if registration fails, the icon stays on
    // the bus and is offered again when the watcher's owner next changes.
    if (auto icon = IconOf(userData))
        RegisterWithWatcher(connection, icon->busName);
}

// Asks the bus for the item's well-known name. Being refused the name counts as failure just like
// getting no reply; without queueing, the name cannot fall to this connection later on.
bool RequestName(GDBusConnection* connection, const std::string& name) {
    GVariant* reply = g_dbus_connection_call_sync(
        connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
        g_variant_new("(su)", name.c_str(), 4u /* do not queue */), G_VARIANT_TYPE("(u)"),
        G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, nullptr);
    if (reply == nullptr)
        return false;
    guint32 result = 0;
    g_variant_get(reply, "(u)", &result);
    g_variant_unref(reply);
    return result == 1; // primary owner
}

// Undoes as much of Connect as was done, and does nothing on an icon without a connection, so it
// serves both a failed Connect and TrayDelete. The subscription and objects go first because
// removing them needs the open connection. Closing it also makes the bus give up the item's name.
void Disconnect(TrayIcon& icon) {
    if (icon.connection == nullptr)
        return;
    if (icon.watcherSubscription != 0)
        g_dbus_connection_signal_unsubscribe(icon.connection, icon.watcherSubscription);
    if (icon.itemId != 0)
        g_dbus_connection_unregister_object(icon.connection, icon.itemId);
    if (icon.menuId != 0)
        g_dbus_connection_unregister_object(icon.connection, icon.menuId);
    g_dbus_connection_close_sync(icon.connection, nullptr, nullptr);
    g_object_unref(icon.connection);
    icon.connection = nullptr;
    icon.itemId = icon.menuId = icon.watcherSubscription = 0;
}

// Puts the icon on the bus and registers it; false (and nothing left on the
// bus) without a session bus or without a watcher on it.
bool Connect(TrayIcon& icon) {
    const std::string address = SessionBusAddress();
    if (address.empty())
        return false;
    GError* error = nullptr;
    icon.connection = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    if (icon.connection == nullptr) {
        g_error_free(error);
        return false;
    }
    // Losing the bus, for instance when the session ends, must not terminate the program.
    g_dbus_connection_set_exit_on_close(icon.connection, FALSE);
    // Keeps the names apart when one process shows several icons: process 4321 gets names ending
    // in -4321-1, then -4321-2. A number is not reused after an icon is deleted. It is atomic so
    // that adds from different threads get different numbers.
    static std::atomic<int> serial{0};
    icon.busName = "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-" + std::to_string(++serial);

    // The objects are registered before the name is requested and announced below, because the
    // host may read the properties as soon as the watcher knows the item. Capturing the icon by
    // reference is fine as Run waits for the work to finish.
    TrayThread::Get().Run([&icon] {
        GDBusNodeInfo* info = Introspection();
        icon.itemId = g_dbus_connection_register_object(
            icon.connection, kItemPath, g_dbus_node_info_lookup_interface(info, kItemInterface), &kItemVTable,
            icon.hwnd, nullptr, nullptr);
        icon.menuId = g_dbus_connection_register_object(
            icon.connection, kMenuPath, g_dbus_node_info_lookup_interface(info, kMenuInterface), &kMenuVTable,
            icon.hwnd, nullptr, nullptr);
        // The match on kWatcherName as first argument limits the callback to changes in the
        // watcher's ownership; other names coming and going on the bus do not reach it.
        icon.watcherSubscription = g_dbus_connection_signal_subscribe(
            icon.connection, "org.freedesktop.DBus", "org.freedesktop.DBus", "NameOwnerChanged",
            "/org/freedesktop/DBus", kWatcherName, G_DBUS_SIGNAL_FLAGS_NONE, WatcherOwnerChanged, icon.hwnd,
            nullptr);
    });

    // The checks run in order and stop at the first failure, so the watcher is not told of a name
    // the icon does not own. Whatever was set up by then is taken down by Disconnect.
    if (icon.itemId == 0 || icon.menuId == 0 || !RequestName(icon.connection, icon.busName) ||
        !RegisterWithWatcher(icon.connection, icon.busName)) {
        Disconnect(icon);
        return false;
    }
    return true;
}

// Broadcasts a signal without arguments; the host answers by reading the property again. The new
// value must therefore be stored before this is called, as TrayModifyTip does.
void EmitItemSignal(const TrayIcon& icon, const char* signal) {
    if (icon.connection != nullptr)
        g_dbus_connection_emit_signal(icon.connection, nullptr, kItemPath, kItemInterface, signal, nullptr,
                                      nullptr);
}

void SetIconImage(TrayIcon& icon, HICON handle) {
    std::vector<uint32_t> pixels;
    // Clearing first means that a null handle or an unreadable image leaves the icon without a
    // picture instead of failing; TrayAdd carries on either way.
    icon.iconArgb.clear();
    icon.iconWidth = icon.iconHeight = 0;
    if (handle == nullptr || !GetIconImage(handle, icon.iconWidth, icon.iconHeight, pixels))
        return;
    icon.iconArgb.reserve(pixels.size() * 4);
    // Shifting gives the same byte order on all processors: 0x80112233 becomes 80 11 22 33, alpha
    // first.
    for (uint32_t p : pixels) {
        icon.iconArgb.push_back(static_cast<uint8_t>(p >> 24));
        icon.iconArgb.push_back(static_cast<uint8_t>(p >> 16));
        icon.iconArgb.push_back(static_cast<uint8_t>(p >> 8));
        icon.iconArgb.push_back(static_cast<uint8_t>(p));
    }
}

} // namespace

// Shows an icon for the window, replacing one it already has. The result is false for an invalid
// window or when Connect fails, and then no icon remains.
bool TrayAdd(HWND hwnd, UINT callbackMessage, HICON icon, WStringView tip) {
    if (!IsWindow(hwnd))
        return false;
    TrayDelete(hwnd);
    auto entry = std::make_shared<TrayIcon>();
    entry->hwnd = hwnd;
    entry->callbackMessage = callbackMessage;
    entry->title = WideToUtf8(GetWindowText(hwnd));
    entry->tip = WideToUtf8(tip);
    // Needs no lock yet: the entry is not in the map, so no other thread can see it.
    SetIconImage(*entry, icon);
    {
        std::lock_guard<std::mutex> lock(TrayMutex());
        // Picks up a menu given through TraySetMenu before the icon existed, or left from an
        // earlier icon of the same window.
        auto menu = Menus().find(hwnd);
        if (menu != Menus().end())
            entry->menu = menu->second;
        // The entry must be in the map before Connect: the host can call as soon as the item is
        // registered, and the handlers find the icon here.
        Icons()[hwnd] = entry;
    }
    // Called without the lock, because Connect waits for the tray's thread, whose handlers need
    // that same mutex.
    if (Connect(*entry))
        return true;
    // Takes back the entry made above. The window's menu stays in Menus() for a later attempt.
    std::lock_guard<std::mutex> lock(TrayMutex());
    Icons().erase(hwnd);
    return false;
}

// Replaces the tip of a shown icon, and returns false if the window has none. The tip is not
// remembered for a later icon, unlike the menu.
bool TrayModifyTip(HWND hwnd, WStringView tip) {
    std::shared_ptr<TrayIcon> icon;
    {
        std::lock_guard<std::mutex> lock(TrayMutex());
        auto it = Icons().find(hwnd);
        if (it == Icons().end())
            return false;
        icon = it->second;
        icon->tip = WideToUtf8(tip);
    }
    EmitItemSignal(*icon, "NewToolTip");
    return true;
}

// Stores the menu for the window in all cases and updates the icon if there is one. False means
// that no icon is shown, not that the menu was lost: the next TrayAdd uses it.
bool TraySetMenu(HWND hwnd, const std::vector<MenuItem>& items) {
    std::shared_ptr<TrayIcon> icon;
    uint32_t revision = 0;
    {
        std::lock_guard<std::mutex> lock(TrayMutex());
        Menus()[hwnd] = items;
        auto it = Icons().find(hwnd);
        if (it == Icons().end())
            return false;
        icon = it->second;
        icon->menu = items;
        // Copied while locked so that the signal below carries the number belonging to this
        // change. The first change of a shown icon's menu takes it from 1 to 2.
        revision = ++icon->menuRevision;
    }
    // Parent 0 is the root, so the host is told to fetch the whole menu again through GetLayout.
    if (icon->connection != nullptr)
        g_dbus_connection_emit_signal(icon->connection, nullptr, kMenuPath, kMenuInterface, "LayoutUpdated",
                                      g_variant_new("(ui)", revision, 0), nullptr);
    return true;
}

// Removes the window's icon, or returns false if there is none. The menu kept in Menus() is left
// alone.
bool TrayDelete(HWND hwnd) {
    std::shared_ptr<TrayIcon> icon;
    {
        std::lock_guard<std::mutex> lock(TrayMutex());
        auto it = Icons().find(hwnd);
        if (it == Icons().end())
            return false;
        icon = it->second;
        // Once the entry is erased, calls still arriving for this window find no icon, while the
        // local pointer keeps the data alive for Disconnect.
        Icons().erase(it);
    }
    // Done after the lock is released, since closing the connection blocks and would hold up the
    // handlers of the other icons.
    Disconnect(*icon);
    return true;
}

} // namespace platform
