#include "cli/midi_render_run.h"

#include "cli/cli_command.h"
#include "cli/model_argument.h"
#include "core/analysis/notes.h"
#include "core/instrument/instrument_model.h"
#include "core/instrument/midi_file.h"
#include "core/instrument/midi_render.h"

#include <iostream>

namespace kymata::cli {

int RunMidiRender(const MidiRenderArgs& args) {
    Model model;
    SettingsBlock settings;
    if (!LoadModelArgument(args.model, model, settings)) return kExitRefused;
    MidiFile song;
    std::string error;
    if (!song.Load(args.midi, error)) {
        std::cerr << "kymata-cli: " << args.midi << ": " << error << "\n";
        return kExitRefused;
    }
    if (args.noInput) settings.renderOptions.SetInputFile("");
    const int rate = args.rate ? *args.rate : settings.renderOptions.sampleRate;
    InstrumentOptions options;
    options.voices = args.voices;
    options.tuningA4 = args.tuning;
    if (args.root) options.rootNote = *args.root;
    auto prepared = InstrumentModel::Prepare(model, settings, args.model, rate, options, error);
    if (!prepared) {
        std::cerr << "kymata-cli: " << args.model << ": " << error << "\n";
        return kExitRefused;
    }

    WaveFileWriter writer;
    if (!writer.Open(args.out, rate, args.bits, error)) {
        std::cerr << "kymata-cli: " << args.out << ": " << error << "\n";
        return kExitWrite;
    }
    bool written = true;
    const MidiRenderReport report =
        RenderMidi(*prepared, song, options, [&](const float* l, const float* r, int n) {
            written = writer.Write(l, r, n, error);
            return written;
        });
    if (!written || !writer.Commit(error)) {
        std::cerr << "kymata-cli: " << args.out << ": " << error << "\n";
        return kExitWrite;
    }
    if (report.droppedNotes > 0)
        std::cerr << "kymata-cli: " << report.droppedNotes << " note"
                  << (report.droppedNotes == 1 ? "" : "s") << " above "
                  << NoteName(prepared->highestPlayableNote())
                  << ", the highest the model plays stably, not played\n";
    return kExitOk;
}

} // namespace kymata::cli
