/*
 * Takes a login from an open connection to its result: it sends the account and digest, reads the
 * reply with the player's data, then the server list, and reports to the login dialog through
 * posted messages. The application object supplies the credentials and receives the server
 * addresses. An atomic stage records which answer is awaited, so that a close is reported as a
 * failure only while one is still due. LoginInstallHandlers connects these steps to the network
 * events.
 */
#include "login/LoginFlow.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "host/TQPlayer.h"
#include "net/WBNet.h"
#include "platform/Text.h"
#include "shell/TQApp.h"
#include "sockline/Buffer.h"
#include "sockline/MessageCutter.h"

namespace {

// The address of a server entry, in UTF-16 units after the two 16-bit numbers; one that fills all
// 18 has no closing zero.
constexpr size_t kAddressUnits = 18;

// Where the exchange stands; written on the login connection's thread, where
// the request goes out and the answers and the close arrive.
enum LoginStage : int { kStageIdle, kStageAwaitingReply, kStageAwaitingList, kStageEnded };
std::atomic<int> g_stage{kStageIdle};

// The offset counts bytes and count counts units. Nothing is checked here: out must already hold
// offset + 2 × count bytes.
void PutUnits(std::vector<uint8_t>& out, size_t offset, const char16_t* units, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        out[offset + 2 * i] = static_cast<uint8_t>(units[i]);
        out[offset + 2 * i + 1] = static_cast<uint8_t>(units[i] >> 8);
    }
}

void PostToDialog(UINT message, WPARAM wParam, LPARAM lParam) {
    // Without a dialog the message is dropped.
    if (HWND dialog = CTQApp::Instance()->GetLoginDialog())
        platform::PostMessage(dialog, message, wParam, lParam);
}

// A login that cannot complete: the same box as a connection that failed, and
// the dialog usable again.
void FailLogin() {
    CTQApp::Instance()->SetLoggedIn(false);
    PostToDialog(WM_LOGIN_BUSY, 0, 0);
    // The title and text travel as pointers in a posted message that is handled later, so they
    // must outlive this call; string literals do.
    PostToDialog(WM_LOGIN_SHOW_BOX, reinterpret_cast<WPARAM>(u"提示"),
                 reinterpret_cast<LPARAM>(u"登录连接失败！"));
}

// The payload of a whole message (header included), or null when the header
// does not fit.
const uint8_t* Payload(const sockline::Buffer& message, size_t& size) {
    const unsigned char* bytes = message.GetReadBufferPtr(0);
    int used = message.GetUsed();
    // The signed comparison also catches a negative count, which would wrap in the subtraction
    // below. On null, size keeps the caller's value, so callers start it at 0.
    if (bytes == nullptr || used < static_cast<int>(sockline::kHeaderSize))
        return nullptr;
    size = static_cast<size_t>(used) - sockline::kHeaderSize;
    // The header's own length may claim less than arrived; never more is read.
    size = std::min<size_t>(size, sockline::ReadLE32(bytes + 4));
    return bytes + sockline::kHeaderSize;
}

} // namespace

void LoginCloseConnection() {
    if (CWBLoginNet* net = CWBLoginNet::Existing())
        net->Close();
}

std::vector<uint8_t> LoginBuildRequest() {
    const CTQApp* app = CTQApp::Instance();
    // Zero-filled first, so bytes that no field covers go out as zeros.
    std::vector<uint8_t> payload(kLoginRequestSize, 0);
    payload[0] = app->accountKind;
    PutUnits(payload, 1, app->account, std::size(app->account));
    // 27 is the kind byte plus 26 bytes for an account of 13 units; a longer account array would
    // be overwritten from here on.
    PutUnits(payload, 27, app->passwordDigest, std::size(app->passwordDigest));
    return payload;
}

bool LoginSendRequest() {
    CWBLoginNet* net = CWBLoginNet::Instance();
    std::vector<uint8_t> payload = LoginBuildRequest();
    sockline::Buffer* buffer =
        sockline::BufferAllocator::GetInstance()->Allocate(sockline::BUFFER_LEVEL_SMALL);
    if (buffer == nullptr)
        return false;
    bool sent = false;
    if (buffer->Reserve(static_cast<int>(sockline::kHeaderSize + payload.size()))) {
        unsigned char* out = buffer->GetWriteBufferPtr(0);
        sockline::WriteLE32(out, CWBLoginNet::kLoginRequest);
        // The length counts the payload without the header, which is how Payload reads it on the
        // way in.
        sockline::WriteLE32(out + 4, static_cast<uint32_t>(payload.size()));
        std::memcpy(out + sockline::kHeaderSize, payload.data(), payload.size());
        buffer->Use(static_cast<int>(sockline::kHeaderSize + payload.size()));
        sent = net->Send(*buffer) != 0;
    }
    // Reached whether or not Reserve and Send succeeded, so the buffer is given back on each path
    // after a successful allocation.
    buffer->Release();
    return sent;
}

void LoginOnRequestSent() {
    g_stage = kStageAwaitingReply;
}

void LoginOnReply(const uint8_t* payload, size_t size) {
    // Guarantees that the result byte exists and that the subtraction below cannot wrap. A shorter
    // reply changes nothing, not even the stage.
    if (payload == nullptr || size <= kLoginReplyResultOffset)
        return;
    uint8_t result = payload[kLoginReplyResultOffset];
    size_t block = size - kLoginReplyResultOffset - 1;
    if (result == 1 && block >= CTQPlayer::kSize) {
        // The server list that follows completes the login.
        LocalPlayer().Fill(payload + kLoginReplyResultOffset + 1, block);
        g_stage = kStageAwaitingList;
        return;
    }
    // Set before the connection is closed, so the close event finds no answer awaited and shows no
    // second box.
    g_stage = kStageEnded;
    if (result == 1) {
        // A success without the player would log in nobody (id 0, no code id).
        FailLogin();
        LoginCloseConnection();
        return;
    }
    CTQApp::Instance()->SetLoggedIn(false);
    PostToDialog(WM_LOGIN_BUSY, 0, result);
    // Another result, such as 5, shows no box; the dialog then gets just the busy message with the
    // code in lParam.
    const char16_t* text = result == 2   ? u"用户密码错误！"
                           : result == 3 ? u"此账号已被封！"
                           : result == 4 ? u"此账号不存在！"
                                         : nullptr;
    if (text != nullptr)
        PostToDialog(WM_LOGIN_SHOW_BOX, reinterpret_cast<WPARAM>(u"提示"), reinterpret_cast<LPARAM>(text));
    LoginCloseConnection();
}

void LoginOnServerList(const uint8_t* payload, size_t size) {
    int awaiting = kStageAwaitingList;
    // A list counts only after an accepted reply and only once. The exchange also settles a race
    // with a lost connection: whichever moves the stage first decides the outcome.
    if (!g_stage.compare_exchange_strong(awaiting, kStageEnded))
        return;
    CTQApp* app = CTQApp::Instance();
    // Only whole entries are read; a shorter tail is ignored.
    for (size_t offset = 0; payload != nullptr && offset + kServerEntrySize <= size;
         offset += kServerEntrySize) {
        const uint8_t* entry = payload + offset;
        auto kind = static_cast<uint16_t>(entry[0] | entry[1] << 8);
        // Low byte first: 90 1F gives 0x1F90, port 8080.
        auto port = static_cast<uint16_t>(entry[2] | entry[3] << 8);
        std::u16string wide;
        for (size_t i = 0; i < kAddressUnits; ++i) {
            auto unit = static_cast<char16_t>(entry[4 + 2 * i] | entry[5 + 2 * i] << 8);
            if (unit == 0)
                break;
            wide += unit;
        }
        // Other kinds are skipped, and a later entry of the same kind replaces an earlier one.
        if (kind == kServerHall) {
            app->hallServer = platform::WideToAnsi(wide);
            app->hallPort = port;
        } else if (kind == kServerVideo) {
            app->videoServer = platform::WideToAnsi(wide);
            app->videoPort = port;
        } else if (kind == kServerPicture) {
            app->pictureServer = platform::WideToAnsi(wide);
            app->picturePort = port;
        }
    }
    // Posted after the addresses are stored, so the dialog finds them when it handles the
    // completion.
    PostToDialog(WM_LOGIN_BUSY, 0, 0);
    PostToDialog(WM_LOGIN_COMPLETE, 0, 0);
}

void LoginOnConnectionLost() {
    int stage = g_stage.load();
    // The weak exchange may fail without cause and reloads stage when it does, so the loop tests
    // again and leaves once the login has ended elsewhere.
    while (stage == kStageAwaitingReply || stage == kStageAwaitingList)
        if (g_stage.compare_exchange_weak(stage, kStageEnded)) {
            FailLogin();
            return;
        }
}

void LoginInstallHandlers() {
    LoginNetHandlers handlers;
    handlers.onConnected = [] {
        // The stage moves before the send, because a close that found it idle would be passed over
        // in silence.
        LoginOnRequestSent();
        LoginSendRequest();
    };
    handlers.onLoginReply = [](const sockline::Buffer& message) {
        size_t size = 0;
        const uint8_t* payload = Payload(message, size);
        LoginOnReply(payload, size);
    };
    handlers.onServerList = [](const sockline::Buffer& message) {
        size_t size = 0;
        const uint8_t* payload = Payload(message, size);
        LoginOnServerList(payload, size);
    };
    handlers.onClosed = [] { LoginOnConnectionLost(); };
    CWBLoginNet::SetHandlers(std::move(handlers));
}
