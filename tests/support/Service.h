#pragma once

#include <string>
#include <vector>

#include "support/TempDir.h"

namespace testsupport {

// A system service a test runs for itself (a session bus, a sound server): a
// child process with its own runtime folder, stopped with the object. The
// child's standard output is kept in `output.txt` of the folder, its standard
// error in `errors.txt`.
class Service {
public:
    Service() = default;
    ~Service();
    Service(const Service&) = delete;
    Service& operator=(const Service&) = delete;

    // Starts `argv` (argv[0] looked up on PATH, or a path) with XDG_RUNTIME_DIR and HOME in
    // the runtime folder and `environment` ("NAME=value") added; false when the
    // program cannot be started.
    bool Start(const std::vector<std::string>& argv, const std::vector<std::string>& environment = {});
    // Waits up to `timeoutMs` until `ready` answers true (polled); false when the
    // child ended or the time ran out.
    template <typename Ready> bool WaitUntil(Ready ready, int timeoutMs = 10000);
    void Stop();
    bool Running() const;

    const std::string& RuntimeDir() const { return m_dir.Path(); } // ends with '/'
    std::string Output() const;
    std::string Errors() const;

private:
    static void Sleep(int ms);
    TempDir m_dir;
    int m_pid = -1;
};

template <typename Ready> bool Service::WaitUntil(Ready ready, int timeoutMs) {
    for (int waited = 0; waited < timeoutMs; waited += 20) {
        if (ready())
            return true;
        if (!Running())
            return false;
        Sleep(20);
    }
    return ready();
}

// Environment variables changed for the object's life; each comes back to
// its earlier value (or absence) when the object goes.
class ScopedEnvironment {
public:
    ScopedEnvironment() = default;
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;
    void Set(const std::string& name, const std::string& value);
    void Unset(const std::string& name);

private:
    void Remember(const std::string& name);
    struct Earlier {
        std::string name;
        bool present;
        std::string value;
    };
    std::vector<Earlier> m_earlier;
};

// A session bus of the test's own (dbus-daemon --session): while it runs,
// DBUS_SESSION_BUS_ADDRESS names it and the process's previous value is put
// back when it stops.
class SessionBus {
public:
    SessionBus();
    ~SessionBus();
    bool Started() const { return !m_address.empty(); }
    const std::string& Address() const { return m_address; }

private:
    Service m_daemon;
    std::string m_address;
    ScopedEnvironment m_environment;
};

} // namespace testsupport
