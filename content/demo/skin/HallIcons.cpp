/*
 * Paints the icons of games, items and moods onto the caller's picture, centred on a given point.
 * The three Draw functions at the end switch on an enum and hand over to one helper per motif, or
 * paint the mood themselves. Each motif is a stack of fills from back to front, usually shadow,
 * body, outline and details, so moving a fill changes what covers what. The shapes are distance
 * functions, negative inside: std::max intersects them, std::min joins them, a minus sign cuts one
 * out and std::abs gives an outline. Nothing is kept between calls.
 */
#include "HallIcons.h"

#include <cmath>

#include "platform/Font.h"

namespace art {

namespace {

constexpr float kPi = 3.14159265f;

// A distance function turned by `degrees` about (cx, cy).
template <class Distance> auto Turned(const Distance& distance, float cx, float cy, float degrees) {
    // The angle is negated because the sampled point is turned back into the upright shape. With
    // 90 degrees the point 10 to the right of the centre reads the shape 10 above it, so positive
    // angles turn the shape clockwise on screen.
    const float c = std::cos(-degrees * kPi / 180.0f), s = std::sin(-degrees * kPi / 180.0f);
    // Captures by value, so the result keeps its own copy of the distance function and may outlive
    // the one passed in.
    return [=](float x, float y) {
        const float dx = x - cx, dy = y - cy;
        return distance(cx + dx * c - dy * s, cy + dx * s + dy * c);
    };
}

// An approximate distance: the scaled radius brought back to pixels with the shorter half axis.
// For half axes 10 and 12.5, a point 2 outside sideways gives 2, but 2 above the top gives 1.6.
// That is close enough for a soft edge and for thin outlines.
float Ellipse(float x, float y, float cx, float cy, float rx, float ry) {
    return (std::hypot((x - cx) / rx, (y - cy) / ry) - 1.0f) * std::min(rx, ry);
}

// A ring of width 2 w on the circle of radius r.
float Ring(float x, float y, float cx, float cy, float r, float w) {
    return std::abs(Circle(x, y, cx, cy, r)) - w;
}

// The lower (`below` true) or upper half of a ring: a smile or a frown.
float Arc(float x, float y, float cx, float cy, float r, float w, bool below) {
    const float ring = Ring(x, y, cx, cy, r, w);
    // The cut lies a fifth of the radius away from the middle, so the arc is a little less than
    // half a ring. With r = 5 a smile keeps only what lies more than 1 below cy.
    const float half = below ? cy + r * 0.2f - y : y - (cy - r * 0.2f);
    return std::max(ring, half);
}

// The pixel box around a motif reaching `half` from its centre. The casts cut off fractions, so
// the extra pixels keep the soft edge inside: Around(17, 17, 15) runs from 1 to 34.
Box Around(float cx, float cy, float half) {
    return Box{static_cast<int>(cx - half) - 1, static_cast<int>(cy - half) - 1,
               static_cast<int>(cx + half) + 2, static_cast<int>(cy + half) + 2};
}

// All characters in these icons go through here, so a font that could not be opened costs only the
// character and leaves the rest of the icon intact.
void Glyph(Picture& p, const std::shared_ptr<platform::Font>& font, std::u16string_view text, float cx,
           float cy, Colour colour) {
    if (font != nullptr)
        p.Text(text, cx, cy, *font, colour);
}

// ---- games ----

// A round chess piece of radius r: wood with a dark rim, a ring in the
// piece's colour and its character.
void Piece(Picture& p, float cx, float cy, float r, Colour ink, std::u16string_view name,
           const std::shared_ptr<platform::Font>& font) {
    // The 4 extra pixels make room for the shadow, which is the same disc moved by 2 across and 3
    // down.
    const Box box = Around(cx, cy, r + 4);
    p.Fill(
        box, [&](float x, float y) { return Circle(x, y, cx + 2, cy + 3, r); }, WithAlpha(0, 90));
    p.Fill(
        box, [&](float x, float y) { return Circle(x, y, cx, cy, r); },
        Gradient(Opaque(0xF6E2B0), Opaque(0xD4A35C), cy - r, cy + r));
    // The rim's middle line lies just within the radius: it covers r - 1.7 to r + 0.1, so the
    // piece hardly grows.
    p.Fill(
        box, [&](float x, float y) { return Ring(x, y, cx, cy, r - 0.8f, 0.9f); }, Opaque(0x6B3E14));
    p.Fill(
        box, [&](float x, float y) { return Ring(x, y, cx, cy, r * 0.8f, 0.8f); }, ink);
    Glyph(p, font, name, cx, cy + 1, ink);
}

// The black piece goes first because the two overlap: their centres are about 44 apart while the
// radii add up to 63. The larger red one therefore lies in front.
void Xiangqi(Picture& p, float cx, float cy, const Fonts& fonts) {
    Piece(p, cx + 26, cy - 12, 27, Opaque(0x202020), u"將", fonts.piece);
    Piece(p, cx - 14, cy + 6, 36, Opaque(0xB81E1E), u"帥", fonts.glyph);
}

// A playing card 44 × 62 turned about its bottom centre.
template <class Ink>
void Card(Picture& p, float cx, float bottom, float degrees, Colour back, const Ink& face) {
    // The card is described upright, standing on `bottom`, and then turned about the middle of its
    // lower edge, so cards with different angles fan out like a hand.
    auto shape =
        Turned([=](float x, float y) { return RoundBox(x, y, cx - 22, bottom - 62, cx + 22, bottom, 5); }, cx,
               bottom, degrees);
    const Box box{static_cast<int>(cx) - 60, static_cast<int>(bottom) - 76, static_cast<int>(cx) + 60,
                  static_cast<int>(bottom) + 6};
    // Sampling at (x - 2, y - 2) moves the turned card 2 pixels right and down, which makes its
    // own outline the shadow.
    p.Fill(
        box, [&](float x, float y) { return shape(x - 2, y - 2); }, WithAlpha(0, 80));
    p.Fill(box, shape, Opaque(0x404040));
    p.Fill(
        box, [&](float x, float y) { return shape(x, y) + 1.2f; }, back);
    // Runs last so that what it paints lies on the finished card. The callback does its own
    // placing, because Card passes it neither position nor angle.
    face();
}

// Two cards seen from the back and one face up. They are painted from left to right, so each
// covers part of the one before and the upright joker ends up in front.
void Doudizhu(Picture& p, float cx, float cy, const Fonts& fonts) {
    const float bottom = cy + 36;
    auto backPattern = [&](float degrees, float ox) {
        // An outline 5 pixels inside the card's edge. It repeats the turn made in Card, so angle
        // and centre have to be the same as in the Card call it belongs to, or the pattern slides
        // off the card.
        auto inner = Turned(
            [=](float x, float y) { return RoundBox(x, y, ox - 17, bottom - 57, ox + 17, bottom - 5, 3); },
            ox, bottom, degrees);
        const Box box{static_cast<int>(ox) - 60, static_cast<int>(bottom) - 76, static_cast<int>(ox) + 60,
                      static_cast<int>(bottom) + 6};
        p.Fill(
            box, [&](float x, float y) { return std::abs(inner(x, y)) - 0.8f; }, Opaque(0xFFD8A0));
    };
    Card(p, cx - 26, bottom, -24, Opaque(0xC8282E), [&] { backPattern(-24, cx - 26); });
    Card(p, cx - 10, bottom, -8, Opaque(0x2E5FB8), [&] { backPattern(-8, cx - 10); });
    Card(p, cx + 18, bottom, 0, Opaque(0xFFFFFF), [&] {
        Glyph(p, fonts.small, u"大", cx + 3, bottom - 53, Opaque(0xD02020));
        Glyph(p, fonts.glyph, u"王", cx + 18, bottom - 27, Opaque(0xD02020));
    });
}

// A mahjong tile 40 × 54: the green back showing below and right of the ivory face.
void Tile(Picture& p, float left, float top, std::u16string_view name, Colour ink, const Fonts& fonts) {
    const Box box{static_cast<int>(left) - 2, static_cast<int>(top) - 2, static_cast<int>(left) + 50,
                  static_cast<int>(top) + 64};
    // Shadow, green back and ivory face are three boxes of nearly equal size, each painted over
    // the last. The face ends at left + 40 and top + 54, the back at left + 42 and top + 59, so 2
    // pixels of green show on the right and 5 below.
    p.Fill(
        box, [&](float x, float y) { return RoundBox(x, y, left + 3, top + 5, left + 46, top + 61, 7); },
        WithAlpha(0, 90));
    p.Fill(
        box, [&](float x, float y) { return RoundBox(x, y, left + 1, top + 4, left + 42, top + 59, 7); },
        Gradient(Opaque(0x3CA866), Opaque(0x1E6E40), top, top + 59));
    p.Fill(
        box, [&](float x, float y) { return RoundBox(x, y, left, top, left + 40, top + 54, 7); },
        Gradient(Opaque(0xFFFDF2), Opaque(0xE8DCBC), top, top + 54));
    p.Fill(
        box,
        [&](float x, float y) { return std::abs(RoundBox(x, y, left, top, left + 40, top + 54, 7)) - 0.6f; },
        Opaque(0xA89870));
    Glyph(p, fonts.glyph, name, left + 20, top + 27, ink);
}

// The left edges are 50 apart and a tile with its back is 42 wide, so the two stand 8 pixels
// apart; the second sits 6 higher.
void Majiang(Picture& p, float cx, float cy, const Fonts& fonts) {
    Tile(p, cx - 46, cy - 24, u"發", Opaque(0x1E8C3C), fonts);
    Tile(p, cx + 4, cy - 30, u"中", Opaque(0xC81E1E), fonts);
}

void Stone(Picture& p, float cx, float cy, bool black) {
    // 8 is just enough for the shadow, whose radius of 6.3 is moved by up to 1.5.
    const Box box = Around(cx, cy, 8);
    p.Fill(
        box, [&](float x, float y) { return Circle(x, y, cx + 1, cy + 1.5f, 6.3f); }, WithAlpha(0, 100));
    if (black)
        p.Fill(
            box, [&](float x, float y) { return Circle(x, y, cx, cy, 6.3f); },
            [&](float x, float y) {
                // The shading is measured from a point 2 left of and 2 above the centre, so the
                // stone is brightest there and looks round, lit from the upper left.
                return Mix(Opaque(0x707070), Opaque(0x101010), std::hypot(x - cx + 2, y - cy + 2) / 7.0f);
            });
    else
        p.Fill(
            box, [&](float x, float y) { return Circle(x, y, cx, cy, 6.3f); },
            [&](float x, float y) {
                return Mix(Opaque(0xFFFFFF), Opaque(0xB8B8B8), std::hypot(x - cx + 2, y - cy + 2) / 8.0f);
            });
}

void Wuziqi(Picture& p, float cx, float cy, const Fonts&) {
    const float half = 42;
    const Box box = Around(cx, cy, half + 4);
    p.Fill(
        box,
        [&](float x, float y) {
            return RoundBox(x, y, cx - half + 3, cy - half + 4, cx + half + 3, cy + half + 4, 6);
        },
        WithAlpha(0, 90));
    p.Fill(
        box, [&](float x, float y) { return RoundBox(x, y, cx - half, cy - half, cx + half, cy + half, 6); },
        Gradient(Opaque(0xF0CC88), Opaque(0xCC9650), cy - half, cy + half));
    p.Fill(
        box,
        [&](float x, float y) {
            return std::abs(RoundBox(x, y, cx - half, cy - half, cx + half, cy + half, 6)) - 0.7f;
        },
        Opaque(0x8A5A20));
    // Six lines each way at -35, -21, -7, 7, 21 and 35, symmetric about the centre; they also end
    // at ±35, so the outer lines close the grid.
    const float step = 14, first = -35;
    for (int i = 0; i < 6; ++i) {
        const float at = first + i * step;
        p.Fill(
            box,
            [&](float x, float y) { return Segment(x, y, cx + first, cy + at, cx - first, cy + at, 0.5f); },
            Opaque(0x6A4418));
        p.Fill(
            box,
            [&](float x, float y) { return Segment(x, y, cx + at, cy + first, cx + at, cy - first, 0.5f); },
            Opaque(0x6A4418));
    }
    // Black has four in a row; white blocks one end.
    const int black[][2] = {{1, 4}, {2, 3}, {3, 2}, {4, 1}};
    // Each pair is a column and a row of the grid, counted from 0 at the upper left. {0, 5}
    // becomes (cx - 35, cy + 35), the crossing next to the lower left end of black's diagonal.
    const int white[][2] = {{0, 5}, {2, 2}, {3, 3}, {1, 1}};
    for (const auto& s : white)
        Stone(p, cx + first + s[0] * step, cy + first + s[1] * step, false);
    // Neighbouring crossings are 14 apart and a stone is 12.6 wide, so the stones don't overlap;
    // at most a shadow falls under the next one.
    for (const auto& s : black)
        Stone(p, cx + first + s[0] * step, cy + first + s[1] * step, true);
}

// ---- items ----

void Flower(Picture& p, float cx, float cy) {
    const Box box = Around(cx, cy, 15);
    // Stem and leaf come first, so that the blossom covers the upper end of the stem.
    p.Fill(
        box, [&](float x, float y) { return Segment(x, y, cx, cy + 2, cx + 1, cy + 14, 1.2f); },
        Opaque(0x2E8B3A));
    p.Fill(
        box, [&](float x, float y) { return Ellipse(x, y, cx + 5, cy + 9, 4.5f, 2.2f); }, Opaque(0x3CA84A));
    for (int i = 0; i < 5; ++i) {
        // Starts at -90 degrees, straight up because y grows downwards, and goes round clockwise
        // in steps of 72 degrees.
        const float a = -kPi / 2 + i * 2 * kPi / 5;
        // The blossom's middle is 4 above the icon's centre. The petals sit 6 from it with a
        // radius of 5, so neighbours overlap and leave no gaps.
        const float px = cx + std::cos(a) * 6.0f, py = cy - 4 + std::sin(a) * 6.0f;
        p.Fill(
            box, [&](float x, float y) { return Circle(x, y, px, py, 5.0f); },
            [&](float x, float y) {
                return Mix(Opaque(0xFF8AB0), Opaque(0xD82A62), std::hypot(x - px, y - py) / 6.0f);
            });
    }
    // The yellow middle is painted last to hide where the petals meet.
    p.Fill(
        box, [&](float x, float y) { return Circle(x, y, cx, cy - 4, 3.5f); }, Opaque(0xFFD23C));
}

// The half axes 10 and 12.5 are repeated for shadow, body and outline, and have to be changed
// together.
void Egg(Picture& p, float cx, float cy) {
    const Box box = Around(cx, cy, 15);
    p.Fill(
        box, [&](float x, float y) { return Ellipse(x, y, cx + 1, cy + 2, 10.0f, 12.5f); }, WithAlpha(0, 70));
    p.Fill(
        box, [&](float x, float y) { return Ellipse(x, y, cx, cy, 10.0f, 12.5f); },
        Gradient(Opaque(0xFFF8E8), Opaque(0xE0C896), cy - 12, cy + 12));
    p.Fill(
        box, [&](float x, float y) { return std::abs(Ellipse(x, y, cx, cy, 10.0f, 12.5f)) - 0.5f; },
        Opaque(0xA0804C));
    p.Fill(
        box, [&](float x, float y) { return Ellipse(x, y, cx - 4, cy - 5, 2.5f, 3.5f); },
        WithAlpha(0xFFFFFF, 200));
    // A crack: the egg a player throws.
    const float crack[][2] = {{-8, 1}, {-4, -2}, {-1, 2}, {3, -2}, {6, 1}, {9, -1}};
    // Six points give five strokes, hence i + 1 < 6, which keeps crack[i + 1] within the array.
    // Each stroke begins where the last one ended, so the zigzag is unbroken. The points are
    // offsets from the egg's centre.
    for (int i = 0; i + 1 < 6; ++i)
        p.Fill(
            box,
            [&](float x, float y) {
                return Segment(x, y, cx + crack[i][0], cy + crack[i][1], cx + crack[i + 1][0],
                               cy + crack[i + 1][1], 0.6f);
            },
            Opaque(0x7A5A2A));
}

// A ticket with a round notch in each short side, a perforated line and its character.
void Ticket(Picture& p, float cx, float cy, const Fonts& fonts) {
    const Box box = Around(cx, cy, 16);
    auto shape = [&](float x, float y) {
        float d = RoundBox(x, y, cx - 14, cy - 9, cx + 14, cy + 9, 2);
        // The negated circle cuts the notch: at (cx - 14, cy) the circle gives -3.5, its negation
        // 3.5, and the maximum is positive, which means outside. Shadow and outline use the same
        // function, so they show the notches too.
        d = std::max(d, -Circle(x, y, cx - 14, cy, 3.5f));
        return std::max(d, -Circle(x, y, cx + 14, cy, 3.5f));
    };
    p.Fill(
        box, [&](float x, float y) { return shape(x - 1, y - 2); }, WithAlpha(0, 80));
    p.Fill(box, shape, Gradient(Opaque(0xFFD75A), Opaque(0xF09A1E), cy - 9, cy + 9));
    p.Fill(
        box, [&](float x, float y) { return std::abs(shape(x, y)) - 0.5f; }, Opaque(0xA0600A));
    for (int i = 0; i < 4; ++i) {
        // Dashes of 2 pixels beginning at cy - 7, -3, 1 and 5, with gaps of 2 between them; they
        // end at cy + 7, short of the ticket's edge at cy + 9.
        const float y0 = cy - 7 + i * 4;
        p.Fill(
            box, [&](float x, float y) { return Segment(x, y, cx + 6, y0, cx + 6, y0 + 2, 0.5f); },
            Opaque(0xA0600A));
    }
    Glyph(p, fonts.small, u"票", cx - 3, cy, Opaque(0xB01E1E));
}

// Box, lid, ribbon and bow, painted in that order, so that each later part covers the joint with
// the one before.
void Gift(Picture& p, float cx, float cy) {
    const Box box = Around(cx, cy, 15);
    p.Fill(
        box, [&](float x, float y) { return RoundBox(x, y, cx - 10, cy - 2, cx + 12, cy + 15, 2); },
        WithAlpha(0, 80));
    p.Fill(
        box, [&](float x, float y) { return RoundBox(x, y, cx - 11, cy - 3, cx + 11, cy + 13, 2); },
        Gradient(Opaque(0xF05050), Opaque(0xB0182A), cy - 3, cy + 13));
    // The lid sticks out 2 pixels on both sides and overlaps the box by one pixel, so no
    // background shows between them.
    p.Fill(
        box, [&](float x, float y) { return RoundBox(x, y, cx - 13, cy - 8, cx + 13, cy - 2, 2); },
        Gradient(Opaque(0xFF7070), Opaque(0xD02A38), cy - 8, cy - 2));
    // The ribbon runs from the lid's top to the bottom of the box in one piece and so has to
    // follow both.
    p.Fill(
        box, [&](float x, float y) { return RoundBox(x, y, cx - 2.5f, cy - 8, cx + 2.5f, cy + 13, 0.5f); },
        Gradient(Opaque(0xFFE070), Opaque(0xE0A020), cy - 8, cy + 13));
    // The two loops are mirrored ellipse outlines. Their half width of 5 equals their distance
    // from the middle, so they meet at cx, where the knot then covers them.
    for (float side : {-1.0f, 1.0f})
        p.Fill(
            box,
            [&](float x, float y) {
                return std::abs(Ellipse(x, y, cx + side * 5, cy - 11, 5.0f, 3.2f)) - 1.3f;
            },
            Opaque(0xFFD040));
    p.Fill(
        box, [&](float x, float y) { return Circle(x, y, cx, cy - 10, 2.2f); }, Opaque(0xE8A818));
}

// ---- faces ----

void Eyes(Picture& p, const Box& box, float cx, float cy, Colour ink) {
    // `side` mirrors one eye into two; the faces below use the same loop for all their paired
    // features.
    for (float side : {-1.0f, 1.0f})
        p.Fill(
            box, [&](float x, float y) { return Ellipse(x, y, cx + side * 3.2f, cy - 2, 1.3f, 2.0f); }, ink);
}

} // namespace

// The switch has no default, so a value outside the enum paints nothing. The motifs differ in
// which fonts they need, and the board with its stones uses none.
void DrawGameIcon(Picture& p, Game game, float cx, float cy, const Fonts& fonts) {
    switch (game) {
    case Game::Xiangqi:
        Xiangqi(p, cx, cy, fonts);
        break;
    case Game::Doudizhu:
        Doudizhu(p, cx, cy, fonts);
        break;
    case Game::Majiang:
        Majiang(p, cx, cy, fonts);
        break;
    case Game::Wuziqi:
        Wuziqi(p, cx, cy, fonts);
        break;
    }
}

// Only the ticket carries a character, so the other items look the same with or without fonts.
void DrawItemIcon(Picture& p, Item item, float cx, float cy, const Fonts& fonts) {
    switch (item) {
    case Item::Flower:
        Flower(p, cx, cy);
        break;
    case Item::Egg:
        Egg(p, cx, cy);
        break;
    case Item::Ticket:
        Ticket(p, cx, cy, fonts);
        break;
    case Item::Gift:
        Gift(p, cx, cy);
        break;
    }
}

// Paints what all moods share first (disc, rim and highlight) and then the features of one mood
// over it. The box grows with kFaceSide, but the disc's radius of 9 and all offsets are fixed, so
// a larger side alone doesn't enlarge the face.
void DrawFace(Picture& p, Mood face, float cx, float cy) {
    const Box box = Around(cx, cy, kFaceSide / 2.0f);
    const Colour ink = Opaque(0x4A2A00);
    // Needed before the switch, because the disc's colours depend on it and the disc has to lie
    // under the features.
    const bool angry = face == Mood::Angry;
    p.Fill(
        box, [&](float x, float y) { return Circle(x, y, cx, cy, 9.0f); },
        Gradient(angry ? Opaque(0xFF9060) : Opaque(0xFFE46A), angry ? Opaque(0xE0402A) : Opaque(0xF5A020),
                 cy - 9, cy + 9));
    p.Fill(
        box, [&](float x, float y) { return Ring(x, y, cx, cy, 8.8f, 0.6f); }, Opaque(0x9A5A00));
    p.Fill(
        box, [&](float x, float y) { return Ellipse(x, y, cx - 3, cy - 5, 3.0f, 1.6f); },
        WithAlpha(0xFFFFFF, 120));
    // The mouth shared by Smile, Wink, Cool and Love. It captures `p`, `box` and the centre by
    // reference and runs only within this call.
    auto smile = [&] {
        p.Fill(
            box, [&](float x, float y) { return Arc(x, y, cx, cy + 0.5f, 5.0f, 0.8f, true); }, ink);
    };
    switch (face) {
    case Mood::Smile:
        Eyes(p, box, cx, cy, ink);
        smile();
        break;
    case Mood::Grin:
        Eyes(p, box, cx, cy, ink);
        // The open mouth is the part of a disc below cy + 2, so its upper edge is straight.
        p.Fill(
            box, [&](float x, float y) { return std::max(Circle(x, y, cx, cy + 2, 5.5f), cy + 2 - y); },
            Opaque(0x8A1E00));
        // The teeth are a band from cy + 2 to cy + 4, cut by the same disc as the mouth so that
        // they don't stick out at the corners.
        p.Fill(
            box,
            [&](float x, float y) {
                return std::max(Circle(x, y, cx, cy + 2, 5.5f), std::abs(y - cy - 3) - 1.0f);
            },
            Opaque(0xFFFFFF));
        break;
    case Mood::Wink:
        // Only the eye on the right stays open; the one on the left becomes an upper arc, a lid
        // closed in a laugh.
        p.Fill(
            box, [&](float x, float y) { return Ellipse(x, y, cx + 3.2f, cy - 2, 1.3f, 2.0f); }, ink);
        p.Fill(
            box, [&](float x, float y) { return Arc(x, y, cx - 3.2f, cy - 1, 2.2f, 0.6f, false); }, ink);
        smile();
        break;
    case Mood::Cry:
        for (float side : {-1.0f, 1.0f}) {
            // These lids use the lower arc, the reverse of the wink, so the eyes look cast down.
            // The tears are painted afterwards and hang just below them.
            p.Fill(
                box, [&](float x, float y) { return Arc(x, y, cx + side * 3.2f, cy - 3, 2.0f, 0.6f, true); },
                ink);
            p.Fill(
                box, [&](float x, float y) { return Ellipse(x, y, cx + side * 3.6f, cy + 2, 1.2f, 2.4f); },
                Opaque(0x4AA8FF));
        }
        // The upper arc of a ring centred well below the face's middle gives the frown; its
        // highest point lies about 4 below cy.
        p.Fill(
            box, [&](float x, float y) { return Arc(x, y, cx, cy + 7.5f, 3.5f, 0.7f, false); }, ink);
        break;
    case Mood::Angry:
        Eyes(p, box, cx, cy + 0.5f, ink);
        for (float side : {-1.0f, 1.0f})
            p.Fill(
                box,
                [&](float x, float y) {
                    // The inner end of each brow is 2 pixels lower than the outer one, which makes
                    // the scowl; the eyes are moved down half a pixel to leave room.
                    return Segment(x, y, cx + side * 1.2f, cy - 4, cx + side * 5.5f, cy - 6, 0.7f);
                },
                ink);
        p.Fill(
            box, [&](float x, float y) { return Arc(x, y, cx, cy + 7.5f, 3.5f, 0.8f, false); }, ink);
        break;
    case Mood::Cool:
        for (float side : {-1.0f, 1.0f})
            p.Fill(
                box,
                [&](float x, float y) {
                    // Each lens is 6 wide and the inner edges are 1 pixel apart; the bar painted
                    // next joins them and sticks out by 1 on both sides.
                    return RoundBox(x, y, cx + side * 3.5f - 3, cy - 4, cx + side * 3.5f + 3, cy, 1.5f);
                },
                Opaque(0x202020));
        p.Fill(
            box,
            [&](float x, float y) { return Segment(x, y, cx - 7.5f, cy - 3.5f, cx + 7.5f, cy - 3.5f, 0.6f); },
            Opaque(0x202020));
        smile();
        break;
    case Mood::Surprised:
        // Round eyes and an open oval mouth replace the shared eyes and smile.
        for (float side : {-1.0f, 1.0f})
            p.Fill(
                box, [&](float x, float y) { return Circle(x, y, cx + side * 3.2f, cy - 2.5f, 1.7f); }, ink);
        p.Fill(
            box, [&](float x, float y) { return Ellipse(x, y, cx, cy + 4, 2.2f, 2.8f); }, Opaque(0x8A1E00));
        break;
    case Mood::Love:
        for (float side : {-1.0f, 1.0f}) {
            const float ex = cx + side * 3.4f, ey = cy - 2.5f;
            const float heart[3][2] = {{ex - 2.6f, ey - 0.2f}, {ex + 2.6f, ey - 0.2f}, {ex, ey + 2.8f}};
            p.Fill(
                box,
                [&](float x, float y) {
                    // A heart is two circles for the lobes and a triangle for the point, joined
                    // with std::min. Filling them as one shape leaves no seams where they overlap.
                    return std::min({Circle(x, y, ex - 1.3f, ey - 0.8f, 1.4f),
                                     Circle(x, y, ex + 1.3f, ey - 0.8f, 1.4f), Convex(x, y, heart, 3)});
                },
                Opaque(0xE8202E));
        }
        smile();
        break;
    }
}

} // namespace art
