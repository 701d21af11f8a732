#pragma once

#include "platform/Window.h"
#include "tessel/core/ITQEngine.h"
#include "tessel/gui/IGUIEnvironment.h"

namespace tessel::gui {

// Text input of the engine's window, held by the edit box that has the focus:
// while it is held the window takes typed and composed text (the input method
// is on) and the system caret stands at the box's caret, where the input
// method shows its candidates. Released when the box loses the focus or goes.
class TextInputClaim {
public:
    TextInputClaim() = default;
    TextInputClaim(const TextInputClaim&) = delete;
    TextInputClaim& operator=(const TextInputClaim&) = delete;
    ~TextInputClaim() { Release(); }

    void Take(IGUIEnvironment* environment, int caretHeight) {
        ITQEngine* engine = environment != nullptr ? environment->GetEngine() : nullptr;
        HWND window = engine != nullptr ? engine->GetStateWindow(TQS_HWND) : nullptr;
        if (window == nullptr)
            return;
        Release();
        m_window = window;
        Holder() = this;
        platform::CreateCaret(window, 1, caretHeight > 0 ? caretHeight : 1);
        platform::SetTextInput(window, true);
    }

    // Only the box that holds the text input last switches it off: one that
    // lost the focus unawares must not take it from the box that has it now.
    void Release() {
        if (m_window == nullptr)
            return;
        if (Holder() == this) {
            platform::DestroyCaret();
            platform::SetTextInput(m_window, false);
            Holder() = nullptr;
        }
        m_window = nullptr;
    }

    bool Held() const { return m_window != nullptr; }

    // Client coordinates of the engine's window (the GUI's coordinates).
    void PlaceCaret(float x, float y) const {
        if (m_window != nullptr && Holder() == this)
            platform::SetCaretPos(static_cast<int>(x), static_cast<int>(y));
    }

private:
    static TextInputClaim*& Holder() {
        static TextInputClaim* holder = nullptr;
        return holder;
    }

    HWND m_window = nullptr;
};

} // namespace tessel::gui
