// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One run of a loaded model: owns the input WAV file, counts samples, tracks the
// output peaks and renders the run into KYMTEMP.TMP and then KYMTEMP.WAV in the
// working folder (see working_folder.h).
#include "core/audio/input_wav.h"
#include "core/engine/block_reader.h"
#include "core/engine/engine_arrays.h"
#include "core/engine/render_progress.h"
#include "core/model/settings_block.h"

#include <cstdint>
#include <fstream>
#include <string>

namespace kymata {

// Error codes of a run.
enum RenderError : int {
    kRenderOk = 0,
    kRenderInputNotFound = 1, // "Input File not found!"
    kRenderOutputInvalid = 2, // "Output File not valid!"
    kRenderInputInvalid = 3,  // "Input File not valid!"
    kRenderTempInvalid = 5,   // "Temp. File not valid!"
};

inline constexpr const char* kRenderCaption = "Render";
inline constexpr const char* kTempSamplesFile = "KYMTEMP.TMP";
inline constexpr const char* kTempWaveFile = "KYMTEMP.WAV";
// Samples between two progress points of a render or a fast-forward.
inline constexpr int kProgressInterval = 500;

// The message of a nonzero error code ("" for 0 and unknown codes).
const char* RenderErrorMessage(RenderError code);

class Simulation {
public:
    // Copies options, resets the run and opens the input file named by the
    // options (error() then tells whether that worked). arrays must already hold
    // the model and outlive the object; progress (may be null: no progress shown,
    // never stopped) likewise. name is shown in the progress title.
    Simulation(const RenderOptions& options, EngineArrays& arrays, RenderProgress* progress,
               std::string name);
    // As above with inputFile in place of the options' input path (of any length;
    // empty for none).
    Simulation(const RenderOptions& options, EngineArrays& arrays, RenderProgress* progress,
               std::string name, std::string inputFile);
    Simulation(const Simulation&) = delete;
    Simulation& operator=(const Simulation&) = delete;

    // One sample: the next input frame (0 once the input data ends), one step of
    // the arrays, the outputs and their peaks, n + 1.
    void sample();
    // The whole run into KYMTEMP.WAV (via KYMTEMP.TMP); returns the error code.
    // Does nothing when an error is already set.
    RenderError renderToFile();
    // Restarts the counter at 0 and samples from the arrays' current state until
    // seconds have passed, writing nothing; returns true when stopped early.
    bool fastForward(double seconds);
    // Closes the input, resets the run and opens the input again. The caller has
    // reloaded the arrays.
    void restart();
    // Shows the message of a nonzero error through owner (may be null), with
    // the error's detail on a line of its own, and returns the code.
    RenderError report(RenderProgress* owner) const;

    RenderError error() const { return error_; }
    // What is known of an error's cause beyond its code ("not enough room for
    // the working files in FOLDER", a working file that could not be made);
    // empty when nothing more is known.
    const std::string& errorDetail() const { return errorDetail_; }
    int n() const { return n_; }
    int total() const { return total_; }
    int inputFrames() const { return inputFrames_; }
    double maxLeft() const { return maxLeft_; }
    double maxRight() const { return maxRight_; }
    double inLeft() const { return inLeft_; }
    double inRight() const { return inRight_; }
    double outLeft() const { return outLeft_; }
    double outRight() const { return outRight_; }
    const RenderOptions& options() const { return options_; }
    // The input path as opened (after the fall-back to the current directory).
    const std::string& inputPath() const { return inputPath_; }

private:
    void openInput();
    void closeInput();
    void resetRun();
    RenderError writeWave(BlockReader& temp, int& framesWritten);

    RenderOptions options_;
    EngineArrays& arrays_;
    RenderProgress* progress_;
    std::string name_;
    std::string inputFile_;
    std::string inputPath_;

    int n_ = 0;
    int inputFrames_ = 0;
    InputWav input_;
    double maxLeft_ = 0.0;
    double maxRight_ = 0.0;
    double inLeft_ = 0.0;
    double inRight_ = 0.0;
    double outLeft_ = 0.0;
    double outRight_ = 0.0;
    int total_ = 0;
    RenderError error_ = kRenderOk;
    std::string errorDetail_;
};

// The last component of a path: the text after the last "\" or "/", or after
// the last ":" when there is neither.
std::string LastPathComponent(const std::string& path);

// The input path a run of the model saved at modelPath should open. The run's
// own search (the path, then its last component in the current directory) comes
// first; only when both miss is the file looked for in the model file's folder,
// so a model and its input file can travel together. When the stored bytes name
// nothing, the same search runs on their letters read as Windows-1252 (how the
// JSON form and models made elsewhere store the path), in this system's UTF-8.
// Returns inputFile unchanged when nothing is found (the run then reports code 1).
std::string InputPathBesideModel(const std::string& inputFile, const std::string& modelPath);

// Samples of a run of fs * seconds, rounded to the nearest (ties to even) and
// kept within what a WAV file's size fields can describe (0 for not-a-number).
int RenderTotal(int fs, double seconds);

} // namespace kymata
