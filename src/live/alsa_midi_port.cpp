// SPDX-License-Identifier: GPL-3.0-or-later
#include "live/alsa_midi_port.h"

#include <alsa/asoundlib.h>
#include <rtmidi/RtMidi.h>

#include "live/live_clock.h"

#include <cmath>
#include <cstdarg>

namespace kymata {

namespace {

// alsa-lib prints its failures to stderr unless told otherwise; the window
// says what went wrong instead.
void QuietAlsaError(const char*, int, const char*, int, const char*, ...) {}

// Whether a sequencer can be opened at all, asked before RtMidi, which would
// print its own failure and then throw.
bool SequencerAvailable(std::string* error) {
    snd_lib_error_set_handler(QuietAlsaError);
    snd_seq_t* seq = nullptr;
    const int result = snd_seq_open(&seq, "default", SND_SEQ_OPEN_INPUT, SND_SEQ_NONBLOCK);
    if (result >= 0) snd_seq_close(seq);
    snd_lib_error_set_handler(nullptr);
    if (result >= 0) return true;
    if (error) *error = std::string("no ALSA sequencer (") + snd_strerror(result) + ")";
    return false;
}

void OnMessage(double delta, std::vector<unsigned char>* message, void* user) {
    if (!message || message->empty()) return;
    static_cast<AlsaMidiPort*>(user)->take(delta, message->data(), message->size());
}

void OnError(RtMidiError::Type, const std::string&, void*) {
    // Later errors (a client that goes away) leave the port as it is.
}

} // namespace

AlsaMidiPort::AlsaMidiPort() = default;

AlsaMidiPort::~AlsaMidiPort() {
    close();
}

bool AlsaMidiPort::open(const std::string& name, std::string* error) {
    if (in_) return true;
    if (!SequencerAvailable(error)) return false;
    try {
        auto in = std::make_unique<RtMidiIn>(RtMidi::LINUX_ALSA, name);
        in->setErrorCallback(OnError, nullptr);
        in->setCallback(OnMessage, this);
        // Notes and controllers only: no system exclusive, clock or sensing.
        in->ignoreTypes(true, true, true);
        in->openVirtualPort(name);
        in_ = std::move(in);
        portName_ = name + ":" + name;
        return true;
    } catch (const RtMidiError& e) {
        if (error) *error = e.getMessage();
        return false;
    }
}

void AlsaMidiPort::close() {
    if (!in_) return;
    in_->cancelCallback();
    in_->closePort();
    in_.reset();
    portName_.clear();
    anchored_ = false;
    stampSeconds_ = 0.0;
    queue_.clearHeld();
}

void AlsaMidiPort::take(double delta, const std::uint8_t* bytes, std::size_t size) {
    const std::int64_t now = LiveNowNs();
    stampSeconds_ += delta > 0.0 ? delta : 0.0;
    const auto stampNs = static_cast<std::int64_t>(std::llround(stampSeconds_ * 1e9));
    // Both clocks run at the kernel's pace; the sequencer's stamps keep the
    // spacing the player played, the live clock says where they lie.
    if (!anchored_ || now - stampNs < offsetNs_) {
        offsetNs_ = now - stampNs;
        anchored_ = true;
    }
    queue_.receive(bytes, size, stampNs + offsetNs_);
}

} // namespace kymata
