/*
 * Runs Lua snippets against the widget tables the engine registers and sends mouse input through
 * the GUI, so calls are tested both from script to widget and from widget to script. The fixture
 * holds one Lua state per test, and its receiver turns a GUI event into a script call and returns
 * the script's answer to the GUI. Chunks run one after another share only globals, so a handler or
 * result that a later chunk needs must be global. The last test swaps in a receiver that calls a
 * method on a table, and loads the demo scripts from disk.
 */
#include <lua.hpp>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "GuiFixture.h"
#include "tessel/resources/TQScriptFile.h"

// The tab control, tree, menu and combo box tables: their type texts, their
// answers for handles that name no live widget of their kind, and a script
// that removes a menu from its own selection handler.

namespace {

class GUISelectLuaTest : public GuiFixture {
protected:
    void SetUp() override {
        GuiFixture::SetUp();
        CTQEngineImpl* engine = MakeEngine();
        REQUIRE_GUI(engine);
        // A new state has no libraries, not even assert or pairs. RegisterScript therefore has to
        // fill it before the first Run.
        L = luaL_newstate();
        engine->RegisterScript(L);
        // GUI events reach the script's handler as the hall's would.
        m_host_receiver.onEvent = [this](const InputEvent& e) {
            if (e.type != EET_GUI_EVENT)
                return false;
            // OnGui is looked up again for each GUI event, so a script may define or replace it at
            // any time. While there is none, the value just fetched is popped to keep the stack
            // level, and the event counts as unhandled.
            lua_getglobal(L, "OnGui");
            if (!lua_isfunction(L, -1)) {
                lua_pop(L, 1);
                return false;
            }
            lua_pushinteger(L, e.gui.guiKind);
            e.gui.caller->PushToLua(L);
            // A missing element, or one whose PushToLua reports false, is passed as 0. The handler
            // thus gets its three arguments in fixed places, matching the count given to
            // lua_pcall.
            if (e.gui.element == nullptr || !e.gui.element->PushToLua(L))
                lua_pushinteger(L, 0);
            // EXPECT is used because ASSERT returns without a value and cannot stand in a lambda
            // that returns bool. The call leaves exactly one value either way, the result or the
            // error message, so the single pop below balances both cases.
            EXPECT_EQ(lua_pcall(L, 3, 1, 0), 0) << lua_tostring(L, -1);
            bool handled = lua_toboolean(L, -1) != 0;
            lua_pop(L, 1);
            return handled;
        };
    }
    void TearDown() override {
        // L stays null if SetUp ends before making the state, and lua_close must not be given
        // null.
        if (L != nullptr)
            lua_close(L);
        GuiFixture::TearDown();
    }
    void Run(const std::string& source) {
        // Syntax errors, runtime errors and failed Lua asserts all give a nonzero result here,
        // with the message on top of the stack. ASSERT leaves only this helper, so the calling
        // test goes on with its next statement.
        ASSERT_EQ(luaL_dostring(L, source.c_str()), 0) << lua_tostring(L, -1);
    }
    void Skin(const char* source) {
        CTQScriptFile* s = m_env->CreateSkinScript(u"select", source, static_cast<unsigned>(strlen(source)),
                                                   SCRIPTFILE_CHUNK);
        // Stops before a null script is made current. As in Run, only the helper is left, not the
        // test.
        ASSERT_NE(s, nullptr);
        m_env->SetSkinScript(s);
    }
    void Click(float x, float y) {
        // The move comes first so that the pointer is already over the target when the press
        // arrives, as with a real mouse.
        Mouse(EMIE_MOUSE_MOVED, x, y);
        Mouse(EMIE_LMOUSE_PRESSED_DOWN, x, y);
        Mouse(EMIE_LMOUSE_LEFT_UP, x, y);
    }
    lua_State* L = nullptr;
};

TEST_F(GUISelectLuaTest, BadHandlesGetNeutralAnswers) {
    // The bad handles cover a removed widget, invented pointers (one with a fitting Type text), a
    // live widget of another kind, a texture, the root handle and values that are no handle.
    // Counting results with select('#') tells "returns nothing" from "returns nil", which a
    // comparison with nil cannot. In the final loop pairs skips the nil entry, leaving 10 values:
    // 29 functions × 6 argument counts × 10 values make 1740 calls. Lua errors are swallowed by
    // pcall there, so that loop only shows that the process survives.
    Run(R"(
        function count(t) local n = 0 for _ in pairs(t) do n = n + 1 end return n end
        assert(count(TQGUI.TBCL) == 11 and count(TQGUI.TVN) == 2)
        assert(count(TQGUI.MENU) == 5 and count(TQGUI.CBBX) == 11)
        -- no skin script: nothing is made
        assert(TQGUI.TBCL.RESAddTabControl(nil, 1, "T", 0) == nil)
        assert(TQGUI.TVN.RESAddTree(nil, 1, "T") == nil)
        assert(TQGUI.MENU.RESAddMenu(nil, 1, "T") == nil)
        assert(TQGUI.CBBX.RESAddComboBox(nil, 1, "T", false) == nil)
        local stale = TQGUI.MENU.DYTAddMenu(nil, 1, "0,0,10,10")
        assert(stale.Type == "GUIContextMenu")
        TQGUI.ELEM.Remove(stale)
        local button = TQGUI.BTN.DYTAddButton(nil, 2, "0,0,10,10")
        local bad = { stale, {Pointer = 12345}, {Pointer = 4096, Type = "GUIComboBox"}, button,
                      TQEngine.TextureCreate(2, 2), TQGUI_Handler, {}, 7, "x" }
        for _, h in ipairs(bad) do
            local T = TQGUI.TBCL
            assert(T.SetActiveTab(h, 0) == false and T.GetActiveTab(h) == 0 and T.GetTabCount(h) == 0)
            assert(T.SetChildWindow(h, 0, button, true) == false)
            assert(T.SetEnableTab(h, 0, true) == false and T.IsEnabledTab(h, 0) == false)
            assert(T.SetVisibleTab(h, 0, true) == false and T.IsVisibleTab(h, 0) == false)
            assert(select('#', T.AddTab(h, 0, "a", nil, false)) == 0)
            assert(select('#', T.SetTabText(h, 0, "a")) == 0)
            assert(select('#', TQGUI.TVN.InsertItem(h, "10,10", nil, nil)) == 0)
            local M = TQGUI.MENU
            assert(select('#', M.SetEnabledItem(h, 0, true)) == 0)
            assert(select('#', M.AddItem(h, "a")) == 0)
            assert(select('#', M.SetItemHeight(h, 20)) == 0)
            local C = TQGUI.CBBX
            assert(C.GetSelIndex(h) == 0 and C.GetString(h, 0) == "" and C.GetSelString(h) == "")
            assert(select('#', C.GetListSize(h)) == 0)
            assert(select('#', C.GetStaticText(h)) == 0 and select('#', C.GetArrowBtn(h)) == 0)
            for _, f in ipairs({C.AddString, C.SetSelIndex, C.Clear}) do
                assert(select('#', f(h, 1)) == 0)
            end
            assert(select('#', C.SetItemColor(h, 0, "255,0,0,0", "255,0,0,0")) == 0)
        end
        -- odd values in every place of every function
        local values = { nil, false, 0, -1, 1e300, 0/0, "", "text", {}, stale, button }
        local calls = 0
        for _, t in ipairs({TQGUI.TBCL, TQGUI.TVN, TQGUI.MENU, TQGUI.CBBX}) do
            for _, f in pairs(t) do
                for n = 0, 5 do
                    for _, v in pairs(values) do
                        local args = {}
                        for i = 1, n do args[i] = v end
                        pcall(f, unpack(args, 1, n))
                        calls = calls + 1
                    end
                end
            end
        end
        assert(calls > 0)
    )");
}

TEST_F(GUISelectLuaTest, WidgetsMadeAndWorkedThroughTheirTables) {
    // RECT holds x, y, width and height. With tabs 20 high in a control at y 0, a page placed
    // under the row starts at y 20, which the script checks.
    Skin(R"(
        TABS = { RECT = "0,0,200,30", SUBITEM_SIZE = "60,20" }
        TREE = { RECT = "0,40,150,150", ELIST_SWIDTH = 2, ELIST_SHEIGHT = 1 }
        MENU = { RECT = "200,40,80,60", SUBITEM_HEIGHT = 20,
                 EMENU_ITEM_LIST = { { TEXT = "a" }, { TEXT = "b" } } }
        COMBO = { RECT = "200,150,100,20", SUBITEM_SIZE = "100,16", COUNT = 3 }
    )");
    // Indexes count from 0: with two tabs, 1 is the last valid one and 2 is refused. The skin
    // gives the menu items 0 and 1, so the added "c" is item 2. Widgets are compared by Pointer
    // because Lua compares tables by identity, and the same menu carries the type text GUIMenu
    // when made but GUIContextMenu when looked up by id. A live combo box with nothing chosen
    // answers -1, whereas a bad handle gets 0.
    Run(R"(
        local tabs = TQGUI.TBCL.RESAddTabControl(nil, 1, "TABS", 0)
        assert(tabs.Type == "GUITabControl")
        local page = TQGUI.STX.DYTAddStaticText(nil, 9, "0,0,50,50", "", nil)
        TQGUI.TBCL.AddTab(tabs, 100, "friends", page, true)
        TQGUI.TBCL.AddTab(tabs, 101, "players", nil, false)
        assert(TQGUI.TBCL.GetTabCount(tabs) == 2 and TQGUI.TBCL.GetActiveTab(tabs) == 0)
        assert(select(2, TQGUI.ELEM.GetAbsoluteRect(page)) == 20)
        assert(TQGUI.TBCL.SetActiveTab(tabs, 1) == true)
        assert(TQGUI.ELEM.IsVisible(page) == false)
        assert(TQGUI.TBCL.SetActiveTab(tabs, 2) == false)
        assert(TQGUI.TBCL.SetChildWindow(tabs, 0, page, false) == true)
        TQGUI.TBCL.SetTabText(tabs, 1, "all")
        assert(TQGUI.ELEM.GetText(TQGUI.ELEM.GetElementFromId(tabs, 101, nil)) == "all")
        assert(TQGUI.TBCL.SetEnableTab(tabs, 0, false) == true and TQGUI.TBCL.IsEnabledTab(tabs, 0) == false)
        assert(TQGUI.TBCL.SetVisibleTab(tabs, 0, false) == true and TQGUI.TBCL.IsVisibleTab(tabs, 0) == false)

        local tree = TQGUI.TVN.RESAddTree(nil, 2, "TREE")
        assert(tree.Type == "GUITree")
        local group = TQGUI.TVN.InsertItem(tree, "100,20", nil, nil)
        assert(group.Type == "GUITreeItem")
        local name = TQGUI.STX.DYTAddStaticText(nil, 3, "0,0,60,18", "name", nil)
        local item = TQGUI.TVN.InsertItem(tree, "80,18", group, name)
        assert(item.Type == "GUITreeItem" and TQGUI.ELEM.GetParent(name).Pointer == item.Pointer)
        -- a tree is no parent item, nor a stale item, nor an item of another tree
        assert(TQGUI.TVN.InsertItem(tree, "10,10", tree, nil) == nil)
        local other = TQGUI.TVN.RESAddTree(nil, 4, "TREE")
        assert(TQGUI.TVN.InsertItem(other, "10,10", group, nil) == nil)
        assert(TQGUI.TVN.InsertItem(tree, "10,10", nil, {Pointer = 99}) == nil)
        assert(TQGUI.TVN.InsertItem(tree, nil, nil, nil) == nil)

        local menu = TQGUI.MENU.RESAddMenu(nil, 5, "MENU")
        assert(menu.Type == "GUIMenu")
        TQGUI.MENU.AddItem(menu, "c")
        TQGUI.MENU.SetEnabledItem(menu, 2, false)
        TQGUI.MENU.SetItemHeight(menu, 15)
        local own = TQGUI.ELEM.GetElementFromId(TQGUI_Handler, 5, nil)
        assert(own.Type == "GUIContextMenu" and own.Pointer == menu.Pointer)

        local combo = TQGUI.CBBX.RESAddComboBox(nil, 6, "COMBO", true)
        assert(combo.Type == "GUIComboBox")
        assert(TQGUI.CBBX.GetListSize(combo) == 0 and TQGUI.CBBX.GetSelIndex(combo) == -1)
        TQGUI.CBBX.AddString(combo, "one")
        TQGUI.CBBX.AddString(combo, "two")
        assert(TQGUI.CBBX.GetListSize(combo) == 2 and TQGUI.CBBX.GetString(combo, 1) == "two")
        assert(TQGUI.CBBX.GetSelString(combo) == "")
        TQGUI.CBBX.SetSelIndex(combo, 1)
        assert(TQGUI.CBBX.GetSelIndex(combo) == 1 and TQGUI.CBBX.GetSelString(combo) == "two")
        local label = TQGUI.CBBX.GetStaticText(combo)
        assert(label.Type == "GUIStaticText" and TQGUI.ELEM.GetText(label) == "two")
        assert(TQGUI.CBBX.GetArrowBtn(combo).Type == "GUIButton")
        TQGUI.CBBX.SetItemColor(combo, 0, "255,255,0,0", "255,0,0,255")
        TQGUI.CBBX.Clear(combo)
        assert(TQGUI.CBBX.GetListSize(combo) == 0 and TQGUI.CBBX.GetSelString(combo) == "")
    )");
}

// The hall's usual menu handler: remove the menu once an item is chosen.
TEST_F(GUISelectLuaTest, AScriptRemovesItsMenuFromTheSelectionHandler) {
    Run(R"(
        menu = TQGUI.MENU.DYTAddMenu(nil, 1, "10,10,80,60")
        TQGUI.MENU.AddItem(menu, "look")
        TQGUI.MENU.AddItem(menu, "add")
        TQGUI.ENV.SetFocus(menu)
        function OnGui(kind, caller, element)
            if kind == TQGUI.GUIEvent.MENU_ITEM_SELECTED then
                chosen = TQGUI.ELEM.GetText(element)
                TQGUI.ELEM.Remove(caller)
                return true
            end
            return false
        end
    )");
    // The menu starts at y 10 and its items are 20 high by default, so "look" covers 10 to 30 and
    // "add" 30 to 50. A click at y 35 chooses "add".
    Click(20, 35);
    Run("assert(chosen == 'add')");
    EXPECT_TRUE(Root()->GetChildren().empty());
    // The Lua table outlives the widget; asking through it must give the neutral 0 instead of
    // reaching the removed menu.
    Run("assert(TQGUI.ELEM.GetID(menu) == 0)");
    // More input after the removal, on empty ground and then where the item was, gives any focus
    // or hover still held on the old menu a chance to be used.
    Click(200, 200);
    Click(20, 35);
    Run("assert(chosen == 'add')");
}

} // namespace

namespace {

std::string ReadSource(const std::string& name) {
    // Binary mode keeps the bytes and the length unchanged. A file that cannot be opened reads as
    // an empty string, which the caller has to check.
    std::ifstream in(std::string(DEMO_SCRIPT_DIR) + "/" + name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The demo hall's player panel, run as the hall runs it: a right press over a
// player's name opens the menu under the pointer, a click on an item is logged
// and closes it; a right press elsewhere opens nothing, and a press outside an
// open menu closes it.
TEST_F(GUISelectLuaTest, TheHallsPlayerPanelOpensItsMenuOnAName) {
    std::string skin = ReadSource("playerskin.lua");
    std::string players = ReadSource("players.lua");
    // An empty chunk would load and run without error, and the test would fail only later, at
    // hall_players().
    ASSERT_FALSE(skin.empty() || players.empty());
    // Unlike Skin, this only creates the script under its path name; the test itself does not make
    // it current.
    ASSERT_NE(m_env->CreateSkinScript(u"Hall\\Script\\playerskin.luac", skin.data(),
                                      static_cast<unsigned>(skin.size()), SCRIPTFILE_CHUNK),
              nullptr);
    // These globals must exist before the panel's code runs. The two methods only decline events,
    // and hall_log collects texts in logged, whose newest entry the checks below read.
    Run(R"(
        l_GameWnd = {}
        logged = {}
        function hall_log(text) table.insert(logged, text) end
        function l_GameWnd:lf_MouseEvent() return false end
        function l_GameWnd:lf_GUIEvent() return false end
    )");
    // Loading only compiles the chunk. The lua_pcall after it runs the definitions, and only then
    // can hall_players be called.
    ASSERT_EQ(luaL_loadbuffer(L, players.data(), players.size(), "players.lua"), 0);
    ASSERT_EQ(lua_pcall(L, 0, 0, 0), 0) << lua_tostring(L, -1);
    Run("hall_players()");
    m_host_receiver.onEvent = [this](const InputEvent& e) {
        if (e.type != EET_GUI_EVENT)
            return false;
        lua_getglobal(L, "l_GameWnd");
        lua_getfield(L, -1, "lf_GUIEvent");
        // Moves the function below the table, so the table becomes the first argument, as in a Lua
        // call with a colon. That makes four arguments: self, kind, caller and element.
        lua_insert(L, -2);
        lua_pushinteger(L, e.gui.guiKind);
        e.gui.caller->PushToLua(L);
        if (e.gui.element == nullptr || !e.gui.element->PushToLua(L))
            lua_pushinteger(L, 0);
        EXPECT_EQ(lua_pcall(L, 4, 1, 0), 0) << lua_tostring(L, -1);
        bool handled = lua_toboolean(L, -1) != 0;
        lua_pop(L, 1);
        return handled;
    };
    // The engine offers input to the hall first, then to the GUI.
    auto press = [this](int kind, float x, float y) {
        // The method's answer is not looked at: the GUI gets the press even if the hall handled
        // it. The coordinates arrive as text such as 50.000000, which Lua reads as plain numbers.
        Run("l_GameWnd:lf_MouseEvent(" + std::to_string(kind) + ", " + std::to_string(x) + ", " +
            std::to_string(y) + ", 0)");
        Mouse(EMIE_MOUSE_MOVED, x, y);
        Mouse(kind, x, y);
        // The release has to match the button pressed: a right press gets a right release, and any
        // other kind a left one.
        Mouse(kind == EMIE_RMOUSE_PRESSED_DOWN ? EMIE_RMOUSE_LEFT_UP : EMIE_LMOUSE_LEFT_UP, x, y);
    };
    Run("assert(logged[#logged] == 'players: built')");
    IGUIElement* tabs = Root()->GetElementFromId(600, false);
    ASSERT_NE(tabs, nullptr);
    auto menus = [this]() {
        int n = 0;
        // Only direct children of the root are counted, so a menu nested in another widget would
        // not show up here.
        for (IGUIElement* c : Root()->GetChildren())
            n += c->GetTypeName() == u"GUIContextMenu" ? 1 : 0;
        return n;
    };
    // The second name of the first group (张伟 at y 420, 王芳 at 442).
    press(EMIE_RMOUSE_PRESSED_DOWN, 50, 450);
    ASSERT_EQ(menus(), 1);
    IGUIElement* menu = Root()->GetElementFromId(650, false);
    ASSERT_NE(menu, nullptr);
    // The top left corner is the press point itself, and the menu is 90 wide and 66 high. The next
    // press, at y 480, is thus 30 below its top.
    EXPECT_EQ(menu->GetAbsoluteRect(), CTQRect(50, 450, 140, 516));
    // 加为好友, the second item.
    press(EMIE_LMOUSE_PRESSED_DOWN, 60, 480);
    EXPECT_EQ(menus(), 0);
    // The doubled backslashes leave decimal byte escapes for Lua to read, so the logged text is
    // compared byte by byte, whatever encoding this source file has. The second argument of assert
    // shows the actual entry on failure.
    Run("assert(logged[#logged] == 'players: \\188\\211\\206\\170\\186\\195\\211\\209 \\205\\245\\183\\188', "
        "logged[#logged])");
    // Over a group's head or empty ground: no menu.
    press(EMIE_RMOUSE_PRESSED_DOWN, 50, 405);
    press(EMIE_RMOUSE_PRESSED_DOWN, 200, 630);
    EXPECT_EQ(menus(), 0);
    // An open menu goes when the player presses elsewhere.
    press(EMIE_RMOUSE_PRESSED_DOWN, 50, 430);
    EXPECT_EQ(menus(), 1);
    press(EMIE_LMOUSE_PRESSED_DOWN, 600, 100);
    EXPECT_EQ(menus(), 0);
    // The second tab shows the other tree; its names open the menu too.
    press(EMIE_LMOUSE_PRESSED_DOWN, 130, 380);
    Run("assert(logged[#logged] == 'players: tab 1', logged[#logged])");
    // The same point as before the tab change, now over a name in the other tree, so a menu here
    // shows that the lookup follows the active tab.
    press(EMIE_RMOUSE_PRESSED_DOWN, 50, 430);
    EXPECT_EQ(menus(), 1);
}

} // namespace
