#pragma once

#include <array>
#include <map>
#include <string>
#include <vector>

#include "tessel/gui/IGUIElement.h"
#include "tessel/gui/IGUIEnvironment.h"

class CGUIFont;
class CGUIEnvironment;

// The root of the tree: the whole screen, type "GUIEnvironment". What reaches
// it after bubbling goes to the environment's root receiver; its Animate shows
// the tooltip.
class TQ_API CGUIRootElement : public IGUIElement {
public:
    CGUIRootElement(CGUIEnvironment* environment, const CTQRect& screen);
    bool OnEvent(const InputEvent& event) override;
    void Animate(uint32_t ms) override;

private:
    CGUIEnvironment* m_owner;
};

class TQ_API CGUIEnvironment : public IGUIEnvironment {
public:
    // Fonts and skin variables are registered by name and never leave while the
    // environment lives, so a script that makes up names could fill memory
    // without end. Content names a few dozen of each; past these counts a new
    // name is refused (a registered one is still found or replaced).
    static constexpr size_t kMaxFonts = 128;
    static constexpr size_t kMaxSkinEnvVars = 64;

    explicit CGUIEnvironment(ITQEngine* engine);
    ~CGUIEnvironment() override;

    void AddDefaultFonts() override;
    void EnterEditMode() override;
    void LeaveEditMode() override;
    bool IsEditMode() override { return m_editMode; }
    ITQEngine* GetEngine() override { return m_engine; }
    bool PostEventFromUser(const InputEvent& event) override;
    void SetUserEventReceiver(IEventReceiver* receiver) override { m_userReceiver = receiver; }
    bool OnRootEvent(const InputEvent& event) override;
    void Update(float time) override;
    void Draw() override;
    IGUIElement* GetRootGUIElement() override { return m_root; }
    bool SetFocus(IGUIElement* element) override;
    IGUIElement* GetFocus() override { return m_focus; }
    IGUIElement* GetHovered() override { return m_hovered; }
    bool RemoveFocus(IGUIElement* element) override;
    bool IsFocus(IGUIElement* element) override { return element == m_focus; }
    void Clear() override;
    CTQScriptFile* CreateSkinScript(const char16_t* name, const char* data, unsigned size,
                                    SCRIPTFILE_MODE mode) override;
    CTQScriptFile* CreateSkinScript(const char16_t* name, SCRIPTFILE_MODE mode) override;
    CTQScriptFile* SetSkinScript(CTQScriptFile* script) override;
    CTQScriptFile* GetSkinScript() override { return m_currentSkin; }
    bool RemoveSkinScript(CTQScriptFile* script) override;
    void LoadFontList() override;
    void SetSkinScriptEnvVar(const char* name, const char* value) override;
    void GetSkinScriptEnvVars(std::map<std::string, std::string>& out) override { out = m_envVars; }
    IGUIFont* AddFont(const char16_t* name, const char16_t* face, int size, bool bold, bool antialias,
                      bool italic) override;
    IGUIFont* GetFont(const char16_t* name) override;
    IGUIElement* AddElement(EGUI_ELEMENT_KIND kind, bool fromSkin, const GUICreateArgs& args) override;
    bool HasFactory(EGUI_ELEMENT_KIND kind) override;
    CTQScriptFile* FindSkinScript(uintptr_t address) override;
    unsigned GetToolTipDelay() override { return m_toolTipDelay; }
    void SetToolTipDelay(unsigned ms) override { m_toolTipDelay = ms; }
    const std::u16string& GetEditText() override { return m_editText; }

    // The root's Animate: shows the hovered element's tooltip once the pointer
    // has rested long enough.
    void AnimateToolTip(uint32_t now);
    IGUIElement* GetShownToolTip() const { return m_shownToolTip; }
    uint32_t GetHoverStamp() const { return m_hoverStamp; }

private:
    uint32_t Now();
    void UpdateHover(float x, float y);
    void HideToolTip();
    void SetEditLine(IGUIElement* element, const std::u16string& line);
    // Sends a GUI event to an element, which stays alive while it handles it.
    static bool Send(IGUIElement* target, IGUIElement* caller, IGUIElement* other, int kind);
    // The skin script registered under `name`, or a new one with the
    // environment's variables, registered once `load` has filled it.
    CTQScriptFile* NewSkinScript(const char16_t* name, bool (*load)(CTQScriptFile&, const void*),
                                 const void* context);
    // Lets go of the focus's reference to an element. An element that has left
    // the tree may be held by that reference alone, and the focus moves in the
    // middle of other work (a modal screen takes it for a child being made
    // inside such an element): such an element is let go at the next update.
    void LetGoOfFocus(IGUIElement* element);
    bool InTree(IGUIElement* element) const;

    ITQEngine* m_engine;
    CGUIRootElement* m_root;
    IEventReceiver* m_userReceiver = nullptr;
    IGUIElement* m_focus = nullptr;        // counted
    IGUIElement* m_hovered = nullptr;      // counted unless it is the root
    std::vector<IGUIElement*> m_lettingGo; // counted: former focus out of the tree
    float m_mouseX = 0.0f;
    float m_mouseY = 0.0f;
    std::map<std::u16string, CTQScriptFile*> m_skinScripts; // counted
    CTQScriptFile* m_currentSkin = nullptr;                 // counted
    std::map<std::u16string, CGUIFont*> m_fonts;            // counted
    bool m_editMode = false;
    std::u16string m_editText;
    std::u16string m_savedTitle;
    uint32_t m_hoverStamp = 0;
    unsigned m_toolTipDelay = 1000;
    IGUIElement* m_shownToolTip = nullptr; // counted
    std::map<std::string, std::string> m_envVars;
    std::array<bool, EGUIK_COUNT> m_missingLogged{};
    bool m_fontsFullLogged = false;
    bool m_envVarsFullLogged = false;
};

namespace tessel::gui {
// The environment an engine creates for itself.
IGUIEnvironment* CreateGUIEnvironment(ITQEngine* engine);
} // namespace tessel::gui
