// SPDX-License-Identifier: GPL-3.0-or-later
#include "plugin/kymata_plugin.h"

#include <lv2/atom/util.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace kymata::plugin {
namespace {

const void* FindFeature(const LV2_Feature* const* features, const char* uri) {
    if (features == nullptr) return nullptr;
    for (const LV2_Feature* const* f = features; *f != nullptr; ++f) {
        if (std::strcmp((*f)->URI, uri) == 0) return (*f)->data;
    }
    return nullptr;
}

// Gives back a path the host's map-path feature made, the way the host asks.
void FreeHostPath(const LV2_Feature* const* features, char* path) {
    if (path == nullptr) return;
    const auto* freePath =
        static_cast<const LV2_State_Free_Path*>(FindFeature(features, LV2_STATE__freePath));
    if (freePath != nullptr) {
        freePath->free_path(freePath->handle, path);
    } else {
        std::free(path);
    }
}

float Clamp(float value, float low, float high) {
    if (!(value == value)) return low; // not a number
    return std::clamp(value, low, high);
}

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
    }
    return "Kymata: unknown problem.\n";
}

} // namespace

std::unique_ptr<KymataPlugin> KymataPlugin::Create(double sampleRate,
                                                   const LV2_Feature* const* features) {
    std::unique_ptr<KymataPlugin> self(new KymataPlugin());
    auto* map = static_cast<LV2_URID_Map*>(const_cast<void*>(FindFeature(features, LV2_URID__map)));
    auto* log = static_cast<LV2_Log_Log*>(const_cast<void*>(FindFeature(features, LV2_LOG__log)));
    lv2_log_logger_init(&self->logger_, map, log);
    if (map == nullptr) {
        lv2_log_error(&self->logger_, "Kymata: the host gives no URID map; cannot start.\n");
        return nullptr;
    }
    auto* schedule = static_cast<LV2_Worker_Schedule*>(
        const_cast<void*>(FindFeature(features, LV2_WORKER__schedule)));
    if (schedule == nullptr) {
        lv2_log_error(&self->logger_,
                      "Kymata: the host gives no worker thread to load models; cannot start.\n");
        return nullptr;
    }
    self->map_ = map;
    self->schedule_ = schedule;
    self->uris_.Map(*map);
    lv2_atom_forge_init(&self->forge_, map);

    const auto* options =
        static_cast<const LV2_Options_Option*>(FindFeature(features, LV2_OPTIONS__options));
    for (const LV2_Options_Option* o = options; o != nullptr && o->key != 0; ++o) {
        if (o->key != self->uris_.voices) continue;
        if (o->type != self->uris_.atomInt || o->size != sizeof(std::int32_t)) {
            lv2_log_warning(&self->logger_,
                            "Kymata: the voices option is not an integer; "
                            "playing with %d voices.\n",
                            kDefaultVoices);
            continue;
        }
        std::int32_t wanted = 0;
        std::memcpy(&wanted, o->value, sizeof wanted);
        self->voices_ = std::clamp<std::int32_t>(wanted, 1, kMaxVoices);
        if (self->voices_ != wanted) {
            lv2_log_warning(&self->logger_, "Kymata: %d voices asked for; playing with %d.\n",
                            static_cast<int>(wanted), self->voices_);
        }
    }

    const InstrumentOptions defaults{};
    self->applied_ = Controls{static_cast<float>(defaults.gainDb),
                              static_cast<float>(defaults.releaseSeconds),
                              static_cast<float>(defaults.pitchBendRange),
                              static_cast<float>(defaults.tuningA4),
                              {0.0f, 0.0f}};
    self->sampleRate_ = sampleRate;
    if (!(sampleRate >= 1.0) || !std::isfinite(sampleRate)) {
        self->rateProblem_ = "the host's sample rate is not a usable number of samples a second";
        lv2_log_error(&self->logger_, "Kymata: %s (%g Hz); the plugin stays silent.\n",
                      self->rateProblem_.c_str(), sampleRate);
        return self;
    }
    InstrumentOptions instrumentOptions = defaults;
    instrumentOptions.voices = self->voices_;
    self->instrument_ = std::make_unique<Instrument>(sampleRate, instrumentOptions);
    return self;
}

KymataPlugin::~KymataPlugin() {
    // The instrument refers to the models: it goes first.
    instrument_.reset();
    retirement_.DeleteAll();
    delete installed_;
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
        if (port < kPortCount) controlPorts_[port] = static_cast<const float*>(data);
        break;
    }
}

InstrumentOptions KymataPlugin::CurrentOptions() const {
    InstrumentOptions options{};
    options.voices = voices_;
    options.gainDb = applied_.gainDb;
    options.releaseSeconds = applied_.release;
    options.pitchBendRange = applied_.bendRange;
    options.tuningA4 = applied_.tuning;
    // Untouched controls keep the instrument's own defaults exactly (a float
    // port cannot hold 0.3 or 440.0 as the double the core starts from).
    const InstrumentOptions defaults{};
    const Controls start{static_cast<float>(defaults.gainDb),
                         static_cast<float>(defaults.releaseSeconds),
                         static_cast<float>(defaults.pitchBendRange),
                         static_cast<float>(defaults.tuningA4),
                         {0.0f, 0.0f}};
    if (applied_.gainDb == start.gainDb) options.gainDb = defaults.gainDb;
    if (applied_.release == start.release) options.releaseSeconds = defaults.releaseSeconds;
    if (applied_.bendRange == start.bendRange) options.pitchBendRange = defaults.pitchBendRange;
    if (applied_.tuning == start.tuning) options.tuningA4 = defaults.tuningA4;
    return options;
}

void KymataPlugin::ApplyControls() {
    auto read = [this](Port port, float low, float high, float& applied) {
        const float* p = controlPorts_[port];
        if (p == nullptr) return false;
        const float value = Clamp(*p, low, high);
        if (value == applied) return false;
        applied = value;
        return true;
    };
    // The ranges are those of kymata.ttl; hosts may send anything.
    if (read(kPortGain, -60.0f, 12.0f, applied_.gainDb) && instrument_)
        instrument_->setGainDb(applied_.gainDb);
    if (read(kPortRelease, 0.01f, 10.0f, applied_.release) && instrument_)
        instrument_->setRelease(applied_.release);
    if (read(kPortBendRange, 0.0f, 24.0f, applied_.bendRange) && instrument_)
        instrument_->setPitchBendRange(applied_.bendRange);
    if (read(kPortTuning, 400.0f, 480.0f, applied_.tuning) && instrument_)
        instrument_->setTuning(applied_.tuning);
    for (int side = 0; side < 2; ++side) {
        const Port port = side == 0 ? kPortFaderLeft : kPortFaderRight;
        if (read(port, -1.0f, 1.0f, applied_.fader[side]) && instrument_)
            instrument_->setFader(side, applied_.fader[side]);
    }
}

void KymataPlugin::Render(std::uint32_t from, std::uint32_t to) {
    if (to <= from || out_[0] == nullptr || out_[1] == nullptr) return;
    const std::uint32_t n = to - from;
    if (instrument_) {
        instrument_->process(out_[0] + from, out_[1] + from, static_cast<int>(n));
    } else {
        std::fill_n(out_[0] + from, n, 0.0f);
        std::fill_n(out_[1] + from, n, 0.0f);
    }
}

void KymataPlugin::Run(std::uint32_t frames) {
    StartNotify();
    ApplyControls();
    FreeRetired();
    SendReports();
    if (reportModel_) WriteModelPath(0);

    std::uint32_t done = 0;
    if (control_ != nullptr) {
        LV2_ATOM_SEQUENCE_FOREACH(control_, ev) {
            // Events out of order or past the block take effect where they can.
            const std::int64_t t = std::clamp<std::int64_t>(ev->time.frames, done, frames);
            const auto at = static_cast<std::uint32_t>(t);
            Render(done, at);
            done = at;
            if (ev->body.type == uris_.midiEvent) {
                if (instrument_) {
                    instrument_->handleMidi(
                        static_cast<const std::uint8_t*>(LV2_ATOM_BODY_CONST(&ev->body)),
                        ev->body.size);
                }
            } else if (ev->body.type == uris_.atomObject || ev->body.type == uris_.atomBlank) {
                HandlePatch(*reinterpret_cast<const LV2_Atom_Object*>(&ev->body), at);
            }
        }
    }
    Render(done, frames);
    if (notifyOpen_) lv2_atom_forge_pop(&forge_, &notifyFrame_);
    notifyOpen_ = false;
}

void KymataPlugin::StartNotify() {
    notifyOpen_ = false;
    if (notify_ == nullptr) return;
    // The host leaves the port's capacity in its size field.
    lv2_atom_forge_set_buffer(&forge_, reinterpret_cast<std::uint8_t*>(notify_),
                              notify_->atom.size);
    notifyOpen_ = lv2_atom_forge_sequence_head(&forge_, &notifyFrame_, 0) != 0;
}

void KymataPlugin::HandlePatch(const LV2_Atom_Object& object, std::uint32_t frame) {
    const LV2_Atom* property = nullptr;
    const LV2_Atom* value = nullptr;
    lv2_atom_object_get(&object, uris_.patchProperty, &property, uris_.patchValue, &value, 0);
    const bool aboutModel = property != nullptr && property->type == uris_.atomUrid &&
                            reinterpret_cast<const LV2_Atom_URID*>(property)->body == uris_.model;
    if (object.body.otype == uris_.patchSet) {
        if (!aboutModel) return;
        if (value == nullptr || value->type != uris_.atomPath) {
            QueueReport(ReportCode::kNotAPath);
            return;
        }
        RequestLoad(*value);
    } else if (object.body.otype == uris_.patchGet) {
        // A Get without a property asks for everything there is: the model.
        if (property == nullptr || aboutModel) WriteModelPath(frame);
    }
}

void KymataPlugin::RequestLoad(const LV2_Atom& value) {
    const char* path = static_cast<const char*>(LV2_ATOM_BODY_CONST(&value));
    const std::size_t length = strnlen(path, value.size);
    if (length == 0 || length == value.size) { // empty, or no terminating zero
        QueueReport(ReportCode::kNotAPath);
        return;
    }
    if (length + 1 > kMaxPathBytes) {
        QueueReport(ReportCode::kPathTooLong);
        return;
    }
    LoadRequest header;
    header.generation = generation_;
    header.options = CurrentOptions();
    header.pathBytes = static_cast<std::uint32_t>(length + 1);
    std::memcpy(request_.data(), &header, sizeof header);
    std::memcpy(request_.data() + sizeof header, path, length + 1);
    const auto size = static_cast<std::uint32_t>(sizeof header + length + 1);
    if (schedule_->schedule_work(schedule_->handle, size, request_.data()) != LV2_WORKER_SUCCESS)
        QueueReport(ReportCode::kQueueFull);
}

LV2_Worker_Status KymataPlugin::Work(LV2_Worker_Respond_Function respond,
                                     LV2_Worker_Respond_Handle handle, std::uint32_t size,
                                     const void* data) {
    WorkKind kind{};
    if (!ReadMessage(data, size, kind)) return LV2_WORKER_ERR_UNKNOWN;
    switch (kind) {
    case WorkKind::kLoad: {
        LoadRequest request;
        if (!ReadMessage(data, size, request) || request.pathBytes == 0 ||
            size != sizeof request + request.pathBytes) {
            return LV2_WORKER_ERR_UNKNOWN;
        }
        const std::string path(static_cast<const char*>(data) + sizeof request,
                               request.pathBytes - 1);
        LoadResponse response;
        response.generation = request.generation;
        std::string error = rateProblem_;
        std::unique_ptr<InstrumentModel> model;
        if (error.empty()) model = LoadInstrumentModel(path, sampleRate_, request.options, error);
        if (!model) {
            LogLoadFailure(path, error);
            response.kind = ResponseKind::kFailed;
            return respond(handle, sizeof response, &response);
        }
        response.model = new LoadedModel{std::move(model), path};
        const LV2_Worker_Status status = respond(handle, sizeof response, &response);
        if (status != LV2_WORKER_SUCCESS) {
            lv2_log_error(&logger_, "Kymata: the host could not take the loaded model %s.\n",
                          path.c_str());
            delete response.model;
        }
        return status;
    }
    case WorkKind::kFree: {
        FreeRequest request;
        if (!ReadMessage(data, size, request)) return LV2_WORKER_ERR_UNKNOWN;
        const std::lock_guard<std::mutex> lock(saveMutex_);
        delete request.model;
        return LV2_WORKER_SUCCESS;
    }
    case WorkKind::kReport: {
        ReportRequest request;
        if (!ReadMessage(data, size, request)) return LV2_WORKER_ERR_UNKNOWN;
        lv2_log_error(&logger_, "%s", ReportText(request.code));
        return LV2_WORKER_SUCCESS;
    }
    }
    return LV2_WORKER_ERR_UNKNOWN;
}

LV2_Worker_Status KymataPlugin::WorkResponse(std::uint32_t size, const void* data) {
    LoadResponse response;
    if (!ReadMessage(data, size, response)) return LV2_WORKER_ERR_UNKNOWN;
    if (response.kind == ResponseKind::kFailed) {
        // The host may already show the refused path: show the current one again.
        reportModel_ = true;
        return LV2_WORKER_SUCCESS;
    }
    if (response.model == nullptr) return LV2_WORKER_ERR_UNKNOWN;
    if (response.generation != generation_ || !instrument_) {
        Discard(response.model); // a state was restored meanwhile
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

void KymataPlugin::Discard(LoadedModel* loaded) {
    if (retirement_.Drop(loaded)) return;
    // No room to keep it for later: straight back to the worker.
    FreeRequest request;
    request.model = loaded;
    schedule_->schedule_work(schedule_->handle, sizeof request, &request);
}

void KymataPlugin::Install(LoadedModel* loaded) {
    instrument_->setModel(loaded != nullptr ? loaded->model.get() : nullptr);
    if (installed_ != nullptr) retirement_.Hold(installed_);
    installed_ = loaded;
    installedForSave_.store(loaded, std::memory_order_release);
    reportModel_ = true;
}

void KymataPlugin::FreeRetired() {
    if (instrument_) {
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

void KymataPlugin::QueueReport(ReportCode code) {
    if (reportCount_ < reports_.size()) reports_[reportCount_++] = code;
}

void KymataPlugin::SendReports() {
    std::size_t sent = 0;
    while (sent < reportCount_) {
        ReportRequest request;
        request.code = reports_[sent];
        if (schedule_->schedule_work(schedule_->handle, sizeof request, &request) !=
            LV2_WORKER_SUCCESS)
            break;
        ++sent;
    }
    std::copy(reports_.begin() + static_cast<std::ptrdiff_t>(sent),
              reports_.begin() + static_cast<std::ptrdiff_t>(reportCount_), reports_.begin());
    reportCount_ -= sent;
}

void KymataPlugin::WriteModelPath(std::uint32_t frame) {
    if (!notifyOpen_) return;
    const char* path = installed_ != nullptr ? installed_->path.c_str() : "";
    const auto length = static_cast<std::uint32_t>(std::strlen(path));
    // Frame time, object header, two properties and the padded path: written
    // whole or not at all, so that a full port never holds half an event.
    const std::size_t needed = sizeof(std::int64_t) + sizeof(LV2_Atom_Object) +
                               2 * sizeof(LV2_Atom_Property_Body) + sizeof(LV2_URID) +
                               lv2_atom_pad_size(length + 1) + 16;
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

std::string KymataPlugin::PathForSave() const {
    const std::lock_guard<std::mutex> lock(saveMutex_);
    const LoadedModel* loaded = installedForSave_.load(std::memory_order_acquire);
    return loaded != nullptr ? loaded->path : wantedPath_;
}

LV2_State_Status KymataPlugin::Save(LV2_State_Store_Function store, LV2_State_Handle handle,
                                    std::uint32_t /*flags*/, const LV2_Feature* const* features) {
    const std::string path = PathForSave();
    if (path.empty()) return LV2_STATE_SUCCESS;
    const auto* mapPath =
        static_cast<const LV2_State_Map_Path*>(FindFeature(features, LV2_STATE__mapPath));
    char* abstract =
        mapPath != nullptr ? mapPath->abstract_path(mapPath->handle, path.c_str()) : nullptr;
    const char* stored = abstract != nullptr ? abstract : path.c_str();
    const LV2_State_Status status = store(handle, uris_.model, stored, std::strlen(stored) + 1,
                                          uris_.atomPath, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
    FreeHostPath(features, abstract);
    return status;
}

LV2_State_Status KymataPlugin::Restore(LV2_State_Retrieve_Function retrieve,
                                       LV2_State_Handle handle, std::uint32_t /*flags*/,
                                       const LV2_Feature* const* features) {
    // Whatever the worker is still loading was asked for before this state.
    ++generation_;
    std::size_t size = 0;
    std::uint32_t type = 0;
    std::uint32_t valueFlags = 0;
    const auto* value =
        static_cast<const char*>(retrieve(handle, uris_.model, &size, &type, &valueFlags));
    if (value == nullptr) {
        // A state saved without a model: none plays after it either.
        {
            const std::lock_guard<std::mutex> lock(saveMutex_);
            wantedPath_.clear();
        }
        if (instrument_ && installed_ != nullptr && retirement_.HasRoom()) Install(nullptr);
        return LV2_STATE_SUCCESS;
    }
    if (type != uris_.atomPath || size == 0 || strnlen(value, size) != size - 1) {
        lv2_log_error(&logger_, "Kymata: the saved model is not a file path; ignored.\n");
        return LV2_STATE_ERR_BAD_TYPE;
    }
    const auto* mapPath =
        static_cast<const LV2_State_Map_Path*>(FindFeature(features, LV2_STATE__mapPath));
    char* absolute = mapPath != nullptr ? mapPath->absolute_path(mapPath->handle, value) : nullptr;
    const std::string path = absolute != nullptr ? absolute : value;
    FreeHostPath(features, absolute);

    std::string error = rateProblem_;
    std::unique_ptr<InstrumentModel> model;
    if (error.empty()) model = LoadInstrumentModel(path, sampleRate_, CurrentOptions(), error);
    if (!model || !retirement_.HasRoom()) {
        if (model) error = "too many models are still sounding";
        LogLoadFailure(path, error);
        // Kept, so that saving this project again does not lose its model.
        const std::lock_guard<std::mutex> lock(saveMutex_);
        wantedPath_ = path;
        return LV2_STATE_ERR_UNKNOWN;
    }
    {
        const std::lock_guard<std::mutex> lock(saveMutex_);
        wantedPath_.clear();
    }
    Install(new LoadedModel{std::move(model), path});
    return LV2_STATE_SUCCESS;
}

void KymataPlugin::LogLoadFailure(const std::string& path, const std::string& error) {
    lv2_log_error(&logger_, "Kymata: cannot play the model %s: %s\n", path.c_str(), error.c_str());
}

} // namespace kymata::plugin
