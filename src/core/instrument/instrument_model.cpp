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
const double kLevelTarget = std::pow(10.0, kLevelDb / 20.0);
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
    // Below this no key of a keyboard's middle would lie under the Nyquist.
    if (!(sampleRate >= kMinimumSampleRate)) {
        error = "the sample rate is below 8000 Hz";
        return nullptr;
    }
    std::unique_ptr<InstrumentModel> m(new InstrumentModel());
    m->fs_ = sampleRate;
    const LoadResult loaded = m->network_.build(model, settings);
    if (loaded != LoadResult::kOk) {
        error = LoadRefusalText(loaded);
        return nullptr;
    }
    m->network_.setBowRate(settings.renderOptions.sampleRate);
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

    m->modes_ = AnalyseHeardModes(model, settings, sampleRate);
    m->rootGiven_ = options.rootNote >= 0;
    if (m->rootGiven_) {
        m->root_ = std::min(options.rootNote, 127);
    } else if (m->hasLinearFundamental()) {
        m->root_ = std::clamp(NearestNote(m->fundamentalHz(), options.tuningA4).note, 0, 127);
    }
    if (m->hasLinearFundamental())
        m->rootCents_ = (NoteNumber(m->fundamentalHz(), options.tuningA4) - m->root_) * 100.0;
    m->findStiffest();
    // The root's own bend of its partials, at the lowest factor that plays it.
    for (int k = 1; k <= kMaxOversampling && m->rootWarp_.empty(); ++k) {
        const double fsV = m->voiceRate(m->root_, 440.0, k);
        if (fsV <= 0.0 && k < kMaxOversampling) continue;
        for (double lambda : m->lowLambdas_)
            m->rootWarp_.push_back(fsV > 0.0 ? std::max(0.0, m->warpCents(lambda, fsV)) : 0.0);
    }
    if (m->voiceRate(0, options.tuningA4, kMaxOversampling) <= 0.0) {
        char rate[32];
        std::snprintf(rate, sizeof rate, "%.0f", sampleRate);
        error = std::string("the model is unstable at every note at ") + rate + " Hz";
        return nullptr;
    }
    m->computeLevel(options);
    return m;
}

double InstrumentModel::hzOf(double note, double a4) const {
    // With a root note given, the root plays the fundamental itself;
    // otherwise every note plays its equal-tempered frequency.
    return rootGiven_ ? fundamentalHz() * std::exp2((note - root_) / 12.0)
                      : a4 * std::exp2((note - 69.0) / 12.0);
}

double InstrumentModel::tuningOffset(double a4) const {
    if (rootGiven_ || !modes_.hasLinearFundamental || !(a4 > 0.0)) return 0.0;
    return 12.0 * std::log2(a4 / 440.0);
}

double InstrumentModel::voiceRate(double note, double a4, int factor) const {
    const double stepping = fs_ * factor;
    double fsV;
    if (!modes_.hasLinearFundamental) {
        fsV = stepping / std::exp2((note - root_) / 12.0);
    } else {
        const double theta = 2.0 * std::numbers::pi * hzOf(note, a4) / stepping;
        if (!(theta > 0.0) || theta >= std::numbers::pi) return 0.0;
        // The rate at which the recurrence rings the fundamental mode at theta
        // radians a sample: cos(theta) = 1 - lambda / (2 fsV^2).
        fsV = std::sqrt(modes_.fundamentalLambda) / (2.0 * std::sin(theta / 2.0));
    }
    if (!std::isfinite(fsV) || fsV <= 0.0 || fsV < minRate_) return 0.0;
    return fsV;
}

double InstrumentModel::warpCents(double lambda, double fsV) const {
    // How far the recurrence at fsV raises a mode's ratio to the fundamental
    // above the network's own ratio, in cents (a mode near the rate's Nyquist
    // rises more than a low one); infinite where it would not ring.
    const double x = std::sqrt(lambda) / (2.0 * fsV);
    const double x1 = std::sqrt(modes_.fundamentalLambda) / (2.0 * fsV);
    if (x >= 1.0 || x1 >= 1.0) return INFINITY;
    const double ratio = std::sqrt(lambda / modes_.fundamentalLambda);
    return 1200.0 * std::log2(std::asin(x) / std::asin(x1) / ratio);
}

int InstrumentModel::oversampling(double note, double a4) const {
    const double nyquist = fs_ / 2.0;
    const double hz = modes_.hasLinearFundamental ? hzOf(note, a4) : 0.0;
    for (int k = 1; k < kMaxOversampling; ++k) {
        const double fsV = voiceRate(note, a4, k);
        if (fsV <= 0.0) continue;
        // The lowest partials heard keep their ratios to the fundamental
        // within a few cents of the root note's.
        bool inTune = true;
        for (std::size_t i = 0; i < lowLambdas_.size() && inTune; ++i) {
            const double ratio = std::sqrt(lowLambdas_[i] / modes_.fundamentalLambda);
            if (ratio <= 1.0 || hz * ratio >= nyquist) continue;
            inTune = warpCents(lowLambdas_[i], fsV) <= rootWarp_[i] + kWarpCents;
        }
        if (inTune) return k;
    }
    return kMaxOversampling;
}

void InstrumentModel::findStiffest() {
    // The lowest modes' eigenvalues, as the recurrence at fs rang them.
    constexpr std::size_t kPartials = 6;
    for (double f : modes_.frequenciesHz) {
        if (lowLambdas_.size() >= kPartials) break;
        if (f <= 0.0 || f >= fs_ / 2.0) continue;
        lowLambdas_.push_back(2.0 * fs_ * fs_ * (1.0 - std::cos(2.0 * std::numbers::pi * f / fs_)));
    }
    // The linear network at rest: exactly stable above sqrt(lambdaMax) / 2.
    minRate_ = std::sqrt(std::max(0.0, modes_.lambdaMax)) / 2.0 * 1.001;
    // Gum links stiffen along their curve, Hammer links act when they touch and
    // Bow links damp by their curve: a bound on every mass's rate from its
    // links at their stiffest (Gershgorin's circles of the step's matrix),
    // with damping, as the explicit recurrence needs it: a / fsV^2 + 2 b / fsV
    // below 4.
    const int masses = network_.massCount();
    std::vector<double> stiff(static_cast<std::size_t>(masses), 0.0);
    std::vector<double> damp(static_cast<std::size_t>(masses), 0.0);
    bool nonlinear = false;
    for (const VoiceNetwork::LinkRow& l : network_.links()) {
        double k = std::abs(l.stiffness);
        double bow = 0.0;
        using Law = VoiceNetwork::Law;
        if (l.law == Law::kGum || l.law == Law::kBow) {
            const CurveTable& t = network_.curves()[static_cast<std::size_t>(l.curve)];
            if (l.law == Law::kGum) {
                // The tangent stiffness of the force c(d) d at every corner.
                k = std::max(std::abs(t.y[1]), std::abs(t.y[7]));
                for (int i = 1; i < CurveTable::kSize; ++i)
                    for (int side = 0; side < 2; ++side) {
                        const int seg = std::min(i + side, CurveTable::kSize - 1);
                        const double d = std::clamp(t.x[static_cast<std::size_t>(i)], -1.0, 1.0);
                        k = std::max(k, std::abs(t.y[static_cast<std::size_t>(i)] +
                                                 d * t.slope[static_cast<std::size_t>(seg)]));
                    }
            } else {
                k = 0.0;
                for (double y : t.y)
                    bow = std::max(bow, std::abs(y));
            }
            nonlinear = true;
        }
        if (l.law == Law::kHammer) nonlinear = true;
        for (int end : {l.a, l.b}) {
            stiff[static_cast<std::size_t>(end)] += 2.0 * k + 4.0 * bow;
            damp[static_cast<std::size_t>(end)] += 2.0 * std::abs(l.damping);
        }
    }
    if (!nonlinear) return;
    constexpr double kMargin = 0.9;
    const auto& io = network_.io();
    for (int i = 0; i < masses; ++i) {
        if (network_.invMassDt2(i, 1.0) == 0.0 || i == io[EngineArrays::kInputLeft] ||
            i == io[EngineArrays::kInputRight])
            continue;
        const double m = 1.0 / network_.invMassDt2(i, 1.0); // kg
        const double a = stiff[static_cast<std::size_t>(i)] / m;
        const double b = damp[static_cast<std::size_t>(i)] * 1e-9 / m;
        // 4 g fsV^2 - 2 b fsV - a > 0.
        const double g = 4.0 * kMargin;
        const double need = (2.0 * b + std::sqrt(4.0 * b * b + 4.0 * g * a)) / (2.0 * g);
        if (std::isfinite(need)) minRate_ = std::max(minRate_, need);
    }
}

VoiceInput InstrumentModel::newInput() const {
    VoiceInput in;
    in.frames = input_.empty() ? nullptr : input_.data();
    in.count = static_cast<std::int64_t>(input_.size() / 2);
    return in;
}

bool InstrumentModel::loadInput(const SettingsBlock& settings, const std::string& modelPath,
                                std::string& error, const std::vector<std::uint8_t>* given) {
    const std::string inputFile = settings.renderOptions.inputFileString();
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
    InputWavStatus status = given != nullptr ? in.openCopy(*given) : in.open(path);
    if (status == InputWavStatus::kOk) status = in.readAll(&input_);
    if (status != InputWavStatus::kOk) {
        error = InputWav::message(status);
        return false;
    }
    return true;
}

void InstrumentModel::fillInput(double& position, double step, int steps, std::int16_t* out) const {
    const std::int64_t count = inputFrames();
    const std::int16_t* frames = input_.data();
    double pos = position;
    for (int n = 0; n < steps; ++n, pos += step) {
        const auto i = static_cast<std::int64_t>(pos);
        const double t = pos - static_cast<double>(i);
        for (int c = 0; c < 2; ++c) {
            const double a = i < count ? frames[2 * i + c] : 0.0;
            const double b = i + 1 < count ? frames[2 * (i + 1) + c] : 0.0;
            out[2 * n + c] = static_cast<std::int16_t>(std::lround(a + (b - a) * t));
        }
    }
    position = pos;
}

void InstrumentModel::computeLevel(const InstrumentOptions& options) {
    const int factor = oversampling(root_, options.tuningA4);
    const double fsV = voiceRate(root_, options.tuningA4, factor);
    auto voice = std::make_unique<ScalarVoice>();
    voice->start(network_, fsV, 1.0);
    // The input file in the root note's time, as its voices play it.
    const double step = fs_ / fsV;
    double position = 0.0;
    std::vector<std::int16_t> inputFrames(2048);
    const int total = std::max(1, static_cast<int>(std::lround(kLevellingSeconds * fs_))) * factor;
    std::vector<double> left(1024), right(1024);
    double peak = 0.0;
    for (int done = 0; done < total;) {
        const int frames = std::min(1024, total - done);
        VoiceInput input;
        if (!input_.empty()) {
            fillInput(position, step, frames, inputFrames.data());
            input = {inputFrames.data(), frames, 0};
        }
        voice->run(frames, input, left.data(), right.data());
        for (int n = 0; n < frames; ++n)
            peak = std::max({peak, std::abs(left[static_cast<std::size_t>(n)]),
                             std::abs(right[static_cast<std::size_t>(n)])});
        done += frames;
    }
    levellingPeak_ = peak;
    level_ = std::isfinite(peak) && peak >= kLevelFloor ? kLevelTarget / peak : 1.0;
    // The faders' travel: the model's own displacements.
    double largest = std::isfinite(peak) ? peak : 0.0;
    for (int i = 0; i < network_.massCount(); ++i)
        largest = std::max(largest, std::abs(network_.z0(i)));
    travel_ = largest > kLevelFloor ? largest : 1e-3;
    for (const VoiceNetwork::LinkRow& l : network_.links())
        if (l.law == VoiceNetwork::Law::kEnergy) drivesItself_ = true;
}

std::string NoteCostText(const InstrumentModel& model, double a4) {
    int top = 1, first = 128;
    for (int n = 127; n >= 0; --n) {
        const int factor = model.oversampling(n, a4);
        top = std::max(top, factor);
        if (factor > 1) first = n;
    }
    if (top <= 1) return "every key plays at the root's cost";
    return "every key plays; up to " + std::to_string(top) + "x the work above " + NoteName(first);
}

std::unique_ptr<InstrumentModel> LoadInstrumentModel(const std::string& path, double sampleRate,
                                                     const InstrumentOptions& options,
                                                     std::string& error) {
    Model model;
    SettingsBlock settings;
    if (FileResult loaded = LoadModelFile(path, model, settings); !loaded) {
        error = std::move(loaded.message);
        return nullptr;
    }
    return InstrumentModel::prepare(model, settings, path, sampleRate, options, error);
}

} // namespace kymata
