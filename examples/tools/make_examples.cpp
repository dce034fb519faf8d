// SPDX-License-Identifier: GPL-3.0-or-later
// Builds the gallery of example models shipped in examples/. The models are
// written by the program's own model code, so they are exactly what the editor
// would save; run `kymata-make-examples DIR` to regenerate them.
#include "core/editor/generators.h"
#include "core/engine/engine_arrays.h"
#include "core/engine/simulation.h"
#include "core/model/kym_file.h"
#include "core/model/model.h"
#include "core/model/settings_block.h"

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace kymata {
namespace {

// Cells are 24 units wide: cell 0 is centred at 12, cell 3 at 12 + 72 = 84. Masses are placed by
// cell, whereas text() takes its coordinates directly.
int Cell(int i) {
    return 12 + 24 * i;
} // centre of grid cell i

// Gathers one example. mass(), ground() and link() hand back count() - 1, the index of the element
// just inserted, and links, markers and later edits refer to elements by that index. The order of
// insertion is therefore part of each example.
struct Builder {
    Model model;
    SettingsBlock settings;

    int mass(int cx, int cy, double z0 = 0.0, double v0 = 0.0, double m = 30.0) {
        Mass mass = NewMass(Cell(cx), Cell(cy), false);
        mass.z0 = z0;
        mass.v0 = v0;
        mass.m = m;
        model.masses.insert(mass);
        return model.masses.count() - 1;
    }
    // A ground mass may carry a velocity too; BowedString uses that to keep its bow moving.
    int ground(int cx, int cy, double v0 = 0.0) {
        Mass mass = NewMass(Cell(cx), Cell(cy), true);
        mass.v0 = v0;
        model.masses.insert(mass);
        return model.masses.count() - 1;
    }
    // Both masses must be inserted first, since a and b are their indices. The curve comes from
    // settings.defaultCurve at the moment of the call, so an example that wants another default
    // has to set it before making links.
    int link(int a, int b, double k, double z, LinkType type = kLinkNorm) {
        Link link = NewLink(a, b, settings.defaultCurve);
        link.stiffness = k;
        link.damping = z;
        link.linkType = type;
        model.links.insert(link);
        return model.links.count() - 1;
    }
    void text(int px, int py, const std::string& line) {
        TextElement t = NewTextElement(px, py);
        t.setText(line);
        model.texts.insert(t);
    }
    // A row of free masses between two ground masses; returns the free masses.
    std::vector<int> string(int cx, int cy, int count, double k, double z) {
        std::vector<int> free;
        int left = ground(cx, cy);
        int previous = left;
        for (int i = 0; i < count; ++i) {
            int m = mass(cx + 1 + i, cy);
            free.push_back(m);
            link(previous, m, k, z);
            previous = m;
        }
        // The closing link makes count + 1 links in all. For string(1, 6, 16, ...) the free masses
        // fill cells 2 to 17 and this ground mass sits in cell 18. It is not in the returned list,
        // and neither is the left one, so element 0 is the leftmost free mass.
        link(previous, ground(cx + count + 1, cy), k, z);
        return free;
    }
    // Plate and Cube call this after their generator has run, so that the example is saved with
    // nothing selected.
    void deselect() {
        for (Mass& m : model.masses)
            m.selected = 0;
        for (Link& l : model.links)
            l.selected = 0;
        for (TextElement& t : model.texts)
            t.selected = 0;
    }
    void outputs(int left, int right) {
        settings.outputLeft = left;
        settings.outputRight = right;
    }
};

// Triangle of initial displacements (mm) peaking at index peak.
void Pluck(Builder& b, const std::vector<int>& masses, std::size_t peak, double mm) {
    for (std::size_t i = 0; i < masses.size(); ++i) {
        // With 16 masses, peak 3 and 2 mm, mass 0 gets 1/4 (0.5 mm), mass 3 gets 4/4 (2 mm), mass
        // 4 gets 12/13 (about 1.85 mm) and the last gets 1/13. The ends stay above zero because
        // the triangle's feet are the ground masses, which are not in the list. The double() casts
        // keep the divisions from truncating.
        double shape = i <= peak ? double(i + 1) / double(peak + 1)
                                 : double(masses.size() - i) / double(masses.size() - peak);
        b.model.masses[masses[i]].z0 = mm * shape;
    }
}

Builder PluckedString() {
    Builder b;
    // Ground mass 0 doubles as the (unused) input mass: inputs hold it at 0.
    auto s = b.string(1, 6, 16, 1.5, 40.0);
    Pluck(b, s, 3, 2.0);
    // The outputs lie on either side of the peak at s[3], one close to it and one far along the
    // string.
    b.outputs(s[2], s[11]);
    b.text(12, 12, "Plucked string: 16 masses on Norm links between two ground masses.");
    b.text(12, 36, "Every mass starts displaced (z0) in a triangle, as a plucked string.");
    b.text(12, 200, "Press Return to hear it. Double-click a link to change K and Z.");
    return b;
}

Builder StruckBar() {
    Builder b;
    int g = b.ground(1, 8);
    std::vector<int> bar;
    for (int i = 0; i < 10; ++i)
        bar.push_back(b.mass(3 + i, 8, 0.0, 0.0, 60.0));
    // Stops one short of the end, as each link needs a right-hand neighbour: ten masses, nine
    // links.
    for (int i = 0; i + 1 < 10; ++i)
        b.link(bar[i], bar[i + 1], 3.0, 20.0);
    b.link(g, bar[0], 2.0, 20.0);
    b.link(bar[9], b.ground(14, 8), 2.0, 20.0);
    // Besides the two ends, bar[2] and bar[7] are held by ground masses two cells below them, in
    // columns 5 and 10. The supports are softer than the bar itself, 2.0 against 3.0.
    b.link(bar[2], b.ground(5, 10), 2.0, 20.0);
    b.link(bar[7], b.ground(10, 10), 2.0, 20.0);
    // The hammer starts displaced by 3 with velocity -2, so it moves towards the bar, which rests
    // at 0. It weighs 200 against 60 for a bar mass.
    int hammer = b.mass(7, 5, 3.0, -2.0, 200.0);
    b.link(hammer, bar[4], 20.0, 50.0, kLinkHammer);
    b.outputs(bar[1], bar[6]);
    b.text(12, 12, "Struck bar: a heavy hammer mass falls onto a bar of ten masses.");
    b.text(12, 36, "The Hammer link pushes only while the hammer touches the bar.");
    b.text(12, 280, "Press Return. Change the hammer's v0 to strike harder or softer.");
    return b;
}

Builder BowedString() {
    Builder b;
    auto s = b.string(1, 8, 14, 1.2, 5.0);
    // The bow is a ground mass sliding at constant speed over the string.
    int bow = b.ground(5, 5, 300.0);
    int l = b.link(bow, s[3], 0.0, 0.0, kLinkBow);
    Curve c;
    // Mirrored about zero: no friction at equal speed, the peak of 100 at a difference of 10, then
    // a fall to 0 at 60. The falling part is what lets a bowed string break loose after it has
    // stuck to the bow. Only this link gets the curve; the string's links keep the default.
    c.points = {{{-60, 0}, {-20, 90}, {-10, 100}, {0, 0}, {10, 100}, {20, 90}, {60, 0}}};
    b.model.links[l].curve = c;
    b.outputs(s[5], s[9]);
    b.text(12, 12, "Bowed string: a ground mass moving at 300 m/s rubs the string.");
    b.text(12, 36, "The Bow link's friction follows its curve over the relative velocity.");
    b.text(12, 280, "Double-click the Bow link and press Edit graph to shape the friction.");
    return b;
}

Builder RubberBand() {
    Builder b;
    Curve c; // stiffness grows with the stretch, as rubber hardens
    c.points = {{{-75, 100}, {-50, 60}, {-20, 20}, {0, 4}, {20, 20}, {50, 60}, {75, 100}}};
    // Has to come before the first link() call, which passes the default curve on to each new
    // link.
    b.settings.defaultCurve = c;
    int left = b.ground(1, 7);
    int previous = left;
    std::vector<int> free;
    for (int i = 0; i < 8; ++i) {
        // Only the third mass is displaced; its neighbours start at 0, so the two links beside it
        // begin fully stretched while the others are slack.
        int m = b.mass(2 + i, 7, i == 2 ? 300.0 : 0.0);
        free.push_back(m);
        b.link(previous, m, 0.0, 10.0, kLinkGum);
        previous = m;
    }
    b.link(previous, b.ground(10, 7), 0.0, 10.0, kLinkGum);
    b.outputs(free[1], free[5]);
    b.text(12, 12, "Rubber band: Gum links whose stiffness grows as they stretch.");
    b.text(12, 36, "Plucked hard (300 mm), its pitch falls as the swing dies away.");
    b.text(12, 250, "Double-click a Gum link and press Edit graph to shape its curve.");
    return b;
}

Builder EnergyOscillator() {
    Builder b;
    int g = b.ground(1, 7);
    int m1 = b.mass(4, 7, 0.5);
    // The spring holds it, the Energy link feeds more than the damper takes.
    b.link(g, m1, 0.6, 10.0);
    // A second link between the same two masses, so both act on m1 at once: Z is 40 here against
    // 10 on the spring above.
    b.link(g, m1, 0.3, 40.0, kLinkEnergy);
    auto s = std::vector<int>{b.mass(7, 7), b.mass(10, 7), b.mass(13, 7)};
    b.link(m1, s[0], 0.4, 5.0);
    b.link(s[0], s[1], 0.4, 5.0);
    b.link(s[1], s[2], 0.4, 5.0);
    b.link(s[2], b.ground(15, 7), 0.4, 5.0);
    b.outputs(m1, s[2]);
    b.settings.renderOptions.renderLength = 3.0;
    b.text(12, 12, "Energy oscillator: an Energy link feeds the first mass with energy.");
    b.text(12, 36, "It outweighs the damping, so the tone swells instead of dying away.");
    b.text(12, 250, "Raise the Energy link's Z to make it swell faster. Careful!");
    return b;
}

Builder Plate() {
    Builder b;
    // A 5 x 6 grid in the order Plate links it, pinned at its four corners.
    const int w = 5, rows = 6;
    std::vector<int> grid;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < w; ++c) {
            bool corner = (r == 0 || r == rows - 1) && (c == 0 || c == w - 1);
            // Filled row by row, because at() below finds a mass as r * w + c: at(1, 4) is 4 * 5 +
            // 1 = 21. Neighbours are two cells apart, so the last column is cell 10 and the last
            // row cell 13.
            grid.push_back(corner ? b.ground(2 + 2 * c, 3 + 2 * r) : b.mass(2 + 2 * c, 3 + 2 * r));
        }
    // Tools > Plate on all masses, then every link given the plate's stiffness.
    MakePlate(b.model, b.settings.defaultCurve);
    // Runs over all links of the model, so a link with values of its own would have to be added
    // after this loop.
    for (Link& link : b.model.links) {
        link.stiffness = 1.0;
        link.damping = 30.0;
    }
    b.deselect();
    auto at = [&](int c, int r) { return grid[r * w + c]; };
    b.model.masses[at(1, 1)].v0 = 0.5;
    b.model.masses[at(3, 4)].v0 = -0.3;
    b.outputs(at(2, 2), at(1, 4));
    b.text(12, 12, "Plate: 30 masses linked by Tools > Plate, pinned at the corners.");
    b.text(12, 372, "Two masses are struck (v0). Select masses and try Tools > Plate.");
    return b;
}

Builder Cube() {
    Builder b;
    // Two squares of four corners, the second shifted by two cells right and down, which draws the
    // cube in perspective.
    const int pos[8][2] = {{3, 4}, {9, 4}, {3, 10}, {9, 10}, {5, 6}, {11, 6}, {5, 12}, {11, 12}};
    std::vector<int> m;
    // Mass 0 is the fixed corner. The weights climb with the index, from 30 for mass 1 to 90 for
    // mass 7, so no two free corners weigh the same.
    for (int i = 0; i < 8; ++i)
        m.push_back(i == 0 ? b.ground(pos[i][0], pos[i][1])
                           : b.mass(pos[i][0], pos[i][1], 0.0, 0.0, 20.0 + 10.0 * i));
    // Tools > Cube: every mass linked with every other.
    MakeCube(b.model, b.settings.defaultCurve);
    for (Link& link : b.model.links) {
        link.stiffness = 0.5;
        link.damping = 25.0;
    }
    b.deselect();
    b.model.masses[m[7]].v0 = 0.4;
    b.outputs(m[3], m[6]);
    b.text(12, 12, "Cube: eight masses, every one linked with every other (Tools > Cube).");
    b.text(12, 348, "Different weights make an inharmonic, bell-like ring.");
    return b;
}

Builder InputDriven() {
    Builder b;
    // Mass 1 follows the left channel of the input file; the string resonates.
    int g = b.ground(1, 7);
    // The ground mass before it takes index 0, which makes this mass 1. No link joins the two: the
    // input moves this mass, and only the string's first link hangs on it.
    int in = b.mass(2, 7);
    std::vector<int> s;
    int previous = in;
    for (int i = 0; i < 10; ++i) {
        int m = b.mass(3 + i, 7);
        s.push_back(m);
        b.link(previous, m, 0.9, 60.0);
        previous = m;
    }
    b.link(previous, b.ground(13, 7), 0.9, 60.0);
    (void)g;
    b.settings.inputLeft = in;
    b.settings.inputRight = in;
    // Must stay the same name as the file main() renders into the output directory.
    b.settings.renderOptions.setInputFile("excitation.wav");
    b.outputs(s[4], s[8]);
    b.text(12, 12, "Input driven: the first free mass follows the input WAV file,");
    b.text(12, 36, "and the string behind it filters the sound (excitation.wav).");
    b.text(12, 250, "Render > Options... chooses another stereo 16-bit input file.");
    return b;
}

Builder Stereo() {
    Builder b;
    auto high = b.string(1, 5, 8, 2.5, 30.0);
    auto low = b.string(1, 10, 14, 1.0, 30.0);
    // A weak bridge lets the strings share their energy.
    b.link(high[3], low[5], 0.05, 10.0);
    // The two strings start differently: the short one is displaced in a triangle, the long one is
    // struck at a single mass.
    Pluck(b, high, 2, 1.5);
    b.model.masses[low[9]].v0 = 0.3;
    b.outputs(high[4], low[7]);
    b.text(12, 12, "Stereo: the left output listens to the short string,");
    b.text(12, 36, "the right output to the long one; a weak link couples them.");
    b.text(12, 300, "Move the OutL and OutR markers to hear other places.");
    return b;
}

Builder Faders() {
    Builder b;
    auto s = b.string(1, 8, 12, 1.5, 25.0);
    Pluck(b, s, 5, 1.0);
    // Second mass from either end of twelve, with both outputs between them.
    b.settings.faderLeft = s[1];
    b.settings.faderRight = s[10];
    b.outputs(s[4], s[7]);
    b.text(12, 12, "Faders: the two fader masses sit near the ends of this string.");
    b.text(12, 36, "Render on DSP (Space) or open the 3D view (Ctrl+Space),");
    b.text(12, 60, "then move the faders of the Accelerators panel to push them.");
    return b;
}

// Renders a model the way Render to RAM does and keeps KYMTEMP.WAV as path.
bool RenderTo(const Builder& b, const std::filesystem::path& path) {
    // The arrays are loaded at the sample rate of the same render options the simulation gets
    // below, so the two agree. A refused model returns here, before anything is rendered.
    auto arrays = EngineArrays::allocate();
    if (!arrays || arrays->loadModel(b.settings.renderOptions.sampleRate, b.model, b.settings) !=
                       LoadResult::kOk)
        return false;
    Simulation sim(b.settings.renderOptions, *arrays, nullptr, "excitation");
    if (sim.renderToFile() != kRenderOk) return false;
    std::error_code ec;
    // The render always lands under one fixed name, hence the copy to path; overwriting lets the
    // tool run again over an existing gallery.
    std::filesystem::copy_file(kTempWaveFile, path,
                               std::filesystem::copy_options::overwrite_existing, ec);
    std::filesystem::remove(kTempWaveFile, ec);
    std::filesystem::remove(kTempSamplesFile, ec);
    return !ec;
}

} // namespace
} // namespace kymata

int main(int argc, char** argv) {
    using namespace kymata;
    std::string dir = argc > 1 ? argv[1] : ".";
    // The first member becomes the file name, without its extension. The builders run one by one
    // in the loop below, each on a fresh Builder.
    const std::vector<std::pair<const char*, std::function<Builder()>>> examples = {
        {"plucked-string", PluckedString},
        {"struck-bar", StruckBar},
        {"bowed-string", BowedString},
        {"rubber-band", RubberBand},
        {"energy-oscillator", EnergyOscillator},
        {"plate", Plate},
        {"cube", Cube},
        {"input-driven", InputDriven},
        {"stereo", Stereo},
        {"faders", Faders},
    };
    int failures = 0;
    for (const auto& [name, build] : examples) {
        Builder b = build();
        std::string path = dir + "/" + name + ".kym";
        std::string error;
        if (!SaveKymFile(path, b.model, b.settings, &error)) {
            // A failed save is reported and counted but does not stop the remaining examples; the
            // exit code turns to 1 at the end.
            std::fprintf(stderr, "%s: %s\n", path.c_str(), error.c_str());
            ++failures;
        }
    }
    // The input-driven example listens to the struck bar, rendered by the engine.
    Builder bar = StruckBar();
    // This is a new copy of the bar, so the one-second length applies to the excitation only and
    // not to the struck-bar model saved above.
    bar.settings.renderOptions.renderLength = 1.0;
    if (!RenderTo(bar, std::filesystem::path(dir) / "excitation.wav")) {
        std::fprintf(stderr, "could not render excitation.wav\n");
        ++failures;
    }
    return failures ? 1 : 0;
}
