// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One instance of the LV2 instrument: the ports, run(), the worker that loads
// models and the saved state. The instrument core does the sound; this class
// only moves events, controls and models between the host and it.
//
// Threads: Run and WorkResponse are the host's audio thread and never
// allocate, lock or call the system; Work is the host's worker thread (it loads,
// watches and frees models); Save and Restore may come from any other thread,
// also while run() goes on (hosts load presets so): Restore hands what it made
// to the next run(). Create and the destructor come when nothing else runs.
#include "core/instrument/instrument.h"
#include "core/instrument/instrument_model.h"
#include "core/instrument/instrument_parameters.h"
#include "core/realtime/audio_handoff.h"
#include "plugin/file_stamp.h"
#include "plugin/loaded_model.h"
#include "plugin/model_retirement.h"
#include "plugin/plugin_uris.h"
#include "plugin/ports.h"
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
#include <vector>

namespace kymata::plugin {

class KymataPlugin {
public:
    // How often run() asks the worker whether the model's file changed: an
    // edit saved in the desktop program reaches the song within a second.
    static constexpr double kCheckSeconds = 0.25;

    // nullptr when the host lacks a required feature (URID map, worker) or
    // passes one without a URI; the reason goes to the host's log. A sample
    // rate the engine cannot run at gives a plugin that stays silent and says
    // why. bundlePath is the bundle's folder, where the presets are.
    static std::unique_ptr<KymataPlugin> Create(double sampleRate, const char* bundlePath,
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

    // The model's path (made portable through the host's map-path feature),
    // its contents and its input file's, so that a project plays where the
    // files are gone.
    LV2_State_Status Save(LV2_State_Store_Function store, LV2_State_Handle handle,
                          std::uint32_t flags, const LV2_Feature* const* features);
    // Loads the saved model at once: the file when it is there, else the saved
    // copy; the log says which and why. The next run() plays it.
    LV2_State_Status Restore(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle,
                             std::uint32_t flags, const LV2_Feature* const* features);

private:
    KymataPlugin() = default;

    // What a Save writes when no model plays (one could not be restored).
    struct Wanted {
        std::string path;
        std::vector<std::uint8_t> bytes;
        std::vector<std::uint8_t> inputBytes;
    };

    InstrumentOptions CurrentOptions() const;
    void ApplyControls();
    void SetParameter(InstrumentParameter p, double value);
    void Render(std::uint32_t from, std::uint32_t to);
    void HandleMidi(const std::uint8_t* bytes, std::uint32_t size);
    void HandlePatch(const LV2_Atom_Object& object, std::uint32_t frame);
    void RequestLoad(const char* path, std::size_t length);
    void ScheduleCheck(std::uint32_t frames);
    LV2_Worker_Status Check(LV2_Worker_Respond_Function respond, LV2_Worker_Respond_Handle handle,
                            const CheckRequest& request);
    void Install(LoadedModel* loaded);
    void Discard(LoadedModel* loaded);
    void FreeRetired();
    void QueueReport(ReportCode code, std::int32_t value = 0);
    void SendReports();
    void StartNotify();
    void WriteModelPath(std::uint32_t frame);
    // The plucked string a new track plays, handed to the next run().
    void LoadDefault();
    // Hands a model made outside run() to the next run(), which installs it
    // and drops whatever the worker was still doing for the state before.
    void HandOver(LoadedModel* loaded);
    void TakeHandedOver();
    // Frees what run() gave back (never on the audio thread).
    void FreeGivenBack();
    void Log(const std::string& line, bool error);

    double sampleRate_ = 0.0;
    std::string rateProblem_; // why nothing can play at this rate ("" when it can)
    std::vector<std::string> presetPaths_;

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
    std::array<const float*, kMaxParameterPorts> parameterPorts_{};
    std::array<float, kMaxParameterPorts> applied_{}; // as the ports last stood
    // What the instrument was given; read by Restore on another thread.
    std::array<std::atomic<double>, kMaxParameterPorts> values_{};

    std::unique_ptr<Instrument> instrument_; // null when the rate is unusable
    LoadedModel* installed_ = nullptr;       // what new notes play; audio thread's
    // Models made by Restore for the next run(), and those it replaced or
    // could not take, given back for Restore (or the destructor) to free.
    AudioHandoff<LoadedModel*, 8> restored_;
    // The model Restore sent last, until run() has installed it: what a Save
    // in between stores.
    std::atomic<const LoadedModel*> restoredForSave_{nullptr};
    ModelRetirement retirement_;
    std::uint32_t generation_ = 0;
    bool reportModel_ = false; // tell the host the model's path at the next run
    bool defaultSaid_ = false; // the log was told that a new track plays the default
    bool checkPending_ = false;
    std::uint64_t framesToCheck_ = 0;
    struct Report {
        ReportCode code;
        std::int32_t value;
    };
    std::array<Report, 8> reports_{};
    std::size_t reportCount_ = 0;
    std::array<unsigned char, sizeof(LoadRequest) + kMaxPathBytes> request_{};

    // The worker's own: the files of a change it could not play, so that it
    // says so once and not at every check.
    FileStamp refusedStamp_{}, refusedInputStamp_{};

    // Save reads the installed model from another thread; the worker frees
    // models only while holding saveMutex_, so the one Save sees stays alive.
    mutable std::mutex saveMutex_;
    std::atomic<const LoadedModel*> installedForSave_{nullptr};
    Wanted wanted_; // a restored model that could not be played
};

} // namespace kymata::plugin
