#pragma once

#include <vector>

#include "tessel/core/IAnimation.h"
#include "tessel/gui/IGUIElement.h"

class ISprite;
class ITQEngine;
class CTQScriptFile;

// Frames of an engine animation played in time and drawn stretched over the
// element. Type "GUIAnimationImage". The sequence played is a copy (custom
// frames included), so nothing points into the caller's or the animation's data.
class TQ_API CGUIAnimationImage : public IGUIElement {
public:
    CGUIAnimationImage(int id, const CTQRect& rect, IGUIEnvironment* environment, IGUIElement* parent);
    ~CGUIAnimationImage() override;

    static constexpr const char16_t* kTypeName = u"GUIAnimationImage";

    void Draw() override;
    void Update(float time, uint32_t ms) override;
    void LoadAttributes(const char* table, bool onStack) override;

    // Drops the old animation, holds the new one, stops and forgets the sequence.
    void SetAnimation(IAnimation* animation);
    IAnimation* GetAnimation() const { return m_animation; }
    // Selects a named sequence of the animation; false when it has none.
    bool SetCurrentAnim(const char16_t* name);
    // Shows a frame of the animation; false (and nothing shown) outside its frames.
    bool SetCurrentFrame(int index);
    void SetAnimationSpeed(int ms) { m_interval = ms < 0 ? 0 : static_cast<uint32_t>(ms); }
    void SetLoopMode(int mode) { m_loopMode = mode; }
    void SetStartFrame(int frame);
    void SetFrameCount(int count);
    void SetDirection(int direction) { m_sequence.direction = direction; }
    void Play();
    void Stop();
    void Resume() { m_playing = true; }
    // One step in the sequence's direction; playing stops.
    void NextFrame();
    bool IsPlay() const { return m_playing; }

    int GetCurrentFrame() const { return m_currentFrame; }
    int GetPosition() const { return m_position; }
    int GetFrameCount() const { return m_frameCount; }
    int GetLoopMode() const { return m_loopMode; }
    uint32_t GetInterval() const { return m_interval; }
    const TQAnimSequence& GetSequence() const { return m_sequence; }

    // An animation cut from a sheet picture into frames of the given size
    // (kept by the engine under the file's name); null when the picture cannot
    // be had or the size is empty.
    static IAnimation* CreateFromFile(ITQEngine* engine, const std::u16string& file, const CTQSize& frame,
                                      int speed, bool loop);

    // An animation built from the "SPRITE_ANIM" sub-table of the skin table on
    // top of the skin script's stack; null without one.
    static IAnimation* CreateFromSkinTable(ITQEngine* engine, CTQScriptFile* skin,
                                           const std::u16string& name);

private:
    // The frame shown at a place of the sequence, by its direction.
    int FrameAt(int position) const;
    void ShowPosition();
    void Step();

    IAnimation* m_animation = nullptr;
    TQAnimSequence m_sequence;
    std::vector<int> m_custom;
    bool m_playing = false;
    uint32_t m_interval = 100;
    uint32_t m_lastTime = 0;
    int m_loopMode = 6;
    int m_step = 1;
    int m_position = 0;
    int m_frameCount = 0;
    int m_currentFrame = -1;
    ISprite* m_currentSprite = nullptr;
};
