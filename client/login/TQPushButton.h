#pragma once

#include <vector>

#include "platform/Canvas.h"
#include "platform/Dialog.h"

// The owner-drawn push button of the login phase (the line buttons). In picture
// mode it shows one picture of a strip of equally wide pictures; in drawn mode
// (no pictures) a grey two-part gradient with a border and its text. It keeps a
// selected ("pushed") state that a press toggles, and sends its command when
// the button is released while it holds the mouse capture, wherever the
// pointer is then.
class CTQPushButton : public platform::dialog::Control {
public:
    explicit CTQPushButton(int id);

    // Picture mode: the strip cut into pictures `width` wide and the indices of
    // the normal, hover, pushed and disabled pictures (-1: none); the button is
    // sized to one picture. An unusable strip leaves the button in drawn mode.
    bool SetPictures(const platform::Canvas& strip, int width, int normal, int hover, int pushed,
                     int disabled);
    bool IsPictureMode() const { return !m_pictures.empty(); }

    void SetPushed(bool pushed); // stores and repaints
    bool IsPushed() const { return m_pushed; }
    void SetToggle(bool toggle) { m_toggle = toggle; }
    bool IsHover() const { return m_hover; }

    // The picture drawn now (picture mode), and whether it is drawn blended at
    // 50 % because the button is disabled without a disabled picture.
    int CurrentPicture(bool* blended = nullptr) const;

    bool OnEraseBackground(platform::Canvas& canvas) override;
    void Paint(platform::Canvas& canvas) override;

    // Drawn-mode colours (grey levels, the same in red, green and blue).
    static constexpr int kUpperTop = 230;
    static constexpr int kUpperBottom = 200;
    static constexpr int kLowerTop = 180;
    static constexpr int kLowerBottom = 190;
    static constexpr int kBorder = 150;

protected:
    void OnMouseMove(POINT pt, WPARAM keys) override;
    void OnMouseHover(POINT pt) override;
    void OnMouseLeave() override;
    void OnLButtonDown(POINT pt, WPARAM keys) override;
    void OnLButtonUp(POINT pt, WPARAM keys) override;

private:
    void PaintDrawn(platform::Canvas& canvas);

    std::vector<platform::Canvas> m_pictures;
    int m_normal = -1, m_hoverIndex = -1, m_pushedIndex = -1, m_disabled = -1;
    bool m_hover = false;
    bool m_tracking = false;
    bool m_pushed = false;
    bool m_toggle = true;
};
