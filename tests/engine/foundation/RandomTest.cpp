#include <gtest/gtest.h>

#include <climits>

#include "tessel/foundation/TQRandom.h"

namespace {

// Sequences computed outside this code base from the generator's rules.
TEST(Random, IntegerSequenceFromTheInitialSeed) {
    CTQRandom::s_seed = 252645135u; // the initial state
    const int expected[] = {90, 83, 44, 18, 27};
    for (int e : expected)
        EXPECT_EQ(CTQRandom::Random_Int(0, 99), e);
    EXPECT_EQ(CTQRandom::s_seed, 0xBE56AD3Au);

    CTQRandom::Random_Seed(12345);
    const int signedExpected[] = {-9, 3, 9, -3, 9};
    for (int e : signedExpected)
        EXPECT_EQ(CTQRandom::Random_Int(-10, 10), e);
}

TEST(Random, FloatSequenceAndEnds) {
    CTQRandom::Random_Seed(777);
    EXPECT_FLOAT_EQ(CTQRandom::Random_Float(0, 1), 0.03929198160767555f);
    EXPECT_FLOAT_EQ(CTQRandom::Random_Float(0, 1), 0.051743343472480774f);
    EXPECT_FLOAT_EQ(CTQRandom::Random_Float(0, 1), 0.6231021881103516f);
    EXPECT_EQ(CTQRandom::s_seed, 2676200802u);
    for (int i = 0; i < 1000; ++i) {
        float f = CTQRandom::Random_Float(2.0f, 3.0f);
        EXPECT_GE(f, 2.0f);
        EXPECT_LE(f, 3.0f);
    }
}

TEST(Random, ParkMillerVariantMayGoNegative) {
    CTQRandom::s_seed = 252645135u;
    EXPECT_EQ(CTQRandom::Random_Int(), 632802407);
    EXPECT_EQ(CTQRandom::Random_Int(), 1669591634);
    EXPECT_EQ(CTQRandom::Random_Int(), 1237959964);
    EXPECT_EQ(CTQRandom::Random_Int(), 1548764745);
}

TEST(Random, EdgeRanges) {
    CTQRandom::Random_Seed(99);
    unsigned before = CTQRandom::s_seed;
    EXPECT_EQ(CTQRandom::Random_Int(5, 5), 5);
    EXPECT_NE(CTQRandom::s_seed, before);
    EXPECT_EQ(CTQRandom::Random_Int(5, 5), 5);
    // The full int range wraps to a range of 0; it must not divide by zero.
    CTQRandom::Random_Int(INT_MIN, INT_MAX);
    CTQRandom::Random_Seed(0); // seeds from the clock
    SUCCEED();
}

} // namespace
