#pragma once

#include "tessel/foundation/TQRect.h"
#include "tessel/gui/GUIEvents.h"
#include "tessel/gui/IGUIElement.h"
#include "tessel/gui/IGUIEnvironment.h"

// What the four list widgets share: telling their parent, the focus test of
// the wheel, and the rule that an item outside the view is hidden and
// disabled.
namespace tessel::gui::list {

// Sends a GUI event to the element's parent; both stay alive meanwhile.
inline bool SendToParent(IGUIElement* self, int kind, IGUIElement* caller, IGUIElement* element) {
    IGUIElement* parent = self->GetParent();
    if (parent == nullptr)
        return false;
    self->Grab();
    parent->Grab();
    bool handled = parent->OnEvent(tessel::gui::MakeGuiEvent(caller, element, kind));
    parent->Drop();
    self->Drop();
    return handled;
}

// The element or one of its descendants has the focus.
inline bool HasFocusWithin(IGUIElement* self) {
    IGUIEnvironment* env = self->GetEnvironment();
    IGUIElement* focus = env != nullptr ? env->GetFocus() : nullptr;
    return focus != nullptr && (focus == self || self->IsAncestorOf(focus));
}

inline bool Meets(const CTQRect& a, const CTQRect& b) {
    return a.x1 < b.x2 && a.x2 > b.x1 && a.y1 < b.y2 && a.y2 > b.y1;
}

// Visible and enabled exactly when the item meets the view.
inline void ShowInView(IGUIElement* item, const CTQRect& view) {
    bool shown = Meets(item->GetAbsoluteRect(), view);
    item->SetVisible(shown);
    item->SetEnable(shown);
}

} // namespace tessel::gui::list
