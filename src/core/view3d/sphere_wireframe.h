// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The projected points of the wireframe sphere the 3D view draws for a mass:
// meridians from pole to pole, joined by parallels.
#include "core/view3d/view_math.h"

#include <vector>

namespace kymata {

class SphereWireframe {
public:
    // Projects the sphere of the given radius around view point (x, y, z).
    // N = subdivision rounded to nearest (ties to even); meridians j = 0..2N at
    // longitude j*pi/N (the last one closes onto the first), each of N+1 points
    // from latitude -pi/2 to +pi/2 with the poles on the second view axis.
    // N < 1 yields no meridians. Reuses its storage, so one object can serve a
    // whole frame without allocating per mass.
    void build(const Mat3& m, double x, double y, double z, double radius, double subdivision,
               int xc, int yc);

    // 2N + 1, or 0 when nothing is to be drawn.
    int meridianCount() const { return meridians_; }
    // N + 1 points per meridian.
    int pointsPerMeridian() const { return perMeridian_; }
    // Points of meridian j, pole to pole.
    const ScreenPoint* meridian(int j) const { return points_.data() + j * perMeridian_; }
    // Parallel segments drawn between meridian j-1 and j: points k = 1..N-1, the
    // poles excluded.
    int parallelsPerGap() const { return perMeridian_ > 2 ? perMeridian_ - 2 : 0; }

private:
    std::vector<ScreenPoint> points_;
    // Latitude and longitude tables of the last N built.
    std::vector<double> cosTheta_, sinTheta_, cosPhi_, sinPhi_;
    int tableN_ = 0;
    int meridians_ = 0;
    int perMeridian_ = 0;
};

} // namespace kymata
