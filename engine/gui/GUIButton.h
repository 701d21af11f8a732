#pragma once

#include <array>
#include <string>

#include "tessel/gui/IGUIElement.h"

class CGUIAnimationImage;
class CGUIImageList;
class IAnimation;
class ITexture;

// A picture button: state pictures (normal, hover, pressed, disabled) or an
// animation with frame ranges for those looks, state text colours, a click
// sound, and the normal, push (toggling) and tab (staying pressed) kinds.
// Type "GUIButton". Its image list and animation image are its own and not in
// the tree; they follow the button's rectangle.
class TQ_API CGUIButton : public IGUIElement {
public:
    CGUIButton(int id, const CTQRect& rect, IGUIEnvironment* environment, IGUIElement* parent);
    ~CGUIButton() override;

    static constexpr const char16_t* kTypeName = u"GUIButton";
    // A frame range: first frame and count; a first frame of -1 is never played.
    using FrameRange = std::array<int, 2>;

    void Draw() override;
    void Update(float time, uint32_t ms) override;
    bool OnEvent(const InputEvent& event) override;
    void LoadAttributes(const char* table, bool onStack) override;
    bool IsTransparentAt(float x, float y) override;
    void SetEnable(bool value) override;
    void Move(float dx, float dy) override;
    void MoveTo(float x, float y) override;
    void SetSize(float w, float h) override;

    // Cuts the clip part of the texture into cells, row by row; shows the first.
    void AddImageGrid(ITexture* texture, const CTQRect& clip, const CTQSize& cell);
    void SetImageList(ITexture* texture, const CTQSize& cell);
    // Each appends a picture; the looks use the first four in the order added.
    void SetNormalImage(ITexture* texture, const CTQRect& clip);
    void SetPressImage(ITexture* texture, const CTQRect& clip);
    void SetHoverImage(ITexture* texture, const CTQRect& clip);
    void SetDisableImage(ITexture* texture, const CTQRect& clip);
    // Cuts count cells of the button's size from the texture (left to right
    // when it is as high as the button, top to bottom when as wide) as the four looks.
    void SetAllImage(ITexture* texture, int count);
    // count cells of the button's size, left to right from the point.
    void SetAllImageEx(ITexture* texture, int count, const CTQVector& first);
    bool SetAnimationFile(const std::u16string& file, const CTQSize& frame, int speed, bool loop);
    void SetPressFrames(const FrameRange& range) { m_pressFrames = range; }
    void SetHoverFrames(const FrameRange& range) { m_hoverFrames = range; }
    void SetNormalFrames(const FrameRange& range) { m_normalFrames = range; }
    void SetShowAnimation(bool on) { m_showAnimation = on; }
    void PlayPressFrames() { PlayFrames(m_pressFrames, 1); }
    void PlayHoverFrames() { PlayFrames(m_hoverFrames, 3); }
    void PlayNormalFrames() { PlayFrames(m_normalFrames, 4); }
    void SetAnimState(int state) { m_animState = state; }
    int GetAnimState() const { return m_animState; }
    bool PlayClickSound();
    void SetISound(bool on) { m_hasSound = on; }
    void SetSoundFile(const std::u16string& file) { m_soundFile = file; }
    const std::u16string& GetSoundFile() const { return m_soundFile; }
    void SetPushButton(bool on) { m_pushButton = on; }
    bool IsPushButton() const { return m_pushButton; }
    bool IsPressed() const { return m_pressed; }
    void SetPressed(bool pressed);
    void SetTabStyle(bool on) { m_tabStyle = on; }
    bool IsHovered() const { return m_hovered; }
    // Whether the hover look shows (a tab that becomes active drops it).
    void SetHovered(bool hovered) { m_hovered = hovered; }
    void FitToImage();
    void SetAnimation(IAnimation* animation);
    bool SetCurrentAnim(const char16_t* name);
    void ShowAnimation(bool on);
    void PlayAnimation();
    void StopAnimation();
    bool IsPlayAnim() const;
    // Colours whose alpha is not 0 replace the normal, hover and pressed text colours.
    void SetBtnStateCor(const CTQColor& normal, const CTQColor& hot, const CTQColor& pressed);
    CGUIImageList* GetImageList() const { return m_images; }
    CGUIAnimationImage* GetAnimationImage() const { return m_anim; }
    // How many times the click sound was started (for the host's checks).
    int GetClickSoundsPlayed() const { return m_clicksPlayed; }

private:
    void PlayFrames(const FrameRange& range, int state);
    void FollowRect();
    // Sends a GUI event to the parent; then the raw event's fate by parentReceive.
    bool Report(int kind, const InputEvent& raw);
    bool Unhandled(const InputEvent& raw);
    void AddLook(ITexture* texture, const CTQRect& clip);
    void ApplyStateColor(const CTQColor& color);

    bool m_pushButton = false;
    bool m_pressed = false;
    bool m_hovered = false;
    bool m_tabStyle = false;
    bool m_showAnimation = false;
    FrameRange m_pressFrames{-1, -1};
    FrameRange m_hoverFrames{-1, -1};
    FrameRange m_normalFrames{-1, -1};
    int m_animState = 0;
    std::u16string m_soundFile;
    bool m_hasSound = false;
    int m_clicksPlayed = 0;
    CGUIImageList* m_images = nullptr;
    CGUIAnimationImage* m_anim = nullptr;
};
