#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GuiFixture.h"
#include "gui/GUIEditBox.h"
#include "platform/Window.h"
#include "tessel/gui/IGUIFont.h"

// The one-line edit box: typing (through the window's text input, as the
// input method delivers it), keys, the selection, the clipboard, the modes and
// the limit, the caret and its window onto the text, and its pixels.

namespace {

class GUIEditBoxTest : public GuiFixture {
protected:
    // A box under a probe that records what bubbles up.
    CGUIEditBox* MakeBox(const CTQRect& r, bool focus = true) {
        m_parent = MakeProbe(1, CTQRect(0, 0, 320, 240));
        auto* box = new CGUIEditBox(7, r, m_env, m_parent);
        box->Drop();
        if (focus) {
            EXPECT_TRUE(m_env->SetFocus(box));
        }
        return box;
    }
    // Keys as the window delivers them (modifier state included), through the
    // engine's window procedure.
    void Press(int vk, int times = 1) {
        for (int i = 0; i < times; ++i)
            platform::InjectKey(m_host, vk, true);
        platform::InjectKey(m_host, vk, false);
        PumpMessages();
    }
    void Chord(int modifier, int vk) {
        platform::InjectKey(m_host, modifier, true);
        Press(vk);
        platform::InjectKey(m_host, modifier, false);
        PumpMessages();
    }
    void Type(const std::u16string& text) {
        platform::InjectText(m_host, text);
        PumpMessages();
    }
    // A character event straight to the focus, as one WM_CHAR makes it.
    bool Char(int32_t ch) {
        InputEvent e{};
        e.type = EET_CHAR_INPUT_EVENT;
        e.chr.ch = ch;
        return m_env->PostEventFromUser(e);
    }
    int Events(int kind) const { return m_parent->GuiEvents(kind); }
    int CharsAtParent() const {
        int n = 0;
        for (const InputEvent& e : m_parent->events)
            n += e.type == EET_CHAR_INPUT_EVENT ? 1 : 0;
        return n;
    }
    Probe* m_parent = nullptr;
};

TEST_F(GUIEditBoxTest, AChinesePhraseTypedThroughTheInputMethod) {
    REQUIRE_GUI(MakeEngine());
    // Text input is off until an edit box has the focus.
    EXPECT_FALSE(platform::IsTextInputOn(m_host));
    CGUIEditBox* box = MakeBox(CTQRect(10, 10, 300, 34));
    EXPECT_TRUE(platform::IsTextInputOn(m_host));
    EXPECT_TRUE(box->HoldsTextInput());

    // Composed text arrives as UTF-16 units; the pair of the last character
    // arrives as two units and is inserted once, whole.
    Type(u"你好，世界😀");
    EXPECT_EQ(box->GetText(), u"你好，世界😀");
    EXPECT_EQ(box->GetCaret(), 7);
    EXPECT_EQ(Events(EGET_EDITBOX_CHANGE), 6);

    // Shift+Left twice selects the last two characters (the pair counts as one).
    platform::InjectKey(m_host, VK_SHIFT, true);
    Press(VK_LEFT, 2); // the second press is a repeat of the first
    platform::InjectKey(m_host, VK_SHIFT, false);
    PumpMessages();
    EXPECT_EQ(box->GetSelectionStart(), 4);
    EXPECT_EQ(box->GetSelectionEnd(), 7);
    EXPECT_EQ(box->GetCaret(), 4);
    // Typing replaces the selection.
    Type(u"们");
    EXPECT_EQ(box->GetText(), u"你好，世们");
    EXPECT_EQ(box->GetCaret(), 5);
    EXPECT_EQ(box->GetSelectionStart(), box->GetSelectionEnd());

    // Home, then Shift+End selects everything; Ctrl+C copies it, Ctrl+X cuts it,
    // Ctrl+V brings it back at the caret.
    Press(VK_HOME);
    EXPECT_EQ(box->GetCaret(), 0);
    Chord(VK_SHIFT, VK_END);
    EXPECT_EQ(box->GetSelectionEnd() - box->GetSelectionStart(), 5);
    Chord(VK_CONTROL, 'C');
    EXPECT_EQ(platform::GetClipboardText(), u"你好，世们");
    EXPECT_EQ(box->GetText(), u"你好，世们");
    Chord(VK_CONTROL, 'X');
    EXPECT_EQ(box->GetText(), u"");
    Type(u"说：");
    Chord(VK_CONTROL, 'V');
    EXPECT_EQ(box->GetText(), u"说：你好，世们");
    EXPECT_EQ(box->GetCaret(), 7);
    Chord(VK_CONTROL, 'A');
    EXPECT_EQ(box->GetSelectionStart(), 0);
    EXPECT_EQ(box->GetSelectionEnd(), 7);
    Press(VK_RIGHT); // an arrow without Shift ends the selection at its side
    EXPECT_EQ(box->GetCaret(), 7);
    EXPECT_EQ(box->GetSelectionStart(), box->GetSelectionEnd());

    // The input method's candidate window stands at the caret.
    CTQEngineImpl* engine = CTQEngineImpl::Instance();
    engine->BeginScene(nullptr);
    m_env->Draw();
    engine->EndScene();
    RECT ime{};
    ASSERT_TRUE(platform::GetTextInputRect(m_host, &ime));
    EXPECT_EQ(ime.left, static_cast<int>(10 + box->GetCaretOffset()));
    EXPECT_EQ(ime.top, 10);
    EXPECT_GT(box->GetCaretOffset(), 0.0f);

    // Without the focus, text input is off and typed text reaches nothing.
    EXPECT_TRUE(m_env->RemoveFocus(box));
    EXPECT_FALSE(platform::IsTextInputOn(m_host));
    EXPECT_FALSE(box->HoldsTextInput());
    Type(u"丢");
    EXPECT_EQ(box->GetText(), u"说：你好，世们");
    // Focus on another kind of element keeps it off.
    EXPECT_TRUE(m_env->SetFocus(m_parent));
    EXPECT_FALSE(platform::IsTextInputOn(m_host));
}

// A box that lost the focus unawares (the environment was cleared while a
// script kept the box) gives up nothing that a newer box holds.
TEST_F(GUIEditBoxTest, AnOldBoxDoesNotTakeTextInputFromTheFocusedOne) {
    REQUIRE_GUI(MakeEngine());
    CGUIEditBox* old = MakeBox(CTQRect(10, 10, 300, 34));
    old->Grab();
    m_env->Clear();
    CGUIEditBox* box = MakeBox(CTQRect(10, 50, 300, 74));
    EXPECT_TRUE(box->HoldsTextInput());
    old->Update(0.0f, 5000); // finds itself without the focus
    EXPECT_FALSE(old->HoldsTextInput());
    EXPECT_TRUE(platform::IsTextInputOn(m_host));
    Type(u"中");
    EXPECT_EQ(box->GetText(), u"中");
    old->Drop();
    EXPECT_TRUE(platform::IsTextInputOn(m_host));
}

TEST_F(GUIEditBoxTest, SurrogatePairsStayWhole) {
    REQUIRE_GUI(MakeEngine());
    CGUIEditBox* box = MakeBox(CTQRect(10, 10, 300, 34));
    EXPECT_TRUE(Char(0xDE00)); // a second half alone is dropped
    EXPECT_TRUE(Char(0xD83D)); // a first half waits ...
    EXPECT_TRUE(Char(u'a'));   // ... and is dropped when no second half follows
    EXPECT_EQ(box->GetText(), u"a");
    Char(0xD83D);
    Char(0xDE00);
    Char(u'b');
    EXPECT_EQ(box->GetText(), u"a😀b");
    Press(VK_LEFT);
    Press(VK_LEFT);
    EXPECT_EQ(box->GetCaret(), 1); // over the pair in one step
    Press(VK_DELETE);
    EXPECT_EQ(box->GetText(), u"ab");
    box->SetText(u"x😀");
    box->SetCurPos(2); // inside the pair: the caret goes before it
    EXPECT_EQ(box->GetCaret(), 1);
    box->SetCurPos(3);
    Press(VK_BACK);
    EXPECT_EQ(box->GetText(), u"x");
    // A limit never cuts a pair in two.
    box->SetLimit(2);
    Char(0xD83D);
    Char(0xDE00);
    EXPECT_EQ(box->GetText(), u"x");
    box->SetText(u"😀😀");
    box->SetLimit(3);
    box->SetText(u"😀😀");
    EXPECT_EQ(box->GetText(), u"😀");
}

// What each mode lets through, typed key by key.
TEST_F(GUIEditBoxTest, ModesAndTheLimitDecideWhatTypingChanges) {
    REQUIRE_GUI(MakeEngine());
    struct Case {
        const char* name;
        void (*setUp)(CGUIEditBox*);
        std::u16string typed;
        std::u16string expected;
        int bubbled; // characters that went on to the parent
    };
    const Case cases[] = {
        {"float", [](CGUIEditBox* b) { b->SetFloatOnly(true, 3); }, u"12.345", u"12.34", 0},
        {"float second point", [](CGUIEditBox* b) { b->SetFloatOnly(true, 0); }, u"1.2.3", u"1.23", 0},
        {"float letters", [](CGUIEditBox* b) { b->SetFloatOnly(true, 0); }, u"a1b.c5", u"1.5", 0},
        {"number", [](CGUIEditBox* b) { b->SetNumberOnly(true); }, u"4a2中", u"42", 0},
        {"password", [](CGUIEditBox* b) { b->SetPasswordMode(true); }, u"a b中~", u"ab~", 0},
        {"limit", [](CGUIEditBox* b) { b->SetLimit(3); }, u"abcdef", u"abc", 0},
        {"read-only", [](CGUIEditBox* b) { b->SetReadOnly(true); }, u"abc", u"", 3},
        {"control codes", [](CGUIEditBox*) {}, u"a\tb\x1b", u"ab", 2},
    };
    for (const Case& c : cases) {
        CGUIEditBox* box = MakeBox(CTQRect(10, 10, 300, 34));
        c.setUp(box);
        for (char16_t ch : c.typed)
            Char(ch);
        EXPECT_EQ(box->GetText(), c.expected) << c.name;
        EXPECT_EQ(Events(EGET_EDITBOX_CHANGE), static_cast<int>(c.expected.size())) << c.name;
        // Refused characters are swallowed, not passed on; control codes and
        // whatever a read-only box does not take go on to the parent.
        EXPECT_EQ(CharsAtParent(), c.bubbled) << c.name;
        m_parent->Remove();
    }
    // The float form: the caret placed before the point still takes digits.
    CGUIEditBox* box = MakeBox(CTQRect(10, 10, 300, 34));
    box->SetFloatOnly(true, 0);
    box->SetText(u"1.25");
    box->SetCurPos(1);
    Char(u'9');
    Char(u'.');
    EXPECT_EQ(box->GetText(), u"19.25");
    box->SetCurPos(5);
    Char(u'1');
    EXPECT_EQ(box->GetText(), u"19.25");
}

TEST_F(GUIEditBoxTest, TextsInsertsAndTheLimit) {
    REQUIRE_GUI(MakeEngine());
    CGUIEditBox* box = MakeBox(CTQRect(10, 10, 300, 34));
    EXPECT_EQ(box->GetLimit(), -1);
    box->SetText(u"one\r\ntwo\nthree");
    EXPECT_EQ(box->GetText(), u"one  two three"); // no limit: nothing is cut
    EXPECT_EQ(box->GetCaret(), 0);
    box->SetLimit(5);
    box->SetText(u"abcdefgh");
    EXPECT_EQ(box->GetText(), u"abcde");
    // An insert takes only what the limit leaves room for.
    box->SetText(u"abc");
    box->SetCurPos(3);
    box->InsertText(u"de\nfgh");
    EXPECT_EQ(box->GetText(), u"abcde");
    EXPECT_EQ(box->GetCaret(), 5);
    box->InsertText(u"x");
    EXPECT_EQ(box->GetText(), u"abcde");
    Char(u'y'); // a full box changes nothing and tells nothing
    EXPECT_EQ(box->GetText(), u"abcde");
    EXPECT_EQ(Events(EGET_EDITBOX_CHANGE), 0);
    // A paste in digits-only mode is refused whole unless it is all digits.
    box->Clear();
    EXPECT_EQ(box->GetText(), u"");
    box->SetLimit(-1);
    box->SetNumberOnly(true);
    EXPECT_FALSE(box->InsertTyped(u"12a"));
    EXPECT_TRUE(box->InsertTyped(u"123"));
    EXPECT_EQ(box->GetText(), u"123");
    EXPECT_EQ(Events(EGET_EDITBOX_CHANGE), 1);
    // SetCurPos holds the caret to the text.
    box->SetCurPos(-4);
    EXPECT_EQ(box->GetCaret(), 0);
    box->SetCurPos(99);
    EXPECT_EQ(box->GetCaret(), 3);
}

TEST_F(GUIEditBoxTest, APasswordBoxNeverGivesItsTextAway) {
    REQUIRE_GUI(MakeEngine());
    CGUIEditBox* box = MakeBox(CTQRect(10, 10, 300, 34));
    box->SetPasswordMode(true);
    Type(u"s3cret");
    EXPECT_EQ(box->GetText(), u"s3cret");
    platform::SetClipboardText(u"before");
    Chord(VK_CONTROL, 'A');
    Chord(VK_CONTROL, 'C');
    EXPECT_EQ(platform::GetClipboardText(), u"before");
    Chord(VK_CONTROL, 'X');
    EXPECT_EQ(platform::GetClipboardText(), u"before");
    EXPECT_EQ(box->GetText(), u"s3cret");
    // Pasting into it takes only what could be typed.
    platform::SetClipboardText(u"ab 中c");
    Chord(VK_CONTROL, 'V');
    EXPECT_EQ(box->GetText(), u"abc");
}

TEST_F(GUIEditBoxTest, KeysEditMoveAndTellTheParent) {
    REQUIRE_GUI(MakeEngine());
    CGUIEditBox* box = MakeBox(CTQRect(10, 10, 300, 34));
    Type(u"abcdef");
    Press(VK_BACK, 3); // held down: each repeat deletes one more
    EXPECT_EQ(box->GetText(), u"abc");
    EXPECT_EQ(Events(EGET_EDITBOX_CHANGE), 6 + 3);
    Press(VK_HOME);
    Press(VK_DELETE);
    EXPECT_EQ(box->GetText(), u"bc");
    Press(VK_RETURN);
    Press(VK_UP);
    Press(VK_DOWN);
    EXPECT_EQ(Events(EGET_EDITBOX_ENTER), 1);
    EXPECT_EQ(Events(EGET_EDITBOX_UP), 1);
    EXPECT_EQ(Events(EGET_EDITBOX_DOWN), 1);
    // Delete is handled by the box; other keys also reach the parent.
    int deleteAtParent = 0, returnAtParent = 0;
    for (const InputEvent& e : m_parent->events) {
        if (e.type == EET_KEY_INPUT_EVENT && e.key.pressedDown && e.key.key == VK_DELETE)
            ++deleteAtParent;
        if (e.type == EET_KEY_INPUT_EVENT && e.key.pressedDown && e.key.key == VK_RETURN)
            ++returnAtParent;
    }
    EXPECT_EQ(deleteAtParent, 0);
    EXPECT_EQ(returnAtParent, 1);
    // A read-only box edits nothing but still copies.
    box->SetReadOnly(true);
    Press(VK_BACK);
    EXPECT_EQ(box->GetText(), u"bc");
    Chord(VK_CONTROL, 'A');
    Chord(VK_CONTROL, 'C');
    EXPECT_EQ(platform::GetClipboardText(), u"bc");
}

TEST_F(GUIEditBoxTest, TheWindowFollowsTheCaretAndTheMousePlacesIt) {
    REQUIRE_GUI(MakeEngine());
    CGUIEditBox* box = MakeBox(CTQRect(10, 10, 70, 34)); // 60 pixels wide
    IGUIFont* font = box->GetFont();
    ASSERT_NE(font, nullptr);
    const float w = font->GetCharWidth(u'm', true);
    ASSERT_GT(w, 0.0f);
    box->SetText(std::u16string(40, u'm'));
    box->SetCurPos(40);
    EXPECT_GT(box->GetFirstVisible(), 0);
    EXPECT_LE(box->GetCaretOffset(), 60.0f);
    EXPECT_GT(box->GetCaretOffset(), 60.0f - 2 * w);
    EXPECT_EQ(box->GetLastVisible(), 39);
    Press(VK_HOME);
    EXPECT_EQ(box->GetFirstVisible(), 0);
    EXPECT_EQ(box->GetCursor(), 0);
    // Backspace in a scrolled window brings the text in from the left.
    box->SetCurPos(40);
    int first = box->GetFirstVisible();
    float offset = box->GetCaretOffset();
    Press(VK_BACK);
    EXPECT_EQ(box->GetFirstVisible(), first - 1);
    EXPECT_FLOAT_EQ(box->GetCaretOffset(), offset);

    // A click in the left half of a character puts the caret before it, in
    // the right half after it; beyond the text, after the last one.
    box->SetText(u"mmm");
    Mouse(EMIE_LMOUSE_PRESSED_DOWN, 10 + w + w * 0.25f, 20);
    EXPECT_EQ(box->GetCaret(), 1);
    Mouse(EMIE_LMOUSE_LEFT_UP, 10 + w + w * 0.25f, 20);
    Mouse(EMIE_LMOUSE_PRESSED_DOWN, 10 + w + w * 0.75f, 20);
    EXPECT_EQ(box->GetCaret(), 2);
    // Dragging selects.
    Mouse(EMIE_MOUSE_MOVED, 10 + w * 0.2f, 20);
    Mouse(EMIE_LMOUSE_LEFT_UP, 10 + w * 0.2f, 20);
    EXPECT_EQ(box->GetSelectionStart(), 0);
    EXPECT_EQ(box->GetSelectionEnd(), 2);
    Mouse(EMIE_LMOUSE_PRESSED_DOWN, 65, 20);
    EXPECT_EQ(box->GetCaret(), 3);
    EXPECT_EQ(Events(EGET_EDITBOX_MOUSELDOWN), 3);
    // A read-only box tells the press but keeps its caret.
    box->SetReadOnly(true);
    Mouse(EMIE_LMOUSE_LEFT_UP, 65, 20);
    Mouse(EMIE_LMOUSE_PRESSED_DOWN, 11, 20);
    EXPECT_EQ(box->GetCaret(), 3);
    EXPECT_EQ(Events(EGET_EDITBOX_MOUSELDOWN), 4);
    // Dragging past the right edge scrolls the window a character a move.
    box->SetReadOnly(false);
    box->SetText(std::u16string(40, u'm'));
    Mouse(EMIE_LMOUSE_LEFT_UP, 11, 20);
    Mouse(EMIE_LMOUSE_PRESSED_DOWN, 11, 20);
    const int lastShown = box->GetLastVisible();
    Mouse(EMIE_MOUSE_MOVED, 90, 20);
    Mouse(EMIE_MOUSE_MOVED, 91, 20);
    EXPECT_EQ(box->GetCaret(), lastShown + 3); // one character past the window, twice
    EXPECT_GT(box->GetFirstVisible(), 0);
    EXPECT_EQ(box->GetSelectionStart(), 0);
}

TEST_F(GUIEditBoxTest, TheCaretBlinksEverySixHundredMilliseconds) {
    REQUIRE_GUI(MakeEngine());
    CGUIEditBox* box = MakeBox(CTQRect(10, 10, 300, 34));
    box->Update(0.0f, 1000);
    bool phase = box->IsCaretOn();
    box->Update(0.0f, 1500);
    EXPECT_EQ(box->IsCaretOn(), phase);
    box->Update(0.0f, 1601);
    EXPECT_NE(box->IsCaretOn(), phase);
    box->Update(0.0f, 1601); // the second pass of the frame finds no time gone
    EXPECT_NE(box->IsCaretOn(), phase);
    box->Update(0.0f, 2202);
    EXPECT_EQ(box->IsCaretOn(), phase);
    // Typing shows the caret at once.
    box->Update(0.0f, 2900);
    Char(u'a');
    EXPECT_TRUE(box->IsCaretOn());
}

// ---- pixels ----

class GUIEditBoxPixels : public GUIEditBoxTest {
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
    // How many pixels of the colour lie in the rectangle.
    static int Count(const std::vector<uint32_t>& p, int w, int x1, int y1, int x2, int y2, uint32_t colour) {
        int n = 0;
        for (int y = y1; y < y2; ++y)
            for (int x = x1; x < x2; ++x)
                n += At(p, w, x, y) == colour ? 1 : 0;
        return n;
    }
};

TEST_F(GUIEditBoxPixels, TextStarsSelectionAndCaretOnTheScreen) {
    REQUIRE_GUI(MakeEngine(false, 200, 80));
    CGUIEditBox* box = MakeBox(CTQRect(20, 20, 120, 44));
    box->SetBkColor(CTQColor(1.0f, 1.0f, 1.0f, 1.0f));
    box->SetTextColor(CTQColor(1.0f, 0.0f, 0.0f, 1.0f));
    box->SetPasswordMode(true);
    box->SetText(u"abc");
    box->SetCurPos(3);
    box->Update(0.0f, 100000); // any phase; make it the visible one
    if (!box->IsCaretOn())
        box->Update(0.0f, 100700);
    ASSERT_TRUE(box->IsCaretOn());
    int w = 0;
    auto p = Frame(w);
    const int caretX = static_cast<int>(20 + box->GetCaretOffset());
    // Background white inside, nothing outside the box.
    EXPECT_EQ(At(p, w, 110, 24), 0xFFFFFFu);
    EXPECT_EQ(At(p, w, 125, 30), 0u);
    // The caret: a line in the text colour from top to bottom.
    EXPECT_EQ(Count(p, w, caretX - 1, 20, caretX + 2, 44, 0xFF0000u) >= 20, true);
    // Three stars in red left of the caret, and no red right of it.
    EXPECT_GT(Count(p, w, 20, 20, caretX - 1, 44, 0xFF0000u), 6);
    EXPECT_EQ(Count(p, w, caretX + 3, 20, 120, 44, 0xFF0000u), 0);
    // The stars are three copies of one glyph: each third of the text has the
    // same red pixels.
    const float star = box->GetCaretOffset() / 3.0f;
    int first = Count(p, w, 20, 20, static_cast<int>(20 + star), 44, 0xFF0000u);
    int second = Count(p, w, static_cast<int>(20 + star), 20, static_cast<int>(20 + 2 * star), 44, 0xFF0000u);
    EXPECT_EQ(first, second);

    // Read-only: no caret is drawn; a selection shows its background.
    box->SetPasswordMode(false);
    box->SetReadOnly(true);
    box->SetText(u"mmmm");
    box->SetCurPos(4);
    p = Frame(w);
    const int endX = static_cast<int>(20 + box->GetCaretOffset());
    EXPECT_EQ(Count(p, w, endX - 1, 20, endX + 2, 44, 0xFF0000u), 0);
    box->SetReadOnly(false);
    box->SetCurPos(0);
    Chord(VK_CONTROL, 'A');
    p = Frame(w);
    EXPECT_EQ(At(p, w, 21, 22), 0x3399FFu);
    // Without the focus the selection is not shown.
    m_env->RemoveFocus(box);
    p = Frame(w);
    EXPECT_EQ(At(p, w, 21, 22), 0xFFFFFFu);
}

} // namespace
