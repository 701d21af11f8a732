/*
 * Runs child processes for tests inside a private temporary folder, and changes environment
 * variables for a limited time. Start forks and keeps the child's pid, Running and WaitUntil poll
 * it, and Stop ends its process group. SessionBus joins the two: it starts the daemon, waits for
 * its socket and then publishes the address to the test process.
 */
#include "support/Service.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace testsupport {

Service::~Service() {
    Stop();
}

bool Service::Start(const std::vector<std::string>& argv, const std::vector<std::string>& environment) {
    if (argv.empty() || m_pid > 0)
        return false;
    // Path() ends with '/', which the copy drops: "/tmp/x/" becomes "/tmp/x".
    const std::string runtime = m_dir.Path().substr(0, m_dir.Path().size() - 1);
    chmod(runtime.c_str(), 0700); // runtime folders are private
    const std::string output = m_dir.Path() + "output.txt";
    const std::string errors = m_dir.Path() + "errors.txt";
    pid_t pid = fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        // The child leads a group of its own, so that Stop can signal it and its descendants
        // through -m_pid without reaching the test program.
        setpgid(0, 0);
        int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out >= 0)
            dup2(out, 1);
        if (err >= 0)
            dup2(err, 2);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        setenv("HOME", runtime.c_str(), 1);
        for (const std::string& entry : environment)
            putenv(const_cast<char*>(entry.c_str()));
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    m_pid = pid;
    return true;
}

bool Service::Running() const {
    if (m_pid <= 0)
        return false;
    int status = 0;
    // 0 means still alive. A child found ended is reaped here; waitpid in Stop then gives -1,
    // which Stop also takes as ended.
    return waitpid(m_pid, &status, WNOHANG) == 0;
}

void Service::Stop() {
    if (m_pid <= 0)
        return;
    // SIGTERM first, then up to 100 polls 20 ms apart, about 2 seconds, before SIGKILL.
    kill(-m_pid, SIGTERM);
    for (int i = 0; i < 100; ++i) {
        int status = 0;
        if (waitpid(m_pid, &status, WNOHANG) != 0) {
            m_pid = -1;
            return;
        }
        Sleep(20);
    }
    kill(-m_pid, SIGKILL);
    waitpid(m_pid, nullptr, 0);
    m_pid = -1;
}

std::string Service::Output() const {
    return TempDir::Read(m_dir.Path() + "output.txt");
}

std::string Service::Errors() const {
    return TempDir::Read(m_dir.Path() + "errors.txt");
}

void Service::Sleep(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

ScopedEnvironment::~ScopedEnvironment() {
    // Newest first: a name set twice has two entries, and the older one, written back last, holds
    // the value from before this object.
    for (auto it = m_earlier.rbegin(); it != m_earlier.rend(); ++it) {
        if (it->present)
            setenv(it->name.c_str(), it->value.c_str(), 1);
        else
            unsetenv(it->name.c_str());
    }
}

void ScopedEnvironment::Remember(const std::string& name) {
    const char* value = getenv(name.c_str());
    m_earlier.push_back(Earlier{name, value != nullptr, value != nullptr ? value : ""});
}

void ScopedEnvironment::Set(const std::string& name, const std::string& value) {
    Remember(name);
    setenv(name.c_str(), value.c_str(), 1);
}

void ScopedEnvironment::Unset(const std::string& name) {
    Remember(name);
    unsetenv(name.c_str());
}

SessionBus::SessionBus() {
    const std::string socket = m_daemon.RuntimeDir() + "bus";
    const std::string address = "unix:path=" + socket;
    if (!m_daemon.Start({"dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=" + address}))
        return;
    if (!m_daemon.WaitUntil([&] { return std::filesystem::exists(socket); }))
        return;
    m_environment.Set("DBUS_SESSION_BUS_ADDRESS", address);
    m_address = address;
}

SessionBus::~SessionBus() {
    // The daemon ends here, before the members go and m_environment puts the old address back.
    m_daemon.Stop();
}

} // namespace testsupport
