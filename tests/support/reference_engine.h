// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The engine's algorithm written out plainly, one mass table and one link table,
// forces scattered per link in table order. The optimised EngineArrays must give
// exactly these numbers; the benchmark also times it as the baseline.
#include "core/model/curve.h"
#include "core/model/model.h"
#include "core/model/settings_block.h"

#include <array>
#include <cstdint>
#include <vector>

namespace kymata::testing::reference {

// Bow and Gum exactly as described: scale the stored points on every call,
// frame them with the virtual end points, scan, interpolate.
inline double PlainBow(const Curve& c, double v) {
    // The last test catches NaN. Past this guard v lies strictly between the two virtual end
    // points, so the scan stops with k from 1 to 8.
    if (v <= -1000.0 || v >= 1000.0 || v != v) return 0.0;
    double X[9], Y[9];
    X[0] = -1000.0;
    Y[0] = 0.0;
    for (int k = 1; k <= 7; ++k) {
        // Keep the divide-then-multiply order: a merged factor could round differently and break
        // exact comparison. A stored x of 50 becomes 500.
        X[k] = c.points[k - 1].x / 100.0 * 1000.0;
        Y[k] = c.points[k - 1].y / 100.0 * 5.0e-7;
    }
    X[8] = 1000.0;
    Y[8] = 0.0;
    int k = 0;
    while (X[k] < v && k <= 7)
        ++k;
    // The scan stops at the first X[k] not below v, so X[k - 1] < v <= X[k] and the divisor is
    // positive even for unsorted or duplicate points.
    return Y[k - 1] + (Y[k] - Y[k - 1]) / (X[k] - X[k - 1]) * (v - X[k - 1]);
}

inline double PlainGum(const Curve& c, double d) {
    double X[9], Y[9];
    for (int k = 1; k <= 7; ++k) {
        X[k] = c.points[k - 1].x / 100.0;
        Y[k] = c.points[k - 1].y / 100.0 * 5.0;
    }
    X[0] = -1.0;
    // The end values copy their neighbours, so the curve runs flat outwards; this must follow the
    // scaling loop.
    Y[0] = Y[1];
    X[8] = 1.0;
    Y[8] = Y[7];
    if (d <= -1.0 || d != d) return Y[1];
    if (d >= 1.0) return Y[7];
    int k = 1;
    while (X[k] < d && k <= 7)
        ++k;
    return Y[k - 1] + (Y[k] - Y[k - 1]) / (X[k] - X[k - 1]) * (d - X[k - 1]);
}

struct Engine {
    struct MassRow {
        double z, zPrev, invMassDt2, force;
    };
    struct LinkRow {
        int a, b;
        std::uint8_t type;
        double zRate, kTotal;
        Curve curve;
    };
    double fs = 0.0;
    std::vector<MassRow> masses;
    std::vector<LinkRow> links;
    std::array<std::int32_t, 6> io{};

    Engine(int rate, const Model& model, const SettingsBlock& settings) {
        fs = rate;
        io = settings.markerIndices();
        for (const Mass& m : model.masses) {
            MassRow r;
            r.z = 0.001 * m.z0;
            // Starting speed is stored as a position difference: z0 = 2, v0 = 0.1 at rate 1000
            // give z = 0.002 and zPrev = 0.0019, so a force-free step lands on 0.0021.
            r.zPrev = 0.001 * m.z0 - m.v0 / fs;
            // Zero makes the mass ignore forces, though it still keeps any speed from v0.
            r.invMassDt2 = (m.fixed == 1 || m.m == 0.0) ? 0.0 : 1.0 / (fs * fs * m.m * 1e-9);
            r.force = 0.0;
            masses.push_back(r);
        }
        for (const Link& l : model.links) {
            LinkRow r;
            // Swapping the ends flips the sign of dz, which matters for the one-sided default case
            // and for the curve lookups.
            r.a = l.reverse == 1 ? l.massB : l.massA;
            r.b = l.reverse == 1 ? l.massA : l.massB;
            r.type = l.linkType;
            r.zRate = fs * l.damping * 1e-9;
            // Folding damping in here lets -kTotal * dz + zRate * dzp equal -stiffness * dz -
            // zRate * (dz - dzp).
            r.kTotal = r.zRate + l.stiffness;
            r.curve = l.curve;
            links.push_back(r);
        }
    }

    void step() {
        for (MassRow& m : masses)
            m.force = 0.0;
        // Positions stay untouched until all forces are summed; link order affects the rounding of
        // those sums.
        for (const LinkRow& l : links) {
            MassRow& A = masses[static_cast<std::size_t>(l.a)];
            MassRow& B = masses[static_cast<std::size_t>(l.b)];
            const double dz = A.z - B.z;
            const double dzp = A.zPrev - B.zPrev;
            switch (l.type) {
            case 0: {
                const double F = -l.kTotal * dz + l.zRate * dzp;
                A.force += F;
                B.force -= F;
                break;
            }
            case 2: {
                const double d = dz - dzp;
                const double v = fs * d;
                const double F = -d * PlainBow(l.curve, v);
                A.force += F;
                B.force -= F;
                break;
            }
            case 3: {
                const double F = -l.kTotal * dz + l.zRate * dzp;
                // Opposite signs to case 0, so the link feeds energy in.
                A.force -= F;
                B.force += F;
                break;
            }
            case 4: {
                // The curve value replaces the stiffness, so kTotal is not used.
                const double c = PlainGum(l.curve, dz);
                const double F = -(c + l.zRate) * dz + l.zRate * dzp;
                A.force += F;
                B.force -= F;
                break;
            }
            default: // Hammer and unknown types
                // Leaves the switch only; the link exerts no force, damping included, while A is
                // above B.
                if (A.z > B.z) break;
                const double F = -l.kTotal * dz + l.zRate * dzp;
                A.force += F;
                B.force -= F;
                break;
            }
        }
        for (MassRow& m : masses) {
            double zNew = 2.0 * m.z - m.zPrev + m.invMassDt2 * m.force;
            if (zNew > 1.0e7)
                zNew = 1.0e7;
            else if (!(zNew >= -1.0e7))
                zNew = -1.0e7;
            m.zPrev = m.z;
            m.z = zNew;
        }
    }

    void advance(double inL, double inR, double& outL, double& outR) {
        // Only z is overwritten, so the step sees the jump from zPrev as speed. If both inputs
        // share a mass, inR wins.
        masses[static_cast<std::size_t>(io[0])].z = inL;
        masses[static_cast<std::size_t>(io[1])].z = inR;
        step();
        outL = masses[static_cast<std::size_t>(io[2])].z;
        outR = masses[static_cast<std::size_t>(io[3])].z;
    }
};

} // namespace kymata::testing::reference
