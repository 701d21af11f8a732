#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "tessel/gui/IGUIElement.h"

// A marquee of text lines running right to left, one after the other with a
// gap of 30 pixels. A repeat item goes back to the end of the queue when it has
// left the board; a once item is dropped. Type "GUIScrollBoard".
class TQ_API CGUIScrollBoard : public IGUIElement {
public:
    CGUIScrollBoard(int id, const CTQRect& rect, IGUIEnvironment* environment, IGUIElement* parent);

    static constexpr const char16_t* kTypeName = u"GUIScrollBoard";
    // How far the running item's right edge must be inside the board before
    // the next one starts.
    static constexpr float kGap = 30.0f;

    struct Item {
        std::u16string text;
        CTQColor color;
        float x = 0.0f;     // left edge, from the board's left
        float width = 0.0f; // the text's extent
        bool active = false;
        bool repeat = false;
    };

    void Draw() override;
    void Update(float time, uint32_t ms) override;

    // A repeating line (its full-width punctuation folded to ASCII).
    void AddItem(const std::u16string& text, const CTQColor& color);
    // A line shown once.
    void AddOnceItem(const std::u16string& text, const CTQColor& color);
    int GetCount() const { return static_cast<int>(m_items.size()); }
    void Start() { m_running = true; }
    void Stop() { m_running = false; }
    bool IsRunning() const { return m_running; }
    void DeleteAllItem() { m_items.clear(); }
    void SetScrollSpeed(unsigned ms) { m_interval = ms; }
    void SetMoveStep(float pixels) { m_step = pixels; }
    const std::deque<Item>& GetItems() const { return m_items; }
    // One step of the marquee, as the timer makes it.
    void Advance();

private:
    IGUIFont* DrawingFont();
    void Activate(Item& item);

    std::deque<Item> m_items;
    bool m_running = false;
    unsigned m_interval = 30;
    float m_step = 1.0f;
    uint32_t m_last = 0;
};
