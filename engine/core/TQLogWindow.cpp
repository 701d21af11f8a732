/*
 * Shows logged lines in a list box that fills a pop-up window. Open creates the window and
 * OnInitDialog makes the list; until m_list is set, AddLine drops what it is given. On the
 * window's own thread a line goes straight to Append. From another thread it waits in m_pending,
 * guarded by m_pendingLock, until the posted message reaches OnMessage, which appends the whole
 * queue in order.
 */
#include "core/TQLogWindow.h"

#include <algorithm>

#include "platform/Font.h"

using namespace platform::dialog;

bool CTQLogWindow::Open(const RECT& game, std::shared_ptr<platform::Font> font) {
    m_font = std::move(font);
    // An empty or inverted game rectangle still gives a height of 1.
    SetClientSize(kWidth, std::max(1, static_cast<int>(game.bottom - game.top)));
    WindowOptions options;
    options.className = kClassName;
    options.title = u"LogDebug";
    options.style = WS_POPUP | WS_DLGFRAME | WS_MINIMIZEBOX;
    options.x = game.right;
    options.y = game.top;
    if (!Create(nullptr, options))
        return false;
    platform::ShowWindow(Window(), SW_SHOW);
    return true;
}

bool CTQLogWindow::OnInitDialog() {
    auto list = std::make_unique<ListBox>(kListId, WS_VSCROLL | WS_HSCROLL);
    list->SetFont(m_font);
    list->Move(RECT{0, 0, ClientSize().cx, ClientSize().cy});
    list->SetHorizontalExtent(kHorizontalExtent);
    m_list = Add(std::move(list));
    // The list takes the keys whenever the window has the keyboard.
    SetFocusTo(m_list);
    return true;
}

void CTQLogWindow::AddLine(platform::WStringView text) {
    if (!m_list)
        return;
    if (std::this_thread::get_id() != m_thread) {
        bool first = false;
        {
            std::lock_guard<std::mutex> lock(m_pendingLock);
            // Read before the push and under the same lock, so of several threads logging at once
            // only the one that finds the queue empty posts the message.
            first = m_pending.empty();
            m_pending.emplace_back(text);
        }
        if (first) // one message takes every line queued until it is handled
            platform::PostMessage(Window(), kAddLineMessage, 0, 0);
        return;
    }
    Append(text);
}

void CTQLogWindow::Append(platform::WStringView text) {
    // At 5000 lines the oldest, at index 0, goes before the new one is added, so the count stays
    // at 5000.
    if (static_cast<size_t>(m_list->GetCount()) >= kMaxLines)
        m_list->DeleteString(0);
    m_list->AddString(text);
    m_list->Scroll(true, SB_PAGEDOWN);
}

bool CTQLogWindow::OnEraseBackground(platform::Canvas& canvas) {
    canvas.Fill(RECT{0, 0, canvas.Width(), canvas.Height()}, 0xFFFFFF);
    return true;
}

LRESULT CTQLogWindow::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kAddLineMessage) {
        std::vector<std::u16string> lines;
        {
            std::lock_guard<std::mutex> lock(m_pendingLock);
            // The swap empties the queue, so the next line from another thread posts a fresh
            // message. Appending after the lock is released keeps those threads from waiting on
            // the list.
            lines.swap(m_pending);
        }
        for (const std::u16string& line : lines)
            Append(line);
        return 0;
    }
    // The list fills the client area whatever size the desktop gives the window.
    if (message == WM_SIZE && wParam != SIZE_MINIMIZED && m_list) {
        int width = LOWORD(static_cast<uintptr_t>(lParam)), height = HIWORD(static_cast<uintptr_t>(lParam));
        if (width > 0 && height > 0 && (width != ClientSize().cx || height != ClientSize().cy)) {
            SetClientSize(width, height);
            m_list->Move(RECT{0, 0, width, height});
        }
    }
    return Dialog::OnMessage(message, wParam, lParam);
}
