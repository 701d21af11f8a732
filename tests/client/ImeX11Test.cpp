// Chinese typed through a real input method: IBus with its pinyin engine on
// the X display of xvfb-run (with the x11 video driver; elsewhere the tests
// skip themselves). Pinyin typed as keys reaches a GUI edit box of the engine
// and the login dialog's account box as the committed characters, and the
// candidate window is placed at the box's caret.

#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "GuiFixture.h"
#include "PackageWriter.h"
#include "gui/GUIEditBox.h"
#include "login/MainDlg.h"
#include "platform/Os.h"
#include "platform/Window.h"
#include "shell/TQApp.h"
#include "support/InputMethod.h"
#include "support/MissingPart.h"
#include "support/TempDir.h"

namespace {

// The input method runs for the whole program: it must be up before the
// windowing starts, which finds it once.
class InputMethodEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        const char* driver = getenv("SDL_VIDEODRIVER");
        if (driver != nullptr && std::strcmp(driver, "x11") == 0)
            ime = std::make_unique<testsupport::InputMethod>();
    }
    void TearDown() override { ime.reset(); }
    static std::unique_ptr<testsupport::InputMethod> ime;
};
std::unique_ptr<testsupport::InputMethod> InputMethodEnvironment::ime;
[[maybe_unused]] auto* const g_environment = ::testing::AddGlobalTestEnvironment(new InputMethodEnvironment);

#define REQUIRE_INPUT_METHOD()                                                                               \
    do {                                                                                                     \
        if (!InputMethodEnvironment::ime)                                                                    \
            SKIP_WITHOUT("x11", "an X display and the x11 video driver (xvfb-run)");                         \
        ASSERT_EQ(InputMethodEnvironment::ime->Failure(), "");                                               \
    } while (0)

// Where the candidate window should stand: the window's caret rectangle, on
// the screen.
struct Place {
    int x, y, height;
};
Place CaretOnScreen(HWND window) {
    RECT caret{};
    EXPECT_TRUE(platform::GetTextInputRect(window, &caret));
    POINT at{caret.left, caret.top};
    platform::ClientToScreen(window, &at);
    return Place{at.x, at.y, caret.bottom - caret.top};
}

// The candidates for the pinyin were shown, at the caret as it stood while
// they were typed.
void ExpectCandidatesAt(const Place& caret) {
    auto location = InputMethodEnvironment::ime->CandidatesLocation();
    EXPECT_EQ(location.x, caret.x);
    EXPECT_EQ(location.y, caret.y);
    EXPECT_EQ(location.height, caret.height);
    auto candidates = InputMethodEnvironment::ime->Candidates();
    EXPECT_NE(std::find(candidates.begin(), candidates.end(), "中文"), candidates.end())
        << "the candidate window showed " << candidates.size() << " candidates";
}

constexpr const char* kPinyin = "z h o n g w e n space";

class GuiEditBoxInputMethod : public GuiFixture {};

TEST_F(GuiEditBoxInputMethod, PinyinCommitsChineseIntoTheFocusedBox) {
    REQUIRE_INPUT_METHOD();
    REQUIRE_GUI(MakeEngine());
    platform::ShowWindow(m_host, SW_SHOW);
    auto* box = new CGUIEditBox(7, CTQRect(10, 10, 300, 34), m_env, Root());
    box->Drop();
    ASSERT_TRUE(m_env->SetFocus(box));
    // A frame places the caret, and with it the input method's window.
    CTQEngineImpl* engine = CTQEngineImpl::Instance();
    engine->BeginScene(nullptr);
    m_env->Draw();
    engine->EndScene();
    PumpMessages();
    const Place caret = CaretOnScreen(m_host);
    ASSERT_TRUE(InputMethodEnvironment::ime->Type(kPinyin, [] { PumpMessages(); }));
    EXPECT_EQ(box->GetText(), u"中文");
    ExpectCandidatesAt(caret);
}

class LoginDialogInputMethod : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_INPUT_METHOD();
        platform::SetProgramDirectory(m_dir.Path());
        CTQApp::DestroyInstance();
        ASSERT_TRUE(platform::InitWindowing());
        CTQPackageWriter writer;
        std::string error;
        ASSERT_TRUE(writer.AddData(
            "server.luac", "Login_Server = { { EnName = \"DX\", Count = 1, Address1 = \"127.0.0.1:1\" } }",
            error));
        ASSERT_TRUE(writer.Write(m_dir.Path() + "login.tqp", error)) << error;
    }
    void TearDown() override {
        if (m_dialog != nullptr)
            m_dialog->Destroy();
        m_dialog.reset();
        CTQApp::Instance()->SetLoginDialog(nullptr);
        CTQApp::DestroyInstance();
        platform::SetProgramDirectory("");
    }
    static void Pump() {
        platform::MSG msg;
        while (platform::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
            platform::DispatchMessage(&msg);
    }
    testsupport::TempDir m_dir;
    std::unique_ptr<CMainDlg> m_dialog;
};

TEST_F(LoginDialogInputMethod, PinyinCommitsChineseIntoTheAccountBox) {
    m_dialog = std::make_unique<CMainDlg>();
    m_dialog->SetBoxRunner([](HWND, const std::u16string&, const std::u16string&) {});
    HWND window = m_dialog->Create();
    ASSERT_NE(window, nullptr);
    CTQApp::Instance()->SetLoginDialog(window);
    platform::ShowWindow(window, SW_SHOWNORMAL);
    m_dialog->SetAccountText(u"");
    m_dialog->Item(CMainDlg::kAccountBox)->SetFocus();
    Pump();
    const Place caret = CaretOnScreen(window);
    ASSERT_TRUE(InputMethodEnvironment::ime->Type(kPinyin, [] { Pump(); }));
    EXPECT_EQ(m_dialog->AccountText(), u"中文");
    ExpectCandidatesAt(caret);
    // The caret moved on past the committed text.
    EXPECT_GT(CaretOnScreen(window).x, caret.x);
}

} // namespace
