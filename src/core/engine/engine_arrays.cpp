#include "core/engine/engine_arrays.h"

#include <algorithm>
#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The step is compiled twice on x86-64, for the baseline and for AVX2 (its
// three-operand forms save the register copies); the loader picks the one the
// processor runs. The same IEEE operations either way, so the same results.
// Clang (the fuzzing build) takes the baseline only: it wants the clones
// declared before their first call.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__APPLE__)
#define KYMATA_ENGINE_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define KYMATA_ENGINE_CLONES
#endif

namespace kymata {

namespace {

// Two doubles handled as one register: the displacement pair of a mass, the
// two force slots of a link. Plain IEEE arithmetic lane by lane, so the results
// are those of the scalar operations.
typedef double V2 __attribute__((vector_size(16)));
typedef long long V2i __attribute__((vector_size(16)));

inline V2 Load2(const void* p) {
    V2 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void Store2(void* p, V2 v) {
    std::memcpy(p, &v, sizeof v);
}

constexpr double kLimit = 1.0e7;

// The contribution of a link that exerts no force: -0.0 leaves every sum
// exactly as it was (also the sign of a zero sum), as if nothing were added.
constexpr double kNoForce = -0.0;

} // namespace

std::unique_ptr<EngineArrays> EngineArrays::Allocate() {
    try {
        return std::unique_ptr<EngineArrays>(new EngineArrays());
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

EngineArrays::EngineArrays()
    : state_(kMassCapacity, MassPair{0.0, 0.0}), invMassDt2_(kMassCapacity), force_(kMassCapacity),
      row_(kMassCapacity), x_(kMassCapacity), y_(kMassCapacity), links_(kLinkCapacity),
      contrib_(2 * kLinkCapacity), slots_(2 * kLinkCapacity), scratch_(kMassCapacity),
      slotOfEnd_(2 * kLinkCapacity) {
    // The batches grow only within these capacities, so loading never allocates.
    springs_.reserve(kLinkCapacity);
    hammers_.reserve(kLinkCapacity);
    bows_.reserve(kLinkCapacity);
    gums_.reserve(kLinkCapacity);
    curves_.reserve(kLinkCapacity);
    runs_.reserve(kMassCapacity);
}

void EngineArrays::Clear() {
    massCount_ = 0;
    linkCount_ = 0;
    springs_.clear();
    hammers_.clear();
    bows_.clear();
    gums_.clear();
    curves_.clear();
    runs_.clear();
}

LoadResult EngineArrays::LoadModel(int fs, const Model& model, const SettingsBlock& settings) {
    const int masses = model.masses.count();
    const int links = model.links.count();
    const std::array<std::int32_t, 6> io = settings.MarkerIndices();

    LoadResult refusal = LoadResult::kOk;
    auto named = [masses](int i) { return i >= 0 && i < masses; };
    if (fs < 1) {
        refusal = LoadResult::kBadSampleRate;
    } else if (masses > kMassCapacity) {
        refusal = LoadResult::kTooManyMasses;
    } else if (links > kLinkCapacity) {
        refusal = LoadResult::kTooManyLinks;
    } else {
        for (const Link& l : model.links)
            if (!named(l.massA) || !named(l.massB)) refusal = LoadResult::kBadMassIndex;
        // Without masses every marker rests at 0, as in a new document; any
        // other value would be looked up in the tables.
        for (std::int32_t i : io)
            if (masses > 0 ? !named(i) : i != 0) refusal = LoadResult::kBadMassIndex;
    }
    Clear();
    if (refusal != LoadResult::kOk) return refusal;

    fs_ = fs;
    fsReal_ = static_cast<double>(fs);
    ioIndices_ = io;
    massCount_ = masses;
    linkCount_ = links;
    for (int j = 0; j < links; ++j) {
        const Link& l = model.links[j];
        LinkCoefficients& c = links_[Index(j)];
        c.a = l.reverse == 1 ? l.massB : l.massA;
        c.b = l.reverse == 1 ? l.massA : l.massB;
        c.linkType = l.linkType;
        c.curve = l.curve;
        c.zRate = fsReal_ * l.damping * 1e-9;
        c.kTotal = c.zRate + l.stiffness;
    }
    Prepare(model);
    return LoadResult::kOk;
}

// Orders the mass rows by number of link ends, fills the mass tables, sorts the
// links into batches of one force law and lays out, per mass, the force slots
// it sums.
void EngineArrays::Prepare(const Model& model) {
    // Rows by degree (a counting sort, stable in model order).
    std::vector<std::int32_t>& degree = scratch_;
    for (int i = 0; i < massCount_; ++i)
        degree[Index(i)] = 0;
    int maxDegree = 0;
    for (int j = 0; j < linkCount_; ++j) {
        const LinkCoefficients& c = links_[Index(j)];
        maxDegree = std::max({maxDegree, ++degree[Index(c.a)], ++degree[Index(c.b)]});
    }
    std::vector<std::int32_t> start(Index(maxDegree) + 2, 0);
    for (int i = 0; i < massCount_; ++i)
        ++start[Index(degree[Index(i)]) + 1];
    for (int d = 0; d <= maxDegree; ++d)
        start[Index(d) + 1] += start[Index(d)];
    int slotBase = 0;
    for (int d = 0; d <= maxDegree; ++d) {
        const int first = start[Index(d)], end = start[Index(d) + 1];
        if (first == end) continue;
        runs_.push_back({d, first, end, slotBase});
        slotBase += d * (end - first);
    }
    for (int i = 0; i < massCount_; ++i)
        row_[Index(i)] = start[Index(degree[Index(i)])]++;
    for (int k = 0; k < 4; ++k)
        ioRows_[Index(k)] = row_[Index(ioIndices_[Index(k)])];

    const double fsSquared = fsReal_ * fsReal_;
    for (int i = 0; i < massCount_; ++i) {
        const Mass& m = model.masses[i];
        const std::size_t r = Row(i);
        x_[Index(i)] = static_cast<double>(m.x);
        y_[Index(i)] = static_cast<double>(m.y);
        state_[r].z = 0.001 * m.z0;
        state_[r].zPrev = 0.001 * m.z0 - m.v0 / fsReal_;
        force_[r] = 0.0;
        invMassDt2_[r] = (m.fixed == 1 || m.m == 0.0) ? 0.0 : 1.0 / (fsSquared * m.m * 1e-9);
    }

    int counts[4] = {0, 0, 0, 0}; // springs, hammers, bows, gums
    auto batchOf = [](std::uint8_t type) {
        switch (type) {
        case kLinkNorm:
        case kLinkEnergy:
            return 0;
        case kLinkBow:
            return 2;
        case kLinkGum:
            return 3;
        default:
            return 1; // Hammer, and any value the program does not know
        }
    };
    for (int j = 0; j < linkCount_; ++j)
        ++counts[batchOf(links_[Index(j)].linkType)];
    int base[4];
    base[0] = 0;
    for (int t = 1; t < 4; ++t)
        base[t] = base[t - 1] + 2 * counts[t - 1];

    for (int j = 0; j < linkCount_; ++j) {
        const LinkCoefficients& c = links_[Index(j)];
        const auto a = static_cast<std::int32_t>(Row(c.a));
        const auto b = static_cast<std::int32_t>(Row(c.b));
        int slot = 0;
        switch (batchOf(c.linkType)) {
        case 0:
            slot = base[0] + 2 * static_cast<int>(springs_.size());
            springs_.push_back({-c.kTotal, c.zRate, a, b});
            break;
        case 1:
            slot = base[1] + 2 * static_cast<int>(hammers_.size());
            hammers_.push_back({-c.kTotal, c.zRate, a, b});
            break;
        case 2:
            slot = base[2] + 2 * static_cast<int>(bows_.size());
            bows_.push_back({a, b, static_cast<std::int32_t>(curves_.size())});
            curves_.push_back(ScaleBowCurve(c.curve));
            break;
        default:
            slot = base[3] + 2 * static_cast<int>(gums_.size());
            gums_.push_back({c.zRate, a, b, static_cast<std::int32_t>(curves_.size())});
            curves_.push_back(ScaleGumCurve(c.curve));
            break;
        }
        // The batch writes the force on a to the first slot and its negation to
        // the second; Energy applies them the other way round.
        const bool energy = c.linkType == kLinkEnergy;
        slotOfEnd_[Index(2 * j)] = slot + (energy ? 1 : 0);
        slotOfEnd_[Index(2 * j + 1)] = slot + (energy ? 0 : 1);
    }

    // scratch_ becomes each row's fill position in slots_.
    std::vector<std::int32_t>& fill = scratch_;
    for (const DegreeRun& r : runs_)
        for (int p = r.first; p < r.end; ++p)
            fill[Index(p)] = r.slotBase + (p - r.first) * r.degree;
    for (int j = 0; j < linkCount_; ++j) {
        const LinkCoefficients& c = links_[Index(j)];
        slots_[Index(fill[Row(c.a)]++)] = slotOfEnd_[Index(2 * j)];
        slots_[Index(fill[Row(c.b)]++)] = slotOfEnd_[Index(2 * j + 1)];
    }
}

KYMATA_ENGINE_CLONES void EngineArrays::Step() {
    const MassPair* st = state_.data();
    double* out = contrib_.data();

    // Norm and Energy: F = -kTotal * dz + zRate * dzp, with (dz, dzp) the
    // difference of the two displacement pairs.
    // Two links at a time share the shuffles.
    const LinearLink* spring = springs_.data();
    const LinearLink* springsEnd = spring + springs_.size();
    for (; springsEnd - spring >= 2; spring += 2, out += 4) {
        const V2 m0 = (Load2(&st[spring[0].a]) - Load2(&st[spring[0].b])) * Load2(&spring[0].negK);
        const V2 m1 = (Load2(&st[spring[1].a]) - Load2(&st[spring[1].b])) * Load2(&spring[1].negK);
        const V2 f = __builtin_shufflevector(m0, m1, 0, 2) + __builtin_shufflevector(m0, m1, 1, 3);
        const V2 nf = -f;
        Store2(out, __builtin_shufflevector(f, nf, 0, 2));
        Store2(out + 2, __builtin_shufflevector(f, nf, 1, 3));
    }
    if (spring != springsEnd) {
        const V2 m = (Load2(&st[spring->a]) - Load2(&st[spring->b])) * Load2(&spring->negK);
        const double f = m[0] + m[1];
        Store2(out, V2{f, -f});
        out += 2;
    }
    // Hammer: the Norm law while z[a] <= z[b], no force otherwise.
    for (const LinearLink& l : hammers_) {
        const V2 pa = Load2(&st[l.a]);
        const V2 pb = Load2(&st[l.b]);
        const V2 m = (pa - pb) * Load2(&l.negK);
        const double f = m[0] + m[1];
        const V2i apart = V2{pa[0], pa[0]} > V2{pb[0], pb[0]};
        const V2i forces = reinterpret_cast<V2i>(V2{f, -f});
        const V2i none = reinterpret_cast<V2i>(V2{kNoForce, kNoForce});
        Store2(out, reinterpret_cast<V2>((apart & none) | (~apart & forces)));
        out += 2;
    }
    // Bow: friction over the relative velocity; stiffness and damping do not act.
    for (const BowLink& l : bows_) {
        const V2 d = Load2(&st[l.a]) - Load2(&st[l.b]);
        const double motion = d[0] - d[1];
        const double f = -motion * EvalBow(curves_[Index(l.table)], fsReal_ * motion);
        Store2(out, V2{f, -f});
        out += 2;
    }
    // Gum: the curve's stiffness at the elongation replaces the link's.
    for (const GumLink& l : gums_) {
        const V2 d = Load2(&st[l.a]) - Load2(&st[l.b]);
        const double c = EvalGum(curves_[Index(l.table)], d[0]);
        const double f = -(c + l.zRate) * d[0] + l.zRate * d[1];
        Store2(out, V2{f, -f});
        out += 2;
    }
    IntegrateMasses();
}

namespace {

[[maybe_unused]] inline V2 Select(V2i mask, V2 yes, V2 no) {
    return reinterpret_cast<V2>((mask & reinterpret_cast<V2i>(yes)) |
                                (~mask & reinterpret_cast<V2i>(no)));
}

// zNew = 2 z - zPrev + invMassDt2 * force, above 1.0e7 set to 1.0e7, below
// -1.0e7 or not a number set to -1.0e7; two masses at once.
inline V2 Integrate(V2 z, V2 zPrev, V2 inv, V2 force) {
    const V2 limit = {kLimit, kLimit};
    const V2 zNew = V2{2.0, 2.0} * z - zPrev + inv * force;
#if defined(__SSE2__)
    // minpd(a, b) is a < b ? a : b and maxpd(a, b) is a > b ? a : b: exactly
    // the two limits, not-a-number included.
    return _mm_max_pd(_mm_min_pd(limit, zNew), -limit);
#else
    const V2 upper = Select(limit < zNew, limit, zNew);
    return Select(upper > -limit, upper, -limit);
#endif
}

// Sums the force slots of the masses of one run (each mass has degree slots, in
// link-table order) and integrates them, two rows at a time. Degree is a
// template argument for the common small degrees so that the sums unroll.
template <int Degree>
inline void IntegrateRun(int degree, int first, int end, const std::int32_t* slots,
                         const double* contrib, const double* inv, double* force, double* state) {
    const int n = Degree >= 0 ? Degree : degree;
    int p = first;
    for (; p + 1 < end; p += 2, slots += 2 * n) {
        V2 acc = {0.0, 0.0};
        for (int k = 0; k < n; ++k)
            acc += V2{contrib[slots[k]], contrib[slots[n + k]]};
        const V2 a = Load2(state + 2 * p);
        const V2 b = Load2(state + 2 * p + 2);
        const V2 z = {a[0], b[0]};
        const V2 zNew = Integrate(z, V2{a[1], b[1]}, Load2(inv + p), acc);
        Store2(force + p, acc);
        Store2(state + 2 * p, V2{zNew[0], z[0]});
        Store2(state + 2 * p + 2, V2{zNew[1], z[1]});
    }
    if (p < end) {
        double acc = 0.0;
        for (int k = 0; k < n; ++k)
            acc += contrib[slots[k]];
        const V2 a = Load2(state + 2 * p);
        const V2 zNew = Integrate(V2{a[0], a[0]}, V2{a[1], a[1]}, V2{inv[p], inv[p]}, V2{acc, acc});
        force[p] = acc;
        Store2(state + 2 * p, V2{zNew[0], a[0]});
    }
}

} // namespace

KYMATA_ENGINE_CLONES void EngineArrays::IntegrateMasses() {
    const double* contrib = contrib_.data();
    const double* inv = invMassDt2_.data();
    double* force = force_.data();
    auto* state = reinterpret_cast<double*>(state_.data());
    for (const DegreeRun& r : runs_) {
        const std::int32_t* slots = slots_.data() + r.slotBase;
        switch (r.degree) {
        case 0:
            IntegrateRun<0>(0, r.first, r.end, slots, contrib, inv, force, state);
            break;
        case 1:
            IntegrateRun<1>(1, r.first, r.end, slots, contrib, inv, force, state);
            break;
        case 2:
            IntegrateRun<2>(2, r.first, r.end, slots, contrib, inv, force, state);
            break;
        case 3:
            IntegrateRun<3>(3, r.first, r.end, slots, contrib, inv, force, state);
            break;
        case 4:
            IntegrateRun<4>(4, r.first, r.end, slots, contrib, inv, force, state);
            break;
        default:
            IntegrateRun<-1>(r.degree, r.first, r.end, slots, contrib, inv, force, state);
            break;
        }
    }
}

void EngineArrays::Advance(double inLeft, double inRight, double& outLeft, double& outRight) {
    if (massCount_ == 0) {
        outLeft = outRight = 0.0;
        return;
    }
    state_[Index(ioRows_[kInputLeft])].z = inLeft;
    state_[Index(ioRows_[kInputRight])].z = inRight;
    Step();
    outLeft = state_[Index(ioRows_[kOutputLeft])].z;
    outRight = state_[Index(ioRows_[kOutputRight])].z;
}

void EngineArrays::SetPosition(int i, double z, double zPrev) {
    if (!Valid(i)) return;
    state_[Row(i)].z = z;
    state_[Row(i)].zPrev = zPrev;
}

double EngineArrays::GumValue(int j) const {
    if (j < 0 || j >= linkCount_) return 0.0;
    const LinkCoefficients& c = links_[Index(j)];
    return Gum(c.curve, Elongation(c.a, c.b));
}

} // namespace kymata
