#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tessel/Export.h"
#include "tessel/core/IEventReceiver.h"
#include "tessel/core/IReferenceCounted.h"
#include "tessel/foundation/TQColor.h"
#include "tessel/foundation/TQRect.h"
#include "tessel/foundation/TQSize.h"
#include "tessel/foundation/TQVector.h"

struct lua_State;
class IGUIEnvironment;
class IGUIFont;

// The texture files an element's skin pictures caused to be loaded. When the
// element goes, each one that nobody else holds is freed from the engine.
class TQ_API IResReferenceManager {
public:
    virtual ~IResReferenceManager();
    void AddResourceName(const std::u16string& name);
    const std::vector<std::u16string>& GetResourceNames() const { return m_resources; }

protected:
    void ReleaseResources();

private:
    std::vector<std::u16string> m_resources;
};

// Colours of a widget's four states, read from a skin table. A colour the table
// did not give has alpha -1 and is skipped by widgets that colour by state.
struct GUIStateColors {
    CTQColor normal{0.0f, 0.0f, 0.0f, -1.0f};
    CTQColor hot{0.0f, 0.0f, 0.0f, -1.0f};
    CTQColor pressed{0.0f, 0.0f, 0.0f, -1.0f};
    CTQColor disabled{0.0f, 0.0f, 0.0f, -1.0f};
};

// The GUI node. Every widget derives from it, and so does the root of the tree;
// the base is a complete, usable element: it owns its children (one reference
// each; the first child is drawn first), keeps its absolute and relative
// rectangles, carries the common look, hit-tests, draws and updates its subtree
// and hands events it does not handle to its parent. Every element is entered
// in the live-object registry as "GUIElement" while it lives, so script handles
// of it can be checked. The order of the virtual operations is the interface's
// slot order.
class TQ_API IGUIElement : public virtual IReferenceCounted,
                           public virtual IEventReceiver,
                           public virtual IResReferenceManager {
public:
    // The element becomes the parent's last child when a parent is given; the
    // creator still holds its own reference and drops it afterwards.
    IGUIElement(int id, const CTQRect& rect, IGUIEnvironment* environment, IGUIElement* parent);
    ~IGUIElement() override;

    virtual void SetID(int id);                                                  // 0
    virtual int GetID();                                                         // 1
    virtual void AddChildControl(IGUIElement* child, const CTQVector& position); // 2
    virtual bool AddChild(IGUIElement* child);                                   // 3
    virtual bool InsertChild(IGUIElement* anchor, IGUIElement* child);           // 4
    virtual void RemoveChild(IGUIElement* child);                                // 5
    virtual const std::vector<IGUIElement*>& GetChildren();                      // 6
    virtual IGUIElement* GetElementFromId(int id, bool searchChildren);          // 7
    virtual bool IsExist(IGUIElement* element);                                  // 8
    virtual IGUIElement* GetElementFromPoint(const CTQVector& point);            // 9
    virtual bool IsTransparentAt(float x, float y);                              // 10
    virtual bool IsPointInside(const CTQVector& point);                          // 11
    virtual bool BringToTrail(IGUIElement* child);                               // 12
    virtual bool BringToUp(IGUIElement* child);                                  // 13
    virtual bool BringToDown(IGUIElement* child);                                // 14
    virtual int GetElemLayer(IGUIElement* child);                                // 15
    virtual bool BringToBottom(IGUIElement* child);                              // 16
    virtual void SetZoom(float d);                                               // 17
    virtual void Remove();                                                       // 18
    virtual bool Detach();                                                       // 19
    virtual IGUIElement* GetParent();                                            // 20
    virtual void Draw();                                                         // 21
    virtual void Update(float time, uint32_t ms);                                // 22
    virtual void Animate(uint32_t ms);                                           // 23
    virtual void Move(float dx, float dy);                                       // 24
    virtual void MoveTo(float x, float y);                                       // 25
    virtual void SetRect(float x, float y, float w, float h);                    // 26
    virtual void SetSize(float w, float h);                                      // 27
    virtual bool SendKeyEvent(int key, bool pressed);                            // 28
    virtual void LoadAttributes(const char* table, bool onStack);                // 29
    virtual void ShowModal();                                                    // 30
    virtual void OnSizeChanged();                                                // 31
    virtual void CenterParent();                                                 // 32
    virtual void UpdateVisibleRect();                                            // 33
    virtual void SetZBuffer(float z);                                            // 34
    virtual void SetText(const std::u16string& text);                            // 35
    virtual void SetToolTip(IGUIElement* tip);                                   // 36
    virtual void SetParentReceive(bool value);                                   // 37
    virtual void SetEnable(bool value);                                          // 38
    virtual void SetVisible(bool value);                                         // 39
    virtual bool PushToLua(lua_State* L);                                        // 40
    virtual void UncheckRadioGroup(int group);                                   // 41
    virtual bool Hook42(int value);                                              // 42
    virtual bool Hook43(int value);                                              // 43
    virtual void RegisterScriptHandler(lua_State* L);                            // 44
    virtual void SetTextPadding(const CTQSize& padding);                         // 45
    virtual void SetTextColor(const CTQColor& color);                            // 46
    virtual void SetBkColor(const CTQColor& color);                              // 47
    virtual void SetTextHoverColor(const CTQColor& color);                       // 48
    virtual void SetBkHoverColor(const CTQColor& color);                         // 49
    virtual void SetUrlText(const std::u16string& text);                         // 50
    virtual void SetUrlEvent(bool value);                                        // 51
    // What UncheckRadioGroup asks of children of type "GUIRadioButton" (no
    // widget of the library carries that type).
    virtual void SetRadioChecked(bool) {}
    virtual int GetRadioGroup() { return 0; }

    // The parent moved by (dx, dy): the absolute rectangle follows, the
    // relative one stays the offset from the parent. Widgets that keep
    // positions of their own (pictures, carets) override it and call the base.
    virtual void OnParentMoved(float dx, float dy);

    // Bubbling: the parent's answer, false without parent.
    bool OnEvent(const InputEvent& event) override;

    // The fields widgets and the script API read.
    bool IsEnabled() const { return m_enabled; }
    bool IsVisible() const { return m_visible; }
    bool IsParentReceive() const { return m_parentReceive; }
    bool GetDragWindow() const { return m_dragWindow != 0; }
    void SetDragWindow(bool value) { m_dragWindow = value ? 1 : 0; }
    int GetHAlign() const { return m_hAlign; }
    int GetVAlign() const { return m_vAlign; }
    void SetHAlign(int value) { m_hAlign = value; }
    void SetVAlign(int value) { m_vAlign = value; }
    float GetHSpace() const { return m_hSpace; }
    float GetVSpace() const { return m_vSpace; }
    void SetHSpace(float value) { m_hSpace = value; }
    void SetVSpace(float value) { m_vSpace = value; }
    const CTQRect& GetAbsoluteRect() const { return m_absRect; }
    const CTQRect& GetRelativeRect() const { return m_relRect; }
    const CTQRect& GetVisibleRect() const { return m_visibleRect; }
    CTQSize GetAbsoluteSize() const {
        return CTQSize(m_absRect.x2 - m_absRect.x1, m_absRect.y2 - m_absRect.y1);
    }
    const std::u16string& GetText() const { return m_text; }
    const std::u16string& GetUrlText() const { return m_urlText; }
    bool GetUrlEvent() const { return m_urlEvent; }
    const CTQColor& GetTextColor() const { return m_textColor; }
    const CTQColor& GetTextHoverColor() const { return m_textHoverColor; }
    const CTQColor& GetBkColor() const { return m_bkColor; }
    const CTQColor& GetBkHoverColor() const { return m_bkHoverColor; }
    const CTQSize& GetTextPadding() const { return m_textPadding; }
    const GUIStateColors* GetStateColors() const { return m_stateColors.get(); }
    float GetZBuffer() const { return m_zValue; }
    IGUIElement* GetToolTip() const { return m_toolTip; }
    IGUIFont* GetFont() const { return m_font; }
    // The font becomes the element's (counted); null clears it.
    void SetFont(IGUIFont* font);
    IGUIEnvironment* GetEnvironment() const { return m_environment; }
    // Whether this element is the element's parent, grandparent, and so on.
    bool IsAncestorOf(const IGUIElement* element) const;

    // The registry type of every element handle.
    static constexpr const char* kRegistryType = "GUIElement";
    // The element behind a script handle, or null when it names no live element.
    static IGUIElement* FromHandle(uintptr_t handle);

protected:
    int m_id;
    bool m_enabled = true;
    bool m_visible = true;
    bool m_parentReceive = true;
    CTQRect m_absRect;
    CTQRect m_relRect;
    CTQRect m_lastParentRect;
    CTQRect m_visibleRect;
    CTQSize m_textPadding{0.0f, 0.0f};
    std::vector<IGUIElement*> m_children;
    IGUIEnvironment* m_environment;
    IGUIElement* m_parent = nullptr;
    IGUIFont* m_font = nullptr;
    CTQColor m_textColor;
    CTQColor m_textHoverColor{0.0f, 0.0f, 0.0f, 0.0f};
    std::unique_ptr<GUIStateColors> m_stateColors;
    CTQColor m_bkColor{0.0f, 0.0f, 0.0f, 0.0f};
    CTQColor m_bkHoverColor{0.0f, 0.0f, 0.0f, 0.0f};
    float m_zValue = 0.1f;
    std::u16string m_text;
    std::u16string m_urlText;
    bool m_urlEvent = false;
    IGUIElement* m_toolTip = nullptr;
    int m_hAlign = 2;
    int m_vAlign = 2;
    int m_dragWindow = 0;
    int m_spare = 0;
    float m_hSpace = 0.0f;
    float m_vSpace = 0.0f;

    // Set by the environment's root, which never hangs below another element.
    bool m_isRoot = false;

    // Whether child may become a child of this element.
    bool CanAdopt(const IGUIElement* child) const;
    // The parent's absolute rectangle (zero, flagged clean, without parent).
    CTQRect ParentRect() const;
    void NoteParentRect(const CTQRect& parentRect);
    // Unlinks a child without touching its reference or parent pointer; false
    // when it is not a child.
    bool Unlink(IGUIElement* child);
    // Removes, in one pass over the children, every child the test picks (as
    // RemoveChild does each): for widgets that drop thousands at once.
    size_t RemoveChildren(const std::function<bool(IGUIElement*)>& pick);
    // The engine's screen size (integer states 22 and 23).
    CTQSize ScreenSize() const;
};
