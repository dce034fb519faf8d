// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// View space of the 3D view: the 3x3 view matrix the user turns and scales,
// the oblique parallel projection to window pixels and the scaling of
// displacements into the third axis. Plain arithmetic, nothing cached.
#include <array>
#include <cstdint>

namespace kymata {

// Row-major; M[r][c] with r, c in 0..2 (row/column 1..3 of the usual notation).
using Mat3 = std::array<std::array<double, 3>, 3>;
// A point as a row vector (X, Y, Z).
using Vec3 = std::array<double, 3>;

// A projected point in client coordinates, each within -5000..5000.
struct ScreenPoint {
    std::int16_t x = 0;
    std::int16_t y = 0;
    friend bool operator==(const ScreenPoint&, const ScreenPoint&) = default;
};

inline constexpr int kCoordLimit = 5000;

// Rows (1,0,0), (0,0,1), (0,1,0): canvas x stays horizontal, the displacement
// becomes the vertical axis and canvas y the depth.
Mat3 InitialViewMatrix();
Mat3 IdentityMatrix();

// R = A * B. Takes copies, so the result may be assigned back to either input.
Mat3 MatMul(Mat3 a, Mat3 b);
// Row vector P * M.
Vec3 VecMul(const Mat3& m, Vec3 p);

// Post-multiplies M by rotations of alpha, beta, gamma degrees about the first,
// second and third axis, in that order; an angle of exactly 0 is skipped, so
// RotateView(M, 0, 0, 0) leaves M bit for bit as it was.
void RotateView(Mat3& m, double alpha, double beta, double gamma);
// Post-multiplies M by diag(s1, s2, s3); a factor of exactly 0 leaves its axis
// alone, a negative one mirrors it.
void ScaleView(Mat3& m, double s1, double s2, double s3);

// Saturates at +-5000, otherwise rounds to nearest, ties to even. Not-a-number
// (a view scaled into overflow) becomes 0 rather than an undefined conversion.
std::int16_t ClampCoord(double value);

// R = (X, Y, Z) * M; sx = R1 + R3/4 + xc, sy = yc - (R2 + R3/4), both clamped.
ScreenPoint ProjectPoint(const Mat3& m, double x, double y, double z, int xc, int yc);

// What ZScale reads besides the displacement.
struct ZScaleInputs {
    bool autoZoom = false;
    double zZoom = 100.0; // the document's 3D-View Z-Zoom, read every frame
    double maxLeft = 0.0; // the simulation's running output maxima
    double maxRight = 0.0;
};

// Third view coordinate of displacement d: d * zZoom without Auto Z-Zoom; with
// it, 100 * d over the larger output maximum, or 1.0 while both maxima are 0.
// The zoom factor shown in the data panel is ZScale(in, 1.0).
double ZScale(const ZScaleInputs& in, double d);

} // namespace kymata
