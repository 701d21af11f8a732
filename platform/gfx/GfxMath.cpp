/*
 * Builds 4x4 float transforms and applies them to points. Matrices are stored row by row and
 * points are treated as row vectors, so translation sits in m[12] to m[14] and in a * b the left
 * matrix acts first.
 */
#include <cmath>
#include <cstring>

#include "platform/Gfx.h"

namespace platform::gfx {

Matrix Matrix::Identity() {
    Matrix r{};
    r.m[0] = r.m[5] = r.m[10] = r.m[15] = 1.0f;
    return r;
}

Matrix Matrix::Translation(float x, float y, float z) {
    Matrix r = Identity();
    r.m[12] = x;
    r.m[13] = y;
    r.m[14] = z;
    return r;
}

Matrix Matrix::Scaling(float x, float y, float z) {
    Matrix r{};
    r.m[0] = x;
    r.m[5] = y;
    r.m[10] = z;
    r.m[15] = 1.0f;
    return r;
}

// A positive angle turns +x towards +y: at pi/2, (1, 0) lands on about (0, 1).
Matrix Matrix::RotationZ(float radians) {
    Matrix r = Identity();
    float c = std::cos(radians), s = std::sin(radians);
    r.m[0] = c;
    r.m[1] = s;
    r.m[4] = -s;
    r.m[5] = c;
    return r;
}

// Maps x and y to -1..1 and z to 0..1; with l = 0 and r = 800, x = 800 gives 2 - 1 = 1. Each pair
// of bounds must differ, since their differences are divisors.
Matrix Matrix::OrthoOffCenterLH(float l, float r, float b, float t, float zn, float zf) {
    Matrix o{};
    o.m[0] = 2.0f / (r - l);
    o.m[5] = 2.0f / (t - b);
    o.m[10] = 1.0f / (zf - zn);
    o.m[12] = (l + r) / (l - r);
    o.m[13] = (t + b) / (b - t);
    o.m[14] = zn / (zn - zf);
    o.m[15] = 1.0f;
    return o;
}

Matrix Matrix::operator*(const Matrix& other) const {
    Matrix r{};
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += m[row * 4 + k] * other.m[k * 4 + col];
            r.m[row * 4 + col] = sum;
        }
    return r;
}

bool Matrix::operator==(const Matrix& other) const {
    // Compares bits without tolerance, so 0.0f and -0.0f differ.
    return std::memcmp(m, other.m, sizeof m) == 0;
}

void Matrix::TransformPoint(float& x, float& y, float& z) const {
    float ox = x * m[0] + y * m[4] + z * m[8] + m[12];
    float oy = x * m[1] + y * m[5] + z * m[9] + m[13];
    float oz = x * m[2] + y * m[6] + z * m[10] + m[14];
    float ow = x * m[3] + y * m[7] + z * m[11] + m[15];
    // Affine matrices give w = 1 and skip the divide; w = 0 leaves the result undivided.
    if (ow != 0.0f && ow != 1.0f) {
        ox /= ow;
        oy /= ow;
        oz /= ow;
    }
    // Written last because every sum above needs the original inputs.
    x = ox;
    y = oy;
    z = oz;
}

} // namespace platform::gfx
