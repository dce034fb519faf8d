// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/view3d/view_math.h"

#include <cmath>
#include <numbers>

namespace kymata {

// Takes model points to window pixels. The view matrix is built up by multiplying rotations and
// scales onto its right side, and points stand on its left as row vectors, so a factor added later
// acts later, on axes already in view space. The projection then adds a quarter of the depth to
// both screen directions and clamps the result.
Mat3 InitialViewMatrix() {
    return Mat3{{{1, 0, 0}, {0, 0, 1}, {0, 1, 0}}};
}

Mat3 IdentityMatrix() {
    return Mat3{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
}

Mat3 MatMul(Mat3 a, Mat3 b) {
    Mat3 r{};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            r[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
        }
    }
    return r;
}

Vec3 VecMul(const Mat3& m, Vec3 p) {
    Vec3 r{};
    for (int j = 0; j < 3; ++j)
        r[j] = p[0] * m[0][j] + p[1] * m[1][j] + p[2] * m[2][j];
    return r;
}

void RotateView(Mat3& m, double alpha, double beta, double gamma) {
    constexpr double kRad = std::numbers::pi / 180.0;
    if (alpha != 0.0) {
        const double c = std::cos(alpha * kRad), s = std::sin(alpha * kRad);
        m = MatMul(m, Mat3{{{1, 0, 0}, {0, c, s}, {0, -s, c}}});
    }
    if (beta != 0.0) {
        const double c = std::cos(beta * kRad), s = std::sin(beta * kRad);
        m = MatMul(m, Mat3{{{c, 0, s}, {0, 1, 0}, {-s, 0, c}}});
    }
    if (gamma != 0.0) {
        const double c = std::cos(gamma * kRad), s = std::sin(gamma * kRad);
        m = MatMul(m, Mat3{{{c, s, 0}, {-s, c, 0}, {0, 0, 1}}});
    }
}

void ScaleView(Mat3& m, double s1, double s2, double s3) {
    Mat3 t = IdentityMatrix();
    if (s1 != 0.0) t[0][0] = s1;
    if (s2 != 0.0) t[1][1] = s2;
    if (s3 != 0.0) t[2][2] = s3;
    m = MatMul(m, t);
}

std::int16_t ClampCoord(double value) {
    // Both limits are tested before the cast because converting an out-of-range double to int16 is
    // undefined; not-a-number fails both comparisons and so reaches the isnan test.
    if (value > kCoordLimit) return kCoordLimit;
    if (value < -kCoordLimit) return -kCoordLimit;
    if (std::isnan(value)) return 0;
    return static_cast<std::int16_t>(std::nearbyint(value));
}

ScreenPoint ProjectPoint(const Mat3& m, double x, double y, double z, int xc, int yc) {
    const Vec3 r = VecMul(m, {x, y, z});
    // With the initial matrix and centre (400, 300), point (10, 20, 8) gives r = (10, 8, 20) and
    // lands on (415, 287).
    return {ClampCoord(r[0] + r[2] / 4 + xc), ClampCoord(yc - (r[1] + r[2] / 4))};
}

double ZScale(const ZScaleInputs& in, double d) {
    if (!in.autoZoom) return d * in.zZoom;
    if (in.maxLeft == 0.0 && in.maxRight == 0.0) return 1.0;
    // With maxima 50 and 20, d = 25 gives 100 * 25 / 50 = 50.
    if (in.maxLeft >= in.maxRight) return 100.0 * d / in.maxLeft;
    return 100.0 * d / in.maxRight;
}

} // namespace kymata
