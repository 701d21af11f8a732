/*
 * Provides a 2D float vector with arithmetic, length, angle and rotation, plus the fast reciprocal
 * square root that Normalize is built on. Normalize, Rotate and Clamp change the vector in place.
 * Angles are in radians, and a normalised length is close to 1 rather than exact.
 */
#include <cmath>
#include <cstdint>
#include <cstring>

#include "tessel/foundation/TQVector.h"

#include "FloatTrunc.h"

float TQInvSqrt(float x) {
    int32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    // The shifted bits give a rough estimate, which one Newton step refines: for x = 1 the
    // estimate is about 0.966 and the result about 0.998. x must not be negative. Zero gives a
    // large finite number, so normalising a zero vector leaves it zero.
    bits = 0x5F3759DF - (bits >> 1);
    float y;
    std::memcpy(&y, &bits, sizeof y);
    return y * (1.5f - 0.4999f * x * y * y);
}

CTQVector::CTQVector() : x(0.0f), y(0.0f) {}
CTQVector::CTQVector(float x_, float y_) : x(x_), y(y_) {}

CTQVector CTQVector::operator-() const { return CTQVector(-x, -y); }
CTQVector CTQVector::operator-(const CTQVector& v) const { return CTQVector(x - v.x, y - v.y); }
CTQVector CTQVector::operator+(const CTQVector& v) const { return CTQVector(x + v.x, y + v.y); }

CTQVector& CTQVector::operator-=(const CTQVector& v) {
    x -= v.x;
    y -= v.y;
    return *this;
}

CTQVector& CTQVector::operator+=(const CTQVector& v) {
    x += v.x;
    y += v.y;
    return *this;
}

bool CTQVector::operator==(const CTQVector& v) const { return x == v.x && y == v.y; }
bool CTQVector::operator!=(const CTQVector& v) const { return !(*this == v); }

CTQVector CTQVector::operator/(float scalar) const {
    float inv = 1.0f / scalar;
    return CTQVector(x * inv, y * inv);
}

CTQVector CTQVector::operator*(float scalar) const { return CTQVector(x * scalar, y * scalar); }

CTQVector& CTQVector::operator*=(float scalar) {
    x *= scalar;
    y *= scalar;
    return *this;
}

CTQVector& CTQVector::operator=(const POINT& point) {
    x = static_cast<float>(point.x);
    y = static_cast<float>(point.y);
    return *this;
}

CTQVector::operator POINT() const { return POINT{tessel::TruncToInt(x), tessel::TruncToInt(y)}; }

float CTQVector::Dot(const CTQVector* v) const { return x * v->x + y * v->y; }
float CTQVector::Length() const { return std::sqrt(Dot(this)); }
float CTQVector::Length(const CTQVector* v) const { return std::sqrt(Dot(v)); }

CTQVector* CTQVector::Normalize() {
    float rc = TQInvSqrt(Dot(this));
    x *= rc;
    y *= rc;
    return this;
}

void CTQVector::Clear() {
    x = 0.0f;
    y = 0.0f;
}

// Null asks for this vector's own signed direction from the x axis. Otherwise the result is the
// unsigned angle between the two, worked out on copies; a zero vector yields acos(0), a quarter
// turn.
float CTQVector::Angle(const CTQVector* v) const {
    if (v == nullptr)
        return std::atan2(y, x);
    CTQVector s = *this;
    CTQVector t = *v;
    s.Normalize();
    t.Normalize();
    return std::acos(s.Dot(&t));
}

void CTQVector::Clamp(float max) {
    // Shorter vectors are left alone. (3, 4) has length 5, and clamped to 2.5 it becomes about
    // (1.5, 2).
    if (Length() > max) {
        Normalize();
        x *= max;
        y *= max;
    }
}

CTQVector* CTQVector::Rotate(float a) {
    float c = std::cos(a);
    float s = std::sin(a);
    // Both results are computed before x is overwritten, since ny needs the old x.
    float nx = c * x - s * y;
    float ny = c * y + s * x;
    x = nx;
    y = ny;
    return this;
}

// centre is read again after the rotation to shift back, so it must not be this vector itself.
CTQVector* CTQVector::Rotate(float a, const CTQVector* centre) {
    x -= centre->x;
    y -= centre->y;
    Rotate(a);
    x += centre->x;
    y += centre->y;
    return this;
}
