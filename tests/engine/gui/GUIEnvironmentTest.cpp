/*
 * These tests drive the GUI environment with made-up mouse, key and timer input and check focus,
 * hover, tooltips, edit mode, skin scripts, fonts, factories and drawing. Probe elements record
 * the events they receive, and a handler set on a probe can consume an event by returning true,
 * which for focus events refuses the change. Many checks read reference counts: an element held
 * just by its parent counts one, and a focus adds one more. Because focus and hover carry over
 * from one input to the next, the order of calls within a test matters.
 */
#include <lua.hpp>

#include <cstring>
#include <functional>
#include <map>
#include <string>

#include "GuiFixture.h"
#include "gui/GUIEnvironment.h"
#include "platform/Window.h"
#include "support/MissingPart.h"
#include "tessel/foundation/TQColor.h"
#include "tessel/gui/IGUIFont.h"
#include "tessel/resources/TQScriptFile.h"

namespace {

// The base SetUp runs first, then the engine is made, since the tests use m_env and the root from
// their first line on.
class GUIEnvironmentTest : public GuiFixture {
protected:
    void SetUp() override {
        GuiFixture::SetUp();
        REQUIRE_GUI(MakeEngine());
    }
    // The cast is unchecked, so m_env must really be a CGUIEnvironment. Tests use this for the
    // tooltip clock calls, and m_env for the rest.
    CGUIEnvironment* Env() { return static_cast<CGUIEnvironment*>(m_env); }
};

TEST_F(GUIEnvironmentTest, PressesMoveTheFocusButNotThroughTheRoot) {
    Probe* a = MakeProbe(1, CTQRect(0, 0, 50, 50));
    Probe* b = MakeProbe(2, CTQRect(100, 0, 150, 50));
    Mouse(EMIE_LMOUSE_PRESSED_DOWN, 10, 10);
    EXPECT_EQ(m_env->GetFocus(), a);
    EXPECT_EQ(a->GuiEvents(EGET_ELEMENT_FOCUSED), 1);
    // Empty screen: only the root is hovered, the focus stays.
    Mouse(EMIE_LMOUSE_PRESSED_DOWN, 300, 200);
    EXPECT_EQ(m_env->GetHovered(), Root());
    EXPECT_EQ(m_env->GetFocus(), a);
    EXPECT_EQ(a->GuiEvents(EGET_ELEMENT_FOCUS_LOST), 0);
    // With a focus, mouse input goes to it alone, even unhandled.
    size_t before = b->events.size();
    Mouse(EMIE_MOUSE_MOVED, 120, 10);
    EXPECT_EQ(m_env->GetHovered(), b);
    EXPECT_EQ(b->events.size(), before + 1); // ELEMENT_HOVERED only
    EXPECT_EQ(a->events.back().type, EET_MOUSE_INPUT_EVENT);
    // A right press moves the focus just as a left press does.
    Mouse(EMIE_RMOUSE_PRESSED_DOWN, 120, 10);
    EXPECT_EQ(m_env->GetFocus(), b);
    // The root clears the focus like none.
    EXPECT_TRUE(m_env->SetFocus(Root()));
    EXPECT_EQ(m_env->GetFocus(), nullptr);
    // The focus is already empty here, so clearing it again changes nothing and answers false,
    // unlike the call above that took it from b.
    EXPECT_FALSE(m_env->SetFocus(nullptr));
}

TEST_F(GUIEnvironmentTest, VetoedFocusChangesLeaveNoReferenceBehind) {
    Probe* a = MakeProbe(1, CTQRect(0, 0, 50, 50));
    Probe* b = MakeProbe(2, CTQRect(100, 0, 150, 50));
    // Returning true for the focus event refuses the focus; other events pass with false.
    b->onEvent = [&](const InputEvent& e) {
        return e.type == EET_GUI_EVENT && e.gui.guiKind == EGET_ELEMENT_FOCUSED;
    };
    EXPECT_FALSE(m_env->SetFocus(b));
    EXPECT_EQ(m_env->GetFocus(), nullptr);
    // One reference is the parent's. A second one here would mean that the refused change had kept
    // its hold on b.
    EXPECT_EQ(b->GetReferenceCount(), 1);

    ASSERT_TRUE(m_env->SetFocus(a));
    // The parent's reference plus the one of the focus.
    EXPECT_EQ(a->GetReferenceCount(), 2);
    a->onEvent = [&](const InputEvent& e) {
        return e.type == EET_GUI_EVENT && e.gui.guiKind == EGET_ELEMENT_FOCUS_LOST;
    };
    // With b's handler gone, the refusal below can come from a alone, through its answer to the
    // focus lost event.
    b->onEvent = nullptr;
    EXPECT_FALSE(m_env->SetFocus(b)); // the old focus keeps it
    EXPECT_EQ(b->GetReferenceCount(), 1);
    EXPECT_FALSE(m_env->RemoveFocus(a));
    EXPECT_TRUE(m_env->RemoveFocus(b)); // not the focus
    a->onEvent = nullptr;
    EXPECT_TRUE(m_env->RemoveFocus(a));
    EXPECT_EQ(a->GetReferenceCount(), 1);
}

TEST_F(GUIEnvironmentTest, HoverLeavingTheScreenKeepsTheRoot) {
    Probe* a = MakeProbe(1, CTQRect(0, 0, 50, 50));
    // Taken before any hover. The last move ends outside the screen with nothing hovered, so each
    // reference taken on the root in between must have been given back for the counts to match.
    int rootCount = Root()->GetReferenceCount();
    Mouse(EMIE_MOUSE_MOVED, 200, 200); // the root
    Mouse(EMIE_MOUSE_MOVED, -10, -10); // nothing at all
    EXPECT_EQ(m_env->GetHovered(), nullptr);
    Mouse(EMIE_MOUSE_MOVED, 200, 200);
    Mouse(EMIE_MOUSE_MOVED, 10, 10);
    Mouse(EMIE_MOUSE_MOVED, 500, 500);
    EXPECT_EQ(Root()->GetReferenceCount(), rootCount);
    EXPECT_EQ(a->GuiEvents(EGET_ELEMENT_HOVERED), 1);
    EXPECT_EQ(a->GetReferenceCount(), 1);
}

TEST_F(GUIEnvironmentTest, HandlersMayRemoveTheirElementParentOrSibling) {
    Probe* parent = MakeProbe(1, CTQRect(0, 0, 100, 100));
    Probe* target = MakeProbe(2, CTQRect(0, 0, 50, 50), parent);
    Probe* sibling = MakeProbe(3, CTQRect(60, 0, 90, 50), parent);
    target->onEvent = [&](const InputEvent& e) {
        // The press also brings GUI events such as the focus change. Letting those pass with false
        // keeps the focus from being refused and delays the removals until the mouse event itself.
        if (e.type != EET_MOUSE_INPUT_EVENT)
            return false;
        // The removals run while the event is still being delivered to target, so the delivery has
        // to survive losing the element, its parent and its sibling.
        sibling->Remove();
        target->Remove();
        parent->Remove();
        return true;
    };
    EXPECT_TRUE(Mouse(EMIE_LMOUSE_PRESSED_DOWN, 10, 10));
    EXPECT_TRUE(Root()->GetChildren().empty());
    // The focus and hover still hold the removed element; moving on lets go.
    m_env->SetFocus(nullptr);
    Mouse(EMIE_MOUSE_MOVED, 200, 200);
    EXPECT_EQ(m_env->GetHovered(), Root());
}

TEST_F(GUIEnvironmentTest, ToolTipShowsAfterTheDelayInsideTheScreen) {
    Probe* a = MakeProbe(1, CTQRect(280, 0, 320, 40));
    Probe* b = MakeProbe(2, CTQRect(0, 100, 40, 140));
    auto* tip = new IGUIElement(9, CTQRect(0, 0, 60, 20), m_env, nullptr);
    a->SetToolTip(tip);
    // Gives up the reference from new. From here on the tooltip lives through a, which is why tip
    // can still be used below.
    tip->Drop();
    Mouse(EMIE_MOUSE_MOVED, 300, 30);
    uint32_t stamp = Env()->GetHoverStamp();
    // The delay is counted from the hover stamp: 999 is one step too early, 1000 shows the
    // tooltip.
    Env()->AnimateToolTip(stamp + 999);
    EXPECT_EQ(Env()->GetShownToolTip(), nullptr);
    Env()->AnimateToolTip(stamp + 1000);
    ASSERT_EQ(Env()->GetShownToolTip(), tip);
    EXPECT_EQ(tip->GetParent(), Root());
    // Bottom-left at the pointer, pushed left into the screen.
    EXPECT_EQ(tip->GetAbsoluteRect().x2, 320);
    EXPECT_EQ(tip->GetAbsoluteRect().y1, 10);
    EXPECT_EQ(tip->GetAbsoluteRect().y2, 30);
    m_env->Draw();
    EXPECT_EQ(Root()->GetChildren().back(), tip); // drawn on top
    // Another element: the tooltip goes at once.
    Mouse(EMIE_MOUSE_MOVED, 10, 110);
    EXPECT_EQ(Env()->GetShownToolTip(), nullptr);
    EXPECT_EQ(tip->GetParent(), nullptr);
    // Hiding takes the tooltip out of the tree, but a keeps it.
    EXPECT_EQ(a->GetToolTip(), tip);
    (void)b;
}

TEST_F(GUIEnvironmentTest, EditModeMovesTheFocusByArrowsAndSetsTheTitle) {
    Probe* a = MakeProbe(7, CTQRect(10, 10, 50, 50));
    // Set before entering edit mode, because leaving it must bring this very title back.
    platform::SetWindowText(m_host, u"Hall");
    m_env->EnterEditMode();
    EXPECT_EQ(platform::GetWindowText(m_host), u"GUI编辑模式");
    EXPECT_TRUE(Mouse(EMIE_LMOUSE_PRESSED_DOWN, 20, 20));
    EXPECT_EQ(m_env->GetFocus(), a);
    size_t seen = a->events.size();
    // Key codes 39 and 40 are the right and down arrows. Each press moves the element by one
    // pixel, from 10 to 11; the release of 39 must not move it again, or x1 would be 12.
    EXPECT_TRUE(Key(39, true));
    EXPECT_TRUE(Key(39, false));
    EXPECT_TRUE(Key(40, true));
    EXPECT_EQ(a->GetAbsoluteRect().x1, 11);
    EXPECT_EQ(a->GetAbsoluteRect().y1, 11);
    EXPECT_EQ(a->events.size(), seen); // no key reached it
    // Searching backwards from position 0 can match just at the start, so this is a prefix test.
    EXPECT_EQ(m_env->GetEditText().rfind(u"GUIElement绝对坐标 ID：7", 0), 0u);
    m_env->LeaveEditMode();
    EXPECT_EQ(platform::GetWindowText(m_host), u"Hall");
    EXPECT_FALSE(Key(39, true)); // reaches the element, which leaves it
    EXPECT_EQ(a->events.size(), seen + 1);
}

TEST_F(GUIEnvironmentTest, SkinScriptsFontsAndVariables) {
    // Must come before the script is created: the source copies SKIN_DIR into seen while it is
    // being run.
    m_env->SetSkinScriptEnvVar("SKIN_DIR", "blue");
    const char* source =
        "EFONT_LIST = { {NAME = 'Big', FONT_NAME = '黑体', FONT_SIZE = 20}, {NAME = 'Plain'},"
        " {NAME = 'DEFAULT_EFONT_1', FONT_SIZE = 30} }\nseen = SKIN_DIR\n";
    auto size = static_cast<unsigned>(strlen(source));
    CTQScriptFile* s = m_env->CreateSkinScript(u"a", source, size, SCRIPTFILE_CHUNK);
    ASSERT_NE(s, nullptr);
    // The source does not parse. Under the known name it does no harm, as the existing script is
    // returned; under a new name it has to be compiled and fails.
    EXPECT_EQ(m_env->CreateSkinScript(u"a", "garbage(", 8, SCRIPTFILE_CHUNK), s); // by name
    EXPECT_EQ(m_env->CreateSkinScript(u"b", "garbage(", 8, SCRIPTFILE_CHUNK), nullptr);
    EXPECT_EQ(s->Getglobalchar("seen", ""), "blue");
    // Fetched before the skin is set, to show afterwards that the skin's entry of the same name,
    // with size 30, neither replaces nor resizes it.
    IGUIFont* first = m_env->GetFont(u"DEFAULT_EFONT_1");
    EXPECT_EQ(m_env->SetSkinScript(s), nullptr);
    EXPECT_EQ(m_env->GetSkinScript(), s);
    ASSERT_NE(m_env->GetFont(u"Big"), nullptr);
    EXPECT_EQ(m_env->GetFont(u"Big")->GetSize(), 20);
    // An entry without FONT_SIZE gets 12.
    EXPECT_EQ(m_env->GetFont(u"Plain")->GetSize(), 12);
    EXPECT_EQ(m_env->GetFont(u"DEFAULT_EFONT_1"), first); // the first font of a name stays
    EXPECT_EQ(first->GetSize(), 12);
    // A later change is also written into scripts that already exist.
    m_env->SetSkinScriptEnvVar("SKIN_DIR", "red");
    EXPECT_EQ(s->Getglobalchar("SKIN_DIR", ""), "red");

    // Lookup goes by the exact address, so a number 8 bytes further on finds nothing.
    EXPECT_EQ(m_env->FindSkinScript(reinterpret_cast<uintptr_t>(s)), s);
    EXPECT_EQ(m_env->FindSkinScript(reinterpret_cast<uintptr_t>(s) + 8), nullptr);
    EXPECT_TRUE(m_env->RemoveSkinScript(s));
    EXPECT_FALSE(m_env->RemoveSkinScript(s));
    EXPECT_EQ(m_env->FindSkinScript(reinterpret_cast<uintptr_t>(s)), s); // still current
    // Being current was the last thing that kept the script findable. After this s serves as a
    // plain number and must not be dereferenced.
    m_env->SetSkinScript(nullptr);
    EXPECT_EQ(m_env->FindSkinScript(reinterpret_cast<uintptr_t>(s)), nullptr);
}

TEST_F(GUIEnvironmentTest, FactoriesOfMissingKindsAnswerNullAndStaticTextWorks) {
    GUICreateArgs args;
    // A kind without a widget class (none past the last kind).
    const auto missing = static_cast<EGUI_ELEMENT_KIND>(EGUIK_COUNT);
    EXPECT_FALSE(m_env->HasFactory(missing));
    EXPECT_EQ(m_env->AddElement(missing, false, args), nullptr);
    EXPECT_EQ(m_env->AddElement(missing, false, args), nullptr);
    // The check box has no explicit form.
    EXPECT_TRUE(m_env->HasFactory(EGUIK_CHECK_BOX));
    EXPECT_EQ(m_env->AddElement(EGUIK_CHECK_BOX, false, args), nullptr);
    EXPECT_EQ(m_env->AddStaticText(1, nullptr, "T", false), nullptr); // no skin script
    IGUIElement* text = m_env->AddStaticText(3, nullptr, CTQRect(1, 2, 30, 40), u"hi");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetTypeName(), u"GUIStaticText");
    EXPECT_EQ(text->GetText(), u"hi");
    EXPECT_EQ(text->GetParent(), Root());
    // The caller gets no reference of its own; the one counted belongs to the parent.
    EXPECT_EQ(text->GetReferenceCount(), 1);
    // Gives Clear a focus to let go of, besides the children of the root.
    m_env->SetFocus(text);
    m_env->Clear();
    EXPECT_TRUE(Root()->GetChildren().empty());
    EXPECT_EQ(m_env->GetFocus(), nullptr);
}

// Names a script makes up cannot grow the registries without end: past the
// limit a new name is refused, while registered names keep working.
TEST_F(GUIEnvironmentTest, FontsAndSkinVariablesStopAtTheirLimits) {
    struct Case {
        const char* what;
        size_t limit;
        std::function<bool(const std::string&, const char*)> add; // true when registered
        std::function<std::string(const std::string&)> read;
    };
    // Made before the registry is filled, so that the checks at the end can see which variables
    // reached a script.
    CTQScriptFile* s = m_env->CreateSkinScript(u"vars", "x = 1", 5, SCRIPTFILE_CHUNK);
    ASSERT_NE(s, nullptr);
    const Case cases[] = {
        {"fonts", CGUIEnvironment::kMaxFonts,
         [&](const std::string& name, const char* size) {
             // Widens byte by byte, which is right for the plain ASCII names used here.
             std::u16string wide(name.begin(), name.end());
             return m_env->AddFont(wide.c_str(), u"宋体", std::atoi(size), false, false, false) != nullptr;
         },
         [&](const std::string& name) {
             std::u16string wide(name.begin(), name.end());
             IGUIFont* font = m_env->GetFont(wide.c_str());
             return font != nullptr ? std::to_string(static_cast<int>(font->GetSize())) : std::string();
         }},
        {"skin variables", CGUIEnvironment::kMaxSkinEnvVars,
         [&](const std::string& name, const char* value) {
             m_env->SetSkinScriptEnvVar(name.c_str(), value);
             // The setter's outcome is judged by reading the variables back: a refused name is
             // absent from the copy.
             std::map<std::string, std::string> vars;
             m_env->GetSkinScriptEnvVars(vars);
             return vars.count(name) == 1 && vars[name] == value;
         },
         [&](const std::string& name) {
             std::map<std::string, std::string> vars;
             m_env->GetSkinScriptEnvVars(vars);
             return vars.count(name) == 1 ? vars[name] : std::string();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The default fonts count too: fill up to the limit whatever is there.
        size_t added = 0;
        // Ten tries more than the limit reach it even if nothing was registered before. With 4
        // names already there, limit - 4 would be added; the checks below allow up to 19 such
        // names.
        for (size_t i = 0; i < c.limit + 10; ++i)
            if (c.add("N" + std::to_string(i), "13"))
                ++added;
        EXPECT_LE(added, c.limit);
        EXPECT_GT(added, c.limit - 20);
        EXPECT_FALSE(c.add("late", "13"));
        EXPECT_EQ(c.read("late"), "");
        EXPECT_EQ(c.read("N0"), "13");
    }
    // A registered variable is still replaced, and reaches the skin scripts.
    m_env->SetSkinScriptEnvVar("N0", "15");
    EXPECT_EQ(s->Getglobalchar("N0", ""), "15");
    // The refused variable never got to the script, so the fallback is returned.
    EXPECT_EQ(s->Getglobalchar("late", "none"), "none");
    // A registered font is still found by its name.
    EXPECT_NE(m_env->AddFont(u"DEFAULT_EFONT_1", u"宋体", 40, false, false, false), nullptr);
}

// A static GUI of framed texts and empty frames side by side (a row of them
// touching, one pair overlapping), drawn by the OpenGL device: the frame
// takes a few draw calls, not three per element, and its pixels are those of
// every element drawn on its own, in order.
class GUIStaticFrameTest : public GuiFixture {};

TEST_F(GUIStaticFrameTest, ElementsSideBySideDrawInFewCallsWithTheSamePixels) {
    CTQEngineImpl* engine = MakeEngine(false, 320, 240);
    if (engine == nullptr)
        SKIP_WITHOUT("gl", "an OpenGL 3.3 core context");
    IGUIEnvironment* env = m_env;
    int id = 1;
    for (int row = 0; row < 8; ++row)
        for (int column = 0; column < 6; ++column) {
            // Rows 0 to 5 leave gaps of two pixels, row 6 touches, row 7 overlaps.
            const float step = row == 6 ? 50.0f : row == 7 ? 44.0f : 52.0f;
            // Elements are 50 by 27. A step of 52 leaves two pixels between them, 50 none, and 44
            // makes neighbours share six. The last row ends at 7 * 29 + 27 = 230, inside the 240
            // high target.
            const float x = column * step, y = row * 29.0f;
            const bool text = (row * 6 + column) % 3 != 2;
            IGUIElement* e =
                env->AddStaticText(id++, nullptr, CTQRect(x, y, x + 50, y + 27), text ? u"大厅ab" : u"");
            // The alpha of 0.8 makes the shared pixels of row 7 depend on the drawing order, so a
            // wrong order would show in the comparison.
            e->SetBkColor(CTQColor(0.1f + 0.1f * static_cast<float>(column), 0.2f, 0.3f, 0.8f));
        }
    auto frame = [&](bool inOrder) {
        // Both ways of drawing must start from the same black, since the elements blend with what
        // is below them.
        engine->Clear(0xFF000000u);
        EXPECT_TRUE(engine->BeginScene(nullptr));
        if (inOrder) {
            for (IGUIElement* e : Root()->GetChildren()) {
                e->Draw();
                // Flushing after each element keeps it from being merged with the next, which
                // gives the reference picture and its high number of calls.
                engine->GetDevice()->Flush();
            }
        } else {
            env->Draw();
        }
        engine->EndScene();
        std::vector<uint32_t> pixels;
        int w = 0, h = 0;
        EXPECT_TRUE(engine->GetDevice()->ReadBackBuffer(pixels, w, h));
        return std::make_pair(pixels, engine->GetFrameStats().drawCalls);
    };
    frame(false); // every glyph made once
    const auto [ordered, orderedCalls] = frame(true);
    const auto [merged, mergedCalls] = frame(false);
    // Fatal on purpose: the loop indexes both pictures by the size of one.
    ASSERT_EQ(merged.size(), ordered.size());
    int differing = 0;
    // The counter rises just for pixels that differ, and the first five are reported. Index 650 is
    // printed as 10,2, since 650 = 2 * 320 + 10.
    for (size_t i = 0; i < ordered.size(); ++i)
        if (merged[i] != ordered[i] && ++differing <= 5)
            ADD_FAILURE() << "pixel " << i % 320 << "," << i / 320 << ": " << std::hex << merged[i]
                          << " against " << ordered[i];
    EXPECT_EQ(differing, 0);
    // There are 8 * 6 = 48 elements, so drawing one by one takes at least 96 calls against at most
    // 12 for the merged frame.
    EXPECT_GE(orderedCalls, 48u * 2);
    EXPECT_LE(mergedCalls, 12u);
}

} // namespace
