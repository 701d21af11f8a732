/*
 * Draws a button either from a strip of pictures or, without one, from grey gradients, and turns
 * mouse messages into hover and pushed states. The first move asks for hover tracking, the hover
 * notice lights the button, and leaving clears both, ready for the next visit. A press takes the
 * capture and may change the pushed state; the release sends the command. Painting only reads
 * these states, so a change of state has to invalidate the button to be seen.
 */
#include "login/TQPushButton.h"

#include <algorithm>

namespace {

constexpr uint32_t Grey(int level) {
    uint32_t v = static_cast<uint32_t>(level);
    return (v << 16) | (v << 8) | v;
}

// Every channel multiplied by `factor`, capped at 255.
uint32_t Scale(uint32_t colour, double factor) {
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        double channel = static_cast<double>((colour >> shift) & 0xFF) * factor;
        // The cap keeps a channel in its own byte: 200 times 1.3 is 260, whose ninth bit would
        // spill into the next channel.
        out |= static_cast<uint32_t>(std::min(255.0, channel)) << shift;
    }
    return out;
}

} // namespace

CTQPushButton::CTQPushButton(int id) : Control(id) {}

bool CTQPushButton::SetPictures(const platform::Canvas& strip, int width, int normal, int hover, int pushed,
                                int disabled) {
    m_pictures.clear();
    if (strip.Empty() || width < 1)
        return false;
    // Only whole pictures are cut: a strip 100 wide with width 32 gives three, and the last 4
    // columns are ignored.
    for (int x = 0; x + width <= strip.Width(); x += width) {
        platform::Canvas picture(width, strip.Height());
        picture.Blit(strip, RECT{x, 0, x + width, strip.Height()}, RECT{0, 0, width, strip.Height()});
        m_pictures.push_back(std::move(picture));
    }
    if (m_pictures.empty())
        return false;
    m_normal = normal;
    m_hoverIndex = hover;
    m_pushedIndex = pushed;
    m_disabled = disabled;
    const RECT& r = Rect();
    Move(RECT{r.left, r.top, r.left + width, r.top + strip.Height()});
    Invalidate();
    return true;
}

void CTQPushButton::SetPushed(bool pushed) {
    m_pushed = pushed;
    Invalidate();
}

int CTQPushButton::CurrentPicture(bool* blended) const {
    int index = m_normal;
    // An index of 0 counts as no picture here, just like -1, and the normal one stays; a disabled
    // index of 0, by contrast, is used.
    if (m_hover && m_hoverIndex > 0)
        index = m_hoverIndex;
    if (m_pushed && m_pushedIndex > 0)
        index = m_pushedIndex; // pushed wins over hover
    bool blend = false;
    // Disabled outranks hover and pushed. With no disabled picture the one chosen so far stays and
    // is drawn blended.
    if (!IsEnabled()) {
        if (m_disabled == -1)
            blend = true;
        else
            index = m_disabled;
    }
    if (blended != nullptr)
        *blended = blend;
    return index;
}

// ---------------------------------------------------------------------------
// Mouse

void CTQPushButton::OnMouseMove(POINT, WPARAM) {
    if (!m_tracking) {
        TrackMouse(50);
        m_tracking = true;
    }
}

void CTQPushButton::OnMouseHover(POINT) {
    m_hover = true;
    Invalidate();
}

void CTQPushButton::OnMouseLeave() {
    m_hover = false;
    m_tracking = false;
    Invalidate();
}

void CTQPushButton::OnLButtonDown(POINT, WPARAM) {
    SetCapture();
    // A press before the hover notice still takes the capture and so sends the command on release,
    // but leaves the pushed state as it was.
    if (m_hover) {
        // Without toggling, a press sets the state and the release does not clear it; that takes
        // SetPushed(false).
        m_pushed = m_toggle ? !m_pushed : true;
        Invalidate();
    }
}

void CTQPushButton::OnLButtonUp(POINT, WPARAM) {
    if (!HasCapture())
        return;
    // Released anywhere: the command goes out as long as the press began here.
    SendCommand();
    ReleaseCapture();
}

// ---------------------------------------------------------------------------
// Drawing

bool CTQPushButton::OnEraseBackground(platform::Canvas&) {
    return true; // the button paints every pixel it owns; nothing is erased first
}

void CTQPushButton::Paint(platform::Canvas& canvas) {
    if (!IsPictureMode()) {
        PaintDrawn(canvas);
        return;
    }
    bool blended = false;
    int index = CurrentPicture(&blended);
    // An index outside the strip, such as a normal index of -1, draws nothing.
    if (index < 0 || index >= static_cast<int>(m_pictures.size()))
        return;
    const platform::Canvas& picture = m_pictures[static_cast<size_t>(index)];
    canvas.Blit(picture, RECT{0, 0, picture.Width(), picture.Height()}, RECT{0, 0, Width(), Height()},
                std::nullopt, blended ? 50 : 100);
}

void CTQPushButton::PaintDrawn(platform::Canvas& canvas) {
    RECT r{0, 0, Width(), Height()};
    double factor = m_pushed ? 0.7 : 1.0;
    canvas.Frame(r, Scale(Grey(kBorder), factor));
    r = RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    if (!m_pushed) {
        canvas.Frame(r, 0xFFFFFF);
        r = RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    }
    // Measured inside the frames: at height 20 an unpushed button has 2 to 18 left and the halves
    // meet at 10.
    int middle = r.top + (r.bottom - r.top) / 2;
    auto gradients = [&](double f) {
        canvas.GradientV(RECT{r.left, r.top, r.right, middle}, Scale(Grey(kUpperTop), f),
                         Scale(Grey(kUpperBottom), f));
        canvas.GradientV(RECT{r.left, middle, r.right, r.bottom}, Scale(Grey(kLowerTop), f),
                         Scale(Grey(kLowerBottom), f));
    };
    gradients(factor);
    // At 1.3 the upper greys 230 and 200 both reach the cap, so the upper half turns white, while
    // the lower runs from 234 to 247.
    if (m_hover && !m_pushed)
        gradients(1.3); // the lighter pass over the first
    if (HasFocus())
        canvas.FocusRect(RECT{2, 2, Width() - 2, Height() - 2});
    if (platform::Font* font = GetFont())
        canvas.DrawText(Text(), RECT{0, 0, Width(), Height()}, *font, 0x000000,
                        platform::DT_CENTER | platform::DT_VCENTER | platform::DT_SINGLELINE);
}
