/*
 * Two scroll bars, one with a float position and either orientation, one vertical with
 * whole-number positions and pages, each built from three child buttons over an optional track
 * picture. Button events from the parts and mouse events meet in OnEvent, which changes the
 * position through SetPos; that clamps the value and moves the thumb, after which the parent is
 * told through SendToParent. A press on an arrow also arms a CGUIArrowRepeat, which Update polls
 * with the millisecond clock to repeat the step. A press on the thumb starts a drag, during which
 * pointer moves are turned back into positions by the inverse of the thumb's placement.
 */
#include "gui/GUIScrollBar.h"

#include <algorithm>
#include <cmath>

#include "gui/GUIButton.h"
#include "gui/GUIPicture.h"
#include "gui/GUISkinTable.h"
#include "tessel/core/ITQEngine.h"
#include "tessel/core/ITexture.h"
#include "tessel/gui/GUIEvents.h"
#include "tessel/gui/IGUIEnvironment.h"
#include "tessel/resources/TQScriptFile.h"

namespace {

constexpr unsigned kTrackWhite = 0xFFFFFFFEu;
// Indexed by part id minus one, so the order must stay up, down, thumb.
constexpr const char* kPartTables[3] = {"ESLB_BTN_LEFTUP", "ESLB_BTN_RIGHTDOWN", "ESLB_BTN_SCROLL"};

// Whether `later` has come, on a millisecond clock that may wrap.
bool Reached(uint32_t now, uint32_t later) {
    // The unsigned difference read as signed gives the right order across a wrap as long as the
    // two times lie less than 2^31 ms apart: now = 5 and later = 0xFFFFFFFB differ by 10, so the
    // time has come, although 5 is the smaller number.
    return static_cast<int32_t>(now - later) >= 0;
}

// A part's button-up ends a drag and a held arrow, and the bar takes the
// event; the bar's or a part's loss of focus ends them too and goes on.
bool EndHold(const InputEvent& event, IGUIElement* bar, bool fromPart, bool& dragging,
             CGUIArrowRepeat& repeat) {
    const bool buttonUp = event.gui.guiKind == EGET_BUTTON_LUP;
    const bool ends =
        buttonUp ? fromPart
                 : event.gui.guiKind == EGET_ELEMENT_FOCUS_LOST && (event.gui.caller == bar || fromPart);
    if (!ends)
        return false;
    dragging = false;
    repeat.Release();
    return buttonUp;
}

// A part button of a bar: its own reference is kept besides the bar's, so a
// script that takes it out of the tree leaves the bar a valid pointer.
CGUIButton* MakePart(int which, IGUIEnvironment* env, IGUIElement* bar) {
    auto* part = new CGUIButton(which, CTQRect(0.0f, 0.0f, 0.0f, 0.0f), env, bar);
    return part;
}

// Fills the background first and stretches the picture over it. A background with zero alpha is
// skipped, and without an engine nothing is drawn.
void DrawTrack(IGUIEnvironment* env, const CTQRect& r, const CTQColor& bk, ITexture* track, float z) {
    ITQEngine* engine = env != nullptr ? env->GetEngine() : nullptr;
    if (engine == nullptr)
        return;
    if (bk.a > 0.0f)
        engine->RenderFillRect(r.x1, r.y1, r.x2, r.y2, bk.GetHWColor(), z);
    if (track != nullptr)
        engine->TextureRenderStretch(track, std::trunc(r.x1), std::trunc(r.y1), std::trunc(r.x2),
                                     std::trunc(r.y2), z, kTrackWhite);
}

// Returns null when the skin names no file or the load fails, and callers then keep the track they
// have. A loaded texture's key is recorded with the owner's resources.
ITexture* LoadTrack(tessel::gui::SkinTable& table, IResReferenceManager* owner) {
    std::u16string file = table.Skin()->Getfieldwchar("FILE", u"");
    if (file.empty())
        return nullptr;
    ITexture* texture = table.Engine()->TextureLoad(file.c_str(), false);
    if (texture != nullptr)
        owner->AddResourceName(tessel::gui::TextureKey(texture));
    return texture;
}

// The new texture is grabbed before the old one is dropped: if both are the same object and the
// slot holds its last reference, the other order would destroy it before it is stored. Null
// empties the slot.
void SetTexture(ITexture*& slot, ITexture* texture) {
    if (texture != nullptr)
        texture->Grab();
    if (slot != nullptr)
        slot->Drop();
    slot = texture;
}

} // namespace

// Meant to be polled on each update; it reports at most one step per call.
int CGUIArrowRepeat::Due(uint32_t ms) {
    if (m_arrow == 0)
        return 0;
    // The press carries no time, so the first poll after Hold just sets the deadline. Polled at
    // 1000, the first repeat is due at 1400.
    if (!m_started) {
        m_started = true;
        m_next = ms + CGUIScrollBar::kRepeatDelay;
        return 0;
    }
    if (!Reached(ms, m_next))
        return 0;
    // Counted from this poll and not from the missed deadline, so a slow frame gives one step and
    // no burst: due at 1400 but polled at 1460, it steps once and is next due at 1510.
    m_next = ms + CGUIScrollBar::kRepeatInterval;
    return m_arrow;
}

// ---------------------------------------------------------------------------
// CGUIScrollBar

CGUIScrollBar::CGUIScrollBar(bool horizontal, int id, const CTQRect& rect, IGUIEnvironment* environment,
                             IGUIElement* parent)
    : IGUIElement(id, rect, environment, parent), m_horizontal(horizontal) {
    SetTypeName(kTypeName);
    for (int which = kUpPart; which <= kThumbPart; ++which)
        CreatePart(which, Thickness());
}

// Gives back the bar's own references: one for each part, and the one SetTexture took on the
// track.
CGUIScrollBar::~CGUIScrollBar() {
    for (CGUIButton*& part : m_parts)
        if (part != nullptr)
            part->Drop();
    if (m_track != nullptr)
        m_track->Drop();
}

float CGUIScrollBar::Thickness() const {
    CTQSize s = GetAbsoluteSize();
    return m_horizontal ? s.height : s.width;
}

float CGUIScrollBar::Length() const {
    CTQSize s = GetAbsoluteSize();
    return m_horizontal ? s.width : s.height;
}

// Takes a valid part id, as the index is not checked here. Without a length from the skin a part
// is as long as the bar is thick, which makes it square.
float CGUIScrollBar::PartLength(int which) const {
    float skin = m_skinLength[which - 1];
    return skin > 0.0f ? skin : Thickness();
}

CGUIButton* CGUIScrollBar::GetPart(int which) const {
    return which >= kUpPart && which <= kThumbPart ? m_parts[which - 1] : nullptr;
}

// A bar 200 long and 20 thick with square parts leaves 200 - 60 = 140 for the thumb to travel.
float CGUIScrollBar::TrackLength() const {
    return Length() - PartLength(kUpPart) - PartLength(kDownPart) - PartLength(kThumbPart);
}

// The first call for an id makes the button; later calls find it in m_parts and set its rectangle
// again, so calling this repeatedly adds no second button. An id outside 1 to 3 is ignored.
void CGUIScrollBar::CreatePart(int which, float thickness) {
    if (which < kUpPart || which > kThumbPart)
        return;
    CGUIButton*& part = m_parts[which - 1];
    if (part == nullptr) {
        part = MakePart(which, m_environment, this);
        // The thumb passes the pointer's moves on while it is dragged (it
        // holds the focus then).
        part->SetParentReceive(which == kThumbPart);
    }
    float along = m_skinLength[which - 1] > 0.0f ? m_skinLength[which - 1] : thickness;
    float length = Length();
    float offset = 0.0f;
    if (which == kDownPart)
        offset = length - along;
    if (m_horizontal)
        part->SetRect(offset, 0.0f, along, thickness);
    else
        part->SetRect(0.0f, offset, thickness, along);
    // The rectangle set above put the thumb at offset 0, on the up arrow, so it has to be moved to
    // where the position wants it.
    if (which == kThumbPart)
        PlaceThumb();
}

void CGUIScrollBar::PlaceParts() {
    for (int which = kUpPart; which <= kThumbPart; ++which)
        CreatePart(which, Thickness());
}

// Turns the position into an offset inside the bar. With a track of 140, a range of 100, a
// position of 50 and an up arrow of 20, the thumb starts at 140 / 100 * 50 + 20 = 90.
void CGUIScrollBar::PlaceThumb() {
    CGUIButton* thumb = m_parts[kThumbPart - 1];
    if (thumb == nullptr)
        return;
    float track = TrackLength();
    // No track (or no range) to travel: the thumb rests after the up arrow.
    float offset = track > 0.0f && m_range > 0.0f ? track / m_range * m_pos : 0.0f;
    offset += PartLength(kUpPart);
    if (m_horizontal)
        thumb->MoveTo(offset, 0.0f);
    else
        thumb->MoveTo(0.0f, offset);
}

void CGUIScrollBar::OnSizeChanged() {
    PlaceParts();
}

void CGUIScrollBar::SetPos(float pos) {
    // Written as a negated comparison so that a range that is not a number is refused as well.
    if (!(m_range > 0.0f))
        return;
    // Stored on every accepted call, so a call that leaves the position where it was makes
    // GetDelta 0.
    m_previous = m_pos;
    if (!(pos >= 0.0f)) // below 0, or not a number
        m_pos = 0.0f;
    else if (pos > m_range)
        m_pos = m_range;
    else
        m_pos = pos;
    PlaceThumb();
}

void CGUIScrollBar::SetRange(float range) {
    // An infinite or not-a-number range counts as 0, which keeps the divisions by the range finite
    // and holds the bar at position 0.
    m_range = std::isfinite(range) ? range : 0.0f;
    if (!(m_range > 0.0f)) {
        m_pos = 0.0f;
        m_previous = 0.0f;
    } else if (m_pos > m_range) {
        m_pos = m_range;
    }
    PlaceThumb();
}

void CGUIScrollBar::SetTrackTexture(ITexture* texture) {
    SetTexture(m_track, texture);
}

// Inverse of PlaceThumb, in absolute coordinates. For a bar starting at 10 with an up arrow of 20,
// a track of 140, a range of 100 and a thumb held 5 from its start, the coordinate 105 gives (105
// - 35) / 140 * 100 = 50.
float CGUIScrollBar::PositionFromPointer(float coordinate) const {
    float track = TrackLength();
    if (!(track > 0.0f) || !(m_range > 0.0f))
        return m_pos;
    float start = (m_horizontal ? m_absRect.x1 : m_absRect.y1) + PartLength(kUpPart);
    float pos = (coordinate - (start + m_dragOffset)) / track * m_range;
    // std::clamp would let a not-a-number value through, so it is caught before the clamp.
    if (!std::isfinite(pos))
        return m_pos;
    return std::clamp(pos, 0.0f, m_range);
}

float CGUIScrollBar::PointerCoordinate() const {
    float x = 0.0f, y = 0.0f;
    ITQEngine* engine = m_environment != nullptr ? m_environment->GetEngine() : nullptr;
    if (engine != nullptr)
        engine->InputGetMousePos(&x, &y);
    return m_horizontal ? x : y;
}

// The parent is held through a local pointer during the call: its handler may release it or take
// the bar out of it, and the Drop must reach the same object the Grab did.
void CGUIScrollBar::SendToParent(int kind, IGUIElement* element) {
    if (m_parent == nullptr)
        return;
    IGUIElement* parent = m_parent;
    parent->Grab();
    parent->OnEvent(tessel::gui::MakeGuiEvent(this, element, kind));
    parent->Drop();
}

// Shared by the press and the repeats from Update. The position is set before either event goes
// out, so a handler that reads it sees the new value.
void CGUIScrollBar::Step(int which) {
    CGUIButton* arrow = GetPart(which);
    // The script reached by the events may remove the bar.
    Grab();
    SetPos(which == kUpPart ? m_pos - m_step : m_pos + m_step);
    // The bar takes the focus so that the wheel works on it after an arrow click.
    if (m_environment != nullptr && !m_environment->IsFocus(this))
        m_environment->SetFocus(this);
    SendToParent(EGET_SCROLLBAR_CHANGED, nullptr);
    SendToParent(which == kUpPart ? EGET_SCROLLBAR_LEFTUP : EGET_SCROLLBAR_RIGHTDOWN, arrow);
    Drop();
}

// True means the bar has used the event. A disabled or hidden bar uses none and does not hand them
// to the base class either.
bool CGUIScrollBar::OnEvent(const InputEvent& event) {
    if (!m_enabled || !m_visible)
        return false;
    if (event.type == EET_GUI_EVENT) {
        IGUIElement* caller = event.gui.caller;
        const bool fromPart =
            caller != nullptr && (caller == m_parts[0] || caller == m_parts[1] || caller == m_parts[2]);
        switch (event.gui.guiKind) {
        case EGET_BUTTON_LDOWN:
            if (caller == m_parts[kUpPart - 1] || caller == m_parts[kDownPart - 1]) {
                int which = caller == m_parts[kUpPart - 1] ? kUpPart : kDownPart;
                // Held from here on: the step moves the focus from the arrow
                // to the bar, which must not end the hold.
                Step(which);
                m_repeat.Hold(which);
                return true;
            }
            if (caller == m_parts[kThumbPart - 1]) {
                m_dragging = true;
                const CTQRect& t = caller->GetAbsoluteRect();
                // Distance from the thumb's start to the pointer, subtracted again in
                // PositionFromPointer so that the thumb does not jump under the pointer: a thumb
                // at 90 grabbed at 95 gives 5.
                m_dragOffset = PointerCoordinate() - (m_horizontal ? t.x1 : t.y1);
                return true;
            }
            break;
        case EGET_BUTTON_LUP:
        case EGET_ELEMENT_FOCUS_LOST:
            if (EndHold(event, this, fromPart, m_dragging, m_repeat))
                return true;
            break;
        default:
            break;
        }
        return IGUIElement::OnEvent(event);
    }
    if (event.type != EET_MOUSE_INPUT_EVENT)
        return IGUIElement::OnEvent(event);
    const float along = m_horizontal ? event.mouse.x : event.mouse.y;
    switch (event.mouse.mouseKind) {
    case EMIE_LMOUSE_PRESSED_DOWN:
        if (m_dragging) {
            // The thumb's own press, passed on: its coordinates are the
            // exact place the drag holds the thumb by.
            CGUIButton* thumb = m_parts[kThumbPart - 1];
            m_dragOffset = along - (m_horizontal ? thumb->GetAbsoluteRect().x1 : thumb->GetAbsoluteRect().y1);
            return true;
        }
        break;
    case EMIE_MOUSE_MOVED:
        if (m_dragging) {
            float old = m_pos;
            SetPos(PositionFromPointer(along));
            // Moves that leave the position unchanged, such as those beyond either end of the
            // track, send nothing but still count as used.
            if (m_pos != old)
                SendToParent(EGET_SCROLLBAR_CHANGED, nullptr);
            return true;
        }
        break;
    case EMIE_LMOUSE_LEFT_UP:
        m_repeat.Release();
        if (m_dragging) {
            m_dragging = false;
            // As after an arrow click, the focus goes to the bar so that the wheel can follow a
            // drag. If the thumb's button-up event came first, EndHold has already ended the drag
            // and this branch is not entered.
            if (m_environment != nullptr && !m_environment->IsFocus(this))
                m_environment->SetFocus(this);
            return false;
        }
        break;
    // Leaving ends a drag and a held arrow alike, then the event goes on to the base class.
    case EMIE_MOUSE_LEAVE:
        m_dragging = false;
        m_repeat.Release();
        break;
    case EMIE_MOUSE_WHEEL:
        if (m_environment != nullptr && m_environment->IsFocus(this)) {
            // Keeps the bar alive while the parent's handler runs, as in Step. With a step of 10,
            // a wheel of +1 takes the position from 50 to 40; the event goes out even at the end
            // of the range.
            Grab();
            SetPos(m_pos - m_step * event.mouse.wheel);
            SendToParent(EGET_SCROLLBAR_CHANGED, nullptr);
            Drop();
            return true;
        }
        break;
    default:
        break;
    }
    return IGUIElement::OnEvent(event);
}

// While the bar is disabled or hidden the repeat is not polled, so a held arrow makes no steps.
void CGUIScrollBar::Update(float time, uint32_t ms) {
    if (m_enabled && m_visible)
        if (int arrow = m_repeat.Due(ms))
            Step(arrow);
    IGUIElement::Update(time, ms);
}

void CGUIScrollBar::Draw() {
    if (!m_visible)
        return;
    DrawTrack(m_environment, m_absRect, m_bkColor, m_track, m_zValue);
    IGUIElement::Draw();
}

// The base class reads its keys first, since they can change the size the parts are measured
// against.
void CGUIScrollBar::LoadAttributes(const char* table, bool onStack) {
    IGUIElement::LoadAttributes(table, onStack);
    tessel::gui::SkinTable skinTable(m_environment, table, onStack);
    if (!skinTable.IsOpen())
        return;
    CTQScriptFile* skin = skinTable.Skin();
    if (ITexture* track = LoadTrack(skinTable, this))
        SetTrackTexture(track);
    for (int which = kUpPart; which <= kThumbPart; ++which) {
        if (!skin->Findfield(kPartTables[which - 1]))
            continue;
        // Findfield leaves the value on the script stack. The part then reads the table straight
        // from there, and Freefield must take the value off in either case, or the next lookup
        // would start from the wrong place.
        if (skin->IsTable(-1)) {
            CGUIButton* part = m_parts[which - 1];
            part->LoadAttributes(nullptr, true);
            CTQSize s = part->GetAbsoluteSize();
            float along = m_horizontal ? s.width : s.height;
            // The skin's length along the bar stays the part's; the
            // thickness is always the bar's.
            m_skinLength[which - 1] = along > 0.0f && along != Thickness() ? along : 0.0f;
        }
        skin->Freefield();
    }
    // Loading may have changed the parts' rectangles; this restores the bar's thickness and their
    // places, using the lengths just stored.
    PlaceParts();
}

// ---------------------------------------------------------------------------
// CGUIScrollBarEx

CGUIScrollBarEx::CGUIScrollBarEx(int id, const CTQRect& rect, IGUIEnvironment* environment,
                                 IGUIElement* parent)
    : IGUIElement(id, rect, environment, parent) {
    for (int which = kUpPart; which <= kThumbPart; ++which) {
        m_parts[which - 1] = MakePart(which, environment, this);
        m_parts[which - 1]->SetParentReceive(which == kThumbPart);
    }
    // Layout uses all three parts without checking them, so it can run only after the loop has
    // made them.
    Layout();
}

CGUIScrollBarEx::~CGUIScrollBarEx() {
    for (CGUIButton*& part : m_parts)
        if (part != nullptr)
            part->Drop();
    if (m_track != nullptr)
        m_track->Drop();
}

CGUIButton* CGUIScrollBarEx::GetPart(int which) const {
    return which >= kUpPart && which <= kThumbPart ? m_parts[which - 1] : nullptr;
}

// Computed in 64 bits because max - page can fall below the int range. For 0 to 100 with a page of
// 10 the result is 90; for 0 to 5 with the same page, -5 is raised to the minimum 0.
int CGUIScrollBarEx::GetLastPos() const {
    long long last = static_cast<long long>(m_max) - m_page;
    return static_cast<int>(std::max<long long>(last, m_min));
}

int CGUIScrollBarEx::PageStep() const {
    // A page of one line would otherwise page by nothing.
    return std::max(m_page - 1, 1);
}

// The maximum is kept at or above the minimum. Setting the old position again clamps it to the new
// limits and also gives the thumb its new length.
void CGUIScrollBarEx::SetRange(int minimum, int maximum) {
    m_min = minimum;
    m_max = std::max(maximum, minimum);
    SetPos(m_pos);
}

void CGUIScrollBarEx::SetPageSize(int page) {
    m_page = std::max(page, 1);
    SetPos(m_pos);
}

// GetLastPos is at least m_min, which std::clamp needs of its bounds.
void CGUIScrollBarEx::SetPos(int pos) {
    m_pos = std::clamp(pos, m_min, GetLastPos());
    PlaceThumb();
}

void CGUIScrollBarEx::SetTrackTexture(ITexture* texture) {
    SetTexture(m_track, texture);
}

// The arrows are squares of the bar's width, so a bar 200 high and 20 wide has a track of 160; a
// bar too short for both has 0.
float CGUIScrollBarEx::TrackLength() const {
    CTQSize s = GetAbsoluteSize();
    return std::max(s.height - 2.0f * s.width, 0.0f);
}

float CGUIScrollBarEx::ThumbLength() const {
    float track = TrackLength();
    float width = GetAbsoluteSize().width;
    long long span = static_cast<long long>(m_max) - m_min;
    float length =
        span > 0 ? track * std::min(1.0f, static_cast<float>(m_page) / static_cast<float>(span)) : track;
    // The thumb is at least as long as the bar is wide, so it can still be grabbed, but no longer
    // than the track. On a track of 160 with a span of 100, a page of 25 gives 40, while a page of
    // 10 gives 16 and is raised to 20. An empty span fills the track.
    return std::min(std::max(length, std::min(width, track)), track);
}

void CGUIScrollBarEx::Layout() {
    CTQSize s = GetAbsoluteSize();
    float w = s.width;
    m_parts[0]->SetRect(0.0f, 0.0f, w, w);
    m_parts[1]->SetRect(0.0f, std::max(s.height - w, 0.0f), w, w);
    m_parts[2]->SetRect(0.0f, w, w, ThumbLength());
    PlaceThumb();
}

void CGUIScrollBarEx::OnSizeChanged() {
    Layout();
}

// Sets the length as well as the place, since the length depends on range and page. With a track
// of 160, a width of 20, a range of 0 to 100 and a page of 25, the thumb is 40 long and has 120
// free for 75 positions; position 30 puts it at 20 + 48 = 68.
void CGUIScrollBarEx::PlaceThumb() {
    CGUIButton* thumb = m_parts[2];
    if (thumb == nullptr)
        return;
    float w = GetAbsoluteSize().width;
    float free = TrackLength() - ThumbLength();
    long long travel = static_cast<long long>(GetLastPos()) - m_min;
    float offset = free > 0.0f && travel > 0 ? free * static_cast<float>(m_pos - m_min) / travel : 0.0f;
    thumb->SetSize(w, ThumbLength());
    thumb->MoveTo(0.0f, w + offset);
}

// Inverse of PlaceThumb, rounded to a whole position. In that same bar with its top at 0 and the
// thumb held at 5, y = 74 gives 49 / 120 * 75 = 30.6, so 31. With nothing to travel the position
// stays.
int CGUIScrollBarEx::PositionFromPointer(float y) const {
    float free = TrackLength() - ThumbLength();
    long long travel = static_cast<long long>(GetLastPos()) - m_min;
    if (!(free > 0.0f) || travel <= 0)
        return m_pos;
    float w = GetAbsoluteSize().width;
    double share = (y - m_dragOffset - (m_absRect.y1 + w)) / free;
    share = std::clamp(share, 0.0, 1.0);
    return m_min + static_cast<int>(std::floor(share * static_cast<double>(travel) + 0.5));
}

void CGUIScrollBarEx::SendToParent(int kind, IGUIElement* element) {
    if (m_parent == nullptr)
        return;
    IGUIElement* parent = m_parent;
    parent->Grab();
    parent->OnEvent(tessel::gui::MakeGuiEvent(this, element, kind));
    parent->Drop();
}

// Moves by a signed amount and reports it; a negative sideKind leaves out the second event. The
// sum is made in 64 bits and cut to the int range so that it cannot overflow, and SetPos then
// applies the bar's own limits.
void CGUIScrollBarEx::Shift(int amount, int sideKind, IGUIElement* element) {
    Grab();
    SetPos(static_cast<int>(
        std::clamp<long long>(static_cast<long long>(m_pos) + amount, INT32_MIN, INT32_MAX)));
    SendToParent(EGET_SCROLLBAR_CHANGED, nullptr);
    if (sideKind >= 0)
        SendToParent(sideKind, element);
    Drop();
}

bool CGUIScrollBarEx::OnEvent(const InputEvent& event) {
    if (!m_enabled || !m_visible)
        return false;
    if (event.type == EET_GUI_EVENT) {
        IGUIElement* caller = event.gui.caller;
        const bool fromPart =
            caller != nullptr && (caller == m_parts[0] || caller == m_parts[1] || caller == m_parts[2]);
        switch (event.gui.guiKind) {
        case EGET_BUTTON_LDOWN:
            if (caller == m_parts[0] || caller == m_parts[1]) {
                if (m_environment != nullptr && !m_environment->IsFocus(this))
                    m_environment->SetFocus(this);
                if (caller == m_parts[0])
                    Shift(-1, EGET_SCROLLBAR_LEFTUP, caller);
                else
                    Shift(1, EGET_SCROLLBAR_RIGHTDOWN, caller);
                // Armed after SetFocus, because the arrow's loss of focus goes through EndHold and
                // would release a hold set earlier.
                m_repeat.Hold(caller == m_parts[0] ? kUpPart : kDownPart);
                return true;
            }
            if (caller == m_parts[2]) {
                m_dragging = true;
                float x = 0.0f, y = 0.0f;
                if (ITQEngine* engine = m_environment != nullptr ? m_environment->GetEngine() : nullptr)
                    engine->InputGetMousePos(&x, &y);
                m_dragOffset = y - caller->GetAbsoluteRect().y1;
                return true;
            }
            break;
        case EGET_BUTTON_LUP:
        case EGET_ELEMENT_FOCUS_LOST:
            if (EndHold(event, this, fromPart, m_dragging, m_repeat))
                return true;
            break;
        default:
            break;
        }
        return IGUIElement::OnEvent(event);
    }
    if (event.type != EET_MOUSE_INPUT_EVENT)
        return IGUIElement::OnEvent(event);
    switch (event.mouse.mouseKind) {
    case EMIE_LMOUSE_PRESSED_DOWN: {
        if (m_dragging) {
            m_dragOffset = event.mouse.y - m_parts[2]->GetAbsoluteRect().y1;
            return true;
        }
        // With no drag running, a press inside the bar that misses the thumb pages towards the
        // pointer. The thumb covers y1 up to but not including y2; a press on it, or outside the
        // bar, goes to the base class.
        if (!IsPointInside(CTQVector(event.mouse.x, event.mouse.y)))
            break;
        const CTQRect& thumb = m_parts[2]->GetAbsoluteRect();
        if (event.mouse.y < thumb.y1) {
            Shift(-PageStep(), -1, nullptr);
            return true;
        }
        if (event.mouse.y >= thumb.y2) {
            Shift(PageStep(), -1, nullptr);
            return true;
        }
        break;
    }
    case EMIE_MOUSE_MOVED:
        if (m_dragging) {
            int old = m_pos;
            SetPos(PositionFromPointer(event.mouse.y));
            if (m_pos != old) {
                // Holds the bar while the parent's handler runs, which Shift does for the other
                // moves.
                Grab();
                SendToParent(EGET_SCROLLBAR_CHANGED, nullptr);
                Drop();
            }
            return true;
        }
        break;
    case EMIE_LMOUSE_LEFT_UP:
        m_repeat.Release();
        if (m_dragging) {
            m_dragging = false;
            return false;
        }
        break;
    case EMIE_MOUSE_LEAVE:
        m_dragging = false;
        m_repeat.Release();
        break;
    case EMIE_MOUSE_WHEEL:
        if (m_environment != nullptr && m_environment->IsFocus(this)) {
            // One position for each whole wheel unit, against its sign; the conversion drops any
            // fraction. CHANGED is sent even if the position stays.
            Shift(-static_cast<int>(event.mouse.wheel), -1, nullptr);
            return true;
        }
        break;
    default:
        break;
    }
    return IGUIElement::OnEvent(event);
}

// Repeats take the same path as the press, with the same two events, but do not ask for the focus
// again.
void CGUIScrollBarEx::Update(float time, uint32_t ms) {
    if (m_enabled && m_visible) {
        if (int arrow = m_repeat.Due(ms)) {
            if (arrow == kUpPart)
                Shift(-1, EGET_SCROLLBAR_LEFTUP, m_parts[0]);
            else
                Shift(1, EGET_SCROLLBAR_RIGHTDOWN, m_parts[1]);
        }
    }
    IGUIElement::Update(time, ms);
}

void CGUIScrollBarEx::Draw() {
    if (!m_visible)
        return;
    DrawTrack(m_environment, m_absRect, m_bkColor, m_track, m_zValue);
    IGUIElement::Draw();
}

void CGUIScrollBarEx::LoadAttributes(const char* table, bool onStack) {
    IGUIElement::LoadAttributes(table, onStack);
    tessel::gui::SkinTable skinTable(m_environment, table, onStack);
    if (!skinTable.IsOpen())
        return;
    CTQScriptFile* skin = skinTable.Skin();
    if (ITexture* track = LoadTrack(skinTable, this))
        SetTrackTexture(track);
    for (int which = kUpPart; which <= kThumbPart; ++which) {
        if (!skin->Findfield(kPartTables[which - 1]))
            continue;
        if (skin->IsTable(-1))
            m_parts[which - 1]->LoadAttributes(nullptr, true);
        skin->Freefield();
    }
    // Sizes that the skins gave the parts are overwritten here: the arrows become squares again
    // and the thumb's length comes from the page.
    Layout();
}
