// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/engine/engine_arrays.h"

#include "core/engine/engine_kernel_step.h"

#include <algorithm>
#include <new>

namespace kymata {

namespace {

// Each Bow and Gum link reads its own scaled curve.
struct LinkCurves {
    // Borrowed from curves_ and passed anew for each step; k must be a table number handed out by
    // loadModel.
    const CurveTable* tables;
    double bow(std::int32_t k, double v) const { return EvalBow(tables[k], v); }
    double gum(std::int32_t k, double d) const { return EvalGum(tables[k], d); }
};

} // namespace

// The constructor sizes all the arrays at once, so running out of memory shows up here as a null
// pointer and not later during loading.
std::unique_ptr<EngineArrays> EngineArrays::allocate() {
    try {
        return std::unique_ptr<EngineArrays>(new EngineArrays());
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

EngineArrays::EngineArrays()
    : x_(kMassCapacity), y_(kMassCapacity), links_(kLinkCapacity),
      kernel_(kMassCapacity, kLinkCapacity) {
    curves_.reserve(kLinkCapacity); // loading never allocates
    curveKeys_.reserve(kLinkCapacity);
}

void EngineArrays::clear() {
    massCount_ = 0;
    linkCount_ = 0;
    curves_.clear();
    curveKeys_.clear();
    // An empty begin and finish pair takes the kernel through the same sequence as a load, with no
    // masses or links.
    kernel_.begin(0);
    kernel_.finish(curves_.data());
}

LoadResult EngineArrays::loadModel(int fs, const Model& model, const SettingsBlock& settings) {
    const int masses = model.masses.count();
    const int links = model.links.count();
    const std::array<std::int32_t, 6> io = settings.markerIndices();

    // The whole model is checked before anything is stored. The capacity tests come first, and
    // link ends and markers are examined only when both counts fit.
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
    // Runs for refused models as well, so a failed load leaves an empty engine and not the
    // previous model.
    clear();
    if (refusal != LoadResult::kOk) return refusal;

    fs_ = fs;
    fsReal_ = static_cast<double>(fs);
    ioIndices_ = io;
    massCount_ = masses;
    linkCount_ = links;
    kernel_.begin(masses);
    for (int j = 0; j < links; ++j) {
        const Link& l = model.links[j];
        LinkCoefficients& c = links_[index(j)];
        // A reverse value of exactly 1 swaps the ends, which exchanges the roles of a and b for
        // the kernel and for gumValue.
        c.a = l.reverse == 1 ? l.massB : l.massA;
        c.b = l.reverse == 1 ? l.massA : l.massB;
        c.linkType = l.linkType;
        c.curve = l.curve;
        // Damping is scaled by the sample rate once here: at 44100 Hz a stored damping of 1000
        // gives 0.0441, and kTotal adds the stiffness to that.
        c.zRate = fsReal_ * l.damping * 1e-9;
        c.kTotal = c.zRate + l.stiffness;
        const EngineKernel::Law law = EngineKernel::lawOfLinkType(c.linkType);
        std::int32_t curve = 0;
        if (law == EngineKernel::Law::kBow || law == EngineKernel::Law::kGum) {
            // Links with the same curve (most keep the default one) share its
            // table, so that the step reads few of them.
            const CurveKey key = {law == EngineKernel::Law::kBow, c.curve.points};
            auto same = std::find(curveKeys_.begin(), curveKeys_.end(), key);
            curve = static_cast<std::int32_t>(same - curveKeys_.begin());
            if (same == curveKeys_.end()) {
                curveKeys_.push_back(key);
                curves_.push_back(key.bow ? ScaleBowCurve(c.curve) : ScaleGumCurve(c.curve));
            }
        }
        kernel_.addLink(c.a, c.b, law, c.kTotal, c.zRate, curve);
    }
    // The table pointer is taken after the last link, once curves_ has its final contents.
    kernel_.finish(curves_.data());
    const double fsSquared = fsReal_ * fsReal_;
    for (int i = 0; i < masses; ++i) {
        const Mass& m = model.masses[i];
        x_[index(i)] = static_cast<double>(m.x);
        y_[index(i)] = static_cast<double>(m.y);
        // Zero stands for an immovable mass and also avoids dividing by a mass of 0. The sample
        // rate squared is folded in: at 1000 Hz a mass of 1 gives 1 / 0.001 = 1000.
        const double inv = (m.fixed == 1 || m.m == 0.0) ? 0.0 : 1.0 / (fsSquared * m.m * 1e-9);
        // The start velocity is expressed as a previous position one sample back. With z0 = 2, v0
        // = 1 and 1000 Hz, the mass is at 0.002 and was at 0.001.
        kernel_.setMass(i, 0.001 * m.z0, 0.001 * m.z0 - m.v0 / fsReal_, inv);
    }
    findRows();
    return LoadResult::kOk;
}

// Looks up the kernel rows of the first four markers once per load, so advance needs no lookup per
// sample. Without masses the rows keep old values, and advance must not use them.
void EngineArrays::findRows() {
    if (massCount_ > 0)
        for (int k = 0; k < 4; ++k)
            ioRows_[index(k)] = kernel_.row(ioIndices_[index(k)]);
}

void EngineArrays::step() {
    kernel_.step(LinkCurves{curves_.data()}, fsReal_);
}

void EngineArrays::advance(double inLeft, double inRight, double& outLeft, double& outRight) {
    if (massCount_ == 0) {
        outLeft = outRight = 0.0;
        return;
    }
    // Both inputs are set before the step and the outputs read after it, so each call moves the
    // model on by exactly one sample.
    kernel_.setInputOfRow(ioRows_[kInputLeft], inLeft);
    kernel_.setInputOfRow(ioRows_[kInputRight], inRight);
    step();
    outLeft = kernel_.zOfRow(ioRows_[kOutputLeft]);
    outRight = kernel_.zOfRow(ioRows_[kOutputRight]);
}

void EngineArrays::setPosition(int i, double z, double zPrev) {
    // An index outside the loaded masses is ignored.
    if (!valid(i)) return;
    kernel_.setPosition(i, z, zPrev);
}

double EngineArrays::gumValue(int j) const {
    if (j < 0 || j >= linkCount_) return 0.0;
    const LinkCoefficients& c = links_[index(j)];
    // Scales the link's own stored curve on every call instead of using the shared tables, so it
    // works for a link of whatever type but costs more than a lookup during a step.
    return Gum(c.curve, elongation(c.a, c.b));
}

} // namespace kymata
