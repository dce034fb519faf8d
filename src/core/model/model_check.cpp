// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/model/model_check.h"

#include <cmath>

namespace kymata {

namespace {

// Decides whether a model may be adopted, stopping at the first broken rule. Fail stores the
// reason and returns false, so a check can report and leave in one statement; a null error pointer
// just drops the reason. CheckModel tests the collections' parameters first, then the link ends
// and the markers, which it compares with the mass count. CheckModelNumbers is a separate pass
// over the floating-point fields, so passing one check says nothing about the other.
bool Fail(std::string* error, std::string reason) {
    if (error) *error = std::move(reason);
    return false;
}

// Unpacks the collection's parameters so that one non-template function can serve all element
// types.
template <typename T>
bool CheckCollection(const char* name, const ElementCollection<T>& c, int kindMax,
                     std::string* error) {
    return CheckCollectionParameters(name, c.count(), c.limit(), c.delta(), c.maxCount(), kindMax,
                                     error);
}

// Same order as SettingsBlock::markerIndices(), because CheckModel indexes both with one k;
// reordering either alone would put the wrong marker's name in the reason.
constexpr const char* kMarkerNames[6] = {"inputLeft",   "inputRight", "outputLeft",
                                         "outputRight", "faderLeft",  "faderRight"};

std::string MassCount(int n) {
    return n == 1 ? "1 mass" : std::to_string(n) + " masses";
}

// The largest capacity a collection ever records.
constexpr int kMaxLimit = ElementCollection<Mass>::kMaxLimit;

} // namespace

bool CheckCollectionParameters(const char* name, int count, int limit, int delta, int maxCount,
                               int kindMax, std::string* error) {
    using std::to_string;
    const std::string n = name;
    if (count < 0) return Fail(error, "the " + n + " collection has a negative count");
    if (count > kindMax)
        return Fail(error, "the " + n + " collection holds " + to_string(count) +
                               " elements, more than the " + to_string(kindMax) + " allowed");
    if (maxCount < 0 || maxCount > kindMax)
        return Fail(error, "the " + n + " collection's maximum count " + to_string(maxCount) +
                               " is outside 0.." + to_string(kindMax));
    // Needed besides the two limits above: 30 masses with a maximum count of 20 are both within
    // 1296, yet contradict each other.
    if (count > maxCount)
        return Fail(error, "the " + n + " collection holds " + to_string(count) +
                               " elements, more than its maximum count " + to_string(maxCount));
    // A collection's capacity always covers its elements and never passes
    // 16380; its growth step is never negative.
    if (limit < count || limit > kMaxLimit)
        return Fail(error, "the " + n + " collection's capacity " + to_string(limit) +
                               " is outside " + to_string(count) + ".." + to_string(kMaxLimit));
    if (delta < 0 || delta > kMaxLimit)
        return Fail(error, "the " + n + " collection's growth step " + to_string(delta) +
                               " is outside 0.." + to_string(kMaxLimit));
    return true;
}

bool CheckModel(const Model& model, const SettingsBlock& settings, std::string* error) {
    using std::to_string;
    // The || chain stops at the first failing collection, so its reason is the one left in *error.
    if (!CheckCollection("masses", model.masses, kMassesKindMax, error) ||
        !CheckCollection("links", model.links, kLinksKindMax, error) ||
        !CheckCollection("texts", model.texts, kTextsKindMax, error))
        return false;
    const int masses = model.masses.count();
    for (int i = 0; i < model.links.count(); ++i) {
        const Link& link = model.links[i];
        // With 3 masses, ends 0 to 2 pass while -1 and 3 are refused. In a model without masses no
        // end can pass, so such a model must have no links. Both ends naming the same mass is
        // accepted.
        for (int end : {int{link.massA}, int{link.massB}}) {
            if (end < 0 || end >= masses)
                return Fail(error, "link " + to_string(i) + " names mass " + to_string(end) +
                                       ", but the model has " + MassCount(masses));
        }
    }
    const auto markers = settings.markerIndices();
    for (std::size_t k = 0; k < markers.size(); ++k) {
        const int index = markers[k];
        // Without masses every marker rests at 0.
        const bool valid = masses == 0 ? index == 0 : index >= 0 && index < masses;
        if (!valid)
            return Fail(error, std::string("the marker ") + kMarkerNames[k] + " names mass " +
                                   to_string(index) + ", but the model has " + MassCount(masses));
    }
    return true;
}

bool CheckModelNumbers(const Model& model, std::string* error) {
    using std::to_string;
    for (int i = 0; i < model.masses.count(); ++i) {
        // Only a fixed value of exactly 1 exempts m from the test; any other byte value has its m
        // checked like a moving mass.
        const Mass& m = model.masses[i];
        const std::string name = "Mass " + to_string(i) + ": ";
        // A fixed mass never moves, so its weight is never used. A moving mass
        // of weight 0 is defined too: its integration coefficient is 0, so it
        // keeps the motion it starts with and no force moves it.
        if (m.fixed != 1 && !(std::isfinite(m.m) && m.m >= 0.0))
            return Fail(error, name + "m must be 0 or a positive number");
        // Fixed masses are included here, since z0 and v0 are tested whatever the fixed flag says.
        if (!std::isfinite(m.z0)) return Fail(error, name + "z0 must be a finite number");
        if (!std::isfinite(m.v0)) return Fail(error, name + "v0 must be a finite number");
    }
    for (int i = 0; i < model.links.count(); ++i) {
        const Link& link = model.links[i];
        const std::string name = "Link " + to_string(i) + ": ";
        // Only infinities and not-a-number are refused; zero and negative stiffness or damping
        // pass.
        if (!std::isfinite(link.stiffness))
            return Fail(error, name + "stiffness must be a finite number");
        if (!std::isfinite(link.damping))
            return Fail(error, name + "damping must be a finite number");
    }
    return true;
}

} // namespace kymata
