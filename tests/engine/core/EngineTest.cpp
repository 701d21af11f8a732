#include <gtest/gtest.h>

#include <vector>

#include "EngineHostFixture.h"
#include "core/TQEngineImpl.h"
#include "platform/Os.h"
#include "platform/Text.h"
#include "platform/Window.h"
#include "support/MissingPart.h"
#include "support/TempDir.h"
#include "tessel/gui/IGUIElement.h"
#include "tessel/gui/IGUIEnvironment.h"

namespace {

// Records every event the engine offers to the host.
class RecordingReceiver : public IEventReceiver {
public:
    // The return value tells the engine whether the host took the event. With handleAll false the
    // event is still recorded, but the engine goes on with its own handling.
    bool OnEvent(const InputEvent& event) override {
        events.push_back(event);
        return handleAll;
    }
    std::vector<InputEvent> events;
    bool handleAll = false;
};

// CS_DBLCLKS in the class style is what lets a Win32 window receive double-click messages.
class EngineTest : public EngineHostFixture {
protected:
    EngineTest() : EngineHostFixture(u"EngineTestHost", &EngineHostProc, CS_DBLCLKS) {}

    // The host window must exist before Initiate, which attaches the engine to it. A failed
    // Initiate is only reported, not fatal here, so tests that depend on the device assert it
    // themselves. The shared instance is returned instead of the interface pointer because tests
    // need members of the implementation class.
    CTQEngineImpl* MakeAttachedEngine(IEventReceiver* receiver = nullptr) {
        CreateHost(320, 240);
        ITQEngine* engine = CreateEngineObject(320, 240, true, receiver);
        EXPECT_TRUE(engine->Initiate(m_host));
        return CTQEngineImpl::Instance();
    }
};

// Creation hands out one shared object and adds a reference each time, so every create needs its
// own Release. Here the count reaches 2, the first Release leaves the instance in place and the
// second clears it.
TEST_F(EngineTest, CreateEngineObjectIsCountedAndShared) {
    ITQEngine* first = CreateEngineObject(100, 80, true, nullptr);
    ITQEngine* second = CreateEngineObject(1, 1, false, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(CTQEngineImpl::Instance()->GetReferenceCount(), 2);
    EXPECT_EQ(first->GetStateInt(TQS_SCREENWIDTH), 100); // the later call changes nothing
    first->Release();
    EXPECT_NE(CTQEngineImpl::Instance(), nullptr);
    second->Release();
    EXPECT_EQ(CTQEngineImpl::Instance(), nullptr);
}

TEST_F(EngineTest, StatesAnswerOnlyInTheirGroup) {
    ITQEngine* engine = CreateEngineObject(640, 480, true, nullptr);
    // The argument's type selects the SetState overload and with it the state group, so text,
    // flags and numbers must be passed in their exact types.
    engine->SetState(TQS_TITLE, u"标题");
    engine->SetState(TQS_ZBUFFER, true);
    engine->SetState(TQS_FPS, 25);
    // Defaults.
    EXPECT_TRUE(engine->GetStateBool(TQS_WINDOWED));
    EXPECT_TRUE(engine->GetStateBool(TQS_TEXTUREFILTER));
    EXPECT_TRUE(engine->GetStateBool(TQS_USESOUND));
    EXPECT_TRUE(engine->GetStateBool(TQS_SPAREFLAG));
    EXPECT_FALSE(engine->GetStateBool(TQS_TRAYICON));
    EXPECT_EQ(engine->GetStateInt(TQS_SCREENBPP), 32);
    EXPECT_EQ(engine->GetStateInt(TQS_SCREENWIDTH), 640);
    EXPECT_EQ(std::u16string(engine->GetStateText(TQS_TITLE)), u"标题");
    // Another group's getter answers 0 or null.
    EXPECT_FALSE(engine->GetStateBool(TQS_FPS));
    // The flag was set to true above, so 0 rather than 1 shows that the getter refuses the state
    // and does not convert it.
    EXPECT_EQ(engine->GetStateInt(TQS_ZBUFFER), 0);
    EXPECT_EQ(engine->GetStateInt(TQS_TITLE), 0);
    EXPECT_EQ(engine->GetStateText(TQS_SCREENWIDTH), nullptr);
    EXPECT_EQ(engine->GetStateCallback(TQS_WINDOWED), nullptr);
    EXPECT_EQ(engine->GetStateWindow(TQS_FPS), nullptr);
    // Setters ignore numbers outside their group.
    engine->SetState(TQS_SCREENWIDTH, true);
    // A converted flag would have left 1 here.
    EXPECT_EQ(engine->GetStateInt(TQS_SCREENWIDTH), 640);
    engine->SetState(TQS_ZBUFFER, 7);
    EXPECT_TRUE(engine->GetStateBool(TQS_ZBUFFER));
    // Long titles are cut to 255 characters.
    std::u16string longTitle(300, u'x');
    engine->SetState(TQS_TITLE, longTitle.c_str());
    EXPECT_EQ(std::u16string(engine->GetStateText(TQS_TITLE)).size(), 255u);
    engine->Release();
}

TEST_F(EngineTest, FrameRateLimitAndDeltaClamp) {
    CreateEngineObject(10, 10, true, nullptr);
    CTQEngineImpl* engine = CTQEngineImpl::Instance();
    engine->SetState(TQS_FPS, 25);
    // The period is 1000 / FPS in whole milliseconds: 25 gives 40, 30 gives 33 with the fraction
    // dropped, and 0 means no limit and must not be divided by.
    EXPECT_EQ(engine->GetMinFramePeriod(), 40u);
    engine->SetState(TQS_FPS, 0);
    EXPECT_EQ(engine->GetMinFramePeriod(), 0u);
    engine->SetState(TQS_FPS, 30);
    EXPECT_EQ(engine->GetMinFramePeriod(), 33u);
    // Takes the elapsed milliseconds and the minimum frame period, and answers seconds. Deltas of
    // 100 and 200 pass unchanged as 0.1 and 0.2. A delta of 300 counts as a stall and is replaced
    // by the frame period, 40 ms giving 0.04, or by 10 ms when no limit is set. This keeps one
    // long pause from becoming one huge step.
    EXPECT_FLOAT_EQ(CTQEngineImpl::ClampFrameDelta(100, 40), 0.1f);
    EXPECT_FLOAT_EQ(CTQEngineImpl::ClampFrameDelta(300, 40), 0.04f);
    EXPECT_FLOAT_EQ(CTQEngineImpl::ClampFrameDelta(300, 0), 0.01f);
    EXPECT_FLOAT_EQ(CTQEngineImpl::ClampFrameDelta(200, 0), 0.2f);
    engine->Release();
}

TEST_F(EngineTest, SizeStatesFreezeOnceTheDeviceExists) {
    CTQEngineImpl* engine = MakeAttachedEngine();
    // The freeze depends on the device, so without one the checks below would prove nothing.
    ASSERT_TRUE(engine->HasDevice());
    engine->SetState(TQS_SCREENWIDTH, 999);
    engine->SetState(TQS_SCREENHEIGHT, 999);
    EXPECT_EQ(engine->GetStateInt(TQS_SCREENWIDTH), 320);
    EXPECT_EQ(engine->GetStateInt(TQS_SCREENHEIGHT), 240);
    engine->SetState(TQS_WINDOWED, false); // no second presentation setup: refused
    EXPECT_TRUE(engine->GetStateBool(TQS_WINDOWED));
    RECT client{};
    platform::GetClientRect(m_host, &client);
    // The refused size must not have reached the window either.
    EXPECT_EQ(client.right - client.left, 320);
    EXPECT_EQ(client.bottom - client.top, 240);
    EXPECT_TRUE(engine->IsAttached());
    EXPECT_EQ(engine->GetStateWindow(TQS_HWND), m_host);
}

int g_frames = 0;
bool CountFrame() {
    ++g_frames;
    return false;
}

// An attached engine leaves the message loop to its host, so Start runs the frame function once
// and returns instead of looping.
TEST_F(EngineTest, AttachedStartRunsOnePass) {
    CTQEngineImpl* engine = MakeAttachedEngine();
    engine->SetState(TQS_FRAMEFUNC, &CountFrame);
    g_frames = 0;
    EXPECT_FALSE(engine->Start());
    EXPECT_EQ(g_frames, 1);
}

TEST_F(EngineTest, SceneBracket) {
    CTQEngineImpl* engine = MakeAttachedEngine();
    engine->Clear(0xFF102030);
    EXPECT_TRUE(engine->BeginScene(nullptr));
    // The refused call does not nest: the single EndScene below is enough to let the next
    // BeginScene succeed.
    EXPECT_FALSE(engine->BeginScene(nullptr)); // already open
    engine->EndScene();
    EXPECT_TRUE(engine->BeginScene(nullptr));
    engine->EndScene();
}

bool g_allowClose = true;
bool CloseRequest() {
    return g_allowClose;
}

TEST_F(EngineTest, CloseCommandRules) {
    CTQEngineImpl* engine = MakeAttachedEngine();
    int handled = 1;
    // A close-request callback answering false cancels.
    g_allowClose = false;
    engine->SetState(TQS_EXITFUNC, &CloseRequest);
    EXPECT_EQ(engine->HandleMessage(m_host, WM_SYSCOMMAND, SC_CLOSE, 0, handled), 1);
    EXPECT_TRUE(platform::IsWindowVisible(m_host));
    // Without the tray the default processing closes the window.
    g_allowClose = true;
    EXPECT_EQ(engine->HandleMessage(m_host, WM_SYSCOMMAND, SC_CLOSE, 0, handled), 0);
    // With the tray state but no tray on the desktop (no icon was added) the
    // close is taken, the window stays, and the host hears of a right click on
    // the icon, which opens the icon's menu.
    engine->SetState(TQS_TRAYICON, true);
    platform::MSG stale;
    while (platform::PeekMessage(&stale, m_host, 0, 0, PM_REMOVE)) {
    }
    EXPECT_EQ(engine->HandleMessage(m_host, WM_SYSCOMMAND, SC_CLOSE, 0, handled), 1);
    EXPECT_TRUE(platform::IsWindowVisible(m_host));
    EXPECT_FALSE(platform::IsIconic(m_host));
    platform::MSG notice{};
    ASSERT_TRUE(platform::PeekMessage(&notice, m_host, TQ_TRAY_MESSAGE, TQ_TRAY_MESSAGE, PM_REMOVE));
    EXPECT_EQ(LOWORD(static_cast<uintptr_t>(notice.lParam)), WM_RBUTTONDOWN);
}

TEST_F(EngineTest, MouseAndKeyMessagesBecomeInputEvents) {
    RecordingReceiver receiver;
    CTQEngineImpl* engine = MakeAttachedEngine(&receiver);
    int handled = 1;
    POINT origin{0, 0};
    // Wheel messages carry screen coordinates while button messages carry client ones. The client
    // origin is converted to screen here so that origin + (30, 40) must come back as client (30,
    // 40).
    platform::ClientToScreen(m_host, &origin);
    engine->HandleMessage(
        m_host, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA),
        MAKELPARAM(static_cast<uint16_t>(origin.x + 30), static_cast<uint16_t>(origin.y + 40)), handled);
    // The rotation is a signed value in the high word. -240 travels as 65296 and has to be read
    // back as signed to give -2.0.
    engine->HandleMessage(m_host, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<uint16_t>(-2 * WHEEL_DELTA)),
                          MAKELPARAM(static_cast<uint16_t>(origin.x), static_cast<uint16_t>(origin.y)),
                          handled);
    engine->HandleMessage(m_host, WM_RBUTTONDOWN, 0, MAKELPARAM(5, 6), handled);
    engine->HandleMessage(m_host, WM_KEYDOWN, 'A', 0, handled);
    // Only a release is sent for this key, with no press before it, and it must still produce an
    // event.
    engine->HandleMessage(m_host, WM_KEYUP, VK_SNAPSHOT, 0, handled);
    EXPECT_EQ(engine->HandleMessage(m_host, WM_CHAR, u'中', 0x001E0001, handled), 1);
    // Each message yields exactly one event. The assert is fatal because the lines below index up
    // to 5.
    ASSERT_EQ(receiver.events.size(), 6u);
    const InputEvent& wheel = receiver.events[0];
    EXPECT_EQ(wheel.type, EET_MOUSE_INPUT_EVENT);
    EXPECT_EQ(wheel.mouse.mouseKind, EMIE_MOUSE_WHEEL);
    EXPECT_EQ(wheel.mouse.wheel, 1.0f);
    EXPECT_EQ(wheel.mouse.x, 30.0f);
    EXPECT_EQ(wheel.mouse.y, 40.0f);
    EXPECT_EQ(receiver.events[1].mouse.wheel, -2.0f);
    EXPECT_EQ(receiver.events[2].mouse.mouseKind, EMIE_RMOUSE_PRESSED_DOWN);
    EXPECT_EQ(receiver.events[2].mouse.x, 5.0f);
    EXPECT_EQ(receiver.events[3].type, EET_KEY_INPUT_EVENT);
    EXPECT_EQ(receiver.events[3].key.key, 'A');
    EXPECT_EQ(receiver.events[3].key.pressedDown, 1);
    EXPECT_EQ(receiver.events[4].key.key, VK_SNAPSHOT);
    EXPECT_EQ(receiver.events[4].key.pressedDown, 0);
    EXPECT_EQ(receiver.events[5].type, EET_CHAR_INPUT_EVENT);
    EXPECT_EQ(receiver.events[5].chr.ch, u'中');
    // The character message's lParam is split into halves: 0x001E0001 gives 1 low and 0x1E high.
    EXPECT_EQ(receiver.events[5].chr.lParamLow, 1);
    EXPECT_EQ(receiver.events[5].chr.lParamHigh, 0x1E);
}

TEST_F(EngineTest, LeftPressStartsADragOnlyOnADragElement) {
    RecordingReceiver receiver;
    CTQEngineImpl* engine = MakeAttachedEngine(&receiver);
    int handled = 1;
    // Empty screen: only the root is hovered, which carries no drag flag.
    engine->HandleMessage(m_host, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10), handled);
    EXPECT_FALSE(engine->IsDragging());
    engine->HandleMessage(m_host, WM_LBUTTONUP, 0, MAKELPARAM(10, 10), handled);

    IGUIEnvironment* gui = engine->GetGUIEnvironment();
    ASSERT_NE(gui, nullptr);
    // The rectangle covers the press point (10, 10), so the element becomes the hovered one.
    IGUIElement* element = gui->AddStaticText(1, nullptr, CTQRect(0, 0, 50, 50), u"");
    ASSERT_NE(element, nullptr);
    engine->HandleMessage(m_host, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10), handled);
    EXPECT_EQ(gui->GetHovered(), element);
    // Being hovered is not enough, as the element has no drag flag yet.
    EXPECT_FALSE(engine->IsDragging());
    engine->HandleMessage(m_host, WM_LBUTTONUP, 0, MAKELPARAM(10, 10), handled);

    element->SetDragWindow(true);
    engine->HandleMessage(m_host, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10), handled);
    EXPECT_TRUE(engine->IsDragging());
    RECT before{};
    platform::GetWindowRect(m_host, &before);
    engine->HandleMessage(m_host, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(15, 13), handled);
    RECT after{};
    platform::GetWindowRect(m_host, &after);
    // The window follows the pointer's offset from the press point: (15, 13) minus (10, 10) moves
    // it by 5 and 3, with its width unchanged.
    EXPECT_EQ(after.left - before.left, 5);
    EXPECT_EQ(after.top - before.top, 3);
    EXPECT_EQ(after.right - after.left, before.right - before.left);
    // A right press ends the drag.
    engine->HandleMessage(m_host, WM_RBUTTONDOWN, 0, MAKELPARAM(15, 13), handled);
    EXPECT_FALSE(engine->IsDragging());

    // A receiver that takes the press keeps the drag from starting.
    receiver.handleAll = true;
    // The point and the flagged element are the same as in the drag that worked, so only the
    // receiver's answer makes the difference.
    engine->HandleMessage(m_host, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10), handled);
    EXPECT_FALSE(engine->IsDragging());
}

TEST_F(EngineTest, MakePathAndDiskFiles) {
    ITQEngine* engine = CreateEngineObject(10, 10, true, nullptr);
    // A null name yields the program directory with its closing slash. It is copied into a string
    // so that the comparison below does not depend on the returned text outliving the next
    // MakePath call.
    std::u16string dir = engine->MakePath(nullptr);
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(dir.back(), u'/');
    std::u16string joined = engine->MakePath(u"NoSuchDir\\Script/x.ll");
    // Backslashes become slashes, and the path need not exist. An absolute path, tested next, gets
    // no directory in front.
    EXPECT_EQ(joined, dir + u"NoSuchDir/Script/x.ll");
    EXPECT_EQ(std::u16string(engine->MakePath(u"/abs\\path")), u"/abs/path");
    unsigned size = 123;
    EXPECT_EQ(engine->LoadDiskFile(u"no such file", &size), nullptr);
    // On failure the size is left untouched, so callers must test the pointer and not the size.
    EXPECT_EQ(size, 123u);
    engine->Release();
}

} // namespace

namespace {

std::vector<std::pair<int, int>> g_timerCalls;
void TimerA(int id, int value) {
    g_timerCalls.emplace_back(id, value);
}
void TimerB(int id, int value) {
    // The added 1000 tells the callbacks apart: a replaced timer would record 1007, and A with a
    // replaced value would record 7.
    g_timerCalls.emplace_back(id, value + 1000);
}

TEST_F(EngineTest, TimersKeepTheirFirstRecordAndFireOnTheWindowThread) {
    CTQEngineImpl* engine = MakeAttachedEngine();
    g_timerCalls.clear();
    ASSERT_TRUE(engine->TimerSet(&TimerA, 5, 10, 42));
    ASSERT_TRUE(engine->TimerSet(&TimerB, 5, 10, 7)); // the id is taken: A with 42 stays
    uint32_t start = platform::TickCount();
    // Timers fire only while this thread dispatches messages, so the test pumps the queue itself.
    // The five second limit turns a timer that never fires into a failure instead of a hang.
    while (g_timerCalls.empty() && platform::TickCount() - start < 5000) {
        platform::MsgWaitForTimer(nullptr, 50);
        platform::MSG msg;
        while (platform::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
            platform::DispatchMessage(&msg);
    }
    ASSERT_FALSE(g_timerCalls.empty());
    EXPECT_EQ(g_timerCalls[0], std::make_pair(5, 42));
    EXPECT_TRUE(engine->TimerKill(5));
    // The first kill removed the id, so a second one finds nothing and answers false.
    EXPECT_FALSE(engine->TimerKill(5));
}

TEST_F(EngineTest, IniOperationsUseTheConfiguredFile) {
    testsupport::TempDir dir;
    ITQEngine* engine = CreateEngineObject(10, 10, true, nullptr);
    // Without a file the setters fail and the getters answer their defaults.
    EXPECT_FALSE(engine->IniSetInt(u"S", u"K", 1));
    EXPECT_EQ(engine->IniGetInt(u"S", u"K", 9), 9);
    EXPECT_EQ(std::u16string(engine->IniGetString(u"S", u"K", u"dflt")), u"dflt");
    std::u16string file = platform::Utf8ToWide(dir.Path() + "engine.ini");
    engine->SetState(TQS_INIFILE, file.c_str());
    EXPECT_TRUE(engine->IniSetInt(u"Game", u"Level", -12));
    EXPECT_TRUE(engine->IniSetFloat(u"Game", u"Speed", 1.5f));
    EXPECT_TRUE(engine->IniSetString(u"Game", u"Name", u"玩家"));
    // Section and key names match without regard to case.
    EXPECT_EQ(engine->IniGetInt(u"game", u"level", 0), -12);
    EXPECT_FLOAT_EQ(engine->IniGetFloat(u"Game", u"Speed", 0.0f), 1.5f);
    EXPECT_EQ(std::u16string(engine->IniGetString(u"Game", u"Name", u"")), u"玩家");
    EXPECT_EQ(engine->IniGetInt(u"Game", u"Missing", 77), 77); // no text: the default
    // Floats are stored as text with six decimals.
    EXPECT_NE(testsupport::TempDir::Read(dir.Path() + "engine.ini").find("Speed=1.500000"),
              std::string::npos);
    engine->Release();
}

TEST_F(EngineTest, ClipboardRoundTrip) {
    CTQEngineImpl* engine = MakeAttachedEngine();
    engine->CopyToClipboard("\xC4\xE3\xBA\xC3 clip"); // 你好 in the ANSI code page
    const char* text = engine->GetTextFromClipboard();
    if (text == nullptr)
        SKIP_WITHOUT("clipboard", "a clipboard in the video driver");
    EXPECT_STREQ(text, "\xC4\xE3\xBA\xC3 clip");
    engine->CopyToClipboard(""); // an empty text changes nothing
    EXPECT_STREQ(engine->GetTextFromClipboard(), "\xC4\xE3\xBA\xC3 clip");
}

TEST_F(EngineTest, CustomFrameButtonsAndHitCodes) {
    testsupport::TempDir dir;
    dir.Write("frame.lua", "WND_MIN = '0,0,20,10'\nWND_CLOSE = '0,0,24,14'\nWND_TOP = '1,2,3,4'\n");
    CTQEngineImpl* engine = MakeAttachedEngine();
    // Skin scripts are named relative to the program directory.
    platform::SetProgramDirectory(dir.Path());
    EXPECT_FALSE(engine->LoadFrameSkin(u"missing.lua"));
    bool loaded = engine->LoadFrameSkin(u"FRAME.lua");
    // The override is undone before the result is asserted, so a failed load cannot leave later
    // tests with this directory.
    platform::SetProgramDirectory("");
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(engine->GetFrameSkin().present[CTQEngineImpl::kFrameMin]);
    EXPECT_FALSE(engine->GetFrameSkin().present[0]);
    // Button rectangles are placed from the window's current position and size, so this layout
    // step must come before any hit test.
    engine->FrameOnSize(m_host, SIZE_RESTORED, 0);
    RECT w{};
    platform::GetWindowRect(m_host, &w);
    const RECT& close = engine->GetFrameSkin().close;
    const RECT& minimize = engine->GetFrameSkin().minimize;
    // Buttons are laid out from the right edge. The close button, 24 wide, ends 15 before it, and
    // its top is (29 - 14) / 2 = 7 below the window's top. The minimise button ends 2 left of the
    // close button, 41 from the edge.
    EXPECT_EQ(close.right, w.right - 15);
    EXPECT_EQ(close.right - close.left, 24);
    EXPECT_EQ(close.top, w.top + (29 - 14) / 2);
    EXPECT_EQ(minimize.right, close.left - 2);
    // Hit tests take screen coordinates. The casts keep a negative coordinate, possible on a
    // monitor left of or above the main one, within its own 16 bits.
    auto at = [](int x, int y) { return MAKELPARAM(static_cast<uint16_t>(x), static_cast<uint16_t>(y)); };
    EXPECT_EQ(engine->FrameNcHitTest(m_host, 0, at(close.left + 1, close.top + 1)), HTCLOSE);
    EXPECT_EQ(engine->FrameNcHitTest(m_host, 0, at(minimize.left + 1, minimize.top + 1)), HTMINBUTTON);
    EXPECT_EQ(engine->FrameNcHitTest(m_host, 0, at(w.left + 5, w.top + 5)), HTCAPTION);
    EXPECT_EQ(engine->FrameNcHitTest(m_host, 0, at(w.left + 5, w.top + 100)), HTCLIENT);
    EXPECT_EQ(engine->FrameNcHitTest(m_host, 0, at(w.right + 5, w.top + 100)), 18);
    // A press on the minimise button released over it minimises.
    engine->FrameNcLButtonDown(m_host, 0, at(minimize.left + 1, minimize.top + 1));
    engine->FrameNcLButtonUp(m_host, 0, at(minimize.left + 1, minimize.top + 1));
    platform::MSG msg;
    bool minimised = false;
    // Messages are only taken off the queue and not dispatched, so the test sees the posted
    // command without the window really being minimised.
    while (platform::PeekMessage(&msg, m_host, 0, 0, PM_REMOVE))
        minimised = minimised || (msg.message == WM_SYSCOMMAND && msg.wParam == SC_MINIMIZE);
    EXPECT_TRUE(minimised);
}

} // namespace
