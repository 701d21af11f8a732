#pragma once

#include <cstdint>

#include "tessel/gui/IGUIElement.h"

class CGUIButton;
class CGUIModalScreen;
class ITexture;

// A panel that can be dragged by the pointer, with a background picture and an
// optional close button. Type "GUIWindow".
//
// A modal window lives inside its own modal screen (CGUIModalScreen), which
// keeps it in front and catches every input beside it. Its close button sends
// WINDOW_CLOSED through the screen (so that it bubbles to the script), and the
// window goes only when that returns true; a window without modal screen simply
// goes, and no event tells of it. Leave() fades the window out through its
// modal screen (made for it if it has none); when the fade ends the window is
// hidden and disabled and WINDOW_LEAVE bubbles to the script.
//
// Dragging (SetUseDrag) keeps the window inside its modal screen or, without
// one, inside its parent.
class TQ_API CGUIWindow : public IGUIElement {
public:
    CGUIWindow(int id, const CTQRect& rect, IGUIEnvironment* environment, IGUIElement* parent);
    ~CGUIWindow() override;

    static constexpr const char16_t* kTypeName = u"GUIWindow";
    // The id of the close button among the window's children.
    static constexpr int kCloseButtonId = -2;

    // Makes a window the way the factories do: a modal one inside a new modal
    // screen under the parent. Answers the window (the parent holds it).
    static CGUIWindow* Create(int id, const CTQRect& rect, IGUIEnvironment* environment, IGUIElement* parent,
                              bool modal);

    void Draw() override;
    bool OnEvent(const InputEvent& event) override;
    // Base keys; "FILE" (background picture); sub-table "EWIN_BTN_CLOSE": the
    // close button is made and loads its skin from it.
    void LoadAttributes(const char* table, bool onStack) override;
    // Also removes the window's modal screen.
    void Remove() override;
    // Leave: the window takes the focus and its modal screen starts fading.
    void ShowModal() override;

    void SetUseDrag(bool on) { m_useDrag = on; }
    bool IsUseDrag() const { return m_useDrag; }
    bool IsDragging() const { return m_dragging; }
    void SetBkImage(ITexture* texture);
    ITexture* GetBkImage() const { return m_bkImage; }
    // The close button, made on first use (at the top-right corner, 16 × 16
    // until a skin places it).
    CGUIButton* GetCloseButton(bool create);
    // The modal screen the window is in, or null.
    CGUIModalScreen* GetModalScreen() const;
    // Wraps the window into a new modal screen under its current parent
    // (nothing when it has one already).
    CGUIModalScreen* MakeModal();

private:
    void BringToFront();
    void Close();

    ITexture* m_bkImage = nullptr;
    CGUIButton* m_close = nullptr;
    bool m_useDrag = true;
    bool m_dragging = false;
    float m_lastX = 0.0f;
    float m_lastY = 0.0f;
    CGUIModalScreen* m_modal = nullptr; // the parent while the window lives in it
};

// The full-area layer of a modal window: it draws its children, then, while
// fading, a darkening black over itself; it keeps the focus inside itself and
// lets no mouse, key or character event reach anything under it. Type
// "GUIModalScreen".
//
// The fade counts real time on the GUI's millisecond clock (the `ms` of
// Update), from the first update after ShowModal: the black's alpha grows
// with the seconds passed (× 255) and the fade ends after 0.7 s; then the
// screen hides and disables itself, gives up the focus and reports
// WINDOW_LEAVE (to its window, which passes it up).
class TQ_API CGUIModalScreen : public IGUIElement {
public:
    CGUIModalScreen(IGUIEnvironment* environment, IGUIElement* parent);

    static constexpr const char16_t* kTypeName = u"GUIModalScreen";
    static constexpr float kFadeSeconds = 0.7f;

    void Draw() override;
    void Update(float time, uint32_t ms) override;
    bool OnEvent(const InputEvent& event) override;
    // The added element also gets the focus.
    bool AddChild(IGUIElement* child) override;
    // Enabled, visible, focused; the fade starts.
    void ShowModal() override;

    bool IsFading() const { return m_fading; }
    float GetFadeElapsed() const { return m_elapsed; }
    const CTQColor& GetFillColor() const { return m_fill; }

private:
    void EndFade();

    bool m_fading = false;
    bool m_fadeStarted = false;
    uint32_t m_fadeStart = 0;
    float m_elapsed = 0.0f;
    CTQColor m_fill{0.0f, 0.0f, 0.0f, 0.0f};
};
