#pragma once

#include "tessel/gui/IGUIElement.h"

class ITexture;

// One textured picture: clipped, turned about a pivot, tinted, optionally
// dragged with the mouse within a limiting rectangle and moved, reordered or
// deleted with keys while it has the focus. Type "GUIImage".
class TQ_API CGUIImage : public IGUIElement {
public:
    CGUIImage(int id, const CTQRect& rect, IGUIEnvironment* environment, IGUIElement* parent);
    ~CGUIImage() override;

    static constexpr const char16_t* kTypeName = u"GUIImage";
    // Where dragging may take the mouse when no rectangle was given.
    static CTQRect DefaultDragRect() { return CTQRect(0.0f, 0.0f, 1024.0f, 724.0f); }

    void Draw() override;
    bool OnEvent(const InputEvent& event) override;
    void LoadAttributes(const char* table, bool onStack) override;

    // The picture (counted, recorded as a resource) and the part drawn; an
    // empty clip means the whole picture.
    void SetImage(ITexture* texture, const CTQRect& clip);
    ITexture* GetImage() const { return m_texture; }
    void SetClip(const CTQRect& clip) { m_clip = clip; }
    const CTQRect& GetClip() const { return m_clip; }
    void SetColor(const CTQColor& color) { m_color = color; }
    const CTQColor& GetColor() const { return m_color; }
    // Pivot in pixels from the top-left corner, angle in degrees; an angle
    // above 0 draws the whole picture turned.
    void SetRotary(float pivotX, float pivotY, float degrees);
    void SetDrag(bool on) { m_dragEnabled = on; }
    bool IsDrag() const { return m_dragEnabled; }
    bool IsDragging() const { return m_dragging; }
    // The rectangle is copied; null restores the default limit.
    void SetDragRect(const CTQRect* rect) { m_dragRect = rect != nullptr ? *rect : DefaultDragRect(); }
    const CTQRect& GetDragRect() const { return m_dragRect; }
    void SetKeyMove(bool on) { m_keyMove = on; }
    void SetFill(bool on) { m_fill = on; }
    // Adjusts the drawn rectangle: offsets of the left and top and additions
    // to the width and height.
    void SetRevRect(float x, float y, float w, float h);

private:
    bool Tell(int kind);

    ITexture* m_texture = nullptr;
    CTQRect m_clip{0.0f, 0.0f, 0.0f, 0.0f};
    float m_rev[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    bool m_revSet = false;
    CTQRect m_dragRect = DefaultDragRect();
    float m_lastMouse[2] = {0.0f, 0.0f};
    CTQColor m_color{1.0f, 1.0f, 1.0f, 1.0f};
    float m_rotary[3] = {0.0f, 0.0f, 0.0f};
    bool m_dragEnabled = false;
    bool m_dragging = false;
    bool m_keyMove = true;
    bool m_fill = false;
};
