// The list box inside a shown dialog: layout of its scroll bars, the rows it
// draws, scrolling by messages, bars, wheel and keys, and how often it repaints.

#include <string>

#include "DialogTestSupport.h"
#include "platform/Text.h"

using namespace platform;
using namespace platform::dialog;
using dialogtest::DialogFixture;
using dialogtest::FakeFont;
using dialogtest::Pump;

namespace {

constexpr int kBar = ListBox::kScrollBarSize;
constexpr uint32_t kWhite = 0xFFFFFF;

bool Empty(const RECT& r) {
    return r.right <= r.left || r.bottom <= r.top;
}

// A list box that counts how often it is painted.
class CountingListBox : public ListBox {
public:
    using ListBox::ListBox;
    void Paint(Canvas& canvas) override {
        ++paints;
        ListBox::Paint(canvas);
    }
    int paints = 0;
};

WString Item(int i) {
    return platform::Utf8ToWide("item " + std::to_string(i));
}

// The dialog is 200 x 100; rows of the fake font are 10 pixels high, so the
// field holds 10 rows, or 8 above a horizontal bar.
class ListBoxTest : public DialogFixture {
protected:
    ListBox* MakeList(int items, int extent = 0, DWORD bars = WS_VSCROLL | WS_HSCROLL) {
        auto* list = dialog->Add(std::make_unique<CountingListBox>(10, bars));
        list->Move(RECT{0, 0, 200, 100});
        list->SetHorizontalExtent(extent);
        for (int i = 0; i < items; ++i)
            list->AddString(Item(i));
        return list;
    }
    void Press(int x, int y) {
        HWND h = dialog->Window();
        InjectMouseMove(h, x, y);
        InjectMouseButton(h, 0, true, x, y);
        Pump();
    }
    void Release(int x, int y) {
        InjectMouseButton(dialog->Window(), 0, false, x, y);
        Pump();
    }
    void Drag(int fromX, int fromY, int toX, int toY) {
        Press(fromX, fromY);
        InjectMouseMove(dialog->Window(), toX, toY);
        Pump();
        Release(toX, toY);
    }
    // Inked pixels of the row band [top, top + 10) of the text column.
    int InkInRow(int top) {
        dialog->Redraw();
        int ink = 0;
        for (int y = top; y < top + 10; ++y)
            for (int x = 0; x < 60; ++x)
                ink += dialog->Surface().Pixel(x, y) == 0x000000u ? 1 : 0;
        return ink;
    }
};

} // namespace

TEST_F(ListBoxTest, ScrollBarsShowWhenTheItemsNeedThem) {
    struct Case {
        const char* name;
        int items, extent;
        DWORD bars;
        bool vbar, hbar;
        int page;
    };
    const Case cases[] = {
        {"few items", 5, 0, WS_VSCROLL | WS_HSCROLL, false, false, 10},
        {"exactly a field", 10, 0, WS_VSCROLL | WS_HSCROLL, false, false, 10},
        {"one row more", 11, 0, WS_VSCROLL | WS_HSCROLL, true, false, 10},
        {"wide extent", 5, 400, WS_VSCROLL | WS_HSCROLL, false, true, 8},
        {"extent within the field", 5, 200, WS_VSCROLL | WS_HSCROLL, false, false, 10},
        // The vertical bar narrows the field below the extent: both bars.
        {"bars make each other", 11, 190, WS_VSCROLL | WS_HSCROLL, true, true, 8},
        // The horizontal bar leaves 8 rows: 9 items need the vertical one.
        {"horizontal makes vertical", 9, 400, WS_VSCROLL | WS_HSCROLL, true, true, 8},
        {"no horizontal style", 5, 400, WS_VSCROLL, false, false, 10},
        {"no vertical style", 50, 0, WS_HSCROLL, false, false, 10},
    };
    for (const Case& c : cases) {
        SetUp();
        ListBox* list = MakeList(c.items, c.extent, c.bars);
        EXPECT_EQ(!Empty(list->ScrollBarRect(true)), c.vbar) << c.name;
        EXPECT_EQ(!Empty(list->ScrollBarRect(false)), c.hbar) << c.name;
        EXPECT_EQ(list->PageSize(), c.page) << c.name;
        RECT field = list->FieldRect();
        EXPECT_EQ(field.right, c.vbar ? 200 - kBar : 200) << c.name;
        EXPECT_EQ(field.bottom, c.hbar ? 100 - kBar : 100) << c.name;
        TearDown();
    }
}

TEST_F(ListBoxTest, DrawsTheRowsInViewInBlackOnWhite) {
    ListBox* list = MakeList(0);
    list->AddString(u"WWWW");
    list->AddString(u"");
    list->AddString(u"WW");
    Open();
    EXPECT_GT(InkInRow(0), 0);
    EXPECT_EQ(InkInRow(10), 0) << "an empty line inks nothing";
    EXPECT_GT(InkInRow(20), 0);
    EXPECT_LT(InkInRow(20), InkInRow(0)) << "a shorter line inks less";
    EXPECT_EQ(InkInRow(30), 0);
    EXPECT_EQ(PixelAt(150, 5), kWhite);
    EXPECT_EQ(PixelAt(1, 5), kWhite) << "text starts inside a margin";

    // Scrolled, the first row shows the item at the top index.
    for (int i = 0; i < 30; ++i)
        list->AddString(i == 20 ? u"WWWW" : u"");
    list->SetTopIndex(3 + 20);
    EXPECT_GT(InkInRow(0), 0);
    EXPECT_EQ(InkInRow(10), 0);

    // A selected row is highlighted with white text.
    list->SetCurSel(list->GetTopIndex() + 1);
    EXPECT_NE(PixelAt(150, 15), kWhite);
    EXPECT_NE(PixelAt(150, 15), 0x000000u);
}

TEST_F(ListBoxTest, HorizontalScrollMovesTheText) {
    ListBox* list = MakeList(0, 400);
    list->AddString(u"W");
    Open();
    // The fake glyph of W inks its first column at the margin.
    EXPECT_EQ(PixelAt(2, 1), 0x000000u);
    list->Scroll(false, SB_LINERIGHT);
    EXPECT_EQ(list->HorizontalOffset(), FakeFont::kAdvance);
    EXPECT_EQ(PixelAt(2, 1), kWhite);
    list->Scroll(false, SB_RIGHT);
    EXPECT_EQ(list->HorizontalOffset(), 400 - 200);
    list->Scroll(false, SB_PAGELEFT);
    EXPECT_EQ(list->HorizontalOffset(), 0);
}

TEST_F(ListBoxTest, ItemsAndTheirMessages) {
    MakeList(0);
    EXPECT_EQ(dialog->SendItemMessage(10, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"one")), 0);
    EXPECT_EQ(dialog->SendItemMessage(10, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"three")), 1);
    EXPECT_EQ(dialog->SendItemMessage(10, LB_INSERTSTRING, 1, reinterpret_cast<LPARAM>(u"two")), 1);
    EXPECT_EQ(dialog->SendItemMessage(10, LB_INSERTSTRING, 9, reinterpret_cast<LPARAM>(u"x")), LB_ERR);
    EXPECT_EQ(dialog->SendItemMessage(10, LB_GETCOUNT, 0, 0), 3);
    EXPECT_EQ(dialog->SendItemMessage(10, LB_GETTEXTLEN, 2, 0), 5);
    char16_t buffer[8] = {};
    EXPECT_EQ(dialog->SendItemMessage(10, LB_GETTEXT, 1, reinterpret_cast<LPARAM>(buffer)), 3);
    EXPECT_EQ(std::u16string(buffer), u"two");
    EXPECT_EQ(dialog->SendItemMessage(10, LB_GETTEXT, 3, reinterpret_cast<LPARAM>(buffer)), LB_ERR);
    EXPECT_EQ(dialog->SendItemMessage(10, LB_GETCURSEL, 0, 0), LB_ERR);
    EXPECT_EQ(dialog->SendItemMessage(10, LB_SETCURSEL, 2, 0), 2);
    EXPECT_EQ(dialog->SendItemMessage(10, LB_DELETESTRING, 0, 0), 2);
    EXPECT_EQ(dialog->SendItemMessage(10, LB_GETCURSEL, 0, 0), 1) << "the selection follows its item";
    EXPECT_EQ(dialog->SendItemMessage(10, LB_DELETESTRING, 1, 0), 1);
    EXPECT_EQ(dialog->SendItemMessage(10, LB_GETCURSEL, 0, 0), LB_ERR)
        << "a deleted item is no longer selected";
    EXPECT_EQ(dialog->SendItemMessage(10, LB_DELETESTRING, 5, 0), LB_ERR);
    EXPECT_EQ(dialog->SendItemMessage(10, LB_SETHORIZONTALEXTENT, 1000, 0), 0);
    EXPECT_EQ(dialog->SendItemMessage(10, LB_GETHORIZONTALEXTENT, 0, 0), 1000);
    EXPECT_EQ(dialog->SendItemMessage(10, LB_GETITEMHEIGHT, 0, 0), 10);
    dialog->SendItemMessage(10, LB_RESETCONTENT, 0, 0);
    EXPECT_EQ(dialog->SendItemMessage(10, LB_GETCOUNT, 0, 0), 0);
}

TEST_F(ListBoxTest, TopIndexStaysWithinTheItems) {
    ListBox* list = MakeList(50); // no extent: 10 rows a page, the last top 40
    EXPECT_EQ(dialog->SendItemMessage(10, LB_SETTOPINDEX, 45, 0), 0);
    EXPECT_EQ(dialog->SendItemMessage(10, LB_GETTOPINDEX, 0, 0), 40) << "the last page fills the field";
    EXPECT_EQ(list->SetTopIndex(50), LB_ERR);
    EXPECT_EQ(list->GetTopIndex(), 40);
    // Deleting rows above the top keeps the rows in view in place.
    list->SetTopIndex(20);
    list->DeleteString(0);
    EXPECT_EQ(list->GetTopIndex(), 19);
    EXPECT_EQ(list->GetText(19), Item(20));
    // Fewer items than the top allows pull the view back.
    while (list->GetCount() > 12)
        list->DeleteString(list->GetCount() - 1);
    EXPECT_EQ(list->GetTopIndex(), 2);
    list->ResetContent();
    EXPECT_EQ(list->GetTopIndex(), 0);
}

TEST_F(ListBoxTest, ScrollCodesMoveTheTopIndex) {
    struct Case {
        int start;
        WPARAM code;
        int thumb;
        int top;
    };
    // 50 items, 10 rows a page: tops 0..40.
    const Case cases[] = {
        {10, SB_LINEUP, 0, 9},       {10, SB_LINEDOWN, 0, 11},
        {10, SB_PAGEUP, 0, 0},       {15, SB_PAGEUP, 0, 5},
        {10, SB_PAGEDOWN, 0, 20},    {35, SB_PAGEDOWN, 0, 40},
        {10, SB_TOP, 0, 0},          {10, SB_BOTTOM, 0, 40},
        {10, SB_THUMBTRACK, 30, 30}, {10, SB_THUMBPOSITION, 99, 40},
        {0, SB_LINEUP, 0, 0},        {10, SB_ENDSCROLL, 0, 10},
    };
    ListBox* list = MakeList(50);
    for (const Case& c : cases) {
        list->SetTopIndex(c.start);
        dialog->SendItemMessage(10, WM_VSCROLL, MAKEWPARAM(static_cast<uint16_t>(c.code), c.thumb), 0);
        EXPECT_EQ(list->GetTopIndex(), c.top) << "code " << c.code << " from " << c.start;
    }
}

TEST_F(ListBoxTest, ScrollBarArrowsTracksAndThumb) {
    ListBox* list = MakeList(50, 400); // both bars: 8 rows a page, tops 0..42
    Open();
    RECT bar = list->ScrollBarRect(true);
    ASSERT_FALSE(Empty(bar));
    int x = (bar.left + bar.right) / 2;
    // The arrows scroll a row.
    Press(x, bar.bottom - 3);
    EXPECT_EQ(dialog->Capture(), list) << "the bar keeps the mouse while pressed";
    Release(x, bar.bottom - 3);
    EXPECT_EQ(dialog->Capture(), nullptr);
    EXPECT_EQ(list->GetTopIndex(), 1);
    Press(x, 3);
    Release(x, 3);
    EXPECT_EQ(list->GetTopIndex(), 0);
    // The track below the thumb scrolls a page, above it a page back.
    RECT thumb = list->ThumbRect(true);
    ASSERT_FALSE(Empty(thumb));
    EXPECT_EQ(thumb.top, bar.top + kBar) << "the thumb of the top stands at the start of the track";
    Press(x, thumb.bottom + 2);
    Release(x, thumb.bottom + 2);
    EXPECT_EQ(list->GetTopIndex(), 8);
    thumb = list->ThumbRect(true);
    Press(x, thumb.top - 1);
    Release(x, thumb.top - 1);
    EXPECT_EQ(list->GetTopIndex(), 0);
    // Dragging the thumb to the end of the track, even past it, shows the end;
    // back to the start shows the start.
    thumb = list->ThumbRect(true);
    Drag(x, thumb.top + 2, x, bar.bottom + 40);
    EXPECT_EQ(list->GetTopIndex(), 42);
    EXPECT_EQ(list->ThumbRect(true).bottom, bar.bottom - kBar);
    thumb = list->ThumbRect(true);
    Drag(x, thumb.top + 2, x, -30);
    EXPECT_EQ(list->GetTopIndex(), 0);
    // Halfway along the track is halfway through the items.
    thumb = list->ThumbRect(true);
    int room = (bar.bottom - kBar) - (bar.top + kBar) - (thumb.bottom - thumb.top);
    Drag(x, thumb.top, x, thumb.top + room / 2);
    EXPECT_NEAR(list->GetTopIndex(), 21, 1);
    int top = list->GetTopIndex();

    // The horizontal bar: a row's worth of pixels per arrow, the thumb to the end.
    RECT hbar = list->ScrollBarRect(false);
    int y = (hbar.top + hbar.bottom) / 2;
    Press(hbar.right - 3, y);
    Release(hbar.right - 3, y);
    EXPECT_EQ(list->HorizontalOffset(), FakeFont::kAdvance);
    RECT hthumb = list->ThumbRect(false);
    Drag(hthumb.left + 1, y, hbar.right + 50, y);
    EXPECT_EQ(list->HorizontalOffset(), 400 - list->FieldRect().right);
    EXPECT_EQ(list->GetTopIndex(), top) << "the horizontal bar leaves the rows alone";
}

TEST_F(ListBoxTest, HeldArrowsAndTrackRepeatUntilReleased) {
    ListBox* list = MakeList(50, 400); // 8 rows a page, tops 0..42
    Open();
    RECT bar = list->ScrollBarRect(true);
    int x = (bar.left + bar.right) / 2;
    // A held arrow goes on stepping after the first delay; releasing stops it.
    Press(x, bar.bottom - 3);
    EXPECT_EQ(list->GetTopIndex(), 1);
    Pump(450);
    EXPECT_GT(list->GetTopIndex(), 1) << "the held arrow repeats";
    Release(x, bar.bottom - 3);
    int top = list->GetTopIndex();
    Pump(150);
    EXPECT_EQ(list->GetTopIndex(), top) << "the release ends the repeat";
    // Moved off the arrow while held, it stops stepping.
    list->SetTopIndex(0);
    Press(x, bar.bottom - 3);
    InjectMouseMove(dialog->Window(), x - 60, bar.bottom - 3);
    Pump(350);
    EXPECT_EQ(list->GetTopIndex(), 1);
    Release(x - 60, bar.bottom - 3);

    // A held press in the track pages until the thumb reaches the pointer.
    list->SetTopIndex(0);
    int y = (bar.top + bar.bottom) / 2;
    ASSERT_GT(y, list->ThumbRect(true).bottom);
    Press(x, y);
    Pump(900);
    RECT thumb = list->ThumbRect(true);
    EXPECT_LE(thumb.top, y);
    EXPECT_GT(thumb.bottom, y);
    EXPECT_LT(list->GetTopIndex(), 42) << "paging stops under the pointer, short of the end";
    Release(x, y);
}

TEST_F(ListBoxTest, PressedPartsAreDrawnPressed) {
    ListBox* list = MakeList(50);
    Open();
    RECT bar = list->ScrollBarRect(true);
    RECT thumb = list->ThumbRect(true);
    int x = (bar.left + bar.right) / 2;
    uint32_t arrowCorner = PixelAt(bar.left + 1, bar.bottom - 2);
    uint32_t thumbColour = PixelAt(x, thumb.top + 2);
    Press(x, bar.bottom - 3);
    EXPECT_NE(PixelAt(bar.left + 1, bar.bottom - 2), arrowCorner);
    Release(x, bar.bottom - 3);
    EXPECT_EQ(PixelAt(bar.left + 1, bar.bottom - 2), arrowCorner);
    thumb = list->ThumbRect(true);
    Press(x, thumb.top + 2);
    EXPECT_NE(PixelAt(x, thumb.top + 2), thumbColour);
    Release(x, thumb.top + 2);
    EXPECT_EQ(PixelAt(x, thumb.top + 2), thumbColour);
}

TEST_F(ListBoxTest, WheelScrollsThreeRowsANotch) {
    ListBox* list = MakeList(50);
    HWND h = Open();
    InjectMouseMove(h, 50, 50);
    InjectMouseWheel(h, -1, 50, 50);
    Pump();
    EXPECT_EQ(list->GetTopIndex(), ListBox::kWheelRows);
    InjectMouseWheel(h, -2, 50, 50);
    Pump();
    EXPECT_EQ(list->GetTopIndex(), 3 * ListBox::kWheelRows);
    InjectMouseWheel(h, 5, 50, 50);
    Pump();
    EXPECT_EQ(list->GetTopIndex(), 0);
    // Parts of a notch add up.
    dialog->SendItemMessage(10, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<uint16_t>(-60)), 0);
    EXPECT_EQ(list->GetTopIndex(), 0);
    dialog->SendItemMessage(10, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<uint16_t>(-60)), 0);
    EXPECT_EQ(list->GetTopIndex(), ListBox::kWheelRows);
}

TEST_F(ListBoxTest, ClickSelectsTheRowUnderThePointer) {
    ListBox* list = MakeList(50);
    list->SetTopIndex(5);
    Open();
    Click(40, 25);
    EXPECT_EQ(list->GetCurSel(), 7);
    EXPECT_TRUE(list->HasFocus());
    ASSERT_EQ(dialog->commands.size(), 1u);
    EXPECT_EQ(dialog->commands[0], std::make_pair(10, static_cast<int>(LBN_SELCHANGE)));
    Click(40, 25);
    EXPECT_EQ(dialog->commands.size(), 1u) << "the same row again changes nothing";
}

TEST_F(ListBoxTest, KeysMoveTheSelectionAndScrollItIntoView) {
    struct Step {
        int key;
        int sel;
        int top;
    };
    // 50 items, 10 rows a page.
    const Step steps[] = {
        {VK_DOWN, 0, 0}, {VK_DOWN, 1, 0},    {VK_NEXT, 11, 2}, {VK_END, 49, 40}, {VK_DOWN, 49, 40},
        {VK_UP, 48, 40}, {VK_PRIOR, 38, 38}, {VK_HOME, 0, 0},  {VK_UP, 0, 0},
    };
    ListBox* list = MakeList(50);
    Open();
    list->SetFocus();
    for (const Step& s : steps) {
        Key(s.key);
        EXPECT_EQ(list->GetCurSel(), s.sel) << "key " << s.key;
        EXPECT_EQ(list->GetTopIndex(), s.top) << "key " << s.key;
    }
}

TEST_F(ListBoxTest, RepaintsOncePerPumpAndNotWhileHiddenOrMinimised) {
    auto* list = static_cast<CountingListBox*>(MakeList(0));
    ASSERT_TRUE(dialog->Create(nullptr));
    Pump();
    // Hidden: adding lines composes nothing.
    for (int i = 0; i < 10000; ++i)
        list->AddString(Item(i));
    Pump();
    EXPECT_EQ(list->paints, 0);
    // Shown: a burst of lines is one composition on the next pump, and a
    // focused list does not repaint by itself.
    dialog->Show();
    list->SetFocus();
    Pump();
    list->paints = 0;
    for (int i = 0; i < 1000; ++i) {
        list->AddString(Item(i));
        list->Scroll(true, SB_PAGEDOWN);
    }
    EXPECT_EQ(list->paints, 0);
    Pump();
    EXPECT_EQ(list->paints, 1);
    Pump(600);
    EXPECT_EQ(list->paints, 1) << "no repaint without a change";
    // Minimised: nothing, until it is restored.
    ShowWindow(dialog->Window(), SW_MINIMIZE);
    Pump();
    list->paints = 0;
    for (int i = 0; i < 1000; ++i)
        list->AddString(Item(i));
    Pump();
    EXPECT_EQ(list->paints, 0);
    ShowWindow(dialog->Window(), SW_RESTORE);
    Pump();
    EXPECT_EQ(list->paints, 1);
}
