/*
 * Fixes the exact arithmetic of the vector, size, rectangle and colour types, including their
 * rounding. Many expectations are compared bit for bit, so they are written with the same
 * operations the types use, not with the mathematically ideal value. Conversions to integer
 * structures and packed colours truncate toward zero. Rectangles also carry a clean flag, which
 * decides how the first point is absorbed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "tessel/foundation/TQColor.h"
#include "tessel/foundation/TQRect.h"
#include "tessel/foundation/TQSize.h"
#include "tessel/foundation/TQVector.h"

namespace {

// Reference for the engine's reciprocal square root, written from the rule.
float ReferenceInvSqrt(float s) {
    // The bits are copied with memcpy because reading a float through an integer pointer is
    // undefined behaviour.
    uint32_t i;
    std::memcpy(&i, &s, 4);
    // Shifting halves the exponent and subtracting negates it, which gives a rough first guess at
    // 1/sqrt(s).
    uint32_t j = 0x5F3759DFu - (i >> 1);
    float y;
    std::memcpy(&y, &j, 4);
    // One Newton step refines the guess. With 0.4999 in place of 0.5, even a perfect guess y would
    // come out as 1.0001 * y, so engine and reference must share this constant.
    return y * (1.5f - 0.4999f * s * y * y);
}

TEST(Vector, ArithmeticAndConversions) {
    CTQVector a(1.5f, -2.0f), b(0.5f, 4.0f);
    EXPECT_EQ(a + b, CTQVector(2.0f, 2.0f));
    EXPECT_EQ(a - b, CTQVector(1.0f, -6.0f));
    EXPECT_EQ(-a, CTQVector(-1.5f, 2.0f));
    EXPECT_EQ(a * 2.0f, CTQVector(3.0f, -4.0f));
    // Division multiplies by the reciprocal, which can round differently from dividing directly,
    // so the expected value is built the same way.
    EXPECT_EQ(CTQVector(3.0f, 6.0f) / 3.0f, CTQVector(3.0f * (1.0f / 3.0f), 6.0f * (1.0f / 3.0f)));
    EXPECT_FLOAT_EQ(a.Dot(&b), 0.75f - 8.0f);
    EXPECT_FLOAT_EQ(CTQVector(3, 4).Length(), 5.0f);

    POINT p = CTQVector(-2.7f, 3.9f);
    EXPECT_EQ(p.x, -2); // truncated toward zero
    EXPECT_EQ(p.y, 3);
    CTQVector fromPoint;
    fromPoint = POINT{7, -8};
    EXPECT_EQ(fromPoint, CTQVector(7.0f, -8.0f));
}

TEST(Vector, NormalizeUsesTheFastReciprocalSquareRoot) {
    CTQVector v(3.0f, 4.0f);
    float k = ReferenceInvSqrt(25.0f);
    v.Normalize();
    EXPECT_EQ(v.x, 3.0f * k); // bit-exact, not merely close
    EXPECT_EQ(v.y, 4.0f * k);
    EXPECT_NE(k, 0.2f); // 0.4999 makes it slightly off the true value
    EXPECT_NEAR(k, 0.2f, 0.001f);

    CTQVector zero;
    zero.Normalize();
    EXPECT_TRUE(std::isinf(zero.x) || std::isnan(zero.x) || std::fabs(zero.x) > 1e6f || zero.x == 0.0f);
}

TEST(Vector, AnglesRotationAndClamp) {
    EXPECT_FLOAT_EQ(CTQVector(0, 1).Angle(), static_cast<float>(M_PI / 2));
    CTQVector x(1, 0), y(0, 5);
    // The second vector has length 5, so the angle must not depend on length.
    EXPECT_NEAR(x.Angle(&y), M_PI / 2, 1e-3);

    CTQVector r(1, 0);
    r.Rotate(static_cast<float>(M_PI / 2));
    EXPECT_NEAR(r.x, 0.0f, 1e-6);
    EXPECT_NEAR(r.y, 1.0f, 1e-6);

    CTQVector c(2, 0), centre(1, 0);
    // Relative to the centre the point is (1, 0); half a turn makes it (-1, 0), and adding the
    // centre back gives the origin.
    c.Rotate(static_cast<float>(M_PI), &centre);
    EXPECT_NEAR(c.x, 0.0f, 1e-6);
    EXPECT_NEAR(c.y, 0.0f, 1e-6);

    CTQVector longV(30, 40);
    longV.Clamp(5.0f);
    float k = ReferenceInvSqrt(2500.0f);
    // 30² + 40² = 2500, a length of 50, so the vector is scaled to about unit length and then by
    // 5, ending near (3, 4). The shorter vector below is left untouched.
    EXPECT_EQ(longV.x, 30.0f * k * 5.0f);
    CTQVector shortV(1, 1);
    shortV.Clamp(5.0f);
    EXPECT_EQ(shortV, CTQVector(1, 1));
}

TEST(Size, ArithmeticAndConversion) {
    CTQSize s(3.5f, 4.0f);
    EXPECT_EQ(s + CTQSize(1, 1), CTQSize(4.5f, 5.0f));
    EXPECT_EQ(s - CTQSize(1, 1), CTQSize(2.5f, 3.0f));
    SIZE w = s;
    EXPECT_EQ(w.cx, 3);
    EXPECT_EQ(w.cy, 4);
    s = SIZE{-9, 2};
    EXPECT_EQ(s, CTQSize(-9, 2));
}

TEST(Rect, EncapsulateStartsFromTheFirstPoint) {
    CTQRect r;
    EXPECT_TRUE(r.IsClean());
    // The first point becomes both corners, giving a box without area. The second then widens it
    // by minimum and maximum: x spans 1 to 3 and y spans 4 to 9.
    r.Encapsulate(3, 4);
    EXPECT_EQ(r, CTQRect(3, 4, 3, 4));
    EXPECT_FALSE(r.IsClean());
    r.Encapsulate(1, 9);
    EXPECT_EQ(r, CTQRect(1, 4, 3, 9));
}

TEST(Rect, HitPointIncludesLeftTopOnly) {
    // Right and bottom edges are excluded, so a point on the border between two adjoining
    // rectangles hits just one of them.
    CTQRect r(0, 0, 10, 10);
    EXPECT_TRUE(r.HitPoint(0, 0));
    EXPECT_TRUE(r.HitPoint(9.99f, 9.99f));
    EXPECT_FALSE(r.HitPoint(10, 5));
    EXPECT_FALSE(r.HitPoint(5, 10));
    CTQVector v(-0.01f, 5);
    EXPECT_FALSE(r.HitPoint(&v));
}

TEST(Rect, HitRectOrderOfTests) {
    // Identical rectangles count as overlapping, not containing, and a shared edge alone is no
    // hit.
    struct Case {
        CTQRect a, b;
        emHitRect expected;
    } cases[] = {
        {CTQRect(0, 0, 10, 10), CTQRect(2, 2, 5, 5), HITRECT_CONTAIN},
        {CTQRect(2, 2, 5, 5), CTQRect(0, 0, 10, 10), HITRECT_INSIDE},
        {CTQRect(0, 0, 10, 10), CTQRect(5, 5, 15, 15), HITRECT_OVERLAP},
        {CTQRect(0, 0, 10, 10), CTQRect(20, 20, 30, 30), HITRECT_NONE},
        {CTQRect(0, 0, 10, 10), CTQRect(0, 0, 10, 10), HITRECT_OVERLAP},
        {CTQRect(0, 0, 10, 10), CTQRect(10, 0, 20, 10), HITRECT_NONE}, // edges touching
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.a.HitRect(&c.b), c.expected)
            << c.a.x1 << "," << c.a.y1 << "," << c.a.x2 << "," << c.a.y2 << " vs " << c.b.x1 << "," << c.b.y1;
}

TEST(Rect, CopyAndAssignmentTreatCleanDifferently) {
    CTQRect clean;
    CTQRect copied(clean);
    EXPECT_FALSE(copied.IsClean()); // copy construction drops the flag
    CTQRect assigned(1, 2, 3, 4);
    assigned = clean;
    EXPECT_TRUE(assigned.IsClean()); // assignment carries it
    EXPECT_EQ(CTQRect(1, 2, 3, 4), CTQRect(1, 2, 3, 4));

    CTQRect fromWin;
    fromWin = RECT{1, 2, 3, 4};
    EXPECT_FALSE(fromWin.IsClean());
    // Truncation moves negative edges up: -1.5 becomes -1, not -2.
    RECT back = CTQRect(-1.5f, 2.5f, 3.9f, -4.9f);
    EXPECT_EQ(back.left, -1);
    EXPECT_EQ(back.top, 2);
    EXPECT_EQ(back.right, 3);
    EXPECT_EQ(back.bottom, -4);
}

TEST(Rect, GeometryHelpers) {
    CTQRect r(10, 20, 40, 30);
    EXPECT_FLOAT_EQ(r.GetExtent(), 10.0f);
    EXPECT_EQ(r.GetCenter(), CTQVector(25, 25));
    EXPECT_EQ(r.GetRightDwon(), CTQVector(40, 30));
    // From here each call works on the result of the one before, so the order matters. Moving
    // keeps the 30 by 10 size.
    r.MoveTo(0, 0);
    EXPECT_EQ(r, CTQRect(0, 0, 30, 10));
    // False holds the right edge, so the left becomes 30 - 5 = 25; true in the next call holds the
    // top.
    r.ResizeWidth(5, false);
    EXPECT_EQ(r, CTQRect(25, 0, 30, 10));
    r.ResizeHeight(4, true);
    EXPECT_EQ(r, CTQRect(25, 0, 30, 4));
    // Amounts run left, top, right, bottom and push each edge outward: 25 - 1, 0 - 2, 30 + 3, 4 +
    // 4. Deflating by the same amounts undoes it exactly.
    r.InflateRect(1, 2, 3, 4);
    EXPECT_EQ(r, CTQRect(24, -2, 33, 8));
    r.DeflateRect(1, 2, 3, 4);
    EXPECT_EQ(r, CTQRect(25, 0, 30, 4));
    r.SetRadius(5, 5, 2);
    EXPECT_EQ(r, CTQRect(3, 3, 7, 7));
    r.Clear();
    EXPECT_TRUE(r.IsEmpty());
    EXPECT_TRUE(r.IsClean());
}

TEST(Color, PackingTruncatesAndAdds) {
    CTQColor c(1.0f, 0.5f, 0.0f, 1.0f);
    // Half of 255 is 127.5, truncated to 127, or 0x7F. The packed order is alpha, red, green, blue
    // from the top byte down.
    EXPECT_EQ(c.GetHWColor(), 0xFFFF7F00u);
    EXPECT_EQ(static_cast<unsigned int>(c), 0xFFFF7F00u);
    // A red above 1 spills into alpha instead of being masked.
    CTQColor spill(2.0f, 0.0f, 0.0f, 0.0f);
    // 510 is 0x1FE, so the red byte holds 0xFE and the extra bit lands in alpha as 1.
    EXPECT_EQ(spill.GetHWColor(), 510u << 16);
    CTQColor negative(0.0f, 0.0f, -1.0f / 255.0f, 0.0f);
    // Blue becomes -1, which wraps to all ones when added as an unsigned value.
    EXPECT_EQ(negative.GetHWColor(), 0xFFFFFFFFu);
}

TEST(Color, UnpackingAndQuantisedAssignment) {
    CTQColor c(0x80FF0000u);
    EXPECT_EQ(c.r, 1.0f);
    EXPECT_EQ(c.g, 0.0f);
    EXPECT_EQ(c.b, 0.0f);
    EXPECT_EQ(c.a, 128.0f * (1.0f / 255.0f));

    CTQColor fine(0.3f, 0.3f, 0.3f, 0.3f);
    CTQColor copy;
    // Declaring first and assigning afterwards matters: assignment passes through the eight-bit
    // form, whereas an initializer would call the copy constructor.
    copy = fine;
    EXPECT_EQ(copy.r, 76.0f * (1.0f / 255.0f)); // 0.3 x 255 = 76.5 truncated
    EXPECT_NE(copy, fine);
}

TEST(Color, ArithmeticClampAndInterpolation) {
    CTQColor a(0.2f, 0.4f, 0.6f, 0.8f);
    CTQColor sum = a + a;
    // Sums may leave the 0 to 1 range until Clamp is called.
    EXPECT_FLOAT_EQ(sum.b, 1.2f);
    sum.Clamp();
    EXPECT_EQ(sum.b, 1.0f);
    CTQColor neg = CTQColor(0, 0, 0, 0) - a;
    neg.Clamp();
    EXPECT_EQ(neg.r, 0.0f);

    CTQColor white, black(0xFF000000u);
    // The factor is the weight of the colour the method is called on: 1 keeps white and 0 gives
    // the argument. Halfway, 127.5 truncates to 0x7F.
    EXPECT_EQ(white.GetInterpolated(black, 1.0f).GetHWColor(), 0xFFFFFFFFu);
    EXPECT_EQ(white.GetInterpolated(black, 0.0f).GetHWColor(), 0xFF000000u);
    EXPECT_EQ(white.GetInterpolated(black, 0.5f).GetHWColor(), 0xFF7F7F7Fu);
}

} // namespace
