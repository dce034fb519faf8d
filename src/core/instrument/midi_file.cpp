// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/instrument/midi_file.h"

#include "core/model/file_io.h"

#include <algorithm>
#include <cmath>

namespace kymata {

namespace {

// Checks the bytes of a Standard MIDI File once, then walks them as a stream of channel messages
// in time order. load and parse store the bytes and hand them to check, which reads through the
// tracks with TrackReader and keeps only their offsets. A Cursor later runs one TrackReader a
// track over the same bytes, merges them through a heap and turns ticks into seconds with the
// tempo changes it meets. It relies on check having accepted the bytes and points into the
// MidiFile, which must outlive it unchanged.
std::uint32_t Be(const std::uint8_t* p, int bytes) {
    std::uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v = (v << 8) | p[i];
    return v;
}

// Program change (0xC0) and channel pressure (0xD0) carry one data byte, the other channel
// messages two. Expects a channel status: next turns away 0xF0 and above before it calls this.
int DataBytes(std::uint8_t status) {
    const int kind = status & 0xF0;
    return kind == 0xC0 || kind == 0xD0 ? 1 : 2;
}

// What one step through a track gives.
enum class ItemKind { kChannel, kTempo, kMeta, kSysex, kEndOfTrack, kChunkEnd };

struct Item {
    ItemKind kind = ItemKind::kChunkEnd;
    std::uint8_t bytes[3] = {0, 0, 0};
    std::uint8_t size = 0;
    std::uint32_t microsPerQuarter = 0;
};

// Borrows the bytes between p and end, and checks the room left before it reads, so p never passes
// end. After a false return p and tick stand somewhere inside the damaged item, so reading must
// stop there.
struct TrackReader {
    const std::uint8_t* p;
    const std::uint8_t* end;
    std::int64_t tick = 0;
    std::uint8_t running = 0;

    bool has(std::size_t n) const { return static_cast<std::size_t>(end - p) >= n; }
    // A variable-length quantity of at most four bytes; false when damaged.
    bool vlq(std::uint32_t& v) {
        v = 0;
        for (int i = 0; i < 4; ++i) {
            if (p == end) return false;
            const std::uint8_t b = *p++;
            // Seven bits a byte, highest first: 0x81 0x48 gives 1 * 128 + 72 = 200. Four bytes
            // fill 28 bits at most, so v cannot overflow.
            v = (v << 7) | (b & 0x7F);
            if ((b & 0x80) == 0) return true;
        }
        return false;
    }

    // The next item and its tick (in tick); false with what is damaged in *why.
    bool next(Item& item, const char** why) {
        item = Item();
        // Running out of bytes between two items is no error, so a track without an end-of-track
        // event is accepted.
        if (p == end) return true; // kChunkEnd
        std::uint32_t delta;
        if (!vlq(delta)) return *why = "has a damaged delta time", false;
        tick += delta;
        if (p == end) return *why = "ends inside an event", false;
        const std::uint8_t status = *p;
        if (status == 0xFF) {
            ++p;
            std::uint32_t len;
            if (!has(1)) return *why = "ends inside a meta event", false;
            const std::uint8_t type = *p++;
            if (!vlq(len) || !has(len)) return *why = "has a meta event cut short", false;
            item.kind = ItemKind::kMeta;
            if (type == 0x51) {
                if (len != 3) return *why = "has a tempo of the wrong length", false;
                item.microsPerQuarter = Be(p, 3);
                if (item.microsPerQuarter == 0) return *why = "sets a tempo of 0", false;
                item.kind = ItemKind::kTempo;
            }
            // Goes by the stated length whatever the type, so meta events of no interest here are
            // stepped over. running is left alone, while a system exclusive message clears it.
            p += len;
            if (type == 0x2F) item.kind = ItemKind::kEndOfTrack;
            return true;
        }
        if (status == 0xF0 || status == 0xF7) {
            ++p;
            std::uint32_t len;
            if (!vlq(len) || !has(len))
                return *why = "has a system exclusive message cut short", false;
            p += len;
            running = 0;
            item.kind = ItemKind::kSysex;
            return true;
        }
        // Without the top bit this byte is already the first data byte of a message under running
        // status, so p stays on it. After 90 3C 40, a delta time and then 3C 00 give the message
        // 90 3C 00.
        if (status & 0x80) {
            if (status >= 0xF0) return *why = "has an event the file format does not allow", false;
            running = status;
            ++p;
        } else if (running == 0) {
            return *why = "has data without a status byte", false;
        }
        item.kind = ItemKind::kChannel;
        item.bytes[0] = running;
        item.size = static_cast<std::uint8_t>(1 + DataBytes(running));
        if (!has(static_cast<std::size_t>(item.size - 1)))
            return *why = "ends inside an event", false;
        for (int k = 1; k < item.size; ++k) {
            if (*p & 0x80) return *why = "has a data byte above 127", false;
            item.bytes[k] = *p++;
        }
        return true;
    }
};

} // namespace

bool MidiFile::load(const std::string& path, std::string& error) {
    *this = MidiFile();
    // Only a plain file: a folder cannot be read and a FIFO would block for ever.
    std::vector<std::uint8_t> bytes;
    std::string why;
    // The object was emptied above, so a failed read leaves no earlier song behind.
    if (!ReadWholeFile(path, &bytes, &why)) {
        error = why + ".";
        return false;
    }
    bytes_ = std::move(bytes);
    return check(error);
}

bool MidiFile::parse(const std::uint8_t* data, std::size_t size, std::string& error) {
    *this = MidiFile();
    bytes_.assign(data, data + size);
    return check(error);
}

bool MidiFile::check(std::string& error) {
    // Empties the file on the way out, so a refused file never leaves half-set fields.
    auto fail = [&](const std::string& why) {
        *this = MidiFile();
        error = "Damaged MIDI file: " + why + ".";
        return false;
    };
    // Offsets into the bytes are 32-bit; the reader never takes a larger file.
    if (bytes_.size() > 0xFFFFFFFFu) return fail("it is larger than 4 GB");
    const std::uint8_t* const start = bytes_.data();
    const std::uint8_t* p = start;
    const std::uint8_t* const end = start + bytes_.size();
    auto has = [&](std::size_t n) { return static_cast<std::size_t>(end - p) >= n; };
    // 14 bytes are the chunk's id and length (8) and the smallest header (6).
    if (!has(14) || Be(p, 4) != 0x4D546864) // "MThd"
        return fail("no MThd header at its start");
    const std::uint32_t headerLength = Be(p + 4, 4);
    p += 8;
    if (headerLength < 6 || !has(headerLength)) return fail("the header is cut short");
    const int format = static_cast<int>(Be(p, 2));
    const int tracks = static_cast<int>(Be(p + 2, 2));
    const std::uint32_t division = Be(p + 4, 2);
    // Steps by the stated length, so a header longer than 6 bytes has its extra bytes skipped.
    p += headerLength;
    if (format > 1) {
        const std::string text =
            "MIDI files of type " + std::to_string(format) + " are not supported (only 0 and 1).";
        *this = MidiFile();
        error = text;
        return false;
    }
    if (format == 0 && tracks != 1) return fail("a type 0 file must have one track");
    if (division == 0) return fail("the header gives 0 ticks per quarter note");
    // With the top bit set the high byte is a negated frame rate and the low byte the ticks per
    // frame: 0xE728 is 25 frames of 40 ticks, 1000 ticks a second.
    if (division & 0x8000) {
        const int fps = -static_cast<std::int8_t>(division >> 8);
        const int perFrame = static_cast<int>(division & 0xFF);
        if (fps <= 0 || perFrame == 0) return fail("the header's time code division is invalid");
    }

    std::vector<Span> spans;
    spans.reserve(static_cast<std::size_t>(tracks));
    std::int64_t lastTick = 0;
    std::size_t count = 0;
    while (static_cast<int>(spans.size()) < tracks) {
        const int found = static_cast<int>(spans.size());
        if (!has(8))
            return fail("it ends after " + std::to_string(found) + " of its " +
                        std::to_string(tracks) + " tracks");
        const std::uint32_t id = Be(p, 4);
        const std::uint32_t length = Be(p + 4, 4);
        p += 8;
        if (!has(length))
            return fail("chunk " + std::to_string(found + 1) + " runs past the end of the file");
        const Span span{static_cast<std::uint32_t>(p - start),
                        static_cast<std::uint32_t>(p - start + length)};
        p += length;
        if (id != 0x4D54726B) continue; // not "MTrk": skipped, as the standard asks
        // A trial run with the same reader the Cursor uses: what passes here cannot fail there.
        TrackReader t{start + span.begin, start + span.end};
        for (;;) {
            Item item;
            const char* why = "";
            if (!t.next(item, &why)) return fail("track " + std::to_string(found + 1) + " " + why);
            if (item.kind == ItemKind::kChunkEnd) break;
            if (item.kind != ItemKind::kSysex) lastTick = std::max(lastTick, t.tick);
            if (item.kind == ItemKind::kChannel) ++count;
            // Bytes after the end-of-track event are not looked at, here or by the Cursor, which
            // stops the track at the same item.
            if (item.kind == ItemKind::kEndOfTrack) break;
        }
        spans.push_back(span);
    }
    format_ = format;
    division_ = division;
    tracks_ = std::move(spans);
    eventCount_ = count;
    // The song's length from the tempo map: the tempo after every change.
    Cursor cursor(*this);
    MidiEvent e;
    // Run to the end for its tempo state alone: next also takes in tempo changes after the last
    // channel message. It needs tracks_ and division_, set just above.
    while (cursor.next(e)) {
    }
    length_ =
        secondsAt(lastTick, cursor.tempoSeconds_, cursor.tempoTick_, cursor.microsPerQuarter_);
    return true;
}

// Counts from the latest tempo change, which must not lie after tick. At 480 ticks a quarter and
// 500000 microseconds, 960 ticks add 1 second. With a time code division the tempo plays no part.
double MidiFile::secondsAt(std::int64_t tick, double tempoSeconds, std::int64_t tempoTick,
                           double microsPerQuarter) const {
    if (division_ & 0x8000) {
        const int fps = -static_cast<std::int8_t>(division_ >> 8);
        const int perFrame = static_cast<int>(division_ & 0xFF);
        return tick * (1.0 / ((fps == 29 ? 29.97 : fps) * perFrame));
    }
    const double ticksPerQuarter = static_cast<double>(division_ & 0x7FFF);
    return tempoSeconds + (tick - tempoTick) * microsPerQuarter / ticksPerQuarter * 1e-6;
}

struct MidiFile::Cursor::Track {
    TrackReader reader;
    Item item; // the next one, at reader.tick
};

MidiFile::Cursor::Cursor(const MidiFile& file) : file_(file) {
    tracks_.reserve(file.tracks_.size());
    for (const Span& span : file.tracks_)
        tracks_.push_back(
            {TrackReader{file.bytes_.data() + span.begin, file.bytes_.data() + span.end}, Item()});
    heap_.reserve(tracks_.size());
    for (std::size_t i = 0; i < tracks_.size(); ++i) {
        const char* why = "";
        Track& t = tracks_[i];
        // A track with nothing to read stays out of the heap but keeps its place in tracks_, so
        // event.track still numbers the file's tracks.
        if (t.reader.next(t.item, &why) && t.item.kind != ItemKind::kChunkEnd)
            heap_.push_back(static_cast<int>(i));
    }
    std::make_heap(heap_.begin(), heap_.end(), [this](int a, int b) { return later(a, b); });
}

MidiFile::Cursor::~Cursor() = default;

// The standard heap puts the greatest on top, so "later" as its less-than brings up the earliest.
bool MidiFile::Cursor::later(int a, int b) const {
    const std::int64_t ta = tracks_[static_cast<std::size_t>(a)].reader.tick;
    const std::int64_t tb = tracks_[static_cast<std::size_t>(b)].reader.tick;
    return ta != tb ? ta > tb : a > b;
}

bool MidiFile::Cursor::next(MidiEvent& event) {
    // Earliest tick first, then the lower track: a min-heap on (tick, track).
    const auto later = [this](int a, int b) { return this->later(a, b); };
    while (!heap_.empty()) {
        // Moves the earliest track to the back, outside the heap proper, before its reader
        // advances: changing its tick inside the heap would break the order. It is then pushed
        // back in or dropped.
        std::pop_heap(heap_.begin(), heap_.end(), later);
        const int index = heap_.back();
        Track& t = tracks_[static_cast<std::size_t>(index)];
        // Item and tick are copied because reading on overwrites both.
        const Item item = t.item;
        const std::int64_t tick = t.reader.tick;
        const char* why = "";
        // The file was checked: the track's next item can only be read.
        if (item.kind != ItemKind::kEndOfTrack && t.reader.next(t.item, &why) &&
            t.item.kind != ItemKind::kChunkEnd)
            std::push_heap(heap_.begin(), heap_.end(), later);
        else
            heap_.pop_back();
        if (item.kind == ItemKind::kTempo) {
            // The time of the change is worked out with the old tempo, so this comes before the
            // two fields below are replaced.
            tempoSeconds_ = file_.secondsAt(tick, tempoSeconds_, tempoTick_, microsPerQuarter_);
            tempoTick_ = tick;
            microsPerQuarter_ = item.microsPerQuarter;
            continue;
        }
        if (item.kind != ItemKind::kChannel) continue;
        event.seconds = file_.secondsAt(tick, tempoSeconds_, tempoTick_, microsPerQuarter_);
        event.tick = tick;
        event.track = index;
        std::copy(item.bytes, item.bytes + 3, event.bytes);
        event.size = item.size;
        return true;
    }
    return false;
}

std::vector<MidiEvent> MidiFile::events() const {
    std::vector<MidiEvent> all;
    all.reserve(eventCount_);
    Cursor cursor(*this);
    MidiEvent e;
    while (cursor.next(e))
        all.push_back(e);
    return all;
}

// Rounds to the nearest frame, halves upwards: 48000.48 gives 48000, 48000.5 gives 48001.
std::int64_t MidiFrame(double seconds, double fs) {
    return static_cast<std::int64_t>(std::floor(seconds * fs + 0.5));
}

} // namespace kymata
