/*
 * Supplies the tray menu's rows, opens them as a pop-up and carries out the chosen command. Items
 * and the switch in HandleCommand share the same ids, so a new row also needs a case there.
 */
#include "login/TrayMenu.h"

#include "login/LocalIni.h"
#include "platform/Dialog.h"
#include "platform/Process.h"
#include "platform/Window.h"
#include "shell/TQApp.h"

namespace traymenu {

namespace {

void OpenPage(const platform::WString& url) {
    // ShellOpen hands the text to the desktop's default handler as one
    // argument; an empty setting opens nothing.
    if (!url.empty())
        platform::ShellOpen(platform::WideToUtf8(url));
}

} // namespace

std::vector<platform::MenuItem> Items() {
    return {{kHomePage, u"官网首页"}, {kTopUp, u"在线充值"},       {0, u""},
            {kRestore, u"还原游戏"},  {kBackToLogin, u"返回登陆"}, {kQuit, u"退出游戏"}};
}

bool Popup(HWND mainWindow) {
    POINT at{};
    if (!platform::GetCursorPos(&at)) {
        // Without a pointer position the menu opens at the middle of the client area: 800 by 600
        // gives (400, 300), which is then converted to screen coordinates.
        RECT client{};
        platform::GetClientRect(mainWindow, &client);
        at = POINT{client.right / 2, client.bottom / 2};
        platform::ClientToScreen(mainWindow, &at);
    }
    return platform::dialog::TrackPopupMenu(mainWindow, Items(), at);
}

bool HandleCommand(HWND mainWindow, int id) {
    switch (id) {
    case kHomePage:
        OpenPage(LocalIni::HomeUrl());
        return true;
    case kTopUp:
        OpenPage(LocalIni::MoneyUrl());
        return true;
    case kRestore:
        // Shows the window without activating it.
        platform::ShowWindow(mainWindow, SW_SHOWNOACTIVATE);
        return true;
    case kBackToLogin:
        CTQApp::Instance()->RestartToLogin();
        return true;
    case kQuit:
        // Posted, not sent, so this handler returns before the window deals with the close.
        platform::PostMessage(mainWindow, WM_CLOSE, 0, 0);
        return true;
    default:
        return false;
    }
}

} // namespace traymenu
