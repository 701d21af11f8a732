/*
 * Runs a window that can be dragged, closed and made modal, and the screen that makes it so. A
 * modal window is a child of a CGUIModalScreen laid over the former parent, and the screen, while
 * enabled, uses up the input that reaches it. Closing a modal window sends an event up from the
 * screen, and the window goes only if the answer is true, taking the screen with it. ShowModal on
 * the screen starts a timed fade; at its end the screen hides itself and reports through its
 * window. Handlers may remove either element, so both are grabbed around such calls.
 */
#include "gui/GUIWindow.h"

#include <algorithm>
#include <cmath>

#include "gui/GUIButton.h"
#include "gui/GUIDrawing.h"
#include "gui/GUIPicture.h"
#include "gui/GUISkinTable.h"
#include "tessel/core/ITQEngine.h"
#include "tessel/core/ITexture.h"
#include "tessel/gui/GUIEvents.h"
#include "tessel/gui/IGUIEnvironment.h"
#include "tessel/resources/TQScriptFile.h"

namespace {

constexpr float kCloseSize = 16.0f;

// Whether the environment's focus is the element or lies inside it.
bool FocusWithin(IGUIEnvironment* env, IGUIElement* element) {
    IGUIElement* focus = env != nullptr ? env->GetFocus() : nullptr;
    return focus != nullptr && (focus == element || element->IsAncestorOf(focus));
}

// Gives up the focus when it is the element or inside it.
void LeaveFocus(IGUIEnvironment* env, IGUIElement* element) {
    // The focus may lie on a descendant, so the focused element is passed on, not the one given.
    if (FocusWithin(env, element))
        env->RemoveFocus(env->GetFocus());
}

} // namespace

// ---------------------------------------------------------------------------
// CGUIWindow

CGUIWindow::CGUIWindow(int id, const CTQRect& rect, IGUIEnvironment* environment, IGUIElement* parent)
    : IGUIElement(id, rect, environment, parent) {
    SetTypeName(kTypeName);
}

CGUIWindow::~CGUIWindow() {
    if (m_bkImage != nullptr)
        m_bkImage->Drop();
    if (m_close != nullptr)
        m_close->Drop();
}

CGUIWindow* CGUIWindow::Create(int id, const CTQRect& rect, IGUIEnvironment* environment, IGUIElement* parent,
                               bool modal) {
    CGUIModalScreen* screen = nullptr;
    if (modal) {
        screen = new CGUIModalScreen(environment, parent);
        screen->Drop(); // its parent holds it
        parent = screen;
    }
    auto* window = new CGUIWindow(id, rect, environment, parent);
    if (screen != nullptr) {
        // m_modal must be set before the focus changes, because the window's answer to being
        // focused, BringToFront, looks for the screen.
        window->m_modal = screen;
        // The screen gave its new child the focus while the window was still
        // being made; now the window can answer to it.
        environment->SetFocus(window);
    }
    return window;
}

CGUIModalScreen* CGUIWindow::GetModalScreen() const {
    // m_modal counts only while that screen is still the parent. A window moved elsewhere stops
    // being modal without the pointer being cleared, and a stale pointer is compared but not
    // followed.
    return m_modal != nullptr && m_parent == m_modal ? m_modal : nullptr;
}

CGUIModalScreen* CGUIWindow::MakeModal() {
    // A window that is already modal keeps its screen; one without a parent cannot become modal
    // and gives null.
    if (CGUIModalScreen* screen = GetModalScreen())
        return screen;
    if (m_parent == nullptr)
        return nullptr;
    auto* screen = new CGUIModalScreen(m_environment, m_parent);
    // The screen covers the parent from its corner, so the window's place
    // relative to its parent stays right.
    Grab();
    // The extra reference keeps the window alive between leaving its old parent and joining the
    // screen.
    IGUIElement::Remove();
    screen->AddChild(this);
    m_modal = screen;
    Drop();
    screen->Drop();
    return screen;
}

bool CGUIWindow::AddChild(IGUIElement* child) {
    if (!IGUIElement::AddChild(child))
        return false;
    // Keeps the close button last among the children, so that later ones do not cover it. While
    // the button itself is being made, m_close is still null and nothing is moved.
    if (m_close != nullptr && child != m_close)
        BringToTrail(m_close);
    return true;
}

void CGUIWindow::SetBkImage(ITexture* texture) {
    if (texture != nullptr)
        texture->Grab();
    // The new texture was grabbed first, so setting the same one again cannot free it here. Null
    // just clears the image.
    if (m_bkImage != nullptr)
        m_bkImage->Drop();
    m_bkImage = texture;
    if (texture != nullptr)
        AddResourceName(tessel::gui::TextureKey(texture));
}

CGUIButton* CGUIWindow::GetCloseButton(bool create) {
    if (m_close == nullptr && create) {
        // The button sits 2 pixels from the top and right edges at the present width: a window 200
        // wide gets it from 182 to 198 across and 2 to 18 down.
        float w = GetAbsoluteSize().width;
        m_close =
            new CGUIButton(kCloseButtonId, CTQRect(w - kCloseSize - 2.0f, 2.0f, w - 2.0f, 2.0f + kCloseSize),
                           m_environment, this);
        // The window keeps the reference the button was made with.
    }
    return m_close;
}

void CGUIWindow::Draw() {
    if (!m_visible)
        return;
    ITQEngine* engine = m_environment != nullptr ? m_environment->GetEngine() : nullptr;
    if (engine != nullptr) {
        const CTQRect& r = m_absRect;
        if (m_bkColor.a > 0.0f)
            engine->RenderFillRect(r.x1, r.y1, r.x2, r.y2, m_bkColor.GetHWColor(), m_zValue);
        if (m_bkImage != nullptr)
            engine->TextureRenderStretch(m_bkImage, std::trunc(r.x1), std::trunc(r.y1), std::trunc(r.x2),
                                         std::trunc(r.y2), m_zValue, tessel::gui::kPictureWhite);
    }
    IGUIElement::Draw();
}

void CGUIWindow::BringToFront() {
    // Only the order inside a modal screen changes; for other windows this does nothing.
    if (CGUIModalScreen* screen = GetModalScreen())
        screen->BringToTrail(this);
}

void CGUIWindow::Close() {
    CGUIModalScreen* screen = GetModalScreen();
    // A window that is not modal goes at once, without an event.
    if (screen == nullptr) {
        Remove();
        return;
    }
    // The script decides: the event bubbles from the screen to it.
    Grab();
    screen->Grab();
    // The answer decides: false leaves window and screen in place. The handler may already have
    // removed them, which is why both were grabbed before.
    bool agreed = screen->OnEvent(tessel::gui::MakeGuiEvent(this, nullptr, EGET_WINDOW_CLOSED));
    screen->Drop();
    if (agreed)
        Remove();
    Drop();
}

void CGUIWindow::Remove() {
    CGUIModalScreen* screen = GetModalScreen();
    if (screen == nullptr) {
        IGUIElement::Remove();
        return;
    }
    // Taking the window out may release the last other reference to it, and likewise for the
    // screen, so both are held until the end. The window leaves first, then the emptied screen.
    Grab();
    screen->Grab();
    IGUIElement::Remove();
    m_modal = nullptr;
    screen->Remove();
    screen->Drop();
    Drop();
}

void CGUIWindow::ShowModal() {
    CGUIModalScreen* screen = MakeModal();
    if (screen == nullptr)
        return;
    // The window is focused first; the screen's ShowModal then takes the focus for itself and
    // starts the fade.
    if (m_environment != nullptr)
        m_environment->SetFocus(this);
    screen->ShowModal();
}

bool CGUIWindow::OnEvent(const InputEvent& event) {
    if (!m_enabled || !m_visible)
        return false;
    if (event.type == EET_GUI_EVENT) {
        IGUIElement* caller = event.gui.caller;
        switch (event.gui.guiKind) {
        case EGET_ELEMENT_FOCUS_LOST:
            // Without the focus the release of the button may go elsewhere, so the drag ends here.
            if (caller == this)
                m_dragging = false;
            break;
        case EGET_ELEMENT_FOCUSED:
            if (caller == this)
                BringToFront();
            break;
        case EGET_BUTTON_LDOWN:
            // The null test matters: without a close button m_close is null and would match an
            // event without a caller. The window closes on the press, not on the release.
            if (caller != nullptr && caller == m_close) {
                Close();
                return true;
            }
            break;
        case EGET_WINDOW_LEAVE:
            // Sent by EndFade. The window is hidden and the focus taken from anything in the
            // screen before the event goes up, so handlers find both done. The answer is stored
            // because Drop may destroy the window.
            if (caller != nullptr && caller == GetModalScreen()) {
                Grab();
                SetEnable(false);
                SetVisible(false);
                m_dragging = false;
                LeaveFocus(m_environment, caller);
                bool answer = IGUIElement::OnEvent(event);
                Drop();
                return answer;
            }
            break;
        default:
            break;
        }
        return IGUIElement::OnEvent(event);
    }
    if (event.type != EET_MOUSE_INPUT_EVENT)
        return IGUIElement::OnEvent(event);
    const float x = event.mouse.x, y = event.mouse.y;
    switch (event.mouse.mouseKind) {
    case EMIE_LMOUSE_PRESSED_DOWN:
        if (m_useDrag) {
            m_lastX = x;
            m_lastY = y;
            m_dragging = true;
        }
        if (m_environment != nullptr && !m_environment->IsFocus(this))
            m_environment->SetFocus(this);
        // Called directly as well, since a window that already has the focus is not focused again
        // by the press.
        BringToFront();
        return true;
    case EMIE_LMOUSE_LEFT_UP:
        m_dragging = false;
        return true;
    case EMIE_MOUSE_MOVED:
        if (m_dragging) {
            float dx = x - m_lastX, dy = y - m_lastY;
            // The pointer is recorded before the step is limited, so movement past an edge is
            // lost: after running 50 beyond it, a pointer coming back by 10 moves the window by 10
            // at once.
            m_lastX = x;
            m_lastY = y;
            IGUIElement* limitOwner = GetModalScreen() != nullptr ? GetModalScreen() : m_parent;
            if (limitOwner != nullptr) {
                // Not beyond the screen (or parent): the window's corners stay
                // inside; a window larger than it keeps its top-left inside.
                const CTQRect& limit = limitOwner->GetAbsoluteRect();
                const CTQRect& r = m_absRect;
                // In a limit from 0 to 800, a window 200 wide at 590 moved by 30 gets min(620,
                // 600) = 600, a step of 10. The lower bound is applied last and wins: at a width
                // of 1000 the first step gives -200 and the second brings it back to 0.
                float nx = std::min(r.x1 + dx, limit.x2 - (r.x2 - r.x1));
                float ny = std::min(r.y1 + dy, limit.y2 - (r.y2 - r.y1));
                nx = std::max(nx, limit.x1);
                ny = std::max(ny, limit.y1);
                dx = nx - r.x1;
                dy = ny - r.y1;
            }
            if (std::isfinite(dx) && std::isfinite(dy) && (dx != 0.0f || dy != 0.0f))
                Move(dx, dy);
            return true;
        }
        break;
    default:
        break;
    }
    return IGUIElement::OnEvent(event);
}

void CGUIWindow::LoadAttributes(const char* table, bool onStack) {
    IGUIElement::LoadAttributes(table, onStack);
    tessel::gui::SkinTable skinTable(m_environment, table, onStack);
    if (!skinTable.IsOpen())
        return;
    CTQScriptFile* skin = skinTable.Skin();
    std::u16string file = skin->Getfieldwchar("FILE", u"");
    if (!file.empty())
        SetBkImage(skinTable.Engine()->TextureLoad(file.c_str(), false));
    // Findfield leaves the value on the script stack, where the button reads it with onStack true.
    // Freefield must follow even when the value is no table, or the stack stays one entry too
    // high.
    if (skin->Findfield("EWIN_BTN_CLOSE")) {
        if (skin->IsTable(-1))
            GetCloseButton(true)->LoadAttributes(nullptr, true);
        skin->Freefield();
    }
}

// ---------------------------------------------------------------------------
// CGUIModalScreen

namespace {

// The area is relative to the parent, so it starts at 0, 0 whatever the parent's own position.
CTQRect ScreenArea(IGUIElement* parent) {
    if (parent == nullptr)
        return CTQRect(0.0f, 0.0f, 0.0f, 0.0f);
    CTQSize s = parent->GetAbsoluteSize();
    return CTQRect(0.0f, 0.0f, s.width, s.height);
}

} // namespace

CGUIModalScreen::CGUIModalScreen(IGUIEnvironment* environment, IGUIElement* parent)
    : IGUIElement(-1, ScreenArea(parent), environment, parent) {
    SetTypeName(kTypeName);
}

bool CGUIModalScreen::AddChild(IGUIElement* child) {
    if (!IGUIElement::AddChild(child))
        return false;
    // The newest child takes the focus; one the base class refuses does not.
    if (m_environment != nullptr)
        m_environment->SetFocus(child);
    return true;
}

void CGUIModalScreen::ShowModal() {
    SetEnable(true);
    SetVisible(true);
    if (m_environment != nullptr)
        m_environment->SetFocus(this);
    m_fading = true;
    // The start time is not known here; the first Update after this call supplies it.
    m_fadeStarted = false;
    m_elapsed = 0.0f;
    m_fill = CTQColor(0.0f, 0.0f, 0.0f, 0.0f);
}

void CGUIModalScreen::Update(float time, uint32_t ms) {
    if (m_fading) {
        if (!m_fadeStarted) {
            m_fadeStarted = true;
            m_fadeStart = ms;
        }
        // Milliseconds become seconds, and up to kFadeSeconds that number is also the alpha of the
        // black fill: 250 ms gives 0.25, a quarter opaque.
        m_elapsed = static_cast<float>(ms - m_fadeStart) / 1000.0f;
        if (m_elapsed <= kFadeSeconds) {
            m_fill = CTQColor(0.0f, 0.0f, 0.0f, m_elapsed);
        } else {
            Grab();
            EndFade();
            // EndFade sends an event whose handler may take the screen out of its parent. That is
            // read while the reference is still held, since after Drop a removed screen may no
            // longer exist.
            bool gone = m_parent == nullptr;
            Drop();
            if (gone)
                return;
        }
    }
    IGUIElement::Update(time, ms);
}

// Clears the fade state before sending the event, so a handler that calls ShowModal again starts a
// fresh fade that nothing here undoes.
void CGUIModalScreen::EndFade() {
    m_elapsed = 0.0f;
    m_fading = false;
    m_fadeStarted = false;
    SetEnable(false);
    SetVisible(false);
    LeaveFocus(m_environment, this);
    InputEvent leave = tessel::gui::MakeGuiEvent(this, nullptr, EGET_WINDOW_LEAVE);
    // The window in the screen hides itself and passes the event up; a screen
    // without window reports it itself.
    for (IGUIElement* child : std::vector<IGUIElement*>(m_children)) {
        // The loop runs over a copy of the list because the handler may change the children. Other
        // elements, and windows not made modal by this screen, are passed over; the first match
        // ends the search.
        auto* window = dynamic_cast<CGUIWindow*>(child);
        if (window != nullptr && window->GetModalScreen() == this) {
            window->Grab();
            window->OnEvent(leave);
            window->Drop();
            return;
        }
    }
    IGUIElement::OnEvent(leave);
}

void CGUIModalScreen::Draw() {
    if (!m_visible)
        return;
    // The children come first, so the fill darkens them too.
    IGUIElement::Draw();
    ITQEngine* engine = m_environment != nullptr ? m_environment->GetEngine() : nullptr;
    if (m_fading && engine != nullptr)
        engine->RenderFillRect(m_absRect.x1, m_absRect.y1, m_absRect.x2, m_absRect.y2, m_fill.GetHWColor(),
                               m_zValue);
}

bool CGUIModalScreen::OnEvent(const InputEvent& event) {
    // A disabled screen, as after the fade, no longer holds input back.
    if (!m_enabled)
        return IGUIElement::OnEvent(event);
    if (event.type == EET_GUI_EVENT) {
        IGUIElement* caller = event.gui.caller;
        if (event.gui.guiKind == EGET_ELEMENT_FOCUSED) {
            // When the screen itself gets the focus it moves to the end of its parent's children;
            // when an element outside it does, the screen takes the focus back.
            if (caller == this) {
                if (m_parent != nullptr)
                    m_parent->BringToTrail(this);
            } else if (caller != nullptr && !IsAncestorOf(caller)) {
                if (m_environment != nullptr)
                    m_environment->SetFocus(this);
                return false;
            }
        }
        return IGUIElement::OnEvent(event);
    }
    // Nothing under the screen gets the input.
    IGUIElement::OnEvent(event);
    return true;
}
