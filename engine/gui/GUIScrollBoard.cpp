/*
 * Moves a queue of text lines across a clipped rectangle. Update is the clock: while the board is
 * started and enabled it calls Advance once the interval has passed, and Advance shifts the active
 * items, retires those that have left and starts the next waiting one. Draw only reads the
 * resulting positions. Active items must stay in front of waiting ones, because both the retiring
 * loop and Draw stop at the first inactive item.
 */
#include "gui/GUIScrollBoard.h"

#include <cmath>

#include "gui/GUIDrawing.h"
#include "tessel/core/ITQEngine.h"
#include "tessel/foundation/StrConvert.h"
#include "tessel/gui/IGUIEnvironment.h"
#include "tessel/gui/IGUIFont.h"

CGUIScrollBoard::CGUIScrollBoard(int id, const CTQRect& rect, IGUIEnvironment* environment,
                                 IGUIElement* parent)
    : IGUIElement(id, rect, environment, parent) {
    SetTypeName(kTypeName);
}

IGUIFont* CGUIScrollBoard::DrawingFont() {
    if (m_font != nullptr)
        return m_font;
    return m_environment != nullptr ? m_environment->GetFont(u"DEFAULT_EFONT_1") : nullptr;
}

void CGUIScrollBoard::AddItem(const std::u16string& text, const CTQColor& color) {
    Item item;
    item.text = text;
    // The fold runs in place on the item's own copy, so the caller's string is untouched.
    if (!item.text.empty())
        CStrConvert::AllCharToPost(item.text.data());
    item.color = color;
    item.repeat = true;
    m_items.push_back(std::move(item));
}

void CGUIScrollBoard::AddOnceItem(const std::u16string& text, const CTQColor& color) {
    Item item;
    item.text = text;
    item.color = color;
    m_items.push_back(std::move(item));
}

void CGUIScrollBoard::Activate(Item& item) {
    item.active = true;
    // The item starts with its left edge on the board's right edge. Its width is measured once,
    // here, and kept for the whole run.
    item.x = m_absRect.x2 - m_absRect.x1;
    IGUIFont* font = DrawingFont();
    item.width = font != nullptr ? font->GetTextExtent(item.text.c_str()).width : 0.0f;
    // A NaN width would make the exit test in Advance false for good and block the front of the
    // queue.
    if (!std::isfinite(item.width) || item.width < 0.0f)
        item.width = 0.0f;
}

void CGUIScrollBoard::Advance() {
    for (Item& item : m_items)
        if (item.active)
            item.x -= m_step;
    // Active items are the front of the queue, in the order they started.
    size_t passes = m_items.size();
    // An item 100 wide stays at x -100 and leaves on the next step below it. The counter limits
    // the loop to the items present at entry, since repeat items return to the same queue.
    while (!m_items.empty() && passes-- > 0 && m_items.front().active &&
           m_items.front().x + m_items.front().width < 0.0f) {
        Item item = std::move(m_items.front());
        m_items.pop_front();
        if (item.repeat) {
            item.active = false;
            m_items.push_back(std::move(item));
        }
    }
    // The next item starts once the last running one is far enough in.
    const float width = m_absRect.x2 - m_absRect.x1;
    Item* last = nullptr;
    for (Item& item : m_items) {
        if (item.active) {
            last = &item;
            continue;
        }
        // On a board 200 wide the next item starts when the last one's right edge is below 170.
        // With nothing running it starts at once, so a lone repeat item restarts in the call that
        // retired it.
        if (last == nullptr || last->x + last->width < width - kGap)
            Activate(item);
        break;
    }
}

void CGUIScrollBoard::Update(float time, uint32_t ms) {
    // Unsigned subtraction survives a wrap of the clock: 5 - 0xFFFFFFF6 is 15. A long pause still
    // yields one step, as missed ones are not made up.
    if (m_running && m_enabled && ms - m_last > m_interval) {
        m_last = ms;
        Advance();
    }
    IGUIElement::Update(time, ms);
}

void CGUIScrollBoard::Draw() {
    if (!m_visible)
        return;
    ITQEngine* engine = m_environment != nullptr ? m_environment->GetEngine() : nullptr;
    IGUIFont* font = DrawingFont();
    const CTQRect& r = m_absRect;
    if (engine != nullptr && m_bkColor.a > 0.0f)
        engine->RenderFillRect(r.x1, r.y1, r.x2, r.y2, m_bkColor.GetHWColor(), m_zValue);
    if (engine != nullptr && font != nullptr) {
        int cx = 0, cy = 0, cw = 0, ch = 0;
        engine->GfxGetClipping(&cx, &cy, &cw, &ch);
        engine->GfxSetClipping(tessel::gui::Pixel(r.x1), tessel::gui::Pixel(r.y1),
                               tessel::gui::Pixel(r.x2 - r.x1), tessel::gui::Pixel(r.y2 - r.y1));
        font->SetKerningWidth(m_hSpace);
        font->SetKerningHeight(m_vSpace);
        for (const Item& item : m_items) {
            if (!item.active)
                break;
            CTQColor old = font->SetColor(item.color);
            // Edges are cut to whole pixels, with one added on the right: on a board at 0, x 10.6
            // and width 20.7 give a box from 10 to 32.
            CTQRect box(std::trunc(r.x1 + item.x), r.y1, std::trunc(r.x1 + item.x + item.width) + 1.0f, r.y2);
            font->DrawAligned(box, item.text.c_str(), 0, m_vAlign, m_zValue);
            font->SetColor(old);
        }
        engine->GfxSetClipping(cx, cy, cw, ch);
    }
    IGUIElement::Draw();
}
