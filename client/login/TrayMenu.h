#pragma once

#include <vector>

#include "platform/Win32.h"
#include "platform/Window.h"

// The tray menu of the main window (menu 206). The desktop's tray shows it from
// the tray icon; where the desktop has no tray, it opens as a pop-up menu at
// the pointer when the window is asked to close (the engine reports that as a
// right click on the icon), so that every command stays reachable. Its
// commands reach the main window as WM_COMMAND and are handled here.
namespace traymenu {

enum : int {
    kHomePage = 32785,    // "官网首页"
    kTopUp = 32788,       // "在线充值"
    kRestore = 32778,     // "还原游戏"
    kBackToLogin = 32804, // "返回登陆"
    kQuit = 32776,        // "退出游戏"
};

// The menu's rows in order, separators as id 0.
std::vector<platform::MenuItem> Items();

// Opens the menu as a pop-up at the pointer over the main window.
bool Popup(HWND mainWindow);

// Carries out a menu command for the main window; false for ids that are not
// the menu's.
bool HandleCommand(HWND mainWindow, int id);

} // namespace traymenu
