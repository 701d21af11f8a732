#pragma once

#include <memory>
#include <string>

#include "platform/Export.h"

// Media files played through the system's media framework (GStreamer): any file
// its installed plugins decode (WAV, MP3, Ogg Vorbis, FLAC at least), one
// pipeline per player. The framework is started by the first Open, never
// before, so a program that plays no music pays nothing for it.
namespace platform::media {

class PLATFORM_API Player {
public:
    // A player for a file (a native path), paused at its start; null when the
    // file does not exist or nothing can play it.
    static std::unique_ptr<Player> Open(const std::string& path);
    ~Player();
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    bool Play();
    // Pauses: the position is kept, as a stopped media graph keeps it.
    bool Stop();
    // Back to the start (it plays on from there when it was playing).
    bool Rewind();
    // The position in seconds (0 when unknown).
    double Position() const;

    enum class Event { None, Completed, Other };
    // At most one message of the player's bus, waiting at most `timeoutMs`:
    // Completed when it reached its end; Other for errors (also logged) and
    // anything else it reports.
    Event PollEvent(unsigned timeoutMs);

private:
    struct Impl;
    explicit Player(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

// Whether the media framework has been started in this process.
PLATFORM_API bool IsStarted();
// Plays into a sink that keeps real time and makes no sound, instead of the
// default audio output (tests; machines that must stay quiet). Players opened
// afterwards follow it. Without any usable audio output the default output
// does the same by itself.
PLATFORM_API void UseSilentOutput(bool silent);

} // namespace platform::media
