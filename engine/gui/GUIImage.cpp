/*
 * Draws one texture, either turned or clipped, and turns mouse and key input into moves and events
 * for the parent. A left press on a draggable picture starts a drag and records the mouse; later
 * moves shift the element by the distance from that record and renew it. Leaving the picture, a
 * right press or losing the focus ends the drag. The parent hears of these steps through Tell,
 * while LoadAttributes sets the picture and its options from a skin table.
 */
#include "gui/GUIImage.h"

#include "gui/GUIPicture.h"
#include "gui/GUISkinTable.h"
#include "tessel/core/ITQEngine.h"
#include "tessel/core/ITexture.h"
#include "tessel/gui/GUIEvents.h"
#include "tessel/gui/IGUIEnvironment.h"
#include "tessel/resources/TQScriptFile.h"

namespace {

constexpr unsigned kFocusBox = 0xFFFF00FFu;
constexpr int kFocusBoxWidth = 2;
// The turned picture is drawn with this fixed colour; m_color does not reach it.
constexpr unsigned kRotatedColor = 0xFFFFFFFEu;

} // namespace

CGUIImage::CGUIImage(int id, const CTQRect& rect, IGUIEnvironment* environment, IGUIElement* parent)
    : IGUIElement(id, rect, environment, parent) {
    SetTypeName(kTypeName);
}

CGUIImage::~CGUIImage() {
    if (m_texture != nullptr)
        m_texture->Drop();
}

void CGUIImage::SetImage(ITexture* texture, const CTQRect& clip) {
    // The new texture is grabbed before the old one is dropped, so setting the current texture
    // again cannot free it in between.
    if (texture != nullptr)
        texture->Grab();
    if (m_texture != nullptr) {
        // The old picture leaves the resource list only when nothing else
        // here still records it under that name.
        m_texture->Drop();
    }
    m_texture = texture;
    // Clearing the picture leaves m_clip as it was; Draw does not use it without a texture.
    if (texture == nullptr)
        return;
    AddResourceName(tessel::gui::TextureKey(texture));
    const CTQSize* size = texture->GetSize();
    m_clip = CTQRect(0.0f, 0.0f, size->width, size->height);
    // Both sides must be positive for the clip to count. A clip of 16,16,48,32 draws a 32 by 16
    // part, while 0,0,0,0 keeps the whole picture set above.
    if (clip.x2 - clip.x1 > 0.0f && clip.y2 - clip.y1 > 0.0f)
        m_clip = clip;
}

// Draw takes the turning path for angles above 0 alone, so a turn of -90 has to be given as 270.
void CGUIImage::SetRotary(float pivotX, float pivotY, float degrees) {
    m_rotary[0] = pivotX;
    m_rotary[1] = pivotY;
    m_rotary[2] = degrees;
}

void CGUIImage::SetRevRect(float x, float y, float w, float h) {
    m_rev[0] = x;
    m_rev[1] = y;
    m_rev[2] = w;
    m_rev[3] = h;
    m_revSet = true;
}

void CGUIImage::Draw() {
    if (!m_visible)
        return;
    ITQEngine* engine = m_environment != nullptr ? m_environment->GetEngine() : nullptr;
    if (engine != nullptr && m_texture != nullptr) {
        const CTQRect& r = m_absRect;
        if (m_bkColor.a > 0.0f)
            engine->RenderFillRect(r.x1, r.y1, r.x2, r.y2, m_bkColor.GetHWColor(), m_zValue);
        // The turned path ignores m_clip, m_rev and m_zValue and places the picture from the
        // element's top-left corner.
        if (m_rotary[2] > 0.0f) {
            engine->TextureRenderRotate(m_texture, m_rotary[0], m_rotary[1], r.x1, r.y1, m_rotary[2], 1.0f,
                                        1.0f, 0.5f, kRotatedColor);
        } else {
            engine->TextureRenderClip(m_texture, r.x1 + m_rev[0], r.y1 + m_rev[1] + m_rev[3],
                                      r.x2 - r.x1 + m_rev[2], r.y2 - r.y1 + m_rev[3], m_clip.x1, m_clip.y1,
                                      m_clip.x2 - m_clip.x1, m_clip.y2 - m_clip.y1, 0.0f, m_zValue,
                                      m_color.GetHWColor());
        }
        // m_environment needs no test of its own here, because a non-null engine was obtained
        // through it.
        if (m_dragEnabled && m_environment->IsFocus(this))
            engine->RenderBox(r.x1, r.y1, r.x2, r.y2, kFocusBox, kFocusBoxWidth, 0.5f);
        if (m_fill)
            engine->RenderFillRect(r.x1, r.y1, r.x2, r.y2, m_color.GetHWColor(), 0.5f);
    }
    IGUIElement::Draw();
}

// The result says whether there was a parent to tell, not whether the parent handled the event.
bool CGUIImage::Tell(int kind) {
    if (m_parent == nullptr)
        return false;
    InputEvent e = tessel::gui::MakeGuiEvent(this, nullptr, kind);
    m_parent->OnEvent(e);
    return true;
}

bool CGUIImage::OnEvent(const InputEvent& event) {
    if (event.type == EET_GUI_EVENT) {
        // Focus events of other elements can pass through here too, so the drag ends just when
        // this picture is the one losing it.
        if (event.gui.guiKind == EGET_ELEMENT_FOCUS_LOST && event.gui.caller == this)
            m_dragging = false;
        return IGUIElement::OnEvent(event);
    }
    if (event.type == EET_MOUSE_INPUT_EVENT) {
        const float x = event.mouse.x, y = event.mouse.y;
        switch (event.mouse.mouseKind) {
        case EMIE_LMOUSE_PRESSED_DOWN:
            if (m_dragEnabled) {
                // The first move is measured from this point, so the picture does not jump when
                // the drag begins.
                m_lastMouse[0] = x;
                m_lastMouse[1] = y;
                m_dragging = true;
                Tell(EGET_IMG_LPDOWN);
                return true;
            }
            if (m_urlEvent)
                return true;
            break;
        case EMIE_RMOUSE_PRESSED_DOWN:
            m_dragging = false;
            if (m_dragEnabled) {
                Tell(EGET_IMG_RPDOWN);
                return true;
            }
            break;
        case EMIE_LMOUSE_LEFT_UP:
            // With a URL text the release opens it and returns unhandled, and the parent gets no
            // EGET_IMG_LEFTUP.
            if (!m_urlText.empty()) {
                if (m_environment != nullptr && m_environment->GetEngine() != nullptr)
                    m_environment->GetEngine()->ShellOpen(m_urlText.c_str());
                return false;
            }
            m_dragging = false;
            Tell(EGET_IMG_LEFTUP);
            return true;
        case EMIE_MOUSE_MOVED: {
            const CTQRect& d = m_dragRect;
            // The limit applies to the mouse, not to the picture's edges, and excludes the right
            // and bottom borders. Moves outside it leave m_lastMouse alone: with a limit of 1024,
            // going from 1020 to 1030 does nothing, and coming back to 1010 moves the picture by
            // -10.
            if (m_dragEnabled && m_dragging && x >= d.x1 && x < d.x2 && y >= d.y1 && y < d.y2) {
                Move(x - m_lastMouse[0], y - m_lastMouse[1]);
                m_lastMouse[0] = x;
                m_lastMouse[1] = y;
                Tell(EGET_IMG_MOVE);
                return true;
            }
            break;
        }
        case EMIE_MOUSE_LEAVE:
            m_dragging = false;
            break;
        default:
            break;
        }
        return IGUIElement::OnEvent(event);
    }
    if (event.type == EET_KEY_INPUT_EVENT && m_dragEnabled && m_keyMove && m_environment != nullptr &&
        m_environment->IsFocus(this)) {
        const bool down = event.key.pressedDown != 0;
        switch (event.key.key) {
        case 33:
        case 34:
            // Reordering waits for the release, so holding the key down does not repeat it; the
            // press is still taken.
            if (!down && m_parent != nullptr) {
                if (event.key.key == 33)
                    m_parent->BringToUp(this);
                else
                    m_parent->BringToDown(this);
            }
            return true;
        case 37:
            Move(-1.0f, 0.0f);
            return true;
        case 38:
            Move(0.0f, -1.0f);
            return true;
        case 39:
            Move(1.0f, 0.0f);
            return true;
        case 40:
            Move(0.0f, 1.0f);
            return true;
        case 46:
            if (!down) {
                // The parent's handler and Remove may give up the last other references. This
                // extra one keeps the object alive until both have finished, and no member is
                // touched after Drop.
                Grab();
                Tell(EGET_IMG_KEYDEL);
                Remove();
                Drop();
            }
            return true;
        default:
            break;
        }
    }
    return IGUIElement::OnEvent(event);
}

void CGUIImage::LoadAttributes(const char* table, bool onStack) {
    IGUIElement::LoadAttributes(table, onStack);
    tessel::gui::SkinTable skinTable(m_environment, table, onStack);
    CTQScriptFile* skin = skinTable.Skin();
    ITQEngine* engine = skinTable.Engine();
    if (skinTable.IsOpen()) {
        CTQRect clip(0.0f, 0.0f, 0.0f, 0.0f);
        skin->GetfieldRect("CLIP", clip);
        // A missing key resets the option here, as it does for COLOR (opaque white) and FILL,
        // whereas a missing FILE keeps the current picture.
        m_dragEnabled = skin->Getfieldbool("BDRAG", false);
        std::u16string file = skin->Getfieldwchar("FILE", u"");
        // CLIP takes effect through this call, so without a FILE it changes nothing.
        if (!file.empty())
            SetImage(engine->TextureLoad(file.c_str(), false), clip);
        CTQColor color(1.0f, 1.0f, 1.0f, 1.0f);
        skin->GetfieldColor("COLOR", color);
        SetColor(color);
        m_fill = skin->Getfieldbool("FILL", false);
    }
}
