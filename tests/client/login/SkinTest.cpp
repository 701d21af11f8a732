/*
 * Tests how login dialogs get their look and how their controls react, using packages and bitmaps
 * written into a temporary program directory. Skin scripts give the elements' rectangles and
 * pictures, which place controls, size a dialog and cut its outline along the magenta parts. The
 * push button is driven by injected pointer input through a small host dialog that records
 * commands, and checked by its state and drawn pixels. The message box and the options dialog run
 * modally and are answered from inside their own initialisation, so no test waits for a user.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "PackageWriter.h"
#include "login/LoginRes.h"
#include "login/OpationDlg.h"
#include "login/TQBoxDlg.h"
#include "login/TQPushButton.h"
#include "platform/Image.h"
#include "platform/Os.h"
#include "platform/Window.h"
#include "support/TempDir.h"

using namespace platform::dialog;

namespace {

// The colour that counts as transparent: it is left out of a window's region and skipped in
// transparent drawing.
constexpr uint32_t kMagenta = 0xFF00FF;

// A background whose outer ring of `border` pixels is magenta.
void WriteBackground(const std::string& path, int width, int height, int border, uint32_t colour) {
    // Widened before multiplying, so the product is computed as size_t and not as int.
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // With 40 by 30 pixels and a border of 3, columns 3 to 36 and rows 3 to 26 get the
            // colour and the rest is magenta.
            bool edge = x < border || y < border || x >= width - border || y >= height - border;
            pixels[static_cast<size_t>(y) * width + x] = 0xFF000000u | (edge ? kMagenta : colour);
        }
    ASSERT_TRUE(platform::image::WriteBmpFile(path, width, height, pixels.data()));
}

// An installation with "login.tqp" holding the given skin scripts (Lua source).
class Skin : public ::testing::Test {
protected:
    void SetUp() override {
        platform::SetProgramDirectory(m_dir.Path());
        ASSERT_TRUE(platform::InitWindowing());
    }
    void TearDown() override { platform::SetProgramDirectory(""); }

    // Each pair is the name inside the package and the script text. The package is written to the
    // place where OpenSkin() looks for it, so call this before opening the skin.
    void WritePackage(const std::vector<std::pair<std::string, std::string>>& scripts) {
        CTQPackageWriter writer;
        std::string error;
        for (const auto& [name, text] : scripts)
            ASSERT_TRUE(writer.AddData(name, text, error)) << error;
        ASSERT_TRUE(writer.Write(m_dir.Path() + "login.tqp", error)) << error;
    }

    // A new directory for each test, so no test finds the package of another; the test of the
    // missing package depends on that.
    testsupport::TempDir m_dir;
};

// A dialog that exists only to hold controls under test; it keeps the
// commands its controls send.
class Host : public Dialog {
public:
    // The window is created at once and without an owner, so controls can be added right after
    // construction.
    Host() { Create(nullptr); }
    std::vector<int> commands;

protected:
    void OnCommand(int id, int) override { commands.push_back(id); }
};

TEST_F(Skin, ElementsPlaceControlsByTheirRect) {
    WritePackage({{"Skin.luac", "A = { Rect = \"10,20,30,40\" }\n"
                                "B = { TexFile = \"x.bmp\" }\n"
                                "C = { Rect = \"1,2,3\" }\n"
                                "D = { Rect = \"5,,6,7,8\" }\n"
                                "E = { Rect = \"3000000000,-7,1,1\" }\n"}});
    CTQLoginRes skin;
    ASSERT_TRUE(skin.OpenSkin(u"login.tqp", "Skin.luac"));
    // The script gives x, y, width and height, while rect holds the expected edges: "10,20,30,40"
    // becomes left 10, top 20, right 40, bottom 60. For E the right edge is INT32_MIN and not one
    // more, so the sum 3000000001 is formed before it is converted to int.
    struct Case {
        const char* element;
        bool placed;
        RECT rect;
    } cases[] = {
        {"A", true, {10, 20, 40, 60}},
        {"B", false, {1, 1, 2, 2}},  // no rectangle
        {"C", false, {1, 1, 2, 2}},  // three numbers
        {"D", true, {5, 6, 12, 14}}, // runs of commas separate like one
        // Beyond the int range: the processor's conversion, INT32_MIN.
        {"E", true, {INT32_MIN, -7, INT32_MIN, -6}},
        {"Missing", false, {1, 1, 2, 2}},
    };
    Host host;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.element);
        // The host owns the control and Add() returns a plain pointer to it, valid as long as the
        // host keeps it.
        auto* control = host.Add(std::make_unique<StaticText>(7));
        // A known rectangle and a hidden control make both effects visible: placing moves and
        // shows it, and a failed placement must change neither.
        control->Move(RECT{1, 1, 2, 2});
        control->Show(false);
        EXPECT_EQ(skin.PlaceWindow(c.element, control), c.placed);
        RECT r = control->Rect();
        EXPECT_EQ(r.left, c.rect.left);
        EXPECT_EQ(r.top, c.rect.top);
        EXPECT_EQ(r.right, c.rect.right);
        EXPECT_EQ(r.bottom, c.rect.bottom);
        EXPECT_EQ(control->IsVisible(), c.placed);
    }
}

TEST_F(Skin, MissingPackageOrScriptLeavesTheDialogUnskinned) {
    // The same object fails twice, first without a package and then with one that lacks the
    // script. Asking it for a picture afterwards must simply report failure.
    CTQLoginRes skin;
    EXPECT_FALSE(skin.OpenSkin(u"login.tqp", "Skin.luac"));
    WritePackage({{"Other.luac", "A = {}"}});
    EXPECT_FALSE(skin.OpenSkin(u"login.tqp", "Skin.luac"));
    CTQImage picture;
    EXPECT_FALSE(skin.LoadPicture("A", picture));
}

TEST_F(Skin, PicturesAndTheRegionFollowTheMagentaOutline) {
    WriteBackground(m_dir.Path() + "bg.bmp", 40, 30, 3, 0x336699);
    WritePackage({{"Skin.luac", "BG = { Rect = \"0,0,40,30\", TexFile = \"BG.BMP\" }\n"
                                "NOFILE = { Rect = \"0,0,10,10\", TexFile = \"none.bmp\" }\n"}});
    CTQLoginRes skin;
    ASSERT_TRUE(skin.OpenSkin(u"login.tqp", "Skin.luac"));
    CTQImage background, missing;
    ASSERT_TRUE(skin.LoadPicture("BG", background)); // the name is matched without case
    EXPECT_FALSE(background.Empty());
    EXPECT_TRUE(skin.LoadPicture("NOFILE", missing)); // the element exists: an empty picture
    EXPECT_TRUE(missing.Empty());

    Host host;
    // Larger than the picture, so the sizes checked below can only come from SizeToBackground().
    host.SetClientSize(100, 100);
    skin::SizeToBackground(host, background);
    EXPECT_EQ(host.ClientSize().cx, 40);
    EXPECT_EQ(host.ClientSize().cy, 30);
    // The second picture is empty and must neither add to the region nor remove anything from it.
    skin::CutRegion(host, {&background, &missing});
    std::vector<RECT> region = platform::GetWindowRegion(host.Window());
    ASSERT_EQ(region.size(), 24u); // rows 3..26, one run each
    EXPECT_EQ(region.front().left, 3);
    EXPECT_EQ(region.front().top, 3);
    // Right and bottom are exclusive: the run covers columns 3 to 36 and a single row.
    EXPECT_EQ(region.front().right, 37);
    EXPECT_EQ(region.front().bottom, 4);
    EXPECT_EQ(region.back().top, 26);

    // Drawn transparently, the magenta ring leaves what was there.
    platform::Canvas dc(40, 30, 0x000000);
    // The canvas starts black, so a black corner afterwards shows that the magenta pixel was
    // skipped, while the middle has the picture's own colour.
    background.DrawTransparent(dc);
    EXPECT_EQ(dc.Pixel(0, 0), 0x000000u);
    EXPECT_EQ(dc.Pixel(20, 15), 0x336699u);
}

// ---------------------------------------------------------------------------
// The owner-drawn push button

class PushButtonTest : public Skin {
protected:
    // The base goes first, since the host's window needs windowing to be initialised. The button
    // is 80 by 24 pixels, the size of one picture in the strips.
    void SetUp() override {
        Skin::SetUp();
        m_host = std::make_unique<Host>();
        m_host->SetClientSize(200, 100);
        m_button = m_host->Add(std::make_unique<CTQPushButton>(1050));
        m_button->Move(RECT{10, 10, 90, 34});
    }
    // Handles messages for the whole time given and does not stop early, because the hover depends
    // on time passing.
    void Pump(int ms) {
        int64_t end = static_cast<int64_t>(platform::TickCount()) + ms;
        while (static_cast<int64_t>(platform::TickCount()) < end) {
            platform::MSG msg;
            while (platform::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
                platform::TranslateMessage(&msg);
                platform::DispatchMessage(&msg);
            }
            platform::SleepMs(2);
        }
    }
    // Rests the pointer on the button long enough for its hover.
    void Hover() {
        // (20,20) lies inside the button, which covers 10 to 89 across and 10 to 33 down.
        platform::InjectMouseMove(m_host->Window(), 20, 20);
        Pump(120);
    }
    // One half of a click, either press or release, so a test can move the pointer in between.
    void Press(int x, int y, bool down) {
        platform::InjectMouseButton(m_host->Window(), 0, down, x, y);
        Pump(20);
    }
    // Puts plain pictures side by side, each 80 by 24 and in one colour: picture 1 covers columns
    // 80 to 159. A single pixel then tells which picture was drawn.
    platform::Canvas Strip(std::vector<uint32_t> colours) {
        platform::Canvas strip(80 * static_cast<int>(colours.size()), 24);
        for (size_t i = 0; i < colours.size(); ++i)
            strip.Fill(RECT{static_cast<int>(i) * 80, 0, static_cast<int>(i + 1) * 80, 24}, colours[i]);
        return strip;
    }

    std::unique_ptr<Host> m_host;
    // Owned by m_host; valid only while the host exists.
    CTQPushButton* m_button = nullptr;
    std::vector<int>& commands() { return m_host->commands; }
};

TEST_F(PushButtonTest, PictureChoiceByState) {
    struct Case {
        int hoverIndex, pushedIndex, disabledIndex;
        bool hover, pushed, enabled;
        int picture;
        bool blended;
    } cases[] = {
        {1, 2, 3, false, false, true, 0, false},
        {1, 2, 3, true, false, true, 1, false},
        {1, 2, 3, true, true, true, 2, false},  // pushed wins over hover
        {1, 0, 3, false, true, true, 0, false}, // pushed index 0: the normal picture
        {0, 2, 3, true, false, true, 0, false}, // hover index 0: the normal picture
        {1, 2, 3, false, false, false, 3, false},
        {1, 2, -1, false, true, false, 2, true}, // no disabled picture: blended at 50 %
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.hoverIndex << c.pushedIndex << c.disabledIndex << c.hover << c.pushed << c.enabled);
        // Picture width 80 and normal picture 0, followed by the indexes for hover, pushed and
        // disabled.
        ASSERT_TRUE(m_button->SetPictures(Strip({0x0000FF, 0x00FF00, 0xFF0000, 0x808080}), 80, 0,
                                          c.hoverIndex, c.pushedIndex, c.disabledIndex));
        m_button->Enable(true);
        m_button->SetPushed(c.pushed);
        // Hover cannot be set directly, so the pointer is moved onto the button or, for the other
        // cases, to (150,80) outside it. This also clears a hover left by the previous case.
        if (c.hover)
            Hover();
        else {
            platform::InjectMouseMove(m_host->Window(), 150, 80);
            Pump(30);
        }
        EXPECT_EQ(m_button->IsHover(), c.hover);
        // Done only after the hover has settled, so the pointer is always handled by an enabled
        // button.
        m_button->Enable(c.enabled);
        if (c.enabled) {
            // Starts with the opposite of the expected value, so the check fails if the call does
            // not write it.
            bool blended = true;
            EXPECT_EQ(m_button->CurrentPicture(&blended), c.picture);
            EXPECT_EQ(blended, c.blended);
        } else {
            bool blended = false;
            EXPECT_EQ(m_button->CurrentPicture(&blended), c.picture);
            EXPECT_EQ(blended, c.blended);
        }
        m_host->Redraw();
        uint32_t colours[] = {0x0000FF, 0x00FF00, 0xFF0000, 0x808080};
        // (50,20) is well inside the button, and as each picture has one colour the exact spot
        // does not matter. For a blended picture the test asks only that the pure colour is gone.
        uint32_t seen = m_host->Surface().Pixel(50, 20);
        if (c.blended)
            EXPECT_NE(seen, colours[c.picture]);
        else
            EXPECT_EQ(seen, colours[c.picture]);
    }
}

TEST_F(PushButtonTest, APressTogglesOnlyWhileHoveringAndReleaseAnywhereSendsTheCommand) {
    // Without the hover notification the press does not change the state.
    platform::InjectMouseMove(m_host->Window(), 20, 20);
    // Press() pumps just 20 ms, too short for the hover to be noticed. The release still sends the
    // command: sending does not depend on the state having changed.
    Press(20, 20, true);
    Press(20, 20, false);
    EXPECT_FALSE(m_button->IsPushed());
    EXPECT_EQ(commands(), std::vector<int>{1050});

    Hover();
    Press(20, 20, true);
    EXPECT_TRUE(m_button->IsPushed());
    // The capture keeps the pointer messages going to the button, so the release far outside still
    // counts as its own.
    platform::InjectMouseMove(m_host->Window(), 180, 90); // away while holding the capture
    Press(180, 90, false);
    EXPECT_EQ(commands(), (std::vector<int>{1050, 1050}));

    // The pointer had left the button, so the hover has to be gained again before a press can
    // toggle it.
    Hover();
    Press(20, 20, true); // a second press on the selected button unselects it
    Press(20, 20, false);
    EXPECT_FALSE(m_button->IsPushed());

    // Starts from the unselected state and clicks twice: with toggling the second click would
    // unselect the button again.
    m_button->SetToggle(false);
    Hover();
    Press(20, 20, true);
    Press(20, 20, false);
    Hover();
    Press(20, 20, true);
    Press(20, 20, false);
    EXPECT_TRUE(m_button->IsPushed()); // without toggling, presses only set it
    // A release with no press on the button sends nothing.
    commands().clear();
    Press(150, 80, false);
    EXPECT_TRUE(commands().empty());
}

TEST_F(PushButtonTest, DrawnModeColours) {
    // Repeats one value in all three colour bytes, so 150 gives 0x969696.
    auto grey = [](int v) { return static_cast<uint32_t>((v << 16) | (v << 8) | v); };
    // No pictures were set, so the button paints itself. Its corner is at (10,10), which makes the
    // coordinates below 0, 1 and 2 pixels inside it.
    m_host->Redraw();
    const platform::Canvas& s = m_host->Surface();
    EXPECT_EQ(s.Pixel(10, 10), grey(150)); // border
    EXPECT_EQ(s.Pixel(11, 11), 0xFFFFFFu); // white inner frame
    EXPECT_EQ(s.Pixel(12, 12), grey(230)); // upper gradient, first row
    EXPECT_EQ(s.Pixel(12, 31), grey(190)); // lower gradient, last row
    m_button->SetPushed(true);
    // The canvas is held by reference, so the same name shows the new drawing after this call.
    m_host->Redraw();
    EXPECT_EQ(s.Pixel(10, 10), grey(105)); // 150 * 0.7
    EXPECT_EQ(s.Pixel(11, 11), grey(161)); // no white frame: 230 * 0.7
}

// ---------------------------------------------------------------------------
// The message box and the options dialog

// Answers the dialog with `answer` as soon as it has started.
template <class Base> class Answered : public Base {
public:
    // The answer comes first; the remaining arguments go unchanged to the constructor of the
    // dialog.
    template <class... Args>
    explicit Answered(int answer, Args&&... args) : Base(std::forward<Args>(args)...), m_answer(answer) {}
    // Ids of check boxes to flip at the start, whatever state the options gave them.
    std::vector<int> checkAtStart;

protected:
    // The base runs first because it creates the boxes and sets them from the options; a flip
    // before that would be lost.
    bool OnInitDialog() override {
        bool ok = Base::OnInitDialog();
        // Ids that belong to no check box are skipped, as the cast then gives null.
        for (int id : checkAtStart)
            if (auto* box = dynamic_cast<CheckBox*>(this->Item(id)); box != nullptr)
                box->SetCheck(!box->IsChecked());
        // Posted and not sent, so the command is handled by the modal loop after initialisation,
        // like a user's click. The boxes are already flipped by then.
        platform::PostMessage(this->Window(), WM_COMMAND, static_cast<WPARAM>(m_answer), 0);
        return ok;
    }

private:
    int m_answer;
};

TEST_F(Skin, MessageBoxShowsTheMessageAndEndsWithItsButton) {
    WriteBackground(m_dir.Path() + "box.bmp", 200, 100, 2, 0x204060);
    WritePackage({{"msgRes.luac", "BOX_BK_IMG = { Rect = \"0,0,200,100\", TexFile = \"box.bmp\" }\n"}});
    // Each of the three commands has to end the modal loop and come back as the result of
    // DoModal().
    for (int answer : {CTQBoxDlg::kOk, CTQBoxDlg::kCancel, CTQBoxDlg::kClose}) {
        Answered<CTQBoxDlg> box(answer, u"提示", u"用户密码错误！");
        EXPECT_EQ(box.DoModal(nullptr), answer);
    }
    // Its layout: the message in 1011, 1012 moved to (3, 1), the size of the picture.
    class Probe : public CTQBoxDlg {
    public:
        Probe() : CTQBoxDlg(u"提示", u"此账号不存在！") {}
        // Looks at the layout once the base has built it, and ends the dialog before any input is
        // needed. The values are copied into members so they can be checked after DoModal() has
        // returned.
        bool OnInitDialog() override {
            bool ok = CTQBoxDlg::OnInitDialog();
            message = Item(kMessage)->Text();
            icon = Item(kIcon)->Rect();
            size = ClientSize();
            EndDialog(kOk);
            return ok;
        }
        std::u16string message;
        RECT icon{};
        SIZE size{};
    } probe;
    EXPECT_EQ(probe.DoModal(nullptr), CTQBoxDlg::kOk);
    EXPECT_EQ(probe.message, u"此账号不存在！");
    EXPECT_EQ(probe.icon.left, 3);
    EXPECT_EQ(probe.icon.top, 1);
    EXPECT_EQ(probe.size.cx, 200);
    EXPECT_EQ(probe.size.cy, 100);
}

TEST_F(Skin, OptionsDialogWorksOnACopyOfTheOptions) {
    // A mix of set and cleared options, so a box tied to the wrong option would show up in the
    // values below.
    OptionBlock start;
    start.bBkSound = 1;
    start.bGBkSound = 0;
    start.bGameSound = 1;
    start.bAni = 0;
    {
        // OK: the boxes, as the user left them, go into the copy.
        Answered<COpationDlg> dialog(COpationDlg::kOk, start);
        // Flips two of the four: bBkSound goes from 1 to 0 and bAni from 0 to 1, while the other
        // two must come back unchanged.
        dialog.checkAtStart = {COpationDlg::kHallBackgroundMusic, COpationDlg::kGameAnimation};
        EXPECT_EQ(dialog.DoModal(nullptr), COpationDlg::kOk);
        EXPECT_EQ(dialog.Options().bBkSound, 0);
        EXPECT_EQ(dialog.Options().bGBkSound, 0);
        EXPECT_EQ(dialog.Options().bGameSound, 1);
        EXPECT_EQ(dialog.Options().bAni, 1);
    }
    {
        Answered<COpationDlg> dialog(COpationDlg::kCancel, start);
        // The box is flipped to off before Cancel, so the option staying 1 shows that box states
        // are taken over only on OK.
        dialog.checkAtStart = {COpationDlg::kGameSound};
        EXPECT_EQ(dialog.DoModal(nullptr), COpationDlg::kCancel);
        EXPECT_EQ(dialog.Options().bGameSound, 1);
    }
}

} // namespace
