#include "tessel/foundation/TQRandom.h"

#include "platform/Os.h"

unsigned int CTQRandom::s_seed = 252645135u;

CTQRandom::~CTQRandom() = default;

void CTQRandom::Random_Seed(int seed) {
    s_seed = seed != 0 ? static_cast<unsigned int>(seed) : platform::TickCount();
}

int CTQRandom::Random_Int(int min, int max) {
    s_seed = s_seed * 214013u + 2531011u;
    unsigned int range = static_cast<unsigned int>(max) - static_cast<unsigned int>(min) + 1u;
    unsigned int mixed = s_seed ^ (s_seed >> 15);
    // A range of 2^32 (min = INT_MIN, max = INT_MAX) wraps to 0; every value is
    // then a valid result and no remainder is taken.
    unsigned int offset = range != 0 ? mixed % range : mixed;
    return static_cast<int>(static_cast<unsigned int>(min) + offset);
}

float CTQRandom::Random_Float(float min, float max) {
    s_seed = s_seed * 214013u + 2531011u;
    return min + (max - min) * static_cast<float>(s_seed >> 16) * 1.5259022e-05f;
}

int CTQRandom::Random_Int() {
    unsigned int q = s_seed / 52774u;
    unsigned int m = s_seed % 52774u;
    s_seed = m * 40692u - q * 3791u;
    return static_cast<int>(s_seed);
}
