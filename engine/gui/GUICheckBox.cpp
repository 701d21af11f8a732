/*
 * Shows one of two sprites stretched over the element, picked by the checked flag, with a label
 * drawn from a rectangle of its own. A left press flips the flag and then tells the parent. The
 * sprites come from LoadAttributes or the two image setters, which both go through Replace. The
 * label rectangle is kept in absolute coordinates, so Move and MoveTo have to carry it along with
 * the element.
 */
#include "gui/GUICheckBox.h"

#include "gui/GUIPicture.h"
#include "gui/GUISkinTable.h"
#include "tessel/core/ISprite.h"
#include "tessel/core/ITQEngine.h"
#include "tessel/gui/GUIEvents.h"
#include "tessel/gui/IGUIEnvironment.h"
#include "tessel/gui/IGUIFont.h"
#include "tessel/resources/TQScriptFile.h"

namespace {

constexpr float kBox = 10.0f;

} // namespace

CGUICheckBox::CGUICheckBox(int id, const CTQRect& rect, IGUIEnvironment* environment, IGUIElement* parent)
    : IGUIElement(id, rect, environment, parent) {
    SetTypeName(kTypeName);
    const CTQRect& r = m_absRect;
    m_boxRect = CTQRect(r.x1, r.y1, r.x1 + kBox, r.y1 + kBox);
    // The label starts 15 right of the element's left edge and is lowered by half the height that
    // a line of kBox leaves over: in an element 20 high it starts (20 - 10) / 2 = 5 below the top.
    m_labelRect = CTQRect(r.x1 + 15.0f, r.y1 + (r.y2 - r.y1 - kBox) / 2.0f, r.x1 + 90.0f, r.y2);
}

CGUICheckBox::~CGUICheckBox() {
    if (m_checkedSprite != nullptr)
        m_checkedSprite->Drop();
    if (m_uncheckedSprite != nullptr)
        m_uncheckedSprite->Drop();
}

// The old sprite is dropped only once the new one exists, so a missing engine or texture, or a
// failed creation, leaves the present picture in place. The sprite is passed by reference so that
// both pictures can share this code.
void CGUICheckBox::Replace(ISprite*& sprite, ITexture* texture, const CTQRect& clip) {
    ITQEngine* engine = m_environment != nullptr ? m_environment->GetEngine() : nullptr;
    if (engine == nullptr || texture == nullptr)
        return;
    AddResourceName(tessel::gui::TextureKey(texture));
    ISprite* made = engine->SpriteCreate(texture, clip.x1, clip.y1, clip.x2 - clip.x1, clip.y2 - clip.y1);
    if (made == nullptr)
        return;
    made->SetZ(m_zValue, -1);
    if (sprite != nullptr)
        sprite->Drop();
    sprite = made;
}

void CGUICheckBox::SetCheckImage(ITexture* texture, const CTQRect& clip) {
    Replace(m_checkedSprite, texture, clip);
}

void CGUICheckBox::SetUncheckImage(ITexture* texture, const CTQRect& clip) {
    Replace(m_uncheckedSprite, texture, clip);
}

void CGUICheckBox::Move(float dx, float dy) {
    IGUIElement::Move(dx, dy);
    // Shifting by the same distance keeps the offsets to the element, whichever way they were set.
    m_boxRect = CTQRect(m_boxRect.x1 + dx, m_boxRect.y1 + dy, m_boxRect.x2 + dx, m_boxRect.y2 + dy);
    m_labelRect = CTQRect(m_labelRect.x1 + dx, m_labelRect.y1 + dy, m_labelRect.x2 + dx, m_labelRect.y2 + dy);
}

void CGUICheckBox::MoveTo(float x, float y) {
    IGUIElement::MoveTo(x, y);
    const CTQRect& r = m_absRect;
    m_boxRect = CTQRect(r.x1, r.y1, r.x1 + kBox, r.y1 + kBox);
    float w = m_labelRect.x2 - m_labelRect.x1, h = m_labelRect.y2 - m_labelRect.y1;
    // The label keeps its size and is placed 5 beyond the element's right edge: with the edge at x
    // 120 it starts at 125.
    m_labelRect = CTQRect(r.x2 + 5.0f, r.y1, r.x2 + 5.0f + w, r.y1 + h);
}

void CGUICheckBox::Draw() {
    if (!m_visible)
        return;
    ITQEngine* engine = m_environment != nullptr ? m_environment->GetEngine() : nullptr;
    if (engine != nullptr) {
        if (ISprite* s = m_checked ? m_checkedSprite : m_uncheckedSprite)
            engine->SpriteRenderStretch(s, m_absRect.x1, m_absRect.y1, m_absRect.x2, m_absRect.y2);
        if (m_font != nullptr && !m_text.empty()) {
            // The font may serve other elements too, so its colour is restored after the label.
            CTQColor old = m_font->SetColor(m_textColor);
            m_font->DrawAligned(m_labelRect, m_text.c_str(), 0, 0, 0.1f);
            m_font->SetColor(old);
        }
    }
    IGUIElement::Draw();
}

bool CGUICheckBox::OnEvent(const InputEvent& event) {
    if (event.type == EET_MOUSE_INPUT_EVENT && event.mouse.mouseKind == EMIE_LMOUSE_PRESSED_DOWN &&
        m_enabled && m_visible) {
        // While the box has the focus, a press outside it only gives up the focus and leaves the
        // flag alone.
        if (m_environment != nullptr && m_environment->IsFocus(this) &&
            !IsPointInside(CTQVector(event.mouse.x, event.mouse.y))) {
            m_environment->RemoveFocus(this);
            return false;
        }
        // Flipped before the event is sent, so a handler that calls IsChecked gets the new state.
        m_checked = !m_checked;
        if (m_parent != nullptr) {
            // The handler may remove the box from its parent; the extra reference keeps it alive
            // until the call returns.
            Grab();
            m_parent->OnEvent(tessel::gui::MakeGuiEvent(this, nullptr, EGET_CHECKBOX_CHANGED));
            Drop();
        }
        return true;
    }
    return IGUIElement::OnEvent(event);
}

void CGUICheckBox::LoadAttributes(const char* table, bool onStack) {
    IGUIElement::LoadAttributes(table, onStack);
    tessel::gui::SkinTable skinTable(m_environment, table, onStack);
    CTQScriptFile* skin = skinTable.Skin();
    ITQEngine* engine = skinTable.Engine();
    if (skinTable.IsOpen()) {
        // The index picks the setter below, so the checked key must stay first.
        static const char* const kKeys[2] = {"ECHECK_IMG_CHECK", "ECHECK_IMG_UNCHECK"};
        for (int i = 0; i < 2; ++i) {
            if (!skin->Findfield(kKeys[i]))
                continue;
            if (skin->IsTable(-1)) {
                CTQRect clip(0.0f, 0.0f, 0.0f, 0.0f);
                skin->GetfieldRect("CLIP", clip);
                std::u16string file = skin->Getfieldwchar("FILE", u"");
                ITexture* texture = file.empty() ? nullptr : engine->TextureLoad(file.c_str(), false);
                if (i == 0)
                    SetCheckImage(texture, clip);
                else
                    SetUncheckImage(texture, clip);
            }
            skin->Freefield();
        }
    }
}
