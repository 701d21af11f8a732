#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/Window.h"

// The exchange with the login server. The replies arrive on the login
// connection's thread: they fill the player record and the server addresses
// and reach the login dialog only through posted messages.

// The login dialog's private messages (besides WM_LOGIN_QUERY_PENDING and
// WM_LOGIN_SHOW_BOX of the application object).
constexpr UINT WM_LOGIN_BUSY = WM_USER + 101;     // 1125: wParam busy (1/0), lParam failed result or 0
constexpr UINT WM_LOGIN_COMPLETE = WM_USER + 106; // 1130

constexpr size_t kLoginRequestSize = 93;
constexpr size_t kLoginReplyResultOffset = 16;
constexpr size_t kServerEntrySize = 40;

// Server kinds of the server list.
enum ServerKind : uint16_t { kServerHall = 1, kServerVideo = 3, kServerPicture = 7 };

// The login request's payload from the application's account-kind flag,
// account and password digest: 1 + 26 + 66 bytes, UTF-16 little-endian.
std::vector<uint8_t> LoginBuildRequest();
// Sends it on the login connection; whether it was accepted.
bool LoginSendRequest();

// The login request went out on a fresh connection: a reply is awaited.
void LoginOnRequestSent();
// The login reply's payload (after the message header). Result 1 with the
// whole player block fills the player record and waits for the server list;
// result 1 without it is a failed login ("登录连接失败！"), never a login as
// nobody. Any other result clears the logged-in flag, tells the dialog (busy 0
// with the result, and a box for 2, 3 and 4) and closes the login connection.
// A payload too short to hold a result is ignored.
void LoginOnReply(const uint8_t* payload, size_t size);
// The server list's payload, after a successful reply: hall, video relay and
// picture addresses stored in the application; then the dialog is told the
// login is complete. A list at any other time is dropped.
void LoginOnServerList(const uint8_t* payload, size_t size);
// The login connection was closed from the server's side (or cut) while the
// login was under way: the rest can never arrive, so the login failed
// ("登录连接失败！") and the dialog is usable again.
void LoginOnConnectionLost();

// Closes the login connection, if there is one.
void LoginCloseConnection();

// Plugs the three handlers into the login connection.
void LoginInstallHandlers();
