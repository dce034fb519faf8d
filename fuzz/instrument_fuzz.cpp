// SPDX-License-Identifier: GPL-3.0-or-later
// Model bytes (.kym or JSON) -> an instrument -> samples. Besides crashes it
// catches a sample that is not a number or lies beyond full scale, whatever
// the model holds (a model that barely moves once made it put out infinity).
#include "core/instrument/instrument.h"
#include "core/instrument/instrument_model.h"
#include "core/model/json_file.h"
#include "core/model/kym_file.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Low, so that the levelling run of a large model stays quick.
constexpr double kRate = 8000.0;

void Require(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "instrument_fuzz: %s\n", what);
    std::abort();
}

void CheckBlock(const std::vector<float>& left, const std::vector<float>& right) {
    for (std::size_t i = 0; i < left.size(); ++i) {
        Require(std::isfinite(left[i]) && std::isfinite(right[i]), "a sample is not finite");
        Require(std::abs(left[i]) <= 1.0f && std::abs(right[i]) <= 1.0f,
                "a sample lies beyond full scale");
    }
}

void Play(const kymata::Model& model, kymata::SettingsBlock settings) {
    // The input file would be read from wherever the fuzzer runs.
    settings.renderOptions.setInputFile("");
    kymata::InstrumentOptions options;
    options.voices = 4;
    std::string error;
    const auto prepared =
        kymata::InstrumentModel::prepare(model, settings, {}, kRate, options, error);
    if (!prepared) {
        Require(!error.empty(), "a refusal without a reason");
        return;
    }
    Require(std::isfinite(prepared->level()) && prepared->level() > 0.0,
            "the level is not a positive number");
    kymata::Instrument instrument(kRate, options);
    instrument.setModel(prepared.get());
    std::vector<float> left(200), right(200);
    const int root = prepared->rootNote();
    const int notes[] = {root, root + 7, root - 12, prepared->highestPlayableNote()};
    for (int note : notes) {
        instrument.noteOn(std::clamp(note, 0, 127), 127);
        instrument.process(left.data(), right.data(), static_cast<int>(left.size()));
        CheckBlock(left, right);
    }
    instrument.setFader(0, 1.0);
    instrument.setPitchBend(8191);
    instrument.allNotesOff();
    for (int block = 0; block < 4; ++block) {
        instrument.process(left.data(), right.data(), static_cast<int>(left.size()));
        CheckBlock(left, right);
    }
    instrument.setModel(nullptr);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kymata::Model model;
    kymata::SettingsBlock settings;
    if (kymata::ReadKym(std::span<const std::uint8_t>(data, size), model, settings))
        Play(model, settings);
    kymata::Model fromJson;
    kymata::SettingsBlock jsonSettings;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (kymata::ReadJson(text, fromJson, jsonSettings)) Play(fromJson, jsonSettings);
    return 0;
}
