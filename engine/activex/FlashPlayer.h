#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tessel/Export.h"

// The Flash player behind the GUI's Flash view. The player keeps the part that
// is the system's own: play state, nested pauses, the redraw flag, the movie's
// 32-bit top-down bitmap, quality names and the script-command listener. The
// movie itself is drawn by a movie renderer (IMovieRenderer), the stand-in for
// the platform's Flash control. No such renderer exists on this platform: a
// player made without one has no control, so its frame queries answer -1,
// LoadMovie fails and Render draws nothing. A renderer for the movie format
// can be added later by registering its factory (SetMovieRendererFactory);
// the GUI does not change.
namespace tessel::activex {

// Receives the movie's script commands ("FSCommand"), as narrow text.
class FlashListener {
public:
    virtual ~FlashListener() = default;
    virtual void OnScriptCommand(const std::string& command, const std::string& arguments) = 0;
};

// What a renderer tells its player: the movie's picture changed (a rectangle
// or a region was invalidated), or the movie sent a script command.
class IMovieSite {
public:
    virtual ~IMovieSite() = default;
    virtual void Invalidate() = 0;
    virtual void ScriptCommand(const std::string& command, const std::string& arguments) = 0;
};

// The control's side: what the player asks of whatever plays the movie.
class IMovieRenderer {
public:
    virtual ~IMovieRenderer() = default;
    // The player to report to (null before the renderer goes).
    virtual void SetSite(IMovieSite* site) = 0;
    // The movie (a path or an address); false when it cannot be had.
    virtual bool LoadMovie(const std::string& movie, int width, int height) = 0;
    // "Low", "Medium" or "High".
    virtual void SetQuality(const char* quality) = 0;
    virtual void Play() = 0;
    virtual void Stop() = 0;
    virtual void GotoFrame(int frame) = 0;
    virtual int CurrentFrame() = 0;
    virtual int TotalFrames() = 0;
    virtual bool IsPlaying() = 0;
    virtual bool IsLooping() = 0;
    // The movie has played to its end and stopped there.
    virtual bool IsEnded() = 0;
    // Draws the movie's content over the bitmap (width × height, 32-bit
    // top-down rows), which the player has filled white.
    virtual void Draw(uint32_t* pixels, int width, int height) = 0;
};

using MovieRendererFactory = std::unique_ptr<IMovieRenderer> (*)();
// The factory players are made with; null (the default here) means no control.
TQ_API void SetMovieRendererFactory(MovieRendererFactory factory);
TQ_API MovieRendererFactory GetMovieRendererFactory();

class TQ_API FlashPlayer : public IMovieSite {
public:
    enum class State { Empty, Loaded, Playing, Stopped };
    // The largest movie bitmap side the player makes.
    static constexpr int kMaxSide = 4096;

    // With the registered renderer factory (no control without one).
    FlashPlayer();
    explicit FlashPlayer(std::unique_ptr<IMovieRenderer> renderer);
    ~FlashPlayer() override;
    FlashPlayer(const FlashPlayer&) = delete;
    FlashPlayer& operator=(const FlashPlayer&) = delete;

    // Whether a control (renderer) is there.
    bool HasControl() const { return m_renderer != nullptr; }
    void SetListener(FlashListener* listener) { m_listener = listener; }

    // Sets the movie; false without control, when the control refuses it or
    // for a size that is not positive or above kMaxSide. On success the
    // bitmap has the movie's size and the player is loaded.
    bool LoadMovie(const std::string& movie, int width, int height, void* hostWindow);
    // 0 "Low", 1 "Medium", 2 "High"; other indexes change nothing.
    void SetQuality(int index);
    // The quality last chosen ("" before any).
    const std::string& GetQuality() const { return m_quality; }
    void Play();
    void Stop();
    void GotoFrame(int frame);
    int CurrentFrame();
    int TotalFrames();
    bool IsPlaying();
    bool IsLooping();
    // Counts nested pauses; the first stops playback unless the movie has ended.
    void Pause();
    int GetPauseCount() const { return m_pauses; }
    // Draws the movie into the bitmap when the control asked for a redraw
    // since the last time; true when it drew.
    bool Render();
    const uint32_t* GetBits() const { return m_bits.empty() ? nullptr : m_bits.data(); }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    State GetState() const { return m_state; }
    void* GetHostWindow() const { return m_hostWindow; }

    // IMovieSite
    void Invalidate() override { m_redraw = true; }
    void ScriptCommand(const std::string& command, const std::string& arguments) override;

private:
    std::unique_ptr<IMovieRenderer> m_renderer;
    FlashListener* m_listener = nullptr;
    State m_state = State::Empty;
    int m_pauses = 0;
    bool m_redraw = true;
    std::string m_quality;
    int m_width = 0;
    int m_height = 0;
    std::vector<uint32_t> m_bits;
    void* m_hostWindow = nullptr;
};

} // namespace tessel::activex
