/*
 * Turns event numbers into the names scripts use, all from one table. Mouse kinds index the table
 * from its start and GUI kinds from place 12, so both ranges share one array, while a place
 * addresses it directly. The order of the strings is therefore the contract: inserting one shifts
 * the names after it to other numbers.
 */
#include "tessel/gui/GUIEvents.h"

namespace tessel::gui {

namespace {

// Scripts read these names; kind 23 is spelled as scripts know it.
const char* const kNames[kEventNameCount] = {
    "LMOUSE_PRESSED_DOWN",
    "RMOUSE_PRESSED_DOWN",
    "MMOUSE_PRESSED_DOWN",
    "LMOUSE_LEFT_UP",
    "RMOUSE_LEFT_UP",
    "MMOUSE_LEFT_UP",
    "LMOUSE_DBCLICK",
    "RMOUSE_DBCLICK",
    "MOUSE_MOVED",
    "MOUSE_LEAVE",
    "MOUSE_WHEEL",
    "",
    "ELEMENT_FOCUS_LOST",
    "ELEMENT_FOCUSED",
    "ELEMENT_HOVERED",
    "ELEMENT_LEFT",
    "ELEMENT_CLOSED",
    "BUTTON_LDOWN",
    "BUTTON_LUP",
    "BUTTON_RDOWN",
    "BUTTON_RUP",
    "BUTTON_LDBCLICK",
    "BUTTON_RDBCLICK",
    "WINDOW_CLOSED",
    "WINDOW_LEAVE",
    "SLTB_LEFTCLICKED",
    "SLTB_RIGHTCLICKED",
    "SLTB_ITEM_SELECTED",
    "MENU_ITEM_SELECTED",
    "SCROLLBAR_CHANGED",
    "SCROLLBAR_LEFTUP",
    "SCROLLBAR_RIGHTDOWN",
    "LISTICON_SELECTED",
    "LISTREPORT_SELECTED",
    "LISTREPORT_DBCLICKED",
    "LISTREPROT_LEFTUP",
    "LISTREPORT_RCLICKED",
    "LISTREPORT_HEADASC",
    "LISTREPORT_HEADDES",
    "TAB_CHANGING",
    "TAB_CHANGED",
    "CHECKBOX_CHANGED",
    "RADIOBUTTON_CHANGED",
    "EDITBOX_ENTER",
    "EDITBOX_CHANGE",
    "EDITBOX_UP",
    "EDITBOX_DOWN",
    "EDITBOX_MOUSELDOWN",
    "MEB_LDBCLICK",
    "EDITBOX_CHANGED",
    "VIDEO_DROPDOWN",
    "COMBOBOX_CHANGED",
    "PROPBAR_SELECTED",
    "LISTOFFICE_GROUPSELECTED",
    "LISTOFFICE_ITEMSELECTED",
    "TB_LCLICKED",
    "TB_RCLICKED",
    "TB_LDBCLICKED",
    "TB_RDBCLICKED",
    "IMG_RPDOWN",
    "IMG_LPDOWN",
    "IMG_LEFTUP",
    "IMG_KEYDEL",
    "IMG_MOVE",
    "VIDEO_ADD_FRIEND",
    "VIDEO_SEND_ROSE",
    "VIDEO_WINDOWHIDE",
    "VIDEO_EXECLOSE",
};

} // namespace

// A place outside the table gives an empty string, not null. Place 11 is blank as well, so an
// empty result does not prove that the number was out of range.
const char* EventName(int place) {
    return place >= 0 && place < kEventNameCount ? kNames[place] : "";
}

const char* MouseEventName(int mouseKind) {
    return mouseKind >= 0 && mouseKind < kMouseEventCount ? kNames[mouseKind] : "";
}

// Kind 0 is place 12, ELEMENT_FOCUS_LOST, and kind 5 is place 17, BUTTON_LDOWN. The range is
// checked before 12 is added, so a negative kind cannot land on a mouse name.
const char* GuiEventName(int guiKind) {
    return guiKind >= 0 && guiKind < kGuiEventCount ? kNames[guiKind + 12] : "";
}

} // namespace tessel::gui
