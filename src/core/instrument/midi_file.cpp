// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/instrument/midi_file.h"

#include "core/model/file_io.h"

#include <algorithm>
#include <cmath>

namespace kymata {

namespace {

struct Tempo {
    std::int64_t tick;
    double microsPerQuarter;
    int track;
    std::size_t order;
};

struct Reader {
    const std::uint8_t* p;
    const std::uint8_t* end;

    bool Has(std::size_t n) const { return static_cast<std::size_t>(end - p) >= n; }
    std::uint32_t Be(int bytes) {
        std::uint32_t v = 0;
        for (int i = 0; i < bytes; ++i)
            v = (v << 8) | *p++;
        return v;
    }
    // A variable-length quantity of at most four bytes; false when damaged.
    bool Vlq(std::uint32_t& v) {
        v = 0;
        for (int i = 0; i < 4; ++i) {
            if (p == end) return false;
            const std::uint8_t b = *p++;
            v = (v << 7) | (b & 0x7F);
            if ((b & 0x80) == 0) return true;
        }
        return false;
    }
};

int DataBytes(std::uint8_t status) {
    const int kind = status & 0xF0;
    return kind == 0xC0 || kind == 0xD0 ? 1 : 2;
}

} // namespace

bool MidiFile::Load(const std::string& path, std::string& error) {
    *this = MidiFile();
    // Only a plain file: a folder cannot be read and a FIFO would block for ever.
    std::vector<std::uint8_t> bytes;
    std::string why;
    if (!ReadWholeFile(path, &bytes, &why)) {
        error = why + ".";
        return false;
    }
    return Parse(bytes.data(), bytes.size(), error);
}

bool MidiFile::Parse(const std::uint8_t* data, std::size_t size, std::string& error) {
    *this = MidiFile();
    auto fail = [&](const std::string& why) {
        *this = MidiFile();
        error = "Damaged MIDI file: " + why + ".";
        return false;
    };
    Reader r{data, data + size};
    if (!r.Has(14) || r.Be(4) != 0x4D546864) // "MThd"
        return fail("no MThd header at its start");
    const std::uint32_t headerLength = r.Be(4);
    if (headerLength < 6 || !r.Has(headerLength)) return fail("the header is cut short");
    const int format = static_cast<int>(r.Be(2));
    const int tracks = static_cast<int>(r.Be(2));
    const std::uint32_t division = r.Be(2);
    r.p += headerLength - 6;
    if (format > 1) {
        error =
            "MIDI files of type " + std::to_string(format) + " are not supported (only 0 and 1).";
        return false;
    }
    if (format == 0 && tracks != 1) return fail("a type 0 file must have one track");
    if (division == 0) return fail("the header gives 0 ticks per quarter note");

    std::vector<MidiEvent> events;
    std::vector<Tempo> tempi;
    std::int64_t lastTick = 0;
    int found = 0;
    while (found < tracks) {
        if (!r.Has(8))
            return fail("it ends after " + std::to_string(found) + " of its " +
                        std::to_string(tracks) + " tracks");
        const std::uint32_t id = r.Be(4);
        const std::uint32_t length = r.Be(4);
        if (!r.Has(length))
            return fail("chunk " + std::to_string(found + 1) + " runs past the end of the file");
        Reader t{r.p, r.p + length};
        r.p += length;
        if (id != 0x4D54726B) continue; // not "MTrk": skipped, as the standard asks
        const int track = found++;
        const std::string where = "track " + std::to_string(track + 1);
        std::int64_t tick = 0;
        std::uint8_t running = 0;
        while (t.p != t.end) {
            std::uint32_t delta;
            if (!t.Vlq(delta)) return fail(where + " has a damaged delta time");
            tick += delta;
            if (t.p == t.end) return fail(where + " ends inside an event");
            std::uint8_t status = *t.p;
            if (status == 0xFF) {
                ++t.p;
                std::uint32_t len;
                if (!t.Has(1)) return fail(where + " ends inside a meta event");
                const std::uint8_t type = *t.p++;
                if (!t.Vlq(len) || !t.Has(len)) return fail(where + " has a meta event cut short");
                if (type == 0x51) {
                    if (len != 3) return fail(where + " has a tempo of the wrong length");
                    const std::uint32_t us = (std::uint32_t{t.p[0]} << 16) | (t.p[1] << 8) | t.p[2];
                    if (us == 0) return fail(where + " sets a tempo of 0");
                    tempi.push_back({tick, static_cast<double>(us), track, tempi.size()});
                }
                t.p += len;
                lastTick = std::max(lastTick, tick);
                if (type == 0x2F) break; // end of track
                continue;
            }
            if (status == 0xF0 || status == 0xF7) {
                ++t.p;
                std::uint32_t len;
                if (!t.Vlq(len) || !t.Has(len))
                    return fail(where + " has a system exclusive message cut short");
                t.p += len;
                running = 0;
                continue;
            }
            if (status & 0x80) {
                if (status >= 0xF0)
                    return fail(where + " has an event the file format does not allow");
                running = status;
                ++t.p;
            } else if (running == 0) {
                return fail(where + " has data without a status byte");
            }
            MidiEvent e;
            e.tick = tick;
            e.track = track;
            e.bytes[0] = running;
            e.size = static_cast<std::uint8_t>(1 + DataBytes(running));
            if (!t.Has(static_cast<std::size_t>(e.size - 1)))
                return fail(where + " ends inside an event");
            for (int k = 1; k < e.size; ++k) {
                if (*t.p & 0x80) return fail(where + " has a data byte above 127");
                e.bytes[k] = *t.p++;
            }
            events.push_back(e);
            lastTick = std::max(lastTick, tick);
        }
    }

    // Tempo changes of all tracks on one time line; 120 beats a minute until the first.
    std::stable_sort(tempi.begin(), tempi.end(),
                     [](const Tempo& a, const Tempo& b) { return a.tick < b.tick; });
    const bool smpte = (division & 0x8000) != 0;
    double secondsPerTickSmpte = 0.0;
    if (smpte) {
        const int fps = -static_cast<std::int8_t>(division >> 8);
        const int perFrame = static_cast<int>(division & 0xFF);
        if (fps <= 0 || perFrame == 0) return fail("the header's time code division is invalid");
        secondsPerTickSmpte = 1.0 / ((fps == 29 ? 29.97 : fps) * perFrame);
    }
    const double ticksPerQuarter = static_cast<double>(division & 0x7FFF);
    // Where each tempo change falls in seconds, summed once: a time then needs
    // one search, however many changes the file holds.
    std::vector<double> tempoSeconds(tempi.size());
    {
        double seconds = 0.0, us = 500000.0;
        std::int64_t from = 0;
        for (std::size_t i = 0; i < tempi.size(); ++i) {
            seconds += (tempi[i].tick - from) * us / ticksPerQuarter * 1e-6;
            tempoSeconds[i] = seconds;
            from = tempi[i].tick;
            us = tempi[i].microsPerQuarter;
        }
    }
    auto secondsAt = [&](std::int64_t tick) {
        if (smpte) return tick * secondsPerTickSmpte;
        // The last change before tick (one at tick itself acts from there on).
        const auto next =
            std::lower_bound(tempi.begin(), tempi.end(), tick,
                             [](const Tempo& t, std::int64_t value) { return t.tick < value; });
        if (next == tempi.begin()) return tick * 500000.0 / ticksPerQuarter * 1e-6;
        const auto i = static_cast<std::size_t>(next - tempi.begin()) - 1;
        return tempoSeconds[i] +
               (tick - tempi[i].tick) * tempi[i].microsPerQuarter / ticksPerQuarter * 1e-6;
    };
    std::stable_sort(events.begin(), events.end(), [](const MidiEvent& a, const MidiEvent& b) {
        return a.tick != b.tick ? a.tick < b.tick : a.track < b.track;
    });
    for (MidiEvent& e : events)
        e.seconds = secondsAt(e.tick);
    format_ = format;
    tracks_ = tracks;
    events_ = std::move(events);
    length_ = secondsAt(lastTick);
    return true;
}

std::int64_t MidiFrame(double seconds, double fs) {
    return static_cast<std::int64_t>(std::floor(seconds * fs + 0.5));
}

} // namespace kymata
