#pragma once

#include <functional>

#include "platform/Canvas.h"
#include "platform/Window.h"

namespace platform::dialog {

// A column of text rows in a borderless pop-up window of its own, shown over
// the dialogs while open: the combo box's drop-down list and the edit box's
// context menu. While open the list holds the mouse, so a press outside it
// dismisses it; a release on an enabled row picks the row; the pointer over a
// row makes it the hot (highlighted) one.
class PopupList {
public:
    struct Handlers {
        std::function<int()> count;                        // rows in the list
        std::function<WString(int)> text;                  // a row's text
        std::function<bool(int)> enabled;                  // null: every row is
        std::function<void(int)> pick;                     // a release on an enabled row
        std::function<void()> dismiss;                     // a press outside, or the focus went elsewhere
        std::function<LRESULT(UINT, WPARAM, LPARAM)> keys; // keys that reach the pop-up's own window
    };

    explicit PopupList(Handlers handlers);
    ~PopupList();
    PopupList(const PopupList&) = delete;
    PopupList& operator=(const PopupList&) = delete;

    // Opens with its top-left corner at `origin` (screen), `width` pixels wide,
    // showing up to `maxRows` rows of `rowHeight` in `font`, above `owner`.
    // The hot row and the first row shown stay as they were set. False when no
    // pop-up can be made (no window for the owner, no windowing).
    bool Open(HWND owner, POINT origin, int width, int maxRows, int rowHeight, Font* font);
    // Closes without calling any handler; the owner gets the activation back
    // when the pop-up had taken it.
    void Close();
    bool IsOpen() const { return m_hwnd != nullptr; }
    HWND Window() const { return m_hwnd; }
    int VisibleRows() const { return m_rows; }

    int Hot() const { return m_hot; }
    // Makes a row hot (-1: none) and scrolls it into view when open.
    void SetHot(int index);
    // Moves the hot row by `step` rows, past disabled ones, stopping at the ends.
    void StepHot(int step);
    int Top() const { return m_top; }
    void SetTop(int top);
    // Draws the rows again (after they changed) and shows them.
    void Render();
    // The keys of an open list, wherever they arrive: the arrows move the hot
    // row, Enter picks it (or dismisses a list without one), Escape dismisses.
    // False for any other key.
    bool HandleKey(int virtualKey);

private:
    static LRESULT WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    int RowAt(POINT pt) const; // the row under a point of the pop-up, -1 for none
    bool Enabled(int index) const;
    int Count() const;

    Handlers m_handlers;
    HWND m_hwnd = nullptr;
    HWND m_owner = nullptr;
    Canvas m_frame;
    Font* m_font = nullptr;
    int m_rows = 0;
    int m_rowHeight = 0;
    int m_hot = -1;
    int m_top = 0;
};

} // namespace platform::dialog
