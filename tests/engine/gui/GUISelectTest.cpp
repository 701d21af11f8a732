#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "GuiFixture.h"
#include "gui/GUIButton.h"
#include "gui/GUIComboBox.h"
#include "gui/GUIContextMenu.h"
#include "gui/GUIScrollBar.h"
#include "gui/GUIScrollBars.h"
#include "gui/GUIStaticText.h"
#include "gui/GUITabControl.h"
#include "gui/GUITree.h"
#include "tessel/core/ITexture.h"
#include "tessel/resources/TQScriptFile.h"

// Tabs, trees, context menus and combo boxes: how they place their parts, what
// they tell their parents, and that scripts may remove them while they speak.

namespace {

class GUISelectTest : public GuiFixture {
protected:
    template <class T, class... Extra> T* Make(const CTQRect& r, IGUIElement* parent, Extra... extra) {
        auto* e = new T(7, r, m_env, parent != nullptr ? parent : Root(), extra...);
        e->Drop();
        return e;
    }
    void Click(float x, float y) {
        Mouse(EMIE_MOUSE_MOVED, x, y);
        Mouse(EMIE_LMOUSE_PRESSED_DOWN, x, y);
        Mouse(EMIE_LMOUSE_LEFT_UP, x, y);
    }
    int HostEvents(int kind) const {
        int n = 0;
        for (const InputEvent& e : m_host_receiver.events)
            n += e.type == EET_GUI_EVENT && e.gui.guiKind == kind ? 1 : 0;
        return n;
    }
    CTQScriptFile* Skin(const char* source) {
        CTQScriptFile* s = m_env->CreateSkinScript(u"select", source, static_cast<unsigned>(strlen(source)),
                                                   SCRIPTFILE_CHUNK);
        EXPECT_NE(s, nullptr);
        m_env->SetSkinScript(s);
        return s;
    }
};

// ---- tab control ----

TEST_F(GUISelectTest, TabsAreLaidOutInOrderAndShowOnlyTheActivePage) {
    REQUIRE_GUI(MakeEngine());
    Probe* parent = MakeProbe(1, CTQRect(0, 0, 300, 200));
    auto* tabs = Make<CGUITabControl>(CTQRect(10, 20, 210, 120), parent, 0);
    Probe* page0 = MakeProbe(10, CTQRect(100, 100, 150, 150), parent);
    Probe* page1 = MakeProbe(11, CTQRect(0, 0, 40, 40), parent);
    CGUITab* t0 = tabs->AddTab(5, u"好友", page0, true);
    CGUITab* t1 = tabs->AddTab(6, u"玩家", page1, false);
    CGUITab* t2 = tabs->AddTab(7, u"房间", nullptr, false);
    ASSERT_EQ(tabs->GetTabCount(), 3);
    EXPECT_EQ(t0->GetTypeName(), u"GUITab");
    EXPECT_EQ(t1->GetID(), 6);
    // Side by side, 50 × 26 each.
    EXPECT_EQ(t0->GetAbsoluteRect(), CTQRect(10, 20, 60, 46));
    EXPECT_EQ(t1->GetAbsoluteRect(), CTQRect(60, 20, 110, 46));
    EXPECT_EQ(t2->GetAbsoluteRect(), CTQRect(110, 20, 160, 46));
    // The placed page sits under the tab row; the other stays where it was.
    EXPECT_EQ(page0->GetAbsoluteRect(), CTQRect(10, 46, 60, 96));
    EXPECT_EQ(page1->GetAbsoluteRect(), CTQRect(0, 0, 40, 40));
    EXPECT_TRUE(page0->IsVisible() && page0->IsEnabled() && t0->IsPressed());
    EXPECT_FALSE(page1->IsVisible() || page1->IsEnabled() || t1->IsPressed());

    // The active index again: true and silent; beyond the last tab: false.
    EXPECT_TRUE(tabs->SetActiveTab(0));
    EXPECT_FALSE(tabs->SetActiveTab(3));
    EXPECT_FALSE(tabs->SetActiveTab(-1));
    EXPECT_EQ(parent->GuiEvents(EGET_TAB_CHANGING) + parent->GuiEvents(EGET_TAB_CHANGED), 0);

    EXPECT_TRUE(tabs->SetActiveTab(1));
    EXPECT_EQ(tabs->GetActiveTab(), 1);
    EXPECT_FALSE(page0->IsVisible() || page0->IsEnabled() || t0->IsPressed());
    EXPECT_TRUE(page1->IsVisible() && page1->IsEnabled() && t1->IsPressed());
    ASSERT_EQ(parent->GuiEvents(EGET_TAB_CHANGING), 1);
    ASSERT_EQ(parent->GuiEvents(EGET_TAB_CHANGED), 1);
    for (const InputEvent& e : parent->events) {
        EXPECT_EQ(e.gui.caller, tabs);
        EXPECT_EQ(e.gui.element, t1);
    }

    // A page given to an inactive tab is hidden; indexes out of range fail.
    Probe* page2 = MakeProbe(12, CTQRect(0, 0, 40, 40), parent);
    EXPECT_TRUE(tabs->SetChildWindow(2, page2, true));
    EXPECT_FALSE(page2->IsVisible() || page2->IsEnabled());
    EXPECT_EQ(page2->GetAbsoluteRect(), CTQRect(10, 46, 50, 86));
    EXPECT_FALSE(tabs->SetChildWindow(3, page2, true));
    // The control itself cannot be a page: hiding it would hide the tabs.
    EXPECT_FALSE(tabs->SetChildWindow(0, tabs, false));
    EXPECT_FALSE(tabs->SetChildWindow(0, parent, false));

    EXPECT_TRUE(tabs->SetTabText(2, u"大厅"));
    EXPECT_EQ(t2->GetText(), u"大厅");
    EXPECT_FALSE(tabs->SetTabText(9, u"x"));
    EXPECT_TRUE(tabs->SetEnableTab(2, false));
    EXPECT_FALSE(tabs->IsEnabledTab(2));
    EXPECT_TRUE(tabs->IsEnabledTab(1));
    EXPECT_FALSE(tabs->IsEnabledTab(9));
    EXPECT_TRUE(tabs->SetVisibleTab(0, false));
    EXPECT_FALSE(tabs->IsVisibleTab(0));
    EXPECT_FALSE(tabs->SetVisibleTab(-2, true));
    EXPECT_FALSE(tabs->IsVisibleTab(-2));
}

TEST_F(GUISelectTest, StackedTabsGoDownAndSkinTabsFollowTheirSize) {
    REQUIRE_GUI(MakeEngine());
    auto* stacked = Make<CGUITabControl>(CTQRect(0, 0, 100, 200), nullptr, 1);
    stacked->AddTab(0, u"a", nullptr, false);
    CGUITab* b = stacked->AddTab(1, u"b", nullptr, false);
    EXPECT_EQ(b->GetRelativeRect(), CTQRect(0, 26, 50, 52));
    // Any direction other than 1 is side by side.
    auto* row = Make<CGUITabControl>(CTQRect(0, 0, 100, 200), nullptr, 2);
    row->AddTab(0, u"a", nullptr, false);
    EXPECT_EQ(row->AddTab(1, u"b", nullptr, false)->GetRelativeRect(), CTQRect(50, 0, 100, 26));

    Skin(R"(
        TABS = { RECT = "10,10,200,100", SUBITEM_SIZE = "60,20",
                 SUBITEM_LIST = { { TEXT = "one" }, { TEXT = "two", RECT = "90,90,5,5" }, "not a table" } }
    )");
    GUICreateArgs args;
    args.table = "TABS";
    args.flag2 = 1;
    auto* skinned = static_cast<CGUITabControl*>(m_env->AddElement(EGUIK_TAB_CONTROL, true, args));
    ASSERT_NE(skinned, nullptr);
    EXPECT_EQ(skinned->GetTypeName(), u"GUITabControl");
    ASSERT_EQ(skinned->GetTabCount(), 2);
    EXPECT_EQ(skinned->GetTab(1)->GetText(), u"two");
    EXPECT_EQ(skinned->GetTab(1)->GetAbsoluteRect(), CTQRect(10, 30, 70, 50));
    EXPECT_TRUE(skinned->GetTab(0)->IsPressed());
    EXPECT_FALSE(skinned->GetTab(1)->IsPressed());
}

// A click on a tab activates it: the parent hears TAB_CHANGING and TAB_CHANGED,
// the script never hears of the tab's own button press, and the active tab
// keeps its pressed look under the pointer and after the release.
TEST_F(GUISelectTest, ClickingATabChangesTabsAndNothingElseGoesUp) {
    REQUIRE_GUI(MakeEngine());
    auto* tabs = Make<CGUITabControl>(CTQRect(0, 0, 200, 100), nullptr, 0);
    CGUITab* t0 = tabs->AddTab(0, u"a", nullptr, false);
    CGUITab* t1 = tabs->AddTab(1, u"b", nullptr, false);
    Click(70, 10);
    EXPECT_EQ(tabs->GetActiveTab(), 1);
    EXPECT_TRUE(t1->IsPressed());
    EXPECT_FALSE(t0->IsPressed());
    EXPECT_FALSE(t1->IsHovered());
    EXPECT_EQ(HostEvents(EGET_TAB_CHANGING), 1);
    EXPECT_EQ(HostEvents(EGET_TAB_CHANGED), 1);
    EXPECT_EQ(HostEvents(EGET_BUTTON_LDOWN), 0);
    EXPECT_EQ(HostEvents(EGET_BUTTON_LUP), 0);
    EXPECT_EQ(HostEvents(EGET_ELEMENT_HOVERED), 0);
    EXPECT_EQ(HostEvents(EGET_ELEMENT_FOCUSED), 0);
    // Clicking the active tab again changes nothing.
    Mouse(EMIE_MOUSE_MOVED, 150, 90);
    Click(70, 10);
    EXPECT_TRUE(t1->IsPressed());
    EXPECT_FALSE(t1->IsHovered());
    EXPECT_EQ(HostEvents(EGET_TAB_CHANGED), 1);
    // A disabled tab cannot be chosen.
    tabs->SetEnableTab(0, false);
    Click(20, 10);
    EXPECT_EQ(tabs->GetActiveTab(), 1);
}

// The script told of a tab change may remove the whole control, or change the
// active tab itself; neither leaves anything behind that is used afterwards.
TEST_F(GUISelectTest, ScriptsMayRemoveOrRedirectTabsWhileTold) {
    REQUIRE_GUI(MakeEngine());
    auto* tabs = Make<CGUITabControl>(CTQRect(0, 0, 200, 100), nullptr, 0);
    tabs->AddTab(0, u"a", nullptr, false);
    tabs->AddTab(1, u"b", nullptr, false);
    tabs->AddTab(2, u"c", nullptr, false);
    m_host_receiver.onEvent = [&](const InputEvent& e) {
        if (e.type == EET_GUI_EVENT && e.gui.guiKind == EGET_TAB_CHANGING && e.gui.element == tabs->GetTab(1))
            tabs->SetActiveTab(2);
        return false;
    };
    EXPECT_TRUE(tabs->SetActiveTab(1));
    EXPECT_EQ(tabs->GetActiveTab(), 2);
    EXPECT_TRUE(tabs->GetTab(2)->IsPressed());
    EXPECT_FALSE(tabs->GetTab(1)->IsPressed());
    m_host_receiver.onEvent = [&](const InputEvent& e) {
        if (e.type == EET_GUI_EVENT && e.gui.guiKind == EGET_TAB_CHANGING)
            static_cast<IGUIElement*>(e.gui.caller)->Remove();
        return false;
    };
    Click(20, 10);
    EXPECT_TRUE(Root()->GetChildren().empty());
    Mouse(EMIE_MOUSE_MOVED, 300, 200);
    Click(20, 10);
}

// ---- context menu ----

TEST_F(GUISelectTest, MenuItemsSelectScrollAndHonourDisabling) {
    REQUIRE_GUI(MakeEngine());
    Probe* parent = MakeProbe(1, CTQRect(0, 0, 300, 240));
    auto* menu = Make<CGUIContextMenu>(CTQRect(100, 50, 180, 110), parent);
    EXPECT_EQ(menu->GetTypeName(), u"GUIContextMenu");
    CGUIButton* a = menu->AddItem(u"查看资料");
    CGUIButton* b = menu->AddItem(u"加为好友");
    CGUIButton* c = menu->AddItem(u"邀请游戏");
    CGUIButton* d = menu->AddItem(u"更多");
    EXPECT_EQ(a->GetAbsoluteRect(), CTQRect(100, 50, 180, 70));
    EXPECT_EQ(c->GetAbsoluteRect(), CTQRect(100, 90, 180, 110));
    // Only the items wholly inside the menu show.
    EXPECT_TRUE(c->IsVisible());
    EXPECT_FALSE(d->IsVisible());

    Click(120, 65);
    ASSERT_EQ(parent->GuiEvents(EGET_MENU_ITEM_SELECTED), 1);
    for (const InputEvent& e : parent->events)
        if (e.type == EET_GUI_EVENT && e.gui.guiKind == EGET_MENU_ITEM_SELECTED) {
            EXPECT_EQ(e.gui.caller, menu);
            EXPECT_EQ(e.gui.element, a);
        }
    EXPECT_EQ(menu->GetSelected(), 0);

    menu->SetEnabledItem(1, false);
    EXPECT_FALSE(menu->SetEnabledItem(7, false));
    Click(120, 75);
    EXPECT_EQ(parent->GuiEvents(EGET_MENU_ITEM_SELECTED), 1);
    EXPECT_FALSE(b->IsEnabled());

    menu->SetItemHeight(30);
    EXPECT_EQ(b->GetAbsoluteRect(), CTQRect(100, 80, 180, 110));
    EXPECT_FALSE(c->IsVisible());
    menu->SetItemHeight(0); // no height: ignored
    EXPECT_EQ(menu->GetItemHeight(), 30.0f);
    menu->ScrollItems(2);
    EXPECT_EQ(c->GetAbsoluteRect(), CTQRect(100, 50, 180, 80));
    EXPECT_TRUE(c->IsVisible() && d->IsVisible());
    EXPECT_FALSE(a->IsVisible() || b->IsVisible());
    menu->ScrollItems(-10);
    EXPECT_EQ(menu->GetFirstVisible(), 0);
}

TEST_F(GUISelectTest, MenuFromSkinScrollsWithItsButtons) {
    REQUIRE_GUI(MakeEngine());
    Skin(R"(
        MENU = { RECT = "10,10,80,100", SUBITEM_COUNT = 3, SUBITEM_HEIGHT = 20, SUBITEM_WIDTH = 70,
                 EMENU_BTN_UP = { SIZE = "20,10" }, EMENU_BTN_DOWN = { SIZE = "20,10" },
                 EMENU_ITEM_LIST = { { TEXT = "1" }, { TEXT = "2" }, { TEXT = "3" }, { TEXT = "4" },
                                     { TEXT = "5" } } }
    )");
    Probe* parent = MakeProbe(1, CTQRect(0, 0, 300, 240));
    GUICreateArgs args;
    args.table = "MENU";
    args.parent = parent;
    auto* menu = static_cast<CGUIContextMenu*>(m_env->AddElement(EGUIK_CONTEXT_MENU, true, args));
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->GetItemCount(), 5);
    ASSERT_NE(menu->GetUpButton(), nullptr);
    EXPECT_EQ(menu->GetUpButton()->GetAbsoluteRect(), CTQRect(40, 10, 60, 20));
    EXPECT_EQ(menu->GetDownButton()->GetAbsoluteRect(), CTQRect(40, 100, 60, 110));
    EXPECT_EQ(menu->GetItem(0)->GetAbsoluteRect(), CTQRect(10, 20, 80, 40));
    EXPECT_EQ(menu->GetItem(0)->GetText(), u"1");
    // Four would fit; SUBITEM_COUNT shows three.
    EXPECT_TRUE(menu->GetItem(2)->IsVisible());
    EXPECT_FALSE(menu->GetItem(3)->IsVisible());
    Click(50, 105);
    EXPECT_EQ(menu->GetFirstVisible(), 1);
    EXPECT_FALSE(menu->GetItem(0)->IsVisible());
    EXPECT_TRUE(menu->GetItem(3)->IsVisible());
    EXPECT_TRUE(m_env->IsFocus(menu));
    EXPECT_EQ(parent->GuiEvents(EGET_BUTTON_LDOWN), 0);
    EXPECT_TRUE(menu->GetUpButton()->IsEnabled());
    Click(50, 105);
    Click(50, 105); // the last item shows: the down button has nothing left to do
    EXPECT_EQ(menu->GetFirstVisible(), 2);
    EXPECT_FALSE(menu->GetDownButton()->IsEnabled());
    Click(50, 105);
    EXPECT_EQ(menu->GetFirstVisible(), 2);
    Click(50, 15);
    Click(50, 15);
    EXPECT_EQ(menu->GetFirstVisible(), 0);
    EXPECT_FALSE(menu->GetUpButton()->IsEnabled());
    EXPECT_TRUE(menu->GetDownButton()->IsEnabled());
    // Clicking its scroll buttons does not close the menu.
    EXPECT_EQ(menu->GetParent(), parent);
}

// Focus passing to anything outside the menu and its items removes the menu;
// passing among its items does not.
TEST_F(GUISelectTest, MenuRemovesItselfWhenTheFocusLeavesIt) {
    REQUIRE_GUI(MakeEngine());
    Probe* outside = MakeProbe(2, CTQRect(200, 200, 250, 230));
    auto* menu = Make<CGUIContextMenu>(CTQRect(10, 10, 90, 70), nullptr);
    CGUIButton* a = menu->AddItem(u"a");
    CGUIButton* b = menu->AddItem(u"b");
    menu->Grab();
    EXPECT_TRUE(m_env->SetFocus(menu));
    EXPECT_TRUE(m_env->SetFocus(a));
    EXPECT_TRUE(m_env->SetFocus(b));
    EXPECT_EQ(menu->GetParent(), Root());
    EXPECT_TRUE(m_env->SetFocus(outside));
    EXPECT_EQ(menu->GetParent(), nullptr);
    EXPECT_TRUE(m_env->IsFocus(outside));
    menu->Drop();

    // The same by a click elsewhere, and by the focus going to nothing.
    auto* second = Make<CGUIContextMenu>(CTQRect(10, 10, 90, 70), nullptr);
    second->AddItem(u"x");
    m_env->SetFocus(second);
    Click(220, 210);
    EXPECT_EQ(Root()->GetElemLayer(second), 0);
    auto* third = Make<CGUIContextMenu>(CTQRect(10, 10, 90, 70), nullptr);
    m_env->SetFocus(third);
    m_env->RemoveFocus(third);
    EXPECT_EQ(Root()->GetElemLayer(third), 0);
    // A press on a disabled item gives it the focus; the menu still goes
    // when the focus moves on.
    auto* fourth = Make<CGUIContextMenu>(CTQRect(10, 10, 90, 70), nullptr);
    fourth->AddItem(u"off");
    fourth->SetEnabledItem(0, false);
    m_env->SetFocus(fourth);
    Click(20, 15);
    EXPECT_TRUE(m_env->IsFocus(fourth->GetItem(0)));
    EXPECT_GT(Root()->GetElemLayer(fourth), 0);
    Click(220, 210);
    EXPECT_EQ(Root()->GetElemLayer(fourth), 0);
}

// A handler of MENU_ITEM_SELECTED that removes the menu, and a menu removing
// itself while the focus moves during the dispatch of a click: the menu and
// its items go without being used afterwards (checked under the sanitizer).
TEST_F(GUISelectTest, MenusRemovedDuringTheirOwnEventsAreSafe) {
    REQUIRE_GUI(MakeEngine());
    auto* menu = Make<CGUIContextMenu>(CTQRect(10, 10, 90, 70), nullptr);
    menu->AddItem(u"a");
    m_host_receiver.onEvent = [&](const InputEvent& e) {
        if (e.type == EET_GUI_EVENT && e.gui.guiKind == EGET_MENU_ITEM_SELECTED) {
            static_cast<IGUIElement*>(e.gui.caller)->Remove();
            return true;
        }
        return false;
    };
    Click(20, 15);
    EXPECT_EQ(HostEvents(EGET_MENU_ITEM_SELECTED), 1);
    EXPECT_TRUE(Root()->GetChildren().empty());
    // The focus still holds the removed item; moving it on is harmless.
    Probe* outside = MakeProbe(2, CTQRect(200, 200, 250, 230));
    Click(220, 210);
    EXPECT_TRUE(m_env->IsFocus(outside));

    // The handler of a focus change removes the menu that is removing itself.
    auto* menu2 = Make<CGUIContextMenu>(CTQRect(10, 10, 90, 70), nullptr);
    CGUIButton* item = menu2->AddItem(u"b");
    m_env->SetFocus(item);
    m_host_receiver.onEvent = [&](const InputEvent& e) {
        if (e.type == EET_GUI_EVENT && e.gui.guiKind == EGET_ELEMENT_FOCUSED)
            for (IGUIElement* c : std::vector<IGUIElement*>(Root()->GetChildren()))
                if (c->GetTypeName() == u"GUIContextMenu")
                    c->Remove();
        return false;
    };
    Click(220, 210);
    EXPECT_EQ(Root()->GetElemLayer(menu2), 0);
    EXPECT_EQ(Root()->GetElemLayer(outside), 1);
    EXPECT_TRUE(m_env->IsFocus(outside));
}

// ---- tree ----

TEST_F(GUISelectTest, TreeItemsIndentCollapseAndToggleOnPress) {
    REQUIRE_GUI(MakeEngine());
    auto* tree = Make<CGUITree>(CTQRect(10, 10, 210, 110), nullptr);
    tree->SetSpacing(2, 1);
    CGUITreeItem* g1 = tree->InsertItem(CTQSize(100, 20), nullptr, nullptr);
    auto* label = new CGUIStaticText(0, CTQRect(0, 0, 60, 20), m_env, nullptr);
    CGUITreeItem* p1 = tree->InsertItem(CTQSize(80, 20), g1, label);
    label->Drop();
    CGUITreeItem* p2 = tree->InsertItem(CTQSize(80, 20), g1, nullptr);
    CGUITreeItem* g2 = tree->InsertItem(CTQSize(100, 20), nullptr, nullptr);
    CGUITreeItem* q1 = tree->InsertItem(CTQSize(80, 20), p1, nullptr);
    ASSERT_TRUE(g1 && p1 && p2 && g2 && q1);
    EXPECT_EQ(g1->GetTypeName(), u"GUITreeItem");
    EXPECT_EQ(p1->GetContent(), label);
    EXPECT_EQ(label->GetParent(), p1);
    EXPECT_EQ(p1->GetNextSibling(), p2);
    EXPECT_EQ(p2->GetPrevSibling(), p1);
    EXPECT_EQ(q1->GetParentItem(), p1);
    EXPECT_EQ(q1->Depth(), 2);
    // Open at first: children 10 px further right than their parent item,
    // each item below the one before, the spacing between them.
    EXPECT_TRUE(g1->IsExpanded() && p1->IsExpanded());
    EXPECT_EQ(g1->GetAbsoluteRect(), CTQRect(12, 11, 112, 31));
    EXPECT_EQ(p1->GetAbsoluteRect(), CTQRect(22, 32, 102, 52));
    EXPECT_EQ(label->GetAbsoluteRect(), CTQRect(22, 32, 82, 52));
    EXPECT_EQ(q1->GetAbsoluteRect(), CTQRect(32, 53, 112, 73));
    EXPECT_EQ(p2->GetAbsoluteRect(), CTQRect(22, 74, 102, 94));
    EXPECT_FLOAT_EQ(g1->HeightBelow(), 60.0f);
    // g2 no longer fits wholly inside the tree: it is hidden.
    EXPECT_EQ(g2->GetAbsoluteRect(), CTQRect(12, 95, 112, 115));
    EXPECT_FALSE(g2->IsVisible());

    // A press through the content element closes its item: the items after
    // it move up by the height that was below it.
    Click(40, 40);
    EXPECT_FALSE(p1->IsExpanded());
    EXPECT_EQ(tree->GetSelected(), p1);
    EXPECT_FALSE(q1->IsVisible() || q1->IsEnabled());
    EXPECT_EQ(p2->GetAbsoluteRect(), CTQRect(22, 53, 102, 73));
    EXPECT_EQ(g2->GetAbsoluteRect(), CTQRect(12, 74, 112, 94));
    EXPECT_TRUE(g2->IsVisible());
    EXPECT_FLOAT_EQ(g1->HeightBelow(), 40.0f);
    // Closing the group hides its whole subtree; opening it again shows what
    // was open below it.
    Click(50, 20);
    EXPECT_FALSE(g1->IsExpanded());
    EXPECT_EQ(tree->GetSelected(), g1);
    EXPECT_FALSE(p1->IsVisible() || p2->IsVisible() || q1->IsVisible());
    EXPECT_EQ(g2->GetAbsoluteRect(), CTQRect(12, 32, 112, 52));
    Click(50, 20);
    EXPECT_TRUE(p1->IsVisible() && p2->IsVisible());
    EXPECT_FALSE(q1->IsVisible());
    Click(50, 20);

    // Items of another tree, and contents that would loop, make nothing.
    auto* other = Make<CGUITree>(CTQRect(0, 0, 50, 50), nullptr);
    EXPECT_EQ(other->InsertItem(CTQSize(10, 10), g1, nullptr), nullptr);
    EXPECT_EQ(tree->InsertItem(CTQSize(10, 10), nullptr, tree), nullptr);
    EXPECT_EQ(tree->InsertItem(CTQSize(10, 10), nullptr, Root()), nullptr);
    EXPECT_EQ(tree->InsertItem(CTQSize(10, 10), nullptr, g2), nullptr);
    // The press on an empty part of the tree is handled and changes nothing.
    Click(200, 100);
    EXPECT_FALSE(g1->IsExpanded());
}

// A tree whose items do not fit scrolls them with its vertical bar (from the
// skin), which stays above the items; the wheel over the tree scrolls too.
TEST_F(GUISelectTest, TreeScrollsItsItemsWithItsScrollBar) {
    REQUIRE_GUI(MakeEngine());
    Skin("TREE = { RECT = '0,0,120,60', SUBSCROLL_SIZE = 10, ELIST_SCROLL_V = {} }");
    GUICreateArgs args;
    args.table = "TREE";
    auto* tree = static_cast<CGUITree*>(m_env->AddElement(EGUIK_TREE, true, args));
    ASSERT_NE(tree, nullptr);
    std::vector<CGUITreeItem*> items;
    for (int i = 0; i < 5; ++i)
        items.push_back(tree->InsertItem(CTQSize(200, 20), nullptr, nullptr));
    CGUIScrollBar* bar = tree->GetScrollBars()->Vertical();
    ASSERT_TRUE(bar->IsVisible());
    EXPECT_EQ(tree->GetChildren().back(), tree->GetScrollBars()->Horizontal());
    // Over the bar, the bar (or its part) is hit, not the wide item under it.
    IGUIElement* hit = Root()->GetElementFromPoint(CTQVector(115, 30));
    EXPECT_TRUE(hit == bar || bar->IsAncestorOf(hit));
    EXPECT_FLOAT_EQ(bar->GetRange(), 40.0f);
    EXPECT_TRUE(items[2]->IsVisible());
    EXPECT_FALSE(items[3]->IsVisible());
    // The down arrow: one step (10) further.
    Click(115, 55);
    EXPECT_FLOAT_EQ(bar->GetPos(), 10.0f);
    EXPECT_EQ(items[1]->GetAbsoluteRect(), CTQRect(0, 10, 200, 30));
    EXPECT_FALSE(items[0]->IsVisible());
    EXPECT_TRUE(items[1]->IsVisible() && items[2]->IsVisible());
    // The wheel while an item's part of the tree has the focus.
    m_env->SetFocus(items[2]);
    InputEvent wheel{};
    wheel.type = EET_MOUSE_INPUT_EVENT;
    wheel.mouse.mouseKind = EMIE_MOUSE_WHEEL;
    wheel.mouse.x = 50;
    wheel.mouse.y = 30;
    wheel.mouse.wheel = -3;
    m_env->PostEventFromUser(wheel);
    EXPECT_FLOAT_EQ(bar->GetPos(), 40.0f);
    EXPECT_TRUE(items[4]->IsVisible());
    EXPECT_EQ(items[4]->GetAbsoluteRect(), CTQRect(0, 40, 200, 60));
    // A tree tall enough for every item needs no scrolling: the view goes back.
    tree->SetSize(120, 200);
    EXPECT_FLOAT_EQ(bar->GetRange(), 0.0f);
    EXPECT_EQ(items[0]->GetAbsoluteRect(), CTQRect(0, 0, 200, 20));
    EXPECT_TRUE(items[4]->IsVisible());
}

// ---- combo box ----

TEST_F(GUISelectTest, ComboBoxListsBelowOrAboveAndChoosesAnItem) {
    REQUIRE_GUI(MakeEngine());
    Probe* parent = MakeProbe(1, CTQRect(0, 0, 320, 240));
    auto* combo = Make<CGUIComboBox>(CTQRect(50, 100, 150, 120), parent, false);
    EXPECT_EQ(combo->GetTypeName(), u"GUIComboBox");
    EXPECT_EQ(combo->GetArrowBtn()->GetAbsoluteRect(), CTQRect(130, 100, 150, 120));
    EXPECT_EQ(combo->GetStaticText()->GetAbsoluteRect(), CTQRect(50, 100, 130, 120));
    combo->SetItemSize(CTQSize(90, 15));
    combo->AddString(u"一");
    combo->AddString(u"二");
    combo->AddString(u"三");
    EXPECT_EQ(combo->GetListSize(), 3);
    CGUIStaticText* item1 = combo->GetItem(1);
    EXPECT_EQ(item1->GetAbsoluteRect(), CTQRect(50, 135, 140, 150));
    EXPECT_EQ(item1->GetBkColor().GetHWColor(), CGUIComboBox::kItemBackground);
    EXPECT_FALSE(combo->GetList()->IsVisible());
    EXPECT_EQ(combo->GetSelIndex(), -1);
    EXPECT_EQ(combo->GetSelString(), u"");

    // The arrow opens the list; a press on an item chooses it.
    Click(140, 110);
    EXPECT_TRUE(combo->IsOpen());
    EXPECT_TRUE(combo->GetList()->IsVisible());
    Mouse(EMIE_MOUSE_MOVED, 60, 140);
    Mouse(EMIE_LMOUSE_PRESSED_DOWN, 60, 140);
    EXPECT_FALSE(combo->IsOpen());
    EXPECT_EQ(combo->GetSelIndex(), 1);
    EXPECT_EQ(combo->GetSelString(), u"二");
    EXPECT_EQ(combo->GetStaticText()->GetText(), u"二");
    EXPECT_EQ(parent->GuiEvents(EGET_COMBOBOX_CHANGED), 1);
    EXPECT_EQ(parent->GuiEvents(EGET_BUTTON_LDOWN), 0);

    // Above the box, counted upwards; any other direction gives zero rectangles.
    combo->SetDirection(1);
    EXPECT_EQ(combo->GetItem(0)->GetAbsoluteRect(), CTQRect(50, 85, 140, 100));
    EXPECT_EQ(combo->GetItem(2)->GetAbsoluteRect(), CTQRect(50, 55, 140, 70));
    combo->SetDirection(5);
    EXPECT_EQ(combo->GetItem(2)->GetRelativeRect(), CTQRect(0, 0, 0, 0));
    combo->SetDirection(0);

    // COUNT items at a time; the wheel over the open list scrolls it.
    combo->SetVisibleCount(2);
    EXPECT_FALSE(combo->GetItem(2)->IsVisible());
    combo->Open(true);
    Mouse(EMIE_MOUSE_MOVED, 60, 125);
    InputEvent wheel{};
    wheel.type = EET_MOUSE_INPUT_EVENT;
    wheel.mouse.mouseKind = EMIE_MOUSE_WHEEL;
    wheel.mouse.x = 60;
    wheel.mouse.y = 125;
    wheel.mouse.wheel = -1;
    m_env->PostEventFromUser(wheel);
    EXPECT_EQ(combo->GetFirstShown(), 1);
    EXPECT_EQ(combo->GetItem(2)->GetAbsoluteRect(), CTQRect(50, 135, 140, 150));
    EXPECT_FALSE(combo->GetItem(0)->IsVisible());
    // The focus leaving the box closes the list.
    Probe* outside = MakeProbe(3, CTQRect(250, 10, 300, 40));
    m_env->SetFocus(combo->GetItem(1));
    m_env->SetFocus(outside);
    EXPECT_FALSE(combo->IsOpen());

    // Item colours: the one item's colour and the hover colours.
    combo->SetItemColor(0, CTQColor(0xFF112233u), CTQColor(0xFF445566u));
    EXPECT_EQ(combo->GetItem(0)->GetTextColor().GetHWColor(), 0xFF112233u);
    combo->SetItemColor(9, CTQColor(0xFF010203u), CTQColor(0xFF040506u));
    combo->AddString(u"四");
    EXPECT_EQ(combo->GetItem(3)->GetTextColor().GetHWColor(), 0xFF010203u);
    combo->SetSelIndex(3);
    EXPECT_EQ(combo->GetSelString(), u"四");
    combo->SetSelIndex(8); // no such item: unchanged
    EXPECT_EQ(combo->GetSelIndex(), 3);
    EXPECT_EQ(combo->GetString(-1), u"");
    combo->Clear();
    EXPECT_EQ(combo->GetListSize(), 0);
    EXPECT_EQ(combo->GetSelIndex(), -1);
    EXPECT_EQ(combo->GetStaticText()->GetText(), u"");
    for (IGUIElement* c : combo->GetList()->GetChildren())
        EXPECT_NE(c->GetTypeName(), u"GUIStaticText");
}

TEST_F(GUISelectTest, ComboBoxRemovedByItsChangeHandlerIsSafe) {
    REQUIRE_GUI(MakeEngine());
    auto* combo = Make<CGUIComboBox>(CTQRect(50, 100, 150, 120), nullptr, false);
    combo->AddString(u"a");
    m_host_receiver.onEvent = [&](const InputEvent& e) {
        if (e.type == EET_GUI_EVENT && e.gui.guiKind == EGET_COMBOBOX_CHANGED)
            static_cast<IGUIElement*>(e.gui.caller)->Remove();
        return false;
    };
    Click(140, 110);
    Mouse(EMIE_MOUSE_MOVED, 60, 130);
    Mouse(EMIE_LMOUSE_PRESSED_DOWN, 60, 130);
    Mouse(EMIE_LMOUSE_LEFT_UP, 60, 130);
    EXPECT_EQ(HostEvents(EGET_COMBOBOX_CHANGED), 1);
    EXPECT_TRUE(Root()->GetChildren().empty());
    Mouse(EMIE_MOUSE_MOVED, 300, 10);
}

TEST_F(GUISelectTest, ComboBoxFromSkin) {
    REQUIRE_GUI(MakeEngine());
    Skin(R"(
        COMBO = { RECT = "10,10,100,20", SUBITEM_SIZE = "100,16", HALIGN = 0, ECOMBOBOX_DIR = 1, COUNT = 4,
                  COLOR = "255,10,20,30" }
    )");
    GUICreateArgs args;
    args.table = "COMBO";
    auto* combo = static_cast<CGUIComboBox*>(m_env->AddElement(EGUIK_COMBO_BOX, true, args));
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->GetDirection(), 1);
    EXPECT_EQ(combo->GetHAlign(), 0);
    EXPECT_EQ(combo->GetStaticText()->GetHAlign(), 0);
    combo->AddString(u"x");
    EXPECT_EQ(combo->GetItem(0)->GetAbsoluteRect(), CTQRect(10, -6, 110, 10));
    EXPECT_EQ(combo->GetItem(0)->GetHAlign(), 0);
    EXPECT_EQ(combo->GetItem(0)->GetTextColor().GetHWColor(), 0xFF0A141Eu);
    // Without a skin script there is no combo box.
    m_env->SetSkinScript(nullptr);
    EXPECT_EQ(m_env->AddElement(EGUIK_COMBO_BOX, true, args), nullptr);
}

// The drop-down's scroll bar (ELIST_SCROLL_V): its range is the item count,
// its position the first item shown; the list stays full and open while the
// bar is used.
TEST_F(GUISelectTest, ComboListScrollsWithItsScrollBar) {
    REQUIRE_GUI(MakeEngine());
    Skin("COMBO = { RECT = '10,10,100,20', SUBITEM_SIZE = '100,16', COUNT = 2, SUBSCROLL_SIZE = 10, "
         "ELIST_SCROLL_V = {} }");
    GUICreateArgs args;
    args.table = "COMBO";
    auto* combo = static_cast<CGUIComboBox*>(m_env->AddElement(EGUIK_COMBO_BOX, true, args));
    ASSERT_NE(combo, nullptr);
    for (const char16_t* t : {u"a", u"b", u"c", u"d"})
        combo->AddString(t);
    CGUIScrollBar* bar = combo->GetList()->GetScrollBars()->Vertical();
    ASSERT_TRUE(bar->IsVisible());
    EXPECT_FLOAT_EQ(bar->GetRange(), 4.0f);
    EXPECT_EQ(bar->GetAbsoluteRect(), CTQRect(100, 30, 110, 62));
    // Items leave room for the bar.
    EXPECT_EQ(combo->GetItem(0)->GetAbsoluteRect(), CTQRect(10, 30, 100, 46));
    combo->Open(true);
    Click(105, 58); // the bar's down arrow
    EXPECT_TRUE(combo->IsOpen());
    EXPECT_EQ(combo->GetFirstShown(), 1);
    EXPECT_FLOAT_EQ(bar->GetPos(), 1.0f);
    EXPECT_EQ(combo->GetItem(1)->GetAbsoluteRect(), CTQRect(10, 30, 100, 46));
    EXPECT_FALSE(combo->GetItem(0)->IsVisible());
    Click(105, 58);
    Click(105, 58);
    // Two items always show: the last first item is the third.
    EXPECT_EQ(combo->GetFirstShown(), 2);
    EXPECT_TRUE(combo->GetItem(3)->IsVisible());
    EXPECT_EQ(HostEvents(EGET_SCROLLBAR_CHANGED), 0);
    // Choosing still works on the scrolled list.
    Mouse(EMIE_MOUSE_MOVED, 20, 50);
    Mouse(EMIE_LMOUSE_PRESSED_DOWN, 20, 50);
    EXPECT_EQ(combo->GetSelString(), u"d");
    EXPECT_FALSE(combo->IsOpen());
}

// ---- on the screen ----

class GUISelectPixelTest : public GUISelectTest {
protected:
    std::vector<uint32_t> Frame(int& w) {
        CTQEngineImpl* engine = CTQEngineImpl::Instance();
        engine->Clear(0xFF000000u);
        EXPECT_TRUE(engine->BeginScene(nullptr));
        m_env->Draw();
        engine->EndScene();
        std::vector<uint32_t> pixels;
        int h = 0;
        EXPECT_TRUE(engine->GetDevice()->ReadBackBuffer(pixels, w, h));
        return pixels;
    }
    static uint32_t At(const std::vector<uint32_t>& p, int w, int x, int y) {
        return p[static_cast<size_t>(y) * w + x] & 0xFFFFFFu;
    }
};

// A tab row drawn with its pictures: the active tab pressed, the others normal;
// the pointer over the active tab keeps it pressed; a context menu's background.
TEST_F(GUISelectPixelTest, TabRowShowsTheActiveTabPressed) {
    REQUIRE_GUI(MakeEngine(false, 200, 120));
    // Normal, hover and pressed looks: three cells of one colour each.
    ITexture* t = CTQEngineImpl::Instance()->TextureCreate(30, 10);
    std::vector<unsigned> px(300);
    for (size_t i = 0; i < px.size(); ++i)
        px[i] = (i % 30) < 10 ? 0xFFFF0000u : ((i % 30) < 20 ? 0xFF00FF00u : 0xFF0000FFu);
    ASSERT_TRUE(t->SetRows(30, 10, px.data()));
    auto* tabs = Make<CGUITabControl>(CTQRect(10, 10, 190, 60), nullptr, 0);
    for (int i = 0; i < 3; ++i) {
        CGUITab* tab = tabs->AddTab(i, u"", nullptr, false);
        tab->SetNormalImage(t, CTQRect(0, 0, 10, 10));
        tab->SetHoverImage(t, CTQRect(10, 0, 20, 10));
        tab->SetPressImage(t, CTQRect(20, 0, 30, 10));
    }
    int w = 0;
    auto p = Frame(w);
    EXPECT_EQ(At(p, w, 35, 23), 0x0000FFu);
    EXPECT_EQ(At(p, w, 85, 23), 0xFF0000u);
    EXPECT_EQ(At(p, w, 135, 23), 0xFF0000u);
    EXPECT_EQ(At(p, w, 35, 45), 0u); // below the row
    Mouse(EMIE_MOUSE_MOVED, 85, 23);
    p = Frame(w);
    EXPECT_EQ(At(p, w, 85, 23), 0x00FF00u);
    Mouse(EMIE_LMOUSE_PRESSED_DOWN, 85, 23);
    Mouse(EMIE_LMOUSE_LEFT_UP, 85, 23);
    p = Frame(w);
    EXPECT_EQ(At(p, w, 85, 23), 0x0000FFu);
    EXPECT_EQ(At(p, w, 35, 23), 0xFF0000u);
    Mouse(EMIE_MOUSE_MOVED, 86, 24);
    p = Frame(w);
    EXPECT_EQ(At(p, w, 85, 23), 0x0000FFu);

    // Tabs without pictures: background colour, hover background while active.
    auto* plain = Make<CGUITabControl>(CTQRect(10, 70, 110, 100), nullptr, 0);
    CGUITab* a = plain->AddTab(0, u"", nullptr, false);
    CGUITab* b = plain->AddTab(1, u"", nullptr, false);
    for (CGUITab* tab : {a, b}) {
        tab->SetBkColor(CTQColor(0xFF404040u));
        tab->SetBkHoverColor(CTQColor(0xFFC0C0C0u));
    }
    p = Frame(w);
    EXPECT_EQ(At(p, w, 30, 80), 0xC0C0C0u);
    EXPECT_EQ(At(p, w, 80, 80), 0x404040u);

    // A menu: its background colour, then its picture over it.
    auto* menu = Make<CGUIContextMenu>(CTQRect(150, 70, 190, 110), nullptr);
    menu->SetBkColor(CTQColor(0xFF00FFFFu));
    p = Frame(w);
    EXPECT_EQ(At(p, w, 170, 90), 0x00FFFFu);
    menu->SetBkImage(t);
    p = Frame(w);
    EXPECT_NE(At(p, w, 170, 90), 0x00FFFFu);
    t->Drop();
}

} // namespace
