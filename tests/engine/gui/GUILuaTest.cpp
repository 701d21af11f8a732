/*
 * Drives the GUI's Lua bindings from real Lua scripts and checks what they do to the C++ element
 * tree. Each test gets a fresh Lua state that the engine has filled with its TQGUI tables. Script
 * chunks build elements and assert on them, and values that C++ must compare come back through a
 * scratch global. Elements pass between the two sides as handle tables with a Pointer and a Type.
 * The tests cover live, stale and forged handles, skin scripts, events that call back into Lua,
 * reference counts, engine shutdown and garbage collection.
 */
#include <lua.hpp>

#include <cstring>
#include <string>

#include "GuiFixture.h"
#include "gui/GUIStaticText.h"
#include "tessel/core/ObjectRegistry.h"
#include "tessel/resources/TQScriptFile.h"

namespace {

// Owns the Lua state for one test and offers three ways into it: Run for statements, Number and
// Text for reading an expression back. Each Run is a chunk of its own, so its locals are gone when
// it returns; whatever a later call needs must be a global.
class GUILuaTest : public GuiFixture {
protected:
    // The engine has to exist before the state, because RegisterScript is what puts the engine's
    // tables into L.
    void SetUp() override {
        GuiFixture::SetUp();
        CTQEngineImpl* engine = MakeEngine();
        REQUIRE_GUI(engine);
        L = luaL_newstate();
        engine->RegisterScript(L);
    }
    // L is still null if SetUp ended before creating it. The state is closed before the base class
    // cleans up, so finalizers that lua_close runs are finished by then.
    void TearDown() override {
        if (L != nullptr)
            lua_close(L);
        GuiFixture::TearDown();
    }
    // luaL_dostring returns 0 on success; otherwise the error message is on top of the stack and
    // is printed with the failure. This also makes a failed Lua assert fail the test. ASSERT_EQ
    // returns from Run alone, so the calling test goes on to its next line.
    void Run(const std::string& source) {
        ASSERT_EQ(luaL_dostring(L, source.c_str()), 0) << lua_tostring(L, -1);
    }
    // Stores the expression in the global __v and reads that. lua_tonumber gives 0 for nil and
    // other values that are not numeric, so use Text where nil must be told apart from 0.
    double Number(const char* expr) {
        Run(std::string("__v = ") + expr);
        lua_getglobal(L, "__v");
        double v = lua_tonumber(L, -1);
        lua_pop(L, 1);
        return v;
    }
    // The Lua tostring call matters: lua_tostring alone gives a null pointer for nil and booleans,
    // while this yields "nil" or "true". The text is copied into v before the pop, since Lua keeps
    // the string alive only while something still refers to it.
    std::string Text(const char* expr) {
        Run(std::string("__v = tostring(") + expr + ")");
        lua_getglobal(L, "__v");
        std::string v = lua_tostring(L, -1);
        lua_pop(L, 1);
        return v;
    }
    // Null until SetUp has created the state; TearDown relies on that.
    lua_State* L = nullptr;
};

// Pins the exact size of the tables and sample values in them, so adding or removing a binding or
// an event name means changing the counts here. Event values start at 0: 52 GUI events end at
// IMG_MOVE = 51, and 11 mouse events end at MOUSE_WHEEL = 10.
TEST_F(GUILuaTest, TablesHandlerAndEventNames) {
    // A global function, so the Number calls below can use it from their own chunks. It walks with
    // pairs because the # operator does not count named keys.
    Run("function count(t) local n = 0 for _ in pairs(t) do n = n + 1 end return n end");
    EXPECT_EQ(Number("count(TQGUI.ENV)"), 12);
    EXPECT_EQ(Number("count(TQGUI.ELEM)"), 55);
    EXPECT_EQ(Number("count(TQGUI.MouseEvent)"), 11);
    EXPECT_EQ(Number("count(TQGUI.GUIEvent)"), 52);
    EXPECT_EQ(Number("TQGUI.GUIEvent.ELEMENT_FOCUS_LOST"), 0);
    EXPECT_EQ(Number("TQGUI.GUIEvent.LISTREPROT_LEFTUP"), 23);
    EXPECT_EQ(Number("TQGUI.GUIEvent.IMG_MOVE"), 51);
    EXPECT_EQ(Text("TQGUI.GUIEvent.VIDEO_ADD_FRIEND"), "nil");
    EXPECT_EQ(Number("TQGUI.MouseEvent.LMOUSE_PRESSED_DOWN"), 0);
    EXPECT_EQ(Number("TQGUI.MouseEvent.MOUSE_WHEEL"), 10);
    EXPECT_EQ(Text("TQGUI_Handler.Type"), "GUIEnvironment");
    // Compares the Pointer fields, as two separate Lua tables are never equal by themselves even
    // when they name the same element. The handler calls itself GUIEnvironment but carries the
    // root element's address.
    EXPECT_EQ(Text("TQGUI.ENV.GetRootGUIElement().Pointer == TQGUI_Handler.Pointer"), "true");
    EXPECT_EQ(Text("TQGUI.ENV.GetVideoDriver()"), "nil");
    EXPECT_EQ(Text("getmetatable(TQGUI.ELEM)"), "nil");
    // Registering again replaces the tables.
    Run("old = TQGUI");
    // The script keeps the first table in old, so the inequality shows that a new table was made
    // and not the old one refilled.
    CTQEngineImpl::Instance()->RegisterScript(L);
    EXPECT_EQ(Text("old ~= TQGUI and TQGUI.STX ~= nil"), "true");
}

// Every function of the element and static-text tables, and the environment's,
// given nil, a forged handle, a stale handle, a texture's handle and odd
// values in every place: nothing breaks, and the getters answer neutrally.
TEST_F(GUILuaTest, EveryFunctionSurvivesBadHandles) {
    // The list starts with false because ipairs would stop at a nil. It mixes plain values,
    // invented addresses, a removed element, and a texture whose handle claims to be an element.
    // For each function and bad value, n arguments mean one call with the bad value everywhere and
    // n calls with it in a single place: 7 + 28 = 35 calls for n from 1 to 7, while the calls
    // counter grows by 7. pcall absorbs Lua errors, so an error is an accepted answer here and a
    // crash is not.
    Run(R"(
        local stale = TQGUI.STX.DYTAddStaticText(nil, 1, "0,0,10,10", "x", nil)
        TQGUI.ELEM.Remove(stale)
        local tex = TQEngine.TextureCreate(4, 4)
        local live = TQGUI.STX.DYTAddStaticText(nil, 2, "0,0,10,10", "y", nil)
        bad = { false, 0, -1, 1e300, 0/0, "text", {}, {Pointer = 12345}, {Pointer = 4096, Type = "GUIStaticText"},
                stale, tex, {Pointer = tex.Pointer, Type = "GUIElement"}, TQGUI_Handler }
        calls = 0
        local b = TQGUI.BTN.DYTAddButton(nil, 4, "0,0,10,10")
        local i = TQGUI.IMG.DYTAddImage(nil, 5, "0,0,10,10", nil, nil)
        table.insert(bad, b)
        table.insert(bad, i)
        for _, t in ipairs({TQGUI.ELEM, TQGUI.STX, TQGUI.ENV, TQGUI.IMG, TQGUI.IMGLT, TQGUI.BTN, TQGUI.CKBX,
                            TQGUI.ANIM}) do
            for name, f in pairs(t) do
                for _, b in ipairs(bad) do
                    for n = 1, 7 do
                        local args = {}
                        for i = 1, n do args[i] = b end
                        pcall(f, unpack(args, 1, n))
                        -- the bad value in one place, live and sane values elsewhere
                        for place = 1, n do
                            local mixed = {}
                            for i = 1, n do mixed[i] = (i == 1) and live or 1 end
                            mixed[place] = b
                            pcall(f, unpack(mixed, 1, n))
                        end
                        calls = calls + 1
                    end
                end
            end
        end
    )");
    // Guards against loops that had nothing to walk, which would otherwise pass silently.
    EXPECT_GT(Number("calls"), 0);
    // The neutral answers for a handle that names no live element.
    Run(R"(
        local stale = TQGUI.STX.DYTAddStaticText(nil, 3, "0,0,10,10", "x", nil)
        TQGUI.ELEM.Remove(stale)
        for _, h in ipairs({stale, {Pointer = 12345}, TQEngine.TextureCreate(2, 2)}) do
            assert(TQGUI.ELEM.GetID(h) == 0)
            assert(TQGUI.ELEM.GetText(h) == "")
            assert(TQGUI.ELEM.IsVisible(h) == false)
            assert(TQGUI.ELEM.GetElemLayer(h, h) == 0)
            assert(select('#', TQGUI.ELEM.GetTextColor(h)) == 0)
            assert(select('#', TQGUI.ELEM.GetParent(h)) == 0)
            assert(select('#', TQGUI.STX.GetTextShowXPos(h)) == 0)
        end
        for _, h in ipairs({stale, {Pointer = 12345}, TQEngine.TextureCreate(2, 2), TQGUI_Handler,
                            TQGUI.IMG.DYTAddImage(nil, 9, "0,0,4,4", nil, nil)}) do
            assert(TQGUI.IMGLT.ShowImage(h, 0) == false)
            assert(TQGUI.IMGLT.GetCount(h) == 0)
            assert(TQGUI.BTN.IsPushButton(h) == false)
            assert(TQGUI.BTN.IsPressed(h) == false)
            assert(TQGUI.BTN.IsPlayAnim(h) == false)
            assert(TQGUI.CKBX.IsChecked(h) == false)
            assert(TQGUI.ANIM.IsPlay(h) == false)
            assert(select('#', TQGUI.ANIM.GetAnimation(h)) == 0)
            for _, f in ipairs({TQGUI.BTN.SetPushButton, TQGUI.BTN.SetPressed, TQGUI.IMG.SetDrag,
                                TQGUI.CKBX.SetChecked, TQGUI.ANIM.Play}) do
                assert(select('#', f(h, true)) == 0)
            end
        end
        assert(TQGUI.ELEM.GetID(nil) == 0)
        -- a live element of another kind is no static text
        assert(select('#', TQGUI.STX.GetTextShowXPos(TQGUI_Handler)) == 0)
    )");
}

// The picture widgets' creation functions answer the type texts scripts
// expect, read skin tables of the current skin script, and work on live handles.
TEST_F(GUILuaTest, PictureWidgetTables) {
    // Runs first without a skin script, where the RES factories must answer nil, and then builds
    // widgets from explicit values. An image list counts from 0: with two pictures added,
    // ShowImage accepts 1 and refuses 2. A nil rectangle still adds a picture. The last check lies
    // about a button's Type to show that the object behind the Pointer decides, not the text in
    // the handle.
    Run(R"(
        function count(t) local n = 0 for _ in pairs(t) do n = n + 1 end return n end
        assert(count(TQGUI.IMG) == 9 and count(TQGUI.IMGLT) == 6 and count(TQGUI.BTN) == 23)
        assert(count(TQGUI.CKBX) == 3 and count(TQGUI.ANIM) == 13)
        -- no skin script: the RES factories make nothing
        assert(TQGUI.BTN.RESAddButton(nil, 1, "ANY") == nil)
        assert(TQGUI.IMG.RESAddImage(nil, 1, "ANY") == nil)
        assert(TQGUI.CKBX.RESAddCheckBox(nil, 1, "ANY") == nil)
        local tex = TQEngine.TextureCreate(40, 10)
        local b = TQGUI.BTN.DYTAddButton(nil, 11, "5,6,10,10")
        assert(b.Type == "GUIButton" and TQGUI.ELEM.GetID(b) == 11)
        TQGUI.BTN.SetAllImage(b, tex, 4)
        TQGUI.BTN.SetPushButton(b, true)
        assert(TQGUI.BTN.IsPushButton(b) == true)
        TQGUI.BTN.SetPressed(b, true)
        assert(TQGUI.BTN.IsPressed(b) == true)
        -- without rectangle the image takes the texture's size
        local i = TQGUI.IMG.DYTAddImage(nil, 12, nil, tex, nil)
        assert(i.Type == "GUIImage")
        assert(select(3, TQGUI.ELEM.GetRelativeRect(i)) == 40)
        local l = TQGUI.IMGLT.DYTAddImageList(nil, 13, "0,0,8,8")
        assert(l.Type == "GUIImageList")
        TQGUI.IMGLT.AddImage(l, tex, "0,0,10,10")
        TQGUI.IMGLT.AddImage(l, tex, nil)
        assert(TQGUI.IMGLT.GetCount(l) == 2)
        assert(TQGUI.IMGLT.ShowImage(l, 1) == true and TQGUI.IMGLT.ShowImage(l, 2) == false)
        TQGUI.IMGLT.Clear(l)
        assert(TQGUI.IMGLT.GetCount(l) == 0)
        local a = TQGUI.ANIM.DYTAddAnimationImage(nil, 14, "0,0,8,8", nil)
        assert(a.Type == "GUIAnimationImage")
        assert(select('#', TQGUI.ANIM.GetAnimation(a)) == 0)
        assert(TQGUI.ANIM.CreateAnimation(nil, "", "0,0,8,8", 100, true) == nil)
        -- a button is no animation image, whatever its handle says
        assert(TQGUI.ANIM.IsPlay({Pointer = b.Pointer, Type = "GUIAnimationImage"}) == false)
    )");
    // Each global table describes one widget. RECT holds left, top, width and height, so
    // "1,2,30,20" has its right edge at 1 + 30 = 31, as asserted below. The global SPRITE_ANIM
    // deliberately shares its name with the field inside PIC_ANIM, so that any overwriting of it
    // while the widget is built would show.
    const char* skin = R"(
        PIC_BTN = { RECT = "1,2,30,20", TEXT = "ok", SOUND_FILE = "click.wav" }
        PIC_BOX = { RECT = "3,4,12,12" }
        PIC_IMG = { RECT = "0,0,20,20", BDRAG = true }
        PIC_ANIM = { RECT = "0,0,20,20", SPRITE_ANIM = { ANIM_COLS = 2, ANIM_ROWS = 2, ANIM_TEXTURE = "none.png",
                     ANIM_LIST = { { ANIM_NAME = "walk", ANIM_MODE = 6, ANIM_DIR = 3, ANIM_SPEED = 10,
                                     ANIM_STARTFRAME = 0, ANIM_FRAMECOUNT = 4 } } } }
        SPRITE_ANIM = "the script's own"
    )";
    // The length leaves out the terminating zero. Creating the script does not make it current;
    // the SetSkinScript call must come before any RES factory can find these tables.
    CTQScriptFile* s =
        m_env->CreateSkinScript(u"pics", skin, static_cast<unsigned>(strlen(skin)), SCRIPTFILE_CHUNK);
    ASSERT_NE(s, nullptr);
    m_env->SetSkinScript(s);
    // Reads from the skin script's own Lua state, not from L. The lua_isstring test keeps a null
    // pointer out of std::string and turns a leftover table or nil into an empty text, which fails
    // the comparison.
    auto global = [&]() {
        lua_State* S = s->GetLua();
        lua_getglobal(S, "SPRITE_ANIM");
        std::string v = lua_isstring(S, -1) ? lua_tostring(S, -1) : "";
        lua_pop(S, 1);
        return v;
    };
    // The animation widget comes back typed as GUIButton, yet the ANIM functions still work on it,
    // because they do not go by the Type text.
    Run(R"(
        local b = TQGUI.BTN.RESAddButton(nil, 21, "PIC_BTN")
        assert(b.Type == "GUIButton" and TQGUI.ELEM.GetText(b) == "ok")
        assert(select(3, TQGUI.ELEM.GetRelativeRect(b)) == 31)
        local c = TQGUI.CKBX.RESAddCheckBox(b, 22, "PIC_BOX")
        assert(c.Type == "GUICheckBox" and TQGUI.ELEM.GetParent(c).Pointer == b.Pointer)
        TQGUI.CKBX.SetChecked(c, true)
        assert(TQGUI.CKBX.IsChecked(c) == true)
        assert(TQGUI.IMG.RESAddImage(nil, 23, "PIC_IMG").Type == "GUIImage")
        -- scripts have always been given this one typed as a button
        local a = TQGUI.ANIM.RESAddAnimationImage(nil, 24, "PIC_ANIM", nil)
        assert(a.Type == "GUIButton")
        -- the animation comes from the table's SPRITE_ANIM; the script's global is left as it was
        assert(TQGUI.ANIM.GetAnimation(a) ~= nil)
        TQGUI.ANIM.SetCurrentAnim(a, "walk")
        TQGUI.ANIM.Play(a)
        assert(TQGUI.ANIM.IsPlay(a) == true)
        TQGUI.ANIM.Stop(a)
        assert(TQGUI.ANIM.IsPlay(a) == false)
    )");
    // Must be read after the chunk above, since building PIC_ANIM is the step that could have
    // changed the global.
    EXPECT_EQ(global(), "the script's own");
}

// Follows one three-level chain, p holding c holding g, through the getters and setters. The steps
// depend on each other: later checks use the size and the tree that earlier ones left behind.
TEST_F(GUILuaTest, ElementFunctionsWorkOnLiveHandles) {
    // Without the third argument GetElementFromId looks at direct children, so it misses c; with
    // true it goes deeper. Moving c to 10,10 puts g at 20 + 10 + 1 = 31 across and 30 + 10 + 1 =
    // 41 down. select('#', ...) == 0 checks for no return value at all, which is different from
    // nil. Becoming a tooltip takes g out of the tree, so its parent reads nil. Scrolling text
    // starts at the right edge, hence 50, the width c was given by SetRelativeRect and not its
    // first width of 10.
    Run(R"(
        local p = TQGUI.STX.DYTAddStaticText(nil, 10, "20,30,100,50", "parent", "DEFAULT_EFONT_4")
        assert(p.Type == "GUIStaticText")
        local c = TQGUI.STX.DYTAddStaticText(p, 11, "5,5,10,10", "child", nil)
        local g = TQGUI.STX.DYTAddStaticText(c, 12, "1,1,2,2", "", nil)
        assert(TQGUI.ELEM.GetText(p) == "parent")
        assert(TQGUI.ELEM.GetParent(c).Pointer == p.Pointer)
        assert(TQGUI.ELEM.IsMyChild(p, g) == true)
        assert(TQGUI.ELEM.IsMyChild(g, p) == false)
        assert(TQGUI.ELEM.GetElementFromId(TQGUI_Handler, 11, nil) == nil)
        assert(TQGUI.ELEM.GetElementFromId(TQGUI_Handler, 11, true).Pointer == c.Pointer)
        TQGUI.ELEM.SetRelativeRect(c, "10,10,50,20")
        local l, t, r, b = TQGUI.ELEM.GetRelativeRect(c)
        assert(l == 10 and t == 10 and r == 60 and b == 30)
        local gl, gt = TQGUI.ELEM.GetAbsoluteRect(g)
        assert(gl == 20 + 10 + 1 and gt == 30 + 10 + 1)
        TQGUI.ELEM.SetTextColor(c, "255,1,2,3")
        local a, r2, g2, b2 = TQGUI.ELEM.GetTextColor(c)
        assert(a == 255 and r2 == 1 and g2 == 2 and b2 == 3)
        assert(select('#', TQGUI.ENV.GetFocus()) == 0)
        assert(TQGUI.ENV.SetFocus(c) == true)
        assert(TQGUI.ENV.GetFocus().Type == "GUIStaticText")
        assert(TQGUI.ENV.IsFocus(c) == true)
        assert(TQGUI.ENV.RemoveFocus(c) == true)
        TQGUI.ELEM.SetToolTip(c, g)
        assert(TQGUI.ELEM.GetToolTip(c).Pointer == g.Pointer)
        assert(TQGUI.ELEM.GetParent(g) == nil)
        TQGUI.ELEM.SetDragWindow(p, true)
        assert(TQGUI.ELEM.GetDragWindow(p) == true)
        assert(TQGUI.ELEM.AddChild(c, p) == false) -- no loops
        assert(TQGUI.STX.RESAddStaticText(nil, 1, "T") == nil) -- no skin script
        local w, h = TQGUI.ELEM.GetSize(p)
        assert(w == 100 and h == 50)
        TQGUI.STX.ScrollText(c, true)
        assert(TQGUI.STX.GetTextShowXPos(c) == 50)
    )");
}

// Scripts name a skin script by its bare address as a number, so the environment has to match that
// number against the scripts it holds before using it.
TEST_F(GUILuaTest, SkinScriptsAreTakenBackOnlyByTheirAddresses) {
    const char* skin = "LABEL = { RECT = '1,2,30,40', TEXT = 'skin', INNERCOLOR = '255,0,0,0' }";
    CTQScriptFile* s =
        m_env->CreateSkinScript(u"mem", skin, static_cast<unsigned>(strlen(skin)), SCRIPTFILE_CHUNK);
    ASSERT_NE(s, nullptr);
    // A Lua number holds integers exactly up to 2^53, so an address below that survives the trip
    // and still compares equal.
    lua_pushnumber(L, static_cast<lua_Number>(reinterpret_cast<uintptr_t>(s)));
    lua_setglobal(L, "skin");
    // SetSkinScript answers nil for an unknown address and otherwise the previous script, with 0
    // for none: the first accepted call returns 0, the last returns skin itself. That last call
    // works after RemoveSkinScript because being current keeps the script held. CreateSkinScript
    // likewise separates 0, for a file it cannot load, from nil, for a missing name.
    Run(R"(
        assert(TQGUI.ENV.SetSkinScript(skin + 16) == nil)  -- not a script the GUI holds
        assert(TQGUI.ENV.SetSkinScript(12345) == nil)
        assert(TQGUI.ENV.RemoveSkinScript(12345) == false)
        assert(TQGUI.ENV.SetSkinScript(skin) == 0)
        local t = TQGUI.STX.RESAddStaticText(nil, 4, "LABEL")
        assert(t ~= nil and TQGUI.ELEM.GetText(t) == "skin")
        assert(TQGUI.ENV.CreateSkinScript("NoSuchSkin.lua", 1) == 0)
        assert(TQGUI.ENV.CreateSkinScript(nil, 1) == nil)
        assert(TQGUI.ENV.RemoveSkinScript(skin) == true)
        assert(TQGUI.ENV.SetSkinScript(skin) == skin) -- still current, so still held
    )");
    // The label was added with a nil parent, so it sits directly under the root and no deep search
    // is needed. The cast is unchecked and relies on id 4 having been created by RESAddStaticText.
    auto* text = static_cast<CGUIStaticText*>(Root()->GetElementFromId(4, false));
    ASSERT_NE(text, nullptr);
    // The alpha of 255 in INNERCOLOR becomes 255 / 255 = 1.0 as a float.
    EXPECT_EQ(text->GetDrawBorder().a, 1.0f);
}

// A handler may destroy the very element whose event is being delivered, along with its sibling
// and parent. Event delivery therefore has to keep the caller alive until it has finished with it.
TEST_F(GUILuaTest, ScriptHandlersMayRemoveElementsDuringEvents) {
    // The elements and the handler are globals because the C++ callback and later chunks look them
    // up by name. The handler removes from the leaves up, and returns true to mark the event as
    // handled.
    Run(R"(
        parent = TQGUI.STX.DYTAddStaticText(nil, 1, "0,0,100,100", "", nil)
        target = TQGUI.STX.DYTAddStaticText(parent, 2, "0,0,50,50", "", nil)
        sibling = TQGUI.STX.DYTAddStaticText(parent, 3, "60,0,30,30", "", nil)
        function handler(kind, caller)
            TQGUI.ELEM.Remove(sibling)
            TQGUI.ELEM.Remove(caller)
            TQGUI.ELEM.Remove(parent)
            seen = kind
            return true
        end
    )");
    // Passes GUI events on to the Lua handler and leaves the other types unhandled. lua_pcall
    // leaves exactly one value on the stack, the result or the error message, so the single pop
    // balances it either way.
    m_host_receiver.onEvent = [&](const InputEvent& e) {
        if (e.type != EET_GUI_EVENT)
            return false;
        lua_getglobal(L, "handler");
        lua_pushinteger(L, e.gui.guiKind);
        e.gui.caller->PushToLua(L);
        EXPECT_EQ(lua_pcall(L, 2, 1, 0), 0);
        bool handled = lua_toboolean(L, -1) != 0;
        lua_pop(L, 1);
        return handled;
    };
    // The search must be deep, as target lies under parent and not directly under the root. Do not
    // use this pointer after the second mouse move, which gives up the last hold on the element.
    IGUIElement* target = Root()->GetElementFromId(2, true);
    ASSERT_NE(target, nullptr);
    // The pointer arrives over the element: ELEMENT_HOVERED bubbles to the host.
    Mouse(EMIE_MOUSE_MOVED, 10, 10);
    EXPECT_EQ(Number("seen"), EGET_ELEMENT_HOVERED);
    // Parent was the root's one child, so an empty list shows that the whole branch has gone.
    EXPECT_TRUE(Root()->GetChildren().empty());
    // The hover still holds the element; the tree does not.
    Run("assert(TQGUI.ELEM.GetID(target) == 2 and TQGUI.ELEM.GetParent(target) == nil)");
    // 200,200 lies outside the element, so the hover lets go of it. Its handle then turns stale
    // and the getters fall back to 0 and false.
    Mouse(EMIE_MOUSE_MOVED, 200, 200);
    Run("assert(TQGUI.ELEM.GetID(target) == 0 and TQGUI.ELEM.IsVisible(target) == false)");
}

// Removing an element from the tree drops the tree's reference and no other. With the script's own
// reference the text stays readable after Remove, and it reads empty once ObjRelease gives that
// reference back.
TEST_F(GUILuaTest, ScriptsHoldElementsByReference) {
    Run(R"(
        kept = TQGUI.STX.DYTAddStaticText(nil, 5, "0,0,10,10", "kept", nil)
        TQEngine.ObjAddRef("GUIElement", kept)
        TQGUI.ELEM.Remove(kept)
        assert(TQGUI.ELEM.GetText(kept) == "kept")
        TQEngine.ObjRelease("GUIElement", kept)
        assert(TQGUI.ELEM.GetText(kept) == "")
    )");
}

// Elements a script keeps with ObjAddRef (out of the tree, or in it) end with
// the engine instead of outliving the environment they point to: afterwards
// their handles read as null, and the script's calls on them do nothing.
TEST_F(GUILuaTest, ElementsKeptByAScriptEndWithTheEngine) {
    // ObjAddRef returns the new count, and .. joins the numbers as text. The tree already holds
    // one reference to each element, so outside goes to 2 and then 3, and inside to 2, which gives
    // "232". After Remove, outside lives on the script's two references alone, while inside is
    // still in the tree.
    Run(R"(
        outside = TQGUI.STX.DYTAddStaticText(nil, 5, "0,0,10,10", "outside", nil)
        inside = TQGUI.STX.DYTAddStaticText(nil, 6, "0,20,10,10", "inside", nil)
        counts = TQEngine.ObjAddRef("GUIElement", outside) .. TQEngine.ObjAddRef("GUIElement", outside) ..
                 TQEngine.ObjAddRef("GUIElement", inside)
        TQGUI.ELEM.Remove(outside)
    )");
    EXPECT_EQ(Text("counts"), "232");
    // Fetches an address into C++ so that the registry can be asked about it directly once the
    // engine has gone.
    auto handle = [&](const char* name) {
        return static_cast<uintptr_t>(Number((std::string(name) + ".Pointer").c_str()));
    };
    const uintptr_t outside = handle("outside"), inside = handle("inside");
    // Shows that outside is still registered although it has left the tree; without this the
    // checks after shutdown could pass for the wrong reason.
    ASSERT_TRUE(tessel::ObjectRegistry::Contains(outside, "GUIElement"));
    // Releases until the instance is gone, however many references to the engine are still held. L
    // belongs to the fixture, so scripts can still run afterwards.
    while (CTQEngineImpl::Instance() != nullptr)
        CTQEngineImpl::Instance()->Release();
    EXPECT_FALSE(tessel::ObjectRegistry::Contains(outside, "GUIElement"));
    EXPECT_FALSE(tessel::ObjectRegistry::Contains(inside, "GUIElement"));
    // GetText gives an empty text and each ObjRelease gives 0, so the joined result is "00". The
    // SetText call has to return without raising an error, or Run would fail.
    Run(R"(
        after = tostring(TQGUI.ELEM.GetText(outside)) .. TQEngine.ObjRelease("GUIElement", outside) ..
                TQEngine.ObjRelease("GUIElement", inside)
        TQGUI.ELEM.SetText(outside, "late")
    )");
    EXPECT_EQ(Text("after"), "00");
}

// A finalizer that raises an error never runs inside a host function (where
// its error would unwind the function's C++ frames): the collector waits
// while one runs, and finalizers run between the script's own steps.
TEST_F(GUILuaTest, FinalizersNeverRunInsideAHostFunction) {
    // Every round leaves a proxy with a raising __gc behind and calls host functions that may
    // allocate, which is when a collection could start. In onCollect, level 2 is the function that
    // was running when the finalizer fired; it is counted if it is one of hosts, so a host
    // function added to body must be listed there too. Both counters change before error is
    // raised. That error surfaces in the running code, hence the pcall around body. The last loop
    // repeats because a raising finalizer cuts a full collection short.
    Run(R"(
        finalized, insideHost = 0, 0
        local hosts = {TQGUI.ENV.GetRootGUIElement, TQGUI.STX.DYTAddStaticText, TQGUI.ELEM.GetText}
        local isHost = {}
        for _, f in ipairs(hosts) do isHost[f] = true end
        local function onCollect()
            finalized = finalized + 1
            local caller = debug.getinfo(2, "f")
            if caller and isHost[caller.func] then insideHost = insideHost + 1 end
            error("finalizer")
        end
        local function body(i)
            local p = newproxy(true)
            getmetatable(p).__gc = onCollect
            local root = TQGUI.ENV.GetRootGUIElement()
            local e = TQGUI.STX.DYTAddStaticText(nil, 7, "0,0,1,1", "text " .. i, nil)
            local text = TQGUI.ELEM.GetText(e)
            TQGUI.ELEM.Remove(e)
        end
        for i = 1, 20000 do pcall(body, i) end
        while not pcall(collectgarbage, "collect") do end
    )");
    EXPECT_EQ(Number("insideHost"), 0);
    // Proves that finalizers really ran during the test; with none, a count of 0 inside host
    // functions would mean nothing.
    EXPECT_GT(Number("finalized"), 1000);
}

} // namespace
