#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/Service.h"

namespace testsupport {

// A PulseAudio server of the test's own: one null sink ("tessel", 44.1 kHz,
// 16-bit stereo) in a private runtime folder. While it runs PULSE_SERVER names
// it, so SDL's PulseAudio driver and GStreamer's sink play into the sink; what
// they play is recorded from the sink's monitor with parec.
class SoundServer {
public:
    static constexpr int kRate = 44100;
    SoundServer();
    ~SoundServer();
    bool Started() const { return m_started; }

    // Starts recording the monitor; Stop returns the samples recorded
    // (interleaved left, right).
    bool StartRecording();
    std::vector<int16_t> StopRecording();
    // The server's log (underruns are reported there).
    std::string Log() const { return m_server.Errors(); }

private:
    Service m_server;
    Service m_recorder;
    bool m_started = false;
    ScopedEnvironment m_environment;
};

} // namespace testsupport
