// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One plugin instance run the way a host runs it: connected ports, an event
// sequence per block, the worker feature (on a thread of its own, or run at
// once inside the plugin's call), state through lilv.
#include "tests/plugin/lilv_host.h"

#include <lilv/lilv.h>
#include <lv2/worker/worker.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kymata::testing {

class HostedPlugin {
public:
    enum class Worker {
        kThread,    // work() on a host thread, answers delivered after a run
        kImmediate, // work() and its answer inside the plugin's schedule call
    };

    // Instantiates plugin at rate; extraFeature, when given, is passed after
    // the host's own. ok() tells whether the plugin accepted.
    HostedPlugin(LilvHost& host, const LilvPlugin* plugin, double rate, Worker worker,
                 const LV2_Feature* extraFeature = nullptr);
    ~HostedPlugin();
    HostedPlugin(const HostedPlugin&) = delete;
    HostedPlugin& operator=(const HostedPlugin&) = delete;

    bool ok() const { return instance_ != nullptr; }

    void SetControl(const char* symbol, float value);
    float Control(const char* symbol) const;

    // Events for the next Run, at a frame inside that block, in time order.
    void QueueMidi(std::uint32_t frame, std::vector<std::uint8_t> bytes);
    void QueueSetModel(std::uint32_t frame, const std::string& path);
    // A patch:Set of the model with a value of another type (e.g. a string).
    void QueueSetModelAs(std::uint32_t frame, LV2_URID type, const std::string& text);
    void QueueGetModel(std::uint32_t frame);

    // Runs one block of frames samples and appends them to left and right.
    void Run(std::uint32_t frames, std::vector<float>& left, std::vector<float>& right);
    // Runs empty blocks until the worker has nothing left to do or answer;
    // false after timeoutSeconds.
    bool Settle(double timeoutSeconds = 60.0);

    // Called with true when the plugin starts working on the audio thread (its
    // run() and the answers of its worker) and with false when it stops; the
    // host's own bookkeeping in between (queueing worker requests) is outside.
    void OnAudioThread(std::function<void(bool)> hook) { audioHook_ = std::move(hook); }

    // Every path the plugin reported on its notify port (patch:Set), in order.
    const std::vector<std::string>& reportedPaths() const { return reported_; }

    // A lilv state of this instance, saved as state.ttl in dir; the model's
    // path goes through lilv's map-path. The caller frees the state.
    LilvState* SaveState(const std::string& dir);
    void RestoreState(const LilvState* state);
    // Applies the preset with this label as a host's preset menu does; false
    // when the bundle has none by that name.
    bool ApplyPreset(const std::string& label);

private:
    struct Event {
        std::uint32_t frame;
        LV2_URID type; // midi:MidiEvent, or 0 for a ready-made object in bytes
        std::vector<std::uint8_t> bytes;
    };

    static LV2_Worker_Status Schedule(LV2_Worker_Schedule_Handle handle, std::uint32_t size,
                                      const void* data);
    static LV2_Worker_Status Respond(LV2_Worker_Respond_Handle handle, std::uint32_t size,
                                     const void* data);
    static const void* GetPortValue(const char* symbol, void* user, std::uint32_t* size,
                                    std::uint32_t* type);
    static void SetPortValue(const char* symbol, void* user, const void* value, std::uint32_t size,
                             std::uint32_t type);
    void WorkerLoop();
    void Audio(bool inside) {
        if (audioHook_) audioHook_(inside);
    }
    void DeliverResponses();
    void QueueObject(std::uint32_t frame, LV2_URID otype, LV2_URID valueType,
                     const std::string* text);
    void ReadNotify();
    int PortIndex(const char* symbol) const;

    LilvHost& host_;
    const LilvPlugin* plugin_;
    Worker mode_;
    LilvInstance* instance_ = nullptr;
    const LV2_Worker_Interface* worker_ = nullptr;

    LV2_Worker_Schedule schedule_{};
    LV2_Feature mapFeature_{}, unmapFeature_{}, logFeature_{}, scheduleFeature_{};
    std::vector<const LV2_Feature*> features_;

    std::vector<float> controls_;
    std::vector<std::uint64_t> controlBuffer_; // 8-byte aligned atom sequences
    std::vector<std::uint64_t> notifyBuffer_;
    std::vector<float> left_, right_;
    std::vector<Event> events_;
    std::vector<std::string> reported_;
    std::function<void(bool)> audioHook_;

    // The worker thread's queues.
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::vector<std::uint8_t>> requests_;
    std::deque<std::vector<std::uint8_t>> responses_;
    int busy_ = 0; // requests taken but not yet answered
    bool stop_ = false;
    std::thread thread_;
};

} // namespace kymata::testing
