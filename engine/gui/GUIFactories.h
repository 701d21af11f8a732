#pragma once

#include "tessel/gui/IGUIEnvironment.h"

namespace tessel::gui {

// Makes a widget under `parent` (never null here) and answers it with the
// creator's reference. For a skin-table creation the rectangle is (0, 0, 100,
// 100) and the environment then has the widget read its table.
using ElementMaker = IGUIElement* (*)(IGUIEnvironment* environment, IGUIElement* parent,
                                      const GUICreateArgs& args, bool fromSkin);

struct FactoryEntry {
    const char* name;     // the widget kind, for the log
    ElementMaker make;    // null while the library has no class for the kind
    bool hasSkinForm;     // a "RES" factory exists
    bool hasExplicitForm; // a "DYT" factory exists
};

// The entry of a kind; each widget class fills in its own in GUIFactories.cpp.
const FactoryEntry& Factory(EGUI_ELEMENT_KIND kind);

} // namespace tessel::gui
