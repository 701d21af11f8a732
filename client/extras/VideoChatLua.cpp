/*
 * Lets scripts log in to a video-chat server, manage the kit's client and users, and place, show
 * or hide the video windows. Each binding reads its arguments through the shared helpers, by
 * expected count and zero-based position, and then calls the kit or the platform's window
 * functions. Several bindings do nothing, or answer false or empty text, until the main window is
 * ready. A video window's handle leaves here as decimal text from NNVAddUser and comes back as a
 * number in ReShowVideo.
 */
#include "extras/VideoChatLua.h"

#include <cmath>
#include <lua.hpp>
#include <string>

#include "extras/ExtrasLuaArgs.h"
#include "host/TQPlayer.h"
#include "host/WBMainWnd.h"
#include "login/LocalIni.h"
#include "platform/Text.h"
#include "platform/Window.h"
#include "shell/TQApp.h"
#include "videochat/NCVideoChat.h"

namespace videolua {
namespace {

using extraslua::ArgIndex;
using extraslua::ArgInt;
using extraslua::ArgUnsigned;

// Null both when there is no main window and when it is not ready yet, so callers need a single
// test.
CWBMainWnd* ReadyWindow() {
    CWBMainWnd* wnd = CWBMainWnd::Existing();
    return wnd != nullptr && wnd->IsReady() ? wnd : nullptr;
}

// Does not ask for readiness, unlike ReadyWindow; callers still have to expect null.
HWND LocalVideoWindow() {
    CWBMainWnd* wnd = CWBMainWnd::Existing();
    return wnd != nullptr ? wnd->GetVideoWindow() : nullptr;
}

// Window handles are keys of the platform's window table, which checks every
// one it is given; a number that names no window does nothing there.
HWND WindowFromNumber(uint32_t number) {
    // Widened to pointer size before the cast, which matches the 32 bits that NNVAddUser hands
    // out.
    return reinterpret_cast<HWND>(static_cast<uintptr_t>(number));
}

} // namespace

int NNVLoginToServer(lua_State*) {
    // Type 0 takes the host from the application object and type 1 from the local settings; any
    // other value ends without a login. The port is the application's in both cases.
    int type = LocalIni::VideoType();
    if (type != 0 && type != 1)
        return 0;
    CTQApp* app = CTQApp::Instance();
    // Held in locals so that the c_str() pointers stay valid during the login call.
    std::string host = type == 0 ? app->videoServer : platform::WideToAnsi(LocalIni::VideoHttp());
    std::string codeId = platform::WideToAnsi(LocalPlayer().CodeId());
    NNVLoginToServerI(host.c_str(), app->videoPort, LocalPlayer().UserId(), codeId.c_str(), 0);
    return 0;
}

int NNVCreateClient(lua_State*) {
    if (CWBMainWnd* wnd = ReadyWindow())
        ::NNVCreateClient(wnd->GetWindow(), 1);
    return 0;
}

int NNVDestroyClient(lua_State*) {
    if (ReadyWindow() != nullptr)
        ::NNVDestroyClient();
    return 0;
}

int NNVAddUser(lua_State* L) {
    constexpr int kArgs = 5;
    CWBMainWnd* wnd = ReadyWindow();
    // A script gets "" here, but "0" when the kit was asked and gave no window.
    if (wnd == nullptr) {
        lua_pushstring(L, "");
        return 1;
    }
    auto userId = static_cast<int>(ArgUnsigned(L, kArgs, 0));
    int titleIndex = ArgIndex(L, kArgs, 1);
    int x = ArgInt(L, kArgs, 2);
    int y = ArgInt(L, kArgs, 3);
    // Index 0 means there is no argument to read, so the user is then added without being shown.
    int showIndex = ArgIndex(L, kArgs, 4);
    bool show = showIndex != 0 && lua_toboolean(L, showIndex) != 0;
    HWND video = NNVAddUserI(wnd->GetWindow(), userId, show ? 1 : 0);
    if (show && video != nullptr) {
        const char* title =
            titleIndex != 0 && lua_isstring(L, titleIndex) != 0 ? lua_tostring(L, titleIndex) : "";
        platform::SetWindowText(video, platform::AnsiToWide(title).c_str());
        // The zero width and height are ignored because of SWP_NOSIZE; only the position changes
        // and the window appears.
        platform::SetWindowPos(video, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW);
    }
    std::string handle = std::to_string(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(video)));
    lua_pushstring(L, handle.c_str());
    return 1;
}

int NNVOpenVideoTo(lua_State* L) {
    auto userId = static_cast<int>(ArgUnsigned(L, 1, 0));
    HWND local = LocalVideoWindow();
    // Only a hidden window is titled and shown, and this happens even when the user id is 0.
    if (local != nullptr && platform::IsWindow(local) && !platform::IsWindowVisible(local)) {
        platform::SetWindowText(local, LocalPlayer().NickName().c_str());
        platform::ShowWindow(local, SW_SHOW);
    }
    if (userId != 0)
        NNVOpenVideoToI(userId);
    return 0;
}

int NNVCloseVideoTo(lua_State* L) {
    auto userId = static_cast<int>(ArgUnsigned(L, 1, 0));
    if (userId != 0 && ReadyWindow() != nullptr)
        NNVCloseVideoToI(userId);
    return 0;
}

int NNVRemoveUser(lua_State* L) {
    auto userId = static_cast<int>(ArgUnsigned(L, 1, 0));
    if (userId == 0)
        return 0;
    // The local player is not removed from the kit: only the own video window is hidden.
    if (userId == LocalPlayer().UserId()) {
        if (HWND local = LocalVideoWindow())
            platform::ShowWindow(local, SW_HIDE);
        return 0;
    }
    NNVRemoveUserI(userId);
    return 0;
}

int NNVGetVideoDevice(lua_State* L) {
    // The readiness test comes first, so the kit is not asked before then; any answer but 1
    // becomes false.
    lua_pushboolean(L, ReadyWindow() != nullptr && ::NNVGetVideoDevice() == 1);
    return 1;
}

int NNVGetAudioDevice(lua_State* L) {
    lua_pushboolean(L, ReadyWindow() != nullptr && ::NNVGetAudioDevice() == 1);
    return 1;
}

int NNVSetVideoSize(lua_State* L) {
    int size = ArgInt(L, 1, 0);
    lua_pushboolean(L, ReadyWindow() != nullptr && ::NNVSetVideoSize(size) == 1);
    return 1;
}

int SetLocalVideoPos(lua_State* L) {
    int x = ArgInt(L, 2, 0);
    int y = ArgInt(L, 2, 1);
    // Moves the window and leaves it hidden; NNVOpenVideoTo shows it again.
    if (HWND local = LocalVideoWindow())
        platform::SetWindowPos(local, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_HIDEWINDOW);
    return 0;
}

int ReShowVideo(lua_State* L) {
    uint32_t handle = ArgUnsigned(L, 1, 0);
    if (handle != 0 && ReadyWindow() != nullptr) {
        HWND window = WindowFromNumber(handle);
        if (platform::IsWindow(window))
            platform::ShowWindow(window, SW_SHOW);
    }
    return 0;
}

} // namespace videolua
