// SPDX-License-Identifier: GPL-3.0-or-later
// Live play with a JACK server of the test's own (the dummy driver, under a
// name no other program uses): a server started after the session is found,
// the sound then goes to Kymata:out_left and Kymata:out_right at JACK's rate
// and period, MIDI sent to Kymata:midi_in plays at its own frame one period
// later, the MIDI input can be one source alone, and a server that dies is
// shown as gone while play goes on without.
#include "core/instrument/instrument_model.h"
#include "live/live_session.h"
#include "tests/live/string_model.h"

#include <gtest/gtest.h>
#include <jack/jack.h>
#include <jack/midiport.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace kymata {
namespace {

constexpr int kRate = 44100;
constexpr int kPeriod = 512;

template <class Done> bool WaitFor(Done done, double seconds = 10.0) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

void Quiet(const char*) {}

// A dummy JACK server named for this test program alone, ended by its pid.
class JackServer {
public:
    explicit JackServer(std::string name) : name_(std::move(name)) {}
    ~JackServer() { stop(); }
    bool start() {
        const std::string rate = std::to_string(kRate);
        const std::string period = std::to_string(kPeriod);
        std::vector<std::string> words{"jackd", "-n", name_, "-d",  "dummy",
                                       "-r",    rate, "-p",  period};
        std::vector<char*> argv;
        for (std::string& w : words)
            argv.push_back(w.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        const int result = posix_spawnp(&pid_, "jackd", &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (result != 0) {
            pid_ = 0;
            return false;
        }
        // Up once a client can connect.
        return WaitFor([&] {
            jack_status_t status{};
            jack_client_t* probe = jack_client_open("kymata-probe", JackNoStartServer, &status);
            if (!probe) return false;
            jack_client_close(probe);
            return true;
        });
    }
    void stop() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = 0;
    }

private:
    std::string name_;
    pid_t pid_ = 0;
};

// Two clients around Kymata's, so that JACK runs them in order within a
// period: one sends a note to Kymata:midi_in at a chosen frame, the other
// listens to Kymata:out_left. Frames are JACK's own frame times.
class Probe {
public:
    bool open() {
        jack_status_t status{};
        sender_ = jack_client_open("kymata-sender", JackNoStartServer, &status);
        receiver_ = jack_client_open("kymata-receiver", JackNoStartServer, &status);
        if (!sender_ || !receiver_) return false;
        midi_ = jack_port_register(sender_, "notes", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
        in_ = jack_port_register(receiver_, "in", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        jack_set_process_callback(sender_, &Probe::Send, this);
        jack_set_process_callback(receiver_, &Probe::Receive, this);
        if (jack_activate(sender_) != 0 || jack_activate(receiver_) != 0) return false;
        return jack_connect(sender_, "kymata-sender:notes", "Kymata:midi_in") == 0 &&
               jack_connect(receiver_, "Kymata:out_left", "kymata-receiver:in") == 0;
    }
    ~Probe() {
        if (sender_) jack_client_close(sender_);
        if (receiver_) jack_client_close(receiver_);
    }
    // A note-on at frame of the next period.
    void send(int note, int frame) {
        frame_.store(frame);
        note_.store(note);
    }
    long sentFrame() const { return sentAt_.load(); }
    // Where the sound began after the note was sent (-1: not yet).
    long onsetFrame() const { return onset_.load(); }

private:
    static int Send(jack_nframes_t frames, void* arg) {
        auto* self = static_cast<Probe*>(arg);
        void* buffer = jack_port_get_buffer(self->midi_, frames);
        jack_midi_clear_buffer(buffer);
        const int note = self->note_.exchange(-1);
        if (note >= 0) {
            const jack_midi_data_t on[3] = {0x90, jack_midi_data_t(note), 100};
            const int frame = self->frame_.load();
            jack_midi_event_write(buffer, jack_nframes_t(frame), on, 3);
            self->sentAt_.store(long(jack_last_frame_time(self->sender_)) + frame);
        }
        return 0;
    }
    static int Receive(jack_nframes_t frames, void* arg) {
        auto* self = static_cast<Probe*>(arg);
        const auto* in = static_cast<const float*>(jack_port_get_buffer(self->in_, frames));
        if (self->onset_.load() >= 0 || self->sentAt_.load() < 0) return 0;
        for (jack_nframes_t i = 0; i < frames; ++i)
            if (in[i] != 0.0f) {
                self->onset_.store(long(jack_last_frame_time(self->receiver_)) + long(i));
                break;
            }
        return 0;
    }

    jack_client_t* sender_ = nullptr;
    jack_client_t* receiver_ = nullptr;
    jack_port_t* midi_ = nullptr;
    jack_port_t* in_ = nullptr;
    std::atomic<int> note_{-1};
    std::atomic<int> frame_{0};
    std::atomic<long> sentAt_{-1};
    std::atomic<long> onset_{-1};
};

TEST(JackSession, FindsALateServerPlaysThroughItsPortsAndSeesItGo) {
    const std::string name = "kymata-test-" + std::to_string(getpid());
    setenv("JACK_DEFAULT_SERVER", name.c_str(), 1);
    setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);
    jack_set_error_function(Quiet);
    jack_set_info_function(Quiet);

    LiveSession session;
    // The sound server is not this test's: only JACK plays.
    session.start(LiveSession::Output::kJack);
    EXPECT_FALSE(session.jackAudio());
    EXPECT_EQ(session.jackStatus(), "JACK MIDI: no JACK server runs");

    JackServer server(name);
    if (!server.start()) GTEST_SKIP() << "jackd cannot start here";
    // Found without anything reopened; the rate is JACK's.
    ASSERT_TRUE(WaitFor([&] { return session.watch() && session.jackAudio(); }));
    EXPECT_EQ(session.sampleRate(), kRate);
    EXPECT_EQ(session.jackStatus(), "JACK MIDI port Kymata:midi_in");
    EXPECT_NE(session.outputStatus().find("JACK Kymata:out_left and Kymata:out_right, 44100 Hz, "
                                          "periods of 512 frames"),
              std::string::npos)
        << session.outputStatus();
    session.install(testing::LiveStringModel(0.3, kRate));
    ASSERT_NE(session.model(), nullptr);

    // A note sent at frame 100 of a period sounds at frame 100 of the next
    // one: one period late, at its own frame.
    Probe probe;
    ASSERT_TRUE(probe.open());
    ASSERT_TRUE(WaitFor([&] { return session.framesRendered() > kPeriod * 4; }));
    probe.send(session.model()->rootNote(), 100);
    ASSERT_TRUE(WaitFor([&] { return probe.onsetFrame() >= 0; }));
    EXPECT_EQ(probe.onsetFrame() - probe.sentFrame(), kPeriod)
        << "sent at " << probe.sentFrame() << ", heard at " << probe.onsetFrame();
    EXPECT_EQ(session.engine().notesPlayed(), 1u);

    // The MIDI input: one source alone, or none of JACK's while another
    // system's is chosen.
    const auto feeds = [&] {
        jack_status_t status{};
        jack_client_t* c = jack_client_open("kymata-look", JackNoStartServer, &status);
        const char** ports = jack_port_get_connections(jack_port_by_name(c, "Kymata:midi_in"));
        std::vector<std::string> names;
        for (const char** p = ports; p && *p; ++p)
            names.emplace_back(*p);
        if (ports) jack_free(ports);
        jack_client_close(c);
        return names;
    };
    const std::vector<MidiSource> inputs = session.midiInputs();
    EXPECT_TRUE(std::any_of(inputs.begin(), inputs.end(), [](const MidiSource& s) {
        return s.id == "jack:kymata-sender:notes";
    }));
    EXPECT_EQ(feeds(), std::vector<std::string>{"kymata-sender:notes"});
    session.setMidiInput("alsa:99:0");
    EXPECT_FALSE(session.inputError().empty());
    EXPECT_TRUE(feeds().empty());
    session.setMidiInput("jack:kymata-sender:notes");
    EXPECT_EQ(session.inputError(), "");
    EXPECT_EQ(feeds(), std::vector<std::string>{"kymata-sender:notes"});
    session.setMidiInput("jack:nobody:there");
    EXPECT_EQ(session.inputError(), "the MIDI source nobody:there is not there");

    server.stop();
    ASSERT_TRUE(WaitFor([&] {
        session.watch();
        return !session.jackAudio();
    }));
    EXPECT_EQ(session.jackStatus(), "JACK MIDI: the JACK server has gone");
    unsetenv("JACK_DEFAULT_SERVER");
}

} // namespace
} // namespace kymata
