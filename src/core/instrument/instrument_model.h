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
    // The highest note (at the options' tuning, without bend) at which the
    // network stays stable; notes above it are not played.
    int highestPlayableNote() const { return highest_; }
    // Output scale: metres to full scale, so that the root note at velocity 127
    // peaks at -6 dBFS (the options' gain not included).
    double level() const { return level_; }
    // Largest magnitude of the output masses in the levelling run, metres.
    double levellingPeak() const { return levellingPeak_; }

    // The voice rate that plays a (fractional) MIDI note at tuning a4: the
    // fundamental lands on the note exactly through the engine's recurrence.
    // 0 when the network would be unstable there or the note lies past Nyquist.
    double voiceRate(double note, double a4) const;

    // A reader of the input file from its start (empty without input file).
    VoiceInput newInput() const;
    const std::string& inputPath() const { return inputPath_; }

private:
    InstrumentModel() = default;
    bool loadInput(const SettingsBlock& settings, const std::string& modelPath, std::string& error,
                   const std::vector<std::uint8_t>* given);
    void computeLevel(const InstrumentOptions& options);

    double fs_ = 0.0;
    VoiceNetwork network_;
    ModeAnalysis modes_;
    bool rootGiven_ = false;
    int root_ = 60;
    double rootCents_ = 0.0;
    int highest_ = -1;
    double level_ = 1.0;
    double levellingPeak_ = 0.0;
    std::string inputPath_;
    std::vector<std::int16_t> input_; // interleaved left, right
};

// Loads a model file (.kym or .json) and prepares it; nullptr with the loader's
// or the preparation's message in error.
std::unique_ptr<InstrumentModel> LoadInstrumentModel(const std::string& path, double sampleRate,
                                                     const InstrumentOptions& options,
                                                     std::string& error);

} // namespace kymata
