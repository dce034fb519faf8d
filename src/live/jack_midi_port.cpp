// SPDX-License-Identifier: GPL-3.0-or-later
#include "live/jack_midi_port.h"

#include <jack/jack.h>
#include <jack/midiport.h>

namespace kymata {

namespace {

// The client library reports a missing server on stderr; the window says so.
void QuietJack(const char*) {}

} // namespace

JackMidiPort::~JackMidiPort() {
    close();
}

bool JackMidiPort::open(const std::string& name, std::string* error) {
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
    // The process thread reads port_ from activation on.
    port_ = port;
    shutDown_.store(false);
    jack_on_shutdown(client, &JackMidiPort::OnShutdown, this);
    if (!port || jack_set_process_callback(client, &JackMidiPort::Process, this) != 0 ||
        jack_activate(client) != 0) {
        jack_client_close(client);
        port_ = nullptr;
        if (error) *error = "the JACK MIDI port cannot be made";
        return false;
    }
    client_ = client;
    portName_ = jack_port_name(port);
    return true;
}

void JackMidiPort::close() {
    if (!client_) return;
    auto* client = static_cast<jack_client_t*>(client_);
    // A client whose server died is only closed: there is nothing to stop.
    if (!shutDown_.load()) jack_deactivate(client);
    jack_client_close(client);
    client_ = nullptr;
    port_ = nullptr;
    portName_.clear();
    queue_.clearHeld();
}

void JackMidiPort::OnShutdown(void* self) {
    static_cast<JackMidiPort*>(self)->shutDown_.store(true);
}

int JackMidiPort::Process(unsigned frames, void* arg) {
    auto* self = static_cast<JackMidiPort*>(arg);
    auto* client = static_cast<jack_client_t*>(self->client_);
    void* buffer = jack_port_get_buffer(static_cast<jack_port_t*>(self->port_), frames);
    const std::uint32_t count = jack_midi_get_event_count(buffer);
    // Each event's time is its frame in this period (JACK's clock is the
    // live clock), so that it plays one period later at the same frame,
    // whichever client JACK runs first.
    const jack_nframes_t start = jack_last_frame_time(client);
    for (std::uint32_t i = 0; i < count; ++i) {
        jack_midi_event_t event;
        if (jack_midi_event_get(&event, buffer, i) != 0) continue;
        const jack_time_t usec = jack_frames_to_time(client, start + event.time);
        self->queue_.receive(event.buffer, event.size, static_cast<std::int64_t>(usec) * 1000);
    }
    return 0;
}

} // namespace kymata
