// skinart — draws the demo installation's login skin bitmaps: the backgrounds of
// the three login-phase dialogs (rounded, with magenta outside the corners so
// that the dialogs take their outline from it) and the picture strips of their
// buttons (normal, hover, pushed, disabled side by side).
// It also draws the demo hall's background picture and, when asked, the pictures
// of the hall's controls (HallArt.h) into a folder of their own.
//   skinart <skin folder> <hall background file (.png)> [<hall picture folder>]
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "HallArt.h"
#include "Picture.h"
#include "platform/Canvas.h"
#include "platform/Font.h"
#include "platform/Image.h"

namespace {

using platform::Canvas;

// A panel with rounded corners: a vertical gradient framed by `border`, the key
// colour outside the corners.
Canvas Panel(int width, int height, int radius, uint32_t top, uint32_t bottom, uint32_t border) {
    Canvas c(width, height, platform::kKeyColour);
    c.GradientV(RECT{0, 0, width, height}, top, bottom);
    c.Frame(RECT{0, 0, width, height}, border);
    for (int y = 0; y < radius; ++y)
        for (int x = 0; x < radius; ++x) {
            double dx = radius - x - 0.5, dy = radius - y - 0.5;
            double d = std::sqrt(dx * dx + dy * dy);
            if (d <= radius - 1.0)
                continue;
            uint32_t colour = d > radius ? platform::kKeyColour : border;
            c.SetPixel(x, y, colour);
            c.SetPixel(width - 1 - x, y, colour);
            c.SetPixel(x, height - 1 - y, colour);
            c.SetPixel(width - 1 - x, height - 1 - y, colour);
        }
    return c;
}

struct Look {
    uint32_t top, bottom, border, text;
};

// A strip of pictures `width` × `height`, one per look, each with the label.
Canvas Strip(int width, int height, std::initializer_list<Look> looks, const std::u16string& label,
             platform::Font* font, int radius = 4) {
    Canvas strip(width * static_cast<int>(looks.size()), height, platform::kKeyColour);
    int x = 0;
    for (const Look& look : looks) {
        Canvas one = Panel(width, height, radius, look.top, look.bottom, look.border);
        if (font != nullptr && !label.empty())
            one.DrawText(label, RECT{0, 0, width, height}, *font, look.text,
                         platform::DT_CENTER | platform::DT_VCENTER | platform::DT_SINGLELINE);
        strip.Blit(one, x, 0);
        x += width;
    }
    return strip;
}

const Look kNormal{0x4A8FD8, 0x1F5FA8, 0x0E3A6E, 0xFFFFFF};
const Look kHover{0x6AAAF0, 0x3579C4, 0x0E3A6E, 0xFFFFFF};
const Look kPushed{0x1F5FA8, 0x2F6FB8, 0x08284E, 0xE0E0E0};
const Look kDisabled{0xA8A8A8, 0x888888, 0x707070, 0xD0D0D0};
const Look kLineNormal{0x2C4A6E, 0x203A58, 0x5A7BA0, 0xDDE6F0};
const Look kLineHover{0x3C6290, 0x2C4E78, 0x8AB0D8, 0xFFFFFF};
const Look kLinePushed{0xF0A030, 0xC87818, 0xFFE0A0, 0xFFFFFF};

bool Save(const std::string& dir, const char* name, const Canvas& c) {
    std::string path = dir + "/" + name;
    if (!platform::image::WriteBmpFile(path, c.Width(), c.Height(), c.Data())) {
        std::fprintf(stderr, "skinart: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fputs("usage: skinart <skin folder> <hall background file (.png)> [<hall picture folder>]\n",
                   stderr);
        return 2;
    }
    std::string dir = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    std::shared_ptr<platform::Font> font = platform::Font::Open(u"宋体", -12);
    std::shared_ptr<platform::Font> title = platform::Font::Open(u"黑体", -26, true);
    if (font == nullptr || title == nullptr)
        std::fputs("skinart: no font installed; the pictures carry no labels\n", stderr);

    bool ok = true;
    // The login dialog: background, banner, buttons, line buttons.
    ok &= Save(dir, "login_bg.bmp", Panel(380, 300, 12, 0x21466E, 0x0D1B2E, 0x6A8FB8));
    Canvas banner(356, 72);
    banner.GradientV(RECT{0, 0, 356, 72}, 0x3A7BC8, 0x163A66);
    if (title != nullptr)
        banner.DrawText(u"Tessel 游戏平台", RECT{0, 0, 356, 72}, *title, 0xFFFFFF,
                        platform::DT_CENTER | platform::DT_VCENTER | platform::DT_SINGLELINE);
    ok &= Save(dir, "banner.bmp", banner);
    ok &= Save(dir, "close.bmp",
               Strip(24, 20, {kNormal, {0xE06060, 0xB02020, 0x701010, 0xFFFFFF}, kPushed, kDisabled}, u"×",
                     font.get()));
    const struct {
        const char* file;
        const char16_t* label;
        int width;
        int height;
    } buttons[] = {{"login.bmp", u"登  录", 84, 30},     {"register.bmp", u"注  册", 84, 30},
                   {"options.bmp", u"系统设置", 84, 30}, {"ok.bmp", u"确  定", 76, 26},
                   {"cancel.bmp", u"取  消", 76, 26},    {"key.bmp", u"键", 24, 22}};
    for (const auto& b : buttons)
        ok &= Save(dir, b.file,
                   Strip(b.width, b.height, {kNormal, kHover, kPushed, kDisabled}, b.label, font.get()));
    for (int i = 1; i <= 4; ++i) {
        std::string n = std::to_string(i);
        std::u16string digit(1, static_cast<char16_t>(u'0' + i));
        ok &= Save(dir, ("line_dx" + n + ".bmp").c_str(),
                   Strip(80, 24, {kLineNormal, kLineHover, kLinePushed}, u"电信登录" + digit, font.get()));
        ok &= Save(dir, ("line_wt" + n + ".bmp").c_str(),
                   Strip(80, 24, {kLineNormal, kLineHover, kLinePushed}, u"网通登录" + digit, font.get()));
    }
    // The message box and the options dialog.
    ok &= Save(dir, "box_bg.bmp", Panel(260, 130, 10, 0x21466E, 0x0D1B2E, 0x6A8FB8));
    Canvas options = Panel(280, 210, 10, 0xF4F7FB, 0xD8E2EE, 0x6A8FB8);
    options.Fill(RECT{6, 6, 274, 32}, 0x2C5A8C);
    if (font != nullptr)
        options.DrawText(u"系统设置", RECT{14, 6, 268, 32}, *font, 0xFFFFFF,
                         platform::DT_LEFT | platform::DT_VCENTER | platform::DT_SINGLELINE);
    ok &= Save(dir, "options_bg.bmp", options);

    // The hall: a backdrop with the platform's name; the game tables are
    // controls of their own (HallArt.h) and leave only their shadows here.
    Canvas hall(1024, 724);
    hall.GradientV(RECT{0, 0, 1024, 724}, 0x1B3B63, 0x08121F);
    hall.GradientV(RECT{0, 0, 1024, 96}, 0x3A7BC8, 0x163A66);
    if (title != nullptr)
        hall.DrawText(u"Tessel 游戏大厅", RECT{0, 0, 1024, 96}, *title, 0xFFFFFF,
                      platform::DT_CENTER | platform::DT_VCENTER | platform::DT_SINGLELINE);
    for (int i = 0; i < 4; ++i)
        hall.Blit(Panel(200, 160, 14, 0x0A1626, 0x060E18, 0x0A1626), 44 + i * 246, 206, platform::kKeyColour);
    std::filesystem::create_directories(std::filesystem::path(argv[2]).parent_path(), ec);
    art::Picture backdrop = art::Picture::FromRgb(hall.Width(), hall.Height(), hall.Data());
    art::DecorateHallBackdrop(backdrop);
    if (!backdrop.SavePng(argv[2])) {
        std::fprintf(stderr, "skinart: cannot write %s\n", argv[2]);
        ok = false;
    }
    if (argc == 4)
        ok &= art::DrawHallPictures(argv[3]);
    return ok ? 0 : 1;
}
