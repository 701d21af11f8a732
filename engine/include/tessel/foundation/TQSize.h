/*
 * Holds a width and height as floats, with arithmetic, assignment from SIZE and implicit
 * conversion to it; SIZE has integer members, so fractions are lost.
 */
#pragma once

#include "platform/WinTypes.h"
#include "tessel/Export.h"

class TQ_API CTQSize {
public:
    float width;
    float height;

    CTQSize();
    CTQSize(const CTQSize& other);
    CTQSize(float width, float height);
    /* Being virtual, it makes the object larger than its two floats. */
    virtual ~CTQSize();

    CTQSize operator+(const CTQSize& s) const;
    CTQSize operator-(const CTQSize& s) const;
    CTQSize& operator+=(const CTQSize& s);
    CTQSize& operator-=(const CTQSize& s);
    bool operator==(const CTQSize& s) const;
    bool operator!=(const CTQSize& s) const;
    CTQSize& operator=(const CTQSize& s);
    CTQSize& operator=(const SIZE& s);
    operator SIZE() const;
};
