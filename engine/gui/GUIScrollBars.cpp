/*
 * Keeps a widget's two scroll bars placed, sized and ranged against the widget's own rectangle.
 * The state that ties the methods together is the visibility of the bars: showing one shortens the
 * other in Layout and shrinks the view rectangle. SetContentSize works out the ranges from the
 * view as it is at that moment, so it has to run again after a bar is shown, hidden or resized.
 * Scroll offsets are not stored here but read from the bars.
 */
#include "gui/GUIScrollBars.h"

#include <algorithm>
#include <cmath>

#include "gui/GUIScrollBar.h"
#include "tessel/gui/IGUIElement.h"
#include "tessel/resources/TQScriptFile.h"

CGUIScrollBars::CGUIScrollBars(IGUIElement* owner) : m_owner(owner) {
    IGUIEnvironment* env = owner->GetEnvironment();
    CTQRect none(0.0f, 0.0f, m_size, m_size);
    m_vertical = new CGUIScrollBar(false, 0, none, env, owner);
    m_horizontal = new CGUIScrollBar(true, 0, none, env, owner);
    m_vertical->SetVisible(false);
    m_horizontal->SetVisible(false);
    Layout();
}

CGUIScrollBars::~CGUIScrollBars() {
    m_vertical->Drop();
    m_horizontal->Drop();
}

bool CGUIScrollBars::IsBar(const IGUIElement* element) const {
    return element != nullptr && (element == m_vertical || element == m_horizontal);
}

void CGUIScrollBars::SetSize(float size) {
    if (std::isfinite(size) && size > 0.0f)
        m_size = size;
    Layout();
}

bool CGUIScrollBars::IsVerticalShown() const {
    return m_vertical->IsVisible();
}

bool CGUIScrollBars::IsHorizontalShown() const {
    return m_horizontal->IsVisible();
}

void CGUIScrollBars::ShowVertical(bool show) {
    m_vertical->SetVisible(show);
    Layout();
}

void CGUIScrollBars::ShowHorizontal(bool show) {
    m_horizontal->SetVisible(show);
    Layout();
}

void CGUIScrollBars::Layout() {
    CTQSize s = m_owner->GetAbsoluteSize();
    const bool v = IsVerticalShown();
    const bool h = IsHorizontalShown();
    // With both bars shown on a 200 by 100 owner and a thickness of 18, the vertical bar is 82
    // long at x 182 and the horizontal one 182 long at y 82, leaving the corner square free. The
    // clamp stops an owner smaller than a bar from giving a negative length.
    float vLength = std::max(s.height - (h ? m_size : 0.0f), 0.0f);
    float hLength = std::max(s.width - (v ? m_size : 0.0f), 0.0f);
    m_vertical->SetRect(s.width - m_size, 0.0f, m_size, vLength);
    m_horizontal->SetRect(0.0f, s.height - m_size, hLength, m_size);
}

void CGUIScrollBars::LoadAttributes(CTQScriptFile* skin, bool vertical, bool horizontal) {
    if (skin == nullptr || skin->GetLua() == nullptr || skin->GetTop() == 0 || !skin->IsTable(-1))
        return;
    int top = skin->GetTop();
    SetSize(skin->Getfieldfloat("SUBSCROLL_SIZE", m_size));
    struct Side {
        const char* key;
        bool wanted;
        CGUIScrollBar* bar;
    };
    const Side sides[2] = {{"ELIST_SCROLL_V", vertical, m_vertical},
                           {"ELIST_SCROLL_H", horizontal, m_horizontal}};
    for (const Side& side : sides) {
        if (!side.wanted || !skin->Findfield(side.key))
            continue;
        if (skin->IsTable(-1)) {
            side.bar->SetVisible(true);
            // When both bars were hidden and both are wanted, the vertical one is first placed at
            // full length and then shortened by the second pass.
            Layout();
            side.bar->LoadAttributes(nullptr, true);
        }
        skin->Freefield();
    }
    skin->SetTop(top);
}

CTQRect CGUIScrollBars::GetViewRect() const {
    CTQRect r = m_owner->GetAbsoluteRect();
    // An owner narrower than the bar gives an empty view at its left edge, not an inverted
    // rectangle.
    if (IsVerticalShown())
        r.x2 = std::max(r.x1, r.x2 - m_size);
    if (IsHorizontalShown())
        r.y2 = std::max(r.y1, r.y2 - m_size);
    return r;
}

CTQSize CGUIScrollBars::GetViewSize() const {
    CTQRect r = GetViewRect();
    return CTQSize(r.x2 - r.x1, r.y2 - r.y1);
}

float CGUIScrollBars::GetOffsetX() const {
    return m_horizontal->GetPos();
}

float CGUIScrollBars::GetOffsetY() const {
    return m_vertical->GetPos();
}

void CGUIScrollBars::SetContentSize(float width, float height) {
    CTQSize view = GetViewSize();
    // Content 500 high in a view of 82 gives a range of 418. A NaN or infinite difference gives 0.
    auto excess = [](float content, float shown) {
        float e = content - shown;
        return std::isfinite(e) && e > 0.0f ? e : 0.0f;
    };
    m_horizontal->SetRange(excess(width, view.width));
    m_vertical->SetRange(excess(height, view.height));
}

bool CGUIScrollBars::Wheel(float wheel) {
    float old = m_vertical->GetPos();
    m_vertical->SetPos(old - m_vertical->GetStep() * wheel);
    // Compares the position read back from the bar, so a request that leaves it where it was
    // returns false.
    return m_vertical->GetPos() != old;
}
