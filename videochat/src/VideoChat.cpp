#include <iterator>
#include <map>
#include <vector>

#include "Devices.h"
#include "Relay.h"
#include "platform/Window.h"
#include "videochat/NCVideoChat.h"

namespace videochat {
namespace {

constexpr const char16_t* kWindowClass = u"NCVideoChatWindow";

struct VideoSize {
    int width;
    int height;
};
constexpr VideoSize kVideoSizes[] = {{160, 120}, {320, 240}, {640, 480}};
constexpr int kDefaultSizeCode = 1;

struct User {
    HWND window = nullptr;
    bool videoOpen = false;
};

// The kit's state, used on the thread that owns the windows. Window calls may
// send messages whose handlers call the kit again, so the state is brought up
// to date before any window is destroyed or resized and no iterator is held
// across such a call.
struct Kit {
    bool hasClient = false;
    HWND parent = nullptr;
    HWND local = nullptr;
    std::map<int, User> users;
    int sizeCode = kDefaultSizeCode;
    Relay relay;
};

// Destroyed at exit, after the client's own objects: the relay's thread is
// joined then, so it never runs while the process tears itself down.
Kit& TheKit() {
    static Kit kit;
    return kit;
}

LRESULT VideoWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return platform::DefWindowProc(hwnd, message, wParam, lParam);
}

// A hidden child window of the current video size. The class is registered on
// demand: the window layer may have been shut down and started again since.
HWND MakeVideoWindow(HWND parent, int sizeCode) {
    platform::WNDCLASS wc;
    wc.lpfnWndProc = &VideoWindowProc;
    wc.background = 0x000000;
    wc.className = kWindowClass;
    platform::RegisterClass(wc); // false when registered already
    const VideoSize& size = kVideoSizes[sizeCode];
    return platform::CreateWindowEx(0, kWindowClass, u"", WS_CHILD, 0, 0, size.width, size.height, parent,
                                    nullptr);
}

// Windows die with their parent, so a kept handle may be stale; the window
// layer never hands a handle out twice.
void DestroyIfAlive(HWND window) {
    if (window != nullptr && platform::IsWindow(window))
        platform::DestroyWindow(window);
}

void TearDown(Kit& kit) {
    std::map<int, User> users = std::move(kit.users);
    kit.users.clear();
    HWND local = kit.local;
    kit.local = nullptr;
    kit.parent = nullptr;
    kit.hasClient = false;
    kit.relay.Disconnect();
    for (auto& [id, user] : users)
        DestroyIfAlive(user.window);
    DestroyIfAlive(local);
}

void ResizeIfAlive(HWND window, const VideoSize& size) {
    if (window != nullptr && platform::IsWindow(window))
        platform::SetWindowPos(window, nullptr, 0, 0, size.width, size.height,
                               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

} // namespace

RelayStatus GetRelayStatus() {
    return TheKit().relay.Status();
}

bool HasClient() {
    Kit& kit = TheKit();
    return kit.hasClient;
}

HWND LocalWindow() {
    Kit& kit = TheKit();
    return kit.local;
}

int UserCount() {
    Kit& kit = TheKit();
    return static_cast<int>(kit.users.size());
}

HWND UserWindow(int userId) {
    Kit& kit = TheKit();
    auto it = kit.users.find(userId);
    return it != kit.users.end() ? it->second.window : nullptr;
}

bool IsVideoOpenTo(int userId) {
    Kit& kit = TheKit();
    auto it = kit.users.find(userId);
    return it != kit.users.end() && it->second.videoOpen;
}

int VideoSizeCode() {
    Kit& kit = TheKit();
    return kit.sizeCode;
}

} // namespace videochat

using videochat::TheKit;

HWND NNVCreateClient(HWND parent, int /*reserved*/) {
    videochat::Kit& kit = TheKit();
    if (parent == nullptr || !platform::IsWindow(parent))
        return nullptr;
    if (kit.hasClient && kit.parent == parent && platform::IsWindow(kit.local))
        return kit.local;
    if (kit.hasClient)
        videochat::TearDown(kit);
    HWND local = videochat::MakeVideoWindow(parent, kit.sizeCode);
    if (local == nullptr)
        return nullptr;
    kit.hasClient = true;
    kit.parent = parent;
    kit.local = local;
    return local;
}

void NNVDestroyClient() {
    videochat::Kit& kit = TheKit();
    videochat::TearDown(kit); // a relay login made without a client goes too
}

void NNVLoginToServerI(const char* server, int port, int playerId, const char* codeId, int /*reserved*/) {
    if (server == nullptr || *server == '\0' || port <= 0 || port > 65535)
        return;
    TheKit().relay.Login(server, port, playerId, codeId != nullptr ? codeId : "");
}

HWND NNVAddUserI(HWND parent, int userId, int show) {
    videochat::Kit& kit = TheKit();
    if (!kit.hasClient || userId == 0 || parent == nullptr || !platform::IsWindow(parent))
        return nullptr;
    auto it = kit.users.find(userId);
    if (it != kit.users.end() && platform::IsWindow(it->second.window)) {
        HWND window = it->second.window;
        if (show != 0)
            platform::ShowWindow(window, SW_SHOW);
        return window;
    }
    // New, or its window went with its parent: a fresh window, video closed.
    kit.users.erase(userId);
    HWND window = videochat::MakeVideoWindow(parent, kit.sizeCode);
    if (window == nullptr)
        return nullptr;
    kit.users[userId] = videochat::User{window, false};
    if (show != 0)
        platform::ShowWindow(window, SW_SHOW);
    return window;
}

void NNVOpenVideoToI(int userId) {
    videochat::Kit& kit = TheKit();
    if (auto it = kit.users.find(userId); it != kit.users.end())
        it->second.videoOpen = true;
}

void NNVCloseVideoToI(int userId) {
    videochat::Kit& kit = TheKit();
    if (auto it = kit.users.find(userId); it != kit.users.end())
        it->second.videoOpen = false;
}

void NNVRemoveUserI(int userId) {
    videochat::Kit& kit = TheKit();
    auto it = kit.users.find(userId);
    if (it == kit.users.end())
        return;
    HWND window = it->second.window;
    kit.users.erase(it);
    videochat::DestroyIfAlive(window);
}

int NNVGetVideoDevice() {
    return videochat::HasCaptureDevice("/dev", videochat::CaptureKind::kVideo) ? 1 : 0;
}

int NNVGetAudioDevice() {
    return videochat::HasCaptureDevice("/dev/snd", videochat::CaptureKind::kAudio) ? 1 : 0;
}

int NNVSetVideoSize(int sizeCode) {
    if (sizeCode < 0 || sizeCode >= static_cast<int>(std::size(videochat::kVideoSizes)))
        return 0;
    videochat::Kit& kit = TheKit();
    kit.sizeCode = sizeCode;
    std::vector<HWND> windows{kit.local};
    for (auto& [id, user] : kit.users)
        windows.push_back(user.window);
    for (HWND window : windows)
        videochat::ResizeIfAlive(window, videochat::kVideoSizes[sizeCode]);
    return 1;
}
