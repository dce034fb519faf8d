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
    jack_deactivate(client);
    jack_client_close(client);
    client_ = nullptr;
    port_ = nullptr;
    portName_.clear();
}

int JackMidiPort::Process(unsigned frames, void* arg) {
    auto* self = static_cast<JackMidiPort*>(arg);
    void* buffer = jack_port_get_buffer(static_cast<jack_port_t*>(self->port_), frames);
    const std::uint32_t count = jack_midi_get_event_count(buffer);
    for (std::uint32_t i = 0; i < count; ++i) {
        jack_midi_event_t event;
        if (jack_midi_event_get(&event, buffer, i) == 0)
            self->queue_.receive(event.buffer, event.size);
    }
    return 0;
}

} // namespace kymata
