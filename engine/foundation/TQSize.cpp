/*
 * Holds a width and height as floats with component-wise arithmetic, and converts to and from the
 * integer SIZE.
 */
#include "tessel/foundation/TQSize.h"

#include "FloatTrunc.h"

CTQSize::CTQSize() : width(0.0f), height(0.0f) {}
CTQSize::CTQSize(const CTQSize& other) : width(other.width), height(other.height) {}
CTQSize::CTQSize(float w, float h) : width(w), height(h) {}
CTQSize::~CTQSize() = default;

CTQSize CTQSize::operator+(const CTQSize& s) const { return CTQSize(width + s.width, height + s.height); }
// There is no floor at zero: 2 minus 5 gives -3.
CTQSize CTQSize::operator-(const CTQSize& s) const { return CTQSize(width - s.width, height - s.height); }

CTQSize& CTQSize::operator+=(const CTQSize& s) {
    width += s.width;
    height += s.height;
    return *this;
}

CTQSize& CTQSize::operator-=(const CTQSize& s) {
    width -= s.width;
    height -= s.height;
    return *this;
}

// The comparison is exact, so sizes reached by different arithmetic may differ in the last bit and
// be unequal.
bool CTQSize::operator==(const CTQSize& s) const { return width == s.width && height == s.height; }
bool CTQSize::operator!=(const CTQSize& s) const { return !(*this == s); }

CTQSize& CTQSize::operator=(const CTQSize& s) {
    width = s.width;
    height = s.height;
    return *this;
}

CTQSize& CTQSize::operator=(const SIZE& s) {
    width = static_cast<float>(s.cx);
    height = static_cast<float>(s.cy);
    return *this;
}

// Fractions are lost here, so a size turned into SIZE and back may not equal the original.
CTQSize::operator SIZE() const { return SIZE{tessel::TruncToInt(width), tessel::TruncToInt(height)}; }
