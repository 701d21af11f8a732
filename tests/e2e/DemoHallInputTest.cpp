#include <gtest/gtest.h>

#include <SDL.h>

#include <string>

#include "DemoHall.h"
#include "platform/Image.h"
#include "support/TempDir.h"

namespace {

// A player at the demo hall, by pointer events fed to SDL as the system would
// deliver them (the path real input takes): clicks on the tool bar's third
// item, on the sound check box, on the room list's down arrow and on a face
// key of the chat, whose code it sends with Enter; then the pointer rests on
// the first game table (the picture "hover.png"); then it
// presses the second table and holds the button ("pressed.png"). The
// pictures are taken long after each click, when its sparks have gone out.
struct Pictures {
    platform::image::Image hover, pressed;
};

constexpr int kHoverFrame = 45;
constexpr int kPressFrame = kHoverFrame + 2;
constexpr int kPressedFrame = kPressFrame + 38;

// The hall's window on the system's side: the one shown at the hall's size.
Uint32 HallWindow() {
    for (Uint32 id = 1; id < 1000; ++id)
        if (SDL_Window* w = SDL_GetWindowFromID(id)) {
            int width = 0, height = 0;
            SDL_GetWindowSize(w, &width, &height);
            if (width == 1024 && height == 724 && (SDL_GetWindowFlags(w) & SDL_WINDOW_SHOWN) != 0)
                return id;
        }
    return 0;
}

void Move(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = HallWindow();
    e.motion.x = x;
    e.motion.y = y;
    EXPECT_EQ(SDL_PushEvent(&e), 1);
}

void Button(int x, int y, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.windowID = HallWindow();
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = x;
    e.button.y = y;
    EXPECT_EQ(SDL_PushEvent(&e), 1);
}

void Key(SDL_Scancode scancode, SDL_Keycode key) {
    for (bool down : {true, false}) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.windowID = HallWindow();
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.scancode = scancode;
        e.key.keysym.sym = key;
        EXPECT_EQ(SDL_PushEvent(&e), 1);
    }
}

void Click(int x, int y) {
    Move(x, y);
    Button(x, y, true);
    Button(x, y, false);
}

void Play(Pictures& pictures) {
    testsupport::TempDir dir;
    CWBMainWnd::SetReadyScreenshot(u"hover.png", kHoverFrame);
    ASSERT_NO_FATAL_FAILURE(e2e::RunDemoHall(dir, [](CWBMainWnd&, int frame) {
        if (frame == 5) {
            ASSERT_NE(HallWindow(), 0u) << "the hall's window";
            Click(846, 128); // the tool bar's third slot (the ticket)
            Click(321, 170); // the sound check box
            Click(751, 485); // the room list's down arrow
            Click(973, 599); // the chat's last face key (the love face)
            Key(SDL_SCANCODE_RETURN, SDLK_RETURN);
            Move(140, 300);
        } else if (frame == kPressFrame) {
            Move(470, 345); // near the table's bottom-right corner
            Button(470, 345, true);
            CWBMainWnd::SetClosingScreenshot(u"pressed.png", kPressedFrame);
        }
    }));
    ASSERT_NO_FATAL_FAILURE(e2e::ReadPicture(dir, "hover.png", pictures.hover));
    ASSERT_NO_FATAL_FAILURE(e2e::ReadPicture(dir, "pressed.png", pictures.pressed));
}

const Pictures& Played() {
    static Pictures pictures;
    static bool played = false;
    if (!played) {
        played = true;
        Play(pictures);
    }
    return pictures;
}

uint32_t PixelAt(const platform::image::Image& image, int x, int y) {
    return image.pixels[static_cast<size_t>(y) * image.width + x] & 0xFFFFFFu;
}

bool Near(uint32_t c, uint32_t rgb) {
    for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(static_cast<int>((c >> shift) & 0xFF) - static_cast<int>((rgb >> shift) & 0xFF)) > 2)
            return false;
    return true;
}

int Count(const platform::image::Image& image, int x1, int y1, int x2, int y2, uint32_t rgb) {
    int n = 0;
    for (int y = y1; y < y2; ++y)
        for (int x = x1; x < x2; ++x)
            n += Near(PixelAt(image, x, y), rgb) ? 1 : 0;
    return n;
}

// A game table's looks: 200 x 160 each, normal, hover, pressed, disabled.
e2e::Cell Table(int look) {
    return e2e::Cell{look * 200, 0, 200, 160};
}

// The table under the pointer lights up, the others stay as they are; a
// press sinks the table in while the button is held, and the table the
// pointer left is back in its normal look.
TEST(EndToEnd, DemoHallTablesShowHoverAndPress) {
    const Pictures& p = Played();
    ASSERT_GE(p.hover.width, 1024);
    ASSERT_GE(p.pressed.width, 1024);
    platform::image::Image xiangqi, doudizhu;
    ASSERT_NO_FATAL_FAILURE(e2e::HallArt("game_xiangqi.png", xiangqi));
    ASSERT_NO_FATAL_FAILURE(e2e::HallArt("game_doudizhu.png", doudizhu));
    EXPECT_GT(e2e::Shown(p.hover, 40, 200, xiangqi, Table(1)), 0.97);
    EXPECT_LT(e2e::Shown(p.hover, 40, 200, xiangqi, Table(0)), 0.8);
    EXPECT_GT(e2e::Shown(p.hover, 286, 200, doudizhu, Table(0)), 0.97);

    EXPECT_GT(e2e::Shown(p.pressed, 286, 200, doudizhu, Table(2)), 0.97);
    EXPECT_LT(e2e::Shown(p.pressed, 286, 200, doudizhu, Table(1)), 0.8);
    EXPECT_GT(e2e::Shown(p.pressed, 40, 200, xiangqi, Table(0)), 0.97);
}

// Clicks that change what a control shows: the clicked item becomes the
// chosen one (its gold frame moves from the first slot to the third), the
// check box is unchecked, and the room list scrolls down one row, its thumb
// moving down the bar and the selected second row coming to the top.
TEST(EndToEnd, DemoHallControlsAnswerClicks) {
    const platform::image::Image& hover = Played().hover;
    ASSERT_GE(hover.width, 1024);
    const uint32_t gold = 0xFFE070;
    EXPECT_GT(Count(hover, 828, 110, 864, 111, gold), 20);
    EXPECT_EQ(Count(hover, 740, 110, 776, 111, gold), 0);

    platform::image::Image on, off;
    ASSERT_NO_FATAL_FAILURE(e2e::HallArt("check_on.png", on));
    ASSERT_NO_FATAL_FAILURE(e2e::HallArt("check_off.png", off));
    EXPECT_GT(e2e::Shown(hover, 312, 160, off, e2e::Cell{0, 0, 18, 20}), 0.97);
    EXPECT_LT(e2e::Shown(hover, 312, 160, on, e2e::Cell{0, 0, 18, 20}), 0.8);

    platform::image::Image thumb;
    ASSERT_NO_FATAL_FAILURE(e2e::HallArt("scroll_thumb.png", thumb));
    EXPECT_LT(e2e::Shown(hover, 742, 388, thumb, e2e::Cell{0, 0, 18, 30}), 0.8);
    EXPECT_GT(e2e::BestShown(hover, 742, 390, 743, 447, thumb, e2e::Cell{0, 0, 18, 30}), 0.97);
    const uint32_t selected = 0x3C64AA; // the selected row's colour
    EXPECT_GT(Count(hover, 252, 396, 740, 412, selected), 4000);
    EXPECT_EQ(Count(hover, 252, 416, 740, 432, selected), 0);
}

// The face key put its code into the chat's input line, and Enter sent it:
// the log's new last line (under the hall's own typed line, rows of a face
// being 20 pixels high) shows the love face in black text's row, and the
// input line is empty again.
TEST(EndToEnd, DemoHallSendsAFaceFromItsKey) {
    const platform::image::Image& hover = Played().hover;
    ASSERT_GE(hover.width, 1024);
    platform::image::Image faces;
    ASSERT_NO_FATAL_FAILURE(e2e::HallArt("faces.png", faces));
    const e2e::Cell love{7 * 20, 0, 20, 20};
    EXPECT_GT(e2e::BestShown(hover, 770, 482, 975, 483, faces, love), 0.97);
    EXPECT_LT(e2e::BestShown(hover, 770, 370, 975, 426, faces, love), 0.8);
    EXPECT_GT(Count(hover, 770, 482, 994, 502, 0x000000), 20); // "我："
    EXPECT_EQ(Count(hover, 772, 616, 992, 638, 0x000000), 0);
}

} // namespace
