// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/view3d/sphere_wireframe.h"

#include <cmath>
#include <numbers>

namespace kymata {

void SphereWireframe::build(const Mat3& m, double x, double y, double z, double radius,
                            double subdivision, int xc, int yc) {
    meridians_ = perMeridian_ = 0;
    if (!(subdivision >= 0.5)) return; // also refuses not-a-number
    // The sizes the view asks for stay far below this; the cap only keeps a
    // wild value from allocating without bound.
    const double rounded = std::nearbyint(std::fmin(subdivision, 4096.0));
    const int n = static_cast<int>(rounded);
    if (n < 1) return;
    const double step = std::numbers::pi / n;
    meridians_ = 2 * n + 1;
    perMeridian_ = n + 1;
    points_.resize(static_cast<std::size_t>(meridians_) * perMeridian_);

    // The angles depend on N alone, and a frame's spheres mostly share one N.
    if (n != tableN_) {
        cosTheta_.resize(perMeridian_);
        sinTheta_.resize(perMeridian_);
        for (int k = 0; k <= n; ++k) {
            const double theta = -std::numbers::pi / 2 + k * step;
            cosTheta_[k] = std::cos(theta);
            sinTheta_[k] = std::sin(theta);
        }
        cosPhi_.resize(meridians_);
        sinPhi_.resize(meridians_);
        for (int j = 0; j < meridians_; ++j) {
            const double phi = j * step;
            cosPhi_[j] = std::cos(phi);
            sinPhi_[j] = std::sin(phi);
        }
        tableN_ = n;
    }
    ScreenPoint* out = points_.data();
    for (int j = 0; j < meridians_; ++j) {
        const double cosPhi = cosPhi_[j], sinPhi = sinPhi_[j];
        for (int k = 0; k <= n; ++k) {
            *out++ = ProjectPoint(m, radius * cosTheta_[k] * cosPhi + x, radius * sinTheta_[k] + y,
                                  radius * cosTheta_[k] * sinPhi + z, xc, yc);
        }
    }
}

} // namespace kymata
