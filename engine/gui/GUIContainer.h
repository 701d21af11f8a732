#pragma once

#include "tessel/gui/IGUIElement.h"

// An invisible holder that places children by alignment. It is never hit
// itself: a click on an empty part of it reaches the element below. Type
// "GUIElement".
class TQ_API CGUIContainer : public IGUIElement {
public:
    CGUIContainer(int id, const CTQRect& rect, IGUIEnvironment* environment, IGUIElement* parent);

    // Only children answer; never the container.
    IGUIElement* GetElementFromPoint(const CTQVector& point) override;

    // Moves the element into the container (AddChildControl): horizontally
    // at the left (0), the right (1) or the centre (2), vertically at the
    // top (0), the bottom (1) or the middle (2). Other values count as 0.
    void AddItemByAlign(IGUIElement* element, int horizontal, int vertical);
};
