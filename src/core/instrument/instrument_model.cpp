// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/instrument/instrument_model.h"

#include "core/audio/input_wav.h"
#include "core/engine/load_refusal.h"
#include "core/engine/silence_reason.h"
#include "core/engine/simulation.h"
#include "core/instrument/scalar_voice.h"
#include "core/model/file_io.h"
#include "core/model/model_check.h"
#include "core/model/model_file.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>

namespace kymata {

namespace {

// The levelling run: long enough for a struck or plucked model to reach its
// peak, short enough to prepare the largest model in a fraction of a second.
constexpr double kLevellingSeconds = 1.0;
// -6 dBFS.
const double kLevelTarget = std::pow(10.0, -6.0 / 20.0);
// A model whose outputs move less than this in the levelling run (at rest, or a
// start displacement of 1e-310 mm) is not levelled: it plays unscaled, as quiet
// as it is, instead of being blown up to full scale by 0.5 / 1e-317 = inf.
constexpr double kLevelFloor = 1.0e-12;

} // namespace

std::unique_ptr<InstrumentModel>
InstrumentModel::prepare(const Model& model, const SettingsBlock& settings,
                         const std::string& modelPath, double sampleRate,
                         const InstrumentOptions& options, std::string& error,
                         const std::vector<std::uint8_t>* inputFile) {
    if (!(sampleRate >= 1.0)) {
        error = "the sample rate is below 1 Hz";
        return nullptr;
    }
    std::unique_ptr<InstrumentModel> m(new InstrumentModel());
    m->fs_ = sampleRate;
    const LoadResult loaded = m->network_.Build(model, settings);
    if (loaded != LoadResult::kOk) {
        error = LoadRefusalText(loaded);
        return nullptr;
    }
    if (m->network_.massCount() == 0) {
        error = "the model has no masses to play";
        return nullptr;
    }
    // What a render refuses, and outputs that never move (nothing but a
    // constant would sound).
    if (!CheckModelNumbers(model, &error)) return nullptr;
    if (WhySilent(model, settings) == SilenceReason::kOutputsOnFixedMasses) {
        error = SilenceMessage(SilenceReason::kOutputsOnFixedMasses);
        return nullptr;
    }
    if (!m->loadInput(settings, modelPath, error, inputFile)) return nullptr;

    m->modes_ = AnalyseModes(model, settings, sampleRate);
    m->rootGiven_ = options.rootNote >= 0;
    if (m->rootGiven_) {
        m->root_ = std::min(options.rootNote, 127);
    } else if (m->hasLinearFundamental()) {
        m->root_ = std::clamp(NearestNote(m->fundamentalHz(), options.tuningA4).note, 0, 127);
    }
    if (m->hasLinearFundamental())
        m->rootCents_ = (NoteNumber(m->fundamentalHz(), options.tuningA4) - m->root_) * 100.0;
    for (int n = 127; n >= 0; --n)
        if (m->voiceRate(n, options.tuningA4) > 0.0) {
            m->highest_ = n;
            break;
        }
    if (m->highest_ < 0) {
        char rate[32];
        std::snprintf(rate, sizeof rate, "%.0f", sampleRate);
        error = std::string("the model is unstable at every note at ") + rate + " Hz";
        return nullptr;
    }
    m->computeLevel(options);
    return m;
}

double InstrumentModel::voiceRate(double note, double a4) const {
    double fsV;
    if (!modes_.hasLinearFundamental) {
        fsV = fs_ / std::exp2((note - root_) / 12.0);
    } else {
        // With a root note given, the root plays the fundamental itself;
        // otherwise every note plays its equal-tempered frequency.
        const double hz = rootGiven_ ? fundamentalHz() * std::exp2((note - root_) / 12.0)
                                     : a4 * std::exp2((note - 69.0) / 12.0);
        const double theta = 2.0 * std::numbers::pi * hz / fs_;
        if (!(theta > 0.0) || theta >= std::numbers::pi) return 0.0;
        // The rate at which the recurrence rings the fundamental mode at theta
        // radians a sample: cos(theta) = 1 - lambda / (2 fsV^2).
        fsV = std::sqrt(modes_.fundamentalLambda) / (2.0 * std::sin(theta / 2.0));
    }
    if (!std::isfinite(fsV) || fsV <= 0.0) return 0.0;
    if (modes_.lambdaMax / (fsV * fsV) >= 4.0) return 0.0;
    return fsV;
}

VoiceInput InstrumentModel::newInput() const {
    VoiceInput in;
    in.frames = input_.empty() ? nullptr : input_.data();
    in.count = static_cast<std::int64_t>(input_.size() / 2);
    return in;
}

bool InstrumentModel::loadInput(const SettingsBlock& settings, const std::string& modelPath,
                                std::string& error, const std::vector<std::uint8_t>* given) {
    const std::string inputFile = settings.renderOptions.InputFile();
    if (inputFile.empty()) return true;
    namespace fs = std::filesystem;
    std::error_code ec;
    std::string path = InputPathBesideModel(inputFile, modelPath);
    // As a render: the path as stored, else its name in the current directory.
    if (!fs::exists(path, ec) || fs::is_directory(path, ec)) path = LastPathComponent(path);
    inputPath_ = path;
    // A file shorter than its header says feeds zeros from its end, as a render:
    // only what it holds is read, and no more than a stated limit.
    InputWav in;
    InputWavStatus status = given != nullptr ? in.OpenCopy(*given) : in.Open(path);
    if (status == InputWavStatus::kOk) status = in.ReadAll(&input_);
    if (status != InputWavStatus::kOk) {
        error = InputWav::Message(status);
        return false;
    }
    return true;
}

void InstrumentModel::computeLevel(const InstrumentOptions& options) {
    const int note = std::min(root_, highest_);
    const double fsV = voiceRate(note, options.tuningA4);
    auto voice = std::make_unique<ScalarVoice>();
    voice->Start(network_, fsV, 1.0);
    VoiceInput input = newInput();
    const int total = std::max(1, static_cast<int>(std::lround(kLevellingSeconds * fs_)));
    std::vector<double> left(1024), right(1024);
    double peak = 0.0;
    for (int done = 0; done < total;) {
        const int frames = std::min(1024, total - done);
        voice->Run(frames, input, left.data(), right.data());
        for (int n = 0; n < frames; ++n)
            peak = std::max({peak, std::abs(left[static_cast<std::size_t>(n)]),
                             std::abs(right[static_cast<std::size_t>(n)])});
        done += frames;
    }
    levellingPeak_ = peak;
    level_ = std::isfinite(peak) && peak >= kLevelFloor ? kLevelTarget / peak : 1.0;
}

std::unique_ptr<InstrumentModel> LoadInstrumentModel(const std::string& path, double sampleRate,
                                                     const InstrumentOptions& options,
                                                     std::string& error) {
    Model model;
    SettingsBlock settings;
    if (!LoadModelFile(path, model, settings, &error)) return nullptr;
    return InstrumentModel::prepare(model, settings, path, sampleRate, options, error);
}

} // namespace kymata
