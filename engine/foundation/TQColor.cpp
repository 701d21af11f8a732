/*
 * Holds a colour as four floats, nominally 0 to 1, and converts it to and from a packed 32-bit
 * value with alpha in the top byte, then red, green and blue. Arithmetic works on the floats
 * without limiting them, and Clamp brings the results back into range before packing. Assignment
 * from another colour and interpolation both go through the packed form, so they keep only 8-bit
 * steps.
 */
#include <cstdint>
#include <initializer_list>

#include "tessel/foundation/TQColor.h"

#include "FloatTrunc.h"

namespace {

constexpr float kInv255 = 1.0f / 255.0f;

// The four truncated bytes packed by addition, so out-of-range parts spill over.
uint32_t Pack(int32_t a, int32_t r, int32_t g, int32_t b) {
    return (static_cast<uint32_t>(a) << 24) + (static_cast<uint32_t>(r) << 16) + (static_cast<uint32_t>(g) << 8) +
           static_cast<uint32_t>(b);
}

} // namespace

CTQColor::CTQColor() : r(1.0f), g(1.0f), b(1.0f), a(1.0f) {}
CTQColor::CTQColor(float r_, float g_, float b_, float a_) : r(r_), g(g_), b(b_), a(a_) {}
CTQColor::CTQColor(unsigned int packed) : r(0.0f), g(0.0f), b(0.0f), a(0.0f) { SetHWColor(packed); }

// Copies by way of the packed value: a component of 0.5 becomes 127 and is stored as 127/255,
// about 0.498, so the two colours can then compare unequal.
CTQColor& CTQColor::operator=(const CTQColor& other) {
    SetHWColor(other.GetHWColor());
    return *this;
}

CTQColor& CTQColor::operator=(unsigned int packed) {
    SetHWColor(packed);
    return *this;
}

CTQColor CTQColor::operator+(const CTQColor& c) const { return CTQColor(r + c.r, g + c.g, b + c.b, a + c.a); }
CTQColor CTQColor::operator-(const CTQColor& c) const { return CTQColor(r - c.r, g - c.g, b - c.b, a - c.a); }
CTQColor CTQColor::operator*(const CTQColor& c) const { return CTQColor(r * c.r, g * c.g, b * c.b, a * c.a); }

CTQColor& CTQColor::operator+=(const CTQColor& c) {
    r += c.r;
    g += c.g;
    b += c.b;
    a += c.a;
    return *this;
}

CTQColor& CTQColor::operator-=(const CTQColor& c) {
    r -= c.r;
    g -= c.g;
    b -= c.b;
    a -= c.a;
    return *this;
}

bool CTQColor::operator==(const CTQColor& c) const { return r == c.r && g == c.g && b == c.b && a == c.a; }
bool CTQColor::operator!=(const CTQColor& c) const { return !(*this == c); }

// One reciprocal serves all four parts; a zero scalar makes it infinite, and a part that is 0 then
// becomes NaN.
CTQColor CTQColor::operator/(float scalar) const {
    float inv = 1.0f / scalar;
    return CTQColor(r * inv, g * inv, b * inv, a * inv);
}

CTQColor CTQColor::operator*(float scalar) const { return CTQColor(r * scalar, g * scalar, b * scalar, a * scalar); }

CTQColor& CTQColor::operator*=(float scalar) {
    r *= scalar;
    g *= scalar;
    b *= scalar;
    a *= scalar;
    return *this;
}

int CTQColor::GetRed() const { return tessel::TruncToInt(r * 255.0f); }
int CTQColor::GetGreen() const { return tessel::TruncToInt(g * 255.0f); }
int CTQColor::GetBlue() const { return tessel::TruncToInt(b * 255.0f); }
int CTQColor::GetAlpha() const { return tessel::TruncToInt(a * 255.0f); }

unsigned int CTQColor::GetHWColor() const { return Pack(GetAlpha(), GetRed(), GetGreen(), GetBlue()); }

void CTQColor::SetHWColor(unsigned int c) {
    // For example, 0x80FF4000 gives alpha 128/255, red 255/255, green 64/255 and blue 0.
    a = static_cast<float>(c >> 24) * kInv255;
    r = static_cast<float>((c >> 16) & 255) * kInv255;
    g = static_cast<float>((c >> 8) & 255) * kInv255;
    b = static_cast<float>(c & 255) * kInv255;
}

CTQColor::operator unsigned int() const { return GetHWColor(); }

// A NaN part fails both tests and stays NaN.
void CTQColor::Clamp() {
    for (float* c : {&r, &g, &b, &a}) {
        if (*c < 0.0f)
            *c = 0.0f;
        else if (*c > 1.0f)
            *c = 1.0f;
    }
}

// t is the weight of this colour: 1 gives this one, 0 gives other. The mix runs on the 0 to 255
// integers, so going from 0 to 255 at t = 0.25 makes 63.75, cut to 63.
CTQColor CTQColor::GetInterpolated(const CTQColor& other, float t) const {
    auto mix = [t](int from, int to) {
        return tessel::TruncToInt((1.0f - t) * static_cast<float>(from) + t * static_cast<float>(to));
    };
    CTQColor result;
    result.SetHWColor(Pack(mix(other.GetAlpha(), GetAlpha()), mix(other.GetRed(), GetRed()),
                           mix(other.GetGreen(), GetGreen()), mix(other.GetBlue(), GetBlue())));
    return result;
}
