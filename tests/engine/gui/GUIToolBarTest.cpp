/*
 * Drives a scrolling text board, slot tool bars, a paged and a scrolling tool bar and a scroll
 * bar, then checks their state, the events their owner receives and the pixels drawn. Each test
 * first sets up an engine through the fixture, since m_env, Root() and the textures are used right
 * after it. Widgets are built directly or from script tables given to Skin. Input arrives as Mouse
 * calls or as times passed to Root()->Update, and Probe elements serve as owners that record
 * events. Within a test the steps build on one another, so moving a line can change the expected
 * values after it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "GuiFrameFixture.h"
#include "gui/GUIButton.h"
#include "gui/GUIScrollBar.h"
#include "gui/GUIScrollBoard.h"
#include "gui/GUIScrollToolBar.h"
#include "gui/GUIStaticText.h"
#include "gui/GUIToolBar.h"
#include "tessel/core/ITexture.h"
#include "tessel/gui/IGUIFont.h"
#include "tessel/resources/TQScriptFile.h"

namespace {

class GUIToolBarTest : public GuiFrameFixture {
protected:
    // The creation reference is given up at once, so the returned pointer stays usable only while
    // the parent, Root(), holds the board. Callers must not drop it again.
    CGUIScrollBoard* Board(const CTQRect& r) {
        auto* b = new CGUIScrollBoard(1, r, m_env, Root());
        b->Drop();
        return b;
    }
};

TEST_F(GUIToolBarTest, ScrollBoardRunsItemsOneAfterAnother) {
    REQUIRE_GUI(MakeEngine());
    CGUIScrollBoard* b = Board(CTQRect(0, 0, 100, 20));
    b->AddItem(u"房间一：12人", CTQColor(1, 1, 1, 1));
    b->AddOnceItem(u"once", CTQColor(1, 0, 0, 1));
    EXPECT_EQ(b->GetCount(), 2);
    // This has to be a live view of the board's list: the checks below read active and x through
    // it after Update and Advance have changed them.
    const auto& items = b->GetItems();
    // Stopped: time passes, nothing moves.
    Root()->Update(0, 1000);
    EXPECT_FALSE(items[0].active);
    b->Start();
    b->SetMoveStep(10);
    b->SetScrollSpeed(30);
    // The first update after Start brings in the first item, and time 2000 becomes the base for
    // the 30 interval: 2020 is only 20 later and moves nothing, 2031 is 31 later and takes one
    // step of 10, from 100 to 90.
    Root()->Update(0, 2000);
    ASSERT_TRUE(items[0].active);
    EXPECT_EQ(items[0].x, 100); // starts at the right edge
    float width = items[0].width;
    ASSERT_GT(width, 0.0f);
    Root()->Update(0, 2020); // within the interval
    EXPECT_EQ(items[0].x, 100);
    Root()->Update(0, 2031);
    EXPECT_EQ(items[0].x, 90);
    // The next starts once the first's right edge is 30 pixels inside.
    while (items[0].x + width >= 70.0f)
        b->Advance();
    // The loop stops with the right edge below 70, which is the board width of 100 less 30. One
    // more step is needed for the board to see that gap and start the second item.
    b->Advance();
    EXPECT_TRUE(items[1].active);
    // The repeat item leaves and comes back at the end; the once item goes for good.
    for (int i = 0; i < 100 && b->GetItems().front().text != u"once"; ++i)
        b->Advance();
    // The count is still 2 because the repeat item has rejoined behind the once item. The limit of
    // 100 steps makes a board that never rotates fail here instead of hanging.
    ASSERT_EQ(b->GetCount(), 2);
    EXPECT_EQ(b->GetItems()[1].text, u"房间一:12人"); // folded
    // Now the once item runs out. The count falls to 1 when it leaves, as it is not queued again.
    for (int i = 0; i < 200 && b->GetCount() == 2; ++i)
        b->Advance();
    ASSERT_EQ(b->GetCount(), 1);
    EXPECT_EQ(b->GetItems()[0].text, u"房间一:12人");
    b->DeleteAllItem();
    EXPECT_EQ(b->GetCount(), 0);
    // Stepping an empty board must be harmless, with no front item to read.
    b->Advance();
}

// AddItem turns the full-width colon and comma into their ASCII forms, while AddOnceItem stores
// its text unchanged.
TEST_F(GUIToolBarTest, ScrollBoardFoldsPunctuationOfRepeatItems) {
    REQUIRE_GUI(MakeEngine());
    CGUIScrollBoard* b = Board(CTQRect(0, 0, 100, 20));
    b->AddItem(u"a：b，c", CTQColor(1, 1, 1, 1));
    b->AddOnceItem(u"a：b", CTQColor(1, 1, 1, 1));
    EXPECT_EQ(b->GetItems()[0].text, u"a:b,c");
    EXPECT_EQ(b->GetItems()[1].text, u"a：b");
}

TEST_F(GUIToolBarTest, ToolBarSlotsAddSubAndRemove) {
    REQUIRE_GUI(MakeEngine());
    Probe* owner = MakeProbe(1, CTQRect(0, 0, 320, 240));
    auto* bar = new CGUIToolBar(2, CTQRect(10, 10, 150, 40), m_env, owner, CTQSize(30, 30));
    bar->Drop();
    EXPECT_EQ(bar->GetTypeName(), u"GUIPropBar");
    EXPECT_EQ(bar->GetCount(), 4); // 140 / 30
    // The last slot needs no gap after it, so one spacing is added to the width before dividing:
    // 150 / 40 gives 3 whole slots.
    bar->SetSpacing(10, 0);
    EXPECT_EQ(bar->GetCount(), 3); // (140 + 10) / 40
    ITexture* icon = CTQEngineImpl::Instance()->TextureCreate(64, 32);
    // One Add call with its expected result; total is what GetItemCount reports afterwards, 0 for
    // an index outside the bar.
    struct Case {
        int index;
        const char16_t* name;
        int count, limit;
        bool ok;
        int total;
    };
    // The rows run in order on one bar. Slot 0 goes from 0 to 3 to 7; 4 more would make 11, over
    // the limit of 10, so the whole amount is refused and 7 stays. A limit of -1 sets no cap.
    // Another name or an empty one is refused, and index 3 is past the last slot, 2. The last row
    // fills slot 2 with a count of 0.
    const Case cases[] = {
        {0, u"花", 3, -1, true, 3},   {0, u"花", 4, 10, true, 7}, {0, u"花", 4, 10, false, 7},
        {0, u"草", 1, -1, false, 7},  {0, u"", 1, -1, false, 7},  {3, u"花", 1, -1, false, 0},
        {-1, u"花", 1, -1, false, 0}, {2, u"草", 0, -1, true, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(bar->Add(c.index, c.name, c.count, icon, CTQRect(32, 0, 64, 32), c.limit), c.ok) << c.index;
        EXPECT_EQ(bar->GetItemCount(c.index), c.total) << c.index;
    }
    CGUIButton* first = bar->GetIcon(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetParent(), bar);
    EXPECT_TRUE(first->IsParentReceive());
    EXPECT_EQ(first->GetAbsoluteRect().x1, 11); // 1 inside, 2 smaller
    EXPECT_EQ(first->GetAbsoluteSize().width, 28);
    EXPECT_EQ(bar->GetItemName(0), u"花");
    EXPECT_TRUE(bar->Sub(0, 7));
    EXPECT_EQ(bar->GetItemName(0), u"花"); // keeps its name at 0
    // Nothing is left to take, so the call fails rather than going below 0.
    EXPECT_FALSE(bar->Sub(0, 1));
    EXPECT_FALSE(bar->Sub(1, 0)); // no name
    // Slots 0 and 2 both have a count of 0 but still have names, so they are taken and slot 1 is
    // the only free one. This is also why the next Append finds the bar full.
    EXPECT_TRUE(bar->Append(u"树", 2, nullptr, CTQRect(0, 0, 0, 0), -1));
    EXPECT_EQ(bar->GetItemName(1), u"树");
    EXPECT_FALSE(bar->Append(u"石", 2, nullptr, CTQRect(0, 0, 0, 0), -1)); // full
    // The extra reference keeps the icon alive through Remove, so that its parent can still be
    // read; the Drop below releases it.
    first->Grab();
    EXPECT_TRUE(bar->Remove(0));
    EXPECT_EQ(bar->GetIcon(0), nullptr);
    EXPECT_EQ(first->GetParent(), nullptr); // out of the tree
    first->Drop();
    EXPECT_FALSE(bar->Remove(3));
    EXPECT_TRUE(bar->RemoveAll());
    EXPECT_EQ(bar->GetItemName(1), u"");
    // Releases the reference from TextureCreate, after the slots that used the texture have been
    // emptied.
    icon->Drop();
}

TEST_F(GUIToolBarTest, ToolBarClicksMakeTheSlotCurrent) {
    REQUIRE_GUI(MakeEngine());
    Probe* owner = MakeProbe(1, CTQRect(0, 0, 320, 240));
    auto* bar = new CGUIToolBar(2, CTQRect(10, 10, 150, 40), m_env, owner, CTQSize(30, 30));
    bar->Drop();
    ASSERT_TRUE(bar->Add(2, u"a", 1, nullptr, CTQRect(0, 0, 0, 0), -1));
    struct Case {
        int kind;
        float x;
        int event, current;
    };
    // With 30 wide slots from x 10, slot 0 covers 10 to 40, slot 1 covers 40 to 70 and slot 2
    // covers 70 to 100. Slot 2 shows that a click on an icon still reaches the bar; slots 0 and 1
    // show that empty slots can become current too.
    const Case cases[] = {{EMIE_LMOUSE_PRESSED_DOWN, 75, EGET_TB_LCLICKED, 2}, // on the icon
                          {EMIE_RMOUSE_PRESSED_DOWN, 15, EGET_TB_RCLICKED, 0},
                          {EMIE_LMOUSE_DBCLICK, 45, EGET_TB_LDBCLICKED, 1}};
    for (const Case& c : cases) {
        owner->events.clear();
        EXPECT_TRUE(Mouse(c.kind, c.x, 20));
        EXPECT_EQ(owner->GuiEvents(c.event), 1) << c.x;
        EXPECT_EQ(bar->GetCurIndex(), c.current) << c.x;
    }
    owner->events.clear();
    // A release is consumed by the bar but tells the owner nothing.
    EXPECT_TRUE(Mouse(EMIE_LMOUSE_LEFT_UP, 15, 20));
    EXPECT_EQ(owner->events.size(), 0u);
}

TEST_F(GUIToolBarTest, TextTipsAndItemTips) {
    REQUIRE_GUI(MakeEngine());
    auto* bar = new CGUIToolBar(2, CTQRect(0, 0, 90, 30), m_env, Root(), CTQSize(30, 30));
    bar->Drop();
    EXPECT_FALSE(bar->SetItemTextTip(0, u"tip", CTQColor(1, 1, 1, 1), CTQColor(0, 0, 0, 1))); // no icon
    // A slot's own caption needs only a valid index, here 0 to 2, whereas an item tip needs an
    // icon to hang on.
    EXPECT_TRUE(bar->SetTextTip(0, u"cap", CTQColor(1, 0, 0, 1)));
    EXPECT_FALSE(bar->SetTextTip(5, u"cap", CTQColor(1, 0, 0, 1)));
    // A null texture still gives the slot an icon, which the tips below attach to.
    ASSERT_TRUE(bar->Add(0, u"a", 1, nullptr, CTQRect(0, 0, 0, 0), -1));
    EXPECT_FALSE(bar->SetItemTextTip(0, u"", CTQColor(1, 1, 1, 1), CTQColor(0, 0, 0, 1)));
    ASSERT_TRUE(bar->SetItemTextTip(0, u"一朵花", CTQColor(1, 1, 1, 1), CTQColor(0, 0, 0, 1)));
    auto* tip = dynamic_cast<CGUIStaticText*>(bar->GetIcon(0)->GetToolTip());
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->GetText(), u"一朵花");
    EXPECT_FALSE(tip->IsParentReceive());
    IGUIFont* font = m_env->GetFont(u"DEFAULT_EFONT_1");
    ASSERT_NE(font, nullptr);
    // The tip is sized from its text, measured in this font, plus 10 in width.
    EXPECT_EQ(tip->GetAbsoluteSize().width, font->GetTextExtent(u"一朵花").width + 10);
    Probe* own = MakeProbe(7, CTQRect(0, 0, 5, 5));
    // The caller's element replaces the text tip made above.
    EXPECT_TRUE(bar->SetItemTip(0, own));
    EXPECT_EQ(bar->GetIcon(0)->GetToolTip(), own);
    EXPECT_FALSE(bar->SetItemTip(1, own));
}

TEST_F(GUIToolBarTest, MultiToolBarPagesWithoutDividingByZero) {
    REQUIRE_GUI(MakeEngine());
    // TOOLBAR_PAGECOUNT is the number of slots on a page and TOOLBAR_ITEMCOUNT the number of slots
    // in all. M therefore needs 3 pages for 10 slots at 4 a page, the last holding 2.
    Skin(
        "M = { RECT = '0,0,100,80', SUBITEM_SIZE = '25,25', TOOLBAR_PAGECOUNT = 4, TOOLBAR_ITEMCOUNT = 10 }\n"
        "Z = { RECT = '0,0,100,80', SUBITEM_SIZE = '25,25', TOOLBAR_PAGECOUNT = 0, TOOLBAR_ITEMCOUNT = 6 }\n"
        "E = { RECT = '0,0,100,80', SUBITEM_SIZE = '25,25', TOOLBAR_PAGECOUNT = 0, TOOLBAR_ITEMCOUNT = 0 "
        "}\n");
    auto make = [&](const char* table) {
        GUICreateArgs a;
        a.table = table;
        a.itemSize = CTQSize(25, 25);
        return dynamic_cast<CGUIMultiToolBar*>(m_env->AddElement(EGUIK_MULTI_TOOL_BAR, true, a));
    };
    CGUIMultiToolBar* m = make("M");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->GetTypeName(), u"GUIMultiToolBar");
    EXPECT_EQ(m->GetCount(), 10);
    EXPECT_EQ(m->GetPages(), 3);
    EXPECT_EQ(m->GetCurPage(), 1);
    EXPECT_EQ(m->GetPageStx()->GetText(), u"1 / 3");
    EXPECT_EQ(m->GetBackBtn()->GetText(), u"上一页");
    EXPECT_EQ(m->GetNextBtn()->GetText(), u"下一页");
    // Items of other pages are hidden and disabled; the icon is 2 inside.
    ASSERT_TRUE(m->Add(5, u"b", 1, nullptr, CTQRect(0, 0, 0, 0), -1));
    EXPECT_FALSE(m->GetIcon(5)->IsVisible());
    EXPECT_EQ(m->GetIcon(5)->GetAbsoluteSize().width, 21);
    // The next button turns the page.
    const CTQRect& next = m->GetNextBtn()->GetAbsoluteRect();
    Mouse(EMIE_LMOUSE_PRESSED_DOWN, next.x1 + 2, next.y1 + 2);
    Mouse(EMIE_LMOUSE_LEFT_UP, next.x1 + 2, next.y1 + 2);
    EXPECT_EQ(m->GetCurPage(), 2);
    EXPECT_EQ(m->GetPageStx()->GetText(), u"2 / 3");
    EXPECT_TRUE(m->GetIcon(5)->IsVisible());
    // A page past the end is brought back to the last one, 3.
    m->SetCurPage(99);
    EXPECT_EQ(m->GetCurPage(), 3);
    // A new size puts the page buttons back at the bottom corners.
    m->SetRect(0, 0, 200, 100);
    EXPECT_EQ(m->GetNextBtn()->GetAbsoluteRect().x2, 200);
    EXPECT_EQ(m->GetNextBtn()->GetAbsoluteRect().y2, 100);
    EXPECT_EQ(m->GetBackBtn()->GetAbsoluteRect().x1, 0);
    // AddToBlank: after the leading run of slots with icons; Append: first empty slot.
    ASSERT_TRUE(m->Add(0, u"a", 1, nullptr, CTQRect(0, 0, 0, 0), -1));
    // Slots 0 and 5 have icons here. The leading run is slot 0 alone, so this item lands in slot
    // 1, and the Append after it takes slot 2.
    EXPECT_TRUE(m->AddToBlank(u"c", 1, nullptr, CTQRect(0, 0, 0, 0), -1));
    EXPECT_EQ(m->GetItemName(1), u"c");
    EXPECT_TRUE(m->Append(u"d", 1, nullptr, CTQRect(0, 0, 0, 0), -1));
    EXPECT_EQ(m->GetItemName(2), u"d");

    // A page size of 0: every slot on one page, no division by zero.
    CGUIMultiToolBar* z = make("Z");
    ASSERT_NE(z, nullptr);
    EXPECT_EQ(z->GetPages(), 1);
    EXPECT_EQ(z->GetPageStx()->GetText(), u"1 / 1");
    ASSERT_TRUE(z->Add(5, u"x", 1, nullptr, CTQRect(0, 0, 0, 0), -1));
    EXPECT_TRUE(z->GetIcon(5)->IsVisible());
    // No slots at all: "0/0" and page 0.
    CGUIMultiToolBar* e = make("E");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->GetPages(), 0);
    EXPECT_EQ(e->GetCurPage(), 0);
    EXPECT_EQ(e->GetPageStx()->GetText(), u"0/0");
    EXPECT_FALSE(e->Append(u"x", 1, nullptr, CTQRect(0, 0, 0, 0), -1));
    const CTQRect& enext = e->GetNextBtn()->GetAbsoluteRect();
    Mouse(EMIE_LMOUSE_PRESSED_DOWN, enext.x1 + 2, enext.y1 + 2);
    EXPECT_EQ(e->GetCurPage(), 0);
    int w = 0;
    Frame(w); // draws without slots

    // Tiny items in a huge bar: the slots stay bounded.
    auto* huge = new CGUIMultiToolBar(9, CTQRect(0, 0, 1e6f, 1e6f), m_env, Root(), CTQSize(1, 1), 0);
    huge->Drop();
    EXPECT_LE(huge->GetCount(), 4096);
    EXPECT_LE(huge->GetPageCount(), 4096);
}

TEST_F(GUIToolBarTest, ScrollToolBarShiftsAndSelects) {
    REQUIRE_GUI(MakeEngine());
    Skin("S = { RECT = '0,0,120,30', SUBBUTTON_SIZE = '20,20', SUBBUTTON_SPACE = 5,"
         "  ESLTB_BTN_LEFT = { SIZE = '10,20' }, ESLTB_BTN_RIGHT = { SIZE = '10,20' },"
         "  ESLTB_BTN_LIST = { { TEXT = '1' }, { TEXT = '2' }, { TEXT = '3' }, { TEXT = '4' }, { TEXT = '5' "
         "} } }\n");
    Probe* owner = MakeProbe(1, CTQRect(0, 0, 320, 240));
    GUICreateArgs a;
    a.table = "S";
    a.parent = owner;
    auto* s = dynamic_cast<CGUIScrollToolBar*>(m_env->AddElement(EGUIK_SCROLL_TOOL_BAR, true, a));
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->GetItemCount(), 5);
    EXPECT_EQ(s->GetItem(2)->GetText(), u"3");
    // The two arrows take 10 each from the 120 width, leaving 100; a button and its gap take 25,
    // so 4 of the 5 fit and the first index can only be 0 or 1.
    EXPECT_EQ(s->Visible(), 4); // (100 + 5) / 25
    EXPECT_FALSE(s->GetItem(4)->IsVisible());
    // The right arrow at x 110..120.
    Mouse(EMIE_LMOUSE_PRESSED_DOWN, 115, 15);
    Mouse(EMIE_LMOUSE_LEFT_UP, 115, 15);
    EXPECT_EQ(s->GetFirst(), 1);
    EXPECT_TRUE(s->GetItem(4)->IsVisible());
    EXPECT_FALSE(s->GetItem(0)->IsVisible());
    EXPECT_EQ(owner->GuiEvents(EGET_SLTB_RIGHTCLICKED), 1);
    Mouse(EMIE_LMOUSE_PRESSED_DOWN, 115, 15); // no further: all shown
    EXPECT_EQ(s->GetFirst(), 1);
    // An item: current, and SLTB_ITEM_SELECTED with the item.
    const CTQRect& r = s->GetItem(2)->GetAbsoluteRect();
    Mouse(EMIE_LMOUSE_PRESSED_DOWN, r.x1 + 3, r.y1 + 3);
    EXPECT_EQ(s->GetCurrent(), 2);
    ASSERT_EQ(owner->GuiEvents(EGET_SLTB_ITEM_SELECTED), 1);
    Mouse(EMIE_LMOUSE_PRESSED_DOWN, 5, 15);
    EXPECT_EQ(s->GetFirst(), 0);
    EXPECT_EQ(owner->GuiEvents(EGET_SLTB_LEFTCLICKED), 1);
}

// A scroll bar on the screen: its track colour, its arrows and its thumb,
// which moves down the track with the position.
TEST_F(GUIToolBarTest, ScrollBarOnTheScreen) {
    REQUIRE_GUI(MakeEngine(false, 160, 120));
    auto* bar = new CGUIScrollBar(false, 1, CTQRect(100, 0, 120, 120), m_env, Root());
    bar->Drop();
    bar->SetBkColor(CTQColor(0.0f, 0.0f, 1.0f, 1.0f));
    // Fills a 20 by 20 texture with one colour, given with alpha in the top byte, and makes it the
    // button's normal image. The local reference is dropped straight away, so the button must keep
    // its own for the frames drawn later.
    auto paint = [](CGUIButton* b, unsigned colour) {
        ITexture* t = CTQEngineImpl::Instance()->TextureCreate(20, 20);
        std::vector<unsigned> px(400, colour);
        EXPECT_TRUE(t->SetRows(20, 20, px.data()));
        b->SetNormalImage(t, CTQRect(0, 0, 20, 20));
        t->Drop();
    };
    paint(bar->GetPart(1), 0xFFFF0000u);
    paint(bar->GetPart(2), 0xFFFF0000u);
    paint(bar->GetPart(3), 0xFF00FF00u);
    int w = 0;
    // The arrows fill y 0 to 20 and 100 to 120, leaving a track of 80. The 20 high thumb can
    // travel 60 of that. At position 0 it covers 20 to 40, so y 60 shows bare track, and x 90 lies
    // outside the bar.
    std::vector<uint32_t> p = Frame(w);
    EXPECT_EQ(At(p, w, 110, 10), 0xFF0000u);  // up arrow
    EXPECT_EQ(At(p, w, 110, 110), 0xFF0000u); // down arrow
    EXPECT_EQ(At(p, w, 110, 30), 0x00FF00u);  // thumb after the up arrow
    EXPECT_EQ(At(p, w, 110, 60), 0x0000FFu);  // track
    EXPECT_EQ(At(p, w, 90, 60), 0x000000u);
    bar->SetPos(50); // 20 + 60 / 100 × 50 = 50
    // The thumb now covers 50 to 70, so y 30 has turned back to the track colour.
    p = Frame(w);
    EXPECT_EQ(At(p, w, 110, 30), 0x0000FFu);
    EXPECT_EQ(At(p, w, 110, 55), 0x00FF00u);
    // At the end of its travel the thumb starts at 20 + 60 = 80 and stops at 100, right against
    // the down arrow.
    bar->SetPos(100);
    p = Frame(w);
    EXPECT_EQ(At(p, w, 110, 90), 0x00FF00u);
    EXPECT_EQ(At(p, w, 110, 55), 0x0000FFu);
}

} // namespace
