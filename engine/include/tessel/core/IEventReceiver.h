#pragma once

#include <cstdint>

#include "tessel/Export.h"

class IGUIElement;

// The one input and GUI event record (a type word and a union of bodies).
enum EINPUT_EVENT_TYPE {
    EET_GUI_EVENT = 0,
    EET_MOUSE_INPUT_EVENT = 1,
    EET_KEY_INPUT_EVENT = 2,
    EET_CHAR_INPUT_EVENT = 3,
};

// Mouse kinds (TQGUI.MouseEvent).
enum EMOUSE_INPUT_EVENT {
    EMIE_LMOUSE_PRESSED_DOWN = 0,
    EMIE_RMOUSE_PRESSED_DOWN = 1,
    EMIE_MMOUSE_PRESSED_DOWN = 2,
    EMIE_LMOUSE_LEFT_UP = 3,
    EMIE_RMOUSE_LEFT_UP = 4,
    EMIE_MMOUSE_LEFT_UP = 5,
    EMIE_LMOUSE_DBCLICK = 6,
    EMIE_RMOUSE_DBCLICK = 7,
    EMIE_MOUSE_MOVED = 8,
    EMIE_MOUSE_LEAVE = 9,
    EMIE_MOUSE_WHEEL = 10,
};

struct InputEvent {
    struct GUIEvent {
        IGUIElement* caller;  // the element the event is about
        IGUIElement* element; // the other element involved, often none
        int32_t guiKind;
    };
    struct MouseInput {
        float x;
        float y;
        float wheel; // set for wheel events only
        int32_t mouseKind;
    };
    struct KeyInput {
        uint16_t ch;  // character the key produces, 0 if none
        uint16_t key; // virtual-key code
        uint8_t pressedDown;
        uint8_t shift;
        uint8_t control;
        uint8_t alt;
    };
    struct CharInput {
        int32_t ch;
        int32_t lParamLow;
        int32_t lParamHigh;
    };

    int32_t type;
    union {
        GUIEvent gui;
        MouseInput mouse;
        KeyInput key;
        CharInput chr;
    };
};

// Receives input and GUI events; answers true when it handled the event.
class TQ_API IEventReceiver {
public:
    virtual ~IEventReceiver();
    virtual bool OnEvent(const InputEvent& event) = 0;
};
