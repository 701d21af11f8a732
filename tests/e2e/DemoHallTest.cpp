#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>

#include "DemoHall.h"
#include "platform/Image.h"
#include "support/TempDir.h"

namespace {

// The demo installation's hall, as the build made it beside the test program,
// logged in to the development server and pictured after a few frames. The
// client logs in once per process, so the picture is taken once and every
// test below checks its own part of it.
void TakeHallPicture(platform::image::Image& image) {
    testsupport::TempDir dir;
    CWBMainWnd::SetClosingScreenshot(u"hall.png", 10);
    ASSERT_NO_FATAL_FAILURE(e2e::RunDemoHall(dir));
    ASSERT_NO_FATAL_FAILURE(e2e::ReadPicture(dir, "hall.png", image));
}

const platform::image::Image& HallPicture() {
    static platform::image::Image picture;
    static bool taken = false;
    if (!taken) {
        taken = true;
        TakeHallPicture(picture);
    }
    return picture;
}

// One of the hall's pictures, read once.
const platform::image::Image& Art(const std::string& name) {
    static std::map<std::string, platform::image::Image> pictures;
    auto [at, added] = pictures.try_emplace(name);
    if (added)
        e2e::HallArt(name, at->second);
    return at->second;
}

uint32_t PixelAt(const platform::image::Image& image, int x, int y) {
    return image.pixels[static_cast<size_t>(y) * image.width + x] & 0xFFFFFFu;
}

// The hall's picture, asked about its pixels.
struct Screen {
    const platform::image::Image& image;

    uint32_t at(int x, int y) const { return PixelAt(image, x, y); }
    // Pixels of a colour in a rectangle of the screen.
    template <class Match> int count(int x1, int y1, int x2, int y2, Match match) const {
        int n = 0;
        for (int y = y1; y < y2; ++y)
            for (int x = x1; x < x2; ++x)
                n += match(at(x, y)) ? 1 : 0;
        return n;
    }
};

// Colours within a step of rounding.
bool near(uint32_t c, int r, int g, int b) {
    return std::abs(static_cast<int>((c >> 16) & 0xFF) - r) <= 2 &&
           std::abs(static_cast<int>((c >> 8) & 0xFF) - g) <= 2 &&
           std::abs(static_cast<int>(c & 0xFF) - b) <= 2;
}

// The demo installation's hall, as the build made it beside the test program:
// its GUI page is built from a skin script and drawn over the backdrop, and
// the hall's picture shows the page's text where the skin puts it, and the
// hall's picture buttons in their looks and its check box.
TEST(EndToEnd, DemoHallShowsItsGuiPage) {
    const platform::image::Image& image = HallPicture();
    ASSERT_GE(image.width, 1024) << "the hall's picture";
    ASSERT_GE(image.height, 724);
    const Screen screen{image};
    // The panel's colour at its corners, clear of the text (top left, beside
    // the backdrop's title).
    EXPECT_TRUE(near(screen.at(14, 14), 24, 40, 72));
    EXPECT_TRUE(near(screen.at(295, 181), 24, 40, 72));
    auto white = [&](uint32_t c) { return near(c, 255, 255, 255); };
    auto yellow = [&](uint32_t c) { return near(c, 255, 220, 120); };
    // The title: eight 24-pixel characters, white, centred in its line.
    int titleMiddle = screen.count(70, 18, 240, 58, white);
    EXPECT_GT(titleMiddle, 300);
    EXPECT_EQ(screen.count(10, 18, 50, 58, white), 0); // the line's ends stay empty
    EXPECT_EQ(screen.count(262, 18, 300, 58, white), 0);
    // The first line of text, yellow, from the left of its rectangle.
    EXPECT_GT(screen.count(30, 70, 196, 94, yellow), 100);
    EXPECT_EQ(screen.count(10, 70, 28, 94, yellow), 0);
    // The second line holds fewer characters than the first.
    int first = screen.count(30, 70, 300, 94, yellow);
    int second = screen.count(30, 102, 300, 126, yellow);
    EXPECT_GT(second, 50);
    EXPECT_LT(second, first);
    // The last line is outlined: white text with black around it.
    EXPECT_GT(screen.count(60, 142, 250, 172, white), 100);
    EXPECT_GT(screen.count(60, 142, 250, 172, [](uint32_t c) { return c == 0; }), 50);

    // The row of picture buttons under the backdrop's title, each showing a
    // look of its strip (normal, hover, pressed, disabled; 120 x 36 each):
    // "开始游戏" and "商城" their normal look with the white label in the
    // middle, "帮助" (disabled) its disabled look and not its normal one.
    auto cell = [](int look) { return e2e::Cell{look * 120, 0, 120, 36}; };
    const struct {
        const char* art;
        int x;
        int look;
    } buttons[] = {{"btn_play.png", 312, 0}, {"btn_shop.png", 452, 0}, {"btn_help.png", 592, 3}};
    for (const auto& b : buttons) {
        EXPECT_GT(e2e::Shown(image, b.x, 110, Art(b.art), cell(b.look)), 0.97) << b.art;
        for (int other = 0; other < 4; ++other) {
            if (other == b.look)
                continue;
            EXPECT_LT(e2e::Shown(image, b.x, 110, Art(b.art), cell(other)), 0.8)
                << b.art << " look " << other;
        }
    }
    for (int x : {312, 452})
        EXPECT_GT(screen.count(x + 30, 116, x + 90, 140, white), 30) << x;
    EXPECT_EQ(screen.count(312 + 4, 114, 312 + 24, 142, white), 0); // the label is centred
    // The check box, checked, with its label right of it.
    EXPECT_GT(e2e::Shown(image, 312, 160, Art("check_on.png"), e2e::Cell{0, 0, 18, 20}), 0.97);
    EXPECT_LT(e2e::Shown(image, 312, 160, Art("check_off.png"), e2e::Cell{0, 0, 18, 20}), 0.8);
    EXPECT_GT(screen.count(334, 160, 362, 180, white), 20);
    // The activity banner shows one of its four frames, whichever it is at.
    double banner = 0.0;
    for (int frame = 0; frame < 4; ++frame)
        banner = std::max(banner, e2e::Shown(image, 452, 156, Art("banner.png"), cell(frame)));
    EXPECT_GT(banner, 0.97);

    // The scene under the GUI: the backdrop is its first node (the hall's band
    // of blue at the top, left of the title), the gold caption at the bottom
    // left, and the star, a gold dot somewhere on its path along the bottom right.
    EXPECT_GT(screen.count(320, 0, 360, 20,
                           [](uint32_t c) { return (c & 0xFF) > 150 && ((c >> 16) & 0xFF) < 120; }),
              700);
    auto gold = [&](uint32_t c) { return near(c, 255, 215, 0); };
    EXPECT_GT(screen.count(40, 650, 360, 674, gold), 60);
    EXPECT_EQ(screen.count(40, 600, 360, 640, gold), 0);
    // Under it, in white, the player's line: "玩家：Demo  金币：0".
    EXPECT_GT(screen.count(40, 678, 300, 702, white), 60);
    auto starlight = [](uint32_t c) {
        return ((c >> 16) & 0xFF) > 180 && ((c >> 8) & 0xFF) > 120 && (c & 0xFF) < 110;
    };
    EXPECT_GT(screen.count(700, 656, 1010, 690, starlight), 40);
}

// The four game tables under the buttons (200 x 160 each, 46 pixels apart):
// each shows the normal look of its strip, with the game's icon on the
// table and its name in white under it.
TEST(EndToEnd, DemoHallShowsTheGameTables) {
    const platform::image::Image& image = HallPicture();
    ASSERT_GE(image.width, 1024) << "the hall's picture";
    ASSERT_GE(image.height, 724);
    const Screen screen{image};
    auto white = [](uint32_t c) { return near(c, 255, 255, 255); };
    // Each icon's own colours, which the table's blues never are: the warm
    // wood and reds of the pieces, the cards and the board, the tiles' greens.
    auto warm = [](uint32_t c) {
        return static_cast<int>((c >> 16) & 0xFF) > static_cast<int>(c & 0xFF) + 80;
    };
    auto green = [](uint32_t c) {
        int r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
        return g > r + 60 && g > b + 20;
    };
    const struct {
        const char* art;
        bool (*own)(uint32_t);
    } tables[] = {{"game_xiangqi.png", warm},
                  {"game_doudizhu.png", warm},
                  {"game_majiang.png", green},
                  {"game_wuziqi.png", warm}};
    for (int i = 0; i < 4; ++i) {
        const int left = 40 + i * 246;
        const platform::image::Image& art = Art(tables[i].art);
        EXPECT_GT(e2e::Shown(image, left, 200, art, e2e::Cell{0, 0, 200, 160}), 0.97) << tables[i].art;
        EXPECT_LT(e2e::Shown(image, left, 200, art, e2e::Cell{200, 0, 200, 160}), 0.8)
            << tables[i].art; // hover
        // The icon in the table's upper part, nothing of its colours round the name.
        EXPECT_GT(screen.count(left + 40, 214, left + 160, 318, tables[i].own), 400) << tables[i].art;
        EXPECT_EQ(screen.count(left + 10, 322, left + 190, 352, tables[i].own), 0) << tables[i].art;
        EXPECT_GT(screen.count(left + 40, 326, left + 160, 348, white), 40) << tables[i].art;
    }
}

// The hall's player panel (x 10-240, y 370-640): two tabs, the first chosen
// (its pressed look) and the second not (its normal look), each with its
// label; under them the friends' tree, its groups open, group names in orange
// and player names in light grey on the tree's dark ground, the part below the
// last name empty.
TEST(EndToEnd, DemoHallShowsPlayerTabsAndTree) {
    const platform::image::Image& image = HallPicture();
    ASSERT_GE(image.width, 1024) << "the hall's picture";
    ASSERT_GE(image.height, 724);
    const Screen screen{image};
    auto ground = [&](uint32_t c) { return near(c, 20, 32, 56); };
    auto orange = [&](uint32_t c) { return near(c, 255, 170, 60); };
    auto light = [&](uint32_t c) { return near(c, 230, 230, 230); };
    // The tab row, 80 x 24 each (the labels cover a part of the pictures);
    // the text "好友" / "玩家" in white on each.
    const platform::image::Image& tab = Art("tab.png");
    auto look = [](int i) { return e2e::Cell{i * 80, 0, 80, 24}; };
    EXPECT_GT(e2e::Shown(image, 10, 370, tab, look(2)), 0.85);
    EXPECT_LT(e2e::Shown(image, 10, 370, tab, look(0)), 0.3);
    EXPECT_GT(e2e::Shown(image, 90, 370, tab, look(0)), 0.85);
    EXPECT_LT(e2e::Shown(image, 90, 370, tab, look(2)), 0.3);
    EXPECT_LT(e2e::Shown(image, 170, 370, tab, look(0)), 0.3); // no third tab
    for (int x : {10, 90})
        EXPECT_GT(screen.count(x, 370, x + 80, 394, [&](uint32_t c) { return near(c, 255, 255, 255); }), 20)
            << x;
    // The tree: group heads from x 24, names 10 px further right.
    EXPECT_GT(screen.count(24, 396, 224, 418, orange), 20); // 我的好友
    EXPECT_GT(screen.count(34, 420, 200, 484, light), 60);  // 张伟 王芳 李娜
    EXPECT_EQ(screen.count(10, 420, 33, 484, light), 0);
    EXPECT_GT(screen.count(24, 486, 224, 508, orange), 20); // 同城玩家
    EXPECT_GT(screen.count(24, 554, 224, 576, orange), 10); // 黑名单
    EXPECT_GT(screen.count(34, 578, 200, 598, light), 10);  // 赵磊
    // Below the last name only the tree's ground.
    EXPECT_EQ(screen.count(10, 604, 240, 640, ground), 230 * 36);
}

// The room list at x 250-760, y 370-494 (the head and five whole rows): its head band with the three heads'
// texts and the separators between them, the rows' texts on the dark panel,
// and the selected second row filled across the list.
TEST(EndToEnd, DemoHallShowsTheRoomList) {
    const platform::image::Image& image = HallPicture();
    ASSERT_GE(image.width, 1024) << "the hall's picture";
    ASSERT_GE(image.height, 724);
    const Screen screen{image};
    auto head = [&](uint32_t c) { return near(c, 40, 62, 104); };
    auto panel = [&](uint32_t c) { return near(c, 16, 28, 52); };
    auto selected = [&](uint32_t c) { return near(c, 60, 100, 170); };
    auto text = [&](uint32_t c) {
        return ((c >> 16) & 0xFF) > 150 && ((c >> 8) & 0xFF) > 150 && (c & 0xFF) > 150;
    };
    // The head band (y 370-394) is mostly the heads' colour, with each
    // head's text centred in it (heads at x 250, 500 and 610).
    EXPECT_GT(screen.count(252, 372, 758, 392, head), 6000);
    for (int x : {375, 555, 675})
        EXPECT_GT(screen.count(x - 40, 372, x + 40, 392, text), 20) << x;
    // The separators' light tone one pixel inside each head's right edge, kept
    // 4 pixels from the band's top and bottom (the dark tone on the edge lies
    // under the next head).
    auto light = [&](uint32_t c) { return near(c, 110, 130, 170); };
    for (int x : {499, 609, 739}) {
        EXPECT_EQ(screen.count(x, 376, x + 1, 390, light), 14) << x;
        EXPECT_EQ(screen.count(x, 370, x + 1, 373, light), 0) << x;
    }
    // The first row on the panel, with its room name; the second row
    // (y 414-434) selected and filled across the list.
    EXPECT_GT(screen.count(252, 396, 758, 412, panel), 4000);
    EXPECT_GT(screen.count(252, 396, 500, 412, text), 40);
    EXPECT_GT(screen.count(252, 416, 758, 432, selected), 5000);
    EXPECT_GT(screen.count(252, 416, 500, 432, text), 40);
    // The vertical bar at the right edge (x 742-760): its arrows at the ends
    // and the thumb (18 x 30) right below the up arrow (the list shows its
    // first rows), each in its normal look, over the track's picture.
    auto part = [](int look, int height) { return e2e::Cell{look * 18, 0, 18, height}; };
    EXPECT_GT(e2e::Shown(image, 742, 370, Art("scroll_up.png"), part(0, 18)), 0.97);
    EXPECT_GT(e2e::Shown(image, 742, 476, Art("scroll_down.png"), part(0, 18)), 0.97);
    EXPECT_GT(e2e::Shown(image, 742, 388, Art("scroll_thumb.png"), part(0, 30)), 0.97);
    EXPECT_LT(e2e::Shown(image, 742, 388, Art("scroll_thumb.png"), part(1, 30)), 0.8); // not lit
    const platform::image::Image& track = Art("scroll_track.png");
    for (int y = 420; y < 474; y += 6)
        EXPECT_TRUE(near(screen.at(751, y), (track.pixels[9] >> 16) & 0xFF, (track.pixels[9] >> 8) & 0xFF,
                         track.pixels[9] & 0xFF))
            << "the track's groove at 751, " << y;
    // Rows fill the list to its bottom (the fifth row is a full room, in red);
    // nothing of it is drawn below.
    EXPECT_GT(screen.count(252, 476, 500, 492, [](uint32_t c) { return ((c >> 16) & 0xFF) > 150; }), 20);
    EXPECT_EQ(screen.count(252, 496, 758, 504, head) + screen.count(252, 496, 758, 504, selected), 0);
}

// The notice window in the hall's top-right corner: its frame (the title line
// over the window's colour), the room entries running through its scroll
// board, and the tool bar's item icons with their counts.
TEST(EndToEnd, DemoHallShowsTheNoticeWindow) {
    const platform::image::Image& image = HallPicture();
    ASSERT_GE(image.width, 1024) << "the hall's picture";
    ASSERT_GE(image.height, 724);
    const Screen screen{image};
    auto frame = [&](uint32_t c) { return near(c, 46, 30, 18); };
    auto titleBar = [&](uint32_t c) { return near(c, 150, 70, 24); };
    auto white = [&](uint32_t c) { return near(c, 255, 255, 255); };
    // The window's colour at its corners and edges (x 730..1010, y 20..190),
    // the backdrop just outside it.
    for (auto [x, y] : {std::pair{734, 186}, std::pair{1006, 186}, std::pair{734, 64}, std::pair{1006, 140}})
        EXPECT_TRUE(frame(screen.at(x, y))) << x << "," << y;
    EXPECT_FALSE(frame(screen.at(726, 100)));
    EXPECT_FALSE(frame(screen.at(1014, 100)));
    EXPECT_FALSE(frame(screen.at(870, 194)));
    // The title line: its colour over the top and the white title at its left.
    EXPECT_GT(screen.count(730, 20, 1010, 48, titleBar), 4000);
    EXPECT_GT(screen.count(740, 24, 820, 44, white), 40);
    EXPECT_EQ(screen.count(850, 24, 980, 44, white), 0);
    // The close button at the top right in its normal look.
    EXPECT_GT(e2e::Shown(image, 986, 24, Art("close.png"), e2e::Cell{0, 0, 20, 20}), 0.97);
    // The scroll board (x 740..1000, y 56..80): dark, with the first room
    // entry coming in from the right in yellow.
    EXPECT_GT(screen.count(740, 56, 1000, 80, [&](uint32_t c) { return near(c, 16, 10, 6); }), 3000);
    int entry = screen.count(900, 56, 1000, 80, [&](uint32_t c) { return near(c, 255, 220, 120); });
    EXPECT_GT(entry, 10);
    EXPECT_EQ(screen.count(740, 56, 780, 80, [&](uint32_t c) { return near(c, 255, 220, 120); }), 0);
    // The tool bar (x 740..1000, y 110..150): the four items' icons (34 x 34,
    // one pixel inside their 36 x 36 slots, 8 pixels apart) in their normal
    // look, the empty slots in the bar's colour; the first slot, the chosen
    // one, framed in gold.
    const platform::image::Image& items = Art("items.png");
    for (int slot = 0; slot < 4; ++slot) {
        EXPECT_GT(e2e::Shown(image, 741 + slot * 44, 111, items, e2e::Cell{0, slot * 34, 34, 34}), 0.97)
            << slot;
        // Beside the icon the slot is shaded dark, not lit as under the pointer.
        EXPECT_LT((screen.at(744 + slot * 44, 128) >> 16) & 0xFF, 150u) << slot;
    }
    EXPECT_GT(screen.count(917, 111, 951, 145, [&](uint32_t c) { return near(c, 70, 48, 30); }),
              1000); // empty
    auto gold = [&](uint32_t c) { return near(c, 0xFF, 0xE0, 0x70); };
    EXPECT_GT(screen.count(740, 110, 776, 111, gold), 20);
    EXPECT_EQ(screen.count(784, 110, 820, 111, gold), 0);
    // The counts in white at the slots' bottom right ("12" in slot 0).
    EXPECT_GT(screen.count(755, 128, 776, 146, white), 8);
}

// The chat area at the right (x 770-994, y 370-640): the log's background,
// its first line in red; the chat lines with their face codes, each showing
// the face's picture (20 x 20) in place of its code; the link line; the line
// the hall typed into the input box and sent with Enter, appended in black
// with its face; under the log the bar of face keys, and the input box empty.
TEST(EndToEnd, DemoHallShowsItsChatArea) {
    const platform::image::Image& image = HallPicture();
    ASSERT_GE(image.width, 1024) << "the hall's picture";
    ASSERT_GE(image.height, 724);
    const Screen screen{image};
    // The log's background where no text reaches, the face bar's and the input's.
    EXPECT_TRUE(near(screen.at(988, 570), 250, 250, 255));
    EXPECT_TRUE(near(screen.at(988, 600), 226, 234, 246));
    EXPECT_TRUE(near(screen.at(988, 630), 255, 255, 255));
    // Rows of 12-pixel text 4 pixels apart; a row with a face is 20 pixels high.
    auto red = [&](uint32_t c) { return near(c, 200, 30, 30); };
    auto blue = [&](uint32_t c) { return near(c, 0, 0, 255); };
    auto green = [&](uint32_t c) { return near(c, 0, 128, 0); };
    auto black = [&](uint32_t c) { return near(c, 0, 0, 0); };
    EXPECT_GT(screen.count(770, 370, 994, 386, red), 60);
    EXPECT_EQ(screen.count(770, 388, 994, 640, red), 0);
    EXPECT_GT(screen.count(770, 386, 994, 406, blue), 60);
    EXPECT_EQ(screen.count(770, 370, 994, 385, blue), 0);
    EXPECT_GT(screen.count(770, 406, 994, 426, green), 60);
    // The faces, "/01" to "/08" left to right in the strip, each on its
    // line's row (rows with a face are 20 pixels high).
    const platform::image::Image& faces = Art("faces.png");
    auto face = [&](int code) { return e2e::Cell{(code - 1) * 20, 0, 20, 20}; };
    const struct { int code, row; } shown[] = {{1, 386}, {2, 406}, {3, 426}, {8, 426}, {6, 462}};
    for (const auto& f : shown) {
        EXPECT_GT(e2e::BestShown(image, 770, f.row, 975, f.row + 1, faces, face(f.code)), 0.97)
            << "/0" << f.code;
        EXPECT_LT(e2e::BestShown(image, 770, 370, 975, 376, faces, face(f.code)), 0.8) << "/0" << f.code;
    }
    // No face stands where no code was written (the cry face).
    EXPECT_LT(e2e::BestShown(image, 770, 370, 975, 560, faces, face(4)), 0.8);
    // The link line (purple) and, under it, the sent line in black; the
    // input box is empty again.
    EXPECT_GT(screen.count(770, 446, 994, 462, [&](uint32_t c) { return near(c, 128, 0, 160); }), 40);
    EXPECT_GT(screen.count(770, 462, 994, 482, black), 60);
    EXPECT_EQ(screen.count(770, 370, 994, 462, black), 0);
    EXPECT_EQ(screen.count(772, 616, 992, 638, black), 0);
    // The face keys (24 x 24, 3 pixels apart) in their normal look.
    const platform::image::Image& keys = Art("face_keys.png");
    for (int i = 0; i < 8; ++i)
        EXPECT_GT(e2e::Shown(image, 774 + i * 27, 587, keys, e2e::Cell{0, i * 24, 24, 24}), 0.97) << i;
    // Right of the area the backdrop shows (the end-to-end test reads it at 1000, 600).
    EXPECT_FALSE(near(screen.at(1000, 600), 250, 250, 255));
}

} // namespace
