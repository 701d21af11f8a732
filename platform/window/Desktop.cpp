// What the desktop offers around the windows: screen and work area, clipboard,
// message boxes (the notification area is Tray.cpp).

#include <cstdio>

#include "WindowState.h"

namespace platform {

using namespace win;

RECT GetWorkArea() {
    SDL_Rect r{};
    if (InitWindowing() && (SDL_GetDisplayUsableBounds(0, &r) == 0 || SDL_GetDisplayBounds(0, &r) == 0))
        return RECT{FromDisplay(r.x), FromDisplay(r.y), FromDisplay(r.x + r.w), FromDisplay(r.y + r.h)};
    return RECT{};
}

int GetSystemMetrics(int index) {
    switch (index) {
    case SM_CXSCREEN:
    case SM_CYSCREEN: {
        SDL_Rect r{};
        if (!InitWindowing() || SDL_GetDisplayBounds(0, &r) != 0)
            return 0;
        return FromDisplay(index == SM_CXSCREEN ? r.w : r.h);
    }
    case SM_CYCAPTION:
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
        return 0; // the window manager's decoration lies outside our windows
    case SM_CXSMICON:
    case SM_CYSMICON:
        return 16;
    default:
        return 0;
    }
}

// ---- clipboard -----------------------------------------------------------------------

bool SetClipboardText(WStringView text) {
    if (!InitWindowing() || !IsVideoThread())
        return false;
    std::string utf8 = WideToUtf8(text);
    if (utf8.empty() && !text.empty())
        return false; // not valid UTF-16
    return SDL_SetClipboardText(utf8.c_str()) == 0;
}

WString GetClipboardText() {
    if (!InitWindowing() || !IsVideoThread())
        return WString();
    char* utf8 = SDL_GetClipboardText();
    if (!utf8)
        return WString();
    WString text = Utf8ToWide(utf8);
    SDL_free(utf8);
    return text;
}

// ---- message box -------------------------------------------------------------------------

int MessageBox(HWND owner, const char16_t* text, const char16_t* caption, UINT type) {
    std::string utf8Text = WideToUtf8(text ? WStringView(text) : WStringView());
    std::string utf8Caption = WideToUtf8(caption ? WStringView(caption) : WStringView());
    UINT kind = type & 0x0F;
    bool yesNo = kind == MB_YESNO;
    int closed = yesNo ? IDNO : kind == MB_OKCANCEL ? IDCANCEL : IDOK; // Escape or the close button
    Global& g = G();
    if (InitWindowing() && IsVideoThread() && !g.headless) {
        SDL_MessageBoxButtonData buttons[2];
        int count = 0;
        // The platform's users read Chinese; the buttons speak it as their system would.
        if (yesNo) {
            buttons[count++] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, IDYES, "是"};
            buttons[count++] = {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDNO, "否"};
        } else if (kind == MB_OKCANCEL) {
            buttons[count++] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, IDOK, "确定"};
            buttons[count++] = {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDCANCEL, "取消"};
        } else {
            buttons[count++] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT |
                                    SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT,
                                IDOK, "确定"};
        }
        Uint32 flags = SDL_MESSAGEBOX_INFORMATION;
        switch (type & 0xF0) {
        case MB_ICONERROR:
            flags = SDL_MESSAGEBOX_ERROR;
            break;
        case MB_ICONWARNING:
            flags = SDL_MESSAGEBOX_WARNING;
            break;
        default:
            break;
        }
        SDL_Window* parent = nullptr;
        {
            std::lock_guard<std::mutex> lock(g.mutex);
            if (auto top = FindLocked(TopLevelLocked(owner)))
                parent = top->sdl;
        }
        SDL_MessageBoxData data{flags,   parent, utf8Caption.c_str(), utf8Text.c_str(), count,
                                buttons, nullptr};
        int answer = -1;
        if (SDL_ShowMessageBox(&data, &answer) == 0)
            return answer >= 0 ? answer : closed;
    }
    // No display to show it on: the text goes where a person running the
    // program headless will see it, and the answer is the harmless one.
    std::fprintf(stderr, "[%s] %s\n", utf8Caption.c_str(), utf8Text.c_str());
    std::fflush(stderr);
    return yesNo ? IDNO : IDOK;
}

} // namespace platform
