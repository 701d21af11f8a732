#pragma once

#include "tessel/Export.h"
#include "tessel/core/IEventReceiver.h"

// The GUI event kinds (the guiKind of a type-0 event record). Scripts see them
// by these numbers and names in TQGUI.GUIEvent; several kinds have no sender
// and exist because scripts name them.
enum EGUI_EVENT_TYPE {
    EGET_ELEMENT_FOCUS_LOST = 0,
    EGET_ELEMENT_FOCUSED = 1,
    EGET_ELEMENT_HOVERED = 2,
    EGET_ELEMENT_LEFT = 3,
    EGET_ELEMENT_CLOSED = 4,
    EGET_BUTTON_LDOWN = 5,
    EGET_BUTTON_LUP = 6,
    EGET_BUTTON_RDOWN = 7,
    EGET_BUTTON_RUP = 8,
    EGET_BUTTON_LDBCLICK = 9,
    EGET_BUTTON_RDBCLICK = 10,
    EGET_WINDOW_CLOSED = 11,
    EGET_WINDOW_LEAVE = 12,
    EGET_SLTB_LEFTCLICKED = 13,
    EGET_SLTB_RIGHTCLICKED = 14,
    EGET_SLTB_ITEM_SELECTED = 15,
    EGET_MENU_ITEM_SELECTED = 16,
    EGET_SCROLLBAR_CHANGED = 17,
    EGET_SCROLLBAR_LEFTUP = 18,
    EGET_SCROLLBAR_RIGHTDOWN = 19,
    EGET_LISTICON_SELECTED = 20,
    EGET_LISTREPORT_SELECTED = 21,
    EGET_LISTREPORT_DBCLICKED = 22,
    EGET_LISTREPROT_LEFTUP = 23,
    EGET_LISTREPORT_RCLICKED = 24,
    EGET_LISTREPORT_HEADASC = 25,
    EGET_LISTREPORT_HEADDES = 26,
    EGET_TAB_CHANGING = 27,
    EGET_TAB_CHANGED = 28,
    EGET_CHECKBOX_CHANGED = 29,
    EGET_RADIOBUTTON_CHANGED = 30,
    EGET_EDITBOX_ENTER = 31,
    EGET_EDITBOX_CHANGE = 32,
    EGET_EDITBOX_UP = 33,
    EGET_EDITBOX_DOWN = 34,
    EGET_EDITBOX_MOUSELDOWN = 35,
    EGET_MEB_LDBCLICK = 36,
    EGET_EDITBOX_CHANGED = 37,
    EGET_VIDEO_DROPDOWN = 38,
    EGET_COMBOBOX_CHANGED = 39,
    EGET_PROPBAR_SELECTED = 40,
    EGET_LISTOFFICE_GROUPSELECTED = 41,
    EGET_LISTOFFICE_ITEMSELECTED = 42,
    EGET_TB_LCLICKED = 43,
    EGET_TB_RCLICKED = 44,
    EGET_TB_LDBCLICKED = 45,
    EGET_TB_RDBCLICKED = 46,
    EGET_IMG_RPDOWN = 47,
    EGET_IMG_LPDOWN = 48,
    EGET_IMG_LEFTUP = 49,
    EGET_IMG_KEYDEL = 50,
    EGET_IMG_MOVE = 51,
    // Video kinds: named, never sent, not offered to scripts.
    EGET_VIDEO_ADD_FRIEND = 52,
    EGET_VIDEO_SEND_ROSE = 53,
    EGET_VIDEO_WINDOWHIDE = 54,
    EGET_VIDEO_EXECLOSE = 55,
};

namespace tessel::gui {

// How many mouse kinds and script-visible GUI kinds there are.
constexpr int kMouseEventCount = 11;
constexpr int kScriptGuiEventCount = 52;
constexpr int kGuiEventCount = 56;
// The event-name table: mouse names at 0..10, an empty place at 11, GUI names
// at 12..67 (a GUI kind is its place minus 12).
constexpr int kEventNameCount = 68;

// The name of a place in the name table; "" outside it.
TQ_API const char* EventName(int place);
// The name of a mouse kind or GUI kind; "" for an unknown kind.
TQ_API const char* MouseEventName(int mouseKind);
TQ_API const char* GuiEventName(int guiKind);

// A GUI event record: {type 0, caller, element, kind}.
inline InputEvent MakeGuiEvent(IGUIElement* caller, IGUIElement* element, int kind) {
    InputEvent e{};
    e.type = EET_GUI_EVENT;
    e.gui.caller = caller;
    e.gui.element = element;
    e.gui.guiKind = kind;
    return e;
}

} // namespace tessel::gui
