#pragma once

#include "tessel/core/IEventReceiver.h"

// An object without data whose address the TQGame table carries as "Pointer".
class CTQGameMain : public IEventReceiver {
public:
    bool OnEvent(const InputEvent&) override { return false; }
};
