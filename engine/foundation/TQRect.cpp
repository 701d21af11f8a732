/*
 * Represents a rectangle by its left, top, right and bottom edges, with resizing, moving and hit
 * tests on them. The clean flag marks a rectangle that holds no points yet: the default
 * constructor and Empty set it, while Set, SetSize and the first Encapsulate clear it. Moving,
 * zooming, inflating and resizing one dimension leave the flag alone, so a clean rectangle still
 * starts afresh at the next Encapsulate. Edges are not put in order, and a width or height can
 * come out negative.
 */
#include <cmath>

#include "tessel/foundation/TQRect.h"

#include "FloatTrunc.h"

CTQRect::CTQRect() : x1(0.0f), y1(0.0f), x2(0.0f), y2(0.0f), clean(true) {}
// The copy is marked not clean even if the source is clean, whereas operator= carries the flag
// over.
CTQRect::CTQRect(const CTQRect& o) : x1(o.x1), y1(o.y1), x2(o.x2), y2(o.y2), clean(false) {}
CTQRect::CTQRect(float x1_, float y1_, float x2_, float y2_) : x1(x1_), y1(y1_), x2(x2_), y2(y2_), clean(false) {}
CTQRect::CTQRect(float x, float y, const CTQSize& size)
    : x1(x), y1(y), x2(x + size.width), y2(y + size.height), clean(false) {}
CTQRect::CTQRect(const CTQVector& p, const CTQSize& size)
    : x1(p.x), y1(p.y), x2(p.x + size.width), y2(p.y + size.height), clean(false) {}
CTQRect::CTQRect(const CTQVector& tl, const CTQVector& br) : x1(tl.x), y1(tl.y), x2(br.x), y2(br.y), clean(false) {}

void CTQRect::Set(float x1_, float y1_, float x2_, float y2_) {
    x1 = x1_;
    y1 = y1_;
    x2 = x2_;
    y2 = y2_;
    clean = false;
}

void CTQRect::Set(float x, float y, const CTQSize& size) { Set(x, y, x + size.width, y + size.height); }
void CTQRect::Set(const CTQVector& tl, const CTQVector& br) { Set(tl.x, tl.y, br.x, br.y); }
void CTQRect::SetRadius(float x, float y, float r) { Set(x - r, y - r, x + r, y + r); }

void CTQRect::SetSize(float w, float h) {
    x2 = x1 + w;
    y2 = y1 + h;
    clean = false;
}

void CTQRect::SetSize(const CTQSize* size) { SetSize(size->width, size->height); }

void CTQRect::Empty() {
    x1 = y1 = x2 = y2 = 0.0f;
    clean = true;
}

void CTQRect::Clear() { Empty(); }
// Tests for four zero edges, not for zero area: a rectangle of 5, 5, 5, 5 is not empty.
bool CTQRect::IsEmpty() const { return x1 == 0.0f && y1 == 0.0f && x2 == 0.0f && y2 == 0.0f; }
bool CTQRect::IsClean() const { return clean; }

float CTQRect::GetWidth() const { return x2 - x1; }
float CTQRect::GetHeight() const { return y2 - y1; }
CTQSize CTQRect::GetSize() const { return CTQSize(GetWidth(), GetHeight()); }
float CTQRect::GetExtent() const { return GetWidth() < GetHeight() ? GetWidth() : GetHeight(); }
CTQVector CTQRect::GetLeftUp() const { return CTQVector(x1, y1); }
CTQVector CTQRect::GetLeftDown() const { return CTQVector(x1, y2); }
CTQVector CTQRect::GetRightDwon() const { return CTQVector(x2, y2); }
CTQVector CTQRect::GetRightUp() const { return CTQVector(x2, y1); }
CTQVector CTQRect::GetCenter() const { return CTQVector(x1 + (x2 - x1) * 0.5f, y1 + (y2 - y1) * 0.5f); }

void CTQRect::Encapsulate(float x, float y) {
    // The first point replaces the zero edges, which would otherwise count as a point at the
    // origin. From clean, (3, 4) and then (1, 9) give x 1 to 3 and y 4 to 9.
    if (clean) {
        x1 = x2 = x;
        y1 = y2 = y;
        clean = false;
        return;
    }
    if (x < x1)
        x1 = x;
    if (x > x2)
        x2 = x;
    if (y < y1)
        y1 = y;
    if (y > y2)
        y2 = y;
}

void CTQRect::SetZoom(float d) {
    x1 -= d;
    y1 -= d;
    x2 += d;
    y2 += d;
}

// Left and top edges are inside, right and bottom outside, so a point on the border shared by two
// adjoining rectangles hits just one.
bool CTQRect::HitPoint(float x, float y) const { return x >= x1 && x < x2 && y >= y1 && y < y2; }
bool CTQRect::HitPoint(const CTQVector* p) const { return HitPoint(p->x, p->y); }

emHitRect CTQRect::HitRect(const CTQRect* o) const {
    // A shared left or top edge still counts as contained, a shared right or bottom edge does not;
    // two equal rectangles with some area therefore report HITRECT_OVERLAP.
    if (x1 <= o->x1 && x2 > o->x2 && y1 <= o->y1 && y2 > o->y2)
        return HITRECT_CONTAIN;
    if (x1 >= o->x1 && x2 < o->x2 && y1 >= o->y1 && y2 < o->y2)
        return HITRECT_INSIDE;
    // Compares the sum of the widths with twice the distance between the centres. 0 to 10 and 10
    // to 20 give 20 > 20, so touching is no overlap; 0 to 10 and 9 to 20 give 21 > 19.
    bool overlapX = (x2 - x1) + (o->x2 - o->x1) > std::fabs(x1 + x2 - o->x1 - o->x2);
    bool overlapY = (y2 - y1) + (o->y2 - o->y1) > std::fabs(y1 + y2 - o->y1 - o->y2);
    if (overlapX && overlapY)
        return HITRECT_OVERLAP;
    return HITRECT_NONE;
}

void CTQRect::MoveTo(float x, float y) {
    float w = x2 - x1;
    float h = y2 - y1;
    x1 = x;
    y1 = y;
    x2 = x + w;
    y2 = y + h;
}

void CTQRect::Move(float dx, float dy) {
    x1 += dx;
    y1 += dy;
    x2 += dx;
    y2 += dy;
}

// With keepLeft false the right edge stays: 0 to 10 resized to 4 becomes 6 to 10.
void CTQRect::ResizeWidth(float w, bool keepLeft) {
    if (keepLeft)
        x2 = x1 + w;
    else
        x1 = x2 - w;
}

void CTQRect::ResizeHeight(float h, bool keepTop) {
    if (keepTop)
        y2 = y1 + h;
    else
        y1 = y2 - h;
}

void CTQRect::InflateRect(float l, float t, float r, float b) {
    x1 -= l;
    y1 -= t;
    x2 += r;
    y2 += b;
}

// Margins are not checked against the size: 0 to 10 with 6 off both sides becomes 6 to 4, a width
// of -2.
void CTQRect::DeflateRect(float l, float t, float r, float b) {
    x1 += l;
    y1 += t;
    x2 -= r;
    y2 -= b;
}

CTQRect& CTQRect::operator=(const CTQRect& o) {
    if (this != &o) {
        x1 = o.x1;
        y1 = o.y1;
        x2 = o.x2;
        y2 = o.y2;
        clean = o.clean;
    }
    return *this;
}

CTQRect& CTQRect::operator=(const RECT& r) {
    Set(static_cast<float>(r.left), static_cast<float>(r.top), static_cast<float>(r.right),
        static_cast<float>(r.bottom));
    return *this;
}

CTQRect::operator RECT() const {
    using tessel::TruncToInt;
    return RECT{TruncToInt(x1), TruncToInt(y1), TruncToInt(x2), TruncToInt(y2)};
}

bool CTQRect::operator==(const CTQRect& o) const { return x1 == o.x1 && y1 == o.y1 && x2 == o.x2 && y2 == o.y2; }
bool CTQRect::operator!=(const CTQRect& o) const { return !(*this == o); }
