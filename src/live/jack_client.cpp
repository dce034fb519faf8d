// SPDX-License-Identifier: GPL-3.0-or-later
#include "live/jack_client.h"

#include <jack/jack.h>
#include <jack/midiport.h>

#include <algorithm>
#include <cerrno>
#include <thread>

namespace kymata {

namespace {

// The client library reports a missing server on stderr; the window says so.
void QuietJack(const char*) {}

// The header keeps JACK's types out by storing void pointers; these two helpers cast them back.
jack_client_t* Client(void* p) {
    return static_cast<jack_client_t*>(p);
}
jack_port_t* Port(void* p) {
    return static_cast<jack_port_t*>(p);
}

// Connects out to the system's playback ports, left to the first, right to
// the second (a mono card gets both).
void ConnectToPlayback(jack_client_t* client, const char* left, const char* right) {
    // Playback ports take sound in, so from JACK's side they are physical inputs. The array is
    // JACK's and ends with a null, which is why ports[1] may be tested once ports[0] is known to
    // be there.
    const char** ports = jack_get_ports(client, nullptr, JACK_DEFAULT_AUDIO_TYPE,
                                        JackPortIsPhysical | JackPortIsInput);
    if (!ports) return;
    if (ports[0]) {
        jack_connect(client, left, ports[0]);
        jack_connect(client, right, ports[1] ? ports[1] : ports[0]);
    }
    jack_free(ports);
}

} // namespace

JackClient::~JackClient() {
    close();
}

// An open client is left as it is, whatever the name. Otherwise the port is registered, the
// members Process needs are stored, the callbacks are set and only then is the client activated.
bool JackClient::open(const std::string& name, std::string* error) {
    if (client_) return true;
    jack_set_error_function(QuietJack);
    jack_set_info_function(QuietJack);
    jack_status_t status{};
    jack_client_t* client = jack_client_open(name.c_str(), JackNoStartServer, &status);
    if (!client) {
        if (error) *error = "no JACK server runs";
        return false;
    }
    jack_port_t* port = jack_port_register(client, "midi_in", JACK_DEFAULT_MIDI_TYPE,
                                           JackPortIsInput | JackPortIsTerminal, 0);
    // The process thread reads these from activation on.
    client_ = client;
    port_ = port;
    // Cleared before the shutdown callback is set, so a server that dies during the rest of open
    // is still noticed.
    shutDown_.store(false);
    jack_on_shutdown(client, &JackClient::OnShutdown, this);
    jack_set_xrun_callback(client, &JackClient::OnXrun, this);
    // A null port ends the test at once; on any failure the client is closed and both pointers go
    // back to null, so isOpen is false and open may be tried again.
    if (!port || jack_set_process_callback(client, &JackClient::Process, this) != 0 ||
        jack_activate(client) != 0) {
        jack_client_close(client);
        client_ = nullptr;
        port_ = nullptr;
        if (error) *error = "the JACK MIDI port cannot be made";
        return false;
    }
    // Asked of JACK rather than put together here, because the server may have changed the
    // client's name to keep it unique. connectOnly uses this full name as the destination.
    portName_ = jack_port_name(port);
    return true;
}

void JackClient::close() {
    if (!client_) return;
    // The renderer goes first, so that process calls still to come before the client stops fill
    // the ports with silence.
    renderer_.store(nullptr);
    // A client whose server died is only closed: there is nothing to stop.
    if (!shutDown_.load()) jack_deactivate(Client(client_));
    jack_client_close(Client(client_));
    client_ = nullptr;
    port_ = nullptr;
    // The ports went with the client. openAudio takes a null left_ as the sign that it must
    // register new ones.
    left_.store(nullptr);
    right_.store(nullptr);
    portName_.clear();
    leftName_.clear();
    rightName_.clear();
    queue_.clearHeld();
}

// The id is the full port name, which connectOnly compares and connects by; the alias is only
// added to the shown text. Empty when the client is not alive or JACK lists no such port.
std::vector<MidiSource> JackClient::sources() const {
    std::vector<MidiSource> list;
    if (!alive()) return list;
    const char** ports =
        jack_get_ports(Client(client_), nullptr, JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput);
    if (!ports) return list;
    for (const char** p = ports; *p; ++p) {
        const std::string name = *p;
        // A port's first alias names the device where it has one.
        std::string shown = name;
        if (jack_port_t* port = jack_port_by_name(Client(client_), *p)) {
            // JACK writes both aliases into buffers of the caller's, each with room for the
            // longest port name and its ending zero.
            const auto size = static_cast<std::size_t>(jack_port_name_size()) + 1;
            std::vector<char> first(size), second(size);
            char* aliases[2] = {first.data(), second.data()};
            if (jack_port_get_aliases(port, aliases) > 0) shown = name + " (" + first.data() + ")";
        }
        list.push_back({name, shown});
    }
    jack_free(ports);
    return list;
}

// Compares what is connected now with what is wanted and changes only the difference. With A
// connected and B asked for, A is disconnected and B connected. An empty source means every
// device, kNoSource means none.
bool JackClient::connectOnly(const std::string& source, std::string* error) {
    if (!alive()) {
        if (error) *error = "no JACK server runs";
        return false;
    }
    jack_client_t* client = Client(client_);
    std::vector<std::string> connected;
    if (const char** c = jack_port_get_connections(Port(port_))) {
        // The names are copied out before JACK's array is freed.
        for (const char** p = c; *p; ++p)
            connected.emplace_back(*p);
        jack_free(c);
    }
    // These two choices name no port, so there is nothing that could be missing.
    bool found = source.empty() || source == kNoSource;
    bool ok = true;
    for (const MidiSource& s : sources()) {
        const bool mine = s.id == source;
        found = found || mine;
        const bool fed = std::find(connected.begin(), connected.end(), s.id) != connected.end();
        bool physical = false;
        if (jack_port_t* port = jack_port_by_name(client, s.id.c_str()))
            physical = (jack_port_flags(port) & JackPortIsPhysical) != 0;
        // Every device: the hardware, and whatever was connected already.
        const bool want = source.empty() ? (physical || fed) : mine;
        if (want == fed) continue;
        const int result = want ? jack_connect(client, s.id.c_str(), portName_.c_str())
                                : jack_disconnect(client, s.id.c_str(), portName_.c_str());
        // EEXIST means the connection is there already, which is the result wanted. Only a failure
        // on the chosen source counts; trouble with other ports does not change the answer.
        if (result != 0 && result != EEXIST && mine) {
            ok = false;
            if (error) *error = "JACK cannot connect " + s.id;
        }
    }
    if (!found) {
        if (error) *error = "the MIDI source " + source + " is not there";
        return false;
    }
    return ok;
}

bool JackClient::openAudio(AudioRenderer& renderer, std::string* error) {
    if (!alive()) {
        if (error) *error = "no JACK server runs";
        return false;
    }
    jack_client_t* client = Client(client_);
    // The ports are made and wired up once for each open client. After closeAudio a second
    // openAudio only puts a renderer back, so connections changed in between are kept.
    if (!left_) {
        jack_port_t* left =
            jack_port_register(client, "out_left", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
        jack_port_t* right =
            jack_port_register(client, "out_right", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
        if (!left || !right) {
            // Both or neither: a port registered without its partner is taken away again, leaving
            // left_ null for another try.
            if (left) jack_port_unregister(client, left);
            if (right) jack_port_unregister(client, right);
            if (error) *error = "the JACK audio ports cannot be made";
            return false;
        }
        leftName_ = jack_port_name(left);
        rightName_ = jack_port_name(right);
        // Process returns early while left_ is null, so right_ has to be in place before left_ is
        // published.
        right_.store(right);
        left_.store(left); // the process thread looks at this one first
        ConnectToPlayback(client, leftName_.c_str(), rightName_.c_str());
    }
    // Stored last: from here on the process thread may call the renderer.
    renderer_.store(&renderer);
    return true;
}

void JackClient::closeAudio() {
    renderer_.store(nullptr);
    // A process call that took the renderer before may still be in it.
    while (inProcess_.load())
        std::this_thread::yield();
}

int JackClient::sampleRate() const {
    return client_ ? static_cast<int>(jack_get_sample_rate(Client(client_))) : 0;
}

int JackClient::periodFrames() const {
    return client_ ? static_cast<int>(jack_get_buffer_size(Client(client_))) : 0;
}

bool JackClient::realtime() const {
    return client_ && jack_is_realtime(Client(client_)) != 0;
}

// JACK calls this on a thread of its own, so it touches only atomics; the client itself is freed
// later, by close.
void JackClient::OnShutdown(void* self) {
    auto* c = static_cast<JackClient*>(self);
    c->renderer_.store(nullptr);
    c->shutDown_.store(true);
}

int JackClient::OnXrun(void* self) {
    static_cast<JackClient*>(self)->xruns_.fetch_add(1, std::memory_order_relaxed);
    return 0;
}

// Runs on JACK's process thread each period. The MIDI events are queued first, then the audio is
// rendered, so a renderer that reads the queue finds this period's events in it.
int JackClient::Process(unsigned frames, void* arg) {
    auto* self = static_cast<JackClient*>(arg);
    jack_client_t* client = Client(self->client_);
    void* buffer = jack_port_get_buffer(Port(self->port_), frames);
    const std::uint32_t count = jack_midi_get_event_count(buffer);
    // Each event's time is its frame in this period (JACK's clock is the
    // live clock), so that it plays one period later at the same frame.
    const jack_nframes_t start = jack_last_frame_time(client);
    for (std::uint32_t i = 0; i < count; ++i) {
        jack_midi_event_t event;
        if (jack_midi_event_get(&event, buffer, i) != 0) continue;
        const jack_time_t usec = jack_frames_to_time(client, start + event.time);
        self->queue_.receive(event.buffer, event.size, static_cast<std::int64_t>(usec) * 1000);
    }
    void* leftPort = self->left_.load();
    // No audio ports yet: the client is MIDI only until openAudio has made them.
    if (!leftPort) return 0;
    auto* left = static_cast<float*>(jack_port_get_buffer(Port(leftPort), frames));
    auto* right = static_cast<float*>(jack_port_get_buffer(Port(self->right_.load()), frames));
    // The order of this store and the next load is what closeAudio relies on; the flag must cover
    // the whole time the renderer pointer is in use.
    self->inProcess_.store(true);
    AudioRenderer* renderer = self->renderer_.load();
    if (renderer) {
        const jack_time_t usec = jack_frames_to_time(client, start);
        renderer->render(left, right, static_cast<int>(frames),
                         static_cast<std::int64_t>(usec) * 1000);
        // Counts rendered frames only; periods filled with silence are left out.
        self->frames_.fetch_add(frames, std::memory_order_relaxed);
    } else {
        // JACK does not clear output buffers, so without a renderer they must be filled here or
        // old data would sound.
        std::fill(left, left + frames, 0.0f);
        std::fill(right, right + frames, 0.0f);
    }
    self->inProcess_.store(false);
    return 0;
}

} // namespace kymata
