// SPDX-License-Identifier: GPL-3.0-or-later
#include "plugin/kymata_plugin.h"

#include "plugin/features.h"
#include "plugin/model_files.h"
#include "plugin/presets.h"

#include <lv2/atom/util.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace kymata::plugin {
namespace {

// Runs the instrument inside an LV2 host. Run splits each block at its events and renders between
// them; a model asked for by a patch message or a Program Change goes as a request to Work on the
// host's worker, and the answer comes back through WorkResponse to Install. Restored states take
// another way: HandOver queues them and TakeHandedOver picks them up at the next Run. Models are
// not deleted in Run: a replaced one waits in retirement_ until the instrument lets go of it, then
// goes to the worker. saveMutex_ keeps Save from reading a model that is being deleted, and
// generation_ marks loads that a restored state has overtaken.
constexpr const char* kMalformedFeatures =
    "Kymata: the host passed a feature without a URI; refused.\n";

// Gives back a path the host's map-path feature made, the way the host asks.
void FreeHostPath(const Features& features, char* path) {
    // Save and Restore pass null when the host offers no map-path feature or its call gave
    // nothing.
    if (path == nullptr) return;
    const auto* freePath = features.Get<const LV2_State_Free_Path>(LV2_STATE__freePath);
    if (freePath != nullptr) {
        freePath->free_path(freePath->handle, path);
    } else {
        // Without the free-path feature the path is taken to come from the C allocator, so free
        // and not delete matches it.
        std::free(path);
    }
}

std::size_t ParameterCount() {
    return InstrumentParameters().size();
}

// Called in Work, not in Run: the audio side queues only a code, and the text is chosen and logged
// on the worker. The return after the switch answers for a value outside the listed codes.
const char* ReportText(ReportCode code) {
    switch (code) {
    case ReportCode::kPathTooLong:
        return "Kymata: the model's path is too long; the current model stays.\n";
    case ReportCode::kNotAPath:
        return "Kymata: the Model parameter takes a file path; the current model stays.\n";
    case ReportCode::kTooManyChanges:
        return "Kymata: the model changed too often while notes still sounded; the change was "
               "dropped, try again when they have faded.\n";
    case ReportCode::kQueueFull:
        return "Kymata: the host's worker queue is full; the model change was dropped.\n";
    case ReportCode::kPlayingDefault:
        return "Kymata: no model chosen; playing the plucked string. Choose a preset or a "
               "model file (Model).\n";
    case ReportCode::kNoSuchPreset:
        return "Kymata: a program change asks for a preset that does not exist; the current "
               "model stays.\n";
    }
    return "Kymata: unknown problem.\n";
}

} // namespace

std::unique_ptr<KymataPlugin> KymataPlugin::Create(double sampleRate, const char* bundlePath,
                                                   const LV2_Feature* const* features) {
    std::unique_ptr<KymataPlugin> self(new KymataPlugin());
    const Features found(features);
    auto* map = found.Get<LV2_URID_Map>(LV2_URID__map);
    // The logger is set up before any feature is checked, so that the refusals below can be
    // reported. Without a log feature from the host, LV2's helpers print to stderr.
    lv2_log_logger_init(&self->logger_, map, found.Get<LV2_Log_Log>(LV2_LOG__log));
    if (found.malformed()) {
        lv2_log_error(&self->logger_, "%s", kMalformedFeatures);
        return nullptr;
    }
    if (map == nullptr) {
        lv2_log_error(&self->logger_, "Kymata: the host gives no URID map; cannot start.\n");
        return nullptr;
    }
    // The worker is required, not optional: loading, deleting replaced models and logging reports
    // are all pushed out of Run through it.
    auto* schedule = found.Get<LV2_Worker_Schedule>(LV2_WORKER__schedule);
    if (schedule == nullptr) {
        lv2_log_error(&self->logger_,
                      "Kymata: the host gives no worker thread to load models; cannot start.\n");
        return nullptr;
    }
    if (ParameterCount() > kMaxParameterPorts) return nullptr; // a build that cannot be
    self->map_ = map;
    self->schedule_ = schedule;
    self->uris_.Map(*map);
    lv2_atom_forge_init(&self->forge_, map);

    // The order of this list matters: HandleMidi uses the program number as an index into it, and
    // LoadDefault plays its first entry.
    for (const Preset& preset : Presets())
        self->presetPaths_.push_back(PresetPath(bundlePath != nullptr ? bundlePath : "", preset));
    for (const ParameterInfo& p : InstrumentParameters()) {
        const auto i = static_cast<std::size_t>(p.id);
        // Both copies start at the default, so a port that stands at its default causes no change
        // in the first ApplyControls. values_ must be filled before the Instrument is made below,
        // which reads it through CurrentOptions.
        self->applied_[i] = static_cast<float>(p.defaultValue);
        self->values_[i].store(p.defaultValue, std::memory_order_relaxed);
    }

    self->sampleRate_ = sampleRate;
    // Written as a negated comparison so that NaN fails it too. The plugin is still returned,
    // without an instrument: Render then writes silence, and Restore keeps the project's model in
    // wanted_ so that Save can write it again.
    if (!(sampleRate >= 1.0) || !std::isfinite(sampleRate)) {
        self->rateProblem_ = "the host's sample rate is not a usable number of samples a second";
        lv2_log_error(&self->logger_, "Kymata: %s (%g Hz); the plugin stays silent.\n",
                      self->rateProblem_.c_str(), sampleRate);
        return self;
    }
    self->instrument_ = std::make_unique<Instrument>(sampleRate, self->CurrentOptions());
    self->LoadDefault();
    // Installs the default here instead of waiting for the first Run, so that the first block can
    // already sound.
    self->TakeHandedOver();
    return self;
}

KymataPlugin::~KymataPlugin() {
    // The instrument refers to the models: it goes first.
    instrument_.reset();
    retirement_.DeleteAll();
    // Install moves only the replaced model into retirement_, so the one still playing has to be
    // deleted on its own.
    delete installed_;
    // What run() never took, and what it gave back.
    for (LoadedModel* left = nullptr; restored_.receive(left);)
        delete left;
    for (LoadedModel* done = nullptr; restored_.takeBack(done);)
        delete done;
}

// The line is passed as an argument to "%s" and never as the format itself, since it can hold a
// file path, and a percent sign in that would be read as a conversion.
void KymataPlugin::Log(const std::string& line, bool error) {
    if (error) {
        lv2_log_error(&logger_, "%s", line.c_str());
    } else {
        lv2_log_warning(&logger_, "%s", line.c_str());
    }
}

void KymataPlugin::LoadDefault() {
    if (!instrument_ || presetPaths_.empty()) return;
    LoadOutcome outcome = LoadPluginModel(presetPaths_.front(), {}, sampleRate_, CurrentOptions());
    if (!outcome.loaded) {
        Log("Kymata: no model chosen, and the bundle's own plucked string cannot be played "
            "either; choose a model file (Model). " +
                outcome.error,
            true);
        return;
    }
    // Set before HandOver, because Run may read the model as soon as it is queued. The flag makes
    // Save store no model for it, WriteModelPath send an empty path, ScheduleCheck leave its file
    // alone, and Run report once that the default plays.
    outcome.loaded->chosen = false;
    HandOver(outcome.loaded.release());
}

// Collects the states that TakeHandedOver passed over. Run only gives their pointers back, as
// freeing memory there could hold up the audio; they are deleted at the next HandOver or in the
// destructor.
void KymataPlugin::FreeGivenBack() {
    // Under the lock, as Save may be looking at one of them.
    const std::lock_guard<std::mutex> lock(saveMutex_);
    for (LoadedModel* done = nullptr; restored_.takeBack(done);)
        delete done;
}

// Takes ownership of loaded: it goes to Run through the queue, or is deleted here when the queue
// is full. It locks saveMutex_ itself, so a caller must not hold it.
void KymataPlugin::HandOver(LoadedModel* loaded) {
    FreeGivenBack();
    {
        // Published before it is sent. The other way round, Run could take the model and clear
        // restoredForSave_ first, and this store would then leave a pointer that nothing clears,
        // even after the model is freed.
        const std::lock_guard<std::mutex> lock(saveMutex_);
        restoredForSave_.store(loaded, std::memory_order_release);
    }
    if (!restored_.send(loaded)) {
        // Eight states restored while run() took none: this one is dropped.
        lv2_log_error(&logger_, "Kymata: the host restored states faster than it runs the "
                                "plugin; one was dropped.\n");
        const std::lock_guard<std::mutex> lock(saveMutex_);
        restoredForSave_.store(nullptr, std::memory_order_release);
        delete loaded;
    }
}

void KymataPlugin::TakeHandedOver() {
    // The newest state wins; older ones that were never played go back.
    LoadedModel* loaded = nullptr;
    // With states A, B and C queued, A and B are given back unplayed and C is left in loaded.
    for (LoadedModel* next = nullptr; restored_.room() > 0 && restored_.receive(next);) {
        if (loaded != nullptr) restored_.giveBack(loaded);
        loaded = next;
    }
    if (loaded == nullptr) return;
    // Whatever the worker is still loading was asked for before this state.
    ++generation_;
    // Save stops looking at it only once it plays (Install tells Save), or
    // before it may be freed.
    const LoadedModel* expected = loaded;
    // Install puts the model it replaces into retirement_, so a free place there is needed before
    // it is called.
    if (instrument_ && retirement_.HasRoom()) {
        Install(loaded);
        // Cleared only if it still points to this model: when HandOver has published a newer state
        // meanwhile, the exchange fails and Save goes on seeing the newer one. It comes after
        // Install so that Save finds the model in at least one of the two pointers throughout.
        restoredForSave_.compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel);
        return;
    }
    restoredForSave_.compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel);
    Discard(loaded);
    if (instrument_) QueueReport(ReportCode::kTooManyChanges);
}

void KymataPlugin::ConnectPort(std::uint32_t port, void* data) {
    switch (port) {
    case kPortControl:
        control_ = static_cast<const LV2_Atom_Sequence*>(data);
        break;
    case kPortNotify:
        notify_ = static_cast<LV2_Atom_Sequence*>(data);
        break;
    case kPortOutLeft:
    case kPortOutRight:
        out_[port - kPortOutLeft] = static_cast<float*>(data);
        break;
    default:
        // ApplyControls looks the port up by the parameter's id, so ids must run from 0 in port
        // order. The first comparison keeps the unsigned subtraction from wrapping for lower port
        // numbers; a number past the last parameter is ignored.
        if (port >= kFirstParameterPort && port - kFirstParameterPort < ParameterCount())
            parameterPorts_[port - kFirstParameterPort] = static_cast<const float*>(data);
        break;
    }
}

InstrumentOptions KymataPlugin::CurrentOptions() const {
    // Each value is an atomic read of its own, as Restore may call this while Run changes a
    // parameter. The result can therefore mix values from before and after a change, but no single
    // value is torn.
    auto value = [this](InstrumentParameter p) {
        return values_[static_cast<std::size_t>(p)].load(std::memory_order_relaxed);
    };
    InstrumentOptions options{};
    options.voices = static_cast<int>(value(InstrumentParameter::kPolyphony));
    options.gainDb = value(InstrumentParameter::kGain);
    options.releaseSeconds = value(InstrumentParameter::kRelease);
    options.pitchBendRange = value(InstrumentParameter::kBendRange);
    options.tuningA4 = value(InstrumentParameter::kTuning);
    options.mpe = value(InstrumentParameter::kMpe) > 0.0;
    options.velocityCurve = static_cast<int>(value(InstrumentParameter::kVelocityCurve));
    options.inputFollowsPitch = value(InstrumentParameter::kInputFollowsPitch) > 0.0;
    return options;
}

void KymataPlugin::SetParameter(InstrumentParameter p, double value) {
    // Stored even without an instrument, so that the options of later loads and a later Save or
    // Restore see the current setting.
    values_[static_cast<std::size_t>(p)].store(value, std::memory_order_relaxed);
    if (!instrument_) return;
    instrument_->setParameter(p, value);
}

void KymataPlugin::ApplyControls() {
    for (const ParameterInfo& info : InstrumentParameters()) {
        const auto i = static_cast<std::size_t>(info.id);
        const float* port = parameterPorts_[i];
        if (port == nullptr) continue;
        const float v = *port;
        // NaN never equals itself, so the second test treats NaN after NaN as unchanged; otherwise
        // a port stuck at NaN would be applied again in every block.
        if (v == applied_[i] || (v != v && applied_[i] != applied_[i])) continue;
        // Remembers the raw port value, not the clamped one. A control outside its range would
        // otherwise differ from the remembered value in every block and be set again each time.
        applied_[i] = v;
        // A float port cannot hold 0.3 or 440.0 as the double the core starts
        // from: a control at its default gives the default exactly.
        const double value =
            v == static_cast<float>(info.defaultValue) ? info.defaultValue : static_cast<double>(v);
        SetParameter(info.id, ClampParameter(info.id, value));
    }
}

void KymataPlugin::Render(std::uint32_t from, std::uint32_t to) {
    // An empty stretch is normal: two events at the same frame, or one at frame 0, leave nothing
    // to render between them.
    if (to <= from || out_[0] == nullptr || out_[1] == nullptr) return;
    const std::uint32_t n = to - from;
    if (instrument_) {
        instrument_->process(out_[0] + from, out_[1] + from, static_cast<int>(n));
    } else {
        // The host's buffers may hold anything before Run, so silence has to be written out.
        std::fill_n(out_[0] + from, n, 0.0f);
        std::fill_n(out_[1] + from, n, 0.0f);
    }
}

void KymataPlugin::Run(std::uint32_t frames) {
    // First of all, since WriteModelPath can write only while the notify sequence is open.
    // TakeHandedOver comes before FreeRetired and SendReports, so that a model it drops and a
    // report it queues can leave in the same block.
    StartNotify();
    ApplyControls();
    TakeHandedOver();
    FreeRetired();
    if (!defaultSaid_ && installed_ != nullptr && !installed_->chosen) {
        QueueReport(ReportCode::kPlayingDefault);
        defaultSaid_ = true;
    }
    SendReports();
    // Written at frame 0 before the event loop, because events in a sequence must be in time order
    // and answers to a Get follow at their own frames. The flag stays set when the event could not
    // be written, so the next block tries again.
    if (reportModel_) WriteModelPath(0);

    std::uint32_t done = 0;
    if (control_ != nullptr) {
        LV2_ATOM_SEQUENCE_FOREACH(control_, ev) {
            // Events out of order or past the block take effect where they can.
            const std::int64_t t = std::clamp<std::int64_t>(ev->time.frames, done, frames);
            const auto at = static_cast<std::uint32_t>(t);
            // Everything before the event sounds with the old state. In a block of 256 frames with
            // events at 64 and 200 this renders 0 to 64 and 64 to 200, and the call after the loop
            // 200 to 256. An event stamped 40 that follows the one at 64 acts at 64, and one
            // stamped 300 acts at 256.
            Render(done, at);
            done = at;
            if (ev->body.type == uris_.midiEvent) {
                HandleMidi(static_cast<const std::uint8_t*>(LV2_ATOM_BODY_CONST(&ev->body)),
                           ev->body.size);
            } else if (ev->body.type == uris_.atomObject || ev->body.type == uris_.atomBlank) {
                // atom:Blank is the deprecated type that older hosts give to objects; its layout
                // is the same, so both are read alike.
                HandlePatch(*reinterpret_cast<const LV2_Atom_Object*>(&ev->body), at);
            }
        }
    }
    Render(done, frames);
    ScheduleCheck(frames);
    // With the flag down, nothing outside Run writes into the port's buffer, which is the plugin's
    // to use only during the call.
    if (notifyOpen_) lv2_atom_forge_pop(&forge_, &notifyFrame_);
    notifyOpen_ = false;
}

void KymataPlugin::HandleMidi(const std::uint8_t* bytes, std::uint32_t size) {
    // The mask drops the channel, so C3 05 asks for preset 5 just as C0 05 does. The size is
    // tested first because the number is in the second byte. Program Changes of full length stop
    // here and are not passed to the instrument.
    if (size >= 2 && (bytes[0] & 0xF0) == 0xC0) {
        // Program Change: the preset of that number.
        const int program = bytes[1] & 0x7F;
        if (static_cast<std::size_t>(program) < presetPaths_.size()) {
            const std::string& path = presetPaths_[static_cast<std::size_t>(program)];
            RequestLoad(path.c_str(), path.size());
        } else {
            QueueReport(ReportCode::kNoSuchPreset, program);
        }
        return;
    }
    if (instrument_) instrument_->handleMidi(bytes, size);
}

void KymataPlugin::StartNotify() {
    notifyOpen_ = false;
    if (notify_ == nullptr) return;
    // The host leaves the port's capacity in its size field.
    lv2_atom_forge_set_buffer(&forge_, reinterpret_cast<std::uint8_t*>(notify_),
                              notify_->atom.size);
    // Zero means the port has no room even for the sequence's header; the block then goes on
    // without notifications.
    notifyOpen_ = lv2_atom_forge_sequence_head(&forge_, &notifyFrame_, 0) != 0;
}

void KymataPlugin::HandlePatch(const LV2_Atom_Object& object, std::uint32_t frame) {
    const LV2_Atom* property = nullptr;
    const LV2_Atom* value = nullptr;
    // The list of keys and pointers ends with 0. Only pointers still null are filled in, so both
    // must start as null, and a property the object lacks leaves its pointer that way.
    lv2_atom_object_get(&object, uris_.patchProperty, &property, uris_.patchValue, &value, 0);
    const bool aboutModel = property != nullptr && property->type == uris_.atomUrid &&
                            reinterpret_cast<const LV2_Atom_URID*>(property)->body == uris_.model;
    if (object.body.otype == uris_.patchSet) {
        if (!aboutModel) return;
        if (value == nullptr || value->type != uris_.atomPath) {
            QueueReport(ReportCode::kNotAPath);
            return;
        }
        const char* path = static_cast<const char*>(LV2_ATOM_BODY_CONST(value));
        // Bounded by the atom's size, so that text without a terminator is not read past its end.
        // "/a" has size 3 and gives length 2; a length equal to the size means that no zero was
        // found.
        const std::size_t length = strnlen(path, value->size);
        if (length == 0 || length == value->size) { // empty, or no terminating zero
            QueueReport(ReportCode::kNotAPath);
            return;
        }
        RequestLoad(path, length);
    } else if (object.body.otype == uris_.patchGet) {
        // A Get without a property asks for everything there is: the model.
        if (property == nullptr || aboutModel) WriteModelPath(frame);
    }
}

void KymataPlugin::RequestLoad(const char* path, std::size_t length) {
    // The terminating zero counts too: the longest path accepted has kMaxPathBytes - 1 characters.
    if (length + 1 > kMaxPathBytes) {
        QueueReport(ReportCode::kPathTooLong);
        return;
    }
    LoadRequest header;
    // Copied and not raised: only a restored state raises generation_. Two loads asked for in a
    // row share a number, so neither makes the other stale.
    header.generation = generation_;
    header.options = CurrentOptions();
    header.pathBytes = static_cast<std::uint32_t>(length + 1);
    std::memcpy(request_.data(), &header, sizeof header);
    std::memcpy(request_.data() + sizeof header, path, length);
    request_[sizeof header + length] = 0;
    // Header, path and zero travel as one message. For "/m/a" pathBytes is 5 and the size is the
    // header's plus 5, which Work compares exactly.
    const auto size = static_cast<std::uint32_t>(sizeof header + length + 1);
    if (schedule_->schedule_work(schedule_->handle, size, request_.data()) != LV2_WORKER_SUCCESS)
        QueueReport(ReportCode::kQueueFull);
}

void KymataPlugin::ScheduleCheck(std::uint32_t frames) {
    // At most one check is on its way, and the frame count stands still until its answer clears
    // checkPending_. The default model is not watched.
    if (installed_ == nullptr || !installed_->chosen || checkPending_) return;
    framesToCheck_ += frames;
    if (static_cast<double>(framesToCheck_) < kCheckSeconds * sampleRate_) return;
    framesToCheck_ = 0;
    CheckRequest request;
    request.generation = generation_;
    request.options = CurrentOptions();
    // The worker may read this model although it could be replaced meanwhile: while the plugin
    // lives, an installed model is deleted only through a FreeRequest, and that is scheduled after
    // this request.
    request.current = installed_;
    // Set first: a host may answer inside schedule_work.
    checkPending_ = true;
    // A refused request lowers the flag again; the next attempt comes after another full interval.
    if (schedule_->schedule_work(schedule_->handle, sizeof request, &request) != LV2_WORKER_SUCCESS)
        checkPending_ = false;
}

LV2_Worker_Status KymataPlugin::Work(LV2_Worker_Respond_Function respond,
                                     LV2_Worker_Respond_Handle handle, std::uint32_t size,
                                     const void* data) {
    WorkKind kind{};
    // Every request begins with its kind, so the kind alone is read first to tell which struct the
    // rest of the message is.
    if (!ReadMessage(data, size, kind)) return LV2_WORKER_ERR_UNKNOWN;
    switch (kind) {
    case WorkKind::kLoad: {
        LoadRequest request;
        // pathBytes of 0 has to be refused here, since the subtraction of 1 below would wrap to a
        // huge length.
        if (!ReadMessage(data, size, request) || request.pathBytes == 0 ||
            size != sizeof request + request.pathBytes) {
            return LV2_WORKER_ERR_UNKNOWN;
        }
        const std::string path(static_cast<const char*>(data) + sizeof request,
                               request.pathBytes - 1);
        LoadResponse response;
        response.generation = request.generation;
        LoadOutcome outcome;
        if (rateProblem_.empty()) {
            outcome = LoadPluginModel(path, {}, sampleRate_, request.options);
        } else {
            outcome.error = "Kymata: cannot play the model " + path + ": " + rateProblem_ + ".\n";
        }
        for (const std::string& note : outcome.notes)
            Log(note, false);
        if (!outcome.loaded) {
            Log(outcome.error, true);
            response.kind = ResponseKind::kFailed;
            return respond(handle, sizeof response, &response);
        }
        // The response carries a bare pointer, so ownership is let go here. Once the host takes
        // the response, WorkResponse owns the model; if it does not, the model has to be deleted
        // below.
        response.model = outcome.loaded.release();
        const LV2_Worker_Status status = respond(handle, sizeof response, &response);
        if (status != LV2_WORKER_SUCCESS) {
            lv2_log_error(&logger_, "Kymata: the host could not take the loaded model %s.\n",
                          path.c_str());
            delete response.model;
        }
        return status;
    }
    case WorkKind::kCheck: {
        CheckRequest request;
        if (!ReadMessage(data, size, request) || request.current == nullptr)
            return LV2_WORKER_ERR_UNKNOWN;
        return Check(respond, handle, request);
    }
    case WorkKind::kFree: {
        FreeRequest request;
        if (!ReadMessage(data, size, request)) return LV2_WORKER_ERR_UNKNOWN;
        // Save holds this lock while it stores a model's path and bytes, so the delete waits for
        // it. The wait is on the worker and not in Run.
        const std::lock_guard<std::mutex> lock(saveMutex_);
        delete request.model;
        return LV2_WORKER_SUCCESS;
    }
    case WorkKind::kReport: {
        ReportRequest request;
        if (!ReadMessage(data, size, request)) return LV2_WORKER_ERR_UNKNOWN;
        // This message needs the program number and so is worded here: with 3 presets it says that
        // they are 0 to 2.
        if (request.code == ReportCode::kNoSuchPreset) {
            const int presets = static_cast<int>(presetPaths_.size());
            lv2_log_error(&logger_,
                          "Kymata: program change to %d, but the presets are 0 to %d; the "
                          "current model stays.\n",
                          static_cast<int>(request.value), presets - 1);
        } else if (request.code == ReportCode::kPlayingDefault) {
            lv2_log_note(&logger_, "%s", ReportText(request.code));
        } else {
            lv2_log_error(&logger_, "%s", ReportText(request.code));
        }
        return LV2_WORKER_SUCCESS;
    }
    }
    return LV2_WORKER_ERR_UNKNOWN;
}

LV2_Worker_Status KymataPlugin::Check(LV2_Worker_Respond_Function respond,
                                      LV2_Worker_Respond_Handle handle,
                                      const CheckRequest& request) {
    const LoadedModel& current = *request.current;
    LoadResponse response;
    response.kind = ResponseKind::kUnchanged;
    response.generation = request.generation;
    // Set in every answer from a check: a non-null value is how WorkResponse tells it from an
    // ordinary load and knows to clear checkPending_.
    response.replaces = request.current;
    const FileStamp stamp = StampOf(current.path);
    const FileStamp inputStamp =
        current.inputPath.empty() ? FileStamp{} : StampOf(current.inputPath);
    const bool changed = stamp != current.stamp || inputStamp != current.inputStamp;
    // A file gone plays on as it was; a change already refused is said once.
    const bool refused = stamp == refusedStamp_ && inputStamp == refusedInputStamp_;
    // Answers even when there is nothing to do, because ScheduleCheck sends no further check until
    // an answer has come.
    if (!changed || !stamp.exists || refused || !rateProblem_.empty())
        return respond(handle, sizeof response, &response);

    StoredCopies copies;
    copies.input = &current.inputBytes; // an input file gone plays on from its copy
    LoadOutcome outcome = LoadPluginModel(current.path, copies, sampleRate_, request.options);
    if (!outcome.loaded) {
        // The stamps were taken before the load, so an edit made during it shows as a new stamp at
        // the next check and is tried again; the same refused content is not.
        refusedStamp_ = stamp;
        refusedInputStamp_ = inputStamp;
        std::string line = outcome.error;
        // Drops the line end so that the sentence added below stays on the same log line.
        if (!line.empty() && line.back() == '\n') line.pop_back();
        Log(line + " The model changed on disk; the notes play it as it was.\n", true);
        return respond(handle, sizeof response, &response);
    }
    for (const std::string& note : outcome.notes)
        Log(note, false);
    response.kind = ResponseKind::kLoaded;
    response.model = outcome.loaded.release();
    const LV2_Worker_Status status = respond(handle, sizeof response, &response);
    if (status != LV2_WORKER_SUCCESS) delete response.model;
    return status;
}

LV2_Worker_Status KymataPlugin::WorkResponse(std::uint32_t size, const void* data) {
    LoadResponse response;
    if (!ReadMessage(data, size, response)) return LV2_WORKER_ERR_UNKNOWN;
    const bool fromCheck = response.replaces != nullptr;
    // Done before the kind is looked at, so that an unchanged, stale or refused answer also allows
    // the next check.
    if (fromCheck) checkPending_ = false;
    if (response.kind == ResponseKind::kUnchanged) return LV2_WORKER_SUCCESS;
    if (response.kind == ResponseKind::kFailed) {
        // The host may already show the refused path: show the current one again.
        reportModel_ = true;
        return LV2_WORKER_SUCCESS;
    }
    if (response.model == nullptr) return LV2_WORKER_ERR_UNKNOWN;
    // A state restored or another model chosen meanwhile: this one is stale.
    const bool stale =
        response.generation != generation_ || (fromCheck && response.replaces != installed_);
    // If a load was asked for at generation 4 and a restored state has raised it to 5, the answer
    // still carries 4 and is dropped. For a check the installed model must also be the one that
    // was checked. The model is owned here, so it has to be discarded and not just ignored.
    if (stale || !instrument_) {
        Discard(response.model);
        return LV2_WORKER_SUCCESS;
    }
    if (!retirement_.HasRoom()) {
        Discard(response.model);
        QueueReport(ReportCode::kTooManyChanges);
        return LV2_WORKER_SUCCESS;
    }
    Install(response.model);
    return LV2_WORKER_SUCCESS;
}

// For models the instrument was never given: no note can be sounding with them, so unlike the ones
// Install holds they need not wait for takeRetiredModel.
void KymataPlugin::Discard(LoadedModel* loaded) {
    if (retirement_.Drop(loaded)) return;
    // No room to keep it for later: straight back to the worker.
    FreeRequest request;
    request.model = loaded;
    schedule_->schedule_work(schedule_->handle, sizeof request, &request);
}

// Callers make sure that instrument_ exists and retirement_ has room. The instrument is switched
// first; the old model is then held and not freed, since notes may still sound with it.
void KymataPlugin::Install(LoadedModel* loaded) {
    instrument_->setModel(loaded != nullptr ? loaded->model.get() : nullptr);
    if (installed_ != nullptr) retirement_.Hold(installed_);
    installed_ = loaded;
    // Save reads this under saveMutex_, and the worker deletes under the same lock. The old model
    // is sent off for deletion only after this store, so a Save that starts later can no longer
    // pick it up.
    installedForSave_.store(loaded, std::memory_order_release);
    reportModel_ = true;
    framesToCheck_ = 0;
}

void KymataPlugin::FreeRetired() {
    if (instrument_) {
        // The instrument hands back one model at a time, and null when there are no more. A model
        // it has returned is no longer used by any note and may go to the worker.
        while (const InstrumentModel* done = instrument_->takeRetiredModel())
            retirement_.Release(done);
    }
    retirement_.HandOver([this](LoadedModel* model) {
        FreeRequest request;
        request.model = model;
        return schedule_->schedule_work(schedule_->handle, sizeof request, &request) ==
               LV2_WORKER_SUCCESS;
    });
}

void KymataPlugin::QueueReport(ReportCode code, std::int32_t value) {
    // A fixed array, so nothing is allocated in Run; when it is full, further reports are dropped.
    if (reportCount_ < reports_.size()) reports_[reportCount_++] = Report{code, value};
}

void KymataPlugin::SendReports() {
    std::size_t sent = 0;
    while (sent < reportCount_) {
        ReportRequest request;
        request.code = reports_[sent].code;
        request.value = reports_[sent].value;
        if (schedule_->schedule_work(schedule_->handle, sizeof request, &request) !=
            LV2_WORKER_SUCCESS)
            break;
        ++sent;
    }
    // Moves what the host did not take to the front, in order, for the next block. With 5 queued
    // and 2 taken, entries 2 to 4 become 0 to 2 and the count 3.
    std::copy(reports_.begin() + static_cast<std::ptrdiff_t>(sent),
              reports_.begin() + static_cast<std::ptrdiff_t>(reportCount_), reports_.begin());
    reportCount_ -= sent;
}

void KymataPlugin::WriteModelPath(std::uint32_t frame) {
    if (!notifyOpen_) return;
    // The plucked string of a new track is no model the user chose.
    const char* path = installed_ != nullptr && installed_->chosen ? installed_->path.c_str() : "";
    const auto length = static_cast<std::uint32_t>(std::strlen(path));
    // Frame time, object header, two properties and the padded path: written
    // whole or not at all, so that a full port never holds half an event.
    const std::size_t needed = sizeof(std::int64_t) + sizeof(LV2_Atom_Object) +
                               2 * sizeof(LV2_Atom_Property_Body) + sizeof(LV2_URID) +
                               lv2_atom_pad_size(length + 1) + 16;
    // For a path of 4 characters needed is 8 + 16 + 32 + 4 + 8 + 16 = 84 bytes, while the event
    // takes 72: the spare 16 cover the padding after the URID. Returning here leaves reportModel_
    // as it was, so an announcement still due is tried again.
    if (forge_.size - forge_.offset < needed) return;
    LV2_Atom_Forge_Frame object;
    lv2_atom_forge_frame_time(&forge_, frame);
    lv2_atom_forge_object(&forge_, &object, 0, uris_.patchSet);
    lv2_atom_forge_key(&forge_, uris_.patchProperty);
    lv2_atom_forge_urid(&forge_, uris_.model);
    lv2_atom_forge_key(&forge_, uris_.patchValue);
    lv2_atom_forge_path(&forge_, path, length);
    lv2_atom_forge_pop(&forge_, &object);
    reportModel_ = false;
}

LV2_State_Status KymataPlugin::Save(LV2_State_Store_Function store, LV2_State_Handle handle,
                                    std::uint32_t /*flags*/, const LV2_Feature* const* features) {
    const Features found(features);
    if (found.malformed()) {
        lv2_log_error(&logger_, "%s", kMalformedFeatures);
        return LV2_STATE_ERR_UNKNOWN;
    }
    // Held throughout, so that the worker cannot free what is being stored.
    const std::lock_guard<std::mutex> lock(saveMutex_);
    // A state restored a moment ago that run() has not taken yet is what plays.
    const LoadedModel* loaded = restoredForSave_.load(std::memory_order_acquire);
    // The order of the two reads matters: TakeHandedOver publishes the installed model before it
    // clears the restored one, so after a null above this pointer is already up to date.
    if (loaded == nullptr) loaded = installedForSave_.load(std::memory_order_acquire);
    const bool playing = loaded != nullptr && loaded->chosen;
    // wanted_ is a restored model that could not be loaded. While only the default or nothing
    // plays, it is written back with its contents; once a chosen model plays, that one is saved
    // instead.
    const std::string& path = playing ? loaded->path : wanted_.path;
    if (path.empty()) return LV2_STATE_SUCCESS; // no model chosen
    const auto& bytes = playing ? loaded->bytes : wanted_.bytes;
    const auto& inputBytes = playing ? loaded->inputBytes : wanted_.inputBytes;

    const auto* mapPath = found.Get<const LV2_State_Map_Path>(LV2_STATE__mapPath);
    char* abstract =
        mapPath != nullptr ? mapPath->abstract_path(mapPath->handle, path.c_str()) : nullptr;
    const char* stored = abstract != nullptr ? abstract : path.c_str();
    constexpr std::uint32_t kFlags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
    LV2_State_Status status =
        store(handle, uris_.model, stored, std::strlen(stored) + 1, uris_.atomPath, kFlags);
    // Only after the store call, since stored may point into this string.
    FreeHostPath(found, abstract);
    if (status == LV2_STATE_SUCCESS && !bytes.empty())
        status =
            store(handle, uris_.modelContents, bytes.data(), bytes.size(), uris_.atomChunk, kFlags);
    if (status == LV2_STATE_SUCCESS && !inputBytes.empty())
        status = store(handle, uris_.inputContents, inputBytes.data(), inputBytes.size(),
                       uris_.atomChunk, kFlags);
    return status;
}

LV2_State_Status KymataPlugin::Restore(LV2_State_Retrieve_Function retrieve,
                                       LV2_State_Handle handle, std::uint32_t /*flags*/,
                                       const LV2_Feature* const* features) {
    const Features found(features);
    if (found.malformed()) {
        lv2_log_error(&logger_, "%s", kMalformedFeatures);
        return LV2_STATE_ERR_UNKNOWN;
    }
    std::size_t size = 0;
    std::uint32_t type = 0;
    std::uint32_t valueFlags = 0;
    const auto* value =
        static_cast<const char*>(retrieve(handle, uris_.model, &size, &type, &valueFlags));
    if (value == nullptr) {
        // A state saved without a model: it plays what a new track plays.
        {
            const std::lock_guard<std::mutex> lock(saveMutex_);
            // Otherwise the next Save would write a model that an earlier Restore had failed to
            // load, though this state has none.
            wanted_ = Wanted{};
        }
        LoadDefault();
        return LV2_STATE_SUCCESS;
    }
    // The one zero must be the last byte: "/a" is stored with size 3 and has length 2. A missing
    // zero or one in the middle is refused, and size 0 is tested first because size - 1 would
    // wrap.
    if (type != uris_.atomPath || size == 0 || strnlen(value, size) != size - 1) {
        lv2_log_error(&logger_, "Kymata: the saved model is not a file path; ignored.\n");
        return LV2_STATE_ERR_BAD_TYPE;
    }
    const auto* mapPath = found.Get<const LV2_State_Map_Path>(LV2_STATE__mapPath);
    char* absolute = mapPath != nullptr ? mapPath->absolute_path(mapPath->handle, value) : nullptr;
    Wanted wanted;
    // Copied into a string of our own before the host's path is freed on the next line.
    wanted.path = absolute != nullptr ? absolute : value;
    FreeHostPath(found, absolute);
    // Copies the bytes, as the host's memory need not outlast this call. A value that is missing,
    // empty or of another type leaves out empty, and Restore goes on without it.
    auto chunk = [&](LV2_URID key, std::vector<std::uint8_t>& out) {
        const void* bytes = retrieve(handle, key, &size, &type, &valueFlags);
        if (bytes != nullptr && type == uris_.atomChunk && size > 0) {
            const auto* first = static_cast<const std::uint8_t*>(bytes);
            out.assign(first, first + size);
        }
    };
    chunk(uris_.modelContents, wanted.bytes);
    chunk(uris_.inputContents, wanted.inputBytes);

    LoadOutcome outcome;
    if (rateProblem_.empty()) {
        outcome = LoadPluginModel(wanted.path, {&wanted.bytes, &wanted.inputBytes}, sampleRate_,
                                  CurrentOptions());
    } else {
        outcome.error =
            "Kymata: cannot play the model " + wanted.path + ": " + rateProblem_ + ".\n";
    }
    for (const std::string& note : outcome.notes)
        Log(note, false);
    if (!outcome.loaded) {
        Log(outcome.error, true);
        // Kept, so that saving this project again does not lose its model;
        // meanwhile the track plays what a new one does.
        {
            // The lock covers only the assignment. LoadDefault here and HandOver below lock
            // saveMutex_ themselves, and locking a std::mutex twice on one thread would hang.
            const std::lock_guard<std::mutex> lock(saveMutex_);
            wanted_ = std::move(wanted);
        }
        LoadDefault();
        return LV2_STATE_ERR_UNKNOWN;
    }
    {
        const std::lock_guard<std::mutex> lock(saveMutex_);
        wanted_ = Wanted{};
    }
    HandOver(outcome.loaded.release());
    return LV2_STATE_SUCCESS;
}

} // namespace kymata::plugin
