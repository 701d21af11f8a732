// The login server's answers: the login reply (result and player block) and the
// server list, fed as the login connection hands them over. The first byte
// splits the rest between the two payloads.
#include <cstddef>
#include <cstdint>

#include "FuzzTempDir.h"
#include "host/TQPlayer.h"
#include "login/LoginFlow.h"
#include "platform/Os.h"
#include "shell/TQApp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool once = [] {
        platform::SetProgramDirectory(FuzzTempDir());
        return true;
    }();
    (void)once;
    if (size == 0)
        return 0;
    size_t replySize = static_cast<size_t>(data[0]) * 2;
    const uint8_t* rest = data + 1;
    size_t restSize = size - 1;
    if (replySize > restSize)
        replySize = restSize;
    LocalPlayer() = CTQPlayer();
    LoginOnRequestSent();
    LoginOnReply(rest, replySize);
    LoginOnServerList(rest + replySize, restSize - replySize);
    // What was stored must read back within its fields.
    (void)LocalPlayer().UserId();
    (void)LocalPlayer().NickName();
    (void)LocalPlayer().CodeId();
    CTQApp* app = CTQApp::Instance();
    (void)app->hallServer.size();
    LoginOnConnectionLost();
    return 0;
}
