// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/midi_render_run.h"

#include "cli/cli_command.h"
#include "cli/model_argument.h"
#include "core/analysis/notes.h"
#include "core/instrument/instrument.h"
#include "core/instrument/instrument_model.h"
#include "core/instrument/midi_file.h"
#include "core/instrument/midi_render.h"
#include "core/model/file_io.h"
#include "platform/work_folder.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iostream>

namespace kymata::cli {
namespace {

// What the size fields of a WAV file can describe, less room for its header.
constexpr std::uint64_t kMaxWaveDataBytes = 0xFFFFFFFFull - 4096;

// The same file under two names (or links), both of which must exist.
bool SameFile(const std::string& a, const std::string& b) {
    std::error_code ec;
    // The error code overload reports a path that does not exist through ec instead of throwing,
    // so an OUT that has not been created yet counts as a different file and the render goes on.
    return std::filesystem::equivalent(a, b, ec) && !ec;
}

// Scans with a cursor of its own and stops at the first note-on. Masking the low four bits accepts
// any channel, so 0x93 matches 0x90; a note-on with velocity 0 is a note-off in MIDI and does not
// count.
bool HasNotes(const MidiFile& song) {
    MidiFile::Cursor events(song);
    MidiEvent e;
    while (events.next(e))
        if ((e.bytes[0] & 0xF0) == 0x90 && e.size == 3 && e.bytes[2] > 0) return true;
    return false;
}

// Refuses a song whose render could not be held by a WAV file: its events,
// the release and the longest tail. False after saying why.
bool FitsAWaveFile(const MidiRenderArgs& args, const MidiFile& song, int rate,
                   const InstrumentOptions& options) {
    // Release and fade are not added together: the longer of the two counts, then the tail and one
    // second of margin.
    const double seconds = song.lengthSeconds() +
                           std::max(options.releaseSeconds, Instrument::kFadeSeconds) +
                           kMidiTailSeconds + 1.0;
    // At 16 bits and 44100 Hz a frame takes 4 bytes, so the limit is 4294963199 / 4 / 44100, about
    // 24348 s. The cast keeps the division from truncating.
    const double maxSeconds =
        static_cast<double>(kMaxWaveDataBytes) / WaveFrameBytes(args.bits) / rate;
    if (seconds <= maxSeconds) return true;
    const char* samples = args.bits == WaveBits::k16   ? "16-bit"
                          : args.bits == WaveBits::k24 ? "24-bit"
                                                       : "32-bit float";
    std::cerr << "kymata-cli: " << args.midi << ": the song lasts "
              << std::llround(song.lengthSeconds()) << " s, longer than a WAV file of " << samples
              << " samples at " << rate << " Hz can hold (" << std::llround(maxSeconds) << " s)\n";
    return false;
}

} // namespace

// Whatever can refuse the job is checked before the render starts, and OUT is replaced only by
// Commit near the end, so an early return leaves an existing OUT as it was.
int RunMidiRender(const MidiRenderArgs& args, const std::function<bool()>& stopRequested) {
    Model model;
    SettingsBlock settings;
    if (!LoadModelArgument(args.model, model, settings)) return kExitRefused;
    MidiFile song;
    std::string error;
    if (!song.load(args.midi, error)) {
        std::cerr << "kymata-cli: " << args.midi << ": " << error << "\n";
        return kExitRefused;
    }
    if (args.noInput) settings.renderOptions.setInputFile("");
    // The length check, the instrument and the WAV header all take this one rate; if they
    // differed, the file would play at the wrong speed and pitch.
    const int rate = args.rate ? *args.rate : settings.renderOptions.sampleRate;
    InstrumentOptions options;
    options.voices = args.voices;
    options.tuningA4 = args.tuning;
    if (args.root) options.rootNote = *args.root;
    options.gainDb = args.gain;
    options.mpe = args.mpe;
    options.velocityCurve = args.velocityCurve;
    if (!FitsAWaveFile(args, song, rate, options)) return kExitRefused;
    auto prepared = InstrumentModel::prepare(model, settings, args.model, rate, options, error);
    if (!prepared) {
        std::cerr << "kymata-cli: " << args.model << ": " << error << "\n";
        return kExitRefused;
    }
    // The sound must not replace what it is made from.
    for (const std::string& source : {args.model, args.midi, prepared->inputPath()})
        if (!source.empty() && SameFile(args.out, source))
            throw CLI::ValidationError("OUT",
                                       args.out + " is the model, the song or the input file");
    // A target that can never be replaced is refused before the render, not after.
    const PathKind target = KindOfPath(args.out);
    if (target == PathKind::kDirectory || target == PathKind::kOther) {
        std::cerr << "kymata-cli: Cannot save " << args.out << ": "
                  << (target == PathKind::kDirectory ? "it is a directory"
                                                     : "it is not a regular file")
                  << "\n";
        return kExitWrite;
    }

    // The sound grows in a working folder of this process's own, gone at exit.
    const auto workFolder = platform::WorkFolder::Create(&error);
    if (!workFolder) {
        std::cerr << "kymata-cli: " << error << "\n";
        return kExitRender;
    }
    // Declared after workFolder, so it is destroyed first: the file is closed and removed while
    // its folder is still there.
    WaveFileWriter writer;
    if (!writer.Open(workFolder->path() + "/midi-render.wav", rate, args.bits, error)) {
        std::cerr << "kymata-cli: cannot write the working file: " << error << "\n";
        return kExitWrite;
    }
    // The callback returns false both for a stop and for a failed write; these two flags tell the
    // cases apart afterwards.
    bool written = true;
    bool stopped = false;
    const MidiRenderReport report =
        RenderMidi(*prepared, song, options, [&](const float* l, const float* r, int n) {
            // An empty stopRequested means that the render cannot be interrupted; calling it
            // without this test would throw std::bad_function_call.
            if (stopRequested && stopRequested()) {
                stopped = true;
                return false;
            }
            written = writer.Write(l, r, n, error);
            return written;
        });
    if (stopped) {
        std::cerr << "kymata-cli: render stopped\n";
        return kExitStopped;
    }
    if (!written) {
        std::cerr << "kymata-cli: cannot write the working file: " << error << "\n";
        return kExitWrite;
    }
    // Commit closes the working file before copying it, so it has to follow the last block, and
    // writer takes no more samples after it.
    if (!writer.Commit(args.out, error)) {
        std::cerr << "kymata-cli: " << error << "\n";
        return kExitWrite;
    }
    // From here on there are only notices: OUT is already in place, so the status stays kExitOk.
    if (!HasNotes(song))
        std::cerr << "kymata-cli: warning: " << args.midi << " holds no notes; " << args.out
                  << " is silent\n";
    // The test on frames also guards the division below.
    if (report.limitedFrames > 0 && report.frames > 0) {
        // Past full scale the chord was rounded off: say by how much to turn down.
        const double percent = 100.0 * static_cast<double>(report.limitedFrames) / report.frames;
        // A peak of 1.5 is 3.52 dB over full scale and rounds up to 4, so a render at gain 0
        // suggests --gain -4. The advice lowers the gain by at least 1 dB, even where the peak
        // rounds to 0.
        const int down = static_cast<int>(std::ceil(20.0 * std::log10(report.peak)));
        char text[64];
        std::snprintf(text, sizeof text, "%.1f", percent);
        std::cerr << "kymata-cli: " << text << " % of samples limited; try --gain "
                  << args.gain - std::max(1, down) << "\n";
    }
    if (report.silencedVoices > 0)
        std::cerr << "kymata-cli: " << report.silencedVoices << " note"
                  << (report.silencedVoices == 1 ? "" : "s") << " left full scale and faded out\n";
    return kExitOk;
}

} // namespace kymata::cli
