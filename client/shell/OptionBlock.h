#pragma once

#include <cstdint>

// The client's options: 40 bytes, packed, little-endian, kept in "config.db".
#pragma pack(push, 1)
struct OptionBlock {
    int32_t nWidth = 1024;
    int32_t nHeight = 724;
    uint8_t bBkSound = 1;
    uint8_t bGBkSound = 1;
    uint8_t bGameSound = 1;
    uint8_t bAni = 1;
    uint8_t bOne = 1;
    uint8_t bTwo = 1;
    uint8_t bTwoUp = 1;
    uint8_t bNo = 1;
    int32_t nEscape = 0;
    int32_t nWage = 0;
    char16_t szPass[7] = {};
    uint8_t padding[2] = {};
};
#pragma pack(pop)

static_assert(sizeof(OptionBlock) == 40);

// The process-wide block.
OptionBlock& Options();
