#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "tessel/gui/IGUIElement.h"

class ITexture;
namespace tessel::activex {
class FlashPlayer;
}

// The Flash view: a movie played by the Flash player (engine/activex) into a
// texture stretched over the element. Every frame interval the player renders
// the movie, a movie at its last frame starts again, and the new picture is
// copied into the texture. The view passes no input to the movie.
//
// This platform has no Flash control: the player cannot load movies, the
// view draws nothing, and the first view that tries logs once (for the whole
// program) that movies cannot be played. Type "GUIElement".
class TQ_API CGUIFlash : public IGUIElement {
public:
    CGUIFlash(int id, const CTQRect& rect, IGUIEnvironment* environment, IGUIElement* parent,
              const std::u16string& movie);
    ~CGUIFlash() override;

    static constexpr uint32_t kDefaultInterval = 40;

    void Draw() override;
    void Update(float time, uint32_t ms) override;
    // Base keys; "FILE" (the movie), "INTERVAL" (ms per frame).
    void LoadAttributes(const char* table, bool onStack) override;

    // Loads a movie (a file of the installation, or an address) at the
    // element's size and starts it; false when it cannot be played.
    bool LoadMovie(const std::u16string& movie);
    // Puts another player in place (tests, or a renderer chosen later).
    void SetPlayer(std::unique_ptr<tessel::activex::FlashPlayer> player);
    tessel::activex::FlashPlayer* GetPlayer() const { return m_player.get(); }
    ITexture* GetTexture() const { return m_texture; }
    void SetFrameInterval(uint32_t ms) { m_interval = ms; }
    bool IsDirty() const { return m_dirty; }
    // How often a view has reported that it cannot play (at most once).
    static int CannotPlayReports();

private:
    std::unique_ptr<tessel::activex::FlashPlayer> m_player;
    ITexture* m_texture = nullptr;
    uint32_t m_interval = kDefaultInterval;
    uint32_t m_last = 0;
    bool m_dirty = false;
};
