#include "engine/engine_arrays.h"

#include <cstring>
#include <new>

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
    : state_(kMassCapacity, MassPair{0.0, 0.0}), x_(kMassCapacity), y_(kMassCapacity),
      invMassDt2_(kMassCapacity), force_(kMassCapacity), links_(kLinkCapacity),
      contrib_(2 * kLinkCapacity), massOrder_(kMassCapacity), slots_(2 * kLinkCapacity),
      degree_(kMassCapacity), slotOfEnd_(2 * kLinkCapacity) {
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
        if (masses > 0)
            for (std::int32_t i : io)
                if (!named(i)) refusal = LoadResult::kBadMassIndex;
    }
    Clear();
    if (refusal != LoadResult::kOk) return refusal;

    fs_ = fs;
    fsReal_ = static_cast<double>(fs);
    ioIndices_ = io;
    massCount_ = masses;
    linkCount_ = links;

    const double fsSquared = fsReal_ * fsReal_;
    for (int i = 0; i < masses; ++i) {
        const Mass& m = model.masses[i];
        const std::size_t k = Index(i);
        x_[k] = static_cast<double>(m.x);
        y_[k] = static_cast<double>(m.y);
        state_[k].z = 0.001 * m.z0;
        state_[k].zPrev = 0.001 * m.z0 - m.v0 / fsReal_;
        force_[k] = 0.0;
        invMassDt2_[k] = (m.fixed == 1 || m.m == 0.0) ? 0.0 : 1.0 / (fsSquared * m.m * 1e-9);
    }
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
    Prepare();
    return LoadResult::kOk;
}

// Sorts the links into batches of one force law and lays out, per mass, the
// force slots it sums.
void EngineArrays::Prepare() {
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
        const int batch = batchOf(c.linkType);
        int slot = 0;
        switch (batch) {
        case 0:
            slot = base[0] + 2 * static_cast<int>(springs_.size());
            springs_.push_back({-c.kTotal, c.zRate, c.a, c.b});
            break;
        case 1:
            slot = base[1] + 2 * static_cast<int>(hammers_.size());
            hammers_.push_back({-c.kTotal, c.zRate, c.a, c.b});
            break;
        case 2:
            slot = base[2] + 2 * static_cast<int>(bows_.size());
            bows_.push_back({c.a, c.b, static_cast<std::int32_t>(curves_.size())});
            curves_.push_back(ScaleBowCurve(c.curve));
            break;
        default:
            slot = base[3] + 2 * static_cast<int>(gums_.size());
            gums_.push_back({c.zRate, c.a, c.b, static_cast<std::int32_t>(curves_.size())});
            curves_.push_back(ScaleGumCurve(c.curve));
            break;
        }
        // The batch writes the force on a to the first slot and its negation to
        // the second; Energy applies them the other way round.
        const bool energy = c.linkType == kLinkEnergy;
        slotOfEnd_[Index(2 * j)] = slot + (energy ? 1 : 0);
        slotOfEnd_[Index(2 * j + 1)] = slot + (energy ? 0 : 1);
    }

    // Masses grouped by their number of link ends (a counting sort, stable in
    // mass order), so that the summing loop runs with one trip count per group.
    for (int i = 0; i < massCount_; ++i)
        degree_[Index(i)] = 0;
    int maxDegree = 0;
    for (int j = 0; j < linkCount_; ++j) {
        const LinkCoefficients& c = links_[Index(j)];
        maxDegree = std::max({maxDegree, ++degree_[Index(c.a)], ++degree_[Index(c.b)]});
    }
    int position = 0;
    int slotBase = 0;
    for (int d = 0; d <= maxDegree; ++d) {
        const int first = position;
        for (int i = 0; i < massCount_; ++i)
            if (degree_[Index(i)] == d) massOrder_[Index(position++)] = i;
        if (position == first) continue;
        runs_.push_back({d, first, position, slotBase});
        slotBase += d * (position - first);
    }
    // degree_ now becomes each mass's fill position in slots_.
    for (const DegreeRun& r : runs_)
        for (int p = r.first; p < r.end; ++p)
            degree_[Index(massOrder_[Index(p)])] = r.slotBase + (p - r.first) * r.degree;
    for (int j = 0; j < linkCount_; ++j) {
        const LinkCoefficients& c = links_[Index(j)];
        slots_[Index(degree_[Index(c.a)]++)] = slotOfEnd_[Index(2 * j)];
        slots_[Index(degree_[Index(c.b)]++)] = slotOfEnd_[Index(2 * j + 1)];
    }
}

void EngineArrays::Step() {
    const MassPair* st = state_.data();
    double* out = contrib_.data();

    // Norm and Energy: F = -kTotal * dz + zRate * dzp, with (dz, dzp) the
    // difference of the two displacement pairs.
    for (const LinearLink& l : springs_) {
        const V2 d = Load2(&st[l.a]) - Load2(&st[l.b]);
        const V2 m = d * Load2(&l.negK);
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

inline double Limit(double z) {
    z = kLimit < z ? kLimit : z;
    return z > -kLimit ? z : -kLimit; // not-a-number fails and becomes -1.0e7
}

// Sums the force slots of the masses of one run (each mass has degree slots, in
// link-table order) and integrates them. Degree is a template argument for the
// common small degrees so that the sum is unrolled.
template <int Degree>
inline void IntegrateRun(int degree, const std::int32_t* order, int count,
                         const std::int32_t* slots, const double* contrib, const double* inv,
                         double* force, void* stateBase) {
    const int n = Degree >= 0 ? Degree : degree;
    auto* state = static_cast<double*>(stateBase);
    for (int p = 0; p < count; ++p, slots += n) {
        const std::size_t i = static_cast<std::size_t>(order[p]);
        double acc = 0.0;
        for (int k = 0; k < n; ++k)
            acc += contrib[slots[k]];
        const V2 zz = Load2(state + 2 * i);
        const double zNew = Limit(2.0 * zz[0] - zz[1] + inv[i] * acc);
        force[i] = acc;
        Store2(state + 2 * i, V2{zNew, zz[0]});
    }
}

} // namespace

void EngineArrays::IntegrateMasses() {
    const double* contrib = contrib_.data();
    const double* inv = invMassDt2_.data();
    double* force = force_.data();
    void* state = state_.data();
    for (const DegreeRun& r : runs_) {
        const std::int32_t* order = massOrder_.data() + r.first;
        const std::int32_t* slots = slots_.data() + r.slotBase;
        const int count = r.end - r.first;
        switch (r.degree) {
        case 0:
            IntegrateRun<0>(0, order, count, slots, contrib, inv, force, state);
            break;
        case 1:
            IntegrateRun<1>(1, order, count, slots, contrib, inv, force, state);
            break;
        case 2:
            IntegrateRun<2>(2, order, count, slots, contrib, inv, force, state);
            break;
        case 3:
            IntegrateRun<3>(3, order, count, slots, contrib, inv, force, state);
            break;
        case 4:
            IntegrateRun<4>(4, order, count, slots, contrib, inv, force, state);
            break;
        default:
            IntegrateRun<-1>(r.degree, order, count, slots, contrib, inv, force, state);
            break;
        }
    }
}

void EngineArrays::Advance(double inLeft, double inRight, double& outLeft, double& outRight) {
    if (massCount_ == 0) {
        outLeft = outRight = 0.0;
        return;
    }
    state_[Index(ioIndices_[kInputLeft])].z = inLeft;
    state_[Index(ioIndices_[kInputRight])].z = inRight;
    Step();
    outLeft = state_[Index(ioIndices_[kOutputLeft])].z;
    outRight = state_[Index(ioIndices_[kOutputRight])].z;
}

void EngineArrays::SetPosition(int i, double z, double zPrev) {
    if (!Valid(i)) return;
    state_[Index(i)].z = z;
    state_[Index(i)].zPrev = zPrev;
}

double EngineArrays::GumValue(int j) const {
    if (j < 0 || j >= linkCount_) return 0.0;
    const LinkCoefficients& c = links_[Index(j)];
    return Gum(c.curve, Elongation(c.a, c.b));
}

} // namespace kymata
