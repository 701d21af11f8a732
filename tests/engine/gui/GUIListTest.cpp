#include <gtest/gtest.h>

#include <lua.hpp>

#include <cstring>
#include <string>
#include <vector>

#include "GuiFixture.h"
#include "gui/GUIAnimationImage.h"
#include "gui/GUIButton.h"
#include "gui/GUIListIcon.h"
#include "gui/GUIListOffice.h"
#include "gui/GUIListReport.h"
#include "gui/GUIListWindow.h"
#include "gui/GUIScrollBar.h"
#include "gui/GUIScrollBars.h"
#include "gui/GUIStaticText.h"
#include "tessel/core/IAnimation.h"
#include "tessel/core/ITexture.h"
#include "tessel/resources/TQScriptFile.h"

namespace {

class GUIListTest : public GuiFixture {
protected:
    // A report under a probe that records what the report tells its parent.
    CGUIListReport* MakeReport(const CTQRect& r, bool equal = false) {
        m_parent = MakeProbe(1, CTQRect(0, 0, 320, 240));
        auto* report = new CGUIListReport(5, r, m_env, m_parent, equal);
        report->Drop();
        return report;
    }
    // Rows of texts in column 0, each keyed "k<index>".
    void Fill(CGUIListReport* report, const std::vector<std::u16string>& texts) {
        for (const std::u16string& t : texts) {
            int row = report->AppendItemText(t);
            report->SetItemKey(row, u"k" + std::u16string(1, static_cast<char16_t>(u'0' + row % 10)) +
                                        std::u16string(1, static_cast<char16_t>(u'0' + row / 10)));
        }
    }
    std::vector<std::u16string> Keys(CGUIListReport* report) {
        std::vector<std::u16string> keys;
        for (int i = 0; i < report->GetCount(); ++i)
            keys.push_back(report->GetItemKey(i));
        return keys;
    }
    bool Wheel(float x, float y, float amount) {
        InputEvent e{};
        e.type = EET_MOUSE_INPUT_EVENT;
        e.mouse.mouseKind = EMIE_MOUSE_WHEEL;
        e.mouse.x = x;
        e.mouse.y = y;
        e.mouse.wheel = amount;
        return m_env->PostEventFromUser(e);
    }
    Probe* m_parent = nullptr;
};

// ---- columns ----

TEST_F(GUIListTest, ColumnsShareTheWidthOrFollowEachOther) {
    REQUIRE_GUI(MakeEngine());
    // Equal columns: each head a quarter of the view with three columns (the
    // last quarter stays empty); later columns lay the earlier ones out again.
    CGUIListReport* equal = MakeReport(CTQRect(10, 10, 410, 200), true);
    for (const char16_t* t : {u"A", u"B", u"C"})
        equal->AddColumn(t, 999, 2);
    for (int c = 0; c < 3; ++c) {
        const CTQRect& h = equal->GetHead(c)->GetAbsoluteRect();
        EXPECT_FLOAT_EQ(h.x1, 10.0f + 100.0f * c) << c;
        EXPECT_FLOAT_EQ(h.x2 - h.x1, 100.0f) << c;
        EXPECT_FLOAT_EQ(h.y2 - h.y1, 30.0f);
        EXPECT_EQ(equal->GetHead(c)->GetID(), c);
    }
    // Given widths: one after the other; alignment 0 pads the head text by 3.
    CGUIListReport* given = MakeReport(CTQRect(0, 0, 300, 200));
    given->AddColumn(u"房间", 120, 0);
    given->AddColumn(u"人数", 60, 2);
    EXPECT_FLOAT_EQ(given->GetHead(1)->GetAbsoluteRect().x1, 120.0f);
    EXPECT_FLOAT_EQ(given->GetHead(1)->GetAbsoluteRect().x2, 180.0f);
    EXPECT_EQ(given->GetHead(0)->GetHAlign(), 0);
    EXPECT_FLOAT_EQ(given->GetHead(0)->GetTextPadding().width, 3.0f);
    EXPECT_EQ(given->GetHead(1)->GetHAlign(), 2);
    EXPECT_FLOAT_EQ(given->GetHead(1)->GetTextPadding().width, 0.0f);
    // Heads wider than the view can be scrolled to.
    given->AddColumn(u"状态", 200, 2);
    EXPECT_FLOAT_EQ(given->GetMaxScrollX(), 80.0f);
    given->ScrollTo(80.0f, 0.0f);
    EXPECT_FLOAT_EQ(given->GetHead(0)->GetAbsoluteRect().x1, -80.0f);
}

// ---- sorting ----

TEST_F(GUIListTest, SortableHeadSortsAscendingThenDescendingKeepingEqualRowsInOrder) {
    REQUIRE_GUI(MakeEngine());
    CGUIListReport* report = MakeReport(CTQRect(0, 0, 300, 200));
    report->AddColumn(u"name", 100, 2);
    report->AddColumn(u"n", 100, 2);
    report->SetColumnSort(0, true);
    Fill(report, {u"b", u"a", u"c", u"a", u"b"}); // keys k00..k40
    report->SetItemText(2, 1, u"row two");
    report->SetSelIndex(2);
    report->ClickHead(0);
    EXPECT_EQ(report->GetSelColumn(), 0);
    EXPECT_EQ(Keys(report), (std::vector<std::u16string>{u"k10", u"k30", u"k00", u"k40", u"k20"}));
    // The row's other cells and the selection went with it.
    EXPECT_EQ(report->GetItemText(4, 1), u"row two");
    EXPECT_EQ(report->GetSelIndex(), 4);
    report->ClickHead(0);
    EXPECT_EQ(Keys(report), (std::vector<std::u16string>{u"k20", u"k00", u"k40", u"k10", u"k30"}));
    EXPECT_EQ(report->GetItemText(0, 0), u"c");
    // No event asks the script to sort a sortable column.
    EXPECT_EQ(m_parent->GuiEvents(EGET_LISTREPORT_HEADASC) + m_parent->GuiEvents(EGET_LISTREPORT_HEADDES), 0);
    // Rows without keys are sorted all the same.
    CGUIListReport* keyless = MakeReport(CTQRect(0, 0, 300, 200));
    keyless->AddColumn(u"x", 100, 2);
    keyless->SetColumnSort(0, true);
    for (const char16_t* t : {u"3", u"1", u"2"})
        keyless->AppendItemText(t);
    keyless->ClickHead(0);
    EXPECT_EQ(keyless->GetItemText(0, 0) + keyless->GetItemText(1, 0) + keyless->GetItemText(2, 0), u"123");
}

TEST_F(GUIListTest, HeadClicksWithoutSortFlagAskTheScriptAlternately) {
    REQUIRE_GUI(MakeEngine());
    CGUIListReport* report = MakeReport(CTQRect(20, 20, 320, 220));
    report->AddColumn(u"a", 100, 2);
    report->AddColumn(u"b", 100, 2);
    Fill(report, {u"z", u"y"});
    std::vector<int> kinds;
    std::vector<IGUIElement*> callers;
    m_parent->onEvent = [&](const InputEvent& e) {
        if (e.type == EET_GUI_EVENT &&
            (e.gui.guiKind == EGET_LISTREPORT_HEADASC || e.gui.guiKind == EGET_LISTREPORT_HEADDES)) {
            kinds.push_back(e.gui.guiKind);
            callers.push_back(e.gui.caller);
        }
        return false;
    };
    for (int i = 0; i < 3; ++i)
        Mouse(EMIE_LMOUSE_PRESSED_DOWN, 170, 30); // over head 1
    EXPECT_EQ(kinds,
              (std::vector<int>{EGET_LISTREPORT_HEADASC, EGET_LISTREPORT_HEADDES, EGET_LISTREPORT_HEADASC}));
    for (IGUIElement* c : callers)
        EXPECT_EQ(c, report->GetHead(1));
    EXPECT_EQ(report->GetSelColumn(), 1);
    EXPECT_EQ(Keys(report), (std::vector<std::u16string>{u"k00", u"k10"})); // unsorted
    EXPECT_EQ(m_parent->GuiEvents(EGET_LISTREPORT_SELECTED), 0);
}

// ---- rows, view, selection ----

TEST_F(GUIListTest, RowsOutOfViewAreHiddenDisabledAndCannotBeClicked) {
    REQUIRE_GUI(MakeEngine());
    // 30 header + 5 rows of 20 in view.
    CGUIListReport* report = MakeReport(CTQRect(0, 0, 200, 130));
    report->AddColumn(u"a", 100, 2);
    std::vector<std::u16string> texts;
    for (int i = 0; i < 20; ++i)
        texts.push_back(u"row");
    Fill(report, texts);
    auto cell = [&](int row) { return report->GetCell(row, 0, CGUIListReport::CELL_TEXT); };
    EXPECT_TRUE(cell(4)->IsVisible());
    EXPECT_FALSE(cell(5)->IsVisible());
    EXPECT_FALSE(cell(5)->IsEnabled());
    EXPECT_FLOAT_EQ(report->GetMaxScrollY(), 300.0f);
    // A click on the first row selects it and tells the parent.
    Mouse(EMIE_LMOUSE_PRESSED_DOWN, 50, 35);
    EXPECT_EQ(report->GetSelIndex(), 0);
    EXPECT_EQ(m_parent->GuiEvents(EGET_LISTREPORT_SELECTED), 1);
    // The wheel of the focused report scrolls by rows: three down.
    EXPECT_TRUE(Wheel(50, 35, -3.0f));
    EXPECT_FLOAT_EQ(report->GetScrollY(), 60.0f);
    EXPECT_EQ(report->GetFirstShow(), 3);
    EXPECT_FALSE(cell(0)->IsVisible());
    EXPECT_FALSE(cell(0)->IsEnabled());
    EXPECT_TRUE(cell(3)->IsVisible());
    EXPECT_FLOAT_EQ(cell(3)->GetAbsoluteRect().y1, 30.0f);
    // The hidden first row lies under the header now: a press there is a
    // head click, never row 0's.
    Mouse(EMIE_LMOUSE_PRESSED_DOWN, 150, 10);
    EXPECT_EQ(report->GetSelIndex(), 0);
    EXPECT_NE(m_env->GetRootGUIElement()->GetElementFromPoint(CTQVector(50, 10)), cell(0));
    Mouse(EMIE_RMOUSE_PRESSED_DOWN, 50, 55);
    EXPECT_EQ(report->GetSelIndex(), 4);
    EXPECT_EQ(m_parent->GuiEvents(EGET_LISTREPORT_RCLICKED), 1);
    Mouse(EMIE_LMOUSE_DBCLICK, 50, 75);
    EXPECT_EQ(report->GetSelIndex(), 5);
    EXPECT_EQ(m_parent->GuiEvents(EGET_LISTREPORT_DBCLICKED), 1);
    // Beyond the last row nothing is selected; the wheel stops at the end.
    EXPECT_TRUE(Wheel(50, 35, -100.0f));
    EXPECT_FLOAT_EQ(report->GetScrollY(), 300.0f);
    EXPECT_TRUE(cell(19)->IsVisible());
    // The arrows move the selection and keep it in view.
    report->SetSelIndex(19);
    Key(38, true);
    EXPECT_EQ(report->GetSelIndex(), 18);
    report->SetSelIndex(0);
    Key(40, true);
    EXPECT_EQ(report->GetSelIndex(), 1);
    EXPECT_FLOAT_EQ(report->GetScrollY(), 20.0f);
}

TEST_F(GUIListTest, KeysDeletingInsertingAndSwapping) {
    REQUIRE_GUI(MakeEngine());
    CGUIListReport* report = MakeReport(CTQRect(0, 0, 200, 200));
    report->AddColumn(u"a", 100, 2);
    report->AddColumn(u"b", 100, 2);
    EXPECT_FALSE(report->IsSelKey(u""));
    Fill(report, {u"x", u"y", u"z"});
    EXPECT_EQ(report->FindItem(u"k10"), 1);
    EXPECT_EQ(report->FindItem(u"none"), -1);
    EXPECT_FALSE(report->IsSelKey(u"k10"));
    report->SetSelIndex(1);
    EXPECT_TRUE(report->IsSelKey(u"k10"));
    EXPECT_FALSE(report->IsSelKey(u"k00"));
    report->SetSelIndex(7);
    EXPECT_EQ(report->GetSelIndex(), -1);
    report->SetSelIndex(2);
    EXPECT_TRUE(report->InsertItemText(0, u"w"));
    EXPECT_EQ(report->GetSelIndex(), 3);
    EXPECT_EQ(report->GetItemText(1, 0), u"x");
    EXPECT_FLOAT_EQ(report->GetCell(1, 0, CGUIListReport::CELL_TEXT)->GetAbsoluteRect().y1, 50.0f);
    EXPECT_FALSE(report->InsertItemText(9, u"v"));
    EXPECT_TRUE(report->Swap(0, 3));
    EXPECT_EQ(report->GetItemText(0, 0), u"z");
    EXPECT_FLOAT_EQ(report->GetCell(0, 0, CGUIListReport::CELL_TEXT)->GetAbsoluteRect().y1, 30.0f);
    EXPECT_FALSE(report->Swap(0, 4));
    EXPECT_TRUE(report->DeleteItem(0));
    EXPECT_FALSE(report->DeleteItem(3));
    EXPECT_EQ(report->GetCount(), 3);
    EXPECT_EQ(report->GetItemText(0, 0), u"x");
    EXPECT_FALSE(report->SetItemText(0, 2, u"no column"));
    // A script's own child survives emptying the report.
    IGUIElement* own = MakeProbe(9, CTQRect(0, 0, 5, 5), report);
    size_t heads = 2;
    report->DeleteAllItem();
    EXPECT_EQ(report->GetCount(), 0);
    EXPECT_EQ(report->GetSelIndex(), -1);
    EXPECT_EQ(report->GetChildren().size(), heads + 2 /* the scroll bars */ + 1);
    EXPECT_EQ(own->GetParent(), report);
}

TEST_F(GUIListTest, CellsOfEveryKindAndTheirPlaces) {
    REQUIRE_GUI(MakeEngine());
    CTQEngineImpl* engine = CTQEngineImpl::Instance();
    CGUIListReport* report = MakeReport(CTQRect(0, 0, 200, 200));
    report->SetRowHeight(24.0f);
    report->AddColumn(u"a", 50, 2);
    report->AddColumn(u"b", 50, 2);
    ITexture* texture = engine->TextureCreate(32, 16);
    int row = report->AppendItemImage(texture, CTQSize(16, 16));
    EXPECT_EQ(row, 0);
    // Pictures smaller than the cell are centred, on whole pixels.
    IGUIElement* picture = report->GetCell(0, 0, CGUIListReport::CELL_IMAGE);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->GetTypeName(), u"GUIImageList");
    EXPECT_FLOAT_EQ(picture->GetAbsoluteRect().x1, 17.0f);
    EXPECT_FLOAT_EQ(picture->GetAbsoluteRect().y1, 34.0f);
    EXPECT_TRUE(report->SetItemImageRect(0, 1, texture, CTQRect(0, 0, 7, 5)));
    IGUIElement* clipped = report->GetCell(0, 1, CGUIListReport::CELL_IMAGE);
    EXPECT_FLOAT_EQ(clipped->GetAbsoluteRect().x1, 71.0f);
    EXPECT_FLOAT_EQ(clipped->GetAbsoluteSize().width, 7.0f);
    // A text replaces the picture (which leaves the tree).
    picture->Grab();
    EXPECT_TRUE(report->SetItemText(0, 0, u"t"));
    EXPECT_EQ(picture->GetParent(), nullptr);
    picture->Drop();
    EXPECT_EQ(report->GetCellKind(0, 0), CGUIListReport::CELL_TEXT);
    EXPECT_EQ(report->GetItemText(0, 1), u"");
    // A button cell comes out of its old parent.
    auto* button = new CGUIButton(3, CTQRect(0, 0, 20, 10), m_env, Root());
    button->Drop();
    EXPECT_TRUE(report->SetItemBtn(0, 1, button));
    EXPECT_EQ(button->GetParent(), report);
    EXPECT_FLOAT_EQ(button->GetAbsoluteRect().x1, 65.0f);
    EXPECT_FALSE(report->SetItemBtn(0, 0, report));
    EXPECT_FALSE(report->SetItemBtn(0, 0, report->GetHead(1)));
    EXPECT_FALSE(report->SetItemBtn(0, 0, m_parent)); // an ancestor
    EXPECT_FALSE(report->SetItemBtn(0, 0, Root()));
    EXPECT_FALSE(report->PlayItemAnimation(0, 0));
    // An animation cell stretched over its cell, played by its sequence name.
    const std::string sheet =
        "SPRITE_ANIM = { ANIM_IMAGETYPE = 0, ANIM_COLS = 2, ANIM_ROWS = 1, ANIM_TEXTURE ="
        " 'missing.png', ANIM_LIST = { { ANIM_NAME = 's', ANIM_STARTFRAME = 0,"
        " ANIM_FRAMECOUNT = 2 } } }";
    IAnimation* animation =
        engine->AnimationCreateScript(u"cells", sheet.data(), static_cast<unsigned>(sheet.size()));
    ASSERT_NE(animation, nullptr);
    EXPECT_EQ(report->AppendItemAnimation(animation), 1);
    auto* image = static_cast<CGUIAnimationImage*>(report->GetCell(1, 0, CGUIListReport::CELL_ANIMATION));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetAnimation(), animation);
    EXPECT_FLOAT_EQ(image->GetAbsoluteRect().y1, 54.0f);
    EXPECT_FLOAT_EQ(image->GetAbsoluteSize().width, 50.0f);
    EXPECT_TRUE(report->SetCurrentItemAnimation(1, 0, u"s"));
    EXPECT_FALSE(report->SetCurrentItemAnimation(1, 0, u"none"));
    EXPECT_TRUE(report->PlayItemAnimation(1, 0));
    EXPECT_TRUE(image->IsPlay());
    EXPECT_TRUE(report->StopItemAnimation(1, 0));
    EXPECT_FALSE(image->IsPlay());
    texture->Drop();
}

// The report's frame walks only the rows in view: a cell of a row far below
// is not updated until it is scrolled to.
TEST_F(GUIListTest, FramesTouchOnlyTheRowsInView) {
    REQUIRE_GUI(MakeEngine());
    CGUIListReport* report = MakeReport(CTQRect(0, 0, 200, 130));
    report->AddColumn(u"a", 100, 2);
    report->AddColumn(u"b", 100, 2);
    for (int i = 0; i < 2000; ++i)
        report->AppendItemText(u"row");
    Probe* far = MakeProbe(8, CTQRect(0, 0, 10, 10));
    EXPECT_TRUE(report->SetItemBtn(1999, 1, far));
    Probe* near = MakeProbe(8, CTQRect(0, 0, 10, 10));
    EXPECT_TRUE(report->SetItemBtn(1, 1, near));
    m_env->Update(0.0f);
    EXPECT_EQ(far->updates, 0);
    EXPECT_EQ(near->updates, 1);
    report->ScrollTo(0.0f, report->GetMaxScrollY());
    m_env->Update(0.0f);
    EXPECT_EQ(far->updates, 1);
    EXPECT_EQ(near->updates, 1);
    EXPECT_TRUE(far->IsVisible());
    EXPECT_FALSE(near->IsVisible());
    // A script's own child of the report is updated like any child.
    Probe* own = MakeProbe(9, CTQRect(0, 0, 5, 5), report);
    m_env->Update(0.0f);
    EXPECT_EQ(own->updates, 1);
}

// With its skin asking for a vertical bar: the bar stands at the right edge
// above the cells, narrows the rows' area, and its arrows move the rows by one
// row each.
TEST_F(GUIListTest, VerticalBarScrollsTheRowsAndStaysAboveTheCells) {
    REQUIRE_GUI(MakeEngine());
    const char* skin = "REPORT = { RECT = '10,10,200,130', SUBSCROLL_SIZE = 16, ELIST_SCROLL_V = {},"
                       " ELIST_COLUMN_LIST = { { TEXT = 'a', WIDTH = 300 } } }";
    CTQScriptFile* script =
        m_env->CreateSkinScript(u"report", skin, static_cast<unsigned>(strlen(skin)), SCRIPTFILE_CHUNK);
    ASSERT_NE(script, nullptr);
    m_env->SetSkinScript(script);
    m_parent = MakeProbe(1, CTQRect(0, 0, 320, 240));
    GUICreateArgs args;
    args.parent = m_parent;
    args.table = "REPORT";
    auto* report = static_cast<CGUIListReport*>(m_env->AddElement(EGUIK_LIST_REPORT, true, args));
    ASSERT_NE(report, nullptr);
    for (int i = 0; i < 10; ++i)
        report->AppendItemText(u"row");
    CGUIScrollBar* bar = report->GetScrollBars()->Vertical();
    EXPECT_TRUE(bar->IsVisible());
    EXPECT_FALSE(report->GetScrollBars()->Horizontal()->IsVisible());
    EXPECT_FLOAT_EQ(bar->GetAbsoluteRect().x1, 194.0f);
    EXPECT_FLOAT_EQ(report->GetViewRect().x2, 194.0f);
    EXPECT_FLOAT_EQ(report->GetMaxScrollY(), 100.0f); // 10 rows of 20, 100 in view
    EXPECT_FLOAT_EQ(report->GetMaxScrollX(), 116.0f); // a 300-wide head, 184 in view
    // A cell reaching under the bar is clipped there and never hit there.
    IGUIElement* cell = report->GetCell(0, 0, CGUIListReport::CELL_TEXT);
    EXPECT_GT(cell->GetAbsoluteRect().x2, 200.0f);
    IGUIElement* hit = Root()->GetElementFromPoint(CTQVector(200, 50));
    EXPECT_TRUE(hit == bar || bar->IsAncestorOf(hit));
    EXPECT_EQ(report->GetChildren().back(), report->GetScrollBars()->Horizontal());
    // The down arrow at the bar's bottom: one row, not to the end; the parent
    // hears of the change.
    Mouse(EMIE_LMOUSE_PRESSED_DOWN, 202, 135);
    Mouse(EMIE_LMOUSE_LEFT_UP, 202, 135);
    EXPECT_FLOAT_EQ(report->GetScrollY(), 20.0f);
    EXPECT_FALSE(cell->IsVisible());
    EXPECT_FLOAT_EQ(report->GetCell(1, 0, CGUIListReport::CELL_TEXT)->GetAbsoluteRect().y1, 40.0f);
    EXPECT_GE(m_parent->GuiEvents(EGET_SCROLLBAR_CHANGED), 1);
    // Moving the bar itself re-places the rows once it says so.
    bar->SetPos(100.0f);
    report->OnEvent(tessel::gui::MakeGuiEvent(bar, nullptr, EGET_SCROLLBAR_CHANGED));
    EXPECT_TRUE(report->GetCell(9, 0, CGUIListReport::CELL_TEXT)->IsVisible());
    EXPECT_EQ(report->GetFirstShow(), 5);
}

// An item or cell that a script takes out of a list (or moves elsewhere) is no
// longer held by the list: it would otherwise be kept alive, and a list put
// below it would make a ring that nothing frees.
TEST_F(GUIListTest, ItemsTakenOutAreNoLongerHeld) {
    REQUIRE_GUI(MakeEngine());
    CGUIListReport* report = MakeReport(CTQRect(0, 0, 200, 200));
    report->AddColumn(u"a", 100, 2);
    report->AppendItemText(u"x");
    Probe* button = MakeProbe(3, CTQRect(0, 0, 10, 10));
    ASSERT_TRUE(report->SetItemBtn(0, 0, button));
    EXPECT_EQ(button->GetReferenceCount(), 2); // the tree's and the report's
    Root()->AddChild(button);
    EXPECT_EQ(report->GetCellKind(0, 0), CGUIListReport::CELL_NONE);
    EXPECT_EQ(button->GetReferenceCount(), 1);
    IGUIElement* head = report->GetHead(0);
    Root()->AddChild(head);
    EXPECT_EQ(report->GetHead(0), nullptr);
    EXPECT_EQ(head->GetReferenceCount(), 1);
    report->ClickHead(0); // a column without head still answers clicks

    auto* icons = new CGUIListIcon(1, CTQRect(0, 0, 100, 100), m_env, Root());
    icons->Drop();
    Probe* item = MakeProbe(4, CTQRect(0, 0, 10, 10));
    icons->AddItem(item);
    EXPECT_EQ(item->GetReferenceCount(), 2);
    item->Remove();
    EXPECT_EQ(icons->GetCount(), 0);
    auto* window = new CGUIListWindow(1, CTQRect(0, 0, 100, 100), m_env, Root());
    window->Drop();
    Probe* piece = MakeProbe(5, CTQRect(0, 0, 10, 10));
    window->AddItem(piece);
    Root()->AddChild(piece);
    EXPECT_EQ(window->GetCount(), 0);
    EXPECT_EQ(piece->GetReferenceCount(), 1);
    auto* office = new CGUIListOffice(1, CTQRect(0, 0, 100, 100), m_env, Root());
    office->Drop();
    office->AppendGroup(nullptr, nullptr);
    office->AppendItem(0, nullptr, nullptr);
    IGUIElement* groupHead = office->GetGroupHead(0);
    groupHead->Grab();
    groupHead->Remove();
    EXPECT_EQ(office->GetGroupHead(0), nullptr);
    EXPECT_EQ(groupHead->GetReferenceCount(), 1);
    groupHead->Drop();
    office->GetItem(0, 0)->Remove();
    EXPECT_EQ(office->GetItemCount(0), 0);
}

// ---- icon list, grouped list, list window ----

TEST_F(GUIListTest, IconListColumnsAndSpacing) {
    REQUIRE_GUI(MakeEngine());
    struct Case {
        float listWidth, cellWidth;
        int columns;
        float spacing;
    };
    // 100 wide with 30-wide cells: three columns, (100 - 90) / 4 = 2.5 → 3.
    // Cells of no width or wider than the list: one column, no spacing below 0.
    const Case cases[] = {{100, 30, 3, 3}, {100, 0, 1, 50}, {20, 30, 1, 0}, {100, 100, 1, 0}};
    for (const Case& c : cases) {
        auto* icons = new CGUIListIcon(1, CTQRect(0, 0, c.listWidth, 100), m_env, Root());
        icons->Drop();
        icons->SetCellSize(CTQSize(c.cellWidth, 30));
        EXPECT_EQ(icons->GetColumns(), c.columns) << c.listWidth << " " << c.cellWidth;
        EXPECT_FLOAT_EQ(icons->GetSpacingX(), c.spacing) << c.listWidth << " " << c.cellWidth;
        for (int i = 0; i < 4; ++i)
            icons->AddItem(MakeProbe(i, CTQRect(0, 0, c.cellWidth, 30)));
        EXPECT_EQ(icons->GetCount(), 4);
    }
    auto* icons = new CGUIListIcon(1, CTQRect(0, 0, 100, 60), m_env, Root());
    icons->Drop();
    icons->SetCellSize(CTQSize(30, 30));
    std::vector<Probe*> items;
    for (int i = 0; i < 7; ++i) {
        items.push_back(MakeProbe(i, CTQRect(0, 0, 30, 30)));
        icons->AddItem(items.back());
    }
    // Item 4: column 1, row 1.
    EXPECT_FLOAT_EQ(items[4]->GetAbsoluteRect().x1, 36.0f);
    EXPECT_FLOAT_EQ(items[4]->GetAbsoluteRect().y1, 36.0f);
    EXPECT_TRUE(items[4]->IsParentReceive());
    // The third row starts at 69, below the view (60 high).
    EXPECT_FALSE(items[6]->IsVisible());
    EXPECT_FLOAT_EQ(icons->GetMaxScrollY(), 42.0f); // 3 + 3 rows of 33, less 60
    icons->ScrollTo(40.0f);
    EXPECT_TRUE(items[6]->IsVisible());
    EXPECT_FALSE(items[0]->IsVisible());
    EXPECT_FALSE(items[0]->IsEnabled());
    Probe* parent = MakeProbe(2, CTQRect(0, 0, 320, 240));
    parent->AddChild(icons);
    Mouse(EMIE_LMOUSE_PRESSED_DOWN, 40, 10); // item 4, now at y -4
    EXPECT_EQ(icons->GetCurItem(), items[4]);
    Mouse(EMIE_LMOUSE_PRESSED_DOWN, 10, 40); // item 6 (column 0) at y 29
    EXPECT_EQ(icons->GetCurItem(), items[6]);
    EXPECT_EQ(icons->GetPrevClick(), items[4]);
    EXPECT_EQ(parent->GuiEvents(EGET_LISTICON_SELECTED), 2);
    EXPECT_TRUE(icons->DeleteItem(6));
    EXPECT_EQ(icons->GetCurItem(), nullptr);
    EXPECT_FALSE(icons->DeleteItem(6));
}

TEST_F(GUIListTest, GroupedListOpensOneGroupAtATime) {
    REQUIRE_GUI(MakeEngine());
    Probe* parent = MakeProbe(2, CTQRect(0, 0, 320, 240));
    auto* office = new CGUIListOffice(1, CTQRect(10, 10, 110, 200), m_env, parent);
    office->Drop();
    std::u16string friends = u"好友", strangers = u"陌生人", a = u"甲";
    EXPECT_EQ(office->AppendGroup(&friends, nullptr), 0);
    EXPECT_EQ(office->AppendGroup(&strangers, nullptr), 1);
    EXPECT_EQ(office->AppendItem(0, &a, nullptr), 0);
    EXPECT_EQ(office->AppendItem(1, nullptr, nullptr), 0);
    EXPECT_EQ(office->AppendItem(5, &a, nullptr), -1);
    EXPECT_EQ(office->GetOpenGroup(), 0);
    EXPECT_EQ(office->GetGroupHead(0)->GetText(), u"好友");
    // Group 0 open: its item under its head, group 1 below.
    EXPECT_TRUE(office->GetItem(0, 0)->IsVisible());
    EXPECT_FALSE(office->GetItem(1, 0)->IsVisible());
    EXPECT_FLOAT_EQ(office->GetGroupHead(1)->GetAbsoluteRect().y1, 58.0f);
    // Inserting a group first moves the others down.
    std::u16string first = u"first";
    EXPECT_EQ(office->InsertGroup(0, &first, nullptr), 0);
    EXPECT_EQ(office->GetOpenGroup(), 1);
    EXPECT_FLOAT_EQ(office->GetGroupHead(2)->GetAbsoluteRect().y1, 82.0f);
    // A click on group 2's head opens it.
    Mouse(EMIE_LMOUSE_PRESSED_DOWN, 50, 90);
    Mouse(EMIE_LMOUSE_LEFT_UP, 50, 90);
    EXPECT_EQ(office->GetOpenGroup(), 2);
    EXPECT_EQ(parent->GuiEvents(EGET_LISTOFFICE_GROUPSELECTED), 1);
    EXPECT_FALSE(office->GetItem(1, 0)->IsVisible());
    EXPECT_TRUE(office->GetItem(2, 0)->IsVisible());
    Mouse(EMIE_LMOUSE_PRESSED_DOWN, 50, 100);
    Mouse(EMIE_LMOUSE_LEFT_UP, 50, 100);
    ASSERT_EQ(parent->GuiEvents(EGET_LISTOFFICE_ITEMSELECTED), 1);
    for (const InputEvent& e : parent->events) {
        if (e.type == EET_GUI_EVENT && e.gui.guiKind == EGET_LISTOFFICE_ITEMSELECTED) {
            EXPECT_EQ(e.gui.caller, office->GetItem(2, 0));
        }
    }
}

TEST_F(GUIListTest, ListWindowKeepsItemPlacesAndScrollsToTheirEdges) {
    REQUIRE_GUI(MakeEngine());
    auto* window = new CGUIListWindow(1, CTQRect(10, 10, 110, 110), m_env, Root());
    window->Drop();
    EXPECT_EQ(window->GetTypeName(), u"CGUIListWindow");
    Probe* a = MakeProbe(1, CTQRect(20, 30, 60, 50));
    Probe* b = MakeProbe(2, CTQRect(150, 180, 170, 200));
    window->AddItem(a);
    window->AddItem(b);
    EXPECT_FLOAT_EQ(a->GetAbsoluteRect().x1, 30.0f);
    EXPECT_TRUE(a->IsVisible());
    EXPECT_FALSE(b->IsVisible());
    EXPECT_FALSE(b->IsEnabled());
    EXPECT_FLOAT_EQ(window->GetMaxScrollX(), 70.0f);
    EXPECT_FLOAT_EQ(window->GetMaxScrollY(), 100.0f);
    window->ScrollTo(500.0f, 500.0f);
    EXPECT_TRUE(b->IsVisible());
    EXPECT_FALSE(a->IsVisible());
    EXPECT_FLOAT_EQ(b->GetAbsoluteRect().x2, 110.0f);
    EXPECT_EQ(window->GetItem(1), b);
    EXPECT_TRUE(window->DeleteItem(1));
    EXPECT_FLOAT_EQ(window->GetScrollY(), 0.0f);
    EXPECT_EQ(window->GetItem(1), nullptr);
}

// ---- on the screen ----

TEST_F(GUIListTest, ReportHeadsSeparatorsAndSelectedRowOnTheScreen) {
    REQUIRE_GUI(MakeEngine(false, 160, 120));
    CTQEngineImpl* engine = CTQEngineImpl::Instance();
    CGUIListReport* report = MakeReport(CTQRect(10, 10, 150, 110));
    report->SetHeadHeight(20.0f);
    report->AddColumn(u"", 60, 2);
    report->AddColumn(u"", 60, 2);
    for (int c = 0; c < 2; ++c)
        report->GetHead(c)->SetBkColor(CTQColor(1.0f, 0.0f, 0.0f, 1.0f)); // red heads
    report->SetHeadLine(CTQColor(0.0f, 1.0f, 0.0f, 1.0f), CTQColor(0.0f, 0.0f, 1.0f, 1.0f), 2.0f);
    report->SetBkHoverColor(CTQColor(1.0f, 1.0f, 0.0f, 1.0f));
    for (int i = 0; i < 6; ++i)
        report->AppendItemText(u"");
    report->SetSelIndex(1);
    engine->Clear(0xFF000000u);
    ASSERT_TRUE(engine->BeginScene(nullptr));
    m_env->Draw();
    engine->EndScene();
    std::vector<uint32_t> p;
    int w = 0, h = 0;
    ASSERT_TRUE(engine->GetDevice()->ReadBackBuffer(p, w, h));
    auto at = [&](int x, int y) { return p[static_cast<size_t>(y) * w + x] & 0xFFFFFFu; };
    EXPECT_EQ(at(40, 20), 0xFF0000u);  // head 0
    EXPECT_EQ(at(100, 20), 0xFF0000u); // head 1
    // Each head is followed by its separator: the light tone one pixel inside
    // the head's right edge, the dark one on it (under the next head, if any),
    // inset by the line space.
    EXPECT_EQ(at(69, 20), 0x0000FFu);
    EXPECT_EQ(at(70, 20), 0xFF0000u);
    EXPECT_EQ(at(129, 20), 0x0000FFu);
    EXPECT_EQ(at(130, 20), 0x00FF00u);
    EXPECT_EQ(at(129, 11), 0xFF0000u);
    // The selected row (second, y 50..70) filled across the view.
    EXPECT_EQ(at(20, 60), 0xFFFF00u);
    EXPECT_EQ(at(140, 60), 0xFFFF00u);
    EXPECT_EQ(at(20, 40), 0u);
    EXPECT_EQ(at(20, 75), 0u);
    // Scrolled so that the selected row lies half under the header: the
    // header keeps its place, the fill is cut at the rows' area.
    report->ScrollTo(0.0f, 30.0f);
    engine->Clear(0xFF000000u);
    ASSERT_TRUE(engine->BeginScene(nullptr));
    m_env->Draw();
    engine->EndScene();
    ASSERT_TRUE(engine->GetDevice()->ReadBackBuffer(p, w, h));
    EXPECT_EQ(at(40, 25), 0xFF0000u);
    EXPECT_EQ(at(40, 35), 0xFFFF00u);
    EXPECT_EQ(at(40, 45), 0u);
}

// ---- the Lua tables ----

class GUIListLuaTest : public GUIListTest {
protected:
    void SetUp() override {
        GUIListTest::SetUp();
        CTQEngineImpl* engine = MakeEngine();
        REQUIRE_GUI(engine);
        L = luaL_newstate();
        engine->RegisterScript(L);
    }
    void TearDown() override {
        if (L != nullptr)
            lua_close(L);
        GUIListTest::TearDown();
    }
    void Run(const std::string& source) {
        ASSERT_EQ(luaL_dostring(L, source.c_str()), 0) << lua_tostring(L, -1);
    }
    std::string Text(const std::string& expr) {
        Run("__v = tostring(" + expr + ")");
        lua_getglobal(L, "__v");
        std::string v = lua_tostring(L, -1);
        lua_pop(L, 1);
        return v;
    }
    lua_State* L = nullptr;
};

TEST_F(GUIListLuaTest, TablesHoldTheirFunctions) {
    Run("function count(t) local n = 0 for _ in pairs(t) do n = n + 1 end return n end");
    EXPECT_EQ(Text("count(TQGUI.LRT)"), "38");
    EXPECT_EQ(Text("count(TQGUI.LTIN)"), "8");
    EXPECT_EQ(Text("count(TQGUI.LOF)"), "5");
    EXPECT_EQ(Text("count(TQGUI.LTWN)"), "5");
}

// Every function of the four tables given nil, forged, stale and mistyped
// handles: nothing breaks, single number, boolean and text results are
// neutral, and everything else answers nothing.
TEST_F(GUIListLuaTest, EveryFunctionAnswersNeutrallyForBadHandles) {
    Run(R"(
        local stale = TQGUI.STX.DYTAddStaticText(nil, 1, "0,0,10,10", "x", nil)
        TQGUI.ELEM.Remove(stale)
        local other = TQGUI.STX.DYTAddStaticText(nil, 2, "0,0,10,10", "y", nil)
        bad = { false, 0, "text", {}, {Pointer = 12345, Type = "GUIListReport"}, stale, other }
        results = {}
        for _, name in ipairs({"LRT", "LTIN", "LOF", "LTWN"}) do
            for fname, f in pairs(TQGUI[name]) do
                if not fname:match("^RES") then
                    for _, h in ipairs(bad) do
                        local r = { pcall(f, h, 0, 0, "1,1", "1,1") }
                        assert(r[1], name .. "." .. fname .. ": " .. tostring(r[2]))
                        local key = name .. "." .. fname
                        results[key] = { n = #r - 1, v = r[2] }
                    end
                end
            end
        end
    )");
    // A sample of each kind of result.
    EXPECT_EQ(Text("results['LRT.GetCount'].v"), "0");
    EXPECT_EQ(Text("results['LRT.FindItem'].v"), "0");
    EXPECT_EQ(Text("results['LRT.IsSelKey'].v"), "false");
    EXPECT_EQ(Text("results['LRT.GetItemText'].v"), "");
    EXPECT_EQ(Text("results['LRT.GetItemKey'].v"), "");
    EXPECT_EQ(Text("results['LRT.AppendItemText'].v"), "0");
    EXPECT_EQ(Text("results['LRT.GetItemImage'].n"), "0");
    EXPECT_EQ(Text("results['LRT.GetItemAnimation'].n"), "0");
    EXPECT_EQ(Text("results['LRT.DeleteAllItem'].n"), "0");
    EXPECT_EQ(Text("results['LTIN.GetCurItem'].n"), "0");
    EXPECT_EQ(Text("results['LTIN.GetCount'].v"), "0");
    EXPECT_EQ(Text("results['LOF.AppendGroup'].v"), "0");
    EXPECT_EQ(Text("results['LTWN.DeleteItem'].v"), "false");
    EXPECT_EQ(Text("results['LTWN.GetItem'].n"), "0");
}

TEST_F(GUIListLuaTest, ReportThroughItsTable) {
    Run(R"(
        SKIN = [[
            ROOMS = { RECT = "0,0,300,200", ELIST_HEAD_HEIGHT = 24, SUBITEM_HEIGHT = 18, SORT = true,
                      ELIST_COLUMN_LIST = { { TEXT = "A", WIDTH = 120, HALIGN = 0, PADDING = "4,0" },
                                            { TEXT = "B", WIDTH = 80, SORT = false } } }
        ]]
    )");
    // The skin script from memory, through the environment.
    lua_getglobal(L, "SKIN");
    std::string skin = lua_tostring(L, -1);
    lua_pop(L, 1);
    CTQScriptFile* script = m_env->CreateSkinScript(u"lists.lua", skin.data(),
                                                    static_cast<unsigned>(skin.size()), SCRIPTFILE_CHUNK);
    ASSERT_NE(script, nullptr);
    m_env->SetSkinScript(script);
    Run(R"(
        r = TQGUI.LRT.RESAddListReport(nil, 40, "ROOMS")
        assert(r and r.Type == "GUIListReport")
        for i, t in ipairs({"b", "a", "c"}) do
            local row = TQGUI.LRT.AppendItemText(r, t)
            TQGUI.LRT.SetItemKey(r, row, "key" .. t)
            TQGUI.LRT.UpdateItemText(r, row, 1, tostring(i))
        end
    )");
    EXPECT_EQ(Text("TQGUI.LRT.GetCount(r)"), "3");
    EXPECT_EQ(Text("TQGUI.LRT.GetItemText(r, 2, 1)"), "3");
    EXPECT_EQ(Text("TQGUI.LRT.SetItemText(r, 2, 1, 'three')"), "true");
    EXPECT_EQ(Text("TQGUI.LRT.UpdateItemText(r, 2, 2, 'none')"), "false");
    EXPECT_EQ(Text("TQGUI.LRT.GetItemText(r, 2, 1)"), "three");
    EXPECT_EQ(Text("TQGUI.LRT.FindItem(r, 'keya')"), "1");
    EXPECT_EQ(Text("TQGUI.LRT.FindItem(r, 'none')"), "-1");
    EXPECT_EQ(Text("TQGUI.LRT.GetItemImage(r, 0, 0)"), "-1");
    EXPECT_EQ(Text("(TQGUI.LRT.GetItemAnimation(r, 0, 0))"), "nil");
    EXPECT_EQ(Text("TQGUI.LRT.IsSelKey(r, 'keya')"), "false");
    Run("TQGUI.LRT.SetSelIndex(r, 1)");
    EXPECT_EQ(Text("TQGUI.LRT.IsSelKey(r, 'keya')"), "true");
    EXPECT_EQ(Text("TQGUI.LRT.GetFirstShow(r)"), "0");
    // Column 0 is sortable by the table's SORT, column 1 not.
    IGUIElement* e = m_env->GetRootGUIElement()->GetElementFromId(40, false);
    ASSERT_NE(e, nullptr);
    auto* report = static_cast<CGUIListReport*>(e);
    EXPECT_TRUE(report->IsColumnSortable(0));
    EXPECT_FALSE(report->IsColumnSortable(1));
    EXPECT_FLOAT_EQ(report->GetHeadHeight(), 24.0f);
    EXPECT_FLOAT_EQ(report->GetHead(1)->GetAbsoluteRect().x1, 120.0f);
    EXPECT_EQ(report->GetCell(0, 0, CGUIListReport::CELL_TEXT)->GetHAlign(), 0);
    EXPECT_FLOAT_EQ(report->GetCell(0, 0, CGUIListReport::CELL_TEXT)->GetTextPadding().width, 4.0f);
    report->ClickHead(0);
    EXPECT_EQ(Text("TQGUI.LRT.GetItemKey(r, 0) .. TQGUI.LRT.GetItemKey(r, 2)"), "keyakeyc");
    EXPECT_EQ(Text("TQGUI.LRT.GetSelIndex(r)"), "0");
    EXPECT_EQ(Text("TQGUI.LRT.GetSelColumn(r)"), "0");
    Run("TQGUI.LRT.SetHeadText(r, 1, 'C')");
    EXPECT_EQ(report->GetHead(1)->GetText(), u"C");
    EXPECT_EQ(Text("TQGUI.LRT.DeleteItem(r, 0)"), "true");
    EXPECT_EQ(Text("TQGUI.LRT.Swap(r, 0, 1)"), "true");
    EXPECT_EQ(Text("TQGUI.LRT.GetItemKey(r, 0)"), "keyc");
    Run("TQGUI.LRT.DeleteAllItem(r)");
    EXPECT_EQ(Text("TQGUI.LRT.GetCount(r)"), "0");
    // The grouped list and the list window say their creation types.
    Run(R"(
        OFFICE = 1
    )");
    EXPECT_EQ(Text("TQGUI.LTWN.RESAddListWindow(nil, 41, 'ROOMS').Type"), "GUIListWindow");
    EXPECT_EQ(Text("TQGUI.LOF.RESAddListOffice(nil, 42, 'ROOMS').Type"), "GUIListOffice");
    EXPECT_EQ(Text("TQGUI.LTIN.RESAddListIcon(nil, 43, 'ROOMS').Type"), "GUIListIcon");
    Run(R"(
        local w = TQGUI.ENV.GetRootGUIElement()
        local win = TQGUI.ELEM.GetElementFromId(w, 41, nil)
        assert(win.Type == "CGUIListWindow")
        local s = TQGUI.STX.DYTAddStaticText(nil, 50, "5,5,10,10", "i", nil)
        TQGUI.LTWN.AddItem(win, s)
        assert(TQGUI.LTWN.GetItem(win, 0).Pointer == s.Pointer)
        assert(TQGUI.LTWN.GetItem(win, 1) == nil)
        local icons = TQGUI.ELEM.GetElementFromId(w, 43, nil)
        TQGUI.LTIN.AddItem(icons, TQGUI.STX.DYTAddStaticText(nil, 51, "0,0,10,10", "j", nil))
        assert(TQGUI.LTIN.GetCount(icons) == 1)
        assert(TQGUI.LTIN.GetCurItem(icons) == nil)
        local office = TQGUI.ELEM.GetElementFromId(w, 42, nil)
        assert(TQGUI.LOF.AppendGroup(office, "g", nil) == 0)
        assert(TQGUI.LOF.InsertItem(office, 0, 0, nil, nil) == 0)
        assert(TQGUI.LOF.AppendItem(office, 3, "x", nil) == -1)
    )");
}

} // namespace
