#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "tessel/Export.h"
#include "tessel/core/IEventReceiver.h"
#include "tessel/core/IReferenceCounted.h"
#include "tessel/foundation/TQRect.h"
#include "tessel/foundation/TQSize.h"
#include "tessel/foundation/TQVector.h"
#include "tessel/resources/IScriptFile.h"

class IGUIElement;
class IGUIFont;
class ITQEngine;
class ITexture;
class IAnimation;
class CTQScriptFile;

// The widget kinds the environment's factories make.
enum EGUI_ELEMENT_KIND {
    EGUIK_BUTTON,
    EGUIK_IMAGE,
    EGUIK_IMAGE_LIST,
    EGUIK_STATIC_TEXT,
    EGUIK_WINDOW,
    EGUIK_SCROLL_TOOL_BAR,
    EGUIK_CONTEXT_MENU,
    EGUIK_LIST_ICON,
    EGUIK_LIST_REPORT,
    EGUIK_TAB_CONTROL,
    EGUIK_CHECK_BOX,
    EGUIK_EDIT_BOX,
    EGUIK_COMBO_BOX,
    EGUIK_MULTI_LINE_EDIT_BOX,
    EGUIK_SCROLL_BOARD,
    EGUIK_TOOL_BAR,
    EGUIK_MULTI_TOOL_BAR,
    EGUIK_ANIMATION_IMAGE,
    EGUIK_TREE,
    EGUIK_LIST_OFFICE,
    EGUIK_HTML_VIEW,
    EGUIK_FLASH_VIEW,
    EGUIK_LIST_WINDOW,
    EGUIK_SCROLL_BAR,
    EGUIK_SCROLL_BAR_EX,
    EGUIK_MODAL_SCREEN,
    EGUIK_CONTAINER,
    EGUIK_COUNT
};

// Everything any factory takes. "RES" factories read `table` (or the table on
// top of the skin script's stack with onStack); "DYT" factories take `rect`.
struct GUICreateArgs {
    int id = 0;
    IGUIElement* parent = nullptr; // null: the root
    CTQRect rect{0.0f, 0.0f, 100.0f, 100.0f};
    const char* table = nullptr;
    bool onStack = false;
    bool flag = false; // modal, equal columns, tab flag, editable, horizontal, …
    int flag2 = 0;
    CTQSize itemSize{0.0f, 0.0f};
    ITexture* texture = nullptr;
    CTQRect clip{0.0f, 0.0f, 0.0f, 0.0f};
    IAnimation* animation = nullptr;
    std::u16string text; // static text's text, Flash view's movie file
};

// The GUI manager of an engine object: the root of the tree, focus, hover and
// tooltip, the fonts and skin scripts, per-frame Update and Draw, input
// dispatch and the widget factories. The order of the operations is the
// interface's slot order.
class TQ_API IGUIEnvironment : public virtual IReferenceCounted {
public:
    virtual void AddDefaultFonts() = 0;                              // 0
    virtual void EnterEditMode() = 0;                                // 1
    virtual void LeaveEditMode() = 0;                                // 2
    virtual bool IsEditMode() = 0;                                   // 3
    virtual ITQEngine* GetEngine() = 0;                              // 4
    virtual bool PostEventFromUser(const InputEvent& event) = 0;     // 5
    virtual void SetUserEventReceiver(IEventReceiver* receiver) = 0; // 6
    virtual bool OnRootEvent(const InputEvent& event) = 0;           // 7
    virtual void Update(float time) = 0;                             // 8
    virtual void Draw() = 0;                                         // 9
    virtual IGUIElement* GetRootGUIElement() = 0;                    // 10
    virtual bool SetFocus(IGUIElement* element) = 0;                 // 11
    virtual IGUIElement* GetFocus() = 0;                             // 12
    virtual IGUIElement* GetHovered() = 0;                           // 13
    virtual bool RemoveFocus(IGUIElement* element) = 0;              // 14
    virtual bool IsFocus(IGUIElement* element) = 0;                  // 15
    virtual void Clear() = 0;                                        // 16
    virtual CTQScriptFile* CreateSkinScript(const char16_t* name, const char* data, unsigned size,
                                            SCRIPTFILE_MODE mode) = 0;                       // 17
    virtual CTQScriptFile* CreateSkinScript(const char16_t* name, SCRIPTFILE_MODE mode) = 0; // 18
    virtual CTQScriptFile* SetSkinScript(CTQScriptFile* script) = 0;                         // 19
    virtual CTQScriptFile* GetSkinScript() = 0;                                              // 20
    virtual bool RemoveSkinScript(CTQScriptFile* script) = 0;                                // 21
    virtual void LoadFontList() = 0;                                                         // 22
    virtual void SetSkinScriptEnvVar(const char* name, const char* value) = 0;               // 23
    virtual void GetSkinScriptEnvVars(std::map<std::string, std::string>& out) = 0;          // 24
    virtual IGUIFont* AddFont(const char16_t* name, const char16_t* face, int size, bool bold, bool antialias,
                              bool italic) = 0;          // 25
    virtual IGUIFont* GetFont(const char16_t* name) = 0; // 26

    // Factories (27..69), all through one table of widget kinds: a kind whose
    // widget class is not part of the library answers null (logged once).
    // "RES" reads a table of the current skin script and answers null without
    // one; "DYT" takes the rectangle in args.
    virtual IGUIElement* AddElement(EGUI_ELEMENT_KIND kind, bool fromSkin, const GUICreateArgs& args) = 0;
    // Whether the library has a widget class for a kind.
    virtual bool HasFactory(EGUI_ELEMENT_KIND kind) = 0;

    // The skin script at an address the environment holds (loaded and not
    // removed, or current), else null: scripts name skin scripts by address.
    virtual CTQScriptFile* FindSkinScript(uintptr_t address) = 0;
    // How long the pointer rests before a tooltip shows (ms, 1000 at first).
    virtual unsigned GetToolTipDelay() = 0;
    virtual void SetToolTipDelay(unsigned ms) = 0;
    // The last edit-mode information line.
    virtual const std::u16string& GetEditText() = 0;

    // DYT factories of the static text, as scripts call them.
    IGUIElement* AddStaticText(int id, IGUIElement* parent, const CTQRect& rect, const std::u16string& text) {
        GUICreateArgs a;
        a.id = id;
        a.parent = parent;
        a.rect = rect;
        a.text = text;
        return AddElement(EGUIK_STATIC_TEXT, false, a);
    }
    IGUIElement* AddStaticText(int id, IGUIElement* parent, const char* table, bool onStack) {
        GUICreateArgs a;
        a.id = id;
        a.parent = parent;
        a.table = table;
        a.onStack = onStack;
        return AddElement(EGUIK_STATIC_TEXT, true, a);
    }

protected:
    ~IGUIEnvironment() override = default;
};
