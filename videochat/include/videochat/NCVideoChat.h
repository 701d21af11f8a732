#pragma once

#include <cstdint>
#include <string>

#include "platform/Win32.h"

// NCVideoChat: the video-chat kit. The client creates the kit's client when its
// main window opens, logs in to the video relay and, through its scripts, adds
// the users it talks to; the kit keeps those users and one video window for
// each (a hidden child window of the window it is given), plus the local
// player's own video window. A window without video draws nothing.
//
// Every call below is made on the thread that owns the parent window (the
// client's main thread). None blocks for long: the relay login runs on the
// kit's own thread, and its outcome is not reported to the caller.
//
// Integers are 32-bit; user ids are the platform's player ids.

// Creates the kit's client under `parent` and answers the local video window:
// a hidden child window of `parent`, sized by the current video size. A client
// that already exists under the same parent answers its window again; one
// under another parent (or whose window died with its parent) is destroyed
// first, users and relay connection included. Null for a parent that is not a
// window. `reserved` is 1 for every caller and not used.
HWND NNVCreateClient(HWND parent, int reserved);
// Destroys the client: its local window, every user's window, the users, and
// the relay connection (also one logged in to without a client).
void NNVDestroyClient();

// Logs in to the video relay at `server`:`port` as `playerId` presenting the
// code id the login server handed out (narrow text in the ANSI code page).
// Returns at once; the kit connects and sends its login on its own thread. A
// later login replaces the connection of an earlier one. A null or empty
// server or a port outside 1..65535 starts nothing. `reserved` is 0 for every
// caller and not used.
void NNVLoginToServerI(const char* server, int port, int playerId, const char* codeId, int reserved);

// Adds a user and answers the user's video window, a child window of `parent`
// of the current video size; visible when `show` is non-zero, else hidden. A
// user that exists already answers its window (shown when `show` is non-zero).
// Null without a client, for user id 0 (no user) or a parent that is not a
// window.
HWND NNVAddUserI(HWND parent, int userId, int show);
// Opens (or closes) the local video towards a user the kit knows; nothing for
// an unknown user.
void NNVOpenVideoToI(int userId);
void NNVCloseVideoToI(int userId);
// Forgets a user and destroys the user's window; nothing for an unknown user.
void NNVRemoveUserI(int userId);

// 1 when this machine has a video capture device: a character device
// /dev/video<N> that this process may read. 0 otherwise.
int NNVGetVideoDevice();
// 1 when this machine has an audio capture device: an ALSA capture node
// /dev/snd/pcmC<card>D<device>c that this process may read. 0 otherwise.
int NNVGetAudioDevice();

// Video sizes: 0 = 160 x 120, 1 = 320 x 240 (the size at start), 2 = 640 x 480.
// An accepted code (answer 1) resizes the local and every user's window, and
// windows made later; any other code answers 0 and changes nothing.
int NNVSetVideoSize(int sizeCode);

// What the kit holds, for diagnostics and tests; not part of the client's calls.
// The same thread as above, except GetRelayStatus, which any thread may call.
namespace videochat {

constexpr uint32_t kVideoLoginCommand = 1;

// The relay login: what was asked last and how far the kit's thread got.
struct RelayStatus {
    int requests = 0;   // logins asked for (NNVLoginToServerI calls that started one)
    int handled = 0;    // requests finished with (connected or not) or replaced by a newer one
    int loginsSent = 0; // login messages handed to the connection
    bool connected = false;
    std::string server; // of the last request
    int port = 0;
    int playerId = 0;
};
RelayStatus GetRelayStatus();

bool HasClient();
HWND LocalWindow();
int UserCount();
// The user's window; null for an unknown user.
HWND UserWindow(int userId);
bool IsVideoOpenTo(int userId);
int VideoSizeCode();

} // namespace videochat
