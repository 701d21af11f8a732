/*
 * Runs a private PulseAudio server with a null sink and records what is played into it. The
 * constructor writes the server's script, starts it and waits for its socket before it points
 * PULSE_SERVER there. The recorder is a second child that inherits this variable, so recording
 * needs a server that has started.
 */
#include "support/SoundServer.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace testsupport {

SoundServer::SoundServer() {
    const std::string dir = m_server.RuntimeDir();
    const std::string socket = dir + "native";
    std::ofstream(dir + "default.pa")
        << "load-module module-null-sink sink_name=tessel rate=44100 channels=2 "
           "format=s16le\n"
           "set-default-sink tessel\n"
           "load-module module-native-protocol-unix socket="
        << socket << " auth-anonymous=1\n";
    // Debug level: the server reports every underrun of a stream there.
    if (!m_server.Start({"pulseaudio", "-n", "-F", dir + "default.pa", "--daemonize=no",
                         "--exit-idle-time=-1", "--use-pid-file=no", "--log-target=stderr",
                         "--log-level=debug"}))
        return;
    if (!m_server.WaitUntil([&] { return std::filesystem::exists(socket); }))
        return;
    m_environment.Set("PULSE_SERVER", "unix:" + socket);
    m_started = true;
}

SoundServer::~SoundServer() {
    // The recorder is a client of the server, so it goes first.
    m_recorder.Stop();
    m_server.Stop();
}

bool SoundServer::StartRecording() {
    if (!m_recorder.Start({"parec", "--device=tessel.monitor", "--raw", "--format=s16le", "--rate=44100",
                           "--channels=2", "--latency-msec=20"}))
        return false;
    // Recording has begun once the first bytes arrive (the monitor delivers
    // silence while nothing plays).
    return m_recorder.WaitUntil([&] { return !m_recorder.Output().empty(); }, 5000);
}

std::vector<int16_t> SoundServer::StopRecording() {
    m_recorder.Stop();
    std::string bytes = m_recorder.Output();
    // Whole stereo frames only: 4 bytes hold 2 samples, so 10 bytes give 10 / 4 * 2 = 4 samples
    // and the last 2 bytes are dropped.
    std::vector<int16_t> samples(bytes.size() / 4 * 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(int16_t));
    return samples;
}

} // namespace testsupport
