// A window's pop-up menu (the tray menu where the desktop shows no tray): the
// pop-up list of the dialogs with one row a command, separators as empty rows
// that cannot be picked. A pick posts the command to the owner as WM_COMMAND,
// as the system's menus do.

#include <algorithm>
#include <memory>

#include "PopupList.h"
#include "platform/Dialog.h"
#include "platform/Font.h"

namespace platform::dialog {

namespace {

struct OpenMenu {
    HWND owner = nullptr;
    std::vector<MenuItem> items;
    std::shared_ptr<Font> font;
    std::unique_ptr<PopupList> list;
};

// One menu is open at a time, as on the system.
OpenMenu& Current() {
    static auto* menu = new OpenMenu;
    return *menu;
}

} // namespace

bool TrackPopupMenu(HWND owner, const std::vector<MenuItem>& items, POINT screen) {
    OpenMenu& menu = Current();
    if (menu.list)
        menu.list->Close();
    if (items.empty() || !IsWindow(owner))
        return false;
    menu.owner = owner;
    menu.items = items;
    if (!menu.font)
        menu.font = Font::Open(u"宋体", 12);
    PopupList::Handlers handlers;
    handlers.count = [] { return static_cast<int>(Current().items.size()); };
    handlers.text = [](int row) { return Current().items[static_cast<size_t>(row)].text; };
    handlers.enabled = [](int row) { return Current().items[static_cast<size_t>(row)].id != 0; };
    handlers.pick = [](int row) {
        OpenMenu& open = Current();
        UINT id = open.items[static_cast<size_t>(row)].id;
        open.list->Close();
        PostMessage(open.owner, WM_COMMAND, id, 0);
    };
    handlers.dismiss = [] { Current().list->Close(); };
    handlers.keys = [](UINT message, WPARAM wParam, LPARAM) -> LRESULT {
        if (message == WM_KEYDOWN)
            Current().list->HandleKey(static_cast<int>(wParam));
        return 0;
    };
    menu.list = std::make_unique<PopupList>(std::move(handlers));
    Font* font = menu.font.get();
    const int rowHeight = (font ? font->Metrics().height : 12) + 6;
    int width = 60;
    for (const MenuItem& item : items)
        width = std::max(width, font ? font->TextWidth(item.text) : 60);
    return menu.list->Open(owner, screen, width + 24, static_cast<int>(items.size()), rowHeight, font);
}

HWND PopupMenuWindow() {
    OpenMenu& menu = Current();
    return menu.list ? menu.list->Window() : nullptr;
}

} // namespace platform::dialog
