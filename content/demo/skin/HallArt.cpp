/*
 * Paints each hall control as a strip of its looks and saves the strips as PNG files. Looks calls
 * a paint callback once per look, Row joins the cells into one picture, and Keys stacks such rows
 * into a sheet. The shapes are distance functions, negative inside: adding a constant shrinks a
 * shape, std::abs turns it into an outline and std::max keeps what two shapes share. Fills are
 * laid from back to front, so their order decides what stays visible. The fonts have to be opened
 * before the pictures are built, since a null font leaves its text out.
 */
#include "HallArt.h"

#include <cstdio>
#include <filesystem>
#include <functional>

#include "HallIcons.h"
#include "platform/Font.h"

namespace art {

namespace {

// The order is the order of the cells in a strip: Looks casts its loop index to this type, and
// Keys uses the value as an index into its plates. A sheet made with a count of 3 has no kDisabled
// cell.
enum Look { kNormal, kHover, kPressed, kDisabled };

// A button's colours: its face from top to bottom, its edge and its label.
struct Scheme {
    Colour top, bottom, edge, text;
};

// Derives a look's four colours from the normal ones, so that a control needs to state only one
// scheme. Callers that want another edge under the pointer overwrite it afterwards.
Scheme Shade(const Scheme& base, Look look) {
    switch (look) {
    case kHover:
        return {Mix(base.top, Opaque(0xFFFFFF), 0.25f), Mix(base.bottom, Opaque(0xFFFFFF), 0.2f),
                Opaque(0xFFF0B0), base.text};
    case kPressed:
        // Pressed swaps the two face colours as well as darkening them: the darker bottom colour
        // moves to the top, so the light seems to fall into the face instead of onto it.
        return {Mix(base.bottom, Opaque(0), 0.25f), Mix(base.top, Opaque(0), 0.1f),
                Mix(base.edge, Opaque(0), 0.3f), Mix(base.text, Opaque(0), 0.1f)};
    case kDisabled:
        // The greys don't depend on `base`, so a green and an orange button look the same once
        // disabled.
        return {Opaque(0xB4B4B4), Opaque(0x8C8C8C), Opaque(0x6E6E6E), Opaque(0xDCDCDC)};
    default:
        return base;
    }
}

// How far a pressed look's content sinks.
int Sink(Look look) {
    // The result is in pixels and is added to the position of text and icons only; the faces keep
    // their place, so the content seems to move within them.
    return look == kPressed ? 1 : 0;
}

// A rounded, glossy face filling `w` × `h` with `radius` corners.
void Gloss(Picture& p, int w, int h, float radius, const Scheme& s) {
    const Box box{0, 0, w, h};
    // The half-pixel inset puts the outline on the centres of the outermost pixels, which leaves
    // room for a soft edge within the picture.
    auto shape = [&](float x, float y) { return RoundBox(x, y, 0.5f, 0.5f, w - 0.5f, h - 0.5f, radius); };
    p.Fill(box, shape, s.edge);
    // Adding 1.2 to the distance shrinks the shape by 1.2 pixels on each side, so the edge colour
    // filled before stays visible as a rim of that width.
    p.Fill(
        box, [&](float x, float y) { return shape(x, y) + 1.2f; }, Gradient(s.top, s.bottom, 1.0f, h - 1.0f));
    // The gloss over the upper half.
    p.Fill(
        box, [&](float x, float y) { return std::max(shape(x, y) + 2.0f, y - h * 0.48f); },
        WithAlpha(0xFFFFFF, 46));
}

// Makes `count` cells of w × h and has `draw` paint each one, passing the cell's index as its
// look. `draw` runs only during this call, so callers can hand in lambdas that capture their
// locals by reference.
std::vector<Picture> Looks(int w, int h, int count, const std::function<void(Picture&, Look)>& draw) {
    std::vector<Picture> cells;
    for (int i = 0; i < count; ++i) {
        Picture cell(w, h);
        draw(cell, static_cast<Look>(i));
        cells.push_back(std::move(cell));
    }
    return cells;
}

// ---- the pictures ----

// A game table 200 × 160: the icon on a lit plate, the game's name under it.
Picture GameTable(Game game, const char16_t* name, const Fonts& fonts) {
    const Scheme base{Opaque(0x2C5A8C), Opaque(0x163A66), Opaque(0x8AB0D8), Opaque(0xFFFFFF)};
    return Row(Looks(200, 160, 4, [&](Picture& p, Look look) {
        Scheme s = Shade(base, look);
        // Overrides the paler edge that Shade gives for hover; the wider rim below makes this gold
        // stand out further.
        if (look == kHover)
            s.edge = Opaque(0xFFD060);
        const Box box{0, 0, 200, 160};
        auto shape = [](float x, float y) { return RoundBox(x, y, 1, 1, 199, 159, 14); };
        p.Fill(box, shape, s.edge);
        // The rim is 2.5 pixels wide under the pointer and 1.5 otherwise, because the inner face
        // shrinks by that much.
        p.Fill(
            box, [&](float x, float y) { return shape(x, y) + (look == kHover ? 2.5f : 1.5f); },
            Gradient(s.top, s.bottom, 0, 160));
        // Spotlight, icon and name all add this same offset (2 pixels when pressed, else 0), so
        // they sink together as one piece.
        const float sink = 2.0f * Sink(look);
        // The spotlight under the icon.
        p.Fill(
            box, [&](float x, float y) { return Circle(x, y, 100, 64 + sink, 52); },
            [&](float x, float y) {
                // t runs from 0 in the middle of the spotlight to 1 at its radius of 52, so the
                // light fades out without a visible border: in the normal look alpha is 40 in the
                // middle and 20 at 26 pixels from it.
                const float t = std::hypot(x - 100, y - 64 - sink) / 52.0f;
                return WithAlpha(0xFFFFFF, static_cast<int>((1.0f - t) * (look == kHover ? 70 : 40)));
            });
        DrawGameIcon(p, game, 100, 64 + sink, fonts);
        // DrawGameIcon knows nothing of looks, so the disabled state is a grey veil laid over the
        // finished icon. It has to come after the icon and before the name, which already gets its
        // own grey from Shade.
        if (look == kDisabled)
            p.Fill(
                box, [&](float x, float y) { return shape(x, y) + 1.5f; }, WithAlpha(0x808080, 150));
        if (fonts.label != nullptr)
            p.ShadowedText(name, 100, 136 + sink, *fonts.label, look == kHover ? Opaque(0xFFE080) : s.text,
                           WithAlpha(0, 200));
    }));
}

// A picture button 120 × 36 in four looks with its label.
Picture Button(const Scheme& base, const char16_t* label, const Fonts& fonts) {
    return Row(Looks(120, 36, 4, [&](Picture& p, Look look) {
        // The pressed label sinks by one pixel from the centre (60, 18), while the glossy face
        // beneath it only changes its colours.
        const Scheme s = Shade(base, look);
        Gloss(p, 120, 36, 7, s);
        if (fonts.button != nullptr)
            p.ShadowedText(label, 60, 18 + Sink(look), *fonts.button, s.text, WithAlpha(0, 150));
    }));
}

// The activity banner under the shop button: four frames of a streak of light
// running over it.
Picture Banner(const Fonts& fonts) {
    // The look serves as a frame number here, not as a state: the four cells differ only in where
    // the streak stands.
    return Row(Looks(120, 36, 4, [&](Picture& p, Look look) {
        Gloss(p, 120, 36, 7, {Opaque(0xF0503A), Opaque(0xA8181E), Opaque(0xFFD060), Opaque(0xFFE080)});
        // Gives 10, 45, 80 and 115 for the four frames, so the streak crosses the 120 pixels of
        // the banner in equal steps.
        const float at = 10.0f + 35.0f * static_cast<int>(look);
        p.Fill(
            Box{2, 2, 118, 34},
            [&](float x, float y) {
                // The first term is a slanted band reaching 6 to either side of its middle line,
                // which shifts by half a pixel per row: it passes through `at` at y = 18 and
                // through at + 8 at y = 2. std::max with the inner box cuts the band off at the
                // banner's rim, which matters most in the first and last frame.
                return std::max(std::abs(x - at + (y - 18) * 0.5f) - 6.0f, RoundBox(x, y, 2, 2, 118, 34, 6));
            },
            WithAlpha(0xFFFFFF, 90));
        if (fonts.button != nullptr)
            p.ShadowedText(u"今日活动", 60, 18, *fonts.button, Opaque(0xFFE890), WithAlpha(0x400000, 200));
        // A small diamond on each side of the text, 6 wide and 12 high around y = 18; the two
        // centres lie 12 pixels from the left and right border.
        for (float x : {12.0f, 108.0f}) {
            const float star[4][2] = {{x, 12}, {x + 3, 18}, {x, 24}, {x - 3, 18}};
            p.Fill(
                Box{static_cast<int>(x) - 5, 10, static_cast<int>(x) + 5, 26},
                [&](float px, float py) { return Convex(px, py, star, 4); }, Opaque(0xFFE890));
        }
    }));
}

// The sound check box, 18 × 20 (its label is drawn right of it):
// unchecked, checked, and the plate shown behind box and label while the
// pointer is over the box.
Picture CheckBox(bool checked) {
    Picture p(18, 20);
    const Box box{0, 0, 18, 20};
    auto shape = [](float x, float y) { return RoundBox(x, y, 2, 3, 16, 17, 3); };
    p.Fill(box, shape, checked ? Opaque(0x0E3A6E) : Opaque(0x5A7BA0));
    p.Fill(
        box, [&](float x, float y) { return shape(x, y) + 1.0f; },
        checked ? Gradient(Opaque(0x5AA8F8), Opaque(0x1F62C0), 3, 17)
                : Gradient(Opaque(0xFFFFFF), Opaque(0xD4DEEC), 3, 17));
    // The tick is two strokes that share the point (8, 13), so they meet without a gap.
    if (checked) {
        p.Fill(
            box, [](float x, float y) { return Segment(x, y, 5.2f, 10.2f, 8.0f, 13.0f, 1.2f); },
            Opaque(0xFFFFFF));
        p.Fill(
            box, [](float x, float y) { return Segment(x, y, 8.0f, 13.0f, 13.0f, 6.6f, 1.2f); },
            Opaque(0xFFFFFF));
    }
    return p;
}

// The plate shown under the pointer. Both fills are translucent and the second is one pixel
// smaller, so the inside mixes two tints while the rim keeps the lighter one alone.
Picture CheckPlate() {
    Picture p(64, 20);
    auto shape = [](float x, float y) { return RoundBox(x, y, 0.5f, 0.5f, 63.5f, 19.5f, 6); };
    p.Fill(Box{0, 0, 64, 20}, shape, WithAlpha(0xBFE0FF, 190));
    p.Fill(
        Box{0, 0, 64, 20}, [&](float x, float y) { return shape(x, y) + 1.0f; }, WithAlpha(0x6AAAF0, 90));
    return p;
}

// The scroll bar's arrows (18 × 18) and thumb (18 × 30) in four looks, and
// its track, in the hall's blues.
Picture Arrow(bool up) {
    const Scheme base{Opaque(0x46679C), Opaque(0x2A4470), Opaque(0x0E1E38), Opaque(0xDDE6F0)};
    return Row(Looks(18, 18, 4, [&](Picture& p, Look look) {
        Scheme s = Shade(base, look);
        if (look == kHover)
            s.edge = Opaque(0x8AB0E8);
        Gloss(p, 18, 18, 3, s);
        const float sink = static_cast<float>(Sink(look));
        // y grows downwards, so the upward arrow has its tip at 5.5 and its foot at 11.5, and the
        // downward one its tip at 12.5 and its foot at 6.5. One triangle built from these serves
        // both directions.
        const float tip = up ? 5.5f : 12.5f, foot = up ? 11.5f : 6.5f;
        const float corners[3][2] = {{9, tip + sink}, {13.5f, foot + sink}, {4.5f, foot + sink}};
        p.Fill(
            Box{0, 0, 18, 18}, [&](float x, float y) { return Convex(x, y, corners, 3); },
            look == kHover ? Opaque(0xFFFFFF) : s.text);
    }));
}

// The scroll bar's thumb. Only its colours follow the look: nothing here uses Sink, so the grip
// lines stay where they are when it is pressed.
Picture Thumb() {
    const Scheme base{Opaque(0x86B2EA), Opaque(0x4A78B8), Opaque(0x1E3A64), Opaque(0x1E3A64)};
    return Row(Looks(18, 30, 4, [&](Picture& p, Look look) {
        const Scheme s = Shade(base, look);
        const Box box{0, 0, 18, 30};
        auto shape = [](float x, float y) { return RoundBox(x, y, 2, 1, 16, 29, 5); };
        p.Fill(box, shape, look == kHover ? Opaque(0xBFE0FF) : s.edge);
        p.Fill(
            box, [&](float x, float y) { return shape(x, y) + 1.0f; }, Gradient(s.top, s.bottom, 1, 29));
        // Three grip lines around the middle of the 30-pixel height. Each is a dark stroke with a
        // light one 1.2 pixels below it, which reads as a groove cut into the face.
        for (float y0 : {11.0f, 15.0f, 19.0f}) {
            p.Fill(
                box, [&](float x, float y) { return Segment(x, y, 6, y0, 12, y0, 0.6f); },
                WithAlpha(0x1E3A64, 190));
            p.Fill(
                box, [&](float x, float y) { return Segment(x, y, 6, y0 + 1.2f, 12, y0 + 1.2f, 0.5f); },
                WithAlpha(0xFFFFFF, 110));
        }
    }));
}

// The track behind the thumb. Neither shape looks at y, so all 32 rows are alike.
Picture Track() {
    Picture p(18, 32, Opaque(0x18243F));
    // A dark groove 5 pixels wide, from x = 6.5 to 11.5, centred like the thumb.
    p.Fill(
        Box{0, 0, 18, 32}, [](float x, float) { return std::abs(x - 9.0f) - 2.5f; }, Opaque(0x0C1426));
    // This band covers x from 0 to 1, a lighter line down the left border.
    p.Fill(
        Box{0, 0, 18, 32}, [](float x, float) { return std::abs(x - 0.5f) - 0.5f; }, Opaque(0x2A3C62));
    return p;
}

// A key's plate: a rounded square `side` wide with its edge and its inside.
void Plate(Picture& p, int side, float radius, Colour edge, Colour inside) {
    const Box box{0, 0, side, side};
    auto shape = [&](float x, float y) {
        return RoundBox(x, y, 0.5f, 0.5f, side - 0.5f, side - 0.5f, radius);
    };
    p.Fill(box, shape, edge);
    p.Fill(
        box, [&](float x, float y) { return shape(x, y) + 1.2f; }, inside);
}

// A sheet of square keys, one row of three looks (normal, hover, pressed) for
// each of `rows` pictures; `plate` gives a look's edge and inside, `draw`
// paints the row's picture centred on a point.
Picture Keys(int rows, int side, const Colour (&plates)[3][2],
             const std::function<void(Picture&, int row, float cx, float cy)>& draw) {
    // The row number selects the picture and the column the look; the cell of row r begins at y =
    // r × side.
    Picture sheet(3 * side, rows * side);
    for (int row = 0; row < rows; ++row)
        sheet.Draw(Row(Looks(side, side, 3,
                             [&](Picture& p, Look look) {
                                 // The plate stays in place while the drawing on it moves: with a
                                 // side of 34 the centre is 17, and 18 in the pressed look, both
                                 // across and down.
                                 Plate(p, side, 5, plates[look][0], plates[look][1]);
                                 const float centre = side / 2.0f + Sink(look);
                                 draw(p, row, centre, centre);
                             })),
                   0, row * side);
    return sheet;
}

// The tool bar's items, one row each (flower, egg, ticket, gift), in looks of
// 34 × 34: on the slot's shade, lit under the pointer, pressed in.
Picture Items(const Fonts& fonts) {
    // This order is the order of the sheet's rows. The row count passed to Keys has to match the
    // length of this array, because `row` indexes it.
    const Item items[] = {Item::Flower, Item::Egg, Item::Ticket, Item::Gift};
    const Colour plates[3][2] = {{WithAlpha(0, 70), WithAlpha(0, 70)},
                                 {WithAlpha(0xFFD060, 230), WithAlpha(0xFFE6A0, 120)},
                                 {WithAlpha(0xFFB030, 230), WithAlpha(0x000000, 120)}};
    return Keys(4, 34, plates,
                [&](Picture& p, int row, float cx, float cy) { DrawItemIcon(p, items[row], cx, cy, fonts); });
}

// The mark behind the chosen slot of the tool bar (36 × 36): a golden frame
// whose outer pixel shows round the item's icon, and a golden shade under it.
Picture Chosen() {
    Picture p(36, 36);
    auto shape = [](float x, float y) { return RoundBox(x, y, 0.5f, 0.5f, 35.5f, 35.5f, 6); };
    p.Fill(Box{0, 0, 36, 36}, shape, WithAlpha(0xFFD040, 110));
    // The band covers distances from -1.5 to 0.5 of the shape. Since the shape starts at 0.5, the
    // frame runs from the picture's border 2 pixels inwards.
    p.Fill(
        Box{0, 0, 36, 36}, [&](float x, float y) { return std::abs(shape(x, y) + 0.5f) - 1.0f; },
        Opaque(0xFFE070));
    return p;
}

// One strip with a face per Mood value, in the order of that enum. Face i is centred in its own
// cell, so its middle lies at (i + 0.5) × kFaceSide.
Picture Faces() {
    Picture strip(kFaceCount * kFaceSide, kFaceSide);
    for (int i = 0; i < kFaceCount; ++i)
        DrawFace(strip, static_cast<Mood>(i), i * kFaceSide + kFaceSide / 2.0f, kFaceSide / 2.0f);
    return strip;
}

// The player panel's tabs, 80 × 24 with rounded top corners: a tab not
// chosen (normal), lit under the pointer (hover), the chosen one (pressed:
// brighter, with a gold line along its top), disabled. The tab's text is its
// label.
Picture Tab() {
    const Scheme base{Opaque(0x34487A), Opaque(0x223356), Opaque(0x4A6496), Opaque(0xFFFFFF)};
    return Row(Looks(80, 24, 4, [&](Picture& p, Look look) {
        // The chosen tab has to look brighter than the others, while Shade would darken a pressed
        // look, so it brings its own colours and borrows only the label's.
        Scheme s = look == kPressed ? Scheme{Opaque(0x5A8CE0), Opaque(0x3466B8), Opaque(0x9AC0F0), base.text}
                                    : Shade(base, look);
        if (look == kHover)
            s.edge = Opaque(0x8AB0E8);
        const Box box{0, 0, 80, 24};
        // The box goes down to y = 34, ten pixels past the 24 of the picture. Its lower corners
        // and lower edge therefore fall outside, and the tab is open at its foot.
        auto shape = [](float x, float y) { return RoundBox(x, y, 0.5f, 0.5f, 79.5f, 34.0f, 6); };
        p.Fill(box, shape, s.edge);
        p.Fill(
            box, [&](float x, float y) { return shape(x, y) + 1.0f; }, Gradient(s.top, s.bottom, 1, 24));
        // The gold line is the part of the inner face above y = 3, so it follows the rounded
        // corners instead of sticking out of them.
        if (look == kPressed)
            p.Fill(
                box, [&](float x, float y) { return std::max(shape(x, y) + 1.0f, y - 3.0f); },
                Opaque(0xFFD060));
    }));
}

// The chat's face keys: one row a face, in looks of 24 × 24 (normal, hover,
// pressed).
Picture FaceKeys() {
    // A plain 0 has no alpha, unlike Opaque(0), so the normal look shows the face without a plate.
    const Colour plates[3][2] = {
        {0, 0}, {Opaque(0x5A9CE4), Opaque(0xDCEBFF)}, {Opaque(0x1F5FA8), Opaque(0xB4CCEC)}};
    return Keys(kFaceCount, 24, plates,
                [](Picture& p, int row, float cx, float cy) { DrawFace(p, static_cast<Mood>(row), cx, cy); });
}

// The notice window's close button, 20 × 20 in four looks.
Picture Close() {
    return Row(Looks(20, 20, 4, [&](Picture& p, Look look) {
        const Box box{0, 0, 20, 20};
        // The normal look is only a faint shade, and the three others are opaque plates.
        const Colour plate = look == kHover      ? Opaque(0xD83A2A)
                             : look == kPressed  ? Opaque(0x9A1E14)
                             : look == kDisabled ? Opaque(0x808080)
                                                 : WithAlpha(0x000000, 70);
        p.Fill(
            box, [](float x, float y) { return RoundBox(x, y, 2, 2, 18, 18, 4); }, plate);
        // Both strokes of the cross shift by the same pixel across and down, so the cross keeps
        // its shape; unpressed it spans 6.5 to 13.5 around the centre of 10.
        const float s = static_cast<float>(Sink(look));
        const Colour ink = look == kNormal ? Opaque(0xFFE0C0) : Opaque(0xFFFFFF);
        p.Fill(
            box,
            [&](float x, float y) { return Segment(x, y, 6.5f + s, 6.5f + s, 13.5f + s, 13.5f + s, 1.1f); },
            ink);
        p.Fill(
            box,
            [&](float x, float y) { return Segment(x, y, 13.5f + s, 6.5f + s, 6.5f + s, 13.5f + s, 1.1f); },
            ink);
    }));
}

// A red lantern hanging from the top edge, its body centred on (cx, cy).
void Lantern(Picture& p, float cx, float cy, const Fonts& fonts) {
    // The box starts at the top border because the cord does, and reaches below the body to take
    // in the tassel: for (378, 44) it spans x 338 to 418 and y 0 to 94.
    const Box box{static_cast<int>(cx) - 40, 0, static_cast<int>(cx) + 40, static_cast<int>(cy) + 50};
    p.Fill(
        box, [&](float x, float y) { return Circle(x, y, cx, cy, 34); },
        [&](float x, float y) {
            const float t = std::hypot(x - cx, y - cy) / 34.0f;
            // Squaring makes the glow drop quickly near the body: alpha is 120 in the middle, 30
            // halfway out and 0 at the radius of 34.
            return WithAlpha(0xFFB040, static_cast<int>((1.0f - t) * (1.0f - t) * 120));
        });
    p.Fill(
        box, [&](float x, float y) { return Segment(x, y, cx, 0, cx, cy - 14, 0.7f); }, Opaque(0x8A5A20));
    // The body is an ellipse with half axes 17 and 14. Multiplying by 14 turns the scaled distance
    // back into roughly pixels, so that its edge is about as soft as those of the other shapes.
    p.Fill(
        box,
        [&](float x, float y) { return (std::hypot((x - cx) / 17.0f, (y - cy) / 14.0f) - 1.0f) * 14.0f; },
        [&](float x, float) { return Mix(Opaque(0xF8603A), Opaque(0xB01818), std::abs(x - cx) / 17.0f); });
    for (float rib : {-9.0f, 0.0f, 9.0f})
        p.Fill(
            box,
            [&](float x, float y) {
                // Half the body's height at this rib, from the ellipse's equation: 14 for the
                // middle rib and about 11.9 for those at ±9. Each end is then pulled in by one
                // pixel to stay on the body.
                const float half = 14.0f * std::sqrt(std::max(0.0f, 1.0f - (rib / 17.0f) * (rib / 17.0f)));
                return Segment(x, y, cx + rib, cy - half + 1, cx + rib, cy + half - 1, 0.5f);
            },
            WithAlpha(0x801010, 150));
    // The gold caps, centred on the body's top (-1) and bottom (1). They are painted after the
    // ribs and cover where the ellipse narrows.
    for (float end : {-1.0f, 1.0f})
        p.Fill(
            box,
            [&](float x, float y) {
                return RoundBox(x, y, cx - 8, cy + end * 14 - 2.5f, cx + 8, cy + end * 14 + 2.5f, 1.5f);
            },
            Gradient(Opaque(0xFFE070), Opaque(0xC88A18), cy + end * 14 - 2.5f, cy + end * 14 + 2.5f));
    // Three threads that start just below the lower cap, one pixel apart, and end two pixels
    // apart, so the tassel spreads.
    for (float dx : {-2.0f, 0.0f, 2.0f})
        p.Fill(
            box,
            [&](float x, float y) { return Segment(x, y, cx + dx * 0.5f, cy + 17, cx + dx, cy + 30, 0.6f); },
            Opaque(0xE8B030));
    if (fonts.button != nullptr)
        p.Text(u"福", cx, cy, *fonts.button, Opaque(0xFFE070));
}

} // namespace

// The two lanterns hang 134 pixels to either side of x = 512, the middle of the backdrop. Lantern
// uses only the button font, so the others stay null here.
void DecorateHallBackdrop(Picture& backdrop) {
    Fonts fonts;
    fonts.button = platform::Font::Open(u"黑体", -14, true);
    Lantern(backdrop, 378, 44, fonts);
    Lantern(backdrop, 646, 44, fonts);
}

bool DrawHallPictures(const std::string& folder) {
    std::error_code ec;
    // The error code keeps a failure from throwing. It isn't looked at here: the outcome is judged
    // by the saves below.
    std::filesystem::create_directories(folder, ec);
    Fonts fonts;
    fonts.label = platform::Font::Open(u"黑体", -16, true);
    fonts.button = platform::Font::Open(u"黑体", -14, true);
    fonts.glyph = platform::Font::Open(u"楷体", -34, true);
    fonts.piece = platform::Font::Open(u"楷体", -25, true);
    fonts.small = platform::Font::Open(u"黑体", -11, true);

    // Each picture is drawn while this array is initialised, so the fonts have to be open by now
    // and all drawing is done before the first file is written.
    const struct {
        const char* file;
        Picture picture;
    } pictures[] = {
        {"game_xiangqi.png", GameTable(Game::Xiangqi, u"中国象棋", fonts)},
        {"game_doudizhu.png", GameTable(Game::Doudizhu, u"斗地主", fonts)},
        {"game_majiang.png", GameTable(Game::Majiang, u"麻将", fonts)},
        {"game_wuziqi.png", GameTable(Game::Wuziqi, u"五子棋", fonts)},
        {"btn_play.png", Button({Opaque(0xFFB848), Opaque(0xE06A10), Opaque(0x8A3A00), Opaque(0xFFFFFF)},
                                u"开始游戏", fonts)},
        {"btn_shop.png",
         Button({Opaque(0x62C868), Opaque(0x2A8A36), Opaque(0x14501C), Opaque(0xFFFFFF)}, u"商城", fonts)},
        {"btn_help.png",
         Button({Opaque(0x5A9CE4), Opaque(0x1F5FA8), Opaque(0x0E3A6E), Opaque(0xFFFFFF)}, u"帮助", fonts)},
        {"banner.png", Banner(fonts)},
        {"check_off.png", CheckBox(false)},
        {"check_on.png", CheckBox(true)},
        {"check_hover.png", CheckPlate()},
        {"scroll_up.png", Arrow(true)},
        {"scroll_down.png", Arrow(false)},
        {"scroll_thumb.png", Thumb()},
        {"scroll_track.png", Track()},
        {"items.png", Items(fonts)},
        {"item_chosen.png", Chosen()},
        {"faces.png", Faces()},
        {"face_keys.png", FaceKeys()},
        {"close.png", Close()},
        {"tab.png", Tab()},
    };
    // A failed save doesn't end the loop: the remaining pictures are still written, each failure
    // gets its own message, and one is enough to make the result false.
    bool ok = true;
    for (const auto& [file, picture] : pictures) {
        const std::string path = folder + "/" + file;
        if (!picture.SavePng(path)) {
            std::fprintf(stderr, "skinart: cannot write %s\n", path.c_str());
            ok = false;
        }
    }
    return ok;
}

} // namespace art
