/*
 * Keeps a rectangle as two float corners and a flag, and builds it from edges, from positions and
 * sizes, or from a RECT. No width or height is stored, so a size has to come from the edge
 * differences. The fields are public, so code can change them without going through the methods.
 */
#pragma once

#include "platform/WinTypes.h"
#include "tessel/Export.h"
#include "tessel/foundation/TQSize.h"
#include "tessel/foundation/TQVector.h"

// Result of CTQRect::HitRect.
enum emHitRect {
    HITRECT_NONE = 0,    // apart
    HITRECT_INSIDE = 1,  // this rectangle lies inside the other
    HITRECT_CONTAIN = 2, // this rectangle contains the other
    HITRECT_OVERLAP = 3, // they overlap
};

// An axis-aligned rectangle: left/top (x1, y1) and right/bottom (x2, y2).
// `clean` means the rectangle holds no area yet (see Encapsulate).
class TQ_API CTQRect {
public:
    float x1;
    float y1;
    float x2;
    float y2;
    // Separate from the coordinates: writing x1 to y2 directly leaves this flag as it was.
    bool clean;

    CTQRect();
    CTQRect(const CTQRect& other);
    // The last two arguments are the right and bottom edges, not a size: (10, 20, 110, 70) is 100
    // wide and 50 high.
    CTQRect(float x1, float y1, float x2, float y2);
    CTQRect(float x, float y, const CTQSize& size);
    CTQRect(const CTQVector& position, const CTQSize& size);
    // The second argument's type picks the overload: a CTQVector is a corner, a CTQSize an extent.
    CTQRect(const CTQVector& topLeft, const CTQVector& bottomRight);

    void Set(float x1, float y1, float x2, float y2);
    void Set(float x, float y, const CTQSize& size);
    void Set(const CTQVector& topLeft, const CTQVector& bottomRight);
    void SetRadius(float x, float y, float r);
    void SetSize(float w, float h);
    void SetSize(const CTQSize* size);
    void Empty();
    void Clear();
    bool IsEmpty() const;
    bool IsClean() const;

    float GetWidth() const;
    float GetHeight() const;
    CTQSize GetSize() const;
    float GetExtent() const;
    CTQVector GetLeftUp() const;
    CTQVector GetLeftDown() const;
    CTQVector GetRightDwon() const;
    CTQVector GetRightUp() const;
    CTQVector GetCenter() const;

    void Encapsulate(float x, float y);
    void SetZoom(float d);
    bool HitPoint(float x, float y) const;
    bool HitPoint(const CTQVector* point) const;
    emHitRect HitRect(const CTQRect* other) const;
    void MoveTo(float x, float y);
    void Move(float dx, float dy);
    void ResizeWidth(float w, bool keepLeft);
    void ResizeHeight(float h, bool keepTop);
    void InflateRect(float l, float t, float r, float b);
    void DeflateRect(float l, float t, float r, float b);

    CTQRect& operator=(const CTQRect& other);
    CTQRect& operator=(const RECT& rect);
    // Implicit, and RECT has integer members, so fractions do not survive a round trip.
    operator RECT() const;
    bool operator==(const CTQRect& other) const;
    bool operator!=(const CTQRect& other) const;
};
