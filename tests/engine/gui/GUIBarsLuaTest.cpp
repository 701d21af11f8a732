/*
 * Drives the TQGUI functions for bars, windows, containers and HTML views from Lua scripts run
 * against a live engine. The fixture builds the engine, registers its functions in a fresh Lua
 * state and sets a small skin script whose tables the RES creators name. Most checks are Lua
 * asserts, so a failed one comes back as an error of the chunk and fails the test with its
 * message. Globals stay in the state between chunks, and later chunks and the event handler rely
 * on that. The last test also sends events the other way, from mouse input through the host
 * receiver into a Lua function.
 */
#include <lua.hpp>

#include <cstring>
#include <string>

#include "GuiFixture.h"
#include "gui/GUIHtmlView.h"
#include "gui/GUIWindow.h"
#include "tessel/resources/TQScriptFile.h"

namespace {

// Owns the Lua state; the engine and GUI environment come from the base fixture. The state is made
// after the engine, as registration needs both.
class GUIBarsLuaTest : public GuiFixture {
protected:
    void SetUp() override {
        GuiFixture::SetUp();
        CTQEngineImpl* engine = MakeEngine();
        REQUIRE_GUI(engine);
        L = luaL_newstate();
        engine->RegisterScript(L);
        // Rectangles are written as x, y, width, height. The close button at 180,2 in a window at
        // 10,10 therefore covers 190 to 206 across and 12 to 28 down, and the mouse test clicks
        // there. MBAR asks for 3 pages of 7 items, the figures its getters must give back.
        const char* skin = "WIN = { RECT = '10,10,200,120', EWIN_BTN_CLOSE = { RECT = '180,2,16,16' } }\n"
                           "BOARD = { RECT = '0,0,100,20' }\n"
                           "SBAR = { RECT = '0,0,100,30', ESLTB_BTN_LIST = { {}, {} } }\n"
                           "TBAR = { RECT = '0,0,100,30' }\n"
                           "MBAR = { RECT = '0,0,100,80', TOOLBAR_PAGECOUNT = 3, TOOLBAR_ITEMCOUNT = 7 }\n"
                           "HTML = { RECT = '0,0,100,50' }\n";
        // The length is passed without the closing zero, and the text is handed over as a source
        // chunk rather than a file name.
        CTQScriptFile* script =
            m_env->CreateSkinScript(u"skin", skin, static_cast<unsigned>(strlen(skin)), SCRIPTFILE_CHUNK);
        ASSERT_NE(script, nullptr);
        m_env->SetSkinScript(script);
    }
    void TearDown() override {
        // L stays null if SetUp ends before making the state. Closing comes before the base
        // teardown, so whatever Lua runs while closing still finds the fixture up.
        if (L != nullptr)
            lua_close(L);
        GuiFixture::TearDown();
    }
    void Run(const std::string& source) {
        // A failed ASSERT here leaves only Run, not the test that called it, so later statements
        // of the test still execute.
        ASSERT_EQ(luaL_dostring(L, source.c_str()), 0) << lua_tostring(L, -1);
    }
    // Hands GUI events to the Lua function "handler" as the host program does.
    void HandEventsToLua() {
        // The lambda looks up "handler" by name for each event, so a script can replace the
        // function between steps without connecting it again. Events of other kinds are left
        // unhandled.
        m_host_receiver.onEvent = [this](const InputEvent& e) {
            if (e.type != EET_GUI_EVENT)
                return false;
            lua_getglobal(L, "handler");
            lua_pushinteger(L, e.gui.guiKind);
            e.gui.caller->PushToLua(L);
            // A failed call leaves one error message where the single result would be, so the
            // stack stays balanced either way. The message counts as true, so the event is then
            // reported as handled, besides failing the test.
            EXPECT_EQ(lua_pcall(L, 2, 1, 0), 0) << lua_tostring(L, -1);
            bool handled = lua_toboolean(L, -1) != 0;
            lua_pop(L, 1);
            return handled;
        };
    }
    lua_State* L = nullptr;
};

// Checks the size of each table first, so that an added or dropped function shows up, then the
// Type text each creator puts in its handle. The same element can carry two texts: the tool bar
// with id 5 is GUIToolBar from its creator but GUIPropBar when looked up by id.
TEST_F(GUIBarsLuaTest, TablesAndTheTypeTextsOfCreation) {
    // Handles are compared by Pointer and not as tables, since two handles of one element need not
    // be the same Lua table. A tool bar made with a nil parent must hang in TQGUI_Handler.
    Run(R"(
        function count(t) local n = 0 for _ in pairs(t) do n = n + 1 end return n end
        assert(count(TQGUI.WIN) == 7 and count(TQGUI.SBD) == 9 and count(TQGUI.STBR) == 1)
        assert(count(TQGUI.TB) == 14 and count(TQGUI.CTR) == 2 and count(TQGUI.CBX) == 2)
        assert(count(TQGUI.MTB) == 22)
        local w = TQGUI.WIN.RESAddWindow(nil, 1, "WIN", false)
        assert(w.Type == "GUIWindow", tostring(w.Type))
        assert(TQGUI.ELEM.GetID(w) == 1, TQGUI.ELEM.GetID(w))
        local d = TQGUI.WIN.DYTAddWindow(nil, 2, "0,0,50,50", true)
        assert(d.Type == "GUIWindow")
        -- the modal window hangs in its screen
        assert(TQGUI.ELEM.GetParent(d).Type == "GUIModalScreen")
        assert(TQGUI.SBD.RESAddScrollBoard(w, 3, "BOARD").Type == "GUIScrollBoard")
        assert(TQGUI.STBR.RESAddScrollToolBar(w, 4, "SBAR").Type == "GUIScrollToolBar")
        local tb = TQGUI.TB.RESAddToolBar(nil, 5, "TBAR", "25,25")
        assert(tb.Type == "GUIToolBar" and TQGUI_Handler ~= nil)
        assert(TQGUI.ELEM.GetParent(tb).Pointer == TQGUI_Handler.Pointer)
        assert(TQGUI.MTB.RESAddMultiToolBar(nil, 6, "MBAR").Type == "GUIMultiToolBar")
        assert(TQGUI.MTB.DYTAddMultiToolBar(nil, 7, "0,0,100,80", "20,20", 0).Type == "GUIMultiToolBar")
        assert(TQGUI.CTR.DYTAddContainer(nil, 8, "0,0,100,80").Type == "GUIContainer")
        assert(TQGUI.CBX.RESAddHtmlView(nil, 9, "HTML").Type == "GUIHtmlView")
        -- elements make their own handles with their type names
        assert(TQGUI.ELEM.GetElementFromId(TQGUI_Handler, 5, false).Type == "GUIPropBar")
        assert(TQGUI.ELEM.GetElementFromId(TQGUI_Handler, 8, false).Type == "GUIElement")
        -- no table of the skin: nothing
        assert(TQGUI.SBD.RESAddScrollBoard(nil, 1, "NOPE") ~= nil) -- a missing table still makes one
    )");
    // With no skin script the RES creators have no table to read and answer nil. A DYT creator
    // takes its rectangle as an argument, so the window must still be made.
    m_env->SetSkinScript(nullptr);
    Run(R"(
        assert(TQGUI.WIN.RESAddWindow(nil, 1, "WIN", false) == nil)
        assert(TQGUI.TB.RESAddToolBar(nil, 1, "TBAR", nil) == nil)
        assert(TQGUI.CBX.RESAddHtmlView(nil, 1, "HTML") == nil)
        assert(TQGUI.WIN.DYTAddWindow(nil, 1, "0,0,5,5", false) ~= nil)
    )");
}

// Works the bars through Lua with live elements. The tool bar holds 4 places because its 100 by 30
// rectangle fits four 25-wide items in one row. A place keeps one item name: "flower" goes into
// place 0, then "grass" is refused there. On the multi tool bar Add answers 1 or 0 instead of a
// boolean, and AddToBlank and Append fill the next free places, so "d" lands at 2.
TEST_F(GUIBarsLuaTest, BarFunctionsOnLiveHandles) {
    // Container places are worked out from the sizes. A 20 by 10 child in a 100 by 80 container at
    // 10,10 is centred by default: 10 + (100 - 20) / 2 = 50 and 10 + (80 - 10) / 2 = 45. Alignment
    // 1, 0 puts it at the right and top: 10 + 100 - 20 = 90 and 10.
    Run(R"(
        local sb = TQGUI.SBD.RESAddScrollBoard(nil, 3, "BOARD")
        TQGUI.SBD.AddItem(sb, "room 1: 8", "255,255,255,0")
        TQGUI.SBD.AddOnceItem(sb, "welcome", "255,255,0,0")
        assert(TQGUI.SBD.GetCount(sb) == 2)
        TQGUI.SBD.SetScrollSpeed(sb, 20); TQGUI.SBD.SetMoveStep(sb, 2); TQGUI.SBD.Start(sb); TQGUI.SBD.Stop(sb)
        TQGUI.SBD.DeleteAllItem(sb)
        assert(TQGUI.SBD.GetCount(sb) == 0)

        -- the two names of one function
        local tb = TQGUI.TB.DYTAddToolBar(nil, 5, "TBAR", "25,25")
        local tb2 = TQGUI.TB.RESAddToolBar(nil, 5, "TBAR", "25,25")
        assert(tb.Type == tb2.Type and TQGUI.TB.GetCount(tb2) == TQGUI.TB.GetCount(tb))
        assert(TQGUI.TB.GetCount(tb) == 4, TQGUI.TB.GetCount(tb) .. " " .. TQGUI.ELEM.GetSize(tb))
        assert(TQGUI.TB.Add(tb, 0, "flower", 3, nil, nil, -1) == true)
        assert(TQGUI.TB.Add(tb, 0, "grass", 1, nil, nil, -1) == false)
        assert(TQGUI.TB.Add(tb, 0, "flower", 3, nil, nil, 5) == false)
        assert(TQGUI.TB.GetItemCount(tb, 0) == 3 and TQGUI.TB.GetItemName(tb, 0) == "flower")
        assert(TQGUI.TB.Sub(tb, 0, 1) == true and TQGUI.TB.GetItemCount(tb, 0) == 2)
        assert(select('#', TQGUI.TB.Append(tb, "tree", 1, nil, nil, -1)) == 0)
        assert(TQGUI.TB.GetItemName(tb, 1) == "tree")
        assert(TQGUI.TB.SetTextTip(tb, 0, "three", "255,255,0,0") == true)
        assert(TQGUI.TB.SetItemTextTip(tb, 0, "a flower", "255,255,255,255", "255,0,0,0") == true)
        assert(TQGUI.TB.SetItemTextTip(tb, 3, "x", "255,255,255,255", "255,0,0,0") == false)
        assert(TQGUI.TB.SetItemTip(tb, 0, TQGUI.STX.DYTAddStaticText(nil, 1, "0,0,5,5", "t", nil)) == true)
        assert(TQGUI.TB.GetCurIndex(tb) == -1)
        assert(TQGUI.TB.Remove(tb, 0) == true and TQGUI.TB.RemoveAll(tb) == true)

        local m = TQGUI.MTB.RESAddMultiToolBar(nil, 6, "MBAR")
        assert(TQGUI.MTB.GetCount(m) == 7 and TQGUI.MTB.GetPages(m) == 3 and TQGUI.MTB.GetCurPage(m) == 1)
        assert(TQGUI.MTB.Add(m, 0, "a", 1, nil, nil, -1) == 1)
        assert(TQGUI.MTB.Add(m, 0, "b", 1, nil, nil, -1) == 0)
        assert(TQGUI.MTB.AddToBlank(m, "c", 1, nil, nil, -1) == 1)
        assert(TQGUI.MTB.Append(m, "d", 1, nil, nil, -1) == 1)
        assert(TQGUI.MTB.GetItemName(m, 2) == "d")
        assert(TQGUI.ELEM.GetText(TQGUI.MTB.GetPageStx(m)) == "1 / 3")
        assert(TQGUI.MTB.GetBackBtn(m).Type == "GUIButton" and TQGUI.MTB.GetNextBtn(m).Type == "GUIButton")
        TQGUI.MTB.SetCurIndex(m, nil)
        assert(TQGUI.MTB.GetCurIndex(m) == -1)
        local x, y, w, h = TQGUI.MTB.GetCurItemPos(m)
        assert(x == 0 and y == 0 and w == 0 and h == 0)

        local c = TQGUI.CTR.DYTAddContainer(nil, 8, "10,10,100,80")
        local child = TQGUI.STX.DYTAddStaticText(nil, 1, "0,0,20,10", "c", nil)
        TQGUI.CTR.AddItemByAlign(c, child, nil, nil)
        local l, t = TQGUI.ELEM.GetAbsoluteRect(child)
        assert(l == 50 and t == 45)
        TQGUI.CTR.AddItemByAlign(c, child, 1, 0)
        l, t = TQGUI.ELEM.GetAbsoluteRect(child)
        assert(l == 90 and t == 10)

        local win = TQGUI.WIN.DYTAddWindow(nil, 2, "0,0,50,50", false)
        TQGUI.WIN.SetUseDrag(win, false)
        TQGUI.WIN.SetBkImage(win, TQEngine.TextureCreate(4, 4))
        TQGUI.WIN.Leave(win)
        assert(TQGUI.ELEM.GetParent(win).Type == "GUIModalScreen")
    )");
    // Made from C++ so the test holds the object itself, while id 77 lets Lua find the same
    // element. The image set from the script can then be checked on the C++ side.
    auto* v = dynamic_cast<CGUIHtmlView*>(m_env->AddElement(EGUIK_HTML_VIEW, true, [] {
        GUICreateArgs a;
        a.table = "HTML";
        a.id = 77;
        return a;
    }()));
    ASSERT_NE(v, nullptr);
    // The handle is a global on purpose, because the next chunk uses it again to clear the image.
    Run(R"(
        view = TQGUI.ELEM.GetElementFromId(TQGUI_Handler, 77, false)
        TQGUI.CBX.SetImage(view, TQEngine.TextureCreate(8, 8))
    )");
    EXPECT_NE(v->GetImage(), nullptr);
    Run("TQGUI.CBX.SetImage(view, nil)");
    EXPECT_EQ(v->GetImage(), nullptr);
}

// Every function of the bar, window, container and view tables, given bad
// values in every place: nothing breaks, and the neutral answers hold.
TEST_F(GUIBarsLuaTest, EveryFunctionSurvivesBadHandles) {
    // Each function gets 1 to 7 arguments, first all the same bad value, then a live handle
    // followed by ones with the bad value moved through each place. With 12 bad values and 6 live
    // handles that is 12 * (7 + 6 * 28) = 2100 calls per function. pcall swallows Lua errors, so
    // this part shows only that the process survives; the asserts after it check the answers.
    // Comparing select('#') with 0 tells returning nothing from returning nil. The two skipped
    // functions act on the host window.
    Run(R"(
        local stale = TQGUI.WIN.DYTAddWindow(nil, 1, "0,0,10,10", false)
        TQGUI.ELEM.Remove(stale)
        local tex = TQEngine.TextureCreate(4, 4)
        bad = { false, 0, -1, 1e300, 0/0, "text", {}, {Pointer = 12345}, stale, tex, TQGUI_Handler,
                TQGUI.BTN.DYTAddButton(nil, 4, "0,0,10,10") }
        local live = { TQGUI.WIN.DYTAddWindow(nil, 2, "0,0,10,10", true), TQGUI.SBD.RESAddScrollBoard(nil, 3, "BOARD"),
                       TQGUI.TB.RESAddToolBar(nil, 5, "TBAR", "10,10"), TQGUI.MTB.RESAddMultiToolBar(nil, 6, "MBAR"),
                       TQGUI.CTR.DYTAddContainer(nil, 8, "0,0,10,10"), TQGUI.CBX.RESAddHtmlView(nil, 9, "HTML") }
        for _, t in ipairs({TQGUI.WIN, TQGUI.SBD, TQGUI.STBR, TQGUI.TB, TQGUI.MTB, TQGUI.CTR, TQGUI.CBX}) do
            for name, f in pairs(t) do
                if name ~= "Wnd_Close" and name ~= "Wnd_Min" then
                    for _, b in ipairs(bad) do
                        for n = 1, 7 do
                            local args = {}
                            for i = 1, n do args[i] = b end
                            pcall(f, unpack(args, 1, n))
                            for _, l in ipairs(live) do
                                for place = 1, n do
                                    local mixed = {}
                                    for i = 1, n do mixed[i] = (i == 1) and l or 1 end
                                    mixed[place] = b
                                    pcall(f, unpack(mixed, 1, n))
                                end
                            end
                        end
                    end
                end
            end
        end
        for _, h in ipairs({stale, {Pointer = 12345}, tex, TQGUI_Handler}) do
            assert(TQGUI.SBD.GetCount(h) == 0)
            assert(TQGUI.TB.Add(h, 0, "a", 1, nil, nil, -1) == false)
            assert(TQGUI.TB.GetItemName(h, 0) == "")
            assert(TQGUI.TB.SetTextTip(h, 0, "a", "255,0,0,0") == false)
            assert(TQGUI.TB.SetItemTextTip(h, 0, "a", "255,0,0,0", "255,0,0,0") == false)
            assert(TQGUI.MTB.GetPages(h) == 0 and TQGUI.MTB.GetCurPage(h) == 0)
            assert(select('#', TQGUI.MTB.Add(h, 0, "a", 1, nil, nil, -1)) == 0)
            assert(select('#', TQGUI.MTB.Append(h, "a", 1, nil, nil, -1)) == 0)
            assert(select('#', TQGUI.MTB.AddToBlank(h, "a", 1, nil, nil, -1)) == 0)
            local x, y, w, hh = TQGUI.MTB.GetCurItemPos(h)
            assert(x == 0 and y == 0 and w == 0 and hh == 0)
            assert(select('#', TQGUI.MTB.GetBackBtn(h)) == 0)
            assert(select('#', TQGUI.WIN.Leave(h)) == 0)
        end
    )");
}

// A script that closes its own window from the window's events, while the
// GUI is still handing the event up the tree.
TEST_F(GUIBarsLuaTest, ScriptClosesItsOwnWindowFromItsEvents) {
    // The handler removes the window while the event that names it is still being delivered. It
    // finds the button by Pointer, because the handle pushed for an event need not be the table
    // the script kept. The closed counter shows whether the close event came more than once.
    Run(R"(
        win = TQGUI.WIN.RESAddWindow(nil, 1, "WIN", true)
        ok = TQGUI.BTN.DYTAddButton(win, 2, "20,20,40,20")
        closed = 0
        function handler(kind, caller)
            if kind == TQGUI.GUIEvent.WINDOW_CLOSED then
                closed = closed + 1
                TQGUI.ELEM.Remove(caller)
                return true
            end
            if kind == TQGUI.GUIEvent.BUTTON_LDOWN and caller.Pointer == ok.Pointer then
                TQGUI.ELEM.Remove(win)
            end
            return false
        end
    )");
    HandEventsToLua();
    IGUIElement* root = Root();
    // The window is modal, so the one child of the root is the screen it hangs in. That the root
    // is empty later shows that both have gone.
    ASSERT_EQ(root->GetChildren().size(), 1u);
    // The close button of the skin at (190, 12): WINDOW_CLOSED, and the
    // handler removes the window itself too.
    Mouse(EMIE_LMOUSE_PRESSED_DOWN, 195, 17);
    Mouse(EMIE_LMOUSE_LEFT_UP, 195, 17);
    // Exactly one close event, although the handler had already removed the window when it
    // returned.
    Run("assert(closed == 1)");
    EXPECT_TRUE(root->GetChildren().empty());
    // The script still holds its handle, which now names no element, so the question must be
    // answered with false and not raise an error.
    Run("assert(TQGUI.ELEM.IsVisible(win) == false)");
    // Again, with the window removed by a button inside it.
    Run(R"(
        win = TQGUI.WIN.RESAddWindow(nil, 1, "WIN", true)
        ok = TQGUI.BTN.DYTAddButton(win, 2, "20,20,40,20")
    )");
    // The button at 20,20 in the window at 10,10 covers 30 to 70 across and 30 to 50 down, so
    // 40,40 hits it. The press already removes the window; the release and the move then arrive at
    // a tree without it, where no remembered element may be used.
    Mouse(EMIE_LMOUSE_PRESSED_DOWN, 40, 40);
    Mouse(EMIE_LMOUSE_LEFT_UP, 40, 40);
    Mouse(EMIE_MOUSE_MOVED, 300, 200);
    EXPECT_TRUE(root->GetChildren().empty());
    // And at the end of a fade, from the frame's update.
    Run(R"(
        win = TQGUI.WIN.RESAddWindow(nil, 1, "WIN", false)
        function handler(kind, caller)
            if kind == TQGUI.GUIEvent.WINDOW_LEAVE then TQGUI.ELEM.Remove(win) end
            return false
        end
        TQGUI.WIN.Leave(win)
    )");
    // Two updates 900 apart give the fade time to end. The removal then happens inside an update
    // and not inside mouse handling, so the walk over the children has to bear losing one.
    root->Update(0, 100);
    root->Update(0, 1000);
    EXPECT_TRUE(root->GetChildren().empty());
}

} // namespace
