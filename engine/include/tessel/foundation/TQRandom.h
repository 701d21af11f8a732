#pragma once

#include "tessel/Export.h"

// The engine's process-wide pseudo-random generator. One state, no locking: all
// users are on the engine's thread.
class TQ_API CTQRandom {
public:
    virtual ~CTQRandom();

    static unsigned int s_seed;

    static void Random_Seed(int seed);
    static int Random_Int(int min, int max);
    static float Random_Float(float min, float max);
    static int Random_Int();
};
