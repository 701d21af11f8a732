#pragma once

// What every end-to-end run sets up the same way: the development server with
// the demo account ("123456"), the login package's server line pointing at it,
// a "config.db" that logs in by itself, and the login phase run to its end.
// Failures are fatal assertions: wrap calls in ASSERT_NO_FATAL_FAILURE.

#include <gtest/gtest.h>

#include <string>

#include "DevServer.h"
#include "PackageWriter.h"
#include "login/MainDlg.h"
#include "net/RDCrypt.h"
#include "platform/Os.h"
#include "shell/TQApp.h"
#include "support/TempDir.h"

namespace e2e {

// Loopback ports the system picks, and the demo account.
inline void DemoServerOptions(devserver::Options& options) {
    options.loginPort = options.hallPort = options.picPort = options.videoPort = 0;
    std::string error;
    ASSERT_TRUE(devserver::ParseAccounts("demo e10adc3949ba59abbe56e057f20f883e 10001 NickName=Demo\n",
                                         options.accounts, error))
        << error;
}

// Completes `login` with the server line of `loginPort`, writes it as the
// installation's "login.tqp", and saves a "config.db" that remembers the demo
// account and its password and logs in by itself on line "DX1".
inline void WriteAutoLogin(CTQPackageWriter& login, const testsupport::TempDir& dir, unsigned loginPort) {
    std::string error;
    ASSERT_TRUE(login.AddData("server.luac",
                              "Login_Server = { { EnName = \"DX\", Count = 1, Address1 = \"127.0.0.1:" +
                                  std::to_string(loginPort) + "\" } }",
                              error));
    ASSERT_TRUE(login.Write(dir.Path() + "login.tqp", error)) << error;
    CTQLoginEvent config;
    ASSERT_TRUE(config.LoadConfig(u"config.db"));
    config.History() = {u"demo"};
    config.SetAccount(u"demo", 0);
    config.SetPassword(u"123456");
    config.SetSavePassword(true);
    config.SetAutoLogin(true);
    config.SetLine(u"DX1", 1);
    ASSERT_TRUE(config.SaveConfig());
    CTQApp::DestroyInstance();
}

// The demo installation as the build made it beside the test program, copied
// into `dir` (the hall's package and pictures, local.ini, game.ini) with the
// login package and auto-login of WriteAutoLogin.
inline void CopyDemoInstallation(const testsupport::TempDir& dir, unsigned loginPort) {
    FileKey key;
    ASSERT_TRUE(GetFileKey(key)) << "filekey.ini beside the test program";
    std::string bin = platform::ProgramDirectory();
    std::string hallPackage = testsupport::TempDir::Read(bin + "hall/Script/script.tqp");
    ASSERT_FALSE(hallPackage.empty()) << "the demo installation beside the test program";
    dir.Write("local.ini", "[Name]\r\nName=Demo %s\r\n");
    dir.Write("game.ini", "[VERSION]\r\nversion=1.0\r\n");
    dir.Write("hall/Script/script.tqp", hallPackage);
    for (const char* picture : {"hall/Image/hall_bg.png", "hall/Image/particle.png"})
        dir.Write(picture, testsupport::TempDir::Read(bin + picture));
    platform::SetProgramDirectory(dir.Path());
    CTQApp::DestroyInstance();
    CTQPackageWriter login;
    ASSERT_NO_FATAL_FAILURE(WriteAutoLogin(login, dir, loginPort));
}

// Starts the client and runs its login phase, which must end logged in.
inline void LogIn(CTQApp*& app) {
    RegisterLoginDialog();
    app = CTQApp::Instance();
    ASSERT_TRUE(app->InitRuntime());
    ASSERT_TRUE(app->RunLoginPhase(SW_SHOWNORMAL));
    ASSERT_TRUE(app->IsLoggedIn());
}

} // namespace e2e
