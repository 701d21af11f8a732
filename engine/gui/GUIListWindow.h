#pragma once

#include "gui/GUIListItems.h"

// A scrolling canvas: items keep their own positions inside it, and the
// scroll range reaches their right and bottom edges. Type "CGUIListWindow"
// (its creation handles say "GUIListWindow").
class TQ_API CGUIListWindow : public CGUIListItems {
public:
    CGUIListWindow(int id, const CTQRect& rect, IGUIEnvironment* environment, IGUIElement* parent);

    static constexpr const char16_t* kTypeName = u"CGUIListWindow";

    void LoadAttributes(const char* table, bool onStack) override;

    float GetScrollX() const;
    float GetMaxScrollX() const;
    void ScrollTo(float x, float y);

protected:
    // Items keep the position they had when added.
    void Layout() override;
    bool OnMouse(const InputEvent& event) override;

private:
    CTQSize ContentSize() const;
};
