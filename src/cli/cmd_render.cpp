// SPDX-License-Identifier: GPL-3.0-or-later
// kymata-cli render MODEL OUT.wav: renders a model as the desktop program's
// Render to RAM does (the same run, the same working files KYMTEMP.TMP and
// KYMTEMP.WAV, in a working folder of this process's own) and copies the
// result to OUT.wav.
#include "cli/cli_command.h"
#include "cli/midi_render_run.h"
#include "cli/model_argument.h"
#include "cli/model_modes.h"
#include "core/analysis/modes.h"
#include "core/analysis/notes.h"
#include "core/audio/wav_header.h"
#include "core/engine/engine_arrays.h"
#include "core/engine/load_refusal.h"
#include "core/engine/render_progress.h"
#include "core/engine/simulation.h"
#include "core/engine/working_folder.h"
#include "core/instrument/instrument_options.h"
#include "core/instrument/instrument_parameters.h"
#include "core/model/file_io.h"
#include "core/model/model_file.h"
#include "platform/work_folder.h"

#include <charconv>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>

#include <unistd.h>

namespace kymata::cli {
namespace {

// Turns the command line into a RenderArgs and makes one WAV file from it in one of two ways.
// DefineRender binds the options; RunRender first checks what depends on several of them together
// and then branches. With a MIDI file it passes everything to RunMidiRender. Otherwise it loads
// the model, settles length, rate and input, runs a Simulation in its working folder and copies
// the result to OUT as the last step. Both ways share gInterrupted, which the signal handler sets
// and the running render polls.
constexpr int kMidiRateMinimum = 22050;
constexpr int kMidiRateMaximum = 192000;
constexpr const char* kRateText =
    "wants a sample rate from 1 to 65535 Hz, or from 22050 to 192000 Hz with --midi";

// "from 1 to 64", from the parameter table.
std::string RangeText(InstrumentParameter p) {
    // The %g format drops trailing zeros, so a limit of 440.0 reads as "440" in an error message.
    const ParameterInfo& info = InfoOf(p);
    auto number = [](double v) {
        char text[32];
        std::snprintf(text, sizeof text, "%g", v);
        return std::string(text);
    };
    return "from " + number(info.minimum) + " to " + number(info.maximum);
}

// Changes only the letters A to Z and leaves other bytes alone, so the result does not depend on
// the locale. For 'S' the offset from 'A' is 18, and 'a' plus 18 is 's'.
std::string LowerCase(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// A volatile sig_atomic_t is a type that a signal handler may write. Only the constructor of
// InterruptGuard sets it back to 0, so RunRender can still read it after the guard is gone.
volatile std::sig_atomic_t gInterrupted = 0;

extern "C" void OnInterrupt(int) {
    gInterrupted = 1;
}

// Ctrl-C asks the run to stop at its next progress point; a second Ctrl-C
// ends the program the usual way.
class InterruptGuard {
public:
    InterruptGuard() {
        // Cleared before the handler is installed. In the other order a Ctrl-C arriving between
        // the two steps would be wiped out.
        gInterrupted = 0;
        struct sigaction action {};
        action.sa_handler = OnInterrupt;
        sigemptyset(&action.sa_mask);
        // SA_RESETHAND restores the default action when the handler is entered, which is how the
        // second Ctrl-C gets its usual effect even if the run never reaches another progress
        // point.
        action.sa_flags = SA_RESETHAND;
        sigaction(SIGINT, &action, &previous_);
    }
    // Restores the action saved by the constructor, whether or not the handler has fired and been
    // reset meanwhile.
    ~InterruptGuard() { sigaction(SIGINT, &previous_, nullptr); }
    // Not copyable, because a copy would restore the saved action a second time and could do so
    // while the other guard is still in use.
    InterruptGuard(const InterruptGuard&) = delete;
    InterruptGuard& operator=(const InterruptGuard&) = delete;

private:
    struct sigaction previous_ {};
};

// A progress bar on stderr when it is a terminal; stops when Ctrl-C was pressed.
class TerminalProgress : public RenderProgress {
public:
    TerminalProgress() : show_(isatty(STDERR_FILENO) == 1) {}
    ~TerminalProgress() override {
        // The bar is redrawn on one line without a line end, so this moves whatever is printed
        // next to a line of its own. RunRender destroys the object before it prints its own
        // messages.
        if (drawn_) std::cerr << "\n";
    }

    // Returning true asks the run to stop. The product is taken in 64 bits because 30000000 times
    // 100 is already more than a 32-bit int holds. A total of 0 draws nothing, which also avoids
    // dividing by it; 50 of 200 draws 25.
    bool onProgress(int n, int total, const std::string& /*titleText*/) override {
        if (show_ && total > 0) Draw(static_cast<int>(static_cast<long long>(n) * 100 / total));
        return gInterrupted != 0;
    }
    // The progress points stop short of the end; a finished run shows it.
    void Finished() {
        // Does nothing when no bar was drawn, so output sent to a file or a pipe stays free of it.
        if (drawn_) Draw(100);
    }

private:
    void Draw(int percent) {
        // Many progress points fall on the same percent, and only a change is written. The start
        // value of -1 lets 0 percent be drawn too.
        if (percent == lastPercent_) return;
        lastPercent_ = percent;
        constexpr int kWidth = 40;
        // Integer division rounds down: 37 percent gives 14 of the 40 places as '#' and 26 as
        // dots, and only 100 percent fills the bar.
        const int filled = percent * kWidth / 100;
        std::cerr << "\rrendering [" << std::string(filled, '#')
                  << std::string(kWidth - filled, '.') << "] " << percent << "%" << std::flush;
        drawn_ = true;
    }

    bool show_;
    bool drawn_ = false;
    int lastPercent_ = -1;
};

// An empty optional means that the option was not given, so the model's own value or the default
// stands. RunRender relies on this difference, so a plain value with a default could not replace
// it.
struct RenderArgs {
    std::string model;
    std::string out;
    std::optional<double> length;
    std::optional<int> rate;
    std::optional<std::string> input; // "" for --no-input
    std::optional<std::string> midi;
    MidiRenderArgs instrument; // with --midi
    bool strict = false;       // refuse a network unstable at the run's rate
};

// True only when strtod has used the whole text, so "2.5s" fails. It also accepts "inf" and "nan",
// so a caller that needs a finite number must test for that, as --length does.
bool ParseDouble(const std::string& text, double& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return end == text.c_str() + text.size();
}

// from_chars takes no leading space or plus sign and reports overflow through ec. The end test
// refuses "48k", where reading stops at the k. A minus sign is accepted, so the range is left to
// the caller.
bool ParseInt(const std::string& text, int& value) {
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && p == end && !text.empty();
}

// The same file under two names (or links), both of which must exist.
bool SameFile(const std::string& a, const std::string& b) {
    // The overload with an error code does not throw for a missing file. An OUT that does not
    // exist yet therefore just counts as a different file.
    std::error_code ec;
    return std::filesystem::equivalent(a, b, ec) && !ec;
}

// Checks --input as the render options dialog checks a chosen file: a WAV file
// the player accepts, with two channels of 16 bits. The run then takes the
// file's sample rate, as the dialog sets it, unless --rate asks for another.
// False after saying why.
bool CheckInputFile(const std::string& path, RenderOptions& options, bool rateGiven) {
    WaveHeader header;
    const int code = ReadWaveHeader(path, header);
    // Only a missing file gets its own message; every other code of the header reader is reported
    // as an invalid input file.
    if (code != kPlayOk) {
        std::cerr << "kymata-cli: " << path << ": "
                  << RenderErrorMessage(code == kPlayFileNotFound ? kRenderInputNotFound
                                                                  : kRenderInputInvalid)
                  << "\n";
        return false;
    }
    if (const std::string problem = RenderInputProblem(header); !problem.empty()) {
        std::cerr << "kymata-cli: " << path << ": " << problem << "\n";
        return false;
    }
    if (!rateGiven) options.sampleRate = static_cast<std::uint16_t>(header.samplesPerSec());
    return true;
}

int RunRender(const RenderArgs& args) {
    // The limits depend on --midi, which may come before or after --rate, so they can only be
    // tested here. 96000 passes with --midi alone, and 8000 passes only without it.
    if (args.rate && args.midi && (*args.rate < kMidiRateMinimum || *args.rate > kMidiRateMaximum))
        throw CLI::ValidationError("--rate", kRateText);
    if (args.rate && !args.midi && *args.rate > 65535)
        throw CLI::ValidationError("--rate", kRateText);
    if (args.midi) {
        // A copy, because the arguments are const here. It already holds the instrument options;
        // the fields shared with the plain render are filled in below.
        MidiRenderArgs midi = args.instrument;
        midi.model = args.model;
        midi.out = args.out;
        midi.midi = *args.midi;
        midi.rate = args.rate;
        // --midi excludes --input, so on this path a value can only have come from --no-input.
        midi.noInput = args.input.has_value();
        InterruptGuard guard;
        const int status = RunMidiRender(midi, [] { return gInterrupted != 0; });
        if (status == kExitOk) NoteWaveName(args.out);
        return status;
    }
    Model model;
    SettingsBlock settings;
    if (!LoadModelToCompute(args.model, model, settings)) return kExitRefused;
    std::string error;
    if (model.masses.empty()) {
        std::cerr << "kymata-cli: " << args.model << ": the model has no masses to render\n";
        return kExitRefused;
    }
    // The options of this run; the model file is not changed.
    RenderOptions options = settings.renderOptions;
    if (args.length) options.renderLength = *args.length;
    // The narrowing loses nothing, since a rate above 65535 without --midi was refused at the top.
    if (args.rate) options.sampleRate = static_cast<std::uint16_t>(*args.rate);
    // A length the model holds is refused as --length 0 is.
    if (!(options.renderLength > 0.0) || !std::isfinite(options.renderLength)) {
        std::cerr << "kymata-cli: " << args.model
                  << ": the render length must be a number of seconds above 0 (--length sets "
                     "one)\n";
        return kExitRefused;
    }
    // Three cases meet here: a path from --input is used as given, an empty string from --no-input
    // means no file, and no value at all falls back to the file named in the model.
    const std::string input =
        args.input ? *args.input : InputPathBesideModel(options.inputFileString(), args.model);
    // Only a file named with --input is checked here and may change the sample rate. This has to
    // come before loadModel and AnalyseModes, which both take the rate from these options.
    if (args.input && !args.input->empty() &&
        !CheckInputFile(input, options, args.rate.has_value()))
        return kExitRender;
    // The sound must not replace what it is made from.
    if (SameFile(args.out, args.model) || (!input.empty() && SameFile(args.out, input)))
        throw CLI::ValidationError("OUT", args.out + " is the model or its input file");

    auto arrays = EngineArrays::allocate();
    if (!arrays) {
        std::cerr << "kymata-cli: not enough memory for the engine\n";
        return kExitRender;
    }
    // The arrays are loaded for the rate of this run, not the one stored in the model, so this
    // follows every change to the options.
    const LoadResult loaded = arrays->loadModel(options.sampleRate, model, settings);
    if (loaded != LoadResult::kOk) {
        std::cerr << "kymata-cli: " << args.model << ": " << LoadRefusalText(loaded) << "\n";
        return kExitRefused;
    }
    // Rendered as it is given, as the desktop renders it after its warning;
    // --strict refuses it instead.
    if (const ModeAnalysis modes = AnalyseModes(model, settings, options.sampleRate);
        !modes.stable) {
        std::cerr << "kymata-cli: " << (args.strict ? "" : "warning: ") << args.model
                  << ": the network is " << StabilityVerdict(modes)
                  << "; its sound grows without bound"
                  << (args.strict ? "" : " (--strict refuses to render it)") << "\n";
        if (args.strict) return kExitRefused;
    }

    // The working files live in a folder of this process's own, gone at exit.
    std::string why;
    // Held until the function returns, because the copy to OUT below still reads the rendered
    // file.
    const auto workFolder = platform::WorkFolder::Create(&why);
    if (!workFolder) {
        std::cerr << "kymata-cli: " << why << "\n";
        return kExitRender;
    }
    SetWorkingFolder(workFolder->path());

    // Declared outside the block because the simulation, the progress bar and the guard end with
    // it, while their results are needed after it.
    RenderError code = kRenderOk;
    std::string detail;
    {
        InterruptGuard guard;
        TerminalProgress progress;
        Simulation simulation(options, *arrays, &progress, args.model, input);
        code = simulation.renderToFile();
        detail = simulation.errorDetail();
        // A run stopped by Ctrl-C must not show a full bar, so the flag is tested along with the
        // result.
        if (code == kRenderOk && !gInterrupted) progress.Finished();
    }
    // Tested before the error code, so a stop is reported as a stop whatever the run returned. A
    // Ctrl-C that arrives just as the run finishes also discards the result.
    if (gInterrupted) {
        // Stopped by the user: nothing half-made stays behind.
        RemoveWorkingFiles();
        std::cerr << "kymata-cli: render stopped\n";
        return kExitStopped;
    }
    if (code != kRenderOk) {
        std::cerr << RenderErrorMessage(code) << "\n";
        if (!detail.empty()) std::cerr << "kymata-cli: " << detail << "\n";
        return kExitRender;
    }
    // OUT is first written here, so a refused, failed or stopped render leaves an existing file of
    // that name as it was.
    if (!ReplaceFileWithCopy(args.out, TempWavePath(), &error)) {
        std::cerr << "kymata-cli: " << error << "\n";
        return kExitWrite;
    }
    NoteWaveName(args.out);
    return kExitOk;
}

CommandRun DefineRender(CLI::App& sub) {
    // The options write into this object during parsing and the returned function reads it later,
    // so it is shared and outlives this call.
    auto args = std::make_shared<RenderArgs>();
    sub.add_option("MODEL", args->model, "the model (.kym or .json)")->required()->check(kFileName);
    sub.add_option("OUT", args->out, "the WAV file to write")->required()->check(kFileName);
    sub.add_option_function<std::string>(
           "--length",
           [args](const std::string& text) {
               double seconds = 0;
               if (!ParseDouble(text, seconds) || !std::isfinite(seconds) || seconds <= 0)
                   throw CLI::ValidationError("--length", "wants a number of seconds above 0");
               args->length = seconds;
           },
           "seconds to render, in place of the model's length")
        ->type_name("SECONDS");
    sub.add_option_function<std::string>(
           "--rate",
           [args](const std::string& text) {
               int hz = 0;
               // A model's own field holds up to 65535 Hz; an instrument plays
               // at the rates hosts run (checked once the command line is read).
               if (!ParseInt(text, hz) || hz < 1 || hz > kMidiRateMaximum)
                   throw CLI::ValidationError("--rate", kRateText);
               args->rate = hz;
           },
           "sample rate in Hz, in place of the model's (with --midi 22050 to 192000)")
        ->type_name("HZ");
    // The pointer is kept so that --no-input and --midi can each exclude this option.
    CLI::Option* input =
        sub.add_option_function<std::string>(
               "--input",
               [args](const std::string& path) {
                   // An empty name is refused because an empty string in this field stands for
                   // --no-input.
                   if (path.empty()) throw CLI::ValidationError("--input", "wants a file name");
                   args->input = path;
               },
               "a 16-bit stereo WAV file that drives the input masses, in place of the "
               "model's")
            ->type_name("WAV");
    sub.add_flag_callback(
           "--no-input", [args] { args->input = std::string(); }, "render without an input file")
        ->excludes(input);
    sub.add_flag("--strict", args->strict,
                 "refuse a network that is unstable at the run's sample rate instead of warning");

    // Played as an instrument from a MIDI song.
    CLI::Option* midi = sub.add_option_function<std::string>(
                               "--midi",
                               [args](const std::string& path) {
                                   if (path.empty())
                                       throw CLI::ValidationError("--midi", "wants a file name");
                                   args->midi = path;
                               },
                               "play the model as an instrument through a MIDI file (type 0 "
                               "or 1) and write what it plays, not normalised")
                            ->type_name("SONG.mid")
                            ->excludes(input);
    // --length was added without keeping its pointer, so it is looked up by name. A song is not
    // cut to a given length, so the two options cannot be combined.
    if (CLI::Option* length = sub.get_option_no_throw("--length")) midi->excludes(length);
    // This option and the ones after it fill only args->instrument, which the plain render does
    // not read. needs(midi) makes the parser refuse them without --midi instead of letting them go
    // unnoticed.
    sub.add_option_function<std::string>(
           "--voices",
           [args](const std::string& text) {
               int n = 0;
               if (!ParseInt(text, n) || !InRange(InstrumentParameter::kPolyphony, n))
                   throw CLI::ValidationError("--voices",
                                              "wants a number of voices " +
                                                  RangeText(InstrumentParameter::kPolyphony));
               args->instrument.voices = n;
           },
           "voices that sound at once (default 8)")
        ->type_name("N")
        ->needs(midi);
    sub.add_option_function<std::string>(
           "--root",
           [args](const std::string& text) {
               int note = 0;
               if (!ParseNote(text, note))
                   throw CLI::ValidationError(
                       "--root", "wants a MIDI note 0 to 127 or a note name such as C4 or A#3");
               // Stays unset unless the option is given, which leaves the choice of root to the
               // fundamental of the model.
               args->instrument.root = note;
           },
           "the note that plays the model at its own pitch (default: the note nearest its "
           "fundamental, 60 without one)")
        ->type_name("NOTE")
        ->needs(midi);
    sub.add_option_function<std::string>(
           "--tuning",
           [args](const std::string& text) {
               double hz = 0;
               if (!ParseDouble(text, hz) || !InRange(InstrumentParameter::kTuning, hz))
                   throw CLI::ValidationError(
                       "--tuning", "wants A4 in Hz, " + RangeText(InstrumentParameter::kTuning));
               args->instrument.tuning = hz;
           },
           "frequency of A4 in Hz (default 440)")
        ->type_name("HZ")
        ->needs(midi);
    sub.add_option_function<std::string>(
           "--gain",
           [args](const std::string& text) {
               double dB = 0;
               if (!ParseDouble(text, dB) || !InRange(InstrumentParameter::kGain, dB))
                   throw CLI::ValidationError("--gain", "wants a level in dB, " +
                                                            RangeText(InstrumentParameter::kGain));
               args->instrument.gain = dB;
           },
           "output level in dB on top of the model's own (default 0)")
        ->type_name("DB")
        ->needs(midi);
    sub.add_flag_callback(
           "--mpe", [args] { args->instrument.mpe = true; },
           "MPE: channel 1 is the master, channels 2 to 16 carry one note each with its own "
           "bend, pressure and CC 74 (a controller's MPE message can set other zones)")
        ->needs(midi);
    sub.add_option_function<std::string>(
           "--velocity-curve",
           [args](const std::string& text) {
               const ParameterInfo& info = InfoOf(InstrumentParameter::kVelocityCurve);
               // The position in the table is stored, not the name, so the order of the choices
               // there matters. Only the table's names are put in lower case, so "Soft" is refused
               // while "soft" is found.
               for (std::size_t i = 0; i < info.choices.size(); ++i)
                   if (LowerCase(info.choices[i]) == text) {
                       args->instrument.velocityCurve = static_cast<int>(i);
                       return;
                   }
               throw CLI::ValidationError("--velocity-curve", "wants soft, linear or hard");
           },
           "how velocity sets the strike: soft (louder soft notes), linear (default) or hard")
        ->type_name("soft|linear|hard")
        ->needs(midi);
    sub.add_option_function<std::string>(
           "--bits",
           [args](const std::string& text) {
               // Compared as text because "32f" is not a number; other spellings such as "32" are
               // refused.
               if (text == "16")
                   args->instrument.bits = WaveBits::k16;
               else if (text == "24")
                   args->instrument.bits = WaveBits::k24;
               else if (text == "32f")
                   args->instrument.bits = WaveBits::k32Float;
               else
                   throw CLI::ValidationError("--bits", "wants 16, 24 or 32f");
           },
           "samples of the WAV file: 16 or 24 bits, or 32f for 32-bit float (default 16)")
        ->type_name("16|24|32f")
        ->needs(midi);
    return [args] { return RunRender(*args); };
}

} // namespace

KYMATA_CLI_COMMAND({"render",
                    "render a model (.kym or .json) to a 16-bit stereo WAV file, through the "
                    "working files KYMTEMP.TMP and KYMTEMP.WAV; or play it as an instrument "
                    "through a MIDI file (--midi)",
                    DefineRender});

} // namespace kymata::cli
