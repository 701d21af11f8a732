/*
 * Holds an x, y pair with arithmetic, length, angle and rotation, and exchanges values with the
 * integer POINT, which cannot keep fractions. There are no virtual methods, so an object is just
 * its two floats.
 */
#pragma once

#include "platform/WinTypes.h"
#include "tessel/Export.h"

// A 2D vector of 32-bit floats.
class TQ_API CTQVector {
public:
    float x;
    float y;

    CTQVector();
    CTQVector(float x, float y);

    CTQVector operator-() const;
    CTQVector operator-(const CTQVector& v) const;
    CTQVector operator+(const CTQVector& v) const;
    CTQVector& operator-=(const CTQVector& v);
    CTQVector& operator+=(const CTQVector& v);
    bool operator==(const CTQVector& v) const;
    bool operator!=(const CTQVector& v) const;
    CTQVector operator/(float scalar) const;
    CTQVector operator*(float scalar) const;
    CTQVector& operator*=(float scalar);
    CTQVector& operator=(const POINT& point);
    operator POINT() const;

    float Dot(const CTQVector* v) const;
    float Length() const;
    float Length(const CTQVector* v) const;
    // Not const, like Clamp and Rotate: work on a copy when the original must be kept.
    CTQVector* Normalize();
    void Clear();
    // Angle() without an argument passes null.
    float Angle(const CTQVector* v = nullptr) const;
    void Clamp(float max);
    CTQVector* Rotate(float a);
    CTQVector* Rotate(float a, const CTQVector* centre);
};

// The engine's fast reciprocal square root: one Newton step with 0.4999.
TQ_API float TQInvSqrt(float x);
