/*
 * Checks the platform layer's desktop calls by feeding them known input and reading the result
 * back. The icon and cursor tests build their files byte by byte: pixel rows become a bitmap,
 * bitmaps go into a container with a directory, and a cursor container can be wrapped again in
 * RIFF chunks. The bytes are written to a temporary folder, loaded through the platform, and for
 * icons compared pixel by pixel with the input. The clipboard, message box and caret tests need no
 * files and run on the window fixture.
 */
#include "WindowTestSupport.h"

#include <cstring>

#include "platform/Image.h"
#include "support/MissingPart.h"
#include "support/TempDir.h"

// Clipboard, message boxes, icons, cursors, caret and tray.

namespace {

using namespace wintest;

// ---- icon and cursor files ---------------------------------------------------------

void Put16(std::string& s, uint16_t v) {
    // Low byte first, whatever the host's byte order: 0x1234 is stored as 34 12.
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>(v >> 8);
}
void Put32(std::string& s, uint32_t v) {
    Put16(s, static_cast<uint16_t>(v & 0xFFFF));
    Put16(s, static_cast<uint16_t>(v >> 16));
}

// One image in the container's bitmap form. `pixels` are 0xAARRGGBB rows from the
// top; `masked` marks pixels whose mask bit is set.
std::string IconBitmap(int w, int h, int bpp, const std::vector<uint32_t>& pixels,
                       const std::vector<bool>& masked) {
    std::string s;
    Put32(s, 40);
    Put32(s, static_cast<uint32_t>(w));
    // The height field counts the colour rows and the mask rows together, so a 4-pixel-high image
    // states 8.
    Put32(s, static_cast<uint32_t>(h * 2));
    Put16(s, 1);
    Put16(s, static_cast<uint16_t>(bpp));
    for (int i = 0; i < 6; ++i)
        Put32(s, 0);
    // Rows are padded to whole 4-byte units: 2 pixels at 24 bits are 48 bits, which round up to
    // 64, so 8 bytes with 2 of padding.
    size_t stride = ((static_cast<size_t>(w) * bpp + 31) / 32) * 4;
    for (int y = h - 1; y >= 0; --y) { // bottom-up
        std::string row;
        for (int x = 0; x < w; ++x) {
            uint32_t p = pixels[y * w + x];
            row += static_cast<char>(p & 0xFF);
            row += static_cast<char>((p >> 8) & 0xFF);
            row += static_cast<char>((p >> 16) & 0xFF);
            if (bpp == 32)
                row += static_cast<char>(p >> 24);
        }
        row.resize(stride, '\0');
        s += row;
    }
    // The mask has one bit per pixel and the same 4-byte padding, so a row takes 4 bytes for any
    // width from 1 to 32.
    size_t maskStride = ((static_cast<size_t>(w) + 31) / 32) * 4;
    for (int y = h - 1; y >= 0; --y) {
        std::string row(maskStride, '\0');
        // The leftmost pixel is the highest bit of its byte: x = 1 sets 0x40.
        for (int x = 0; x < w; ++x)
            if (masked[y * w + x])
                row[x / 8] = static_cast<char>(row[x / 8] | (0x80 >> (x % 8)));
        s += row;
    }
    return s;
}

// The hot spot is written only for cursor files (type 2); icon entries can leave it out.
struct IconEntry {
    int w, h, bpp;
    std::string data;
    uint16_t hotX = 0, hotY = 0;
};

std::string IconFile(uint16_t type, const std::vector<IconEntry>& entries) {
    std::string s;
    Put16(s, 0);
    Put16(s, type);
    Put16(s, static_cast<uint16_t>(entries.size()));
    // Image data starts after the 6-byte header and 16 bytes per entry, so with two entries the
    // first image is at 38. The data must then be appended in entry order, or the offsets point at
    // the wrong image.
    uint32_t offset = 6 + 16 * static_cast<uint32_t>(entries.size());
    for (const IconEntry& e : entries) {
        s += static_cast<char>(e.w);
        s += static_cast<char>(e.h);
        s += '\0';
        s += '\0';
        // Cursors keep the hot spot in the two fields where icons keep planes and bit depth.
        Put16(s, type == 2 ? e.hotX : 1);
        Put16(s, type == 2 ? e.hotY : static_cast<uint16_t>(e.bpp));
        Put32(s, static_cast<uint32_t>(e.data.size()));
        Put32(s, offset);
        offset += static_cast<uint32_t>(e.data.size());
    }
    for (const IconEntry& e : entries)
        s += e.data;
    return s;
}

std::string Riff(const std::string& form, const std::string& body) {
    std::string s = "RIFF";
    // The size covers the four-character form as well as the body, but not the tag and the size
    // field.
    Put32(s, static_cast<uint32_t>(body.size() + 4));
    return s + form + body;
}
std::string Chunk(const std::string& id, const std::string& body) {
    std::string s = id;
    // The size is that of the unpadded body; the zero byte that evens out an odd body is not
    // counted.
    Put32(s, static_cast<uint32_t>(body.size()));
    s += body;
    if (body.size() & 1)
        s += '\0';
    return s;
}

TEST(IconFiles, LargestThirtyTwoBitImageIsChosenAndRowsComeTopFirst) {
    testsupport::TempDir dir;
    // The two marked corners differ, so a flipped or mirrored result fails the comparison. The
    // small image comes first in the file, so taking the first entry fails too.
    std::vector<uint32_t> big(16, 0x80112233u);
    big[0] = 0xFFFF0000u;  // top-left
    big[15] = 0x4000FF00u; // bottom-right
    std::vector<uint32_t> small(4, 0xFF0000FFu);
    std::string file = IconFile(1, {{2, 2, 24, IconBitmap(2, 2, 24, small, std::vector<bool>(4, false))},
                                    {4, 4, 32, IconBitmap(4, 4, 32, big, std::vector<bool>(16, false))}});
    HICON icon = platform::LoadIconFromFile(dir.Write("app.ico", file));
    ASSERT_NE(icon, nullptr);
    int w = 0, h = 0;
    std::vector<uint32_t> pixels;
    ASSERT_TRUE(platform::GetIconImage(icon, w, h, pixels));
    EXPECT_EQ(w, 4);
    EXPECT_EQ(h, 4);
    EXPECT_EQ(pixels, big);
    platform::DestroyIcon(icon);
    EXPECT_FALSE(platform::GetIconImage(icon, w, h, pixels));
}

TEST(IconFiles, MaskMakesTransparencyForImagesWithoutAlpha) {
    testsupport::TempDir dir;
    std::vector<uint32_t> colours = {0x00102030u, 0x00405060u, 0x00708090u, 0x00A0B0C0u};
    std::string file = IconFile(1, {{2, 2, 24, IconBitmap(2, 2, 24, colours, {false, true, false, false})}});
    HICON icon = platform::LoadIconFromFile(dir.Write("mask.ico", file));
    ASSERT_NE(icon, nullptr);
    int w = 0, h = 0;
    std::vector<uint32_t> pixels;
    ASSERT_TRUE(platform::GetIconImage(icon, w, h, pixels));
    // Only the second pixel is masked and becomes fully zero; the others gain alpha FF, which the
    // 24-bit rows do not carry.
    EXPECT_EQ(pixels, (std::vector<uint32_t>{0xFF102030u, 0u, 0xFF708090u, 0xFFA0B0C0u}));
    platform::DestroyIcon(icon);
}

TEST(IconFiles, PngAndBrokenFiles) {
    testsupport::TempDir dir;
    const uint32_t pixels[6] = {0xFF000000u, 0x80FFFFFFu, 0xFF123456u, 0u, 0xFFABCDEFu, 0x7F7F7F7Fu};
    std::vector<uint8_t> png;
    ASSERT_TRUE(platform::image::EncodePng(3, 2, pixels, png));
    HICON icon = platform::LoadIconFromFile(dir.Write("app.png", std::string(png.begin(), png.end())));
    ASSERT_NE(icon, nullptr);
    int w = 0, h = 0;
    std::vector<uint32_t> got;
    ASSERT_TRUE(platform::GetIconImage(icon, w, h, got));
    EXPECT_EQ(got, std::vector<uint32_t>(pixels, pixels + 6));
    platform::DestroyIcon(icon);

    std::string ico = IconFile(
        1, {{4, 4, 32,
             IconBitmap(4, 4, 32, std::vector<uint32_t>(16, 0xFF000000u), std::vector<bool>(16, false))}});
    // The file is 142 bytes: 22 of header and directory, 40 of bitmap header, 64 of colour and 16
    // of mask. The cuts end in the file header (3), the directory entry (20), the bitmap header
    // (60) and the colour rows (72).
    for (size_t cut : {size_t(3), size_t(20), size_t(60), ico.size() - 70})
        EXPECT_EQ(platform::LoadIconFromFile(dir.Write("cut.ico", ico.substr(0, cut))), nullptr) << cut;
    EXPECT_EQ(platform::LoadIconFromFile(dir.Path() + "missing.ico"), nullptr);

    // These pixels have zero alpha and must still come back unchanged.
    uint32_t square[4] = {1, 2, 3, 4};
    HICON made = platform::CreateIconFromPixels(2, 2, square);
    ASSERT_NE(made, nullptr);
    ASSERT_TRUE(platform::GetIconImage(made, w, h, got));
    EXPECT_EQ(got, std::vector<uint32_t>(square, square + 4));
    EXPECT_EQ(platform::CreateIconFromPixels(0, 2, square), nullptr);
    platform::DestroyIcon(made);
    EXPECT_NE(platform::LoadDefaultIcon(), nullptr);
}

TEST_F(WindowTest, CursorsFromCurAndAniFilesAndTheArrow) {
    testsupport::TempDir dir;
    std::vector<uint32_t> white(32 * 32, 0xFFFFFFFFu);
    std::string cur =
        IconFile(2, {{32, 32, 32, IconBitmap(32, 32, 32, white, std::vector<bool>(32 * 32, false)), 3, 4}});
    HCURSOR fromCur = platform::LoadCursorFromFile(dir.Write("hand.cur", cur));
    ASSERT_NE(fromCur, nullptr);
    std::string ani =
        Riff("ACON", Chunk("anih", std::string(36, '\0')) + Chunk("LIST", "fram" + Chunk("icon", cur)));
    HCURSOR fromAni = platform::LoadCursorFromFile(dir.Write("busy.ani", ani));
    ASSERT_NE(fromAni, nullptr);
    EXPECT_EQ(platform::LoadCursorFromFile(dir.Write("cut.cur", cur.substr(0, cur.size() / 2))), nullptr);
    // Forty bytes end inside the "anih" body, which starts at byte 20, so no frame is reached.
    EXPECT_EQ(platform::LoadCursorFromFile(dir.Write("cut.ani", ani.substr(0, 40))), nullptr);

    HCURSOR arrow = platform::LoadArrowCursor();
    ASSERT_NE(arrow, nullptr);
    // Asking again gives the same handle, so the arrow is not destroyed here as the loaded cursors
    // are.
    EXPECT_EQ(platform::LoadArrowCursor(), arrow);
    platform::SetCursor(arrow);
    // SetCursor returns the cursor it replaces, so each call checks the one before it.
    EXPECT_EQ(platform::SetCursor(fromCur), arrow);
    EXPECT_EQ(platform::SetCursor(fromAni), fromCur);
    platform::DestroyCursor(fromAni);
    platform::DestroyCursor(fromCur);
    EXPECT_EQ(platform::SetCursor(arrow), nullptr); // the current one was destroyed
}

TEST_F(WindowTest, ClipboardRoundTripsWideText) {
    // The emoji lies outside the 16-bit range and takes two units, so the round trip covers
    // surrogate pairs too.
    const std::u16string text = u"剪贴板 clipboard 😀";
    if (!platform::SetClipboardText(text))
        SKIP_WITHOUT("clipboard", "a clipboard in the video driver");
    EXPECT_EQ(platform::GetClipboardText(), text);
    ASSERT_TRUE(platform::SetClipboardText(u""));
    EXPECT_EQ(platform::GetClipboardText(), u"");
}

TEST_F(WindowTest, MessageBoxWithoutADisplayWritesToStandardError) {
    struct Case {
        UINT type;
        int answer;
    };
    // With nobody to ask, OK/Cancel answers OK but Yes/No answers No.
    for (Case c : {Case{MB_OK, IDOK}, Case{MB_OKCANCEL | MB_ICONWARNING, IDOK},
                   Case{MB_YESNO | MB_ICONQUESTION, IDNO}}) {
        testing::internal::CaptureStderr();
        int answer = platform::MessageBox(nullptr, u"更新程序损坏", u"错误", c.type);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(answer, c.answer);
        EXPECT_NE(err.find("错误"), std::string::npos);
        EXPECT_NE(err.find("更新程序损坏"), std::string::npos);
    }
}

TEST_F(WindowTest, CaretIsKeptAsState) {
    HWND hwnd = Create(WS_POPUP, 0, 0, 10, 10);
    POINT p;
    // No caret exists yet, so moving it has to fail.
    EXPECT_FALSE(platform::SetCaretPos(1, 2));
    ASSERT_TRUE(platform::CreateCaret(hwnd, 2, 14));
    ASSERT_TRUE(platform::SetCaretPos(5, 6));
    ASSERT_TRUE(platform::GetCaretPos(&p));
    EXPECT_EQ(p.x, 5);
    EXPECT_EQ(p.y, 6);
    EXPECT_TRUE(platform::DestroyCaret());
    EXPECT_FALSE(platform::GetCaretPos(&p));
}

} // namespace
