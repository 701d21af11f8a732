#pragma once

// The pictures inside the hall's controls: the four games' icons, the tool
// bar's items and the chat's faces, each painted centred on a point.
#include <memory>

#include "Picture.h"

namespace art {

// Paint of a vertical gradient from `top` at y0 to `bottom` at y1.
inline auto Gradient(Colour top, Colour bottom, float y0, float y1) {
    return [=](float, float y) { return Mix(top, bottom, (y - y0) / (y1 - y0)); };
}

// The faces that carry the hall's text; any of them may be null (no font
// installed), and then the pictures go without their characters.
struct Fonts {
    std::shared_ptr<platform::Font> label;  // game names under the icons
    std::shared_ptr<platform::Font> button; // picture buttons' labels
    std::shared_ptr<platform::Font> glyph;  // large characters on pieces and tiles
    std::shared_ptr<platform::Font> piece;  // the smaller piece's character
    std::shared_ptr<platform::Font> small;  // characters on item icons and banners
};

enum class Game { Xiangqi, Doudizhu, Majiang, Wuziqi };
// About 100 × 80.
void DrawGameIcon(Picture& p, Game game, float cx, float cy, const Fonts& fonts);

enum class Item { Flower, Egg, Ticket, Gift };
// About 28 × 28.
void DrawItemIcon(Picture& p, Item item, float cx, float cy, const Fonts& fonts);

enum class Mood { Smile, Grin, Wink, Cry, Angry, Cool, Surprised, Love };
constexpr int kFaceCount = 8;
constexpr int kFaceSide = 20;
// One face of kFaceSide × kFaceSide.
void DrawFace(Picture& p, Mood face, float cx, float cy);

} // namespace art
