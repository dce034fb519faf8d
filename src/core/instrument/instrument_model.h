// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Everything one model needs to be played at one sample rate: the voices'
// network, the modes, the root note, the highest playable note, the level and
// the input file's frames (preloaded). Built off the audio thread (it
// allocates and reads files), then immutable and shared by every voice.
#include "core/analysis/modes.h"
#include "core/instrument/instrument_options.h"
#include "core/instrument/voice_network.h"
#include "core/model/model.h"
#include "core/model/settings_block.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kymata {

class InstrumentModel {
public:
    // The lowest host rate an instrument plays at.
    static constexpr double kMinimumSampleRate = 8000.0;
    // The model made playable at sampleRate, or nullptr with the reason for a
    // person in error (to follow "file: "): the engine's refusal, no masses, a
    // number the engine cannot use ("Mass 3: m must be 0 or a positive number"), both
    // outputs on fixed masses, an input file that is no plain file or cannot be
    // read ("Input File not found!", "Input File not valid!"), or no note at
    // which the network stays stable. modelPath (may be empty) is where the
    // model was loaded from: its input file is also looked for beside it.
    // inputFile, when given, is the input file's contents, read by the caller
    // (a plugin plays the copy a project kept); the disk is then not read.
    static std::unique_ptr<InstrumentModel>
    prepare(const Model& model, const SettingsBlock& settings, const std::string& modelPath,
            double sampleRate, const InstrumentOptions& options, std::string& error,
            const std::vector<std::uint8_t>* inputFile = nullptr);

    double sampleRate() const { return fs_; }
    const VoiceNetwork& network() const { return network_; }
    const ModeAnalysis& modes() const { return modes_; }
    // True when the notes are tuned from the model's fundamental.
    bool hasLinearFundamental() const { return modes_.hasLinearFundamental; }
    double fundamentalHz() const { return modes_.fundamentalHz; }
    // The note that plays the model at (about) its own pitch: the one nearest
    // the fundamental, the option's, or 60 without a fundamental.
    int rootNote() const { return root_; }
    // The fundamental's deviation from the root note in cents (0 without one).
    double rootCents() const { return rootCents_; }
    // Every note plays: kept for the windows that still show it.
    int highestPlayableNote() const { return 127; }
    // Output scale: metres to full scale, so that the root note at velocity 127
    // peaks at kLevelDb (the options' gain not included).
    double level() const { return level_; }
    // Largest magnitude of the output masses in the levelling run, metres.
    double levellingPeak() const { return levellingPeak_; }
    // How far a controller at its end pushes a fader mass, metres: the model's
    // own scale (its largest start displacement or its outputs' peak).
    double travel() const { return travel_; }
    // Whether a voice can gain energy with nothing moving it from outside (an
    // Energy link); a quiet voice of any other model may be parked.
    bool drivesItself() const { return drivesItself_; }
    bool hasInput() const { return !input_.empty(); }

    // The integer factor of the host rate at which a (fractional) note at
    // tuning a4 runs its voice: the smallest at which the network stays stable
    // at the stiffest its links can become and its lowest partials keep their
    // ratios (1 for notes near and below the root). At most kMaxOversampling.
    static constexpr int kMaxOversampling = 32;
    int oversampling(double note, double a4) const;
    // The voice rate that plays a (fractional) MIDI note at tuning a4 in a
    // voice stepped factor times a host sample: the fundamental lands on the
    // note exactly through the engine's recurrence. 0 when the network could
    // become unstable there or the note lies past the stepping rate's Nyquist.
    double voiceRate(double note, double a4, int factor = 1) const;
    // Whether the note's fundamental lies below the host's Nyquist (always
    // true without a linear fundamental).
    bool soundsAt(double note, double a4) const {
        return !modes_.hasLinearFundamental || hzOf(note, a4) < fs_ / 2.0;
    }
    // The lowest voice rate at which the network stays stable at its stiffest.
    double minimumVoiceRate() const { return minRate_; }
    // The pitch offset in semitones that tuning a4 gives (0 when the notes are
    // not tuned from A4: a root note given, no linear fundamental).
    double tuningOffset(double a4) const;

    // steps frames of the input file from position (in its frames, advanced
    // by step a frame, linearly interpolated), as 16-bit stereo frames into
    // out; zeros past its end. Real-time safe.
    void fillInput(double& position, double step, int steps, std::int16_t* out) const;
    std::int64_t inputFrames() const { return static_cast<std::int64_t>(input_.size() / 2); }

    // A reader of the input file from its start (empty without input file).
    VoiceInput newInput() const;
    const std::string& inputPath() const { return inputPath_; }

private:
    InstrumentModel() = default;
    bool loadInput(const SettingsBlock& settings, const std::string& modelPath, std::string& error,
                   const std::vector<std::uint8_t>* given);
    void computeLevel(const InstrumentOptions& options);
    void findStiffest();
    double hzOf(double note, double a4) const;
    double warpCents(double lambda, double fsV) const;

    double fs_ = 0.0;
    VoiceNetwork network_;
    ModeAnalysis modes_;
    bool rootGiven_ = false;
    int root_ = 60;
    double rootCents_ = 0.0;
    double minRate_ = 0.0;
    std::vector<double> lowLambdas_; // the lowest modes' eigenvalues, ascending
    std::vector<double> rootWarp_;   // their warpCents at the root
    // How far above the root's a note's partials may rise, cents.
    static constexpr double kWarpCents = 8.0;
    double travel_ = 1e-3;
    bool drivesItself_ = false;
    double level_ = 1.0;
    double levellingPeak_ = 0.0;
    std::string inputPath_;
    std::vector<std::int16_t> input_; // interleaved left, right
};

// The level of the root note at velocity 127, dBFS: room for four voices at
// velocity 100 below the soft clip.
inline constexpr double kLevelDb = -15.0;

// What the notes cost, for a person: "every key plays at the root's cost", or
// "every key plays; up to 4x the work above C7" (the first note past 1x, the
// largest factor at note 127).
std::string NoteCostText(const InstrumentModel& model, double a4 = 440.0);

// Loads a model file (.kym or .json) and prepares it; nullptr with the loader's
// or the preparation's message in error.
std::unique_ptr<InstrumentModel> LoadInstrumentModel(const std::string& path, double sampleRate,
                                                     const InstrumentOptions& options,
                                                     std::string& error);

} // namespace kymata
