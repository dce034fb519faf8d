// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The real-time half of the emulated DSP program: it runs the current network
// sample by sample at the converter rate. The host side (the thread that
// writes the ports) hands it networks, curve tables, converter settings and
// fader values without locks; the audio side picks them up at the start of a
// block. A new network fades in over a short crossfade while the old one fades
// out, and stopping fades out, so no handoff clicks.
//
// Output level: models move anywhere from micrometres to metres, so, as a
// render to RAM normalises each channel to its peak, the program levels each
// channel of a network by the largest displacement that channel has shown
// since the network was downloaded (at least 1e-12 m): a channel's
// loudest moment so far is the converter's full scale. Then the output gain
// applies (a gain word of 4194303 is 0 dB, unity) and samples beyond full
// scale (up to +6 dB of volume) saturate at +-1. Without levelling (tests,
// setAutoLevel(false)) 1 m is full scale. The converter input maps full
// scale to 1 m, times 100 when the input's +40 dB gain is set.
#include "core/dsp/dsp_network.h"
#include "core/realtime/audio_handoff.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

namespace kymata {

class DspRealtime {
public:
    // crossfadeSeconds: length of the fade between networks and to silence.
    explicit DspRealtime(double crossfadeSeconds = 0.01);
    // Frees everything; the audio side must have stopped calling Process.
    ~DspRealtime();
    DspRealtime(const DspRealtime&) = delete;
    DspRealtime& operator=(const DspRealtime&) = delete;

    // --- host side --------------------------------------------------------
    // Takes ownership; replaces a network the audio side has not taken yet.
    void publishNetwork(std::unique_ptr<DspNetwork> network);
    void publishCurveTable(std::unique_ptr<DspCurveTable> table);
    // Gains as factors (1.0 = 0 dB), the converter control byte.
    void setConverter(double gainLeft, double gainRight, std::uint8_t control);
    // fader 0 or 1, v in metres.
    void setFader(int fader, double v);
    // A stopped program fades out and drops its network.
    void setRunning(bool running);
    // Whether the board is heard. An inaudible board takes its networks,
    // curve tables and faders as ever but simulates nothing and gives
    // silence (no sound and no work until the user asks for it); once audible
    // again the network goes on from where it stood. Audible unless told.
    void setAudible(bool audible) { audible_.store(audible); }
    bool audible() const { return audible_.load(); }
    bool running() const { return running_.load(); }
    // Whether a model has been downloaded since the program last started, so
    // that something plays (the sound input is opened only then).
    bool hasModel() const { return hasModel_.load(); }
    // The rate the converter runs at (from the last control byte).
    double converterRate() const { return rate_.load(); }
    // The last converter control byte.
    std::uint8_t control() const { return static_cast<std::uint8_t>(control_.load()); }
    // Whether the converter's analogue input is chosen (control bit 3).
    bool analogueInput() const { return (control_.load() & 8) != 0; }
    // Frees what the audio side has finished with and sends on what had to
    // wait for room.
    void collect();

    // Levelling by the peak so far (default) or 1 m as full scale; set
    // before the audio side runs.
    void setAutoLevel(bool on) { autoLevel_ = on; }

    // Frames rendered so far (any thread).
    long long framesProcessed() const { return frames_.load(); }

    // --- audio side -------------------------------------------------------
    // Renders frames stereo frames at the converter rate into out (interleaved
    // L R). in holds the converter input (interleaved, full scale +-1) or is
    // null for silence.
    void process(const float* in, float* out, int frames);

private:
    // What travels to the audio side: a network, a curve table or a stop
    // (object null). What comes back is only freed.
    enum class Item : std::uint8_t { kNetwork, kTable, kStop };
    struct Handed {
        DspShared* object = nullptr;
        Item kind = Item::kStop;
    };

    // Host side: sends what waits, in the order stop, table, network.
    void sendWaiting();
    bool retire(DspShared* object);
    void takeHandoffs();
    // Audio side: network (null after a stop) replaces the current one with
    // a crossfade.
    void switchTo(DspNetwork* network);

    AudioHandoff<Handed, 32> handoff_;
    // Host side: the newest of each that the full handoff could not take
    // yet; a newer one replaces it.
    std::unique_ptr<DspNetwork> waitingNetwork_;
    std::unique_ptr<DspCurveTable> waitingTable_;
    bool waitingStop_ = false;

    std::atomic<float> gainLeft_{1.0f};
    std::atomic<float> gainRight_{1.0f};
    std::atomic<int> control_{4 | 16 | 8};
    std::atomic<double> rate_{24000.0};
    std::atomic<bool> running_{false};
    std::atomic<bool> audible_{true};
    std::atomic<bool> hasModel_{false};
    std::atomic<long long> frames_{0};
    std::array<std::atomic<double>, 2> faderValue_{};
    std::array<std::atomic<unsigned>, 2> faderSerial_{};

    // Audio side only.
    double crossfadeSeconds_;
    bool autoLevel_ = true;
    DspNetwork* current_ = nullptr;
    DspNetwork* fading_ = nullptr;
    DspCurveTable* table_ = nullptr;
    DspCurveTable silentTable_{};
    long fadePos_ = 0;
    long fadeLength_ = 0;
    float appliedGainLeft_ = 1.0f;
    float appliedGainRight_ = 1.0f;
    std::array<unsigned, 2> faderSeen_{};
};

} // namespace kymata
