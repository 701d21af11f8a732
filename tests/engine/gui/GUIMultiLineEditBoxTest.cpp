/*
 * Exercises the multi-line edit box by direct C++ calls with made-up mouse, key and wheel input,
 * through the Lua tables, and by reading back a rendered frame. Text goes in as lines; a line is
 * cut into pieces, and each piece names the row it sits on, so many checks read GetLine, GetRows
 * and GetViewRect together. Pieces and rows are placed relative to the content, and the view
 * corner and scroll offset turn that into screen positions. GetLine and GetHitLine count lines
 * from 0, while DeleteOneText counts from 1. Events from the box are counted at a probe element
 * made as its parent.
 */
#include <gtest/gtest.h>
#include <lua.hpp>

#include <string>
#include <vector>

#include "GuiFixture.h"
#include "gui/GUIEditBox.h"
#include "gui/GUIMultiLineEditBox.h"
#include "gui/GUIScrollBar.h"
#include "gui/lua/GuiLua.h"
#include "platform/Window.h"
#include "tessel/core/ITexture.h"
#include "tessel/gui/IGUIFont.h"
#include "tessel/resources/TQScriptFile.h"

// The multi-line edit box: lines, wrapping, faces, hits and their events,
// deleting lines, drawing only what is in view; its Lua table and the edit
// box's; its pixels.

namespace {

class GUIMultiLineEditBoxTest : public GuiFixture {
protected:
    // The parent sits at the screen's origin, so the box's rectangle is also its place on the
    // screen. Drop gives back the constructor's reference and leaves the box to its parent, so the
    // returned pointer is borrowed and must not be used once the parent lets go. Each call makes a
    // new m_parent, whose event counts belong to that box alone.
    CGUIMultiLineEditBox* MakeBox(const CTQRect& r, bool editable = false) {
        m_parent = MakeProbe(1, CTQRect(0, 0, 320, 240));
        auto* box = new CGUIMultiLineEditBox(7, r, m_env, m_parent, editable);
        box->Drop();
        return box;
    }
    // One 32-bit value for each pixel, with alpha in the top byte. The caller owns the returned
    // reference and must Drop it after the last use.
    ITexture* Solid(int w, int h, uint32_t colour) {
        ITexture* t = CTQEngineImpl::Instance()->TextureCreate(w, h);
        std::vector<unsigned> px(static_cast<size_t>(w) * h, colour);
        EXPECT_TRUE(t->SetRows(w, h, px.data()));
        return t;
    }
    // GetDrawnFirst and GetDrawnEnd report on a drawn frame, so a test calls this before reading
    // them.
    void DrawFrame() {
        CTQEngineImpl* engine = CTQEngineImpl::Instance();
        engine->BeginScene(nullptr);
        m_env->Draw();
        engine->EndScene();
    }
    // The centre of the first piece of a line on the screen.
    CTQVector PieceCentre(CGUIMultiLineEditBox* box, size_t line) {
        // The line must have at least one piece. Rows are measured from the top of the content, so
        // the scroll offset is taken off: with the view's top at 10, no scrolling, and a row at 20
        // that is 20 high, y is 10 + 20 + 10 = 40.
        const auto& l = box->GetLine(line);
        const auto& p = l.pieces.front();
        const auto& row = box->GetRows()[static_cast<size_t>(p.row)];
        CTQRect view = box->GetViewRect();
        return CTQVector(view.x1 + p.x + p.width / 2, view.y1 - box->GetScrollY() + row.y + row.height / 2);
    }
    Probe* m_parent = nullptr;
};

TEST_F(GUIMultiLineEditBoxTest, FacesReplaceTheirCodesAndLinesWrap) {
    // The rectangle holds corners, not sizes: 10 to 110 gives the lines a width of 100, the bound
    // used for the wrapped pieces below.
    REQUIRE_GUI(MakeEngine());
    CGUIMultiLineEditBox* box = MakeBox(CTQRect(10, 10, 110, 200));
    ITexture* face = Solid(20, 24, 0xFFFF00FFu);
    // The code must be registered before the line is added; "/99" is left out so that the line
    // holds one known and one unknown code.
    box->AddFaceImage(u"/01", face);
    ASSERT_TRUE(box->AddTextLine(u"你好/01世/99界", true));
    const auto& line = box->GetLine(0);
    ASSERT_EQ(line.pieces.size(), 3u);
    EXPECT_EQ(line.pieces[0].count, 2);      // 你好
    EXPECT_NE(line.pieces[1].face, nullptr); // the face in place of "/01"
    EXPECT_EQ(line.pieces[1].width, 20.0f);
    // Offsets count characters of the line's text: two for the greeting and three for "/01" put
    // the next piece at 5.
    EXPECT_EQ(line.pieces[2].first, 5);
    EXPECT_EQ(line.pieces[2].count, 5); // "世/99界": an unregistered code stays text
    // The face makes its row taller.
    EXPECT_EQ(box->GetRows()[0].height, 24.0f);

    // A long line wraps to the width; a line that does not end its row is
    // followed on the same row.
    box->Clear();
    // Forty full-width characters cannot fit in 100 pixels, so the line needs more than one row.
    ASSERT_TRUE(box->AddTextLine(std::u16string(40, u'中'), true));
    EXPECT_GT(box->GetLine(0).lastRow, box->GetLine(0).firstRow);
    for (const auto& p : box->GetLine(0).pieces)
        EXPECT_LE(p.x + p.width, 100.0f);
    ASSERT_TRUE(box->AddTextLine(u"甲", false));
    ASSERT_TRUE(box->AddTextLine(u"乙", true));
    ASSERT_TRUE(box->AddTextLine(u"丙", true));
    EXPECT_EQ(box->GetLine(1).firstRow, box->GetLine(0).lastRow + 1);
    EXPECT_EQ(box->GetLine(2).firstRow, box->GetLine(1).firstRow);
    EXPECT_GT(box->GetLine(2).pieces[0].x, 0.0f);
    EXPECT_EQ(box->GetLine(3).firstRow, box->GetLine(2).firstRow + 1);
    // substr(40) skips the long line. A line break appears only after a line that ends its row and
    // has another line following, so the two joined lines run together and nothing trails the last
    // one.
    EXPECT_EQ(box->GetString().substr(40), u"\n甲乙\n丙");
    // 40 + 1 + 1 + 1 characters; the line breaks that GetString puts in are not counted.
    EXPECT_EQ(box->GetTextLength(), 43);
    // Line breaks inside a line become spaces.
    box->Clear();
    // The carriage return and the line feed are replaced one for one, so two spaces result and the
    // length stays 4.
    box->AddTextLine(u"a\r\nb", true);
    EXPECT_EQ(box->GetLine(0).text, u"a  b");
    face->Drop();
}

TEST_F(GUIMultiLineEditBoxTest, UserTextFoldsFullWidthPunctuationAndKeepsItsColour) {
    REQUIRE_GUI(MakeEngine());
    CGUIMultiLineEditBox* box = MakeBox(CTQRect(10, 10, 200, 200));
    // Set before any text is added, as the user line below takes the box's colour: blue, packed as
    // alpha, red, green, blue.
    box->SetTextColor(CTQColor(0.0f, 0.0f, 1.0f, 1.0f));
    // Only the full-width punctuation is folded to its ASCII form; the Chinese characters between
    // stay as they are.
    box->AddUserTextLine(u"你好！（测试）：中文，", true);
    EXPECT_EQ(box->GetLine(0).text, u"你好!(测试):中文,");
    EXPECT_EQ(box->GetLine(0).color.GetHWColor(), 0xFF0000FFu);
    // The last argument is the end-of-row flag that newLine reports below.
    box->AddUserColorText(u"好？", CTQColor(1.0f, 0.0f, 0.0f, 1.0f), false);
    EXPECT_EQ(box->GetLine(1).text, u"好?");
    EXPECT_FALSE(box->GetLine(1).newLine);
    box->AddColorText(u"！", CTQColor(0.0f, 1.0f, 0.0f, 1.0f));
    EXPECT_EQ(box->GetLine(2).text, u"！"); // not a user's text: unchanged
    EXPECT_EQ(box->GetLine(2).color.GetHWColor(), 0xFF00FF00u);
}

// Only the rows in view are drawn, and the view follows new lines to the bottom.
TEST_F(GUIMultiLineEditBoxTest, AFrameDrawsOnlyTheLinesInView) {
    REQUIRE_GUI(MakeEngine());
    CGUIMultiLineEditBox* box = MakeBox(CTQRect(10, 10, 210, 130)); // 120 high
    for (int i = 0; i < 5000; ++i)
        box->AddTextLine(u"第" + std::u16string(1, static_cast<char16_t>(u'0' + i % 10)) + u"行中文聊天",
                         true);
    // Scrolled to the end, the offset is the content height less the 120 pixels of the view.
    EXPECT_FLOAT_EQ(box->GetScrollY(), box->GetContentHeight() - 120.0f);
    DrawFrame();
    // The whole rows that fit, plus one cut off at each edge. Rows 20 high, for example, give 6 +
    // 2 = 8. Each line here is short enough for one row, so lines can be held against a number of
    // rows.
    const int rowsInView = static_cast<int>(120.0f / box->GetRows()[0].height) + 2;
    EXPECT_LE(box->GetDrawnEnd() - box->GetDrawnFirst(), rowsInView);
    // The end is exclusive: 5000 means that the last line, index 4999, was drawn.
    EXPECT_EQ(box->GetDrawnEnd(), 5000);
    box->SetScrollY(0.0f);
    DrawFrame();
    EXPECT_EQ(box->GetDrawnFirst(), 0);
    EXPECT_LE(box->GetDrawnEnd(), rowsInView);
    // The wheel scrolls a focused box by ten pixels a unit.
    ASSERT_TRUE(m_env->SetFocus(box));
    InputEvent wheel{};
    wheel.type = EET_MOUSE_INPUT_EVENT;
    wheel.mouse.mouseKind = EMIE_MOUSE_WHEEL;
    wheel.mouse.x = 50;
    wheel.mouse.y = 50;
    wheel.mouse.wheel = -3.0f;
    EXPECT_TRUE(m_env->PostEventFromUser(wheel));
    // Negative wheel units move the view down the content: -3 units from the top give an offset of
    // 30.
    EXPECT_FLOAT_EQ(box->GetScrollY(), 30.0f);
    wheel.mouse.wheel = 10.0f;
    // Ten units up would be 30 - 100 = -70; the offset stops at 0.
    m_env->PostEventFromUser(wheel);
    EXPECT_FLOAT_EQ(box->GetScrollY(), 0.0f);
}

TEST_F(GUIMultiLineEditBoxTest, ClicksOnLinesAreToldAndTheHitLineOutlivesTheList) {
    REQUIRE_GUI(MakeEngine());
    CGUIMultiLineEditBox* box = MakeBox(CTQRect(10, 10, 210, 200));
    box->AddTextLine(u"第一行", true);
    box->AddColorText(u"【点击查看公告】", CTQColor(0.0f, 0.0f, 1.0f, 1.0f));
    box->AddTextLine(u"第三行", true);
    // Taken while the three lines fit in the view and nothing is scrolled. The point would no
    // longer be on this line after the later additions.
    CTQVector link = PieceCentre(box, 1);
    // Press, release and double click, as a real double click would arrive. The counts below show
    // that the double click is told as its own event and not as a second press.
    Mouse(EMIE_LMOUSE_PRESSED_DOWN, link.x, link.y);
    Mouse(EMIE_LMOUSE_LEFT_UP, link.x, link.y);
    Mouse(EMIE_LMOUSE_DBCLICK, link.x, link.y);
    EXPECT_EQ(m_parent->GuiEvents(EGET_EDITBOX_MOUSELDOWN), 1);
    EXPECT_EQ(m_parent->GuiEvents(EGET_MEB_LDBCLICK), 1);
    EXPECT_EQ(box->GetHitString(), u"【点击查看公告】");
    EXPECT_EQ(box->GetHitLine(), 1);
    // The hit line is kept while the list of lines grows (and moves in
    // memory) and after its own line is deleted.
    for (int i = 0; i < 2000; ++i)
        box->AddTextLine(u"更多", true);
    EXPECT_EQ(box->GetHitString(), u"【点击查看公告】");
    // DeleteOneText counts from 1, so this removes the first line and the hit line moves up from
    // index 1 to 0. The same call again removes the hit line itself: its index becomes -1 while
    // its text is kept.
    EXPECT_TRUE(box->DeleteOneText(1, 1));
    EXPECT_EQ(box->GetHitLine(), 0);
    EXPECT_TRUE(box->DeleteOneText(1, 1));
    EXPECT_EQ(box->GetHitLine(), -1);
    EXPECT_EQ(box->GetHitString(), u"【点击查看公告】");
    // A click beside the text hits nothing and keeps the last hit.
    Mouse(EMIE_LMOUSE_PRESSED_DOWN, 205, 195);
    EXPECT_EQ(box->GetHitString(), u"【点击查看公告】");
}

TEST_F(GUIMultiLineEditBoxTest, DeletingRangesClampsAndOrdersThem) {
    REQUIRE_GUI(MakeEngine());
    struct Case {
        int first, last;
        bool result;
        std::u16string left; // the lines that stay, one letter each
    };
    // Ends are inclusive and count from 1. They are put in order and held to 1 to 5: 3,2 acts as
    // 2,3 and leaves "ade"; -5,2 acts as 1,2 and leaves "cde"; 4,99 acts as 4,5. A range wholly
    // outside lands on the nearest line, so 99,99 removes "e" and -3,-1 removes "a".
    const Case cases[] = {
        {1, 1, true, u"bcde"},   {0, 1, true, u"bcde"},   {2, 3, true, u"ade"},
        {3, 2, true, u"ade"},    {-5, 2, true, u"cde"},   {4, 99, true, u"abc"},
        {99, 99, true, u"abcd"}, {-3, -1, true, u"bcde"}, {1, 5, true, u""},
    };
    for (const Case& c : cases) {
        CGUIMultiLineEditBox* box = MakeBox(CTQRect(10, 10, 210, 200));
        for (char16_t l : std::u16string(u"abcde"))
            box->AddTextLine(std::u16string(1, l), true);
        EXPECT_EQ(box->DeleteOneText(c.first, c.last), c.result) << c.first << "," << c.last;
        std::u16string left;
        for (size_t i = 0; i < box->GetLineCount(); ++i)
            left += box->GetLine(i).text;
        // One letter needs one row, so a count of rows that differs from the count of lines would
        // mean that the layout was not redone after the deletion.
        EXPECT_EQ(left, c.left) << c.first << "," << c.last;
        // The layout follows: rows are those of the lines left.
        EXPECT_EQ(box->GetRows().size(), box->GetLineCount()) << c.first << "," << c.last;
        // Takes the probe and its box off the screen before the next case makes its own pair; box
        // is not used after this.
        m_parent->Remove();
    }
    CGUIMultiLineEditBox* empty = MakeBox(CTQRect(10, 10, 210, 200));
    // With no lines there is nothing to hold the range to, so the answer is false.
    EXPECT_FALSE(empty->DeleteOneText(1, 1));
}

TEST_F(GUIMultiLineEditBoxTest, InsertsKeepToTheLimitAndEditableBoxesTakeKeys) {
    REQUIRE_GUI(MakeEngine());
    CGUIMultiLineEditBox* box = MakeBox(CTQRect(10, 10, 210, 200), true);
    // The limit is in characters for the whole box: after the first two, four of the next six fit
    // and the rest are cut. InsertText answers true even when the box is full and nothing goes in.
    box->SetLimitText(6);
    EXPECT_TRUE(box->InsertText(u"你好"));
    EXPECT_TRUE(box->InsertText(u"世界和平万岁"));
    EXPECT_EQ(box->GetString(), u"你好世界和平");
    EXPECT_TRUE(box->InsertText(u"!"));
    EXPECT_EQ(box->GetTextLength(), 6);
    // A limit of -1 lifts the bound, so the character typed near the end of the test is not held
    // back by the old one.
    box->SetLimitText(-1);
    ASSERT_TRUE(m_env->SetFocus(box));
    EXPECT_TRUE(platform::IsTextInputOn(m_host));
    // The caret stood after the last character. One step left puts it before the final one, so
    // backspace removes the character ahead of that, and the Delete below removes the final one.
    Key(VK_LEFT, true);
    Key(VK_BACK, true);
    EXPECT_EQ(box->GetString(), u"你好世界平");
    // The caret now stands before the last character. Had this key moved it to the start, the
    // Delete that follows would take the first character instead.
    Key(VK_HOME, true); // not a key of this box: nothing moves
    Key(VK_DELETE, true);
    EXPECT_EQ(box->GetString(), u"你好世界");
    // One event for the backspace and one for the delete. The InsertText calls and the caret key
    // add none.
    EXPECT_EQ(m_parent->GuiEvents(EGET_EDITBOX_CHANGED), 2);
    Key(VK_RETURN, true);
    EXPECT_EQ(m_parent->GuiEvents(EGET_EDITBOX_ENTER), 1);
    // Typed characters arrive as their own kind of event, apart from the key events used above.
    InputEvent c{};
    c.type = EET_CHAR_INPUT_EVENT;
    c.chr.ch = u'们';
    m_env->PostEventFromUser(c);
    EXPECT_EQ(box->GetString(), u"你好世界们");
    m_env->RemoveFocus(box);
    EXPECT_FALSE(platform::IsTextInputOn(m_host));
    // A box that is only a view takes no keys and leaves text input off.
    box->SetEditable(false);
    m_env->SetFocus(box);
    EXPECT_FALSE(platform::IsTextInputOn(m_host));
    Key(VK_BACK, true);
    EXPECT_EQ(box->GetString(), u"你好世界们");
}

// The skin shows the vertical bar: the view is narrower by its thickness,
// the bar's range is what does not fit, and moving the bar moves the view.
TEST_F(GUIMultiLineEditBoxTest, TheScrollBarMovesTheView) {
    REQUIRE_GUI(MakeEngine());
    // RECT is left, top, width and height. The view is 200 - 16 = 184 wide and 100 high, the two
    // numbers checked below.
    const std::string source = "CHAT = { RECT = '10,10,200,100', SUBSCROLL_SIZE = 16, ELIST_SCROLL_V = {} }";
    CTQScriptFile* skin =
        m_env->CreateSkinScript(u"s", source.c_str(), static_cast<unsigned>(source.size()), SCRIPTFILE_CHUNK);
    ASSERT_NE(skin, nullptr);
    // The skin must be current before AddElement, which is given only the table's name in args.
    m_env->SetSkinScript(skin);
    GUICreateArgs args;
    args.table = "CHAT";
    auto* box = dynamic_cast<CGUIMultiLineEditBox*>(m_env->AddElement(EGUIK_MULTI_LINE_EDIT_BOX, true, args));
    ASSERT_NE(box, nullptr);
    auto* bar = dynamic_cast<CGUIScrollBar*>(box->GetScrollBar(0));
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->IsVisible());
    // Index 0 is the vertical bar and 1 the horizontal one. The horizontal bar exists but stays
    // hidden, and other indexes give null.
    EXPECT_FALSE(box->GetScrollBar(1)->IsVisible());
    EXPECT_EQ(box->GetScrollBar(2), nullptr);
    CTQRect view = box->GetViewRect();
    EXPECT_FLOAT_EQ(view.x2 - view.x1, 184.0f);
    for (int i = 0; i < 30; ++i)
        box->AddTextLine(std::u16string(30, u'字'), true); // each wraps to the narrower view
    for (const auto& p : box->GetLine(0).pieces)
        EXPECT_LE(p.x + p.width, 184.0f);
    EXPECT_FLOAT_EQ(bar->GetRange(), box->GetContentHeight() - 100.0f);
    EXPECT_FLOAT_EQ(box->GetScrollY(), bar->GetRange()); // new lines keep the view at the bottom
    bar->SetPos(24.0f);
    EXPECT_FLOAT_EQ(box->GetScrollY(), 24.0f);
    CTQEngineImpl* engine = CTQEngineImpl::Instance();
    engine->BeginScene(nullptr);
    m_env->Draw();
    engine->EndScene();
    EXPECT_EQ(box->GetDrawnFirst(), static_cast<int>(24.0f / box->GetRows()[0].height) /
                                        (box->GetLine(0).lastRow - box->GetLine(0).firstRow + 1));
    // 10 is the left edge of the box, so the bar now stands on that side.
    box->MoveScrollBarLeft(0.0f, 0.0f);
    EXPECT_FLOAT_EQ(bar->GetAbsoluteRect().x1, 10.0f);
    // With no content nothing is left over to scroll, so both the range and the offset must fall
    // back to 0.
    box->Clear();
    EXPECT_FLOAT_EQ(bar->GetRange(), 0.0f);
    EXPECT_FLOAT_EQ(box->GetScrollY(), 0.0f);
}

// ---- the Lua tables ----

class EditBoxLuaTest : public GuiFixture {
protected:
    // The scripts need the tables and the standard functions in L, so RegisterScript runs before
    // any test body. L stays null if REQUIRE_GUI leaves early.
    void SetUp() override {
        GuiFixture::SetUp();
        CTQEngineImpl* engine = MakeEngine();
        REQUIRE_GUI(engine);
        L = luaL_newstate();
        engine->RegisterScript(L);
    }
    // The Lua state goes first, before the base fixture takes down what the scripts' handles refer
    // to.
    void TearDown() override {
        if (L != nullptr)
            lua_close(L);
        GuiFixture::TearDown();
    }
    // Load errors, runtime errors and failed asserts in the chunk all end up here, with Lua's
    // message in the report. The caller still continues after a failure.
    void Run(const std::string& source) {
        ASSERT_EQ(luaL_dostring(L, source.c_str()), 0) << lua_tostring(L, -1);
    }
    std::string Text(const char* expr) {
        Run(std::string("__v = tostring(") + expr + ")");
        lua_getglobal(L, "__v");
        std::string v = lua_tostring(L, -1);
        lua_pop(L, 1);
        return v;
    }
    // Turns a handle table in a Lua global back into a C++ pointer. The number is read as an
    // IGUIElement first, and dynamic_cast then gives null for an element of another kind. The
    // global must be a handle to a live element: lua_getfield raises an error on nil, and the cast
    // reads the object. The pop removes the number and the table.
    template <class T> T* Get(const char* global) {
        lua_getglobal(L, global);
        lua_getfield(L, -1, "Pointer");
        auto* e = reinterpret_cast<IGUIElement*>(static_cast<uintptr_t>(lua_tonumber(L, -1)));
        lua_pop(L, 2);
        return dynamic_cast<T*>(e);
    }
    lua_State* L = nullptr;
};

TEST_F(EditBoxLuaTest, TheEditBoxTable) {
    // The line break counts as one character and becomes a space, so a limit of 8 leaves "abc
    // defg", and "zz" finds no room. After the limit is lifted, the caret at 1 puts "A" between
    // "x" and "y". Passing a float count of 2 sets the parameter read back below.
    Run(R"(
        ebx = TQGUI.EBX.DYTADDEditBox(nil, 5, "10,10,200,24")
        assert(ebx.Type == "GUIEditBox")
        TQGUI.EBX.SetLimit(ebx, 8)
        TQGUI.EBX.SetText(ebx, "abc\ndefghijk")
        TQGUI.EBX.SetCurEndPos(ebx)
        TQGUI.EBX.InsertText(ebx, "zz")
        assert(TQGUI.ELEM.GetText(ebx) == "abc defg", TQGUI.ELEM.GetText(ebx))
        TQGUI.EBX.Clear(ebx)
        TQGUI.EBX.SetLimit(ebx, -1)
        TQGUI.EBX.InsertText(ebx, "xy")
        TQGUI.EBX.SetCurPos(ebx, 1)
        TQGUI.EBX.InsertText(ebx, "A")
        assert(TQGUI.ELEM.GetText(ebx) == "xAy")
        TQGUI.EBX.SetPasswordMode(ebx, true)
        TQGUI.EBX.SetReadOnly(ebx, true)
        TQGUI.EBX.SetNumberOnly(ebx, true)
        TQGUI.EBX.SetFloatOnly(ebx, true, 2)
        -- a skin-table box needs a current skin script
        assert(TQGUI.EBX.RESAddEditBox(nil, 6, "EDIT") == nil)
        -- the box has no getter of its own: its text is read through ELEM.GetText only
        for name in pairs(TQGUI.EBX) do assert(not name:find("^Get"), name) end
    )");
    // The modes are read from the object itself, as the Lua table offers no getters for them.
    auto* box = Get<CGUIEditBox>("ebx");
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->IsPasswordMode());
    EXPECT_TRUE(box->IsReadOnly());
    EXPECT_TRUE(box->IsNumberOnly());
    EXPECT_TRUE(box->IsFloatOnly());
    EXPECT_EQ(box->GetFloatParam(), 2);
    // The doubled backslash leaves the escape for Lua to resolve, so the skin's text holds a real
    // line break, which the box shows as a space.
    const std::string source = "EDIT = { RECT = '1,2,100,20', TEXT = 'a\\nb' }";
    CTQScriptFile* skin =
        m_env->CreateSkinScript(u"s", source.c_str(), static_cast<unsigned>(source.size()), SCRIPTFILE_CHUNK);
    ASSERT_NE(skin, nullptr);
    m_env->SetSkinScript(skin);
    Run(R"(
        local e = TQGUI.EBX.RESAddEditBox(nil, 6, "EDIT")
        assert(e.Type == "GUIEditBox")
        assert(TQGUI.ELEM.GetText(e) == "a b")
    )");
}

TEST_F(EditBoxLuaTest, TheMultiLineEditBoxTableAndTheUserColourRule) {
    const std::string source = "CHAT = { RECT = '0,0,200,100', VALIGN = 3, DRAWSIDE = true }";
    CTQScriptFile* skin =
        m_env->CreateSkinScript(u"s", source.c_str(), static_cast<unsigned>(source.size()), SCRIPTFILE_CHUNK);
    ASSERT_NE(skin, nullptr);
    m_env->SetSkinScript(skin);
    Run(R"(
        meb = TQGUI.MEB.RESAddMultiLineEditBox(nil, 9, "CHAT", false)
        assert(meb.Type == "GUIMultlineEditBox")
        assert(TQGUI.MEB.AddTextLine(meb, "plain") == true)
        assert(TQGUI.MEB.AddUserTextLine(meb, "user") == true)
        assert(TQGUI.MEB.AddColorText(meb, "blue", "255,0,0,255") == true)
        TQGUI.MEB.AddUserColorText(meb, "red", "-65536")
        TQGUI.MEB.AddUserColorText(meb, "green", "255,0,255,0")
        TQGUI.MEB.AddUserColorText(meb, "black", "  -16777216")
        TQGUI.MEB.AddUserColorText(meb, "clamped", "4294901760")
        TQGUI.MEB.AddUserColorText(meb, "clamped low", "-99999999999999999999")
        TQGUI.MEB.AddUserColorTextA(meb, "inline", "255,255,255,0")
        assert(TQGUI.MEB.GetTextLength(meb) == 50, TQGUI.MEB.GetTextLength(meb))
        assert(TQGUI.MEB.DeleteOneText(meb, 1, 1) == true)
        assert(TQGUI.MEB.GetString(meb):sub(1, 5) == "user\n")
        TQGUI.MEB.SetLimitText(meb, 100)
        TQGUI.MEB.SetLineSpace(meb, 2)
        TQGUI.MEB.MoveScrollBarLeft(meb, 10, 10)
        local tex = TQEngine.TextureCreate(8, 8)
        TQGUI.MEB.AddFaceImage(meb, "/a", tex)
        TQGUI.MEB.AddFaceImageA(meb, "/b", tex, "0,0,4,4")
        TQGUI.MEB.InsertText(meb, "x")
        assert(TQGUI.MEB.GetHitString(meb) == "")
        -- handles of nothing, or of another kind, give the neutral answers
        for _, h in ipairs({nil, {Pointer = 12345}, tex, TQGUI_Handler,
                            TQGUI.EBX.DYTADDEditBox(nil, 1, "0,0,10,10")}) do
            assert(TQGUI.MEB.AddTextLine(h, "x") == false)
            assert(TQGUI.MEB.DeleteOneText(h, 1, 2) == false)
            assert(TQGUI.MEB.GetTextLength(h) == 0)
            assert(TQGUI.MEB.GetString(h) == "")
            assert(TQGUI.MEB.GetHitString(h) == "")
            assert(select('#', TQGUI.MEB.Clear(h)) == 0)
            assert(select('#', TQGUI.EBX.SetText(h, "x")) == 0)
        end
        TQGUI.MEB.Clear(meb)
        assert(TQGUI.MEB.GetTextLength(meb) == 0)
    )");
    auto* box = Get<CGUIMultiLineEditBox>("meb");
    ASSERT_NE(box, nullptr);
    // DRAWSIDE comes from the skin table, whereas the line space below was set by the script.
    EXPECT_TRUE(box->IsDrawSide());
    EXPECT_FLOAT_EQ(box->GetLineSpace(), 2.0f);
    // The colours as the rule gives them (checked on a fresh box).
    Run(R"(
        meb2 = TQGUI.MEB.RESAddMultiLineEditBox(nil, 10, "CHAT", true)
        TQGUI.MEB.AddUserColorText(meb2, "red", "-65536")
        TQGUI.MEB.AddUserColorText(meb2, "green", "255,0,255,0")
        TQGUI.MEB.AddUserColorText(meb2, "black", "  -16777216")
        TQGUI.MEB.AddUserColorText(meb2, "clamped", "4294901760")
        TQGUI.MEB.AddUserColorTextA(meb2, "inline", "255,255,255,0")
    )");
    auto* colours = Get<CGUIMultiLineEditBox>("meb2");
    ASSERT_NE(colours, nullptr);
    EXPECT_TRUE(colours->IsEditable());
    ASSERT_EQ(colours->GetLineCount(), 5u);
    // A single negative number is read as a packed colour in signed 32-bit form: -65536 is 2^32 -
    // 65536, or 0xFFFF0000. Likewise -16777216 is 0xFF000000, and the spaces before it are
    // skipped.
    EXPECT_EQ(colours->GetLine(0).color.GetHWColor(), 0xFFFF0000u);
    EXPECT_EQ(colours->GetLine(1).color.GetHWColor(), 0xFF00FF00u);
    EXPECT_EQ(colours->GetLine(2).color.GetHWColor(), 0xFF000000u);
    // 4294901760 is 0xFFFF0000 only when wrapped; held to 32 bits it is no
    // packed colour and reads as "a,r,g,b".
    EXPECT_NE(colours->GetLine(3).color.GetHWColor(), 0xFFFF0000u);
    EXPECT_TRUE(colours->GetLine(3).newLine);
    // The variant ending in A leaves its row open, while AddUserColorText ends it.
    EXPECT_FALSE(colours->GetLine(4).newLine);
    EXPECT_EQ(colours->GetLine(4).color.GetHWColor(), 0xFFFFFF00u);
    // The rule on its own, at the 32-bit edges.
    using tessel::gui::lua::UserTextColor;
    EXPECT_EQ(UserTextColor("-1").GetHWColor(), 0xFFFFFFFFu);
    // 4278190335 would be 0xFF0000FF as an unsigned number but lies above the signed limit of
    // 2147483647. It must therefore read the same as a text that is plainly a list, which is what
    // the added ",x" makes of it.
    EXPECT_EQ(UserTextColor("+4278190335").GetHWColor(), UserTextColor("4278190335,x").GetHWColor());
    // One below -16777216, the lowest number with a full alpha byte. Taken as packed it would be
    // 0xFEFFFFFF, and the rule does not take it so.
    EXPECT_NE(UserTextColor("-16777217").GetHWColor(), 0xFEFFFFFFu);
    // Wrapped to 32 bits this would be 0xFFFF0000; held at the lowest value it is not packed.
    EXPECT_NE(UserTextColor("-4295032832").GetHWColor(), 0xFFFF0000u);
}

// ---- pixels ----

TEST_F(GUIMultiLineEditBoxTest, LineColoursAndFacesOnTheScreen) {
    REQUIRE_GUI(MakeEngine(false, 240, 160));
    CGUIMultiLineEditBox* box = MakeBox(CTQRect(20, 20, 220, 140));
    // White inside the box against the black clear colour lets the last two checks tell the box's
    // area from the screen around it.
    box->SetBkColor(CTQColor(1.0f, 1.0f, 1.0f, 1.0f));
    ITexture* face = Solid(16, 16, 0xFFFF00FFu);
    box->AddFaceImage(u"/01", face);
    box->AddColorText(u"红色红色", CTQColor(1.0f, 0.0f, 0.0f, 1.0f));
    // A green of 0.6 is 153 of 255, or 0x99, which gives the 0x009900 counted below.
    box->AddUserColorText(u"绿/01绿", CTQColor(0.0f, 0.6f, 0.0f, 1.0f), true);
    CTQEngineImpl* engine = CTQEngineImpl::Instance();
    // Cleared before the scene, so pixels that the GUI does not touch have a known value.
    engine->Clear(0xFF000000u);
    ASSERT_TRUE(engine->BeginScene(nullptr));
    m_env->Draw();
    engine->EndScene();
    std::vector<uint32_t> p;
    int w = 0, h = 0;
    // Read after EndScene, when the frame is complete. The pixels lie row by row, so one is found
    // at y * w + x.
    ASSERT_TRUE(engine->GetDevice()->ReadBackBuffer(p, w, h));
    // Counts exact matches in a half-open rectangle, with alpha masked off. Blended pixels at the
    // edges of glyphs do not match, which is why the text checks ask for more than 20 pixels and
    // not for an exact number.
    auto count = [&](int x1, int y1, int x2, int y2, uint32_t colour) {
        int n = 0;
        for (int y = y1; y < y2; ++y)
            for (int x = x1; x < x2; ++x)
                n += (p[static_cast<size_t>(y) * w + x] & 0xFFFFFFu) == colour ? 1 : 0;
        return n;
    };
    const auto& row0 = box->GetRows()[0];
    const auto& row1 = box->GetRows()[1];
    const int y0 = static_cast<int>(20 + row0.y), y1 = static_cast<int>(20 + row1.y);
    // Red text on the first row, green on the second, the face between.
    EXPECT_GT(count(20, y0, 220, y0 + static_cast<int>(row0.height), 0xFF0000u), 20);
    // No green on the first row shows that the two lines neither share a row nor take each other's
    // colour.
    EXPECT_EQ(count(20, y0, 220, y0 + static_cast<int>(row0.height), 0x009900u), 0);
    EXPECT_GT(count(20, y1, 220, y1 + static_cast<int>(row1.height), 0x009900u), 20);
    const auto& facePiece = box->GetLine(1).pieces[1];
    ASSERT_NE(facePiece.face, nullptr);
    // The face stands on the bottom of its row: the row's lower edge less the face's 16 pixels
    // gives its top.
    const int fx = static_cast<int>(20 + facePiece.x), fy = static_cast<int>(20 + row1.y + row1.height - 16);
    // All 16 * 16 = 256 pixels must be the face's colour, so it is drawn unscaled, unblended and
    // with no text over it.
    EXPECT_EQ(count(fx, fy, fx + 16, fy + 16, 0xFF00FFu), 256);
    // The background around, and nothing outside the box.
    EXPECT_EQ(p[static_cast<size_t>(130) * w + 200] & 0xFFFFFFu, 0xFFFFFFu);
    // Row 150 is below the box's bottom edge at 140, so the black of the clear must still be
    // there.
    EXPECT_EQ(p[static_cast<size_t>(150) * w + 200] & 0xFFFFFFu, 0u);
    face->Drop();
}

} // namespace
