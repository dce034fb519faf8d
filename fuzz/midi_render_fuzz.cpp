// SPDX-License-Identifier: GPL-3.0-or-later
// MIDI file bytes -> the reader -> a render through a small string. Besides
// crashes it catches: a refusal without a reason or that keeps events, events
// out of time order or not channel messages, and a sample that is not a number
// or lies beyond full scale.
#include "core/instrument/instrument_model.h"
#include "core/instrument/midi_file.h"
#include "core/instrument/midi_render.h"
#include "core/model/model.h"
#include "core/model/settings_block.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

constexpr double kRate = 8000.0;
// Longer songs are read and checked but not rendered: the fuzzer's time goes
// into the reader and the instrument, not into hours of silence.
constexpr double kLongestRenderSeconds = 4.0;

void Require(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "midi_render_fuzz: %s\n", what);
    std::abort();
}

// A string of six masses between two fixed ones, plucked, outputs on it.
const kymata::InstrumentModel& StringModel() {
    static const std::unique_ptr<kymata::InstrumentModel> prepared = [] {
        kymata::Model model;
        for (int i = 0; i < 8; ++i) {
            kymata::Mass mass;
            mass.m = 1000.0;
            mass.z0 = i == 3 ? 1.0 : 0.0;
            mass.fixed = i == 0 || i == 7 ? 1 : 0;
            if (mass.fixed) mass.m = 1.0e300;
            model.masses.insert(mass);
        }
        for (int i = 0; i < 7; ++i) {
            kymata::Link link;
            link.massA = static_cast<std::int16_t>(i);
            link.massB = static_cast<std::int16_t>(i + 1);
            link.stiffness = 0.05;
            link.damping = 1.0;
            model.links.insert(link);
        }
        kymata::SettingsBlock settings;
        settings.setMarkerIndices({1, 2, 3, 4, 5, 6});
        std::string error;
        auto m = kymata::InstrumentModel::prepare(model, settings, {}, kRate, {}, error);
        Require(m != nullptr, "the string model is refused");
        return m;
    }();
    return *prepared;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kymata::MidiFile song;
    std::string error;
    if (!song.parse(data, size, error)) {
        Require(!error.empty(), "a refusal without a reason");
        Require(song.events().empty(), "a refused file keeps events");
        return 0;
    }
    Require(std::isfinite(song.lengthSeconds()) && song.lengthSeconds() >= 0.0,
            "the song's length is not a number of seconds");
    double last = 0.0;
    for (const kymata::MidiEvent& e : song.events()) {
        Require(e.seconds >= last, "events out of time order");
        Require(e.seconds <= song.lengthSeconds(), "an event after the song's end");
        Require((e.bytes[0] & 0x80) != 0 && e.bytes[0] < 0xF0,
                "an event that is no channel message");
        Require(e.size == 2 || e.size == 3, "an event of the wrong size");
        last = e.seconds;
    }
    if (song.lengthSeconds() > kLongestRenderSeconds) return 0;
    kymata::InstrumentOptions options;
    options.voices = 4;
    RenderMidi(StringModel(), song, options, [](const float* l, const float* r, int n) {
        for (int i = 0; i < n; ++i) {
            Require(std::isfinite(l[i]) && std::isfinite(r[i]), "a sample is not finite");
            Require(std::abs(l[i]) <= 1.0f && std::abs(r[i]) <= 1.0f,
                    "a sample lies beyond full scale");
        }
        return true;
    });
    return 0;
}
