#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "DemoLogin.h"
#include "DevServer.h"
#include "PackageWriter.h"
#include "host/TQPlayer.h"
#include "host/WBMainWnd.h"
#include "login/MainDlg.h"
#include "net/RDCrypt.h"
#include "platform/Image.h"
#include "platform/Os.h"
#include "platform/Window.h"
#include "shell/TQApp.h"
#include "support/TempDir.h"

namespace {

// The demo installation's hall, as the build made it beside the test program,
// logged in to the development server and pictured after a few frames. The
// client logs in once per process, so the picture is taken once and every
// test below checks its own part of it.
void TakeHallPicture(platform::image::Image& image) {
    FileKey key;
    ASSERT_TRUE(GetFileKey(key)) << "filekey.ini beside the test program";
    std::string bin = platform::ProgramDirectory();
    auto read = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    std::string hallPackage = read(bin + "hall/Script/script.tqp");
    ASSERT_FALSE(hallPackage.empty()) << "the demo installation beside the test program";
    testsupport::TempDir dir;
    platform::SetProgramDirectory(dir.Path());
    CTQApp::DestroyInstance();
    devserver::Options options;
    ASSERT_NO_FATAL_FAILURE(e2e::DemoServerOptions(options));
    devserver::DevServer server(options, nullptr);
    ASSERT_TRUE(server.Start());
    dir.Write("local.ini", "[Name]\r\nName=Demo %s\r\n");
    dir.Write("game.ini", "[VERSION]\r\nversion=1.0\r\n");
    dir.Write("hall/Script/script.tqp", hallPackage);
    for (const char* picture : {"hall/Image/hall_bg.png", "hall/Image/particle.png"})
        dir.Write(picture, read(bin + picture));
    {
        CTQPackageWriter login;
        ASSERT_NO_FATAL_FAILURE(e2e::WriteAutoLogin(login, dir, server.Port(devserver::kLogin)));
    }
    CTQApp* app = nullptr;
    ASSERT_NO_FATAL_FAILURE(e2e::LogIn(app));
    CWBMainWnd::SetClosingScreenshot(u"hall.png", 10);
    app->RunMainLoop();
    CWBMainWnd::SetClosingScreenshot(u"", 0);
    app->Shutdown();
    CTQApp::DestroyInstance();
    server.Stop();
    std::string png = read(dir.Path() + "hall.png");
    platform::SetProgramDirectory("");
    // A copy beside the test program, to look at when a check fails.
    std::ofstream(bin + "e2e-hall.png", std::ios::binary) << png;
    ASSERT_TRUE(platform::image::Decode(png.data(), png.size(), image));
    ASSERT_GE(image.width, 1024);
    ASSERT_GE(image.height, 724);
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

uint32_t PixelAt(const platform::image::Image& image, int x, int y) {
    return image.pixels[static_cast<size_t>(y) * image.width + x] & 0xFFFFFFu;
}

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
    auto at = [&](int x, int y) { return PixelAt(image, x, y); };
    // Pixels of a colour in a rectangle of the screen.
    auto count = [&](int x1, int y1, int x2, int y2, auto match) {
        int n = 0;
        for (int y = y1; y < y2; ++y)
            for (int x = x1; x < x2; ++x)
                n += match(at(x, y)) ? 1 : 0;
        return n;
    };
    // The panel's colour at its corners, clear of the text (top left, beside
    // the backdrop's title).
    EXPECT_TRUE(near(at(14, 14), 24, 40, 72));
    EXPECT_TRUE(near(at(295, 181), 24, 40, 72));
    auto white = [&](uint32_t c) { return near(c, 255, 255, 255); };
    auto yellow = [&](uint32_t c) { return near(c, 255, 220, 120); };
    // The title: eight 24-pixel characters, white, centred in its line.
    int titleMiddle = count(70, 18, 240, 58, white);
    EXPECT_GT(titleMiddle, 300);
    EXPECT_EQ(count(10, 18, 50, 58, white), 0); // the line's ends stay empty
    EXPECT_EQ(count(262, 18, 300, 58, white), 0);
    // The first line of text, yellow, from the left of its rectangle.
    EXPECT_GT(count(30, 70, 196, 94, yellow), 100);
    EXPECT_EQ(count(10, 70, 28, 94, yellow), 0);
    // The second line holds fewer characters than the first.
    int first = count(30, 70, 300, 94, yellow);
    int second = count(30, 102, 300, 126, yellow);
    EXPECT_GT(second, 50);
    EXPECT_LT(second, first);
    // The last line is outlined: white text with black around it.
    EXPECT_GT(count(60, 142, 250, 172, white), 100);
    EXPECT_GT(count(60, 142, 250, 172, [](uint32_t c) { return c == 0; }), 50);

    // The row of picture buttons under the backdrop's title: the normal look
    // (green) of "开始游戏" and "商城" with their white text, the disabled look
    // (grey) of "帮助".
    auto green = [&](uint32_t c) { return near(c, 0x2E, 0x7D, 0x32); };
    auto grey = [&](uint32_t c) { return near(c, 0x80, 0x80, 0x80); };
    for (int x : {312, 452}) {
        EXPECT_GT(count(x + 2, 112, x + 118, 144, green), 2800) << x;
        EXPECT_GT(count(x + 30, 116, x + 90, 140, white), 20) << x;
        EXPECT_EQ(count(x + 2, 112, x + 118, 144, grey), 0) << x;
    }
    EXPECT_GT(count(594, 112, 710, 144, grey), 2800);
    EXPECT_EQ(count(594, 112, 710, 144, green), 0);
    // The check box, checked: its green picture fills it.
    EXPECT_EQ(count(313, 161, 327, 175, green), 14 * 14);
    // The animation image shows one of the four looks, whichever frame it is at.
    auto look = [&](uint32_t c) {
        return green(c) || grey(c) || near(c, 0x43, 0xA0, 0x47) || near(c, 0x1B, 0x5E, 0x20);
    };
    EXPECT_EQ(count(456, 160, 568, 188, look), 112 * 28);

    // The scene under the GUI: the backdrop is its first node (the hall's band
    // of blue at the top, left of the title), the gold caption at the bottom
    // left, and the star, a gold dot somewhere on its path along the bottom right.
    EXPECT_GT(count(320, 0, 360, 20, [](uint32_t c) { return (c & 0xFF) > 150 && ((c >> 16) & 0xFF) < 120; }),
              700);
    auto gold = [&](uint32_t c) { return near(c, 255, 215, 0); };
    EXPECT_GT(count(40, 650, 360, 674, gold), 60);
    EXPECT_EQ(count(40, 600, 360, 640, gold), 0);
    // Under it, in white, the player's line: "玩家：Demo  金币：0".
    EXPECT_GT(count(40, 678, 300, 702, white), 60);
    auto starlight = [](uint32_t c) {
        return ((c >> 16) & 0xFF) > 180 && ((c >> 8) & 0xFF) > 120 && (c & 0xFF) < 110;
    };
    EXPECT_GT(count(700, 656, 1010, 690, starlight), 40);
}

// The hall's player panel (x 10-240, y 370-640): two tabs, the first active
// (lighter face) and the second not; under them the friends' tree, its groups
// open, group names in orange and player names in light grey on the tree's
// dark ground, the part below the last name empty.
TEST(EndToEnd, DemoHallShowsPlayerTabsAndTree) {
    const platform::image::Image& image = HallPicture();
    ASSERT_GE(image.width, 1024) << "the hall's picture";
    ASSERT_GE(image.height, 724);
    auto at = [&](int x, int y) { return PixelAt(image, x, y); };
    // Pixels of a colour in a rectangle of the screen.
    auto count = [&](int x1, int y1, int x2, int y2, auto match) {
        int n = 0;
        for (int y = y1; y < y2; ++y)
            for (int x = x1; x < x2; ++x)
                n += match(at(x, y)) ? 1 : 0;
        return n;
    };
    auto active = [&](uint32_t c) { return near(c, 70, 110, 190); };
    auto inactive = [&](uint32_t c) { return near(c, 40, 56, 96); };
    auto ground = [&](uint32_t c) { return near(c, 20, 32, 56); };
    auto orange = [&](uint32_t c) { return near(c, 255, 170, 60); };
    auto light = [&](uint32_t c) { return near(c, 230, 230, 230); };
    // The tab row, 80 x 24 each; the text "好友" / "玩家" in white on each.
    EXPECT_GT(count(10, 370, 90, 394, active), 80 * 24 - 400);
    EXPECT_EQ(count(10, 370, 90, 394, inactive), 0);
    EXPECT_GT(count(90, 370, 170, 394, inactive), 80 * 24 - 400);
    EXPECT_EQ(count(90, 370, 170, 394, active), 0);
    for (int x : {10, 90})
        EXPECT_GT(count(x, 370, x + 80, 394, [&](uint32_t c) { return near(c, 255, 255, 255); }), 20) << x;
    EXPECT_EQ(count(172, 370, 240, 394, [&](uint32_t c) { return active(c) || inactive(c); }), 0);
    // The tree: group heads from x 24, names 10 px further right.
    EXPECT_GT(count(24, 396, 224, 418, orange), 20); // 我的好友
    EXPECT_GT(count(34, 420, 200, 484, light), 60);  // 张伟 王芳 李娜
    EXPECT_EQ(count(10, 420, 33, 484, light), 0);
    EXPECT_GT(count(24, 486, 224, 508, orange), 20); // 同城玩家
    EXPECT_GT(count(24, 554, 224, 576, orange), 10); // 黑名单
    EXPECT_GT(count(34, 578, 200, 598, light), 10);  // 赵磊
    // Below the last name only the tree's ground.
    EXPECT_EQ(count(10, 604, 240, 640, ground), 230 * 36);
}

// The room list at x 250-760, y 370-494 (the head and five whole rows): its head band with the three heads'
// texts and the separators between them, the rows' texts on the dark panel,
// and the selected second row filled across the list.
TEST(EndToEnd, DemoHallShowsTheRoomList) {
    const platform::image::Image& image = HallPicture();
    ASSERT_GE(image.width, 1024) << "the hall's picture";
    ASSERT_GE(image.height, 724);
    auto at = [&](int x, int y) { return PixelAt(image, x, y); };
    // Pixels of a colour in a rectangle of the screen.
    auto count = [&](int x1, int y1, int x2, int y2, auto match) {
        int n = 0;
        for (int y = y1; y < y2; ++y)
            for (int x = x1; x < x2; ++x)
                n += match(at(x, y)) ? 1 : 0;
        return n;
    };
    auto head = [&](uint32_t c) { return near(c, 40, 62, 104); };
    auto panel = [&](uint32_t c) { return near(c, 16, 28, 52); };
    auto selected = [&](uint32_t c) { return near(c, 60, 100, 170); };
    auto text = [&](uint32_t c) {
        return ((c >> 16) & 0xFF) > 150 && ((c >> 8) & 0xFF) > 150 && (c & 0xFF) > 150;
    };
    // The head band (y 370-394) is mostly the heads' colour, with each
    // head's text centred in it (heads at x 250, 500 and 610).
    EXPECT_GT(count(252, 372, 758, 392, head), 6000);
    for (int x : {375, 555, 675})
        EXPECT_GT(count(x - 40, 372, x + 40, 392, text), 20) << x;
    // The separators' light tone one pixel inside each head's right edge, kept
    // 4 pixels from the band's top and bottom (the dark tone on the edge lies
    // under the next head).
    auto light = [&](uint32_t c) { return near(c, 110, 130, 170); };
    for (int x : {499, 609, 739}) {
        EXPECT_EQ(count(x, 376, x + 1, 390, light), 14) << x;
        EXPECT_EQ(count(x, 370, x + 1, 373, light), 0) << x;
    }
    // The first row on the panel, with its room name; the second row
    // (y 414-434) selected and filled across the list.
    EXPECT_GT(count(252, 396, 758, 412, panel), 4000);
    EXPECT_GT(count(252, 396, 500, 412, text), 40);
    EXPECT_GT(count(252, 416, 758, 432, selected), 5000);
    EXPECT_GT(count(252, 416, 500, 432, text), 40);
    // The vertical bar at the right edge (x 742-760): its two green arrows
    // at the ends, the thumb below the up arrow, on the dark track.
    auto arrow = [&](uint32_t c) { return near(c, 0x2E, 0x7D, 0x32); };
    EXPECT_GT(count(742, 370, 760, 388, arrow), 250);
    EXPECT_GT(count(742, 476, 760, 494, arrow), 250);
    EXPECT_GT(count(742, 388, 760, 476, [&](uint32_t c) { return near(c, 24, 36, 64); }), 500);
    // Rows fill the list to its bottom (the fifth row is a full room, in red);
    // nothing of it is drawn below.
    EXPECT_GT(count(252, 476, 500, 492, [](uint32_t c) { return ((c >> 16) & 0xFF) > 150; }), 20);
    EXPECT_EQ(count(252, 496, 758, 504, head) + count(252, 496, 758, 504, selected), 0);
}

// The notice window in the hall's top-right corner: its frame (the title line
// over the window's colour), the room entries running through its scroll
// board, and the tool bar's item icons with their counts.
TEST(EndToEnd, DemoHallShowsTheNoticeWindow) {
    const platform::image::Image& image = HallPicture();
    ASSERT_GE(image.width, 1024) << "the hall's picture";
    ASSERT_GE(image.height, 724);
    auto at = [&](int x, int y) { return PixelAt(image, x, y); };
    // Pixels of a colour in a rectangle of the screen.
    auto count = [&](int x1, int y1, int x2, int y2, auto match) {
        int n = 0;
        for (int y = y1; y < y2; ++y)
            for (int x = x1; x < x2; ++x)
                n += match(at(x, y)) ? 1 : 0;
        return n;
    };
    auto frame = [&](uint32_t c) { return near(c, 46, 30, 18); };
    auto titleBar = [&](uint32_t c) { return near(c, 150, 70, 24); };
    auto white = [&](uint32_t c) { return near(c, 255, 255, 255); };
    // The window's colour at its corners and edges (x 730..1010, y 20..190),
    // the backdrop just outside it.
    for (auto [x, y] : {std::pair{734, 186}, std::pair{1006, 186}, std::pair{734, 64}, std::pair{1006, 140}})
        EXPECT_TRUE(frame(at(x, y))) << x << "," << y;
    EXPECT_FALSE(frame(at(726, 100)));
    EXPECT_FALSE(frame(at(1014, 100)));
    EXPECT_FALSE(frame(at(870, 194)));
    // The title line: its colour over the top and the white title at its left.
    EXPECT_GT(count(730, 20, 1010, 48, titleBar), 4000);
    EXPECT_GT(count(740, 24, 820, 44, white), 40);
    EXPECT_EQ(count(850, 24, 980, 44, white), 0);
    // The close button's "X" at the top right.
    EXPECT_GT(count(986, 24, 1006, 44, white), 4);
    // The scroll board (x 740..1000, y 56..80): dark, with the first room
    // entry coming in from the right in yellow.
    EXPECT_GT(count(740, 56, 1000, 80, [&](uint32_t c) { return near(c, 16, 10, 6); }), 3000);
    int entry = count(900, 56, 1000, 80, [&](uint32_t c) { return near(c, 255, 220, 120); });
    EXPECT_GT(entry, 10);
    EXPECT_EQ(count(740, 56, 780, 80, [&](uint32_t c) { return near(c, 255, 220, 120); }), 0);
    // The tool bar (x 740..1000, y 110..150): four icons of the button strip's
    // looks in their slots, the empty slots in the bar's colour.
    auto green = [&](uint32_t c) { return near(c, 0x2E, 0x7D, 0x32); };
    auto light = [&](uint32_t c) { return near(c, 0x43, 0xA0, 0x47); };
    auto grey = [&](uint32_t c) { return near(c, 0x80, 0x80, 0x80); };
    EXPECT_GT(count(741, 111, 775, 145, green), 400);                                            // slot 0
    EXPECT_GT(count(785, 111, 819, 145, light), 400);                                            // slot 1
    EXPECT_GT(count(829, 111, 863, 145, grey), 400);                                             // slot 2
    EXPECT_GT(count(873, 111, 907, 145, green), 400);                                            // slot 3
    EXPECT_GT(count(917, 111, 951, 145, [&](uint32_t c) { return near(c, 70, 48, 30); }), 1000); // empty
    // The counts in white at the slots' bottom right ("12" in slot 0).
    EXPECT_GT(count(755, 128, 776, 146, white), 8);
}

// The chat area at the right (x 770-994, y 370-640): the log's background,
// its first line in red, the second in blue with the face picture (the green
// square of the button strip) in place of its code, and the line the hall
// typed into the input box and sent with Enter, appended in black.
TEST(EndToEnd, DemoHallShowsItsChatArea) {
    const platform::image::Image& image = HallPicture();
    ASSERT_GE(image.width, 1024) << "the hall's picture";
    ASSERT_GE(image.height, 724);
    auto at = [&](int x, int y) { return PixelAt(image, x, y); };
    // Pixels of a colour in a rectangle of the screen.
    auto count = [&](int x1, int y1, int x2, int y2, auto match) {
        int n = 0;
        for (int y = y1; y < y2; ++y)
            for (int x = x1; x < x2; ++x)
                n += match(at(x, y)) ? 1 : 0;
        return n;
    };
    // The log's background where no text reaches, and the input's white.
    EXPECT_TRUE(near(at(988, 600), 250, 250, 255));
    EXPECT_TRUE(near(at(988, 630), 255, 255, 255));
    // Rows of 12-pixel text 4 pixels apart, the second 16 pixels high (the face).
    auto red = [&](uint32_t c) { return near(c, 200, 30, 30); };
    auto blue = [&](uint32_t c) { return near(c, 0, 0, 255); };
    auto black = [&](uint32_t c) { return near(c, 0, 0, 0); };
    auto faceGreen = [&](uint32_t c) { return near(c, 0x2E, 0x7D, 0x32); };
    EXPECT_GT(count(770, 370, 994, 386, red), 60);
    EXPECT_EQ(count(770, 388, 994, 640, red), 0);
    EXPECT_GT(count(770, 386, 994, 406, blue), 60);
    EXPECT_EQ(count(770, 370, 994, 385, blue), 0);
    // The face: a whole 16 x 16 square on the blue line's row.
    EXPECT_EQ(count(770, 386, 994, 406, faceGreen), 256);
    EXPECT_EQ(count(770, 406, 994, 640, faceGreen), 0);
    // The link line (purple) and, under it, the sent line in black; the
    // input box is empty again.
    EXPECT_GT(count(770, 406, 994, 424, [&](uint32_t c) { return near(c, 128, 0, 160); }), 40);
    EXPECT_GT(count(770, 424, 994, 442, black), 60);
    EXPECT_EQ(count(772, 616, 992, 638, black), 0);
    // Right of the area the backdrop shows (the end-to-end test reads it at 1000, 600).
    EXPECT_FALSE(near(at(1000, 600), 250, 250, 255));
}

} // namespace
