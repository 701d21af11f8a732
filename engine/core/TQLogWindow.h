#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/Dialog.h"
#include "tessel/Export.h"

namespace platform {
class Font;
}

// The engine's debug log window: a pop-up beside the game window whose client
// area is one list box of the logged lines, with both scroll bars. Lines are
// drawn when the window next paints, so logging many lines costs a list append
// each and one composition. Exported for the engine's tests only, as the engine
// object is.
class TQ_API CTQLogWindow : public platform::dialog::Dialog {
public:
    static constexpr const char16_t* kClassName = u"TQLogWindow";
    static constexpr int kWidth = 500;
    static constexpr int kHorizontalExtent = 1000;
    // The list keeps the newest lines only, so a long session's log does not
    // grow without bound.
    static constexpr size_t kMaxLines = 5000;
    static constexpr int kListId = 1;

    // Opens the window, of the class kClassName (registered by the caller with
    // Dialog::WindowProc), to the right of `game` (a screen rectangle): same top
    // and bottom, kWidth wide, shown. The list writes with `font`.
    bool Open(const RECT& game, std::shared_ptr<platform::Font> font);
    // Appends a line and scrolls one page down, as the list box's page-down does:
    // from a view at the end the view stays at the end. From a thread other
    // than the window's, the line is posted to the window and added there, so
    // the list never changes while it is being drawn.
    void AddLine(platform::WStringView text);
    platform::dialog::ListBox& List() { return *m_list; }

protected:
    bool OnInitDialog() override;
    bool OnEraseBackground(platform::Canvas& canvas) override;
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    static constexpr UINT kAddLineMessage = WM_USER + 1;
    void Append(platform::WStringView text);

    std::shared_ptr<platform::Font> m_font;
    std::thread::id m_thread = std::this_thread::get_id();
    std::mutex m_pendingLock;
    std::vector<std::u16string> m_pending; // lines from other threads, not yet added
    platform::dialog::ListBox* m_list = nullptr;
};
