// SPDX-License-Identifier: GPL-3.0-or-later
#include "live/live_audio_output.h"

#include "live/live_clock.h"

#include <pulse/pulseaudio.h>

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace kymata {

namespace {

constexpr int kChannels = 2;
// Two 4-byte floats, 8 bytes a frame. PulseAudio counts in bytes and the renderer in frames, so
// every conversion between them goes through this.
constexpr std::size_t kFrameBytes = kChannels * sizeof(float);

pa_threaded_mainloop* Loop(void* p) {
    return static_cast<pa_threaded_mainloop*>(p);
}
pa_context* Context(void* p) {
    return static_cast<pa_context*>(p);
}
pa_stream* Stream(void* p) {
    return static_cast<pa_stream*>(p);
}

// Reads the context's last error, so it needs a live context. In open the text is built before
// fail runs, and so before close releases the context.
std::string ContextError(pa_context* context, const char* what) {
    return std::string(what) + " (" + pa_strerror(pa_context_errno(context)) + ")";
}

} // namespace

LiveAudioOutput::~LiveAudioOutput() {
    close();
}

// Runs on the mainloop's thread with its lock held. It only wakes open, which then reads the new
// state for itself.
void LiveAudioOutput::OnContextState(void*, void* self) {
    pa_threaded_mainloop_signal(Loop(static_cast<LiveAudioOutput*>(self)->mainloop_), 0);
}

void LiveAudioOutput::OnStreamState(void*, void* self) {
    pa_threaded_mainloop_signal(Loop(static_cast<LiveAudioOutput*>(self)->mainloop_), 0);
}

// The server wants up to this many bytes; the sound is rendered right here on the mainloop's
// thread.
void LiveAudioOutput::OnWrite(void*, std::size_t bytes, void* self) {
    static_cast<LiveAudioOutput*>(self)->write(bytes);
}

void LiveAudioOutput::OnUnderflow(void*, void* self) {
    static_cast<LiveAudioOutput*>(self)->underruns_.fetch_add(1, std::memory_order_relaxed);
}

// Starts the mainloop thread, connects to the server, then the stream, waiting for each to be
// ready. An output already open is left alone, and the renderer and rates given are ignored. The
// renderer must stay alive until close.
bool LiveAudioOutput::open(AudioRenderer& renderer, int sampleRate, int blockFrames,
                           std::string* error) {
    if (stream_) return true;
    renderer_ = &renderer;
    pa_threaded_mainloop* loop = pa_threaded_mainloop_new();
    if (!loop) {
        if (error) *error = "the sound output cannot start";
        return false;
    }
    mainloop_ = loop;
    pa_threaded_mainloop_set_name(loop, "Kymata live");
    pa_context* context = pa_context_new(pa_threaded_mainloop_get_api(loop), "Kymata");
    context_ = context;
    // The way out of every failure once the loop exists; it expects the lock to be held. The lock
    // is released first because close takes it itself and then joins the thread, which must not
    // happen with the lock held.
    auto fail = [&](const std::string& why) {
        pa_threaded_mainloop_unlock(loop);
        close();
        if (error) *error = why;
        return false;
    };
    if (pa_threaded_mainloop_start(loop) < 0) {
        // Taken only so that the unlock in fail has a lock to release.
        pa_threaded_mainloop_lock(loop);
        return fail("the sound output cannot start");
    }
    pa_threaded_mainloop_lock(loop);
    if (!context) return fail("the sound output cannot start");
    // Set before connecting, so that no change of state goes by without a wakeup.
    pa_context_set_state_callback(
        context, [](pa_context* c, void* self) { OnContextState(c, self); }, this);
    // The flag keeps the library from starting a sound server when none runs.
    if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        return fail(ContextError(context, "no sound server"));
    // The wait releases the lock while it sleeps and takes it back on waking. A wakeup says only
    // that something changed (connecting, authorizing and so on), so the state is read again each
    // time.
    for (;;) {
        const pa_context_state_t state = pa_context_get_state(context);
        if (state == PA_CONTEXT_READY) break;
        if (!PA_CONTEXT_IS_GOOD(state)) return fail(ContextError(context, "no sound server"));
        pa_threaded_mainloop_wait(loop);
    }

    pa_sample_spec spec;
    spec.format = PA_SAMPLE_FLOAT32LE;
    spec.rate = static_cast<std::uint32_t>(sampleRate);
    spec.channels = kChannels;
    pa_stream* stream = pa_stream_new(context, "Kymata instrument", &spec, nullptr);
    if (!stream) return fail(ContextError(context, "the sound server refuses the stream"));
    // Stored before the stream is connected: write reads it on the other thread, and close needs
    // it to clean up after a failure below.
    stream_ = stream;
    pa_stream_set_state_callback(
        stream, [](pa_stream* s, void* self) { OnStreamState(s, self); }, this);
    pa_stream_set_write_callback(
        stream, [](pa_stream* s, std::size_t n, void* self) { OnWrite(s, n, self); }, this);
    pa_stream_set_underflow_callback(
        stream, [](pa_stream* s, void* self) { OnUnderflow(s, self); }, this);
    pa_buffer_attr attr;
    // In bytes, as the server wants it. A block of 256 frames is 2048 bytes, so the server asks
    // for at least 2048 at a time and aims to keep 4096 buffered. The fields set to -1 are left to
    // the server.
    const auto block = static_cast<std::uint32_t>(blockFrames * kFrameBytes);
    attr.maxlength = static_cast<std::uint32_t>(-1);
    attr.tlength = 2 * block;
    attr.prebuf = static_cast<std::uint32_t>(-1);
    attr.minreq = block;
    attr.fragsize = static_cast<std::uint32_t>(-1);
    // The first flag applies the buffer target to the whole delay, the device's share included.
    // The other two keep the timing figures fresh and interpolated, for measuredLatency.
    const auto flags = static_cast<pa_stream_flags_t>(
        PA_STREAM_ADJUST_LATENCY | PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_INTERPOLATE_TIMING);
    if (pa_stream_connect_playback(stream, nullptr, &attr, flags, nullptr, nullptr) < 0)
        return fail(ContextError(context, "the sound server refuses the stream"));
    for (;;) {
        const pa_stream_state_t state = pa_stream_get_state(stream);
        if (state == PA_STREAM_READY) break;
        if (!PA_STREAM_IS_GOOD(state))
            return fail(ContextError(context, "the sound server refuses the stream"));
        pa_threaded_mainloop_wait(loop);
    }
    const pa_sample_spec* granted = pa_stream_get_sample_spec(stream);
    sampleRate_ = granted ? static_cast<int>(granted->rate) : sampleRate;
    // The server may grant other sizes than were asked for, so the fields hold what it really
    // uses, turned back into frames.
    if (const pa_buffer_attr* got = pa_stream_get_buffer_attr(stream)) {
        blockFrames_ = static_cast<int>(got->minreq / kFrameBytes);
        bufferFrames_ = static_cast<int>(got->tlength / kFrameBytes);
    }
    pa_threaded_mainloop_unlock(loop);
    return true;
}

void LiveAudioOutput::askForPriority() {
    // Once, at the first block: the only system call this thread makes of
    // ours. Where the system allows it (rtprio in the user's limits, or a
    // server that lends it) the thread runs ahead of every ordinary one.
    sched_param param{};
    // Applies to the calling thread, so this has to run on the mainloop's thread, as it does from
    // write. The wanted priority is raised to the lowest SCHED_FIFO allows if it is below that.
    param.sched_priority = std::max(sched_get_priority_min(SCHED_FIFO), kPriority);
    const int result = pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
    priority_.store(result == 0 ? 1 : result, std::memory_order_relaxed);
}

std::string LiveAudioOutput::priorityStatus() const {
    const int p = priority_.load(std::memory_order_relaxed);
    if (p == 0) return "";
    if (p == 1) return "real-time priority (SCHED_FIFO " + std::to_string(kPriority) + ")";
    return std::string("no real-time priority: the system refused it (") + std::strerror(p) +
           "); the sound may drop out under load, a larger block helps";
}

// Fills the server's request piece by piece: borrow a buffer, render into the two channel arrays,
// interleave, hand it over. A library error ends the call and the rest of that request stays
// unwritten.
void LiveAudioOutput::write(std::size_t bytes) {
    pa_stream* stream = Stream(stream_);
    // fetch_add gives the count before this call, so it is zero just once for each opened stream;
    // close sets it back for the next thread.
    if (callbacks_.fetch_add(1, std::memory_order_relaxed) == 0) askForPriority();
    while (bytes >= kFrameBytes) {
        void* data = nullptr;
        // Goes in as the size wanted and comes back as the size of the buffer lent, which may be
        // smaller; hence the loop.
        std::size_t n = bytes;
        if (pa_stream_begin_write(stream, &data, &n) < 0 || !data) return;
        // Whole frames only, and no more than the renderer is promised as its largest block.
        const int frames =
            static_cast<int>(std::min<std::size_t>(n / kFrameBytes, kMaxBlockFrames));
        if (frames == 0) {
            // A buffer that was borrowed but will not be written has to be given back.
            pa_stream_cancel_write(stream);
            return;
        }
        // The clock is read anew for each piece, so a request served in several pieces gives each
        // its own time.
        renderer_->render(left_.data(), right_.data(), frames, LiveNowNs());
        auto* out = static_cast<float*>(data);
        for (int i = 0; i < frames; ++i) {
            out[2 * i] = left_[static_cast<std::size_t>(i)];
            out[2 * i + 1] = right_[static_cast<std::size_t>(i)];
        }
        const std::size_t written = static_cast<std::size_t>(frames) * kFrameBytes;
        // Offset 0 with a relative seek appends right after the last write. No free callback is
        // needed, as the memory is the library's own.
        if (pa_stream_write(stream, data, written, nullptr, 0, PA_SEEK_RELATIVE) < 0) return;
        frames_.fetch_add(static_cast<std::uint64_t>(frames), std::memory_order_relaxed);
        bytes -= written;
    }
}

// The larger of the stream's buffer and the delay the library reports, in seconds. A 512 frame
// buffer at 48000 Hz gives at least about 10.7 ms. Takes the mainloop's lock, so it must not be
// called from the render callback.
double LiveAudioOutput::measuredLatency() const {
    if (!stream_) return 0.0;
    pa_threaded_mainloop_lock(Loop(mainloop_));
    pa_usec_t usec = 0;
    int negative = 0;
    const bool known = pa_stream_get_latency(Stream(stream_), &usec, &negative) == 0;
    pa_threaded_mainloop_unlock(Loop(mainloop_));
    // Some sinks (the null sink among them) report nothing beyond the stream's
    // own buffer; that buffer is the least the sound waits.
    const double buffer = sampleRate_ > 0 ? double(bufferFrames_) / sampleRate_ : 0.0;
    // An unknown or negative figure counts as zero, which leaves the buffer as the answer.
    const double measured = known && !negative ? static_cast<double>(usec) / 1e6 : 0.0;
    return std::max(buffer, measured);
}

// Also clears up after an open that failed halfway, so stream and context are each checked. Must
// be called from a thread other than the mainloop's, which it joins.
void LiveAudioOutput::close() {
    if (!mainloop_) return;
    pa_threaded_mainloop* loop = Loop(mainloop_);
    pa_threaded_mainloop_lock(loop);
    if (stream_) {
        pa_stream* stream = Stream(stream_);
        // The callbacks go before the disconnect, so that closing cannot call back into this
        // object.
        pa_stream_set_write_callback(stream, nullptr, nullptr);
        pa_stream_set_underflow_callback(stream, nullptr, nullptr);
        pa_stream_set_state_callback(stream, nullptr, nullptr);
        pa_stream_disconnect(stream);
        pa_stream_unref(stream);
        stream_ = nullptr;
    }
    if (context_) {
        pa_context* context = Context(context_);
        pa_context_set_state_callback(context, nullptr, nullptr);
        pa_context_disconnect(context);
        pa_context_unref(context);
        context_ = nullptr;
    }
    // Stopping waits for the mainloop's thread to end, and that thread may need the lock to get
    // there.
    pa_threaded_mainloop_unlock(loop);
    pa_threaded_mainloop_stop(loop);
    pa_threaded_mainloop_free(loop);
    mainloop_ = nullptr;
    sampleRate_ = blockFrames_ = bufferFrames_ = 0;
    // The next open starts a new thread, which has to ask for its priority again.
    callbacks_.store(0);
    priority_.store(0);
}

} // namespace kymata
