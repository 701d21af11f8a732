/*
 * Draws a scrollable picture by shifting it against a clipping rectangle. The picture's origin is
 * kept apart from m_absRect, so the move methods shift both by the same amount, and Draw subtracts
 * the scroll offsets from the origin. A new picture, a new size or a loaded skin ends in
 * UpdateRanges, which tells the scroll bars how large the content is.
 */
#include "gui/GUIHtmlView.h"

#include <cmath>

#include "gui/GUIDrawing.h"
#include "gui/GUIPicture.h"
#include "gui/GUIScrollBar.h"
#include "gui/GUIScrollBars.h"
#include "gui/GUISkinTable.h"
#include "tessel/core/ITQEngine.h"
#include "tessel/core/ITexture.h"
#include "tessel/gui/GUIEvents.h"
#include "tessel/gui/IGUIEnvironment.h"

namespace {

constexpr float kPictureZ = 0.5f;

} // namespace

CGUIHtmlView::CGUIHtmlView(int id, const CTQRect& rect, IGUIEnvironment* environment, IGUIElement* parent)
    : IGUIElement(id, rect, environment, parent), m_originX(m_absRect.x1), m_originY(m_absRect.y1) {
    SetTypeName(kTypeName);
    m_bars = std::make_unique<CGUIScrollBars>(this);
}

CGUIHtmlView::~CGUIHtmlView() {
    if (m_image != nullptr)
        m_image->Drop();
}

void CGUIHtmlView::SetImage(ITexture* texture) {
    // Grabbing before dropping matters when the same texture is set again: dropping first could
    // destroy it while it is still wanted.
    if (texture != nullptr)
        texture->Grab();
    if (m_image != nullptr)
        m_image->Drop();
    m_image = texture;
    UpdateRanges();
}

void CGUIHtmlView::UpdateRanges() {
    const CTQSize* size = m_image != nullptr ? m_image->GetSize() : nullptr;
    m_bars->SetContentSize(size != nullptr ? size->width : 0.0f, size != nullptr ? size->height : 0.0f);
}

void CGUIHtmlView::OnSizeChanged() {
    // The bars are made in the constructor body, so a call before that has nothing to lay out.
    if (m_bars == nullptr)
        return;
    m_bars->Layout();
    UpdateRanges();
}

void CGUIHtmlView::Move(float dx, float dy) {
    IGUIElement::Move(dx, dy);
    m_originX += dx;
    m_originY += dy;
}

void CGUIHtmlView::MoveTo(float x, float y) {
    // The shift is measured on the absolute rectangle: if x1 goes from 100 to 80, m_originX also
    // changes by -20.
    float oldX = m_absRect.x1, oldY = m_absRect.y1;
    IGUIElement::MoveTo(x, y);
    m_originX += m_absRect.x1 - oldX;
    m_originY += m_absRect.y1 - oldY;
}

void CGUIHtmlView::OnParentMoved(float dx, float dy) {
    IGUIElement::OnParentMoved(dx, dy);
    m_originX += dx;
    m_originY += dy;
}

void CGUIHtmlView::Draw() {
    if (!m_visible)
        return;
    ITQEngine* engine = m_environment != nullptr ? m_environment->GetEngine() : nullptr;
    if (engine != nullptr && m_image != nullptr) {
        int cx = 0, cy = 0, cw = 0, ch = 0;
        // The caller's clipping is saved here and put back after the picture, so the base drawing
        // below is not cut to the view.
        engine->GfxGetClipping(&cx, &cy, &cw, &ch);
        CTQRect view = m_bars->GetViewRect();
        engine->GfxSetClipping(tessel::gui::Pixel(view.x1), tessel::gui::Pixel(view.y1),
                               tessel::gui::Pixel(view.x2 - view.x1), tessel::gui::Pixel(view.y2 - view.y1));
        // Truncation keeps the picture on whole pixels: origin 10 with offset 3.5 gives 6.5, drawn
        // at 6.
        engine->TextureRender(m_image, std::trunc(m_originX - m_bars->GetOffsetX()),
                              std::trunc(m_originY - m_bars->GetOffsetY()), kPictureZ,
                              tessel::gui::kPictureWhite);
        engine->GfxSetClipping(cx, cy, cw, ch);
    }
    IGUIElement::Draw();
}

bool CGUIHtmlView::OnEvent(const InputEvent& event) {
    // The view itself must hold the focus and show its vertical bar; otherwise the wheel goes on
    // to the base class.
    if (m_enabled && m_visible && event.type == EET_MOUSE_INPUT_EVENT &&
        event.mouse.mouseKind == EMIE_MOUSE_WHEEL && m_bars->IsVerticalShown() && m_environment != nullptr &&
        m_environment->IsFocus(this)) {
        m_bars->Wheel(event.mouse.wheel);
        return true;
    }
    return IGUIElement::OnEvent(event);
}

void CGUIHtmlView::LoadAttributes(const char* table, bool onStack) {
    IGUIElement::LoadAttributes(table, onStack);
    tessel::gui::SkinTable skinTable(m_environment, table, onStack, false);
    if (!skinTable.IsOpen())
        return;
    m_bars->LoadAttributes(skinTable.Skin(), true, false);
    UpdateRanges();
}
