#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>

#include "DevServer.h"
#include "PackageWriter.h"
#include "host/TQPlayer.h"
#include "login/LoginFlow.h"
#include "login/MainDlg.h"
#include "login/TQBoxDlg.h"
#include "net/RDCrypt.h"
#include "net/TQMD5.h"
#include "net/WBNet.h"
#include "platform/Os.h"
#include "platform/Window.h"
#include "shell/TQApp.h"
#include "support/SdlEvents.h"
#include "support/TempDir.h"

namespace {

// One account per line: name, hexadecimal MD5 of the password, user id, then optional settings. A
// login of "demo" is therefore expected to give user id 10001 and the nickname Demo.
const char* kAccounts = "demo e10adc3949ba59abbe56e057f20f883e 10001 NickName=Demo\n" // 123456
                        "banned e10adc3949ba59abbe56e057f20f883e 10002 Banned=1\n";

// Gives the 32 hexadecimal digits as UTF-16, the form in which the application keeps a digest, so
// results compare with it directly. The server's statistics hold narrow text and have to be
// widened first.
std::u16string Md5(const char* text) {
    return CTQMD5(text).HexText();
}

// An installation of its own for each test: program directory, "login.tqp" with
// "server.luac", the development server with its login, hall, picture and
// video listeners, and a fresh application object.
class LoginFlow : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, so a key file that cannot be read is reported
    // here by name.
    static void SetUpTestSuite() {
        FileKey key;
        ASSERT_TRUE(GetFileKey(key)) << "filekey.ini beside the test program";
    }

    // The program directory comes first, since the package and "config.db" are looked up there.
    // The local player is not part of the application object and keeps its values when that is
    // destroyed, so it is reset separately.
    void SetUp() override {
        platform::SetProgramDirectory(m_dir.Path());
        CTQApp::DestroyInstance();
        LocalPlayer() = CTQPlayer();
        ASSERT_TRUE(platform::InitWindowing());
    }

    // Runs after a failed assertion too, so the server or the dialog may not exist yet. The dialog
    // goes before the connection and the server, and the application object goes near the end
    // because clearing its dialog window still needs it.
    void TearDown() override {
        if (m_dialog != nullptr)
            m_dialog->Destroy();
        m_dialog.reset();
        CTQApp::Instance()->SetLoginDialog(nullptr);
        // Existing() may give null, for example in a test that never connected; then there is
        // nothing to close.
        if (CWBLoginNet* net = CWBLoginNet::Existing())
            net->Close();
        if (m_server != nullptr)
            m_server->Stop();
        CTQApp::DestroyInstance();
        platform::SetProgramDirectory("");
    }

    // With false the server still answers the login but does not send the list of hall, picture
    // and video servers that completes it.
    void StartServer(bool serverList = true) {
        devserver::Options options;
        options.sendServerList = serverList;
        StartServer(options);
    }
    // Takes the options by value because it fills in ports and accounts. A failed assertion in
    // here leaves only this helper, not the calling test.
    void StartServer(devserver::Options options) {
        // Port 0 lets the system pick free ports, so test runs do not collide. The real numbers
        // are known only after Start(), which is why the server lines are written last.
        options.loginPort = options.hallPort = options.picPort = options.videoPort = 0;
        std::string accounts = kAccounts;
        // The account whose password has 13 characters.
        accounts += "thirteen " + platform::WideToAnsi(Md5("1234567890123")) + " 10004\n";
        std::string error;
        ASSERT_TRUE(devserver::ParseAccounts(accounts, options.accounts, error)) << error;
        m_server = std::make_unique<devserver::DevServer>(options, nullptr);
        ASSERT_TRUE(m_server->Start());
        // A line's name is EnName followed by the number of the address: DX1 is the running
        // server, DX2 is port 1 where nothing listens, and WT1 is an address without a port.
        WriteServerLines(
            "Login_Server = { { EnName = \"DX\", Count = 2, Address1 = \"127.0.0.1:" +
            std::to_string(m_server->Port(devserver::kLogin)) +
            "\", Address2 = \"127.0.0.1:1\" }, { EnName = \"WT\", Count = 1, Address1 = \"bad\" } }");
    }

    // Stores the script as Lua source under the name the client looks for. Tests that start
    // several servers call this again, and the new package carries the new port.
    void WriteServerLines(const std::string& script) {
        CTQPackageWriter writer;
        std::string error;
        ASSERT_TRUE(writer.AddData("server.luac", script, error));
        ASSERT_TRUE(writer.Write(m_dir.Path() + "login.tqp", error)) << error;
    }

    // A "config.db" as a previous login left it.
    void WriteConfig(const std::vector<std::u16string>& history, const std::u16string& account,
                     const std::u16string& digest, bool savePassword, bool autoLogin) {
        // Loading has to succeed even in a new directory that has no "config.db" yet.
        CTQLoginEvent event;
        ASSERT_TRUE(event.LoadConfig(u"config.db"));
        event.History() = history;
        event.SetAccount(account, 0);
        // The digest lives in the application object, not in the event, and SaveConfig() takes it
        // from there. The array is zeroed first so that a short or empty digest is terminated and
        // nothing of an older one remains. The digest must fit the array.
        std::fill(std::begin(CTQApp::Instance()->passwordDigest),
                  std::end(CTQApp::Instance()->passwordDigest), 0);
        std::copy(digest.begin(), digest.end(), CTQApp::Instance()->passwordDigest);
        event.SetSavePassword(savePassword);
        event.SetAutoLogin(autoLogin);
        event.SetLine(u"DX1", 1);
        ASSERT_TRUE(event.SaveConfig());
        CTQApp::DestroyInstance(); // the next start reads only the file
    }

    // Can be called repeatedly in one test; the previous dialog object is then replaced. The
    // creation check is an EXPECT because a fatal assertion needs a function that returns void.
    CMainDlg& OpenDialog() {
        m_dialog = std::make_unique<CMainDlg>();
        // The runner shows nothing, so no box waits for a user and blocks the pump. The dialog
        // still counts the boxes and keeps the last caption and text.
        m_dialog->SetBoxRunner([](HWND, const std::u16string&, const std::u16string&) {});
        HWND window = m_dialog->Create();
        EXPECT_NE(window, nullptr);
        // Registered on each opening, because a test may have destroyed the application object,
        // and the window it knew, in between.
        CTQApp::Instance()->SetLoginDialog(window);
        m_quit = false;
        return *m_dialog;
    }

    // The login phase's loop until the condition holds or the dialog quits.
    bool Pump(const std::function<bool()>& until, int limitMs = 5000) {
        // The steady clock keeps the limit correct when the system time is changed during a run.
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
        while (std::chrono::steady_clock::now() < end) {
            platform::MSG msg;
            while (platform::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
                // WM_QUIT is recorded instead of ending the loop, so the caller's condition
                // decides when to stop and can itself be m_quit.
                if (msg.message == WM_QUIT) {
                    m_quit = true;
                    m_quitCode = static_cast<int>(msg.wParam);
                } else {
                    platform::DispatchMessage(&msg);
                }
            }
            // Network results wait in the application's queue and are handled on this thread,
            // between window messages. Without this call a reply would arrive but never reach the
            // dialog.
            CTQApp::Instance()->DrainForLogin();
            if (until())
                return true;
            platform::SleepMs(2);
        }
        // One last look after the deadline, so a condition that came true during the final pass
        // still counts.
        return until();
    }
    // The condition is never true, so this pumps for the full 150 ms. Tests use it to let injected
    // input take effect and to give an unwanted reaction time to show up.
    void Settle() {
        Pump([] { return false; }, 150);
    }

    // The pointer rests on the control (long enough for its hover), then a click.
    void Click(int id) {
        // Aims at the middle of the control. The 120 ms of pumping between move and press matter,
        // since a press toggles a line button only once its hover has been noticed.
        RECT r = m_dialog->Item(id)->Rect();
        int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
        HWND window = m_dialog->GetWindow();
        platform::InjectMouseMove(window, x, y);
        Pump([] { return false; }, 120);
        platform::InjectMouseButton(window, 0, true, x, y);
        platform::InjectMouseButton(window, 0, false, x, y);
        Settle();
    }

    // Sets the texts directly, so the limits on typing do not apply and an account of 13
    // characters can be tried. The same command cancels a login in progress, so wait until the
    // dialog is idle before calling this again.
    void Login(const std::u16string& account, const std::u16string& password) {
        m_dialog->SetAccountText(account);
        m_dialog->SetPasswordText(password);
        m_dialog->Command(CMainDlg::kLogin);
    }

    // Declared first and so destroyed last: the directory outlives the server and the dialog.
    testsupport::TempDir m_dir;
    std::unique_ptr<devserver::DevServer> m_server;
    std::unique_ptr<CMainDlg> m_dialog;
    bool m_quit = false;
    // Has a meaning only while m_quit is true; OpenDialog() resets the flag but not this code.
    int m_quitCode = -1;
};

// An account needs at least 3 characters and a password at least 6; anything shorter is refused
// without asking the server. Sent cases need not succeed: "abc" is no known account, and only what
// reaches the server is compared.
TEST_F(LoginFlow, LengthRulesOfAccountAndPassword) {
    StartServer();
    struct Case {
        std::u16string account;
        std::u16string password;
        bool sent;
        std::u16string sentAccount;
        std::u16string sentDigest;
    } cases[] = {
        {u"ab", u"123456", false, u"", u""},
        {u"demo", u"12345", false, u"", u""},
        {u"abc", u"123456", true, u"abc", Md5("123456")},
        {u"demo", u"123456", true, u"demo", Md5("123456")},
        // Typed with 13 characters: used with its first 12.
        {u"abcdefghijklm", u"123456", true, u"abcdefghijkl", Md5("123456")},
        // 13 characters of password (the typing limit) are hashed in full.
        {u"thirteen", u"1234567890123", true, u"thirteen", Md5("1234567890123")},
    };
    // One server serves all cases and its count keeps growing, so the expected total is carried
    // along. A refused case must leave it as it was.
    int logins = 0;
    for (const Case& c : cases) {
        CTQApp::DestroyInstance();
        OpenDialog();
        int boxes = m_dialog->BoxCount();
        Login(c.account, c.password);
        if (c.sent) {
            ++logins;
            // The count shows that the request arrived, the idle dialog that its answer was
            // handled. Going on after the first alone would disturb a login still in progress.
            ASSERT_TRUE(Pump([&] {
                return m_server->GetStats(devserver::kLogin).logins == logins && !m_dialog->IsBusy();
            }));
            devserver::Stats stats = m_server->GetStats(devserver::kLogin);
            EXPECT_EQ(stats.lastLoginAccount, c.sentAccount);
            EXPECT_EQ(platform::AnsiToWide(stats.lastLoginDigest), c.sentDigest);
        } else {
            // Gives a request that should not have been sent the time to reach the server before
            // the count is compared.
            Settle();
            EXPECT_EQ(m_dialog->BoxCount(), boxes + 1);
            EXPECT_EQ(m_dialog->LastBoxCaption(), u"登陆失败！");
            EXPECT_EQ(m_dialog->LastBoxText(), u"用户名或密码错误！");
            EXPECT_EQ(m_server->GetStats(devserver::kLogin).logins, logins);
        }
        // Dialog and connection are closed so that the next case connects anew and no late data of
        // this one reaches it.
        m_dialog->Destroy();
        if (CWBLoginNet* net = CWBLoginNet::Existing())
            net->Close();
    }
}

// Three starts of the client against one server: a typed password, the saved digest, and a new
// password typed over it. The server therefore counts logins 1, 2 and 3.
TEST_F(LoginFlow, SuccessFillsTheApplicationAndSavesTheAccount) {
    StartServer();
    OpenDialog();
    EXPECT_EQ(m_dialog->ChosenLine(), u"DX1"); // a fresh "config.db"
    m_dialog->SetSavePasswordBox(true);
    Login(u"demo", u"123456");
    ASSERT_TRUE(Pump([&] { return m_quit; }));
    EXPECT_EQ(m_quitCode, 0);
    CTQApp* app = CTQApp::Instance();
    EXPECT_TRUE(app->IsLoggedIn());
    // These values come from the server list, not from the login reply. The ports were picked by
    // the system, so a match shows that they were really read from the list.
    EXPECT_EQ(app->hallServer, "127.0.0.1");
    EXPECT_EQ(app->hallPort, m_server->Port(devserver::kHall));
    EXPECT_EQ(app->pictureServer, "127.0.0.1");
    EXPECT_EQ(app->picturePort, m_server->Port(devserver::kPicture));
    EXPECT_EQ(app->videoPort, m_server->Port(devserver::kVideo));
    EXPECT_EQ(LocalPlayer().UserId(), 10001);
    EXPECT_EQ(LocalPlayer().NickName(), u"Demo");
    EXPECT_EQ(LocalPlayer().CodeId().size(), 32u);

    // The next start finds the account and the saved digest, and sends that
    // digest again without hashing it.
    m_dialog->Destroy();
    CTQApp::DestroyInstance();
    OpenDialog();
    ASSERT_EQ(m_dialog->AccountItems(), std::vector<std::u16string>{u"demo"});
    EXPECT_EQ(m_dialog->SelectedAccount(), 0);
    EXPECT_TRUE(m_dialog->SavePasswordBox());
    EXPECT_EQ(m_dialog->PasswordText(), Md5("123456"));
    {
        // Both boxes show their text in dark ink on white; the password box
        // shows 32 mask characters, never the digest itself.
        m_dialog->Redraw();
        // Counts dark pixels in the first 38 columns after a 2 pixel margin, which is where the
        // text begins. White, 0xFFFFFF, is far above the bound and black is below it; asking for
        // more than 5 ignores stray pixels.
        auto inked = [&](int id) {
            RECT r = m_dialog->Item(id)->Rect();
            int dark = 0;
            for (int y = r.top; y < r.bottom; ++y)
                for (int x = r.left + 2; x < r.left + 40; ++x)
                    dark += m_dialog->Surface().Pixel(x, y) < 0x404040 ? 1 : 0;
            return dark;
        };
        EXPECT_GT(inked(CMainDlg::kAccountBox), 5);
        EXPECT_GT(inked(CMainDlg::kPasswordBox), 5);
    }
    // Had the saved digest been hashed once more, the server would get the MD5 of its 32 digits
    // and refuse it, so result 1 and an unchanged digest belong together.
    m_dialog->Command(CMainDlg::kLogin);
    ASSERT_TRUE(Pump([&] { return m_quit; }));
    EXPECT_EQ(m_server->GetStats(devserver::kLogin).lastLoginResult, 1);
    EXPECT_EQ(platform::AnsiToWide(m_server->GetStats(devserver::kLogin).lastLoginDigest), Md5("123456"));

    // A new password typed over the saved digest is hashed.
    m_dialog->Destroy();
    CTQApp::DestroyInstance();
    OpenDialog();
    // This is not the password of "demo", so the login is refused and the dialog does not quit.
    // That is why the wait below is for an idle dialog and the third login instead of m_quit.
    m_dialog->SetPasswordText(u"654321");
    m_dialog->Command(CMainDlg::kLogin);
    ASSERT_TRUE(
        Pump([&] { return !m_dialog->IsBusy() && m_server->GetStats(devserver::kLogin).logins == 3; }));
    EXPECT_EQ(platform::AnsiToWide(m_server->GetStats(devserver::kLogin).lastLoginDigest), Md5("654321"));
    // The application holds the digest of the password tried last, even though the server refused
    // it.
    EXPECT_EQ(CTQApp::Instance()->passwordDigest, Md5("654321"));
}

TEST_F(LoginFlow, TypingAccountAndPasswordThenEnterLogsIn) {
    // As a user does it: the dialog opens with the account box focused; type,
    // Tab to the password box, type, press Enter (the dialog's default
    // command: "登录").
    StartServer();
    OpenDialog();
    HWND window = m_dialog->GetWindow();
    platform::ShowWindow(window, SW_SHOWNORMAL);
    Settle();
    // Presses and releases one key and lets it be handled before going on. Otherwise the password
    // could be typed before Tab has moved the focus.
    auto key = [&](int vk) {
        platform::InjectKey(window, vk, true);
        platform::InjectKey(window, vk, false);
        Settle();
    };
    platform::InjectText(window, u"demo");
    Settle();
    key(VK_TAB);
    platform::InjectText(window, u"123456");
    Settle();
    // Checked before Enter, so text that went to the wrong box shows here and not as a failed
    // login.
    EXPECT_EQ(m_dialog->AccountText(), u"demo");
    EXPECT_EQ(m_dialog->PasswordText(), u"123456");
    key(VK_RETURN);
    ASSERT_TRUE(Pump([&] { return m_quit; }));
    EXPECT_EQ(m_quitCode, 0);
    EXPECT_EQ(m_server->GetStats(devserver::kLogin).lastLoginAccount, u"demo");
    EXPECT_EQ(platform::AnsiToWide(m_server->GetStats(devserver::kLogin).lastLoginDigest), Md5("123456"));
}

// One dialog goes through all three failures in a row, so each case also shows that the one before
// left it able to log in again. "banned" uses its correct password, which leaves the ban as the
// only reason for refusal.
TEST_F(LoginFlow, FailureRepliesShowTheirTextAndLeaveTheDialogUsable) {
    StartServer();
    struct Case {
        std::u16string account;
        std::u16string password;
        std::u16string text;
    } cases[] = {
        {u"demo", u"wrong1", u"用户密码错误！"},
        {u"banned", u"123456", u"此账号已被封！"},
        {u"nobody", u"123456", u"此账号不存在！"},
    };
    OpenDialog();
    for (const Case& c : cases) {
        // Taken before the login, so the box of the previous case cannot satisfy the wait.
        int boxes = m_dialog->BoxCount();
        Login(c.account, c.password);
        ASSERT_TRUE(Pump([&] { return m_dialog->BoxCount() == boxes + 1 && !m_dialog->IsBusy(); }));
        EXPECT_EQ(m_dialog->LastBoxCaption(), u"提示");
        EXPECT_EQ(m_dialog->LastBoxText(), c.text);
        EXPECT_TRUE(m_dialog->ControlsEnabled());
        EXPECT_FALSE(CTQApp::Instance()->IsLoggedIn());
        EXPECT_FALSE(m_quit);
    }
}

TEST_F(LoginFlow, NoSuchAccountLeavesTheHistoryAndTheNextSaveWritesIt) {
    StartServer();
    // "ghost" is in the history but unknown to the server. The empty digest means that no password
    // is saved, so one is entered below.
    WriteConfig({u"ghost", u"demo", u"other"}, u"ghost", u"", false, false);
    OpenDialog();
    ASSERT_EQ(m_dialog->SelectedAccount(), 0);
    m_dialog->SetPasswordText(u"123456");
    m_dialog->Command(CMainDlg::kLogin);
    ASSERT_TRUE(Pump([&] { return m_dialog->BoxCount() == 1 && !m_dialog->IsBusy(); }));
    EXPECT_EQ(m_dialog->AccountItems(), (std::vector<std::u16string>{u"demo", u"other"}));
    EXPECT_EQ(m_dialog->AccountText(), u"");
    // Index 0 was "ghost" and is now "demo", as the entries moved up. The password entered before
    // is still in its box, so choosing the account is enough.
    m_dialog->SelectAccount(0);
    m_dialog->Command(CMainDlg::kLogin);
    ASSERT_TRUE(Pump([&] { return m_quit; }));
    // A separate event object reads the file again, so this checks what was written and not what
    // the dialog holds in memory.
    CTQLoginEvent stored;
    ASSERT_TRUE(stored.LoadConfig(u"config.db"));
    EXPECT_EQ(stored.History(), (std::vector<std::u16string>{u"demo", u"other"}));
}

TEST_F(LoginFlow, AutoLoginStartsWithoutUserAction) {
    StartServer();
    // Both flags and the digest are needed: nobody types a password here, so the digest from the
    // file is what gets sent.
    WriteConfig({u"demo"}, u"demo", Md5("123456"), true, true);
    OpenDialog();
    EXPECT_TRUE(m_dialog->AutoLoginBox());
    ASSERT_TRUE(Pump([&] { return m_quit; }));
    EXPECT_TRUE(CTQApp::Instance()->IsLoggedIn());
    EXPECT_EQ(m_server->GetStats(devserver::kLogin).lastLoginAccount, u"demo");
}

TEST_F(LoginFlow, SuccessWithoutServerListStaysBusy) {
    StartServer(false);
    OpenDialog();
    Login(u"demo", u"123456");
    ASSERT_TRUE(Pump([&] { return m_server->GetStats(devserver::kLogin).logins == 1; }));
    // The server's count rises when it handles the request, which can be before the client has
    // read the reply. The user id shows that the reply was taken in.
    ASSERT_TRUE(Pump([&] { return LocalPlayer().UserId() == 10001; }));
    Settle();
    EXPECT_TRUE(m_dialog->IsBusy());
    EXPECT_FALSE(m_quit);
    EXPECT_FALSE(CTQApp::Instance()->IsLoggedIn());
    // The login-pending record keeps coming back while the dialog is busy.
    EXPECT_EQ(CTQApp::Instance()->Queue().Size(), 1u);
    // A second press cancels the login and the dialog is usable again.
    m_dialog->Command(CMainDlg::kLogin);
    EXPECT_FALSE(m_dialog->IsBusy());
}

// Logins that cannot complete show "登录连接失败！" and leave the dialog usable,
// logged in as nobody: a success reply without its player block (the server
// list follows it), and a connection the server closes before the login is
// complete (mid-reply, and after the reply but before the list).
TEST_F(LoginFlow, LoginsThatCannotCompleteFailAndLeaveTheDialogUsable) {
    // closeAfter is the number of bytes the server sends before it closes the connection, and -1
    // means it does not close early. A complete reply is 8 + 17 + 227 = 252 bytes: header, fixed
    // part and player block. So 4 ends inside the header, 18 ends ten bytes into the body, and 252
    // ends just before the server list.
    struct Case {
        const char* what;
        bool shortReply;
        int64_t closeAfter;
    } cases[] = {
        {"success reply without the player block", true, -1},
        {"closed mid-reply", false, 8 + 10},
        {"closed after the reply, before the server list", false, 8 + 17 + 227},
        {"closed mid-header", false, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        devserver::Options options;
        options.shortLoginReply = c.shortReply;
        options.closeAfterBytes = c.closeAfter;
        StartServer(options);
        // Needed in each round: destroying the application object leaves the local player as it
        // was, and a complete reply in one case would otherwise show up in the next.
        LocalPlayer() = CTQPlayer();
        OpenDialog();
        Login(u"demo", u"123456");
        // Each round has a new dialog whose box count starts at zero, so the expected count is 1
        // and not a running total.
        ASSERT_TRUE(Pump([&] { return m_dialog->BoxCount() == 1 && !m_dialog->IsBusy(); }));
        EXPECT_EQ(m_dialog->LastBoxCaption(), u"提示");
        EXPECT_EQ(m_dialog->LastBoxText(), u"登录连接失败！");
        EXPECT_TRUE(m_dialog->ControlsEnabled());
        Settle(); // nothing more comes: no second box, no login as nobody
        EXPECT_EQ(m_dialog->BoxCount(), 1);
        EXPECT_FALSE(m_quit);
        EXPECT_FALSE(CTQApp::Instance()->IsLoggedIn());
        EXPECT_EQ(CTQApp::Instance()->hallPort, 0);
        // Checked for the short reply alone, because in the case closed after 252 bytes the player
        // block did arrive and may have been stored.
        if (c.shortReply) {
            EXPECT_EQ(LocalPlayer().UserId(), 0);
        }
        EXPECT_EQ(m_server->GetStats(devserver::kLogin).logins, 1);
        m_dialog->Destroy();
        if (CWBLoginNet* net = CWBLoginNet::Existing())
            net->Close();
        // The next round starts a server of its own with other options, and its login count starts
        // again at zero.
        m_server->Stop();
        CTQApp::DestroyInstance();
    }
}

TEST_F(LoginFlow, UnreachableOrUnknownLines) {
    StartServer();
    OpenDialog();
    // DX2 names a port where nothing listens.
    m_dialog->Command(CMainDlg::kFirstDxLine + 1);
    Login(u"demo", u"123456");
    ASSERT_TRUE(Pump([&] { return m_dialog->BoxCount() == 1; }));
    EXPECT_EQ(m_dialog->LastBoxCaption(), u"提示");
    EXPECT_EQ(m_dialog->LastBoxText(), u"登录连接失败！");
    Settle();
    EXPECT_FALSE(m_dialog->IsBusy());
    // WT1's address has no port and WT3 is no line at all: the choice is saved,
    // nothing is shown and no login starts.
    for (int id : {static_cast<int>(CMainDlg::kFirstWtLine), CMainDlg::kFirstWtLine + 2}) {
        m_dialog->Command(id);
        m_dialog->Command(CMainDlg::kLogin);
        Settle();
        EXPECT_EQ(m_dialog->BoxCount(), 1);
        EXPECT_FALSE(m_dialog->IsBusy());
        // Read from the file, which shows that the choice was saved although no login followed.
        CTQLoginEvent stored;
        ASSERT_TRUE(stored.LoadConfig(u"config.db"));
        EXPECT_EQ(stored.GetLineName(), m_dialog->ChosenLine());
    }
    // None of the three attempts may have gone to the running server, DX1, as a substitute.
    EXPECT_EQ(m_server->GetStats(devserver::kLogin).logins, 0);
}

// Every box opens centred on the dialog, the one of an unreachable server as
// much as those of the login server's answers.
TEST_F(LoginFlow, BoxesOpenCentredOnTheDialog) {
    StartServer();
    OpenDialog();
    HWND window = m_dialog->GetWindow();
    // Moves the dialog away from its first position, so a box placed at a fixed spot on the screen
    // would not pass as centred on the dialog.
    platform::SetWindowPos(window, nullptr, 200, 150, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    platform::ShowWindow(window, SW_SHOWNORMAL);
    Settle();
    std::vector<RECT> boxes;
    // Creates the real box, measures it and destroys it at once, without a modal loop that would
    // wait for a user. The runner refers to the local vector, so no box may open after the test
    // body has ended.
    m_dialog->SetBoxRunner([&](HWND owner, const std::u16string& caption, const std::u16string& text) {
        CTQBoxDlg box(caption, text);
        if (box.Create(owner)) {
            RECT r{};
            platform::GetWindowRect(box.Window(), &r);
            boxes.push_back(r);
            box.Destroy();
        }
    });
    Login(u"demo", u"wrong1");
    ASSERT_TRUE(Pump([&] { return boxes.size() == 1 && !m_dialog->IsBusy(); }));
    m_dialog->Command(CMainDlg::kFirstDxLine + 1); // nothing listens there
    Login(u"demo", u"123456");
    ASSERT_TRUE(Pump([&] { return boxes.size() == 2; }));
    EXPECT_EQ(m_dialog->LastBoxText(), u"登录连接失败！");
    RECT d{};
    platform::GetWindowRect(window, &d);
    for (const RECT& b : boxes) {
        // Halving an odd sum drops half a pixel on either side, so the centres may differ by 1.
        EXPECT_NEAR((b.left + b.right) / 2, (d.left + d.right) / 2, 1) << b.left << "," << b.top;
        EXPECT_NEAR((b.top + b.bottom) / 2, (d.top + d.bottom) / 2, 1) << b.left << "," << b.top;
    }
}

// On a large screen the login dialog is shown twice as large: every pixel of
// its composed frame covers 2 x 2 pixels of the window, and a press at display
// coordinates lands on the control under it in the dialog's own.
TEST_F(LoginFlow, AtScaleTwoTheDialogIsShownLargerAndClicksFindTheirControls) {
    StartServer();
    ASSERT_TRUE(platform::SetWindowScale(2));
    OpenDialog();
    HWND window = m_dialog->GetWindow();
    platform::ShowWindow(window, SW_SHOWNORMAL);
    Settle();
    m_dialog->Item(CMainDlg::kPasswordBox)->SetFocus();
    Settle();
    RECT client{};
    platform::GetClientRect(window, &client);
    SDL_Window* sdl = sdltest::ShownWindow();
    ASSERT_NE(sdl, nullptr);
    int shownWidth = 0, shownHeight = 0;
    SDL_GetWindowSize(sdl, &shownWidth, &shownHeight);
    EXPECT_EQ(shownWidth, 2 * client.right);
    EXPECT_EQ(shownHeight, 2 * client.bottom);

    const platform::Canvas& frame = m_dialog->Surface();
    SDL_Surface* shown = SDL_GetWindowSurface(sdl);
    ASSERT_NE(shown, nullptr);
    ASSERT_EQ(shown->w, 2 * frame.Width());
    int wrong = 0;
    SDL_LockSurface(shown);
    for (int y = 0; y < frame.Height(); ++y)
        for (int x = 0; x < frame.Width(); ++x)
            for (int d = 0; d < 4; ++d)
                if (sdltest::SurfacePixel(shown, 2 * x + d % 2, 2 * y + d / 2) !=
                    (frame.Pixel(x, y) & 0xFFFFFF))
                    ++wrong;
    SDL_UnlockSurface(shown);
    EXPECT_EQ(wrong, 0);

    // A press on the account box as the display has it.
    RECT box = m_dialog->Item(CMainDlg::kAccountBox)->Rect();
    sdltest::PushClick(sdl, box.left + box.right, box.top + box.bottom); // twice the middle
    Settle();
    EXPECT_EQ(m_dialog->Focus(), m_dialog->Item(CMainDlg::kAccountBox));
    m_dialog->Destroy();
    m_dialog.reset();
    EXPECT_TRUE(platform::SetWindowScale(1));
}

TEST_F(LoginFlow, LineButtonsFormOneGroupAndToggle) {
    StartServer();
    OpenDialog();
    EXPECT_TRUE(m_dialog->IsLineButtonPushed(CMainDlg::kFirstDxLine));
    // WT4 has no address in the package, yet its button can be chosen: buttons and addresses are
    // independent until a login starts.
    Click(CMainDlg::kFirstWtLine + 3);
    EXPECT_EQ(m_dialog->ChosenLine(), u"WT4");
    EXPECT_TRUE(m_dialog->IsLineButtonPushed(CMainDlg::kFirstWtLine + 3));
    EXPECT_FALSE(m_dialog->IsLineButtonPushed(CMainDlg::kFirstDxLine));
    // A click on the selected button unselects it; the choice stays.
    Click(CMainDlg::kFirstWtLine + 3);
    EXPECT_FALSE(m_dialog->IsLineButtonPushed(CMainDlg::kFirstWtLine + 3));
    EXPECT_EQ(m_dialog->ChosenLine(), u"WT4");
    // Released outside the button that holds the capture: the command still goes out.
    RECT r = m_dialog->Item(CMainDlg::kFirstDxLine + 2)->Rect();
    HWND window = m_dialog->GetWindow();
    // The pointer has to rest on DX3 before the press, otherwise the button would not react to it
    // as hovered.
    platform::InjectMouseMove(window, r.left + 5, r.top + 5);
    Pump([] { return false; }, 120);
    platform::InjectMouseButton(window, 0, true, r.left + 5, r.top + 5);
    platform::InjectMouseMove(window, 5, 5);
    platform::InjectMouseButton(window, 0, false, 5, 5);
    Settle();
    EXPECT_EQ(m_dialog->ChosenLine(), u"DX3");
    EXPECT_EQ(m_dialog->LoginEvent().ServerLines().size(), 3u); // DX1, DX2, WT1
    // The address is stored as written in the script; that it has no port matters only when a
    // login is tried.
    EXPECT_EQ(m_dialog->LoginEvent().ServerLines().at(u"WT1"), "bad");
}

TEST(LoginHistory, KeepsTheFirstTwentyLongerThanTwoCharacters) {
    // Of the 25 entries "ab" is too short, which leaves 24, and the first 20 of these are kept:
    // player0 to player2, then player4 to player20. So index 19 holds player20, and player21 to
    // player24 are dropped.
    std::vector<std::u16string> box;
    for (int i = 0; i < 25; ++i)
        box.push_back(i == 3 ? u"ab" : platform::AnsiToWide("player" + std::to_string(i)));
    CTQLoginEvent event;
    event.SaveHistory(box);
    ASSERT_EQ(event.History().size(), 20u);
    EXPECT_EQ(event.History()[2], u"player2");
    EXPECT_EQ(event.History()[3], u"player4"); // "ab" is not kept
    EXPECT_EQ(event.History()[19], u"player20");
    event.RemoveFromHistory(u"player4");
    // Removing an entry moves the later ones up by one, so no gap stays at index 3.
    EXPECT_EQ(event.History()[3], u"player5");
}

TEST(LoginServerList, StoresHallVideoAndPictureOnly) {
    CTQApp::DestroyInstance();
    // Builds one entry of 40 bytes: the kind at 0, the port at 2 with its low byte first, and the
    // address from 4 in UTF-16. Port 4001 is 0x0FA1, stored as A1 0F. Only the low byte of each
    // character is written, so the address must be ASCII and at most 18 characters long.
    auto entry = [](uint16_t kind, uint16_t port, const std::u16string& address) {
        std::vector<uint8_t> bytes(40, 0);
        bytes[0] = static_cast<uint8_t>(kind);
        bytes[2] = static_cast<uint8_t>(port);
        bytes[3] = static_cast<uint8_t>(port >> 8);
        for (size_t i = 0; i < address.size(); ++i)
            bytes[4 + 2 * i] = static_cast<uint8_t>(address[i]);
        return bytes;
    };
    // Kind 5 is none of the stored ones and stands first, which shows that such an entry is passed
    // over and does not end the reading.
    std::vector<uint8_t> list = entry(5, 999, u"10.0.0.5");
    for (auto more : {entry(1, 4001, u"hall.example"), entry(7, 4007, u"pic.example")})
        list.insert(list.end(), more.begin(), more.end());
    list.resize(list.size() + 39, 3); // a cut entry at the end is not read
    // The list counts only after a successful reply with the player block.
    std::vector<uint8_t> reply(17 + CTQPlayer::kSize, 0);
    // Byte 16, the last of the 17 before the player block, is the result; 1 means success. The
    // calls below follow the order of a real login: request, reply, list.
    reply[16] = 1;
    LoginOnRequestSent();
    LoginOnReply(reply.data(), reply.size());
    LoginOnServerList(list.data(), list.size());
    CTQApp* app = CTQApp::Instance();
    EXPECT_EQ(app->hallServer, "hall.example");
    EXPECT_EQ(app->hallPort, 4001);
    EXPECT_EQ(app->pictureServer, "pic.example");
    EXPECT_EQ(app->picturePort, 4007);
    // The list has no video entry, so these keep their empty values; the cut entry must not fill
    // them either.
    EXPECT_EQ(app->videoServer, "");
    EXPECT_EQ(app->videoPort, 0);
    CTQApp::DestroyInstance();
}

TEST(LoginRequest, Is93BytesOfKindAccountAndDigest) {
    CTQApp::DestroyInstance();
    CTQLoginEvent event;
    // Fourteen characters, two more than are sent. The event passes account and digest on through
    // the application object, which is why LoginBuildRequest() needs no argument.
    event.SetAccount(u"abcdefghijklmn", 0);
    event.SetPassword(u"123456");
    std::vector<uint8_t> request = LoginBuildRequest();
    // One byte of kind, 13 UTF-16 units of account and 33 of digest, each text with its
    // terminator: 1 + 26 + 66 = 93. The digest therefore starts at byte 27.
    ASSERT_EQ(request.size(), 93u);
    EXPECT_EQ(request[0], 0);
    EXPECT_EQ(request[1], 'a');
    EXPECT_EQ(request[1 + 2 * 11], 'l');
    EXPECT_EQ(request[1 + 2 * 12], 0); // cut to 12, then the terminator
    std::u16string digest = Md5("123456");
    // Looks at the low byte of each UTF-16 unit, which is enough for hexadecimal digits.
    for (size_t i = 0; i < 32; ++i)
        EXPECT_EQ(request[27 + 2 * i], digest[i]);
    EXPECT_EQ(request[27 + 64], 0);
    CTQApp::DestroyInstance();
}

} // namespace
