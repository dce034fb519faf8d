// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/instrument/midi_render.h"

#include "core/instrument/instrument.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace kymata {

// Plays a song offline by turns: render up to an event's frame, then hand the event to the
// instrument. renderTo does all the rendering and counts it in report.frames, which is thus also
// the current position. After the last event it goes on to the song's length, through the release
// and into a tail of limited length. Once sink returns false nothing more is rendered.
MidiRenderReport RenderMidi(const InstrumentModel& model, const MidiFile& song,
                            const InstrumentOptions& options, const MidiSink& sink) {
    MidiRenderReport report;
    const double fs = model.sampleRate();
    auto instrument = std::make_unique<Instrument>(fs, options);
    instrument->setModel(&model);
    constexpr int kBlock = 1024;
    std::vector<float> left(kBlock), right(kBlock);
    bool stopped = false;
    auto renderTo = [&](std::int64_t frame) {
        // Renders nothing when frame is already reached, so events on one frame follow each other
        // directly.
        while (!stopped && report.frames < frame) {
            const int n = static_cast<int>(std::min<std::int64_t>(kBlock, frame - report.frames));
            instrument->process(left.data(), right.data(), n);
            report.frames += n;
            if (!sink(left.data(), right.data(), n)) stopped = true;
        }
    };
    MidiFile::Cursor events(song);
    MidiEvent e;
    while (events.next(e)) {
        renderTo(MidiFrame(e.seconds, fs));
        instrument->handleMidi(e.bytes, e.size);
    }
    const std::int64_t end = MidiFrame(song.lengthSeconds(), fs);
    renderTo(end);
    renderTo(end + MidiFrame(std::max(options.releaseSeconds, Instrument::kFadeSeconds), fs));
    const std::int64_t limit = report.frames + MidiFrame(kMidiTailSeconds, fs);
    // Goes on a block at a time so that quiet() is asked again after each.
    while (!stopped && report.frames < limit && !instrument->quiet())
        renderTo(std::min(limit, report.frames + kBlock));
    instrument->setModel(nullptr);
    report.limitedFrames = instrument->limitedSamples();
    report.peak = instrument->mixPeak();
    report.silencedVoices = instrument->silencedVoices();
    return report;
}

} // namespace kymata
