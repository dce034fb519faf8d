// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Standard MIDI Files of type 0 and 1: the channel messages of all tracks in
// time order, with their times in seconds from the tempo map. The file's bytes
// are checked once and kept as they are; the events are made from them as they
// are walked, so that a song takes little more memory than its file.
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
    bool load(const std::string& path, std::string& error);
    // The same from bytes in memory (copied).
    bool parse(const std::uint8_t* data, std::size_t size, std::string& error);

    int format() const { return format_; }
    int trackCount() const { return static_cast<int>(tracks_.size()); }
    // Channel messages (note on/off, controllers, pitch bend, ...) of every
    // track, by time; events at the same tick keep the track order, then the
    // order within their track.
    class Cursor {
    public:
        explicit Cursor(const MidiFile& file);
        ~Cursor();
        Cursor(const Cursor&) = delete;
        Cursor& operator=(const Cursor&) = delete;
        // The next event; false after the last.
        bool next(MidiEvent& event);

    private:
        friend class MidiFile;
        struct Track;
        // Whether track a's next item comes after track b's: (tick, track) order.
        bool later(int a, int b) const;
        const MidiFile& file_;
        std::vector<Track> tracks_;
        std::vector<int> heap_; // tracks with a next item, the earliest on top
        double tempoSeconds_ = 0.0;
        std::int64_t tempoTick_ = 0;
        double microsPerQuarter_ = 500000.0;
    };
    // Every event at once (a song's worth of 24-byte events: for short songs).
    std::vector<MidiEvent> events() const;
    std::size_t eventCount() const { return eventCount_; }
    // Time of the last event of any kind (end-of-track included), seconds.
    double lengthSeconds() const { return length_; }

private:
    bool check(std::string& error);
    double secondsAt(std::int64_t tick, double tempoSeconds, std::int64_t tempoTick,
                     double microsPerQuarter) const;

    struct Span {
        std::uint32_t begin, end; // offsets into bytes_
    };
    std::vector<std::uint8_t> bytes_;
    std::vector<Span> tracks_;
    int format_ = 0;
    std::uint32_t division_ = 0;
    std::size_t eventCount_ = 0;
    double length_ = 0.0;
};

// The sample frame of a time at sample rate fs: every host places an event
// there, so that all give the same samples.
std::int64_t MidiFrame(double seconds, double fs);

} // namespace kymata
