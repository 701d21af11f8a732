/*
 * Drives two kinds of scroll bar, CGUIScrollBar with float positions and CGUIScrollBarEx with
 * whole lines and pages, and the CGUIScrollBars pair that fits a vertical and a horizontal bar to
 * an owner. Tests put a bar under a Probe or the root, post mouse and wheel input through m_env,
 * then compare position, part rectangles and the events the Probe recorded. Time enters only
 * through Root()->Update(0, ms), so holding an arrow is simulated with chosen millisecond values.
 * Events pile up in the Probe, so tests clear them before the step they want to count.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "GuiFrameFixture.h"
#include "gui/GUIButton.h"
#include "gui/GUIScrollBar.h"
#include "gui/GUIScrollBars.h"
#include "tessel/resources/TQScriptFile.h"

namespace {

// Coordinates in these tests are absolute pixels, and the helpers below return absolute values
// too, so an owner that doesn't start at (0, 0) shifts each expected number.
class GUIScrollBarTest : public GuiFrameFixture {
protected:
    // A vertical bar 20 wide: parts of 20, so the track of a 200 high bar is 140.
    CGUIScrollBar* Bar(const CTQRect& r, IGUIElement* parent, bool horizontal = false) {
        // Drop gives up the creator's reference right after construction. From then on the parent
        // keeps the bar alive, so the returned pointer is good only while the bar stays in the
        // tree.
        auto* bar = new CGUIScrollBar(horizontal, 5, r, m_env, parent);
        bar->Drop();
        return bar;
    }
    // Reads y1, so it suits vertical bars only; for a horizontal bar the thumb travels along x1,
    // which the tests read directly.
    float ThumbTop(CGUIScrollBar* bar) {
        return bar->GetPart(CGUIScrollBar::kThumbPart)->GetAbsoluteRect().y1;
    }
    // The return value tells whether the posted event was consumed. The value-initialised event
    // leaves the fields not set here at zero.
    bool Wheel(float x, float y, float wheel) {
        InputEvent e{};
        e.type = EET_MOUSE_INPUT_EVENT;
        e.mouse.mouseKind = EMIE_MOUSE_WHEEL;
        e.mouse.x = x;
        e.mouse.y = y;
        e.mouse.wheel = wheel;
        return m_env->PostEventFromUser(e);
    }
    // The kinds of the scroll bar events the probe got, in order.
    static std::vector<int> Kinds(const Probe* p) {
        // The filter is a numeric range, so it depends on the scroll bar kinds lying next to each
        // other in the enum, with CHANGED first and RIGHTDOWN last.
        std::vector<int> kinds;
        for (const InputEvent& e : p->events)
            if (e.type == EET_GUI_EVENT && e.gui.guiKind >= EGET_SCROLLBAR_CHANGED &&
                e.gui.guiKind <= EGET_SCROLLBAR_RIGHTDOWN)
                kinds.push_back(e.gui.guiKind);
        return kinds;
    }
};

// Covers clamping at both ends, NaN, and the delta, which is the old position minus the new one.
TEST_F(GUIScrollBarTest, ThumbFollowsThePositionAlongTheTrack) {
    REQUIRE_GUI(MakeEngine());
    Probe* owner = MakeProbe(1, CTQRect(0, 0, 300, 240));
    CGUIScrollBar* bar = Bar(CTQRect(10, 20, 30, 220), owner);
    ASSERT_EQ(bar->TrackLength(), 140.0f);
    EXPECT_EQ(bar->GetTypeName(), u"GUIScrollBar");
    // The parts are ordinary children whose ids equal their part numbers, so a lookup by id and
    // GetPart must yield the same element.
    for (int id = 1; id <= 3; ++id)
        EXPECT_EQ(bar->GetElementFromId(id, false), bar->GetPart(id));
    struct Case {
        float set, pos, thumbTop;
    };
    // Thumb top = bar top 20 + up arrow 20 + 140 / 100 × position.
    const Case cases[] = {{0, 0, 40},      {100, 100, 180}, {50, 50, 110},
                          {150, 100, 180}, {-5, 0, 40},     {NAN, 0, 40}};
    // Going to 25 first gives each case the same known old position. For the case 150 the bar
    // stops at 100, so the delta is 25 - 100 = -75.
    for (const Case& c : cases) {
        bar->SetPos(25);
        bar->SetPos(c.set);
        EXPECT_EQ(bar->GetPos(), c.pos) << c.set;
        EXPECT_EQ(ThumbTop(bar), c.thumbTop) << c.set;
        EXPECT_EQ(bar->GetDelta(), 25 - c.pos) << c.set;
    }
    bar->SetPos(30);
    bar->MoveBy(-12);
    EXPECT_EQ(bar->GetPos(), 18);
    // The down arrow sits at the bottom, whatever the position.
    EXPECT_EQ(bar->GetPart(CGUIScrollBar::kDownPart)->GetAbsoluteRect().y1, 200);

    // Horizontal: the same along x.
    CGUIScrollBar* h = Bar(CTQRect(0, 230, 200, 240), owner, true);
    // The parts take their length from the bar's thickness, here 10, so the track is 200 - 3 × 10
    // = 170. At position 100 the thumb starts at 10 + 170 = 180.
    ASSERT_EQ(h->TrackLength(), 170.0f);
    h->SetPos(100);
    EXPECT_EQ(h->GetPart(CGUIScrollBar::kThumbPart)->GetAbsoluteRect().x1, 180);
    EXPECT_EQ(h->GetPart(CGUIScrollBar::kThumbPart)->GetAbsoluteRect().y1, 230);
}

TEST_F(GUIScrollBarTest, RangeChangesHoldThePosition) {
    REQUIRE_GUI(MakeEngine());
    CGUIScrollBar* bar = Bar(CTQRect(0, 0, 20, 200), Root());
    bar->SetPos(80);
    // Shrinking the range below the current position pulls the position down to the new end. The
    // thumb scale changes with it: 50 of 50 is the full track, 20 + 140 = 160.
    bar->SetRange(50);
    EXPECT_EQ(bar->GetPos(), 50);
    EXPECT_EQ(ThumbTop(bar), 160); // the thumb at the end of the new range
    bar->SetRange(0);
    // With a zero range there is nothing to divide by, so position and delta are both 0 and the
    // thumb rests right after the up arrow.
    EXPECT_EQ(bar->GetPos(), 0);
    EXPECT_EQ(bar->GetDelta(), 0);
    EXPECT_EQ(ThumbTop(bar), 20);
    // No range: positions are refused.
    bar->SetPos(30);
    EXPECT_EQ(bar->GetPos(), 0);
    // A negative range refuses positions just as zero does, and a NaN range is stored as 0 so that
    // it can't spread into later thumb arithmetic.
    bar->SetRange(-4);
    bar->SetPos(30);
    EXPECT_EQ(bar->GetPos(), 0);
    bar->SetRange(NAN);
    EXPECT_EQ(bar->GetRange(), 0);
}

TEST_F(GUIScrollBarTest, ShortBarsHaveNoTrackButStayFinite) {
    REQUIRE_GUI(MakeEngine());
    // Parts of 20 in a bar of 50 (track -10), 60 (track 0) and 0.
    for (float length : {50.0f, 60.0f, 0.0f}) {
        CGUIScrollBar* bar = Bar(CTQRect(0, 0, 20, length), Root());
        EXPECT_LE(bar->TrackLength(), 0.0f);
        // The position is kept even though the thumb can't show it: the range still allows 70,
        // while the thumb has nowhere to travel.
        bar->SetPos(70);
        EXPECT_EQ(bar->GetPos(), 70);
        float top = ThumbTop(bar);
        EXPECT_TRUE(std::isfinite(top));
        EXPECT_EQ(top, 20); // right after the up arrow
        // Without a track the pointer can't be mapped, since that would divide by zero or a
        // negative length, so the current position comes back unchanged.
        EXPECT_EQ(bar->PositionFromPointer(1000.0f), 70);
        // Dragging the thumb moves nothing and yields no NaN.
        Mouse(EMIE_LMOUSE_PRESSED_DOWN, 5, 25);
        Mouse(EMIE_MOUSE_MOVED, 5, 300);
        Mouse(EMIE_LMOUSE_LEFT_UP, 5, 300);
        EXPECT_EQ(bar->GetPos(), 70);
        // Takes the bar out of the root before the next length is tried; otherwise bars would
        // overlap at the same place and compete for the mouse.
        bar->Remove();
    }
}

TEST_F(GUIScrollBarTest, ArrowsStepAndReportEvenAtTheEnds) {
    REQUIRE_GUI(MakeEngine());
    Probe* owner = MakeProbe(1, CTQRect(0, 0, 100, 220));
    CGUIScrollBar* bar = Bar(CTQRect(0, 0, 20, 200), owner);
    // The up arrow at position 0: the position stays, both events still go.
    Mouse(EMIE_LMOUSE_PRESSED_DOWN, 10, 10);
    EXPECT_EQ(bar->GetPos(), 0);
    // The order matters: CHANGED comes before the arrow's own event, so a listener that reacts to
    // the arrow has already been told of the change.
    ASSERT_EQ(Kinds(owner), (std::vector<int>{EGET_SCROLLBAR_CHANGED, EGET_SCROLLBAR_LEFTUP}));
    for (const InputEvent& e : owner->events)
        if (e.type == EET_GUI_EVENT && e.gui.guiKind == EGET_SCROLLBAR_LEFTUP) {
            // The caller is the bar and the element is the arrow inside it, so a listener can
            // identify the bar without knowing its parts.
            EXPECT_EQ(e.gui.caller, bar);
            EXPECT_EQ(e.gui.element, bar->GetPart(CGUIScrollBar::kUpPart));
        }
    EXPECT_TRUE(m_env->IsFocus(bar)); // the bar took the focus from its arrow
    Mouse(EMIE_LMOUSE_LEFT_UP, 10, 10);
    owner->events.clear();

    Mouse(EMIE_LMOUSE_PRESSED_DOWN, 10, 190);
    Mouse(EMIE_LMOUSE_LEFT_UP, 10, 190);
    // The down arrow covers 180 to 200, and with the default step one press moves from 0 to 10.
    EXPECT_EQ(bar->GetPos(), 10);
    EXPECT_EQ(Kinds(owner), (std::vector<int>{EGET_SCROLLBAR_CHANGED, EGET_SCROLLBAR_RIGHTDOWN}));

    // Step 40 from 90 stops at the range.
    bar->SetStep(40);
    bar->SetPos(90);
    Mouse(EMIE_LMOUSE_PRESSED_DOWN, 10, 190);
    Mouse(EMIE_LMOUSE_LEFT_UP, 10, 190);
    EXPECT_EQ(bar->GetPos(), 100);
}

// The press itself makes the first step at once. Repeats then need 400 ms from the first Update
// after the press, and 50 ms each after that.
TEST_F(GUIScrollBarTest, HeldArrowRepeatsUntilReleased) {
    REQUIRE_GUI(MakeEngine());
    CGUIScrollBar* bar = Bar(CTQRect(0, 0, 20, 200), Root());
    bar->SetStep(1);
    Mouse(EMIE_LMOUSE_PRESSED_DOWN, 10, 190);
    EXPECT_EQ(bar->GetPos(), 1);
    // The first Update only records the starting time, so the press needs no clock of its own.
    // With 1000 as the start, 1399 is still too early and 1400 is due.
    Root()->Update(0, 1000); // the hold starts counting
    Root()->Update(0, 1399);
    EXPECT_EQ(bar->GetPos(), 1);
    Root()->Update(0, 1400);
    EXPECT_EQ(bar->GetPos(), 2);
    Root()->Update(0, 1449);
    Root()->Update(0, 1450);
    EXPECT_EQ(bar->GetPos(), 3);
    Mouse(EMIE_LMOUSE_LEFT_UP, 10, 190);
    Root()->Update(0, 5000);
    EXPECT_EQ(bar->GetPos(), 3);
    // Focus going elsewhere ends a hold, and a drag, without a button-up.
    Probe* other = MakeProbe(9, CTQRect(100, 0, 200, 100));
    Mouse(EMIE_LMOUSE_PRESSED_DOWN, 10, 190);
    EXPECT_EQ(bar->GetPos(), 4);
    // Two updates follow because the first might merely start the count; the second, 1000 ms
    // later, would step if the hold were still alive.
    m_env->SetFocus(other);
    Root()->Update(0, 6000);
    Root()->Update(0, 7000);
    EXPECT_EQ(bar->GetPos(), 4);
    // The thumb top is asked for because the bar has moved: at position 4 it lies at 20 + 5.6, and
    // one pixel further down is surely on the thumb.
    Mouse(EMIE_LMOUSE_PRESSED_DOWN, 10, ThumbTop(bar) + 1);
    ASSERT_TRUE(bar->IsDragging());
    m_env->SetFocus(other);
    EXPECT_FALSE(bar->IsDragging());
}

// The distance is the step times the wheel value with its sign turned: 1 takes 50 to 40, and -2
// takes 40 to 60.
TEST_F(GUIScrollBarTest, WheelMovesTheFocusedBarAgainstItsSign) {
    REQUIRE_GUI(MakeEngine());
    Probe* owner = MakeProbe(1, CTQRect(0, 0, 100, 220));
    CGUIScrollBar* bar = Bar(CTQRect(0, 0, 20, 200), owner);
    bar->SetPos(50);
    // Not focused: the wheel is not the bar's.
    Wheel(10, 100, 1);
    EXPECT_EQ(bar->GetPos(), 50);
    // The focus is set before the events are cleared, so whatever the focus change reports is not
    // counted among the two wheel changes.
    m_env->SetFocus(bar);
    owner->events.clear();
    EXPECT_TRUE(Wheel(10, 100, 1));
    EXPECT_EQ(bar->GetPos(), 40);
    EXPECT_TRUE(Wheel(10, 100, -2));
    EXPECT_EQ(bar->GetPos(), 60);
    EXPECT_EQ(owner->GuiEvents(EGET_SCROLLBAR_CHANGED), 2);
}

// The offset between the pointer and the thumb top at the press is kept for the whole drag, so the
// thumb doesn't jump under the pointer.
TEST_F(GUIScrollBarTest, DraggingTheThumbMapsThePointer) {
    REQUIRE_GUI(MakeEngine());
    Probe* owner = MakeProbe(1, CTQRect(0, 0, 100, 220));
    CGUIScrollBar* bar = Bar(CTQRect(0, 0, 20, 200), owner);
    // Grab the thumb (20..40) 5 pixels below its top.
    Mouse(EMIE_LMOUSE_PRESSED_DOWN, 10, 25);
    EXPECT_TRUE(bar->IsDragging());
    owner->events.clear();
    // (95 - (20 + 5)) / 140 × 100 = 50.
    Mouse(EMIE_MOUSE_MOVED, 60, 95);
    EXPECT_FLOAT_EQ(bar->GetPos(), 50);
    EXPECT_EQ(ThumbTop(bar), 90);
    Mouse(EMIE_MOUSE_MOVED, 60, 95); // no change, no event
    // The pointer is at x = 60, outside the 20 wide bar, and far past its ends, yet the drag goes
    // on and the position is clamped. The three counted changes are 50, 100 and 0.
    Mouse(EMIE_MOUSE_MOVED, 60, 1000);
    EXPECT_EQ(bar->GetPos(), 100);
    Mouse(EMIE_MOUSE_MOVED, 60, -1000);
    EXPECT_EQ(bar->GetPos(), 0);
    EXPECT_EQ(owner->GuiEvents(EGET_SCROLLBAR_CHANGED), 3);
    Mouse(EMIE_LMOUSE_LEFT_UP, 60, 0);
    EXPECT_FALSE(bar->IsDragging());
    Mouse(EMIE_MOUSE_MOVED, 60, 95);
    EXPECT_EQ(bar->GetPos(), 0);
}

TEST_F(GUIScrollBarTest, SkinLoadsTrackAndParts) {
    REQUIRE_GUI(MakeEngine());
    // The skin's RECT replaces the rectangle given at construction. Only the thumb has a SIZE
    // here; the arrows take 16, the width of the bar.
    Skin("SB = { RECT = '0,0,16,160', BKCOLOR = '255,1,2,3',"
         "  ESLB_BTN_LEFTUP = { TEXT = 'u' }, ESLB_BTN_RIGHTDOWN = { TEXT = 'd' },"
         "  ESLB_BTN_SCROLL = { SIZE = '16,30' } }\n");
    CGUIScrollBar* bar = Bar(CTQRect(0, 0, 100, 100), Root());
    bar->LoadAttributes("SB", false);
    EXPECT_EQ(bar->GetAbsoluteSize().height, 160);
    EXPECT_EQ(bar->GetPart(1)->GetText(), u"u");
    EXPECT_EQ(bar->GetPart(2)->GetText(), u"d");
    // The thumb keeps its skin length through a new rectangle.
    bar->SetRect(0, 0, 16, 200);
    EXPECT_EQ(bar->GetPart(3)->GetAbsoluteSize().height, 30);
    EXPECT_EQ(bar->GetPart(3)->GetAbsoluteSize().width, 16);
    EXPECT_EQ(bar->TrackLength(), 200 - 16 - 16 - 30);
    EXPECT_EQ(bar->GetPart(2)->GetAbsoluteRect().y1, 184);
}

TEST_F(GUIScrollBarTest, PagingBarMovesByWholeLinesAndPages) {
    REQUIRE_GUI(MakeEngine());
    Probe* owner = MakeProbe(1, CTQRect(0, 0, 100, 240));
    auto* bar = new CGUIScrollBarEx(4, CTQRect(0, 0, 20, 220), m_env, owner);
    bar->Drop();
    // The paging bar answers with the base element's type name, so the name can't tell it from a
    // plain element.
    EXPECT_EQ(bar->GetTypeName(), u"GUIElement");
    bar->SetRange(0, 100);
    bar->SetPageSize(10);
    // The last position is the maximum less one page, 100 - 10, so that the final page is still
    // full.
    EXPECT_EQ(bar->GetLastPos(), 90);
    // Here the track is what the two arrows leave, 220 - 2 × 20, and includes the thumb;
    // CGUIScrollBar's track length has the thumb already taken off.
    EXPECT_EQ(bar->TrackLength(), 180);
    EXPECT_EQ(bar->ThumbLength(), 20); // a tenth of the track
    // A press below the thumb pages by page - 1.
    Mouse(EMIE_LMOUSE_PRESSED_DOWN, 10, 150);
    // Paging by 10 - 1 = 9 leaves one line of the former page in view. A track press reports
    // CHANGED alone, without an arrow event.
    EXPECT_EQ(bar->GetPos(), 9);
    EXPECT_EQ(Kinds(owner), (std::vector<int>{EGET_SCROLLBAR_CHANGED}));
    Mouse(EMIE_LMOUSE_LEFT_UP, 10, 150);
    // Above the thumb by -(page - 1).
    Mouse(EMIE_LMOUSE_PRESSED_DOWN, 10, 21);
    Mouse(EMIE_LMOUSE_LEFT_UP, 10, 21);
    EXPECT_EQ(bar->GetPos(), 0);
    // The arrows: 1 each, held within min .. max - page.
    owner->events.clear();
    Mouse(EMIE_LMOUSE_PRESSED_DOWN, 10, 210);
    Mouse(EMIE_LMOUSE_LEFT_UP, 10, 210);
    EXPECT_EQ(bar->GetPos(), 1);
    EXPECT_EQ(Kinds(owner), (std::vector<int>{EGET_SCROLLBAR_CHANGED, EGET_SCROLLBAR_RIGHTDOWN}));
    bar->SetPos(500);
    EXPECT_EQ(bar->GetPos(), 90);
    Mouse(EMIE_LMOUSE_PRESSED_DOWN, 10, 210);
    Mouse(EMIE_LMOUSE_LEFT_UP, 10, 210);
    EXPECT_EQ(bar->GetPos(), 90);
    // A page of one line still pages by one.
    bar->SetPageSize(1);
    bar->SetPos(50);
    // The page step is held at 1 or more; page - 1 would be 0 here and a press on the track would
    // do nothing.
    EXPECT_EQ(bar->PageStep(), 1);
    // Read after the page size and position are set, since both affect where the thumb lies. Two
    // pixels above it is the track.
    float thumbTop = bar->GetPart(3)->GetAbsoluteRect().y1;
    Mouse(EMIE_LMOUSE_PRESSED_DOWN, 10, thumbTop - 2);
    Mouse(EMIE_LMOUSE_LEFT_UP, 10, thumbTop - 2);
    EXPECT_EQ(bar->GetPos(), 49);
    // A page larger than the span: one position, the thumb fills the track.
    bar->SetPageSize(300);
    EXPECT_EQ(bar->GetPos(), 0);
    EXPECT_EQ(bar->GetLastPos(), 0);
    EXPECT_EQ(bar->ThumbLength(), bar->TrackLength());
}

// The repeat must step in the direction of the arrow that is held and name that side in its event,
// for which both arrows are tried.
TEST_F(GUIScrollBarTest, PagingBarHeldArrowsRepeatTheirOwnSide) {
    REQUIRE_GUI(MakeEngine());
    Probe* owner = MakeProbe(1, CTQRect(0, 0, 100, 240));
    auto* bar = new CGUIScrollBarEx(4, CTQRect(0, 0, 20, 220), m_env, owner);
    bar->Drop();
    bar->SetRange(0, 100);
    bar->SetPageSize(10);
    struct Case {
        float y; // the arrow pressed
        int start, afterPress, afterRepeat, side;
    };
    // The up arrow starts from 5 so that neither the press nor the repeat reaches 0, where a clamp
    // would hide a missing step.
    const Case cases[] = {
        {210, 0, 1, 2, EGET_SCROLLBAR_RIGHTDOWN},
        {10, 5, 4, 3, EGET_SCROLLBAR_LEFTUP},
    };
    uint32_t now = 1000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.y);
        bar->SetPos(c.start);
        Mouse(EMIE_LMOUSE_PRESSED_DOWN, 10, c.y);
        EXPECT_EQ(bar->GetPos(), c.afterPress);
        // Drops the events of the press itself, so the list compared below holds those of one
        // repeat.
        owner->events.clear();
        Root()->Update(0, now); // the hold starts counting
        Root()->Update(0, now + CGUIScrollBar::kRepeatDelay - 1);
        EXPECT_EQ(bar->GetPos(), c.afterPress);
        Root()->Update(0, now + CGUIScrollBar::kRepeatDelay);
        EXPECT_EQ(bar->GetPos(), c.afterRepeat);
        EXPECT_EQ(Kinds(owner), (std::vector<int>{EGET_SCROLLBAR_CHANGED, c.side}));
        Mouse(EMIE_LMOUSE_LEFT_UP, 10, c.y);
        Root()->Update(0, now + 5000);
        EXPECT_EQ(bar->GetPos(), c.afterRepeat);
        // Keeps the clock rising: the case just done ended at now + 5000, and the next must start
        // later than that.
        now += 10000;
    }
}

TEST_F(GUIScrollBarTest, PagingBarDragsToWholePositions) {
    REQUIRE_GUI(MakeEngine());
    auto* bar = new CGUIScrollBarEx(4, CTQRect(0, 0, 20, 220), m_env, Root());
    bar->Drop();
    bar->SetRange(0, 16);
    bar->SetPageSize(6); // travel 10 over 180 - 67.5 = 112.5 pixels
    // The thumb takes the page's share of the track, 180 × 6 / 16 = 67.5. The remaining 112.5
    // pixels stand for the 10 steps between 0 and 16 - 6.
    float free = bar->TrackLength() - bar->ThumbLength();
    Mouse(EMIE_LMOUSE_PRESSED_DOWN, 10, 21); // on the thumb, 1 below its top
    ASSERT_TRUE(bar->IsDragging());
    // 0.44 of the way: 4.4 → 4; 0.46: 4.6 → 5.
    Mouse(EMIE_MOUSE_MOVED, 10, 21 + free * 0.44f);
    EXPECT_EQ(bar->GetPos(), 4);
    Mouse(EMIE_MOUSE_MOVED, 10, 21 + free * 0.46f);
    EXPECT_EQ(bar->GetPos(), 5);
    Mouse(EMIE_MOUSE_MOVED, 10, 9999);
    // The drag ends at the last position, 10, not at the range's maximum of 16.
    EXPECT_EQ(bar->GetPos(), 10);
    Mouse(EMIE_LMOUSE_LEFT_UP, 10, 9999);
    EXPECT_FALSE(bar->IsDragging());
}

TEST_F(GUIScrollBarTest, BarPairFollowsTheSkinAndTheContent) {
    REQUIRE_GUI(MakeEngine());
    Skin("L = { SUBSCROLL_SIZE = 12, ELIST_SCROLL_V = { BKCOLOR = '255,9,9,9' } }\n"
         "B = { ELIST_SCROLL_V = {}, ELIST_SCROLL_H = {} }\n");
    Probe* owner = MakeProbe(1, CTQRect(10, 20, 210, 120));
    CGUIScrollBars bars(owner);
    // Hidden at first; the view is the whole owner.
    EXPECT_FALSE(bars.IsVerticalShown());
    EXPECT_FALSE(bars.IsHorizontalShown());
    EXPECT_EQ(bars.GetViewRect().x2, 210);
    // The pair makes its bars children of the owner, so they are drawn and receive input with it.
    EXPECT_EQ(bars.Vertical()->GetParent(), owner);
    EXPECT_TRUE(bars.IsBar(bars.Horizontal()));
    EXPECT_FALSE(bars.IsBar(owner));

    CTQScriptFile* skin = m_env->GetSkinScript();
    // Findglobal leaves the table on the script stack for LoadAttributes to read, so the stack
    // height is saved here and put back after each load.
    int top = skin->GetTop();
    ASSERT_TRUE(skin->Findglobal("L"));
    bars.LoadAttributes(skin);
    skin->SetTop(top);
    EXPECT_EQ(bars.GetSize(), 12);
    // A bar is shown when the skin table has its key. L has only the vertical one, so the view
    // loses 12 pixels of width and none of its height.
    EXPECT_TRUE(bars.IsVerticalShown());
    EXPECT_FALSE(bars.IsHorizontalShown());
    const CTQRect& v = bars.Vertical()->GetAbsoluteRect();
    EXPECT_EQ(v.x1, 198);
    EXPECT_EQ(v.x2, 210);
    EXPECT_EQ(v.y1, 20);
    EXPECT_EQ(v.y2, 120);
    EXPECT_EQ(bars.Vertical()->GetBkColor().GetHWColor(), 0xFF090909u); // its own keys
    EXPECT_EQ(bars.GetViewRect().x2, 198);
    EXPECT_EQ(bars.GetViewRect().y2, 120);

    // Content 150 high in a view 100 high scrolls by up to 50; content that
    // fits scrolls by nothing.
    bars.SetContentSize(100, 150);
    // The range is content minus view: 150 - 100 = 50 down, while a width of 100 fits in the 188
    // left beside the bar and gives 0.
    EXPECT_EQ(bars.Vertical()->GetRange(), 50);
    EXPECT_EQ(bars.Horizontal()->GetRange(), 0);
    bars.Vertical()->SetPos(30);
    EXPECT_EQ(bars.GetOffsetY(), 30);
    EXPECT_EQ(bars.GetOffsetX(), 0);
    EXPECT_TRUE(bars.Wheel(1)); // step 10 against the sign
    EXPECT_EQ(bars.GetOffsetY(), 20);
    bars.SetContentSize(100, 90);
    // Content that now fits brings the range to 0 and the offset with it, and Wheel returns false
    // because nothing can scroll.
    EXPECT_EQ(bars.GetOffsetY(), 0);
    EXPECT_FALSE(bars.Wheel(-1));

    // Both bars: each shortened by the other.
    ASSERT_TRUE(skin->Findglobal("B"));
    bars.LoadAttributes(skin);
    skin->SetTop(top);
    // B gives no size, and the bars are still 12 thick: 120 - 12 = 108 and 210 - 12 = 198. Ending
    // there keeps the corner free of both bars.
    EXPECT_EQ(bars.Vertical()->GetAbsoluteRect().y2, 108);
    EXPECT_EQ(bars.Horizontal()->GetAbsoluteRect().x2, 198);
    EXPECT_EQ(bars.Horizontal()->GetAbsoluteRect().y1, 108);
    EXPECT_EQ(bars.GetViewRect().y2, 108);
    // A resized owner: Layout puts the bars back at its edges.
    owner->SetSize(300, 200);
    bars.Layout();
    // The owner now reaches to 10 + 300 = 310 and 20 + 200 = 220, and 12 less gives 298 and 208.
    EXPECT_EQ(bars.Vertical()->GetAbsoluteRect().x1, 298);
    EXPECT_EQ(bars.Horizontal()->GetAbsoluteRect().y1, 208);
}

TEST_F(GUIScrollBarTest, FactoryMakesBothBarKinds) {
    REQUIRE_GUI(MakeEngine());
    GUICreateArgs a;
    a.rect = CTQRect(0, 0, 200, 16);
    // For a scroll bar the generic flag argument selects the horizontal form.
    a.flag = true;
    IGUIElement* e = m_env->AddElement(EGUIK_SCROLL_BAR, false, a);
    ASSERT_NE(e, nullptr);
    auto* bar = dynamic_cast<CGUIScrollBar*>(e);
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->IsHorizontal());
    EXPECT_NE(m_env->AddElement(EGUIK_SCROLL_BAR_EX, false, a), nullptr);
    EXPECT_EQ(m_env->AddElement(EGUIK_SCROLL_BAR, true, a), nullptr); // no skin form
}

} // namespace
