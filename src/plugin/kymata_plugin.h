// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One instance of the LV2 instrument: the ports, run(), the worker that loads
// models and the saved state. The instrument core does the sound; this class
// only moves events, controls and models between the host and it.
//
// Threads: Run and WorkResponse are the host's audio thread and never
// allocate, lock or call the system; Work is the host's worker thread (it loads
// and frees models); Save may come from any other thread; Create, Restore and
// the destructor come when nothing else runs.
#include "core/instrument/instrument.h"
#include "core/instrument/instrument_model.h"
#include "plugin/loaded_model.h"
#include "plugin/model_retirement.h"
#include "plugin/plugin_uris.h"
#include "plugin/worker_messages.h"

#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/core/lv2.h>
#include <lv2/log/logger.h>
#include <lv2/state/state.h>
#include <lv2/worker/worker.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace kymata::plugin {

// The port indices of kymata.ttl.
enum Port : std::uint32_t {
    kPortControl = 0,
    kPortNotify = 1,
    kPortOutLeft = 2,
    kPortOutRight = 3,
    kPortGain = 4,
    kPortRelease = 5,
    kPortBendRange = 6,
    kPortTuning = 7,
    kPortFaderLeft = 8,
    kPortFaderRight = 9,
    kPortCount = 10,
};

inline constexpr int kDefaultVoices = InstrumentOptions{}.voices;
inline constexpr int kMaxVoices = InstrumentOptions::kMaxVoices;

class KymataPlugin {
public:
    // nullptr when the host lacks a required feature (URID map, worker); the
    // reason goes to the host's log. A sample rate the engine cannot run at
    // gives a plugin that stays silent and says why.
    static std::unique_ptr<KymataPlugin> Create(double sampleRate,
                                                const LV2_Feature* const* features);
    ~KymataPlugin();
    KymataPlugin(const KymataPlugin&) = delete;
    KymataPlugin& operator=(const KymataPlugin&) = delete;

    void ConnectPort(std::uint32_t port, void* data);
    // Renders frames samples: MIDI and patch messages take effect at their frame.
    void Run(std::uint32_t frames);

    LV2_Worker_Status Work(LV2_Worker_Respond_Function respond, LV2_Worker_Respond_Handle handle,
                           std::uint32_t size, const void* data);
    LV2_Worker_Status WorkResponse(std::uint32_t size, const void* data);

    // The model's path, made portable through the host's map-path feature.
    LV2_State_Status Save(LV2_State_Store_Function store, LV2_State_Handle handle,
                          std::uint32_t flags, const LV2_Feature* const* features);
    // Loads the saved model at once (no run() is going on); a file that cannot
    // be played is logged and the path kept for the next save.
    LV2_State_Status Restore(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle,
                             std::uint32_t flags, const LV2_Feature* const* features);

    int voices() const { return voices_; }

private:
    KymataPlugin() = default;

    struct Controls {
        float gainDb;
        float release;
        float bendRange;
        float tuning;
        float fader[2];
    };

    InstrumentOptions CurrentOptions() const;
    void ApplyControls();
    void Render(std::uint32_t from, std::uint32_t to);
    void HandlePatch(const LV2_Atom_Object& object, std::uint32_t frame);
    void RequestLoad(const LV2_Atom& value);
    void Install(LoadedModel* loaded);
    void Discard(LoadedModel* loaded);
    void FreeRetired();
    void QueueReport(ReportCode code);
    void SendReports();
    void StartNotify();
    void WriteModelPath(std::uint32_t frame);
    std::string PathForSave() const;
    void LogLoadFailure(const std::string& path, const std::string& error);

    double sampleRate_ = 0.0;
    int voices_ = kDefaultVoices;
    std::string rateProblem_; // why nothing can play at this rate ("" when it can)

    PluginUris uris_{};
    LV2_URID_Map* map_ = nullptr;
    LV2_Worker_Schedule* schedule_ = nullptr;
    LV2_Log_Logger logger_{};
    LV2_Atom_Forge forge_{};
    LV2_Atom_Forge_Frame notifyFrame_{};
    bool notifyOpen_ = false;

    const LV2_Atom_Sequence* control_ = nullptr;
    LV2_Atom_Sequence* notify_ = nullptr;
    float* out_[2] = {nullptr, nullptr};
    const float* controlPorts_[kPortCount] = {};
    Controls applied_{};

    std::unique_ptr<Instrument> instrument_; // null when the rate is unusable
    LoadedModel* installed_ = nullptr;       // what new notes play; audio thread's
    ModelRetirement retirement_;
    std::uint32_t generation_ = 0;
    bool reportModel_ = false; // tell the host the model's path at the next run
    std::array<ReportCode, 4> reports_{};
    std::size_t reportCount_ = 0;
    std::array<unsigned char, sizeof(LoadRequest) + kMaxPathBytes> request_{};

    // Save reads the installed model from another thread; the worker frees
    // models only while holding saveMutex_, so the one Save sees stays alive.
    mutable std::mutex saveMutex_;
    std::atomic<const LoadedModel*> installedForSave_{nullptr};
    std::string wantedPath_; // a restored path that could not be played
};

} // namespace kymata::plugin
