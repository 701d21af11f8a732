#pragma once

#include <string>
#include <vector>

#include "tessel/core/IAnimation.h"
#include "tessel/foundation/TQColor.h"
#include "tessel/scene/ISceneNode.h"

class IAnimation;
class IGUIFont;
class ISprite;
class ITexture;

// A group: draws nothing itself, only its children.
class TQ_API CEmptySceneNode : public ISceneNode {
public:
    CEmptySceneNode(CTQSceneManager* manager, ISceneNode* parent, int id);
};

// One sprite on the node's four corners; its children are drawn too.
class TQ_API CSpriteSceneNode : public ISceneNode {
public:
    CSpriteSceneNode(CTQSceneManager* manager, ISceneNode* parent, int id, ISprite* sprite);
    ~CSpriteSceneNode() override;
    void Render() override;
    void Draw() override;
    void SetZ(float z) override;
    ISprite* GetSprite() const { return m_sprite; }
    void SetSprite(ISprite* sprite);

private:
    ISprite* m_sprite = nullptr;
};

// A part of a texture on the node's corners, tinted, or the whole texture
// turned by the rotary record. Its children are not drawn.
class TQ_API CTextureSceneNode : public ISceneNode {
public:
    CTextureSceneNode(CTQSceneManager* manager, ISceneNode* parent, int id, ITexture* texture,
                      const CTQRect& source);
    ~CTextureSceneNode() override;
    void Render() override;
    void Draw() override;
    void SetNodeColor(unsigned color) override { m_color = color; }
    unsigned GetNodeColor() const { return m_color; }
    void SetClip(const CTQRect& rect) override { m_source = rect; }
    unsigned GetPixel(float x, float y) override;
    void SetTexture(ITexture* texture);
    ITexture* GetTexture() const { return m_texture; }

private:
    ITexture* m_texture = nullptr;
    CTQRect m_source;
    unsigned m_color = 0xFFFFFFFFu;
};

// Frames of an animation played in time on the node's corners. Its children
// are not drawn, and not animated while it does not play.
class TQ_API CAnimSceneNode : public ISceneNode {
public:
    CAnimSceneNode(CTQSceneManager* manager, ISceneNode* parent, int id, IAnimation* animation);
    ~CAnimSceneNode() override;
    void Render() override;
    void Draw() override;
    void OnAnimate(float time, uint32_t now) override;
    void SetAnimation(IAnimation* animation);
    bool SetCurrentAnim(const char16_t* name);
    // False (and nothing drawn) for an index outside the animation's frames.
    bool SetCurrentFrame(int index);
    void SetAnimationSpeed(int ms) { m_speed = ms < 0 ? 0u : static_cast<uint32_t>(ms); }
    void Play();
    void Stop() { m_playing = false; }
    void Resume() { m_playing = true; }
    void NextFrame();
    bool IsPlaying() const { return m_playing; }
    int GetCurrentFrame() const { return m_sprite != nullptr ? m_current : -1; }
    // Told (with the node) each time the sequence reaches its end; held counted.
    void SetEndListener(ISceneNodeAnimator* listener);

private:
    void Step();

    IAnimation* m_animation = nullptr;
    TQAnimSequence m_sequence;
    std::vector<int> m_custom;
    bool m_playing = false;
    int m_step = 1;
    int m_customIndex = 0;
    int m_current = -1;
    ISprite* m_sprite = nullptr;
    uint32_t m_speed = 100;
    uint32_t m_lastStep = 0;
    ISceneNodeAnimator* m_endListener = nullptr;
};

// A text in a font and colour inside the node's bounding box, drawn after
// every picture. Its children are not drawn.
class TQ_API CTextSceneNode : public ISceneNode {
public:
    CTextSceneNode(CTQSceneManager* manager, ISceneNode* parent, int id, const std::u16string& text,
                   IGUIFont* font, const CTQColor& color);
    ~CTextSceneNode() override;
    void Render() override;
    void Draw() override;
    void SetText(const std::u16string& text) { m_text = text; }
    const std::u16string& GetText() const { return m_text; }

private:
    std::u16string m_text;
    IGUIFont* m_font = nullptr;
    CTQColor m_color;
};

// Moves a node by a constant velocity (pixels per second) each time the scene is drawn.
class TQ_API CSceneNodeAnimatorFly : public ISceneNodeAnimator {
public:
    CSceneNodeAnimatorFly(float vx, float vy) : m_vx(vx), m_vy(vy) {}
    void AnimateNode(ISceneNode* node, uint32_t ms) override;

private:
    float m_vx, m_vy;
    uint32_t m_last = 0;
    bool m_started = false;
};
