/*
 * Routes input into the GUI tree and owns what the tree needs: focus, hover, tooltip, fonts and
 * skin scripts. A mouse event first settles the hovered element, may then move the focus, and goes
 * to the focus or else to the hovered element; what bubbles up to the root ends in OnRootEvent.
 * Elements, fonts and scripts are reference counted, so the pointers kept here are paired with
 * Drop calls. In each frame Update releases deferred focus references before it updates the tree,
 * and Draw paints the tree before it animates it, which is when a tooltip can appear.
 */
#include "gui/GUIEnvironment.h"

#include <lua.hpp>

#include <vector>

#include "core/LuaScript.h"
#include "gui/GUIElementWalk.h"
#include "gui/GUIFactories.h"
#include "gui/GUIFont.h"
#include "platform/Os.h"
#include "platform/Text.h"
#include "platform/Window.h"
#include "tessel/core/ITQEngine.h"
#include "tessel/core/ObjectRegistry.h"
#include "tessel/foundation/TQLogManager.h"
#include "tessel/gui/GUIEvents.h"
#include "tessel/resources/TQScriptFile.h"

namespace {

void Log(const std::u16string& line, LogMessageLevel level) {
    // With no log manager the line is dropped silently, so logging needs no start-up order.
    if (CTQLogManager* manager = CTQLogManager::GetSingletonPtr())
        manager->LogMessage(line, level);
}

// Reads the engine's size anew on each call, so AnimateToolTip fits a tip to the size of that
// moment; without an engine the screen is empty.
CTQRect ScreenRect(ITQEngine* engine) {
    if (engine == nullptr)
        return CTQRect(0.0f, 0.0f, 0.0f, 0.0f);
    return CTQRect(0.0f, 0.0f, static_cast<float>(engine->GetStateInt(TQS_SCREENWIDTH)),
                   static_cast<float>(engine->GetStateInt(TQS_SCREENHEIGHT)));
}

} // namespace

// ---------------------------------------------------------------------------
// Root

CGUIRootElement::CGUIRootElement(CGUIEnvironment* environment, const CTQRect& screen)
    : IGUIElement(0, screen, environment, nullptr), m_owner(environment) {
    SetTypeName(u"GUIEnvironment");
    m_isRoot = true;
}

bool CGUIRootElement::OnEvent(const InputEvent& event) {
    return m_owner->OnRootEvent(event);
}

// The tooltip comes before the base class's pass, so a tip attached in this call is already a
// child when that pass begins.
void CGUIRootElement::Animate(uint32_t ms) {
    m_owner->AnimateToolTip(ms);
    IGUIElement::Animate(ms);
}

// ---------------------------------------------------------------------------
// Environment

namespace tessel::gui {
IGUIEnvironment* CreateGUIEnvironment(ITQEngine* engine) {
    return new CGUIEnvironment(engine);
}
} // namespace tessel::gui

CGUIEnvironment::CGUIEnvironment(ITQEngine* engine) : m_engine(engine) {
    SetTypeName(u"GUIEnvironment");
    // Scripts add and drop references on elements by handle ("ObjAddRef").
    tessel::lua::SetCountedResolver(IGUIElement::kRegistryType, [](uintptr_t handle) -> IReferenceCounted* {
        // The handle is looked up, not cast: an element that has ended gives null, which the
        // destructor's loop also relies on.
        return IGUIElement::FromHandle(handle);
    });
    m_root = new CGUIRootElement(this, ScreenRect(engine));
}

// The order matters: references held outside the tree go first, then the tree, then scripts and
// fonts, so an element that ends with the tree still finds both registered. In the loop below the
// handle is looked up before every Drop, because an earlier Drop may have ended the element; the
// rest of its count is then skipped.
CGUIEnvironment::~CGUIEnvironment() {
    // Elements that scripts kept with ObjAddRef end here, while the environment
    // they point to still exists, instead of outliving it; their handles read as
    // null from now on.
    for (auto [address, count] : tessel::ObjectRegistry::TakeAllScriptReferences(IGUIElement::kRegistryType))
        for (uint32_t i = 0; i < count; ++i)
            if (IGUIElement* element = IGUIElement::FromHandle(reinterpret_cast<uintptr_t>(address)))
                element->Drop();
            else
                break;
    HideToolTip();
    // Dropped directly and not through LetGoOfFocus, since no later Update would empty
    // m_lettingGo.
    if (m_focus != nullptr)
        m_focus->Drop();
    m_focus = nullptr;
    for (IGUIElement* e : m_lettingGo)
        e->Drop();
    m_lettingGo.clear();
    // The same root test as in UpdateHover: a hovered root was never grabbed, so a Drop here would
    // take the reference that m_root stands for.
    if (m_hovered != nullptr && m_hovered != m_root)
        m_hovered->Drop();
    m_hovered = nullptr;
    m_root->Drop();
    m_root = nullptr;
    for (auto& [name, script] : m_skinScripts)
        script->Drop();
    m_skinScripts.clear();
    if (m_currentSkin != nullptr)
        m_currentSkin->Drop();
    m_currentSkin = nullptr;
    for (auto& [name, font] : m_fonts)
        font->Drop();
    m_fonts.clear();
}

// Hover stamps and the time handed to Animate both come from here. They must share one clock,
// because AnimateToolTip subtracts one from the other.
uint32_t CGUIEnvironment::Now() {
    return m_engine != nullptr ? m_engine->TimerGetMilliseconds() : platform::TickCount();
}

bool CGUIEnvironment::Send(IGUIElement* target, IGUIElement* caller, IGUIElement* other, int kind) {
    if (target == nullptr)
        return false;
    // Only the target is held during the call. Whoever passes another element as `other` keeps
    // that one alive itself, as SetFocus does with the new focus.
    InputEvent e = tessel::gui::MakeGuiEvent(caller, other, kind);
    target->Grab();
    bool handled = target->OnEvent(e);
    target->Drop();
    return handled;
}

// ---- fonts ----

void CGUIEnvironment::AddDefaultFonts() {
    struct Default {
        const char16_t* name;
        const char16_t* face;
        int size;
        bool bold;
    };
    static const Default kDefaults[] = {
        {u"DEFAULT_EFONT_1", u"宋体", 12, false},  {u"DEFAULT_EFONT_2", u"楷体", 12, true},
        {u"DEFAULT_EFONT_3", u"黑体", 12, true},   {u"DEFAULT_EFONT_4", u"宋体", 14, true},
        {u"DEFAULT_EFONT_5", u"黑体", 14, true},   {u"DEFAULT_EFONT_6", u"宋体", 12, true},
        {u"DEFAULT_EFONT_7", u"楷体", 14, false},  {u"DEFAULT_EFONT_8", u"黑体", 12, false},
        {u"DEFAULT_EFONT_9", u"宋体", 14, false},  {u"DEFAULT_EFONT_10", u"黑体", 18, true},
        {u"DEFAULT_EFONT_11", u"黑体", 20, true},  {u"DEFAULT_EFONT_12", u"黑体", 22, true},
        {u"DEFAULT_EFONT_13", u"宋体", 10, false},
    };
    // AddFont keeps the first font of a name, so a repeated call changes nothing, and a skin's
    // font list loaded earlier wins over these defaults.
    for (const Default& d : kDefaults)
        AddFont(d.name, d.face, d.size, d.bold, false, false);
}

// The first registration of a name wins: a later call with another face or size gets the existing
// font unchanged.
IGUIFont* CGUIEnvironment::AddFont(const char16_t* name, const char16_t* face, int size, bool bold,
                                   bool antialias, bool italic) {
    if (name == nullptr)
        return nullptr;
    auto it = m_fonts.find(name);
    if (it != m_fonts.end())
        return it->second;
    if (m_fonts.size() >= kMaxFonts) {
        if (!m_fontsFullLogged) {
            m_fontsFullLogged = true;
            Log(u"GUI: too many fonts, no more are added", LML_WARNING);
        }
        return nullptr;
    }
    auto* font = new CGUIFont(this);
    // A face that cannot be had still gives a registered font (it draws nothing).
    font->Create(face != nullptr ? face : u"", size, bold, antialias, italic);
    // The reference from `new` becomes the map's. The caller gets a borrowed pointer and must not
    // drop it without a Grab of its own.
    m_fonts.emplace(name, font);
    return font;
}

IGUIFont* CGUIEnvironment::GetFont(const char16_t* name) {
    if (name == nullptr)
        return nullptr;
    auto it = m_fonts.find(name);
    return it != m_fonts.end() ? it->second : nullptr;
}

// Registers the fonts that the current skin lists in its global table EFONT_LIST. Names already
// taken keep their font, so changing skins adds fonts but replaces none.
void CGUIEnvironment::LoadFontList() {
    CTQScriptFile* skin = m_currentSkin;
    if (skin == nullptr || skin->GetLua() == nullptr)
        return;
    // The lookups leave values on the script's Lua stack; restoring this height at the end leaves
    // the stack as the caller had it, whether or not the table was found.
    int top = skin->GetTop();
    if (skin->Findglobal("EFONT_LIST") && skin->IsTable(-1)) {
        int count = skin->GetArrayCount();
        for (int i = 1; i <= count; ++i) {
            // Lua arrays start at 1. Going back to this height after each item puts the list
            // itself on top again for the next GetArrayItem.
            int itemTop = skin->GetTop();
            if (skin->GetArrayItem(i)) {
                if (skin->IsTable(-1)) {
                    std::u16string name = skin->Getfieldwchar("NAME", u"");
                    std::u16string face = skin->Getfieldwchar("FONT_NAME", u"新宋体");
                    // An entry that gives only a NAME becomes 新宋体 at size 12; bold, antialias and
                    // italic are never set from the list.
                    int size = skin->Getfieldint("FONT_SIZE", 12);
                    AddFont(name.c_str(), face.c_str(), size, false, false, false);
                }
            }
            skin->SetTop(itemTop);
        }
    }
    skin->SetTop(top);
}

// ---- edit mode ----

void CGUIEnvironment::EnterEditMode() {
    m_editMode = true;
    // The mode itself needs no window: without an engine only the title stays untouched.
    HWND window = m_engine != nullptr ? m_engine->GetStateWindow(TQS_HWND) : nullptr;
    if (window != nullptr) {
        m_savedTitle = platform::GetWindowText(window).substr(0, 256);
        platform::SetWindowText(window, u"GUI编辑模式");
    }
}

void CGUIEnvironment::LeaveEditMode() {
    m_editMode = false;
    HWND window = m_engine != nullptr ? m_engine->GetStateWindow(TQS_HWND) : nullptr;
    if (window != nullptr)
        platform::SetWindowText(window, m_savedTitle.c_str());
}

void CGUIEnvironment::SetEditLine(IGUIElement* element, const std::u16string& line) {
    Log(line, LML_NORMAL);
    // The log gets the bare line, while the text that Draw shows is prefixed with the element's
    // type name.
    m_editText = element->GetTypeName() + line;
}

// ---- input ----

bool CGUIEnvironment::PostEventFromUser(const InputEvent& event) {
    switch (event.type) {
    case EET_MOUSE_INPUT_EVENT: {
        // Must come first: the press below gives the focus to what lies under this event's
        // position, not under the last one's.
        UpdateHover(event.mouse.x, event.mouse.y);
        int kind = event.mouse.mouseKind;
        // A press over an element gives it the focus; a press where only the
        // root lies (empty screen) leaves the focus where it is.
        if ((kind == EMIE_LMOUSE_PRESSED_DOWN || kind == EMIE_RMOUSE_PRESSED_DOWN) && m_hovered != nullptr &&
            m_hovered != m_root && m_hovered != m_focus)
            SetFocus(m_hovered);
        // Hover and focus have already been settled, so in edit mode a click still picks the
        // element that the arrow keys will move. The mouse event itself goes no further.
        if (m_editMode) {
            if (m_focus != nullptr) {
                const CTQRect& a = m_focus->GetAbsoluteRect();
                const CTQRect& r = m_focus->GetRelativeRect();
                SetEditLine(m_focus,
                            platform::FormatWide(
                                u"绝对坐标X：%f，Y：%f   相对坐标X：%f，Y：%f   大小W：%f，H：%f   "
                                u"鼠标坐标：X：%f, Y：%f",
                                a.x1, a.y1, r.x1, r.y1, a.x2 - a.x1, a.y2 - a.y1,
                                static_cast<double>(event.mouse.x), static_cast<double>(event.mouse.y)));
            }
            return true;
        }
        // With a focus the event is the focus's alone, handled or not.
        IGUIElement* target = m_focus != nullptr ? m_focus : m_hovered;
        if (target == nullptr)
            return false;
        // The handler may move the focus or remove the element, which can release every other
        // reference to it; this one keeps it alive until OnEvent has returned.
        target->Grab();
        bool handled = target->OnEvent(event);
        target->Drop();
        return handled;
    }
    case EET_KEY_INPUT_EVENT:
    case EET_CHAR_INPUT_EVENT: {
        // Without a focus, keys and characters are reported as unhandled; the hovered element does
        // not step in as it does for the mouse.
        if (m_focus == nullptr)
            return false;
        // Only key events are caught here, releases included; character events go on to the focus
        // below.
        if (m_editMode && event.type == EET_KEY_INPUT_EVENT) {
            // Laying out: the arrows move the focus one pixel; keys reach no
            // element.
            if (event.key.pressedDown != 0) {
                IGUIElement* f = m_focus;
                // 37 to 40 are the virtual-key codes for left, up, right and down. Y grows
                // downwards, so up is -1.
                switch (event.key.key) {
                case 37:
                    f->Move(-1.0f, 0.0f);
                    break;
                case 38:
                    f->Move(0.0f, -1.0f);
                    break;
                case 39:
                    f->Move(1.0f, 0.0f);
                    break;
                case 40:
                    f->Move(0.0f, 1.0f);
                    break;
                default:
                    break;
                }
                // Read after the move, so the line shows the new position. Other keys move nothing
                // but still refresh it.
                const CTQRect& a = f->GetAbsoluteRect();
                const CTQRect& r = f->GetRelativeRect();
                SetEditLine(
                    f, platform::FormatWide(u"绝对坐标 ID：%d, X：%f，Y：%f   相对坐标 ID：%d, X：%f，Y：%f",
                                            f->GetID(), a.x1, a.y1, f->GetID(), r.x1, r.y1));
            }
            return true;
        }
        IGUIElement* target = m_focus;
        target->Grab();
        bool handled = target->OnEvent(event);
        target->Drop();
        return handled;
    }
    default:
        return false;
    }
}

void CGUIEnvironment::UpdateHover(float x, float y) {
    // Stored even when the hovered element stays the same, because AnimateToolTip places the tip
    // at the latest position. Moving within one element does not restart the wait.
    m_mouseX = x;
    m_mouseY = y;
    IGUIElement* now = m_root->GetElementFromPoint(CTQVector(x, y));
    IGUIElement* previous = m_hovered;
    if (now == previous)
        return;
    // The root is never counted here: it belongs to the environment.
    if (now != nullptr && now != m_root)
        now->Grab();
    // Set before the events go out, so their handlers already see the new element through
    // GetHovered. The reference to the previous one is kept until the end, since it still has to
    // receive its event.
    m_hovered = now;
    if (now != nullptr) {
        uint32_t t = Now();
        if (previous != nullptr)
            Send(previous, previous, nullptr, EGET_ELEMENT_LEFT);
        // The stamp is moved into the past to shorten the wait. With a delay of 1000 it becomes t
        // - 500, so the next tip is due after 500 ms; with a delay of 300 nothing is taken off and
        // the full 300 ms pass. The test keeps the unsigned subtraction from wrapping.
        if (m_shownToolTip != nullptr) {
            HideToolTip();
            // After a tooltip, the next one comes sooner: half a second.
            m_hoverStamp = t - (m_toolTipDelay > 500 ? m_toolTipDelay - 500 : 0);
        } else {
            m_hoverStamp = t;
        }
        Send(now, now, nullptr, EGET_ELEMENT_HOVERED);
    }
    if (previous != nullptr && previous != m_root)
        previous->Drop();
}

void CGUIEnvironment::HideToolTip() {
    if (m_shownToolTip == nullptr)
        return;
    IGUIElement* tip = m_shownToolTip;
    // Cleared before Remove, so a call that comes back here meanwhile finds no tip and cannot drop
    // it twice.
    m_shownToolTip = nullptr;
    // Remove ends the tip's place under the root; the reference taken in AnimateToolTip keeps it
    // valid until the Drop that follows.
    tip->Remove();
    tip->Drop();
}

void CGUIEnvironment::AnimateToolTip(uint32_t now) {
    // The unsigned difference stays right when the clock wraps: a stamp of 0xFFFFFFFB and a time
    // of 5 give 10 ms.
    if (now - m_hoverStamp < m_toolTipDelay || m_hovered == nullptr || m_hovered == m_root ||
        m_shownToolTip != nullptr)
        return;
    IGUIElement* tip = m_hovered->GetToolTip();
    if (tip == nullptr)
        return;
    // When the root refuses the tip nothing has been recorded, so the next frame simply tries
    // again.
    if (!m_root->AddChild(tip))
        return;
    // A second reference beside the parent's, given back in HideToolTip.
    tip->Grab();
    m_shownToolTip = tip;
    CTQSize size = tip->GetAbsoluteSize();
    // Puts the tip above the pointer: at y 80 a tip 20 high starts at y 60.
    tip->MoveTo(m_mouseX, m_mouseY - size.height);
    CTQRect screen = ScreenRect(m_engine);
    const CTQRect& r = tip->GetAbsoluteRect();
    // Both shifts are worked out before the move, because `r` refers to the tip's live rectangle.
    // A tip ending at 830 on a screen 800 wide gets a dx of -30.
    float dx = r.x2 > screen.x2 ? screen.x2 - r.x2 : 0.0f;
    float dy = r.y2 > screen.y2 ? screen.y2 - r.y2 : 0.0f;
    if (dx != 0.0f || dy != 0.0f)
        tip->Move(dx, dy);
}

// Decides what leaves the tree. Mouse events are answered false, so a click on empty screen counts
// as unhandled for the caller of PostEventFromUser. The root's own GUI events, such as the hover
// events UpdateHover sends it, stop here too; the rest goes to the user receiver if one is set.
bool CGUIEnvironment::OnRootEvent(const InputEvent& event) {
    if (event.type == EET_MOUSE_INPUT_EVENT)
        return false;
    if (event.type == EET_GUI_EVENT && event.gui.caller == m_root)
        return false;
    return m_userReceiver != nullptr && m_userReceiver->OnEvent(event);
}

// ---- focus ----

bool CGUIEnvironment::SetFocus(IGUIElement* element) {
    // Focusing the root means having no focus, so m_focus never holds the root.
    if (element == m_root)
        element = nullptr;
    // The result tells whether the focus changed, so asking for the element that already has it
    // gives false.
    if (element == m_focus)
        return false;
    // Taken before any handler runs, so none of them can end the element. On success this becomes
    // the reference behind m_focus; each refusal below gives it back.
    if (element != nullptr)
        element->Grab();
    IGUIElement* old = m_focus;
    if (old != nullptr) {
        old->Grab();
        // A handler that answers true keeps the focus, and the change is called off.
        bool keeps = Send(old, old, element, EGET_ELEMENT_FOCUS_LOST);
        old->Drop();
        if (keeps) {
            if (element != nullptr)
                element->Drop();
            return false;
        }
    }
    if (element != nullptr && Send(element, element, old, EGET_ELEMENT_FOCUSED)) {
        // Refused: nothing of the attempt stays behind.
        element->Drop();
        return false;
    }
    // A handler may have moved the focus meanwhile; whatever holds it now
    // gives way.
    IGUIElement* previous = m_focus;
    // The field changes before the old reference goes, so code run by that Drop already sees the
    // new focus.
    m_focus = element;
    LetGoOfFocus(previous);
    return true;
}

bool CGUIEnvironment::RemoveFocus(IGUIElement* element) {
    // True means that the element does not hold the focus on return, so one that never had it, or
    // null, counts as success.
    if (element != m_focus || m_focus == nullptr)
        return true;
    IGUIElement* focus = m_focus;
    if (Send(focus, focus, nullptr, EGET_ELEMENT_FOCUS_LOST))
        return false;
    // The handler may itself have moved the focus. The reference has then been released by that
    // call, and releasing it again here would be one Drop too many.
    if (m_focus == focus) {
        m_focus = nullptr;
        LetGoOfFocus(focus);
    }
    return true;
}

void CGUIEnvironment::LetGoOfFocus(IGUIElement* element) {
    if (element == nullptr)
        return;
    // Asked while the reference is still held, because InTree reads the element's parent links.
    if (InTree(element))
        element->Drop(); // its parent holds it too
    else
        m_lettingGo.push_back(element);
}

// Climbs the parent links: a removed element, or one deep inside a removed branch, runs out of
// parents before it meets the root. The root itself counts as in the tree.
bool CGUIEnvironment::InTree(IGUIElement* element) const {
    for (IGUIElement* e = element; e != nullptr; e = e->GetParent())
        if (e == m_root)
            return true;
    return false;
}

void CGUIEnvironment::Clear() {
    IGUIElement* focus = m_focus;
    // Taken away without a focus-lost event, so no handler can refuse, unlike in RemoveFocus.
    m_focus = nullptr;
    LetGoOfFocus(focus);
    // Before the children are removed, so m_shownToolTip does not go on naming a tip that the loop
    // has detached.
    HideToolTip();
    // Remove changes the root's own list: walking that list by index, removing child 0 would move
    // child 1 into its place and the walk would skip it. The snapshot keeps the order and holds
    // each child.
    tessel::gui::ChildSnapshot children(m_root->GetChildren());
    for (size_t i = 0; i < children.Size(); ++i)
        children[i]->Remove();
}

// ---- frame ----

void CGUIEnvironment::Update(float time) {
    std::vector<IGUIElement*> going;
    // Swapped out first, because a Drop may end elements and let go of another former focus on the
    // way. That one lands in the emptied member and waits for the next update, and the loop's
    // vector does not change under it.
    going.swap(m_lettingGo);
    for (IGUIElement* e : going)
        e->Drop();
    m_root->Update(time, Now());
}

void CGUIEnvironment::Draw() {
    // Repeated every frame, since other elements may have been added or reordered since the last
    // one.
    if (m_shownToolTip != nullptr)
        m_root->BringToTrail(m_shownToolTip);
    m_root->Draw();
    // Runs after the drawing, so a tooltip attached here is first seen in the next frame.
    m_root->Animate(Now());
    if (!m_editMode || m_engine == nullptr)
        return;
    for (IGUIElement* e : {m_focus, m_hovered}) {
        if (e == nullptr)
            continue;
        const CTQRect& r = e->GetAbsoluteRect();
        m_engine->RenderBox(r.x1, r.y1, r.x2, r.y2, 0xFFFF0000u, 1, e->GetZBuffer());
    }
    IGUIFont* font = GetFont(u"DEFAULT_EFONT_1");
    if (font == nullptr || m_editText.empty())
        return;
    // Measured first so that the backing box fits the text; the box is filled before the text is
    // drawn over it.
    CTQSize extent = font->GetTextExtent(m_editText.c_str());
    m_engine->RenderFillRect(0.0f, 0.0f, extent.width, extent.height, 0x96000000u, 0.1f);
    // The font is shared with every element that asks for it by name, so its former colour is put
    // back after the line is drawn.
    CTQColor old = font->SetColor(CTQColor(1.0f, 1.0f, 1.0f, 1.0f));
    font->Draw(0.0f, 0.0f, m_editText.c_str(), 0.1f);
    font->SetColor(old);
}

// ---- skin scripts ----

namespace {

// The variables go in before the script is loaded, so they are there when its code first runs. The
// caller owns the returned reference.
CTQScriptFile* NewScript(const std::map<std::string, std::string>& vars) {
    auto* script = new CTQScriptFile();
    for (const auto& [name, value] : vars)
        script->AddEnvVar(name.c_str(), value.c_str());
    return script;
}

} // namespace

CTQScriptFile* CGUIEnvironment::NewSkinScript(const char16_t* name, bool (*load)(CTQScriptFile&, const void*),
                                              const void* context) {
    if (name == nullptr)
        return nullptr;
    // A registered name answers at once and `load` is not called, even if the data or mode differ
    // this time. To load anew, the script has to be taken out with RemoveSkinScript first.
    auto it = m_skinScripts.find(name);
    if (it != m_skinScripts.end())
        return it->second;
    CTQScriptFile* script = NewScript(m_envVars);
    // A failed load leaves nothing registered, so the same name can be tried again.
    if (!load(*script, context)) {
        script->Drop();
        return nullptr;
    }
    // The map takes over the reference from NewScript; the returned pointer is borrowed.
    m_skinScripts.emplace(name, script);
    return script;
}

CTQScriptFile* CGUIEnvironment::CreateSkinScript(const char16_t* name, const char* data, unsigned size,
                                                 SCRIPTFILE_MODE mode) {
    // NewSkinScript takes a plain function pointer, so the lambda can capture nothing and gets its
    // arguments through `context`. The struct may live on the stack, as it is used only during the
    // call.
    struct Source {
        const char16_t* name;
        const char* data;
        unsigned size;
        SCRIPTFILE_MODE mode;
    } source{name, data, size, mode};
    return NewSkinScript(
        name,
        [](CTQScriptFile& script, const void* context) {
            const auto* s = static_cast<const Source*>(context);
            std::string chunkName = platform::WideToAnsi(s->name);
            return s->data != nullptr && script.Load(chunkName.c_str(), s->data, s->size, s->mode);
        },
        &source);
}

CTQScriptFile* CGUIEnvironment::CreateSkinScript(const char16_t* name, SCRIPTFILE_MODE mode) {
    struct Source {
        const char16_t* name;
        SCRIPTFILE_MODE mode;
    } source{name, mode};
    return NewSkinScript(
        name,
        [](CTQScriptFile& script, const void* context) {
            const auto* s = static_cast<const Source*>(context);
            return script.Open(s->name, s->mode);
        },
        &source);
}

CTQScriptFile* CGUIEnvironment::SetSkinScript(CTQScriptFile* script) {
    CTQScriptFile* old = m_currentSkin;
    // Grabbed before the old one is dropped, so setting the current script again cannot end it in
    // between.
    if (script != nullptr)
        script->Grab();
    m_currentSkin = script;
    // The caller learns the old one's address only; the environment's
    // reference to it goes (the registered scripts keep theirs).
    if (old != nullptr)
        old->Drop();
    LoadFontList();
    return old;
}

bool CGUIEnvironment::RemoveSkinScript(CTQScriptFile* script) {
    for (auto it = m_skinScripts.begin(); it != m_skinScripts.end(); ++it) {
        if (it->second == script) {
            CTQScriptFile* s = it->second;
            // Erased before the Drop, so the map never holds a pointer to a script that has ended.
            // If it is also the current skin, m_currentSkin's own reference keeps it alive and in
            // use.
            m_skinScripts.erase(it);
            s->Drop();
            return true;
        }
    }
    return false;
}

// The number is only compared with scripts held here, never followed, so an address that matches
// none of them gives null. The current skin is tested separately because it need not be
// registered.
CTQScriptFile* CGUIEnvironment::FindSkinScript(uintptr_t address) {
    if (address == 0)
        return nullptr;
    if (m_currentSkin != nullptr && reinterpret_cast<uintptr_t>(m_currentSkin) == address)
        return m_currentSkin;
    for (const auto& [name, script] : m_skinScripts)
        if (reinterpret_cast<uintptr_t>(script) == address)
            return script;
    return nullptr;
}

void CGUIEnvironment::SetSkinScriptEnvVar(const char* name, const char* value) {
    if (name == nullptr || value == nullptr)
        return;
    // The second test lets a known variable be changed at the limit: with 64 names stored, a new
    // one is refused but any of the 64 still takes a new value.
    if (m_envVars.size() >= kMaxSkinEnvVars && m_envVars.find(name) == m_envVars.end()) {
        if (!m_envVarsFullLogged) {
            m_envVarsFullLogged = true;
            Log(u"GUI: too many skin script variables, no more are added", LML_WARNING);
        }
        return;
    }
    // Kept for scripts made later, which get it from NewScript; the loop brings the registered
    // ones up to date.
    m_envVars[name] = value;
    for (const auto& [key, script] : m_skinScripts) {
        script->AddEnvVar(name, value);
        if (lua_State* L = script->GetLua()) {
            // Sets the global directly in a script that already has a Lua state. The value arrives
            // as a Lua string, and lua_setglobal pops it, so the stack stays level.
            lua_pushstring(L, value);
            lua_setglobal(L, name);
        }
    }
}

// ---- factories ----

bool CGUIEnvironment::HasFactory(EGUI_ELEMENT_KIND kind) {
    return tessel::gui::Factory(kind).make != nullptr;
}

IGUIElement* CGUIEnvironment::AddElement(EGUI_ELEMENT_KIND kind, bool fromSkin, const GUICreateArgs& args) {
    const tessel::gui::FactoryEntry& entry = tessel::gui::Factory(kind);
    if (entry.make == nullptr) {
        // The range test guards the index into m_missingLogged. Each kind is reported once,
        // however often content asks for it.
        if (kind >= 0 && kind < EGUIK_COUNT && !m_missingLogged[kind]) {
            m_missingLogged[kind] = true;
            Log(u"GUI: no widget class for the kind \"" + platform::AnsiToWide(entry.name) + u"\" yet",
                LML_WARNING);
        }
        return nullptr;
    }
    // Each way of creating needs its own form: a kind with only a skin form is refused when it is
    // asked for with explicit arguments, and the reverse.
    if (fromSkin ? !entry.hasSkinForm : !entry.hasExplicitForm)
        return nullptr;
    if (fromSkin && m_currentSkin == nullptr)
        return nullptr;
    IGUIElement* parent = args.parent != nullptr ? args.parent : m_root;
    IGUIElement* element = entry.make(this, parent, args, fromSkin);
    if (element == nullptr)
        return nullptr;
    // Done while the creator's reference is still held, so the element cannot end while it reads
    // its table. After the Drop below the returned pointer is borrowed, and a caller that keeps it
    // needs its own Grab.
    if (fromSkin)
        element->LoadAttributes(args.table, args.onStack);
    // The parent's reference keeps it.
    element->Drop();
    return element;
}
