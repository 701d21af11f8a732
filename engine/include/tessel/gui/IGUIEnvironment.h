#pragma once

#include "tessel/core/IEventReceiver.h"
#include "tessel/core/IReferenceCounted.h"

class IGUIElement;

// What the engine object asks of its GUI environment. The GUI toolkit implements
// it; until an environment is attached the engine runs without one (events are
// not handled, nothing is drawn).
class IGUIEnvironment : public virtual IReferenceCounted {
public:
    // The engine is initiated (its device exists).
    virtual void OnEngineReady() = 0;
    virtual void Update(float time) = 0;
    virtual void DrawAll() = 0;
    // An input event from the engine's window; true when handled.
    virtual bool PostEventFromUser(const InputEvent& event) = 0;
    // The element under the mouse, or null.
    virtual IGUIElement* GetHovered() = 0;
    // Whether the element carries the drag-window flag.
    virtual bool IsDragWindowElement(IGUIElement* element) = 0;
    virtual void SetUserEventReceiver(IEventReceiver* receiver) = 0;
};
