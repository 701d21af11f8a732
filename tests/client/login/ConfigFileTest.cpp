// "config.db" on disk: creation, the older layout, enciphering, replacing the
// file whole, and the application's option operations built on it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "client/login/FieldText.h"
#include "login/ConfigDb.h"
#include "login/ConfigOps.h"
#include "login/LocalIni.h"
#include "login/TQLoginEvent.h"
#include "net/RDCrypt.h"
#include "platform/Os.h"
#include "shell/OptionBlock.h"
#include "shell/TQApp.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

// Runs the login configuration, the application's option operations and the ini settings against
// real files in a temporary directory. The state is split: a CTQLoginEvent holds the name lists,
// flags and line, while options, account and digest belong to the CTQApp instance. Tests that read
// back therefore destroy the instance as well as using a new event, or they would see values still
// in memory. LoadConfig comes before SaveConfig, because it gives the event its path. File sizes
// show what was stored: 188 bytes plus 26 for each name.
std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::string text = testsupport::TempDir::Read(path);
    return std::vector<uint8_t>(text.begin(), text.end());
}

// Each test runs in an installation of its own: a fresh program directory and a
// fresh application object.
class ConfigFileTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The file key is read once per process from beside the program; read it
        // before the program directory moves.
        FileKey key;
        ASSERT_TRUE(GetFileKey(key)) << "filekey.ini beside the test program";
    }

    void SetUp() override {
        platform::SetProgramDirectory(m_dir.Path());
        // An instance left over from elsewhere would bring its options and account along, so it is
        // dropped before a new one is requested.
        CTQApp::DestroyInstance();
        m_app = CTQApp::Instance();
    }

    void TearDown() override {
        CTQApp::DestroyInstance();
        // The temporary directory goes away with the fixture, after this method, so the program
        // directory must stop pointing at it.
        platform::SetProgramDirectory("");
    }

    // Path() already ends with a separator; the file name is appended directly.
    std::string ConfigPath() const { return m_dir.Path() + "config.db"; }

    // A login as the dialog leaves it before saving.
    void FillLogin(CTQLoginEvent& event) {
        // Fills both halves of the state, the event and the application object. It writes through
        // m_app, so a test that destroyed the instance must have set m_app again before calling
        // this.
        event.History() = {u"player1"};
        event.SetSavePassword(true);
        event.SetAutoLogin(true);
        event.SetLine(u"WT2", 2);
        m_app->accountKind = 0;
        SetText(m_app->account, u"player1");
        SetText(m_app->passwordDigest, u"e14fcd72fc01736928c70c08a0328de5");
        Options().nWidth = 1280;
        Options().nHeight = 800;
        Options().bGameSound = 0;
    }

    testsupport::TempDir m_dir;
    // Not owned. It dangles after DestroyInstance(), so tests that restart the application assign
    // it anew.
    CTQApp* m_app = nullptr;
};

TEST_F(ConfigFileTest, AFreshInstallationCreatesTheFileEmptyAndTheFirstSaveFillsIt) {
    CTQLoginEvent event;
    ASSERT_FALSE(fs::exists(ConfigPath()));
    // A missing file is no failure: loading creates it with no bytes and leaves the defaults in
    // place.
    ASSERT_TRUE(event.LoadConfig(u"config.db"));
    ASSERT_TRUE(fs::exists(ConfigPath()));
    EXPECT_EQ(fs::file_size(ConfigPath()), 0u);
    EXPECT_TRUE(event.History().empty());
    EXPECT_EQ(Options().nWidth, 1024);
    EXPECT_EQ(Text(m_app->account), u"");

    FillLogin(event);
    ASSERT_TRUE(event.SaveConfig());
    // One name of 26 bytes on top of the fixed 188: 214.
    EXPECT_EQ(fs::file_size(ConfigPath()), 188u + 26u);
    event.History().push_back(u"player2");
    event.SecondHistory().push_back(u"other");
    ASSERT_TRUE(event.SaveConfig());
    // Names of both lists count: two in the history and one in the second make 188 + 78 = 266.
    EXPECT_EQ(fs::file_size(ConfigPath()), 188u + 26u * 3u);
    // The temporary file it was written as is gone.
    EXPECT_FALSE(fs::exists(ConfigPath() + ".tmp"));
}

TEST_F(ConfigFileTest, WriteAndReadBackReproducesTheLogin) {
    {
        CTQLoginEvent event;
        ASSERT_TRUE(event.LoadConfig(u"config.db"));
        FillLogin(event);
        // All three names are written; "ab" is dropped when the file is read, for having fewer
        // than three units.
        event.History() = {u"player1", u"ab", u"xyz"};
        ASSERT_TRUE(event.SaveConfig());
    }
    // A new process: defaults everywhere until the file is read.
    CTQApp::DestroyInstance();
    m_app = CTQApp::Instance();
    // Proves that the 1280 set earlier is gone from memory, so the value checked below must come
    // from the file.
    ASSERT_EQ(Options().nWidth, 1024);

    CTQLoginEvent event;
    ASSERT_TRUE(event.LoadConfig(u"CONFIG.DB")); // names are found whatever their case
    EXPECT_EQ(event.History(), (std::vector<std::u16string>{u"player1", u"xyz"})); // "ab" is no account
    EXPECT_TRUE(event.IsSavePassword());
    EXPECT_TRUE(event.IsAutoLogin());
    EXPECT_EQ(event.GetLineName(), u"WT2");
    EXPECT_EQ(event.GetLineIndex(), 2);
    // The path is kept as it was given, not as the file is spelled on disk.
    EXPECT_EQ(event.GetFilePath(), u"CONFIG.DB");
    EXPECT_EQ(Text(m_app->account), u"player1");
    EXPECT_EQ(Text(m_app->passwordDigest), u"e14fcd72fc01736928c70c08a0328de5");
    EXPECT_EQ(Options().nWidth, 1280);
    EXPECT_EQ(Options().nHeight, 800);
    EXPECT_EQ(Options().bGameSound, 0);
    // FillLogin does not touch this switch, so its default of 1 must come through the file
    // unchanged.
    EXPECT_EQ(Options().bBkSound, 1);
}

TEST_F(ConfigFileTest, TheFileIsThePlainLayoutEncipheredWithTheInstallationsKey) {
    CTQLoginEvent event;
    ASSERT_TRUE(event.LoadConfig(u"config.db"));
    FillLogin(event);
    ASSERT_TRUE(event.SaveConfig());

    std::vector<uint8_t> disk = ReadBytes(ConfigPath());
    ASSERT_EQ(disk.size(), 188u + 26u);
    // The digest never stands in the file in the clear.
    const char16_t* digest = u"e14fcd72fc01736928c70c08a0328de5";
    auto digestBytes = reinterpret_cast<const uint8_t*>(digest);
    // The digest is 32 units of two bytes, hence 64 bytes; finding none of that sequence shows
    // that the text was enciphered.
    EXPECT_EQ(std::search(disk.begin(), disk.end(), digestBytes, digestBytes + 64), disk.end());

    std::vector<uint8_t> plain = disk;
    // The same call that is applied to the plain bytes also turns them back, in place, so it runs
    // on a copy.
    ASSERT_TRUE(CryptWithFileKey(plain.data(), plain.size()));
    ConfigDbContents read;
    // Success here means that the deciphered bytes form a complete plain layout, with nothing cut.
    ASSERT_TRUE(ConfigDb::ParsePlain(plain.data(), plain.size(), read));
    EXPECT_EQ(read.history, event.History());
    EXPECT_EQ(Text(read.passwordDigest), digest);
    EXPECT_EQ(read.options.nWidth, 1280);
}

TEST_F(ConfigFileTest, AFileOfTheOlderLayoutIsDeletedAndReplacedByTheNextSave) {
    // The length alone marks the older layout: 4 bytes, or 30 + 26 * n, here with n of 0, 1 and
    // 10. A current file has 188 + 26 * n bytes; divided by 26 that leaves 6 where the older one
    // leaves 4, so the two cannot be confused.
    for (size_t length : {4u, 30u, 56u, 30u + 26u * 10u}) {
        m_dir.Write("config.db", std::string(length, '\x5a'));
        // A marker that is neither the default nor in the file: if it survives, no options were
        // read or reset.
        Options().nWidth = 999;
        CTQLoginEvent event;
        EXPECT_TRUE(event.LoadConfig(u"config.db")) << length;
        EXPECT_FALSE(fs::exists(ConfigPath())) << length;
        EXPECT_EQ(Options().nWidth, 999) << length; // nothing was read
        // The event still knows its path after the deletion, so saving creates a current file
        // without names.
        ASSERT_TRUE(event.SaveConfig());
        EXPECT_EQ(fs::file_size(ConfigPath()), 188u) << length;
    }
    // Other lengths are read (here: noise, which is deciphered and parsed).
    m_dir.Write("config.db", std::string(31, '\x5a'));
    CTQLoginEvent event;
    // 31 bytes cannot even hold the 40-byte option block, yet loading reports true: the result
    // tells whether the file could be opened, not whether it was complete.
    EXPECT_TRUE(event.LoadConfig(u"config.db"));
    EXPECT_TRUE(fs::exists(ConfigPath()));
}

TEST_F(ConfigFileTest, AFileCutShortLeavesTheLaterFieldsAsTheyWere) {
    {
        CTQLoginEvent event;
        ASSERT_TRUE(event.LoadConfig(u"config.db"));
        FillLogin(event);
        ASSERT_TRUE(event.SaveConfig());
    }
    // Cut inside the account, which stands at bytes 86..111 with one history name.
    fs::resize_file(ConfigPath(), 100);
    CTQApp::DestroyInstance();
    m_app = CTQApp::Instance();
    // Set after the restart and before loading, as is the line below, to show that fields from the
    // cut on are not reset to defaults either.
    SetText(m_app->account, u"before");
    CTQLoginEvent event;
    event.SetLine(u"DX1", 1);
    ASSERT_TRUE(event.LoadConfig(u"config.db"));
    EXPECT_EQ(Options().nWidth, 1280);
    EXPECT_EQ(event.History(), (std::vector<std::u16string>{u"player1"}));
    EXPECT_TRUE(event.IsAutoLogin());
    EXPECT_EQ(Text(m_app->account), u"before");
    EXPECT_EQ(event.GetLineName(), u"DX1");
    EXPECT_EQ(event.GetLineIndex(), 1);
}

TEST_F(ConfigFileTest, ASaveReplacesTheWholeFile) {
    CTQLoginEvent event;
    ASSERT_TRUE(event.LoadConfig(u"config.db"));
    event.History() = {u"one", u"two", u"three"};
    ASSERT_TRUE(event.SaveConfig());
    EXPECT_EQ(fs::file_size(ConfigPath()), 188u + 26u * 3u);
    // Going from three names to none makes the file shrink; writing over the old one in place
    // would leave 78 stale bytes at the end.
    event.History().clear();
    ASSERT_TRUE(event.SaveConfig());
    EXPECT_EQ(fs::file_size(ConfigPath()), 188u);
    CTQLoginEvent again;
    ASSERT_TRUE(again.LoadConfig(u"config.db"));
    EXPECT_TRUE(again.History().empty());
}

TEST_F(ConfigFileTest, WhatCannotBeOpenedReportsFalse) {
    CTQLoginEvent neverLoaded;
    // Without an earlier LoadConfig the event has no file to write to.
    EXPECT_FALSE(neverLoaded.SaveConfig());

    CTQLoginEvent inMissingFolder;
    EXPECT_FALSE(inMissingFolder.LoadConfig(u"nosuch\\config.db"));
    EXPECT_FALSE(inMissingFolder.SaveConfig());
    // Neither loading nor saving may create the missing folder.
    EXPECT_FALSE(fs::exists(m_dir.Path() + "nosuch"));

    // A directory with the file's name makes opening fail without depending on access rights.
    fs::create_directory(ConfigPath());
    CTQLoginEvent onAFolder;
    EXPECT_FALSE(onAFolder.LoadConfig(u"config.db"));
    EXPECT_FALSE(onAFolder.SaveConfig());
    // A save that writes a temporary file and moves it into place must not displace the directory.
    EXPECT_TRUE(fs::is_directory(ConfigPath()));
}

TEST_F(ConfigFileTest, SaveOptionsKeepsTheBlockInMemoryAndTheStoredLogin) {
    {
        CTQLoginEvent event;
        ASSERT_TRUE(event.LoadConfig(u"config.db"));
        FillLogin(event);
        ASSERT_TRUE(event.SaveConfig());
    }
    // Changed in memory alone, after the save. AppSaveOptions has to store this value while taking
    // the login from the file, and its own reading must not put 1280 back.
    Options().nWidth = 640;
    // Seven units are given and six are kept, which is why "secret" is expected below.
    SetOptionPass(Options(), u"secret1");
    ASSERT_TRUE(AppSaveOptions());
    EXPECT_EQ(Options().nWidth, 640); // the block in memory stays

    CTQApp::DestroyInstance();
    m_app = CTQApp::Instance();
    CTQLoginEvent event;
    ASSERT_TRUE(event.LoadConfig(u"config.db"));
    EXPECT_EQ(Options().nWidth, 640);
    EXPECT_EQ(GetOptionPass(Options()), u"secret");
    EXPECT_EQ(event.History(), (std::vector<std::u16string>{u"player1"}));
    EXPECT_TRUE(event.IsSavePassword());
    EXPECT_EQ(Text(m_app->passwordDigest), u"e14fcd72fc01736928c70c08a0328de5");
}

TEST_F(ConfigFileTest, TheAutoLoginFlagIsStoredAndAnswered) {
    // A fresh installation answers false and now has a file.
    EXPECT_FALSE(AppIsAutoLoginStored());
    // Asking for the flag has already written a full layout without names, whereas LoadConfig
    // alone leaves an empty file.
    EXPECT_EQ(fs::file_size(ConfigPath()), 188u);
    // An unsaved change that must survive the reading these operations do in order to alter one
    // flag in the file.
    Options().nHeight = 500;
    ASSERT_TRUE(AppSetAutoLoginStored(true));
    EXPECT_EQ(Options().nHeight, 500);
    EXPECT_TRUE(AppIsAutoLoginStored());
    // Turning the flag off again shows that the stored value is overwritten, not just set once.
    ASSERT_TRUE(AppSetAutoLoginStored(false));
    EXPECT_FALSE(AppIsAutoLoginStored());
}

TEST_F(ConfigFileTest, AnUnreadableFileMeansTheOperationsWriteNothing) {
    fs::create_directory(ConfigPath());
    Options().nWidth = 700;
    EXPECT_FALSE(AppSaveOptions());
    EXPECT_FALSE(AppSetAutoLoginStored(true));
    EXPECT_FALSE(AppIsAutoLoginStored());
    // A failed operation must leave the options in memory untouched too.
    EXPECT_EQ(Options().nWidth, 700);
    // For a directory this means no entries: nothing was written inside it.
    EXPECT_TRUE(fs::is_empty(ConfigPath()));
}

TEST_F(ConfigFileTest, InstallationSettingsAreReadWithTheirBufferSizes) {
    // Longer than any of the limits below, so the expected lengths come from the reader and not
    // from the file.
    const std::string longText(2000, 'h');
    m_dir.Write("local.ini", "[Name]\nName=" + std::string(300, 'n') + "\n[URL]\nhome=" + longText +
                                 "\nmoney=" + longText + "\n[Video]\nHttp=relay.example:90\nType=1\n");
    m_dir.Write("Game.INI", "[version]\nVERSION=1.2.3\n");
    m_dir.Write("reg.ini", "[reg]\nHttp=" + longText + "\n");
    // 300 letters come back as 255: a buffer of 256 units keeps one for the zero. In the same way,
    // 1024 units give the 1023 expected of the home and register addresses.
    EXPECT_EQ(LocalIni::Name(), std::u16string(255, u'n'));
    EXPECT_EQ(LocalIni::HomeUrl(), std::u16string(1023, u'h'));
    // Holds the same text as the home address but has the smaller limit, so the two sizes must not
    // be merged.
    EXPECT_EQ(LocalIni::MoneyUrl(), std::u16string(255, u'h'));
    EXPECT_EQ(LocalIni::VideoHttp(), u"relay.example:90");
    EXPECT_EQ(LocalIni::VideoType(), 1);
    EXPECT_EQ(LocalIni::Version(), u"1.2.3");
    EXPECT_EQ(LocalIni::RegisterUrl(), std::u16string(1023, u'h'));

    for (const char* name : {"local.ini", "Game.INI", "reg.ini"})
        fs::remove(m_dir.Path() + name);
    // The files were read successfully a moment ago, so empty answers show that the values are
    // fetched from disk again and not remembered. A missing file gives an empty text, or 0 for a
    // number.
    EXPECT_EQ(LocalIni::Name(), u"");
    EXPECT_EQ(LocalIni::HomeUrl(), u"");
    EXPECT_EQ(LocalIni::VideoType(), 0);
    EXPECT_EQ(LocalIni::Version(), u"");
    EXPECT_EQ(LocalIni::RegisterUrl(), u"");
}

} // namespace
