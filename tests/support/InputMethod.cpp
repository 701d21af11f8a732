/*
 * Brings up an IBus daemon on its own socket, joins its bus as the candidate panel, selects the
 * pinyin engine and then types into the test's window with xdotool. The constructor runs these
 * steps in order and stops at the first that fails, leaving the reason in m_failure, so Failure()
 * has to be checked before typing. Typed keys come back as panel calls, which OnPanelCall records
 * on the panel's thread while the test's thread pumps its window. The mutex guards the recorded
 * location and candidates between the two threads.
 */
#include "support/InputMethod.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace testsupport {

namespace {

// The panel's methods the input method calls while typing; the others it
// calls are answered as unknown, which it takes in its stride.
constexpr const char* kPanelXml = R"xml(<node>
  <interface name="org.freedesktop.IBus.Panel">
    <method name="SetCursorLocation">
      <arg type="i" direction="in"/><arg type="i" direction="in"/>
      <arg type="i" direction="in"/><arg type="i" direction="in"/>
    </method>
    <method name="SetCursorLocationRelative">
      <arg type="i" direction="in"/><arg type="i" direction="in"/>
      <arg type="i" direction="in"/><arg type="i" direction="in"/>
    </method>
    <method name="UpdateLookupTable"><arg type="v" direction="in"/><arg type="b" direction="in"/></method>
    <method name="UpdatePreeditText">
      <arg type="v" direction="in"/><arg type="u" direction="in"/><arg type="b" direction="in"/>
    </method>
    <method name="UpdateAuxiliaryText"><arg type="v" direction="in"/><arg type="b" direction="in"/></method>
    <method name="FocusIn"><arg type="o" direction="in"/></method>
    <method name="FocusOut"><arg type="o" direction="in"/></method>
    <method name="RegisterProperties"><arg type="v" direction="in"/></method>
    <method name="UpdateProperty"><arg type="v" direction="in"/></method>
    <method name="ShowLookupTable"/>
    <method name="HideLookupTable"/>
    <method name="ShowPreeditText"/>
    <method name="HidePreeditText"/>
    <method name="ShowAuxiliaryText"/>
    <method name="HideAuxiliaryText"/>
    <method name="StateChanged"/>
    <method name="Reset"/>
  </interface>
</node>)xml";

// An error while looking counts as "not there", so a wait that polls this goes on instead of
// throwing.
bool Exists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

} // namespace

InputMethod::InputMethod() {
    if (!m_bus.Started()) {
        m_failure = "dbus-daemon cannot run here";
        return;
    }
    const char* display = getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
        m_failure = "no X display (run under xvfb-run)";
        return;
    }
    // Paths are joined by plain concatenation, so the directory needs its trailing slash:
    // "/run/t/" gives "/run/t/ibus-socket".
    const std::string dir = m_daemon.RuntimeDir();
    const std::string socket = dir + "ibus-socket";
    m_address = "unix:path=" + socket;
    // Its settings in memory: the daemon and the engine read no desktop's.
    if (!m_daemon.Start({"ibus-daemon", "--panel=disable", "--emoji-extension=disable",
                         "--config=/usr/libexec/ibus-memconf", "--address=" + m_address},
                        {"GSETTINGS_BACKEND=memory"})) {
        m_failure = "ibus-daemon cannot start";
        return;
    }
    const std::string addressFiles = dir + ".config/ibus/bus";
    // Both are needed further on: the socket for the panel's connection, the address files for
    // programs that look the daemon up through XDG_CONFIG_HOME.
    if (!m_daemon.WaitUntil([&] { return Exists(socket) && Exists(addressFiles); })) {
        m_failure = "ibus-daemon did not come up: " + m_daemon.Errors();
        return;
    }
    // The program finds the daemon where the desktop's programs would.
    m_environment.Set("XDG_CONFIG_HOME", dir + ".config");
    m_panel = std::make_unique<BusPeer>(m_address, "/org/freedesktop/IBus/Panel", kPanelXml,
                                        &InputMethod::OnPanelCall, this);
    if (!m_panel->Connected() || !m_panel->Own("org.freedesktop.IBus.Panel")) {
        m_failure = "the test's candidate panel cannot join the input method's bus";
        return;
    }
    // The pinyin engine for every input context.
    for (int attempt = 0; attempt < 3; ++attempt) {
        // The outcome of setting the engine is not taken from this command; the query after it
        // decides, and a miss starts another of the three attempts. The predicates never turn
        // true, so they do not end the waits themselves.
        Service engine;
        engine.Start({"ibus", "engine", "libpinyin"}, {"IBUS_ADDRESS=" + m_address});
        engine.WaitUntil([] { return false; }, 15000);
        Service query;
        query.Start({"ibus", "engine"}, {"IBUS_ADDRESS=" + m_address});
        query.WaitUntil([] { return false; }, 5000);
        // Tests for a prefix, so a line end after the name does no harm. Returning here leaves
        // m_failure empty, which means success.
        if (query.Output().rfind("libpinyin", 0) == 0)
            return;
    }
    m_failure = "the pinyin engine (ibus-libpinyin) does not start";
}

// The reset must be explicit: the mutex and the recorded values are declared after m_panel, so
// they would otherwise be destroyed while its thread could still be in OnPanelCall.
InputMethod::~InputMethod() {
    m_panel.reset(); // its thread stops before what the handlers use goes
    m_daemon.Stop();
}

// Every call gets an empty reply, including those whose content is ignored, since none of the
// methods in kPanelXml has an out argument.
void InputMethod::OnPanelCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                              GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self) {
    auto* im = static_cast<InputMethod*>(self);
    const std::string name(method);
    std::lock_guard<std::mutex> lock(im->m_mutex);
    if (name == "SetCursorLocation") {
        Location& l = im->m_location;
        g_variant_get(parameters, "(iiii)", &l.x, &l.y, &l.width, &l.height);
    } else if (name == "UpdateLookupTable") {
        // IBusLookupTable: (sa{sv}uubbiavav), the candidates (IBusText,
        // (sa{sv}sv)) in the eighth field.
        GVariant* boxed = nullptr;
        // Must be a gboolean: g_variant_get writes a whole int for "b", more than a bool holds.
        gboolean visible = FALSE;
        g_variant_get(parameters, "(vb)", &boxed, &visible);
        std::vector<std::string> candidates;
        // Checked before child 7 is fetched; a table of another shape leaves the list empty and so
        // changes nothing recorded.
        if (g_variant_is_of_type(boxed, G_VARIANT_TYPE("(sa{sv}uubbiavav)"))) {
            GVariant* list = g_variant_get_child_value(boxed, 7);
            for (gsize i = 0; i < g_variant_n_children(list); ++i) {
                GVariant* item = g_variant_get_child_value(list, i);
                // Children of an "av" are themselves variants, so each is unwrapped once before
                // its type can be compared.
                GVariant* text = g_variant_get_variant(item);
                if (g_variant_is_of_type(text, G_VARIANT_TYPE("(sa{sv}sv)"))) {
                    const gchar* s = nullptr;
                    // "&s" borrows the string from `text`, so it is copied into the vector before
                    // `text` is released.
                    g_variant_get_child(text, 2, "&s", &s);
                    candidates.emplace_back(s ? s : "");
                }
                g_variant_unref(text);
                g_variant_unref(item);
            }
            g_variant_unref(list);
        }
        g_variant_unref(boxed);
        // Hidden or empty tables are skipped, so the last candidates shown remain readable after
        // the window closes. The location is frozen along with them: after SetCursorLocation(100,
        // 200, 2, 18) and a visible table, a later move to x 140 changes m_location only, and
        // CandidatesLocation() still gives 100.
        if (visible && !candidates.empty()) {
            im->m_candidates = candidates;
            im->m_candidatesLocation = im->m_location;
        }
    }
    g_dbus_method_invocation_return_value(invocation, nullptr);
}

// True means that both xdotool commands could be started, not that the keys reached the window.
bool InputMethod::Type(const std::string& keys, const std::function<void()>& pump) {
    Service focus;
    const std::string pid = std::to_string(getpid());
    if (!focus.Start({"xdotool", "search", "--sync", "--onlyvisible", "--pid", pid, "windowfocus", "--sync"}))
        return false;
    // The window belongs to this process, so its events have to be handled while xdotool waits for
    // it; the predicate serves only to call `pump`.
    focus.WaitUntil([&] {
        pump();
        return false;
    });
    Service typing;
    std::vector<std::string> argv{"xdotool", "key", "--delay", "30"};
    // Splits at single spaces: "h ao" gives "h" (end 1, at 2), then "ao" (no further space, at 4
    // ends the loop). Two spaces in a row would pass an empty argument.
    for (size_t at = 0; at < keys.size();) {
        size_t end = keys.find(' ', at);
        argv.push_back(keys.substr(at, end == std::string::npos ? std::string::npos : end - at));
        at = end == std::string::npos ? keys.size() : end + 1;
    }
    if (!typing.Start(argv))
        return false;
    typing.WaitUntil([&] {
        pump();
        return false;
    });
    // At least 300 ms more of pumping (30 times 10 ms), for input and panel calls that are still
    // on their way when xdotool is done.
    for (int i = 0; i < 30; ++i) {
        pump();
        usleep(10000);
    }
    return true;
}

// Returns a copy made under the lock. Candidates() locks separately, so a table arriving between
// the two calls can make them describe different updates.
InputMethod::Location InputMethod::CandidatesLocation() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_candidatesLocation;
}

std::vector<std::string> InputMethod::Candidates() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_candidates;
}

} // namespace testsupport
