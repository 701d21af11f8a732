/*
 * Answers hit tests with its children alone and places a new child from the room left beside it.
 */
#include "gui/GUIContainer.h"

CGUIContainer::CGUIContainer(int id, const CTQRect& rect, IGUIEnvironment* environment, IGUIElement* parent)
    : IGUIElement(id, rect, environment, parent) {}

IGUIElement* CGUIContainer::GetElementFromPoint(const CTQVector& point) {
    if (!m_visible)
        return nullptr;
    // Goes backwards, so that where children overlap the one added last is hit first.
    for (auto it = m_children.rbegin(); it != m_children.rend(); ++it)
        if (IGUIElement* hit = (*it)->GetElementFromPoint(point))
            return hit;
    return nullptr;
}

namespace {

float Aligned(int type, float room) {
    switch (type) {
    case 1:
        return room;
    case 2:
        return room / 2.0f;
    default:
        return 0.0f;
    }
}

} // namespace

void CGUIContainer::AddItemByAlign(IGUIElement* element, int horizontal, int vertical) {
    if (element == nullptr)
        return;
    // A child 40 wide in a container 100 wide leaves 60, so centred it starts at 30.
    CTQSize own = GetAbsoluteSize();
    CTQSize size = element->GetAbsoluteSize();
    AddChildControl(element, CTQVector(Aligned(horizontal, own.width - size.width),
                                       Aligned(vertical, own.height - size.height)));
}
