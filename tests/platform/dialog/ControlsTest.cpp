// The controls inside a shown dialog, driven through synthetic input and read
// back from the composed frame.

#include "DialogTestSupport.h"

using namespace platform;
using namespace platform::dialog;
using dialogtest::DialogFixture;
using dialogtest::FakeFont;
using dialogtest::Pump;

namespace {

constexpr uint32_t kGrey = 0xF0F0F0;
const uint32_t kStrip[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00}; // pictures 0..3

// Four 10 x 10 pictures side by side, each with a top-left pixel of the key colour (magenta).
Canvas Strip() {
    Canvas c(40, 10, 0);
    for (int i = 0; i < 4; ++i) {
        c.Fill(RECT{i * 10, 0, i * 10 + 10, 10}, kStrip[i]);
        c.SetPixel(i * 10, 0, platform::kKeyColour);
    }
    return c;
}

} // namespace

// ---- BitmapButton ------------------------------------------------------------------

TEST_F(DialogFixture, BitmapButtonShowsThePictureOfEachState) {
    enum class State { Normal, Hover, Pushed, Disabled };
    struct Case {
        const char* name;
        int normal, pushed, hover, disabled;
        State state;
        uint32_t colour;
    };
    const uint32_t halfRed = 0xF87878; // 50 % of red over the grey background
    const Case cases[] = {
        {"normal", 0, 1, 2, 3, State::Normal, kStrip[0]},
        {"hover", 0, 1, 2, 3, State::Hover, kStrip[2]},
        {"pushed", 0, 1, 2, 3, State::Pushed, kStrip[1]},
        {"disabled", 0, 1, 2, 3, State::Disabled, kStrip[3]},
        {"hover default", 0, -1, -1, -1, State::Hover, kStrip[0]},
        {"pushed default", 0, -1, -1, -1, State::Pushed, kStrip[0]},
        {"disabled default", 0, -1, -1, -1, State::Disabled, halfRed},
        {"other normal", 3, -1, -1, -1, State::Normal, kStrip[3]},
    };
    for (const Case& k : cases) {
        SetUp();
        auto* b = dialog->Add(std::make_unique<BitmapButton>(1000));
        b->Move(RECT{20, 20, 20, 20});
        b->SetSizeToImage(true);
        ASSERT_TRUE(b->SetImageList(Strip(), 10));
        EXPECT_EQ(b->Rect().right, 30) << "sized to one picture";
        b->SetImages(k.normal, k.pushed, k.hover, k.disabled);
        HWND h = Open();
        InjectMouseMove(h, 5, 5);
        Pump();
        switch (k.state) {
        case State::Normal:
            break;
        case State::Hover:
            InjectMouseMove(h, 25, 25);
            Pump();
            break;
        case State::Pushed:
            InjectMouseMove(h, 25, 25);
            InjectMouseButton(h, 0, true, 25, 25);
            Pump();
            break;
        case State::Disabled:
            b->Enable(false);
            break;
        }
        EXPECT_EQ(PixelAt(25, 25), k.colour) << k.name;
        EXPECT_EQ(PixelAt(20, 20), kGrey) << k.name << ": the key pixel is left out";
        InjectMouseButton(h, 0, false, 25, 25);
        Pump();
        TearDown();
    }
}

TEST_F(DialogFixture, BitmapButtonCommandsOnlyWhenReleasedInside) {
    auto* b = dialog->Add(std::make_unique<BitmapButton>(1000));
    b->Move(RECT{20, 20, 40, 40});
    b->SetImageList(Strip(), 10);
    HWND h = Open();
    Click(25, 25);
    EXPECT_EQ(dialog->commands, (std::vector<std::pair<int, int>>{{1000, BN_CLICKED}}));

    dialog->commands.clear();
    InjectMouseButton(h, 0, true, 25, 25);
    Pump();
    EXPECT_TRUE(b->IsPushed());
    InjectMouseMove(h, 100, 80); // held: the button follows the pointer out
    Pump();
    EXPECT_FALSE(b->IsPushed());
    InjectMouseButton(h, 0, false, 100, 80);
    Pump();
    EXPECT_TRUE(dialog->commands.empty());
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(DialogFixture, BitmapButtonHoverEndsWhenThePointerLeaves) {
    auto* b = dialog->Add(std::make_unique<BitmapButton>(1000));
    b->Move(RECT{20, 20, 30, 30});
    b->SetImageList(Strip(), 10);
    b->SetImages(0, 1, 2);
    HWND h = Open();
    InjectMouseMove(h, 25, 25);
    Pump();
    EXPECT_TRUE(b->IsHover());
    InjectMouseMove(h, 80, 80);
    Pump();
    EXPECT_FALSE(b->IsHover());
    EXPECT_EQ(PixelAt(25, 25), kStrip[0]);
    InjectMouseMove(h, 25, 25);
    Pump();
    EXPECT_EQ(PixelAt(25, 25), kStrip[2]); // hover again after a new arming
}

// ---- CheckBox and StaticText -----------------------------------------------------------

TEST_F(DialogFixture, BitmapButtonWithoutPicturesIsAPlainButtonWithItsText) {
    auto* button = dialog->Add(std::make_unique<BitmapButton>(1));
    button->Move(RECT{10, 10, 70, 30});
    button->SetText(u"A"); // a centred 6-pixel cell: the ink at x = 10 + 27
    Open();
    EXPECT_EQ(PixelAt(10, 10), 0xADADADu); // its frame
    EXPECT_EQ(PixelAt(20, 12), 0xE1E1E1u); // its face
    EXPECT_EQ(PixelAt(37, 20), 0x000000u); // its text
    Click(40, 20);
    ASSERT_EQ(dialog->commands.size(), 1u); // and it still clicks
}

TEST_F(DialogFixture, CheckBoxTogglesOnClickAndAnswersButtonMessages) {
    auto* box = dialog->Add(std::make_unique<CheckBox>(1004));
    box->Move(RECT{10, 10, 100, 25});
    box->SetText(u"AB");
    Open();
    EXPECT_EQ(dialog->SendItemMessage(1004, BM_GETCHECK, 0, 0), static_cast<LRESULT>(BST_UNCHECKED));
    Click(15, 17);
    EXPECT_EQ(dialog->SendItemMessage(1004, BM_GETCHECK, 0, 0), static_cast<LRESULT>(BST_CHECKED));
    EXPECT_EQ(dialog->commands, (std::vector<std::pair<int, int>>{{1004, BN_CLICKED}}));
    Click(15, 17);
    EXPECT_FALSE(box->IsChecked());
    dialog->SendItemMessage(1004, BM_SETCHECK, BST_CHECKED, 0);
    EXPECT_TRUE(box->IsChecked());
    EXPECT_EQ(dialog->commands.size(), 2u); // setting by message sends nothing
    // The box's text takes the control's colour on the transparent background.
    box->SetTextColour(0xFFFFFF);
    dialog->Redraw();
    bool white = false;
    for (int x = 27; x < 40; ++x)
        for (int y = 10; y < 25; ++y)
            white |= dialog->Surface().Pixel(x, y) == 0xFFFFFFu;
    EXPECT_TRUE(white);
    EXPECT_EQ(PixelAt(90, 11), kGrey);
}

TEST_F(DialogFixture, StaticTextDrawsInItsColourOnly) {
    auto* text = dialog->Add(std::make_unique<StaticText>(1011, DT_CENTER | DT_VCENTER | DT_SINGLELINE));
    text->Move(RECT{0, 0, 60, 20});
    text->SetText(u"A"); // inks the first column of its 6-pixel cell
    text->SetTextColour(0x00FF00);
    Open();
    EXPECT_EQ(PixelAt(27, 5), 0x00FF00u);
    EXPECT_EQ(PixelAt(28, 5), kGrey);
    EXPECT_EQ(PixelAt(26, 5), kGrey);
}

// ---- Edit ----------------------------------------------------------------------------

class EditTest : public DialogFixture {
protected:
    void SetUp() override {
        DialogFixture::SetUp();
        edit = dialog->Add(std::make_unique<Edit>(1001));
        edit->Move(RECT{10, 10, 110, 30});
        edit->SetCaretBlink(false);
        other = dialog->Add(std::make_unique<Edit>(1002));
        other->Move(RECT{10, 40, 110, 60});
        Open();
        ASSERT_EQ(dialog->Focus(), edit);
        SetClipboardText(u"");
    }
    void Type(WStringView text) {
        InjectText(dialog->Window(), text);
        Pump();
    }
    Edit* edit = nullptr;
    Edit* other = nullptr;
};

TEST_F(EditTest, TypingEditingKeysAndChangeNotifications) {
    Type(u"hello");
    EXPECT_EQ(edit->Text(), u"hello");
    Key(VK_LEFT);
    Key(VK_LEFT);
    Key(VK_BACK);
    EXPECT_EQ(edit->Text(), u"helo");
    Key(VK_HOME);
    Key(VK_DELETE);
    EXPECT_EQ(edit->Text(), u"elo");
    Key(VK_END);
    Type(u"中😀");
    EXPECT_EQ(edit->Text(), u"elo中😀");
    Key(VK_BACK); // a surrogate pair goes as one character
    EXPECT_EQ(edit->Text(), u"elo中");
    int changes = 0;
    for (auto& c : dialog->commands)
        changes += c == std::pair<int, int>{1001, static_cast<int>(EN_CHANGE)};
    EXPECT_EQ(changes, 10); // five letters, three erasures, two characters
}

TEST_F(EditTest, LimitCutsTypedAndPastedText) {
    dialog->SendItemMessage(1001, EM_LIMITTEXT, 5, 0);
    Type(u"abcdefg");
    EXPECT_EQ(edit->Text(), u"abcde");
    SetClipboardText(u"XYZ");
    Key(VK_HOME);
    Key(VK_RIGHT, /*shift=*/true); // "a" selected: one unit of room
    Key('V', false, /*ctrl=*/true);
    EXPECT_EQ(edit->Text(), u"Xbcde");
    // A surrogate pair that does not fit whole stays out.
    Key(VK_BACK);
    Key(VK_END);
    Type(u"😀");
    EXPECT_EQ(edit->Text(), u"bcde");
}

TEST_F(EditTest, SelectionCopyPasteAndUndo) {
    Type(u"one two");
    Key(VK_HOME);
    for (int i = 0; i < 3; ++i)
        Key(VK_RIGHT, /*shift=*/true);
    int start = 0, end = 0;
    edit->GetSel(start, end);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 3);
    Key('C', false, true);
    EXPECT_EQ(GetClipboardText(), u"one");
    Key(VK_END);
    Key('V', false, true);
    EXPECT_EQ(edit->Text(), u"one twoone");
    Key('Z', false, true);
    EXPECT_EQ(edit->Text(), u"one two");
    dialog->SendItemMessage(1001, EM_UNDO, 0, 0); // undoing the undo
    EXPECT_EQ(edit->Text(), u"one twoone");
    Key('A', false, true);
    Key('X', false, true);
    EXPECT_EQ(edit->Text(), u"");
    EXPECT_EQ(GetClipboardText(), u"one twoone");
    // Selecting with the mouse: from the start of the text to the third character.
    edit->SetText(u"abcdef");
    HWND h = dialog->Window();
    InjectMouseButton(h, 0, true, 10 + 3, 20);
    Pump();
    InjectMouseMove(h, 10 + 3 + 3 * FakeFont::kAdvance, 20);
    InjectMouseButton(h, 0, false, 10 + 3 + 3 * FakeFont::kAdvance, 20);
    Pump();
    edit->GetSel(start, end);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 3);
}

TEST_F(EditTest, CtrlArrowsJumpByWords) {
    // Caret positions reached from the end of the text by Ctrl+Left, then from
    // the start by Ctrl+Right; a masked text jumps straight to its ends.
    struct Case {
        const char16_t* text;
        char16_t mask;
        std::vector<int> left, right;
    };
    const Case cases[] = {
        {u"one two  three", 0, {9, 4, 0, 0}, {4, 9, 14, 14}},
        {u"  lead trail  ", 0, {7, 2, 0}, {2, 7, 14}},
        {u"中文 😀x", 0, {3, 0}, {3, 6}},
        {u"pass word", u'*', {0}, {9}},
    };
    int index = 0;
    for (const Case& c : cases) {
        ++index;
        edit->SetPasswordChar(c.mask);
        edit->SetText(c.text);
        Key(VK_END);
        for (int want : c.left) {
            Key(VK_LEFT, false, /*ctrl=*/true);
            int start = -1, end = -1;
            edit->GetSel(start, end);
            EXPECT_EQ(end, want) << "case " << index << ", left";
            EXPECT_EQ(start, end);
        }
        for (int want : c.right) {
            Key(VK_RIGHT, false, /*ctrl=*/true);
            int start = -1, end = -1;
            edit->GetSel(start, end);
            EXPECT_EQ(end, want) << "case " << index << ", right";
        }
    }
    // With Shift the jump extends the selection from where it started.
    edit->SetPasswordChar(0);
    edit->SetText(u"one two");
    Key(VK_HOME);
    Key(VK_RIGHT, /*shift=*/true, /*ctrl=*/true);
    int start = -1, end = -1;
    edit->GetSel(start, end);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 4);
}

// The focused box keeps the dialog's caret at its own, where the input method
// shows its candidate window: at the text's end after typing, at the start
// after Home, in the other box when the focus moves there.
TEST_F(EditTest, TheInputMethodsPlaceFollowsTheCaret) {
    auto place = [&] {
        RECT r{};
        EXPECT_TRUE(GetTextInputRect(dialog->Window(), &r));
        return r;
    };
    RECT start = place();
    EXPECT_GE(start.left, 10);
    EXPECT_LT(start.left, 16);
    EXPECT_GE(start.top, 10);
    EXPECT_LE(start.bottom, 30);
    EXPECT_GT(start.bottom - start.top, 6); // a line high
    Type(u"中文");
    RECT typed = place();
    EXPECT_GT(typed.left, start.left + 10); // two wide characters on
    EXPECT_EQ(typed.top, start.top);
    Key(VK_HOME);
    EXPECT_EQ(place().left, start.left);
    dialog->SetFocusTo(other);
    Pump();
    RECT second = place();
    EXPECT_EQ(second.left, start.left);
    EXPECT_EQ(second.top, start.top + 30);
}

// The context menu: right click, then a click on one of its rows (undo, cut,
// copy, paste, delete, select all).
class EditMenuTest : public EditTest {
protected:
    enum Row { Undo, Cut, Copy, Paste, Delete, SelectAll };
    HWND RightClick(Edit* box, int x, int y) {
        HWND h = dialog->Window();
        InjectMouseMove(h, x, y);
        InjectMouseButton(h, 1, true, x, y);
        Pump();
        InjectMouseButton(h, 1, false, x, y);
        Pump();
        return box->MenuWindow();
    }
    void Choose(Edit* box, Row row) {
        HWND menu = box->MenuWindow();
        ASSERT_NE(menu, nullptr);
        RECT r{};
        GetWindowRect(menu, &r);
        int rowHeight = (r.bottom - r.top - 2) / 6;
        int y = 1 + row * rowHeight + rowHeight / 2;
        InjectMouseMove(menu, 10, y);
        InjectMouseButton(menu, 0, true, 10, y);
        InjectMouseButton(menu, 0, false, 10, y);
        Pump();
    }
};

TEST_F(EditMenuTest, RowsActOnTheSelectionAndTheClipboard) {
    Type(u"one two");
    HWND menu = RightClick(edit, 30, 20);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(GetCapture(), menu);
    RECT r{}, d{};
    GetWindowRect(menu, &r);
    GetWindowRect(dialog->Window(), &d);
    EXPECT_EQ(r.left, d.left + 30) << "the menu opens at the pointer";
    EXPECT_EQ(r.top, d.top + 20);
    Choose(edit, SelectAll);
    EXPECT_EQ(edit->MenuWindow(), nullptr);
    EXPECT_FALSE(IsWindow(menu));
    int start = -1, end = -1;
    edit->GetSel(start, end);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 7);
    RightClick(edit, 30, 20);
    Choose(edit, Copy);
    EXPECT_EQ(GetClipboardText(), u"one two");
    RightClick(edit, 30, 20);
    Choose(edit, Delete);
    EXPECT_EQ(edit->Text(), u"");
    RightClick(edit, 30, 20);
    Choose(edit, Undo);
    EXPECT_EQ(edit->Text(), u"one two");

    // The other box: the right click gives it the focus; an empty box has
    // nothing to select, and a row that cannot act leaves the menu open.
    other->SetText(u"");
    RightClick(other, 30, 50);
    EXPECT_EQ(dialog->Focus(), other);
    Choose(other, SelectAll);
    EXPECT_NE(other->MenuWindow(), nullptr) << "a disabled row picks nothing";
    Choose(other, Paste);
    EXPECT_EQ(other->MenuWindow(), nullptr);
    EXPECT_EQ(other->Text(), u"one two");
    // A press outside closes the menu and changes nothing.
    RightClick(other, 30, 50);
    ASSERT_NE(other->MenuWindow(), nullptr);
    HWND h = dialog->Window();
    InjectMouseButton(h, 0, true, 190, 90);
    InjectMouseButton(h, 0, false, 190, 90);
    Pump();
    EXPECT_EQ(other->MenuWindow(), nullptr);
    EXPECT_EQ(other->Text(), u"one two");
}

TEST_F(EditMenuTest, KeysWhileOpenGoToTheMenu) {
    Type(u"abc");
    Key(VK_APPS);
    ASSERT_NE(edit->MenuWindow(), nullptr);
    Key('A'); // the letter of "select all", whose character is not typed
    Type(u"a");
    EXPECT_EQ(edit->MenuWindow(), nullptr);
    EXPECT_EQ(edit->Text(), u"abc");
    int start = -1, end = -1;
    edit->GetSel(start, end);
    EXPECT_EQ(end - start, 3);
    // Arrows move over the rows that can act, Enter runs the hot one: with all
    // of the typed text selected and an empty clipboard those are undo, cut,
    // copy and delete.
    Key(VK_APPS);
    for (int i = 0; i < 3; ++i)
        Key(VK_DOWN);
    Key(VK_RETURN);
    EXPECT_EQ(GetClipboardText(), u"abc");
    EXPECT_EQ(edit->Text(), u"abc");
    // Escape closes the menu only: the dialog is not cancelled, and typing
    // goes to the box again.
    Key(VK_APPS);
    Key(VK_ESCAPE);
    EXPECT_EQ(edit->MenuWindow(), nullptr);
    for (auto& c : dialog->commands)
        EXPECT_NE(c.first, IDCANCEL);
    Key(VK_END);
    Type(u"d");
    EXPECT_EQ(edit->Text(), u"abcd");
}

TEST_F(EditMenuTest, PasswordsAreNeitherCutNorCopied) {
    edit->SetPasswordChar(u'*');
    Type(u"secret");
    SetClipboardText(u"before");
    Key('A', false, true);
    for (Row row : {Cut, Copy}) {
        RightClick(edit, 30, 20);
        Choose(edit, row);
        EXPECT_NE(edit->MenuWindow(), nullptr) << row;
        Key(VK_ESCAPE);
    }
    EXPECT_EQ(GetClipboardText(), u"before");
    EXPECT_EQ(edit->Text(), u"secret");
}

TEST_F(EditTest, PasswordIsNeverDrawnNorCopied) {
    // The same box drawn with the mask typed as text is what the password box shows.
    other->SetText(u"****");
    edit->SetPasswordChar(u'*');
    Type(u"abcd");
    dialog->SetFocusTo(nullptr); // no caret in either box
    dialog->Redraw();
    const Canvas& s = dialog->Surface();
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 100; ++x)
            ASSERT_EQ(s.Pixel(10 + x, 10 + y), s.Pixel(10 + x, 40 + y)) << x << "," << y;
    edit->SetFocus();
    SetClipboardText(u"before");
    Key('A', false, true);
    Key('C', false, true);
    EXPECT_EQ(GetClipboardText(), u"before");
    Key('X', false, true);
    EXPECT_EQ(edit->Text(), u"abcd");
    EXPECT_EQ(GetClipboardText(), u"before");
    dialog->SendItemMessage(1001, WM_COPY, 0, 0);
    EXPECT_EQ(GetClipboardText(), u"before");
}

TEST_F(EditTest, MessageFilterSwallowsChosenMessagesAndTheirKeys) {
    const UINT refused[] = {EM_UNDO, WM_CUT, WM_COPY, WM_PASTE, WM_CLEAR, WM_RBUTTONDOWN};
    std::vector<UINT> swallowed;
    edit->SetMessageFilter([&](UINT m, WPARAM, LPARAM) {
        bool refuse = std::find(std::begin(refused), std::end(refused), m) != std::end(refused);
        if (refuse)
            swallowed.push_back(m);
        return refuse;
    });
    Type(u"abc");
    SetClipboardText(u"zz");
    Key('V', false, true);
    dialog->SendItemMessage(1001, WM_PASTE, 0, 0);
    EXPECT_EQ(edit->Text(), u"abc");
    Key('Z', false, true);
    dialog->SendItemMessage(1001, EM_UNDO, 0, 0);
    EXPECT_EQ(edit->Text(), u"abc");
    Key('A', false, true);
    dialog->SendItemMessage(1001, WM_CLEAR, 0, 0);
    EXPECT_EQ(edit->Text(), u"abc");
    InjectMouseButton(dialog->Window(), 1, true, 20, 20);
    Pump();
    EXPECT_EQ(swallowed, (std::vector<UINT>{WM_PASTE, WM_PASTE, EM_UNDO, EM_UNDO, WM_CLEAR, WM_RBUTTONDOWN}));
}

TEST_F(EditTest, LongTextScrollsToKeepTheCaretInView) {
    Type(u"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"); // 34 x 6 pixels in a 100-pixel box
    EXPECT_GT(edit->ScrollOffset(), 0);
    Key(VK_HOME);
    EXPECT_EQ(edit->ScrollOffset(), 0);
    // The caret is drawn inside the box.
    Key(VK_END);
    dialog->Redraw();
    bool caret = false;
    for (int px = 100; px < 109; ++px)
        caret |= dialog->Surface().Pixel(px, 20) == 0x000000u;
    EXPECT_TRUE(caret);
}

// ---- ComboBox ----------------------------------------------------------------------------

class ComboTest : public DialogFixture {
protected:
    void SetUp() override {
        DialogFixture::SetUp();
        combo = dialog->Add(std::make_unique<ComboBox>(1001));
        combo->Move(RECT{10, 10, 110, 30});
        for (const char16_t* s : {u"alpha", u"Beta", u"beth", u"gamma"})
            combo->AddString(s);
        Open();
    }
    int Count(UINT code) const {
        int n = 0;
        for (auto& c : dialog->commands)
            n += c == std::pair<int, int>{1001, static_cast<int>(code)};
        return n;
    }
    ComboBox* combo = nullptr;
};

TEST_F(ComboTest, ItemsAndPrefixSearch) {
    EXPECT_EQ(dialog->SendItemMessage(1001, CB_GETCOUNT, 0, 0), 4);
    EXPECT_EQ(combo->InsertString(1, u"ab"), 1);
    EXPECT_EQ(combo->InsertString(9, u"x"), CB_ERR);
    EXPECT_EQ(combo->GetLBText(1), u"ab");
    struct Case {
        int start;
        const char16_t* prefix;
        int found;
    };
    const Case cases[] = {
        {-1, u"BE", 2},
        {2, u"be", 3},
        {3, u"be", 2}, // from after `start`, wrapping
        {-1, u"a", 0},
        {0, u"a", 1},
        {-1, u"z", static_cast<int>(CB_ERR)},
        {-1, u"gammas", static_cast<int>(CB_ERR)},
    };
    for (const Case& k : cases)
        EXPECT_EQ(combo->FindString(k.start, k.prefix), k.found)
            << k.start << " " << static_cast<int>(k.prefix[0]);
    EXPECT_EQ(dialog->SendItemMessage(1001, CB_FINDSTRING, static_cast<WPARAM>(-1),
                                      reinterpret_cast<LPARAM>(u"GAM")),
              4);
    combo->SetCurSel(3);
    EXPECT_EQ(combo->DeleteString(1), 4);
    EXPECT_EQ(combo->GetCurSel(), 2); // follows its item
    EXPECT_EQ(combo->DeleteString(2), 3);
    EXPECT_EQ(combo->GetCurSel(), -1);
    char16_t buffer[16] = {};
    EXPECT_EQ(dialog->SendItemMessage(1001, CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(buffer)), 4);
    EXPECT_EQ(WString(buffer), u"Beta");
    combo->ResetContent();
    EXPECT_EQ(combo->GetCount(), 0);
    EXPECT_EQ(combo->Text(), u"");
}

TEST_F(ComboTest, SelectingPutsTheTextAndTypingClearsTheSelection) {
    EXPECT_EQ(dialog->SendItemMessage(1001, CB_SETCURSEL, 2, 0), 2);
    EXPECT_EQ(combo->Text(), u"beth");
    EXPECT_EQ(Count(CBN_SELCHANGE), 0); // set by the program: no notification
    combo->SetFocus();
    Key(VK_END);
    InjectText(dialog->Window(), u"x");
    Pump();
    EXPECT_EQ(combo->Text(), u"bethx");
    EXPECT_EQ(combo->GetCurSel(), -1);
    EXPECT_EQ(Count(CBN_EDITCHANGE), 1);
    // Arrows on the closed list step through the items.
    Key(VK_DOWN);
    EXPECT_EQ(combo->GetCurSel(), 0);
    EXPECT_EQ(combo->Text(), u"alpha");
    EXPECT_EQ(Count(CBN_SELCHANGE), 1);
}

TEST_F(ComboTest, TheFieldHasTheEditContextMenu) {
    combo->SetCurSel(1);
    SetClipboardText(u"");
    HWND h = dialog->Window();
    InjectMouseButton(h, 1, true, 30, 20);
    InjectMouseButton(h, 1, false, 30, 20);
    Pump();
    ASSERT_NE(combo->Field().MenuWindow(), nullptr);
    EXPECT_FALSE(combo->IsDroppedDown());
    Key(VK_DOWN); // the menu's first row that can act: cut
    Key(VK_DOWN); // copy
    Key(VK_RETURN);
    EXPECT_EQ(combo->Field().MenuWindow(), nullptr);
    EXPECT_EQ(GetClipboardText(), u"Beta");
    EXPECT_EQ(combo->GetCurSel(), 1) << "the keys went to the menu, not through the items";
}

TEST_F(ComboTest, ListOpensOnTheButtonAndPicksOnClick) {
    HWND h = dialog->Window();
    Click(105, 20); // the drop-down button
    ASSERT_TRUE(combo->IsDroppedDown());
    HWND list = combo->ListWindow();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(GetCapture(), list);
    RECT r{};
    GetWindowRect(list, &r);
    RECT d{};
    GetWindowRect(h, &d);
    EXPECT_EQ(r.left, d.left + 10);
    EXPECT_EQ(r.top, d.top + 30);
    // Third row: the list's items are the font's height plus 2 high.
    int rowY = 1 + 2 * combo->ItemHeight() + 2;
    InjectMouseMove(list, 20, rowY);
    Pump();
    EXPECT_EQ(combo->Highlighted(), 2);
    InjectMouseButton(list, 0, true, 20, rowY);
    InjectMouseButton(list, 0, false, 20, rowY);
    Pump();
    EXPECT_FALSE(combo->IsDroppedDown());
    EXPECT_EQ(combo->GetCurSel(), 2);
    EXPECT_EQ(combo->Text(), u"beth");
    EXPECT_EQ(Count(CBN_SELCHANGE), 1);
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_FALSE(IsWindow(list));
}

TEST_F(ComboTest, KeyboardOpensMovesPicksAndEscapeCloses) {
    combo->SetFocus();
    Key(VK_F1 + 3); // F4
    ASSERT_TRUE(combo->IsDroppedDown());
    Key(VK_DOWN);
    Key(VK_DOWN);
    EXPECT_EQ(combo->Highlighted(), 1);
    Key(VK_RETURN); // picks instead of the dialog's OK
    EXPECT_FALSE(combo->IsDroppedDown());
    EXPECT_EQ(combo->GetCurSel(), 1);
    EXPECT_EQ(combo->Text(), u"Beta");
    for (auto& c : dialog->commands)
        EXPECT_NE(c.first, IDOK);
    Key(VK_F1 + 3);
    Key(VK_DOWN);
    Key(VK_ESCAPE);
    EXPECT_FALSE(combo->IsDroppedDown());
    EXPECT_EQ(combo->GetCurSel(), 1);
    for (auto& c : dialog->commands)
        EXPECT_NE(c.first, IDCANCEL);
    // A press outside the open list closes it without a choice.
    Key(VK_F1 + 3);
    ASSERT_TRUE(combo->IsDroppedDown());
    InjectMouseButton(dialog->Window(), 0, true, 180, 90);
    Pump();
    InjectMouseButton(dialog->Window(), 0, false, 180, 90);
    Pump();
    EXPECT_FALSE(combo->IsDroppedDown());
    EXPECT_EQ(combo->GetCurSel(), 1);
}
