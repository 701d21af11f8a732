#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "tessel/core/EngineFigures.h"

struct lua_State;

// The frame's figures for authors (F11, or TESSEL_STATS=1): frame time (mean
// and worst of the last second), frames per second, draw calls and state
// changes, textures and atlas pages with their memory, the Lua heap, GUI
// elements, scene nodes, live sounds and the bytes in and out of each
// connection. Taken each frame from the engine and the connections, summed up
// once a second, written to the log then and shown over the frame.
class CFrameFigures {
public:
    using Clock = std::chrono::steady_clock;

    void SetOn(bool on);
    bool IsOn() const { return m_on; }
    // One frame: its time and the engine's figures of it (taken before the
    // overlay draws). Once a second the summary lines are made anew and, when
    // on, logged.
    void OnFrame(double frameMs, const TQEngineFigures& engine, lua_State* L, Clock::time_point now);
    const std::vector<std::u16string>& Lines() const { return m_lines; }

private:
    void Summarise(const TQEngineFigures& engine, lua_State* L);

    bool m_on = false;
    Clock::time_point m_start{};
    bool m_started = false;
    double m_sumMs = 0.0;
    double m_worstMs = 0.0;
    int m_frames = 0;
    std::vector<std::u16string> m_lines;
};
