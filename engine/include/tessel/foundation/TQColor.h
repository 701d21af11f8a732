#pragma once

#include "tessel/Export.h"

// A colour of four floats, nominally 0..1, that also travels packed as 0xAARRGGBB.
class TQ_API CTQColor {
public:
    float r;
    float g;
    float b;
    float a;

    CTQColor();
    CTQColor(float r, float g, float b, float a);
    CTQColor(unsigned int packed);
    CTQColor(const CTQColor& other) = default;

    // Assignment goes through the packed form, so the copy is quantised to 1/255.
    CTQColor& operator=(const CTQColor& other);
    CTQColor& operator=(unsigned int packed);

    CTQColor operator+(const CTQColor& c) const;
    CTQColor operator-(const CTQColor& c) const;
    CTQColor operator*(const CTQColor& c) const;
    CTQColor& operator+=(const CTQColor& c);
    CTQColor& operator-=(const CTQColor& c);
    bool operator==(const CTQColor& c) const;
    bool operator!=(const CTQColor& c) const;
    CTQColor operator/(float scalar) const;
    CTQColor operator*(float scalar) const;
    CTQColor& operator*=(float scalar);

    int GetRed() const;
    int GetGreen() const;
    int GetBlue() const;
    int GetAlpha() const;

    unsigned int GetHWColor() const;
    void SetHWColor(unsigned int packed);
    operator unsigned int() const;

    void Clamp();
    CTQColor GetInterpolated(const CTQColor& other, float t) const;
};
