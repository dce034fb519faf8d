// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/editor/generators.h"

#include "core/editor/selection.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_set>

namespace kymata {

namespace {

// The links already joining two masses, either way round, so that a command
// over many masses does not search the links for every pair.
class LinkIndex {
public:
    explicit LinkIndex(const Model& model) {
        for (const Link& l : model.links)
            add(l.massA, l.massB);
    }
    bool has(int a, int b) const { return pairs_.count(key(a, b)) != 0; }
    void add(int a, int b) { pairs_.insert(key(a, b)); }

private:
    // The smaller index goes into the upper half, so both directions share one key: (5, 2) and (2,
    // 5) give 0x00020005.
    static std::uint32_t key(int a, int b) {
        auto lo = static_cast<std::uint16_t>(std::min(a, b));
        auto hi = static_cast<std::uint16_t>(std::max(a, b));
        return (std::uint32_t{lo} << 16) | hi;
    }
    std::unordered_set<std::uint32_t> pairs_;
};

// Links a and b unless a == b or a link already joins them either way; the new
// link has the link defaults, a copy of curve and is selected. A full links
// collection ignores it. True when a link was added.
bool AddLink(Model& model, LinkIndex& index, int a, int b, const Curve& curve) {
    if (a == b || index.has(a, b)) return false;
    Link link = NewLink(a, b, curve);
    link.selected = 1;
    // The index learns of the pair only once the link is in; a full collection leaves both
    // unchanged.
    if (!model.links.insert(link)) return false;
    index.add(a, b);
    return true;
}

std::int16_t Coordinate(long long v) {
    return static_cast<std::int16_t>(std::clamp<long long>(
        v, std::numeric_limits<std::int16_t>::min(), std::numeric_limits<std::int16_t>::max()));
}

// Places the k-th mass of the working set at column k % width, row k / width.
void Arrange(Model& model, int width) {
    // This must come before the summary, which covers selected masses: it selects all of them when
    // none is.
    const std::vector<int> set = TakeWorkingSet(model);
    if (set.empty()) return;
    const SelectedMassSummary s = SummariseSelectedMasses(model);
    if (width <= 0) width = GridWidth(static_cast<int>(set.size()));
    // The corner (minX, minY) was read before any mass moves. Five masses get width 2, so k = 3
    // goes to column 1, row 1 and k = 4 to column 0, row 2.
    for (std::size_t k = 0; k < set.size(); ++k) {
        Mass& m = model.masses[set[k]];
        const long long column = static_cast<long long>(k) % width;
        const long long row = static_cast<long long>(k) / width;
        m.x = Coordinate(s.minX + kGeneratorSpacing * column);
        m.y = Coordinate(s.minY + kGeneratorSpacing * row);
    }
}

} // namespace

std::vector<int> TakeWorkingSet(Model& model) {
    std::vector<int> set;
    for (int i = 0; i < model.masses.count(); ++i)
        if (model.masses[i].selected) set.push_back(i);
    if (!set.empty()) return set;
    // The masses stay selected after the command, while links and texts are deselected.
    SetSelectionByKind(model, true, false, false);
    for (int i = 0; i < model.masses.count(); ++i)
        set.push_back(i);
    return set;
}

int GridWidth(int n) {
    return static_cast<int>(std::lround(std::sqrt(static_cast<double>(n))));
}

// Each pair is tried once, as j starts after i: 4 masses give at most 6 new links.
void MakeCube(Model& model, const Curve& curve) {
    const std::vector<int> set = TakeWorkingSet(model);
    LinkIndex index(model);
    for (std::size_t i = 0; i < set.size(); ++i)
        for (std::size_t j = i + 1; j < set.size(); ++j)
            AddLink(model, index, set[i], set[j], curve);
}

void MakeRectangle(Model& model) {
    Arrange(model, 0);
}

void MakeString(Model& model, const Curve& curve) {
    const std::vector<int> set = TakeWorkingSet(model);
    LinkIndex index(model);
    // Written as k + 1 < size() because size() - 1 would wrap to a huge number for an empty set.
    for (std::size_t k = 0; k + 1 < set.size(); ++k)
        AddLink(model, index, set[k], set[k + 1], curve);
}

// The width counts all masses, so it is no less than the set's size and k / width stays 0. The max
// matters because Arrange takes a width of 0 as a request for a square grid.
void MakeLine(Model& model) {
    // One row as wide as the working set.
    Arrange(model, std::max(1, model.masses.count()));
}

void MakePlate(Model& model, const Curve& curve) {
    const std::vector<int> set = TakeWorkingSet(model);
    const int n = static_cast<int>(set.size());
    const int w = GridWidth(n);
    LinkIndex index(model);
    // The mass at a grid place, or -1 where the place is empty.
    auto at = [&](int column, int row) {
        const int place = row * w + column;
        return place < n ? set[static_cast<std::size_t>(place)] : -1;
    };
    auto join = [&](int a, int b) {
        if (a >= 0 && b >= 0) AddLink(model, index, a, b, curve);
    };
    // The width is a rounded root, so one row beyond w may be needed: 6 masses give w = 2 and fill
    // rows 0 to 2. More than w * w + w masses would have rounded to a larger w.
    for (int row = 0; row <= w; ++row) {
        for (int column = 0; column < w; ++column) {
            // The last column has no right neighbour; place row * w + w would be the first mass of
            // the next row.
            if (column < w - 1) join(at(column, row), at(column + 1, row));
            if (row < w) join(at(column, row), at(column, row + 1));
        }
    }
}

void RandomizeMasses(Model& model, int amount, MassRandom& random) {
    const int a = std::clamp(amount, 0, 999999);
    for (int i : TakeWorkingSet(model)) {
        Mass& mass = model.masses[i];
        const int r = random.draw(2 * a);
        double m = mass.m + r - a;
        if (!(m >= 0.01)) m = 0.01;
        if (m > 999999.0) m = 999999.0;
        mass.m = m;
    }
}

} // namespace kymata
