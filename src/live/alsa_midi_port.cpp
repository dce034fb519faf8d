// SPDX-License-Identifier: GPL-3.0-or-later
#include "live/alsa_midi_port.h"

#include "live/live_clock.h"

#include <alsa/asoundlib.h>
#include <rtmidi/RtMidi.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <utility>

namespace kymata {

namespace {

// alsa-lib prints its failures to stderr unless told otherwise; the window
// says what went wrong instead.
void QuietAlsaError(const char*, int, const char*, int, const char*, ...) {}

// Whether a sequencer can be opened at all, asked before RtMidi, which would
// print its own failure and then throw.
bool SequencerAvailable(std::string* error) {
    // The handler is global to alsa-lib, so it is replaced just for this one attempt; the null
    // below brings the default back.
    snd_lib_error_set_handler(QuietAlsaError);
    snd_seq_t* seq = nullptr;
    // The handle is a probe and is closed at once; RtMidi opens its own later.
    const int result = snd_seq_open(&seq, "default", SND_SEQ_OPEN_INPUT, SND_SEQ_NONBLOCK);
    if (result >= 0) snd_seq_close(seq);
    snd_lib_error_set_handler(nullptr);
    if (result >= 0) return true;
    if (error) *error = std::string("no ALSA sequencer (") + snd_strerror(result) + ")";
    return false;
}

// Runs on RtMidi's input thread, not on the thread that opened the port. The user pointer is the
// AlsaMidiPort that open() registered, so the callback must be cancelled before that object goes.
void OnMessage(double delta, std::vector<unsigned char>* message, void* user) {
    if (!message || message->empty()) return;
    static_cast<AlsaMidiPort*>(user)->take(delta, message->data(), message->size());
}

void OnError(RtMidiError::Type, const std::string&, void*) {
    // Later errors (a client that goes away) leave the port as it is.
}

// A handle of our own for looking at and wiring the sequencer's ports (RtMidi
// keeps its own to itself).
struct Sequencer {
    snd_seq_t* seq = nullptr;
    Sequencer() {
        snd_lib_error_set_handler(QuietAlsaError);
        // A failed open leaves seq null, which the callers test before using the handle.
        if (snd_seq_open(&seq, "default", SND_SEQ_OPEN_DUPLEX, SND_SEQ_NONBLOCK) < 0) seq = nullptr;
        snd_lib_error_set_handler(nullptr);
    }
    ~Sequencer() {
        if (seq) snd_seq_close(seq);
    }
    Sequencer(const Sequencer&) = delete;
    Sequencer& operator=(const Sequencer&) = delete;
};

std::string AddressText(const snd_seq_addr_t& a) {
    return std::to_string(a.client) + ":" + std::to_string(a.port);
}

// The readable MIDI ports of the other clients (keyboards, programs), with
// their addresses; hardware says whether a port is a device's.
struct Readable {
    snd_seq_addr_t address;
    std::string name;
    bool hardware;
};

std::vector<Readable> ReadablePorts(snd_seq_t* seq, int self) {
    std::vector<Readable> found;
    snd_seq_client_info_t* client;
    snd_seq_port_info_t* port;
    snd_seq_client_info_alloca(&client);
    snd_seq_port_info_alloca(&port);
    // Client -1 starts the walk before the first client, as port -1 does below for each client's
    // ports; each query then steps to the next one until it fails.
    snd_seq_client_info_set_client(client, -1);
    while (snd_seq_query_next_client(seq, client) >= 0) {
        const int c = snd_seq_client_info_get_client(client);
        // Skipping self keeps our own port from being offered as a source and wired to itself.
        if (c == SND_SEQ_CLIENT_SYSTEM || c == self) continue;
        snd_seq_port_info_set_client(port, c);
        snd_seq_port_info_set_port(port, -1);
        while (snd_seq_query_next_port(seq, port) >= 0) {
            const unsigned caps = snd_seq_port_info_get_capability(port);
            const unsigned want = SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ;
            // Both bits are needed: one allows reading from the port, the other allows subscribing
            // to it. Ports marked as not for export are private to their clients' own routing.
            if ((caps & want) != want || (caps & SND_SEQ_PORT_CAP_NO_EXPORT)) continue;
            const unsigned type = snd_seq_port_info_get_type(port);
            if (!(type & SND_SEQ_PORT_TYPE_MIDI_GENERIC)) continue;
            // The address is copied out because the next query overwrites the port info it points
            // into.
            found.push_back({*snd_seq_port_info_get_addr(port),
                             std::string(snd_seq_client_info_get_name(client)) + ": " +
                                 snd_seq_port_info_get_name(port),
                             (type & SND_SEQ_PORT_TYPE_HARDWARE) != 0});
        }
    }
    return found;
}

// The address of this process's port called name (RtMidi made it).
bool FindOwnPort(snd_seq_t* seq, const std::string& name, int& client, int& port) {
    snd_seq_client_info_t* c;
    snd_seq_port_info_t* p;
    snd_seq_client_info_alloca(&c);
    snd_seq_port_info_alloca(&p);
    snd_seq_client_info_set_client(c, -1);
    while (snd_seq_query_next_client(seq, c) >= 0) {
        // Another process may use the same client name, so the process id must match as well. The
        // outputs are written only when a port is found.
        if (snd_seq_client_info_get_pid(c) != getpid() || name != snd_seq_client_info_get_name(c))
            continue;
        snd_seq_port_info_set_client(p, snd_seq_client_info_get_client(c));
        snd_seq_port_info_set_port(p, -1);
        while (snd_seq_query_next_port(seq, p) >= 0) {
            if (name != snd_seq_port_info_get_name(p)) continue;
            client = snd_seq_client_info_get_client(c);
            port = snd_seq_port_info_get_port(p);
            return true;
        }
    }
    return false;
}

} // namespace

AlsaMidiPort::AlsaMidiPort() = default;

AlsaMidiPort::~AlsaMidiPort() {
    close();
}

bool AlsaMidiPort::open(const std::string& name, std::string* error) {
    // An open port is kept as it is, even when the name differs.
    if (in_) return true;
    if (!SequencerAvailable(error)) return false;
    try {
        // Built in a local and moved to the member only after the last step, so an exception
        // leaves the port closed and destroys the half-made input.
        auto in = std::make_unique<RtMidiIn>(RtMidi::LINUX_ALSA, name);
        in->setErrorCallback(OnError, nullptr);
        // Set before the port opens, so that messages go straight to take() and not to RtMidi's
        // own queue.
        in->setCallback(OnMessage, this);
        // Notes and controllers only: no system exclusive, clock or sensing.
        in->ignoreTypes(true, true, true);
        in->openVirtualPort(name);
        in_ = std::move(in);
        // Client and port both carry the name, so "synth" gives "synth:synth".
        portName_ = name + ":" + name;
    } catch (const RtMidiError& e) {
        if (error) *error = e.getMessage();
        return false;
    }
    Sequencer s;
    // A failed lookup does not fail the open: messages can still arrive, but connectOnly refuses
    // while seqClient_ is negative.
    if (s.seq) FindOwnPort(s.seq, name, seqClient_, seqPort_);
    return true;
}

void AlsaMidiPort::close() {
    if (!in_) return;
    // Delivery ends before the port and the state used by take() are torn down.
    in_->cancelCallback();
    in_->closePort();
    in_.reset();
    portName_.clear();
    seqClient_ = seqPort_ = -1;
    // A reopened port counts its deltas from a new start, so the old sum and offset would misplace
    // its messages.
    anchored_ = false;
    stampSeconds_ = 0.0;
    queue_.clearHeld();
}

std::vector<MidiSource> AlsaMidiPort::sources() const {
    std::vector<MidiSource> list;
    if (!in_) return list;
    Sequencer s;
    if (!s.seq) return list;
    for (const Readable& r : ReadablePorts(s.seq, seqClient_))
        list.push_back({AddressText(r.address), r.name});
    return list;
}

bool AlsaMidiPort::connectOnly(const std::string& source, std::string* error) {
    Sequencer s;
    if (!in_ || seqClient_ < 0 || !s.seq) {
        if (error) *error = "the ALSA sequencer port is off";
        return false;
    }
    snd_seq_addr_t self;
    self.client = static_cast<unsigned char>(seqClient_);
    self.port = static_cast<unsigned char>(seqPort_);
    // Who feeds the port now.
    std::vector<snd_seq_addr_t> feeding;
    snd_seq_query_subscribe_t* query;
    snd_seq_query_subscribe_alloca(&query);
    snd_seq_query_subscribe_set_root(query, &self);
    snd_seq_query_subscribe_set_type(query, SND_SEQ_QUERY_SUBS_WRITE);
    // Subscribers are read by index from 0 upwards until the query fails, one address at a time.
    snd_seq_query_subscribe_set_index(query, 0);
    while (snd_seq_query_port_subscribers(s.seq, query) >= 0) {
        feeding.push_back(*snd_seq_query_subscribe_get_addr(query));
        snd_seq_query_subscribe_set_index(query, snd_seq_query_subscribe_get_index(query) + 1);
    }
    snd_seq_port_subscribe_t* subscription;
    snd_seq_port_subscribe_alloca(&subscription);
    // The destination is the same for every change below; the loop only swaps the sender.
    snd_seq_port_subscribe_set_dest(subscription, &self);
    // An empty source (every device) and kNoSource name no particular port, so neither can be
    // reported as not there.
    bool found = source.empty() || source == kNoSource;
    bool ok = true;
    for (const Readable& r : ReadablePorts(s.seq, seqClient_)) {
        const bool mine = AddressText(r.address) == source;
        found = found || mine;
        // Every device: what programs connected themselves stays connected.
        const bool fed = std::any_of(feeding.begin(), feeding.end(), [&](const snd_seq_addr_t& a) {
            return a.client == r.address.client && a.port == r.address.port;
        });
        // With source "20:0" while 24:0 feeds the port, 20:0 is subscribed and 24:0 is dropped.
        // With an empty source nothing is dropped, since whatever feeds the port already is wanted
        // too.
        const bool want = source.empty() ? (r.hardware || fed) : mine;
        if (want == fed) continue;
        snd_seq_port_subscribe_set_sender(subscription, &r.address);
        const int result = want ? snd_seq_subscribe_port(s.seq, subscription)
                                : snd_seq_unsubscribe_port(s.seq, subscription);
        // Only the port asked for by address decides the result; a failure on another one is
        // passed over and the loop goes on.
        if (result < 0 && mine) {
            ok = false;
            if (error) *error = r.name + " cannot be connected (" + snd_strerror(result) + ")";
        }
    }
    if (!found) {
        if (error) *error = "the MIDI source " + source + " is not there";
        return false;
    }
    return ok;
}

void AlsaMidiPort::take(double delta, const std::uint8_t* bytes, std::size_t size) {
    const std::int64_t now = LiveNowNs();
    // The deltas are seconds since the previous message; their sum is the message's time on the
    // sequencer's line. Anything not above zero adds nothing, so that line never runs backwards.
    stampSeconds_ += delta > 0.0 ? delta : 0.0;
    const auto stampNs = static_cast<std::int64_t>(std::llround(stampSeconds_ * 1e9));
    // Both clocks run at the kernel's pace; the sequencer's stamps keep the
    // spacing the player played, the live clock says where they lie.
    if (!anchored_ || now - stampNs < offsetNs_) {
        offsetNs_ = now - stampNs;
        anchored_ = true;
    }
    // The offset is at most now - stampNs here, so a message is never dated later than its
    // arrival.
    queue_.receive(bytes, size, stampNs + offsetNs_);
}

} // namespace kymata
