// SPDX-License-Identifier: GPL-3.0-or-later
// kymata-cli live MODEL: plays a model as an instrument from MIDI (the ALSA
// sequencer port and JACK MIDI, as the desktop's Instrument window does)
// through JACK or the sound server, with no window, until Ctrl-C.
#include "cli/cli_command.h"
#include "cli/model_argument.h"
#include "core/analysis/notes.h"
#include "core/instrument/instrument_model.h"
#include "core/instrument/instrument_parameters.h"
#include "live/live_session.h"

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <thread>
#include <vector>

namespace kymata::cli {
namespace {

// Sets up a LiveSession from the command line, installs the model in it and then only watches
// until a signal, the time limit or a failed preparation ends the loop. DefineLive fills a
// LiveArgs through option callbacks; RunLive reads it once parsing is over. The order in RunLive
// matters: settings go in before the output starts, the model is prepared after it because the
// sample rate comes from the session, and notes are struck once a model is installed. The signal
// handler and the loop share this flag alone.
volatile std::sig_atomic_t gStop = 0;

// Only sets the flag, since very few calls are allowed inside a signal handler. The loop in
// RunLive sees it after its current sleep of 50 ms and does the rest.
extern "C" void OnStop(int) {
    gStop = 1;
}

struct LiveArgs {
    std::string model;
    InstrumentOptions options;
    int block = LiveSession::kBlockFrames;
    int channel = -1; // every channel
    LiveSession::Output output = LiveSession::Output::kAutomatic;
    std::vector<int> notes; // held from the start
    double seconds = 0.0;   // 0: until Ctrl-C
};

// An option whose range, default and name come from the instrument's
// parameter table, as the plugin's controls and the window's do.
void AddParameter(CLI::App& sub, InstrumentParameter p, std::function<void(double)> set) {
    // The help text, the error text and the check all read the same table entry, so a changed
    // range needs no edit here.
    const ParameterInfo& info = InfoOf(p);
    char range[160];
    // The temporary strings give %s a terminated text and last until the call returns. snprintf
    // cuts a text that would not fit in the buffer.
    std::snprintf(range, sizeof range, "%s%s%s, %g to %g (default %g)",
                  std::string(info.name).c_str(), info.unit.empty() ? "" : " in ",
                  std::string(info.unit).c_str(), info.minimum, info.maximum, info.defaultValue);
    const std::string option(info.cliOption);
    char wants[160];
    std::snprintf(wants, sizeof wants, "wants %s from %g to %g",
                  info.integer ? "a whole number" : "a number", info.minimum, info.maximum);
    // The callback runs during parsing, when the local buffer is long gone, so it needs a string
    // of its own to capture. The parameter, the option name and the setter are captured by value
    // for the same reason.
    const std::string reason = wants;
    sub.add_option_function<std::string>(
           option,
           [p, option, reason, set](const std::string& text) {
               char* end = nullptr;
               const double v = std::strtod(text.c_str(), &end);
               // strtod stops at the first character it cannot use, so the end pointer must reach
               // the end of the text: "440Hz" stops at the H and is refused. Empty text needs its
               // own test, because there the end pointer already equals the start.
               if (text.empty() || end != text.c_str() + text.size() || !InRange(p, v))
                   throw CLI::ValidationError(option, reason);
               set(v);
           },
           range)
        ->type_name(info.unit.empty()                ? "N"
                    : std::string(info.unit) == "dB" ? "DB"
                                                     : "VALUE");
}

std::string Decibels(double level) {
    char text[32];
    // Written as a negated comparison so that NaN is caught along with zero and negative levels,
    // none of which has a usable logarithm. A level of 1.0 gives 0.0 dBFS and 0.5 gives -6.0 dBFS.
    if (!(level > 0.0)) return "silence";
    std::snprintf(text, sizeof text, "%.1f dBFS", 20.0 * std::log10(level));
    return text;
}

int RunLive(const LiveArgs& args) {
    Model model;
    SettingsBlock settings;
    if (!LoadModelToCompute(args.model, model, settings)) return kExitRefused;

    LiveSession session;
    session.setVoices(args.options.voices);
    session.setTuning(args.options.tuningA4);
    session.setRelease(args.options.releaseSeconds);
    session.setGainDb(args.options.gainDb);
    session.setBlockFrames(args.block);
    session.setChannel(args.channel);
    session.start(args.output);
    // Without an output there is nothing to play through, so the run ends here, before the model
    // is prepared.
    if (!session.outputOpen()) {
        std::cerr << "kymata-cli: " << session.outputStatus() << "\n";
        return kExitRender;
    }

    // Starts true and is cleared by each call of prepare. The callback only raises the flag; the
    // preparation itself is done by this function, from the loop below.
    bool prepareAgain = true;
    session.setRateChanged([&] { prepareAgain = true; });
    const auto prepare = [&]() -> bool {
        // Cleared before the work starts, so a rate change reported while the model is being
        // prepared asks for another round and is not lost.
        prepareAgain = false;
        std::string error;
        // Reads the session's sample rate anew on each call, so a model prepared after a rate
        // change is built for the new rate.
        auto prepared = InstrumentModel::prepare(model, settings, args.model, session.sampleRate(),
                                                 session.options(), error);
        if (!prepared) {
            std::cerr << "kymata-cli: " << args.model << ": "
                      << (error.empty() ? std::string("the model cannot be played") : error)
                      << "\n";
            return false;
        }
        // Ownership moves to the session here. When preparation fails this line is not reached,
        // and nothing new is installed.
        session.install(std::move(prepared));
        return true;
    };
    if (!prepare()) return kExitRefused;

    // Used only for the text printed before the loop. A later prepare installs another model, so
    // this reference must not be carried into the loop.
    const InstrumentModel& m = *session.model();
    std::cout << "Playing " << args.model << ": root note " << NoteName(m.rootNote());
    // The frequency is printed only for a model that has a linear fundamental; the root note is
    // printed either way.
    if (m.hasLinearFundamental()) {
        char hz[64];
        std::snprintf(hz, sizeof hz, " (fundamental %.2f Hz)", m.fundamentalHz());
        std::cout << hz;
    }
    std::cout << "\nMIDI: " << session.alsaStatus() << "\nJACK: " << session.jackStatus()
              << "\nSound: " << session.outputStatus() << "\n";
    std::cout << (args.seconds > 0.0 ? "Stops after the time given or at Ctrl-C.\n"
                                     : "Ctrl-C stops.\n")
              << std::flush;

    // Value-initialised, so no flags are set and the handler stays in place after a signal. A
    // second Ctrl-C therefore just sets gStop again and does not end the program at once.
    struct sigaction action {};
    action.sa_handler = OnStop;
    sigemptyset(&action.sa_mask);
    struct sigaction previousInt {
    }, previousTerm{};
    sigaction(SIGINT, &action, &previousInt);
    sigaction(SIGTERM, &action, &previousTerm);
    gStop = 0;

    for (int note : args.notes)
        session.noteOn(note, 100);
    using Clock = std::chrono::steady_clock;
    const auto begin = Clock::now();
    auto lastWatch = begin;
    bool priorityShown = false;
    double peak = 0.0;
    while (!gStop) {
        // Sets the pace of the whole loop: a signal or the time limit is noticed at most about 50
        // ms late, plus the time the other steps take.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        session.reclaim();
        // Keeps the largest value over all passes, for the closing line.
        peak = std::max(peak, double(session.engine().takePeak()));
        const auto now = Clock::now();
        // Printed once, on the first pass that finds frames already rendered.
        if (!priorityShown && session.framesRendered() > 0) {
            priorityShown = true;
            std::cout << "Priority: " << session.priorityStatus() << "\n" << std::flush;
        }
        // The watch and any new preparation run at most once in 1.5 s, not on every pass. A rate
        // change can thus wait that long before the model is prepared again.
        if (now - lastWatch > std::chrono::milliseconds(1500)) {
            lastWatch = now;
            if (session.watch())
                std::cout << "JACK: " << session.jackStatus()
                          << "\nSound: " << session.outputStatus() << "\n"
                          << std::flush;
            if (prepareAgain && !prepare()) break;
        }
        // Measured on the steady clock from just after the held notes were struck, so a change of
        // the system time does not shift it. With 0 the test never holds and only the other exits
        // remain.
        if (args.seconds > 0.0 &&
            std::chrono::duration<double>(now - begin).count() >= args.seconds)
            break;
    }
    // The earlier handlers come back before the summary is printed, so from here on a signal acts
    // as it did before the run.
    sigaction(SIGINT, &previousInt, nullptr);
    sigaction(SIGTERM, &previousTerm, nullptr);

    const LiveEngine& engine = session.engine();
    // Counts rendered frames and not elapsed time: 96000 frames at 48000 Hz are 2.0 s of sound.
    const double seconds = double(session.framesRendered()) / session.sampleRate();
    std::printf("Played %llu note%s in %.1f s of sound; peak %s; %u underrun%s\n",
                static_cast<unsigned long long>(engine.notesPlayed()),
                engine.notesPlayed() == 1 ? "" : "s", seconds, Decibels(peak).c_str(),
                session.underruns(), session.underruns() == 1 ? "" : "s");
    // The second test keeps the percentage below from dividing by zero.
    if (engine.limitedSamples() > 0 && engine.samples() > 0) {
        const double percent = 100.0 * double(engine.limitedSamples()) / double(engine.samples());
        // Suggests a gain at least 6 dB lower, rounded down to a whole number: 0 becomes -6, and
        // -2.5 becomes -9 by way of -8.5.
        const double gain = std::floor(args.options.gainDb - 6.0);
        std::printf("%.1f %% of samples limited; try --gain %g\n", percent, gain);
    }
    std::fflush(stdout);
    return gStop ? kExitStopped : kExitOk;
}

CommandRun DefineLive(CLI::App& sub) {
    // Shared by the option callbacks and by the returned function, because both run after
    // DefineLive has returned.
    auto args = std::make_shared<LiveArgs>();
    sub.add_option("MODEL", args->model, "the model (.kym or .json)")
        ->required()
        ->check(kModelName);
    using P = InstrumentParameter;
    AddParameter(sub, P::kPolyphony, [args](double v) { args->options.voices = int(v); });
    AddParameter(sub, P::kTuning, [args](double v) { args->options.tuningA4 = v; });
    AddParameter(sub, P::kRelease, [args](double v) { args->options.releaseSeconds = v; });
    AddParameter(sub, P::kGain, [args](double v) { args->options.gainDb = v; });
    sub.add_option_function<std::string>(
           "--block",
           [args](const std::string& text) {
               char* end = nullptr;
               const long frames = std::strtol(text.c_str(), &end, 10);
               // A character left at the end pointer means that the text was not all digits, as in
               // "256x". A number too large for long comes back as the largest long and fails the
               // range test.
               if (text.empty() || *end || frames < 32 || frames > 2048)
                   throw CLI::ValidationError("--block",
                                              "wants a number of frames from 32 to 2048");
               args->block = int(frames);
           },
           "frames of a block asked of the sound server (default 256; larger drops out less "
           "under load; JACK keeps its own period)")
        ->type_name("FRAMES");
    sub.add_option_function<std::string>(
           "--channel",
           [args](const std::string& text) {
               char* end = nullptr;
               const long channel = std::strtol(text.c_str(), &end, 10);
               if (text.empty() || *end || channel < 1 || channel > 16)
                   throw CLI::ValidationError("--channel", "wants a MIDI channel from 1 to 16");
               // Users count channels from 1 and the session from 0, so 10 is stored as 9. This
               // leaves -1 free to mean every channel.
               args->channel = int(channel) - 1;
           },
           "play only this MIDI channel (default: every channel)")
        ->type_name("1-16");
    sub.add_option_function<std::string>(
           "--output",
           [args](const std::string& text) {
               if (text == "auto")
                   args->output = LiveSession::Output::kAutomatic;
               else if (text == "jack")
                   args->output = LiveSession::Output::kJack;
               else if (text == "server")
                   args->output = LiveSession::Output::kSoundServer;
               else
                   throw CLI::ValidationError("--output", "wants auto, jack or server");
           },
           "auto: JACK while a JACK server runs, else the sound server (default); jack; "
           "server: the sound server (PulseAudio)")
        ->type_name("auto|jack|server");
    sub.add_option_function<std::vector<std::string>>(
           "--note",
           [args](const std::vector<std::string>& texts) {
               for (const std::string& text : texts) {
                   int note = 0;
                   if (!ParseNote(text, note))
                       throw CLI::ValidationError(
                           "--note", "wants a MIDI note 0 to 127 or a note name such as C4 or A#3");
                   // Each use of the option adds to the chord. The first text that is not a note
                   // ends the parse with an error.
                   args->notes.push_back(note);
               }
           },
           "hold this note from the start (may be given more than once, for a chord): hear "
           "the model without a keyboard")
        ->type_name("NOTE")
        ->allow_extra_args(false);
    // The limit must be finite because strtod also accepts "inf" and "nan". NaN would slip past
    // the comparison with 0, as every ordered comparison with NaN is false.
    sub.add_option_function<std::string>(
           "--seconds",
           [args](const std::string& text) {
               char* end = nullptr;
               const double seconds = std::strtod(text.c_str(), &end);
               if (text.empty() || *end || !std::isfinite(seconds) || seconds <= 0.0)
                   throw CLI::ValidationError("--seconds", "wants a number of seconds above 0");
               args->seconds = seconds;
           },
           "stop after this long (default: play until Ctrl-C)")
        ->type_name("SECONDS");
    return [args] { return RunLive(*args); };
}

} // namespace

KYMATA_CLI_COMMAND({"live",
                    "play a model as an instrument from MIDI (ALSA sequencer port \"Kymata\", "
                    "JACK MIDI \"Kymata:midi_in\") through JACK or the sound server, with no "
                    "window, until Ctrl-C",
                    DefineLive});

} // namespace kymata::cli
