/*
 * Builds widgets by kind through a table of maker functions that share one signature. Factory
 * picks the entry for a kind, and the caller then runs its maker with the environment, the parent
 * and the creation arguments. Each maker passes on just the arguments its widget takes. The
 * fromSkin switch chooses between the caller's values and placeholders that the widget's skin
 * table is to replace afterwards. The table is indexed by the enum value, so its order must follow
 * the enum exactly.
 */
#include "gui/GUIFactories.h"

#include "gui/GUIAnimationImage.h"
#include "gui/GUIButton.h"
#include "gui/GUICheckBox.h"
#include "gui/GUIComboBox.h"
#include "gui/GUIContainer.h"
#include "gui/GUIContextMenu.h"
#include "gui/GUIEditBox.h"
#include "gui/GUIFlash.h"
#include "gui/GUIHtmlView.h"
#include "gui/GUIImage.h"
#include "gui/GUIImageList.h"
#include "gui/GUIListIcon.h"
#include "gui/GUIListOffice.h"
#include "gui/GUIListReport.h"
#include "gui/GUIListWindow.h"
#include "gui/GUIMultiLineEditBox.h"
#include "gui/GUIScrollBar.h"
#include "gui/GUIScrollBoard.h"
#include "gui/GUIScrollToolBar.h"
#include "gui/GUIStaticText.h"
#include "gui/GUITabControl.h"
#include "gui/GUIToolBar.h"
#include "gui/GUITree.h"
#include "gui/GUIWindow.h"

namespace tessel::gui {

namespace {

// The text is set after construction, and just for the explicit form. A skin creation leaves it
// unset, since the widget reads its own table later.
IGUIElement* MakeStaticText(IGUIEnvironment* env, IGUIElement* parent, const GUICreateArgs& a,
                            bool fromSkin) {
    auto* text =
        new CGUIStaticText(a.id, fromSkin ? CTQRect(0.0f, 0.0f, 100.0f, 100.0f) : a.rect, env, parent);
    if (!fromSkin)
        text->SetText(a.text);
    return text;
}

// The one place where most makers choose their rectangle. An explicit rectangle of (10, 20, 60,
// 40) passes through unchanged, while a skin creation ignores a.rect and starts at (0, 0, 100,
// 100).
CTQRect Place(const GUICreateArgs& a, bool fromSkin) {
    return fromSkin ? CTQRect(0.0f, 0.0f, 100.0f, 100.0f) : a.rect;
}

// Serves widgets whose constructor takes exactly id, rectangle, environment and parent. A class
// that needs more, such as a flag or an item size, gets a maker of its own below, because this
// template would drop the extra argument silently.
template <class Widget>
IGUIElement* Make(IGUIEnvironment* env, IGUIElement* parent, const GUICreateArgs& a, bool fromSkin) {
    return new Widget(a.id, Place(a, fromSkin), env, parent);
}

IGUIElement* MakeImage(IGUIEnvironment* env, IGUIElement* parent, const GUICreateArgs& a, bool fromSkin) {
    auto* image = new CGUIImage(a.id, Place(a, fromSkin), env, parent);
    // The texture and its clip are used together or not at all. Without a texture the image is
    // still created, just with no picture set here.
    if (!fromSkin && a.texture != nullptr)
        image->SetImage(a.texture, a.clip);
    return image;
}

IGUIElement* MakeAnimationImage(IGUIEnvironment* env, IGUIElement* parent, const GUICreateArgs& a,
                                bool fromSkin) {
    auto* image = new CGUIAnimationImage(a.id, Place(a, fromSkin), env, parent);
    // Unlike the texture in MakeImage, the animation is applied in both forms, so a skin creation
    // that carries one has it set before the widget reads its table.
    if (a.animation != nullptr)
        image->SetAnimation(a.animation);
    return image;
}

IGUIElement* MakeListReport(IGUIEnvironment* env, IGUIElement* parent, const GUICreateArgs& a,
                            bool fromSkin) {
    return new CGUIListReport(a.id, Place(a, fromSkin), env, parent, a.flag);
}

IGUIElement* MakeMultiLineEditBox(IGUIEnvironment* env, IGUIElement* parent, const GUICreateArgs& a,
                                  bool fromSkin) {
    return new CGUIMultiLineEditBox(a.id, Place(a, fromSkin), env, parent, a.flag);
}

// The flag wins over flag2: with flag set the direction is 1 even if flag2 is 0, and with flag
// clear flag2 is passed on as it is.
IGUIElement* MakeTabControl(IGUIEnvironment* env, IGUIElement* parent, const GUICreateArgs& a,
                            bool fromSkin) {
    // The direction is a number to scripts (1 stacked); `flag` set asks for stacked tabs too.
    return new CGUITabControl(a.id, Place(a, fromSkin), env, parent, a.flag ? 1 : a.flag2);
}

IGUIElement* MakeComboBox(IGUIEnvironment* env, IGUIElement* parent, const GUICreateArgs& a, bool fromSkin) {
    return new CGUIComboBox(a.id, Place(a, fromSkin), env, parent, a.flag);
}

// This constructor takes the flag first, ahead of the id. Keep that order when editing, since a
// bool and an int convert to each other and a swap would still compile.
IGUIElement* MakeScrollBar(IGUIEnvironment* env, IGUIElement* parent, const GUICreateArgs& a, bool fromSkin) {
    return new CGUIScrollBar(a.flag, a.id, Place(a, fromSkin), env, parent);
}

// Windows come from the class's own Create function instead of a plain new, so a change to how
// windows are built belongs there and not in this maker.
IGUIElement* MakeWindow(IGUIEnvironment* env, IGUIElement* parent, const GUICreateArgs& a, bool fromSkin) {
    return CGUIWindow::Create(a.id, Place(a, fromSkin), env, parent, a.flag);
}

IGUIElement* MakeToolBar(IGUIEnvironment* env, IGUIElement* parent, const GUICreateArgs& a, bool fromSkin) {
    return new CGUIToolBar(a.id, Place(a, fromSkin), env, parent, a.itemSize);
}

// Takes the item size as MakeToolBar does, and flag2 as a further number handed on unchanged.
IGUIElement* MakeMultiToolBar(IGUIEnvironment* env, IGUIElement* parent, const GUICreateArgs& a,
                              bool fromSkin) {
    return new CGUIMultiToolBar(a.id, Place(a, fromSkin), env, parent, a.itemSize, a.flag2);
}

// A skin creation passes an empty movie name, which keeps the CGUIFlash constructor from loading
// anything at the placeholder size. The movie then comes from the "FILE" key when LoadAttributes
// runs.
IGUIElement* MakeFlash(IGUIEnvironment* env, IGUIElement* parent, const GUICreateArgs& a, bool fromSkin) {
    return new CGUIFlash(a.id, Place(a, fromSkin), env, parent, fromSkin ? std::u16string() : a.text);
}

// Id, rectangle and the other arguments are ignored, because the modal screen is built from the
// environment and parent alone.
IGUIElement* MakeModalScreen(IGUIEnvironment* env, IGUIElement* parent, const GUICreateArgs&, bool) {
    return new CGUIModalScreen(env, parent);
}

// One entry per kind, in the order of EGUI_ELEMENT_KIND. A widget class joins
// by naming its maker here.
const FactoryEntry kFactories[EGUIK_COUNT] = {
    {"button", &Make<CGUIButton>, true, true},
    {"image", &MakeImage, true, true},
    {"image list", &Make<CGUIImageList>, true, true},
    {"static text", &MakeStaticText, true, true},
    {"window", &MakeWindow, true, true},
    {"scroll tool bar", &Make<CGUIScrollToolBar>, true, true},
    {"context menu", &Make<CGUIContextMenu>, true, true},
    {"list icon", &Make<CGUIListIcon>, true, true},
    {"list report", &MakeListReport, true, true},
    {"tab control", &MakeTabControl, true, true},
    {"check box", &Make<CGUICheckBox>, true, false},
    {"edit box", &Make<CGUIEditBox>, true, true},
    {"combo box", &MakeComboBox, true, false},
    {"multi-line edit box", &MakeMultiLineEditBox, true, false},
    {"scroll board", &Make<CGUIScrollBoard>, true, true},
    {"tool bar", &MakeToolBar, true, true},
    {"multi tool bar", &MakeMultiToolBar, true, true},
    {"animation image", &MakeAnimationImage, true, true},
    {"tree", &Make<CGUITree>, true, false},
    {"list office", &Make<CGUIListOffice>, true, false},
    {"HTML view", &Make<CGUIHtmlView>, true, false},
    {"Flash view", &MakeFlash, true, true},
    {"list window", &Make<CGUIListWindow>, true, false},
    {"scroll bar", &MakeScrollBar, false, true},
    {"scroll bar with arrows", &Make<CGUIScrollBarEx>, false, true},
    {"modal screen", &MakeModalScreen, false, true},
    {"container", &Make<CGUIContainer>, false, true},
};

} // namespace

// A kind outside the enum gets the "unknown" entry, whose maker is null and whose two form flags
// are false, so callers must test the maker before calling it. Both results are static, so the
// reference stays valid and may be kept.
const FactoryEntry& Factory(EGUI_ELEMENT_KIND kind) {
    static const FactoryEntry kNone{"unknown", nullptr, false, false};
    return kind >= 0 && kind < EGUIK_COUNT ? kFactories[kind] : kNone;
}

} // namespace tessel::gui
