// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Standard MIDI Files of type 0 and 1: the channel messages of all tracks in
// time order, with their times in seconds from the tempo map.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kymata {

struct MidiEvent {
    double seconds = 0.0;  // from the start of the song
    std::int64_t tick = 0; // in the file's division
    std::uint8_t bytes[3] = {0, 0, 0};
    std::uint8_t size = 0; // 2 or 3
    int track = 0;
};

class MidiFile {
public:
    // Reads the plain file at path (a folder, a device or FIFO, or a file of
    // more than 64 MB is refused); false with the reason for a person in error
    // (the file is then left empty).
    bool Load(const std::string& path, std::string& error);
    // The same from bytes in memory.
    bool Parse(const std::uint8_t* data, std::size_t size, std::string& error);

    int format() const { return format_; }
    int trackCount() const { return tracks_; }
    // Channel messages (note on/off, controllers, pitch bend, ...) of every
    // track, by time; events at the same tick keep the track order, then the
    // order within their track.
    const std::vector<MidiEvent>& events() const { return events_; }
    // Time of the last event of any kind (end-of-track included), seconds.
    double lengthSeconds() const { return length_; }

private:
    int format_ = 0;
    int tracks_ = 0;
    std::vector<MidiEvent> events_;
    double length_ = 0.0;
};

// The sample frame of a time at sample rate fs: every host places an event
// there, so that all give the same samples.
std::int64_t MidiFrame(double seconds, double fs);

} // namespace kymata
