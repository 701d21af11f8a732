#pragma once

#include <gio/gio.h>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "support/BusPeer.h"
#include "support/Service.h"

namespace testsupport {

// A real input method of the test's own: IBus with its pinyin engine on a
// session bus of its own, on the X display of the test (xvfb-run), and a
// candidate panel of the test's own on the input method's bus that records
// where the candidate window would stand and what it would show. Start it
// before the windowing starts: SDL finds the input method when its video
// starts, through the address file in XDG_CONFIG_HOME, which it sets.
class InputMethod {
public:
    InputMethod();
    ~InputMethod();
    // Empty when everything runs; otherwise what did not.
    const std::string& Failure() const { return m_failure; }

    // Types keys with xdotool into the focused window of this process (given
    // the input focus first), calling `pump` until the typing is done and a
    // little after: xdotool's key names, "z h o n g w e n space".
    bool Type(const std::string& keys, const std::function<void()>& pump);

    struct Location {
        int x = 0, y = 0, width = 0, height = 0;
    };
    // Where the candidate window stood (screen coordinates) when the panel was
    // last asked to show candidates, and those candidates.
    Location CandidatesLocation();
    std::vector<std::string> Candidates();

private:
    static void OnPanelCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                            GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self);

    SessionBus m_bus;
    Service m_daemon;
    std::string m_failure;
    std::string m_address;
    ScopedEnvironment m_environment;

    std::unique_ptr<BusPeer> m_panel;

    std::mutex m_mutex;
    Location m_location; // the latest
    Location m_candidatesLocation;
    std::vector<std::string> m_candidates;
};

} // namespace testsupport
