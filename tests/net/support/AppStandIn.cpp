// Built into the network tests only while the application object is not yet
// part of clientlib: the few operations of CTQApp that the network code calls,
// with the application's queue, so the tests see the records the client's main
// loop would get. Once clientlib holds the application object, the tests link
// the real one and this file is left out (see tests/net/net.cmake).
#include "shell/TQApp.h"

CTQApp* CTQApp::Instance() {
    static CTQApp* app = new CTQApp();
    return app;
}

CTQApp::CTQApp() = default;
CTQApp::~CTQApp() = default;

void CTQApp::PostClientMessage(const ClientMessage& message) {
    m_queue.Push(message);
}

void CTQApp::OnConnectionEvent(int type, int event) {
    if (type == 1 || type == 4)
        PostClientMessage(ClientMessage::System(kSysConnection, 0, type, event));
}
