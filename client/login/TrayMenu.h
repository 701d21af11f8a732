#pragma once

#include "platform/Win32.h"

// The tray menu of the main window (menu 206). Its commands reach the main
// window as WM_COMMAND; they are handled here, also where the desktop shows no
// tray icon and so no menu (the commands can still be sent to the window).
namespace traymenu {

enum : int {
    kHomePage = 32785,    // "官网首页"
    kTopUp = 32788,       // "在线充值"
    kRestore = 32778,     // "还原游戏"
    kBackToLogin = 32804, // "返回登陆"
    kQuit = 32776,        // "退出游戏"
};

// Carries out a menu command for the main window; false for ids that are not
// the menu's.
bool HandleCommand(HWND mainWindow, int id);

} // namespace traymenu
