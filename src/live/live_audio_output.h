// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The low-latency sound output for live play: a PulseAudio stream whose server
// asks for each block (the write callback runs on the client library's own
// thread, which is the audio thread here). Qt's sink feeds the server from a
// 20 ms timer, too coarse for a 5 ms block; this talks to the server directly.
#include "live/audio_renderer.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

namespace kymata {

class LiveAudioOutput {
public:
    // The most frames the renderer is asked for at once; larger requests
    // of the server are split.
    static constexpr int kMaxBlockFrames = 4096;
    // The SCHED_FIFO priority asked for: below JACK's usual 70 and the
    // kernel's interrupt threads at 50.
    static constexpr int kPriority = 40;

    LiveAudioOutput() = default;
    // Stops the stream (the renderer is not called afterwards).
    ~LiveAudioOutput();
    LiveAudioOutput(const LiveAudioOutput&) = delete;
    LiveAudioOutput& operator=(const LiveAudioOutput&) = delete;

    // Connects to the sound server and starts a stereo float stream at
    // sampleRate that asks for blockFrames at a time, the total latency about
    // two blocks, where the server allows. renderer must outlive the stream.
    // False, with *error saying why, when there is no server or it refuses.
    bool open(AudioRenderer& renderer, int sampleRate, int blockFrames, std::string* error);
    void close();
    bool isOpen() const { return stream_ != nullptr; }

    // What the server granted (after open).
    int sampleRate() const { return sampleRate_; }
    // The block the server asks for at the least (its minimum request).
    int blockFrames() const { return blockFrames_; }
    // The frames queued ahead of the speaker that the stream targets.
    int bufferFrames() const { return bufferFrames_; }
    // The latency now, in seconds: what the server measures (buffer and sink),
    // at least the stream's buffer.
    double measuredLatency() const;

    // Read from any thread.
    std::uint64_t callbacks() const { return callbacks_.load(std::memory_order_relaxed); }
    std::uint64_t framesRendered() const { return frames_.load(std::memory_order_relaxed); }
    std::uint32_t underruns() const { return underruns_.load(std::memory_order_relaxed); }
    // Whether the audio thread got the real-time priority it asks for at its
    // first block, or why not.
    std::string priorityStatus() const;

private:
    static void OnContextState(void* context, void* self);
    static void OnStreamState(void* stream, void* self);
    static void OnWrite(void* stream, std::size_t bytes, void* self);
    static void OnUnderflow(void* stream, void* self);
    void write(std::size_t bytes);
    // Asks for real-time scheduling for the calling (audio) thread, once.
    void askForPriority();

    void* mainloop_ = nullptr; // pa_threaded_mainloop*
    void* context_ = nullptr;  // pa_context*
    void* stream_ = nullptr;   // pa_stream*
    AudioRenderer* renderer_ = nullptr;
    int sampleRate_ = 0;
    int blockFrames_ = 0;
    int bufferFrames_ = 0;
    std::array<float, kMaxBlockFrames> left_{};
    std::array<float, kMaxBlockFrames> right_{};
    std::atomic<std::uint64_t> callbacks_{0};
    std::atomic<std::uint64_t> frames_{0};
    std::atomic<std::uint32_t> underruns_{0};
    // 0 not asked yet, 1 granted, else the error number it was refused with.
    std::atomic<int> priority_{0};
};

} // namespace kymata
