// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/plugin/hosted_plugin.h"

#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/log/log.h>
#include <lv2/midi/midi.h>
#include <lv2/patch/patch.h>
#include <lv2/presets/presets.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <chrono>
#include <cstring>
#include <stdexcept>

namespace kymata::testing {
namespace {

// Drives one plugin instance block by block, as a host would. Queued events are forged into the
// input sequence, the ports are connected, the plugin runs, then worker answers are delivered and
// the notify port is read for model paths. With the threaded worker, requests pass through one
// mutex-guarded queue to the worker thread, and its answers wait in a second queue until the
// thread calling Run hands them to the plugin. In immediate mode both steps happen inside the
// plugin's schedule call. Control values live in one array, indexed by port, which the setters and
// the state callbacks share.
constexpr std::size_t kAtomBufferBytes = 32768;
constexpr const char* kModelUri = "urn:kymata:instrument#model";

} // namespace

HostedPlugin::HostedPlugin(LilvHost& host, const LilvPlugin* plugin, double rate, Worker worker,
                           const LV2_Feature* extraFeature)
    : host_(host), plugin_(plugin), mode_(worker) {
    mapFeature_ = {LV2_URID__map, host.map()};
    unmapFeature_ = {LV2_URID__unmap, host.unmap()};
    logFeature_ = {LV2_LOG__log, host.log()};
    schedule_ = {this, &HostedPlugin::Schedule};
    scheduleFeature_ = {LV2_WORKER__schedule, &schedule_};
    features_ = {&mapFeature_, &unmapFeature_, &logFeature_, &scheduleFeature_};
    if (extraFeature != nullptr) features_.push_back(extraFeature);
    // LV2 feature arrays end with a null pointer. The entries point at members of this object, and
    // the same array is passed again when state is saved or restored.
    features_.push_back(nullptr);

    const std::uint32_t ports = lilv_plugin_get_num_ports(plugin);
    // One slot per port, so a port index is also the slot index; the slots of atom and audio ports
    // go unused. The size is fixed from here on, which keeps the slot addresses given to the
    // plugin valid.
    controls_.assign(ports, 0.0f);
    std::vector<float> defaults(ports);
    lilv_plugin_get_port_ranges_float(plugin, nullptr, nullptr, defaults.data());
    for (std::uint32_t i = 0; i < ports; ++i)
        controls_[i] = defaults[i] == defaults[i] ? defaults[i] : 0.0f; // NaN: no control
    controlBuffer_.assign(kAtomBufferBytes / 8, 0);
    notifyBuffer_.assign(kAtomBufferBytes / 8, 0);

    if (mode_ == Worker::kThread) thread_ = std::thread([this] { WorkerLoop(); });
    instance_ = lilv_plugin_instantiate(plugin, rate, features_.data());
    // ok() then reports false. Run and Settle need an instance, but the destructor copes without
    // one and still joins the thread.
    if (instance_ == nullptr) return;
    worker_ = static_cast<const LV2_Worker_Interface*>(
        lilv_instance_get_extension_data(instance_, LV2_WORKER__interface));
    lilv_instance_activate(instance_);
}

// The order matters: the worker thread finishes its remaining requests and is joined first, so no
// further answer can arrive from it while the queue is drained and the instance is freed.
HostedPlugin::~HostedPlugin() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        // Set under the mutex so that the worker cannot check the flag, miss the wake-up and then
        // sleep for good.
        stop_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
    if (instance_ != nullptr) {
        // Answers not yet delivered still own models: hand them over first.
        DeliverResponses();
        lilv_instance_deactivate(instance_);
        lilv_instance_free(instance_);
    }
}

int HostedPlugin::PortIndex(const char* symbol) const {
    LilvNode* node = lilv_new_string(host_.world(), symbol);
    const LilvPort* port = lilv_plugin_get_port_by_symbol(plugin_, node);
    lilv_node_free(node);
    // An unknown symbol throws here, before it can turn into a wrong slot in controls_.
    if (port == nullptr) throw std::invalid_argument(std::string("no port ") + symbol);
    return static_cast<int>(lilv_port_get_index(plugin_, port));
}

void HostedPlugin::SetControl(const char* symbol, float value) {
    // The port is connected to this slot, so the plugin reads the new value in the next Run.
    controls_[static_cast<std::size_t>(PortIndex(symbol))] = value;
}

float HostedPlugin::Control(const char* symbol) const {
    return controls_[static_cast<std::size_t>(PortIndex(symbol))];
}

void HostedPlugin::QueueMidi(std::uint32_t frame, std::vector<std::uint8_t> bytes) {
    events_.push_back({frame, host_.Map(LV2_MIDI__MidiEvent), std::move(bytes)});
}

void HostedPlugin::QueueObject(std::uint32_t frame, LV2_URID otype, LV2_URID valueType,
                               const std::string* text) {
    // Room for the object's fixed part plus the text; the surplus is cut off once the forge knows
    // how much it wrote.
    std::vector<std::uint8_t> bytes(8192 + (text != nullptr ? text->size() : 0));
    LV2_Atom_Forge forge;
    lv2_atom_forge_init(&forge, host_.map());
    lv2_atom_forge_set_buffer(&forge, bytes.data(), bytes.size());
    LV2_Atom_Forge_Frame object;
    lv2_atom_forge_object(&forge, &object, 0, otype);
    lv2_atom_forge_key(&forge, host_.Map(LV2_PATCH__property));
    lv2_atom_forge_urid(&forge, host_.Map(kModelUri));
    // A patch:Get passes no text and so carries the property alone.
    if (text != nullptr) {
        lv2_atom_forge_key(&forge, host_.Map(LV2_PATCH__value));
        lv2_atom_forge_typed_string(&forge, valueType, text->c_str(),
                                    static_cast<std::uint32_t>(text->size()));
    }
    lv2_atom_forge_pop(&forge, &object);
    // The forge pads to 8 bytes: a Get takes 40 bytes (16 for the object, 8 for the key, 16 for
    // the URID), and a Set with a 10-character path takes 72 (8 more for the key, 24 for the
    // string with its header and terminator).
    bytes.resize(forge.offset);
    events_.push_back({frame, 0, std::move(bytes)});
}

void HostedPlugin::QueueSetModel(std::uint32_t frame, const std::string& path) {
    QueueObject(frame, host_.Map(LV2_PATCH__Set), host_.Map(LV2_ATOM__Path), &path);
}

void HostedPlugin::QueueSetModelAs(std::uint32_t frame, LV2_URID type, const std::string& text) {
    QueueObject(frame, host_.Map(LV2_PATCH__Set), type, &text);
}

void HostedPlugin::QueueGetModel(std::uint32_t frame) {
    QueueObject(frame, host_.Map(LV2_PATCH__Get), 0, nullptr);
}

void HostedPlugin::Run(std::uint32_t frames, std::vector<float>& left, std::vector<float>& right) {
    LV2_Atom_Forge forge;
    lv2_atom_forge_init(&forge, host_.map());
    lv2_atom_forge_set_buffer(&forge, reinterpret_cast<std::uint8_t*>(controlBuffer_.data()),
                              kAtomBufferBytes);
    LV2_Atom_Forge_Frame sequence;
    lv2_atom_forge_sequence_head(&forge, &sequence, 0);
    // Events are written in the order they were queued, without sorting, so callers must queue
    // them by ascending frame.
    for (const Event& e : events_) {
        lv2_atom_forge_frame_time(&forge, e.frame);
        // Raw bytes such as MIDI need an atom header first; type 0 marks bytes that already begin
        // with one.
        if (e.type != 0) {
            lv2_atom_forge_atom(&forge, static_cast<std::uint32_t>(e.bytes.size()), e.type);
            lv2_atom_forge_write(&forge, e.bytes.data(),
                                 static_cast<std::uint32_t>(e.bytes.size()));
        } else {
            lv2_atom_forge_write(&forge, e.bytes.data(),
                                 static_cast<std::uint32_t>(e.bytes.size()));
        }
    }
    lv2_atom_forge_pop(&forge, &sequence);
    events_.clear();

    // An output sequence tells the plugin its capacity in its size.
    auto* notify = reinterpret_cast<LV2_Atom_Sequence*>(notifyBuffer_.data());
    // The capacity is 32768 - 8 = 32760 bytes, as the atom header is not counted. It is reset for
    // each block because the plugin overwrites type and size with its own output.
    notify->atom.type = host_.Map(LV2_ATOM__Chunk);
    notify->atom.size = kAtomBufferBytes - sizeof(LV2_Atom);

    // The extra sample keeps the buffers non-empty when frames is 0, as in Settle, so the plugin
    // still gets valid pointers.
    left_.assign(frames + 1, 0.0f);
    right_.assign(frames + 1, 0.0f);
    // Every port first gets its control slot, then ports 0 to 3 are redirected to their real
    // buffers, so this loop must come first. Connecting again for each block also covers audio
    // buffers that moved when they grew.
    for (std::uint32_t i = 0; i < controls_.size(); ++i)
        lilv_instance_connect_port(instance_, i, &controls_[i]);
    lilv_instance_connect_port(instance_, 0, controlBuffer_.data());
    lilv_instance_connect_port(instance_, 1, notifyBuffer_.data());
    lilv_instance_connect_port(instance_, 2, left_.data());
    lilv_instance_connect_port(instance_, 3, right_.data());
    Audio(true);
    lilv_instance_run(instance_, frames);
    Audio(false);
    DeliverResponses();
    ReadNotify();
    left.insert(left.end(), left_.begin(), left_.begin() + frames);
    right.insert(right.end(), right_.begin(), right_.begin() + frames);
}

void HostedPlugin::ReadNotify() {
    const auto* notify = reinterpret_cast<const LV2_Atom_Sequence*>(notifyBuffer_.data());
    // Run left the type as Chunk, so a plugin that wrote no sequence is recognised here and the
    // buffer is not parsed.
    if (notify->atom.type != host_.Map(LV2_ATOM__Sequence)) return;
    const LV2_URID set = host_.Map(LV2_PATCH__Set);
    const LV2_URID model = host_.Map(kModelUri);
    LV2_ATOM_SEQUENCE_FOREACH(notify, ev) {
        if (ev->body.type != host_.Map(LV2_ATOM__Object)) continue;
        const auto* object = reinterpret_cast<const LV2_Atom_Object*>(&ev->body);
        if (object->body.otype != set) continue;
        const LV2_Atom* property = nullptr;
        const LV2_Atom* value = nullptr;
        // The final 0 ends the argument list. Keys absent from the object leave their pointers
        // null, which the next check relies on.
        lv2_atom_object_get(object, host_.Map(LV2_PATCH__property), &property,
                            host_.Map(LV2_PATCH__value), &value, 0);
        if (property == nullptr || value == nullptr ||
            reinterpret_cast<const LV2_Atom_URID*>(property)->body != model ||
            value->type != host_.Map(LV2_ATOM__Path)) {
            continue;
        }
        reported_.emplace_back(static_cast<const char*>(LV2_ATOM_BODY_CONST(value)));
    }
}

// Returns true only if the worker was idle both before and after an empty block, because
// delivering an answer can make the plugin schedule more work. The deadline is tested between
// passes, so a timeout of 0 returns false without running a block.
bool HostedPlugin::Settle(double timeoutSeconds) {
    const auto end =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    std::vector<float> left, right;
    while (std::chrono::steady_clock::now() < end) {
        bool idle = false;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            // busy_ covers the request that has left its queue but whose work() has not returned;
            // without it the worker would look idle in that gap.
            idle = requests_.empty() && responses_.empty() && busy_ == 0;
        }
        Run(0, left, right); // delivers answers; may schedule frees
        if (idle) {
            const std::lock_guard<std::mutex> lock(mutex_);
            if (requests_.empty() && responses_.empty() && busy_ == 0) return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// Called by the plugin while it counts as being on the audio thread. The hook is switched off
// around the host's work and on again before returning, so that work is not charged to the plugin.
LV2_Worker_Status HostedPlugin::Schedule(LV2_Worker_Schedule_Handle handle, std::uint32_t size,
                                         const void* data) {
    auto* self = static_cast<HostedPlugin*>(handle);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    if (self->mode_ == Worker::kImmediate) {
        self->Audio(false);
        const LV2_Worker_Status status = self->worker_->work(
            lilv_instance_get_handle(self->instance_), &HostedPlugin::Respond, self, size, data);
        self->Audio(true);
        return status;
    }
    self->Audio(false); // a real host has a ring buffer here; this one allocates
    {
        const std::lock_guard<std::mutex> lock(self->mutex_);
        // The bytes are copied because the plugin's data need not outlive this call.
        self->requests_.emplace_back(bytes, bytes + size);
    }
    self->wake_.notify_one();
    self->Audio(true);
    return LV2_WORKER_SUCCESS;
}

LV2_Worker_Status HostedPlugin::Respond(LV2_Worker_Respond_Handle handle, std::uint32_t size,
                                        const void* data) {
    auto* self = static_cast<HostedPlugin*>(handle);
    if (self->mode_ == Worker::kImmediate) {
        // A free-wheeling host answers at once, inside the plugin's run().
        return self->worker_->work_response(lilv_instance_get_handle(self->instance_), size, data);
    }
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    // Runs on the worker thread inside work(), which WorkerLoop calls with the mutex released;
    // otherwise this lock would deadlock.
    const std::lock_guard<std::mutex> lock(self->mutex_);
    self->responses_.emplace_back(bytes, bytes + size);
    return LV2_WORKER_SUCCESS;
}

void HostedPlugin::WorkerLoop() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stop_ || !requests_.empty(); });
        // A stop request alone does not end the loop: pending requests are worked off first, so
        // their answers can still reach the plugin.
        if (requests_.empty()) return; // stopping with nothing left to do
        std::vector<std::uint8_t> request = std::move(requests_.front());
        requests_.pop_front();
        // Raised under the same lock as the pop, so Settle cannot see the request in neither
        // place.
        ++busy_;
        lock.unlock();
        worker_->work(lilv_instance_get_handle(instance_), &HostedPlugin::Respond, this,
                      static_cast<std::uint32_t>(request.size()), request.data());
        lock.lock();
        --busy_;
    }
}

void HostedPlugin::DeliverResponses() {
    for (;;) {
        std::vector<std::uint8_t> response;
        {
            // The lock ends before work_response is called, since the plugin may schedule again
            // from there and Schedule takes the same mutex.
            const std::lock_guard<std::mutex> lock(mutex_);
            if (responses_.empty()) break;
            response = std::move(responses_.front());
            responses_.pop_front();
        }
        Audio(true);
        worker_->work_response(lilv_instance_get_handle(instance_),
                               static_cast<std::uint32_t>(response.size()), response.data());
        Audio(false);
    }
    // end_run is optional in the worker interface. It is called once per pass, even when no answer
    // was waiting.
    if (worker_->end_run != nullptr) worker_->end_run(lilv_instance_get_handle(instance_));
}

// lilv calls this for port values while saving. The result points straight into controls_, so
// nothing is allocated; unknown ports and those that are not control inputs give null with size
// and type 0.
const void* HostedPlugin::GetPortValue(const char* symbol, void* user, std::uint32_t* size,
                                       std::uint32_t* type) {
    auto* self = static_cast<HostedPlugin*>(user);
    LilvNode* node = lilv_new_string(self->host_.world(), symbol);
    const LilvPort* port = lilv_plugin_get_port_by_symbol(self->plugin_, node);
    lilv_node_free(node);
    LilvNode* control = lilv_new_uri(self->host_.world(), LV2_CORE__ControlPort);
    LilvNode* input = lilv_new_uri(self->host_.world(), LV2_CORE__InputPort);
    const bool isControl = port != nullptr && lilv_port_is_a(self->plugin_, port, control) &&
                           lilv_port_is_a(self->plugin_, port, input);
    lilv_node_free(control);
    lilv_node_free(input);
    if (!isControl) {
        *size = 0;
        *type = 0;
        return nullptr;
    }
    *size = sizeof(float);
    *type = self->host_.Map(LV2_ATOM__Float);
    return &self->controls_[lilv_port_get_index(self->plugin_, port)];
}

void HostedPlugin::SetPortValue(const char* symbol, void* user, const void* value,
                                std::uint32_t size, std::uint32_t type) {
    auto* self = static_cast<HostedPlugin*>(user);
    if (type != self->host_.Map(LV2_ATOM__Float) || size != sizeof(float)) return;
    float v = 0;
    // Copied bytewise, as the untyped pointer carries no promise of float alignment.
    std::memcpy(&v, value, sizeof v);
    self->SetControl(symbol, v);
}

LilvState* HostedPlugin::SaveState(const std::string& dir) {
    // One folder serves as copy, link and save directory, while the scratch directory is left
    // null.
    LilvState* state =
        lilv_state_new_from_instance(plugin_, instance_, host_.map(), nullptr, dir.c_str(),
                                     dir.c_str(), dir.c_str(), &HostedPlugin::GetPortValue, this,
                                     LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, features_.data());
    if (state == nullptr) return nullptr;
    if (lilv_state_save(host_.world(), host_.map(), host_.unmap(), state, nullptr, dir.c_str(),
                        "state.ttl") != 0) {
        lilv_state_free(state);
        return nullptr;
    }
    return state;
}

void HostedPlugin::RestoreState(const LilvState* state) {
    // Port values go through SetPortValue into controls_ and reach the plugin with the next Run;
    // the features let its restore code use the host's services.
    lilv_state_restore(state, instance_, &HostedPlugin::SetPortValue, this, 0, features_.data());
}

bool HostedPlugin::ApplyPreset(const std::string& label) {
    LilvWorld* world = host_.world();
    LilvNode* presetClass = lilv_new_uri(world, LV2_PRESETS__Preset);
    LilvNode* labelUri = lilv_new_uri(world, LILV_NS_RDFS "label");
    LilvNodes* presets = lilv_plugin_get_related(plugin_, presetClass);
    bool applied = false;
    LILV_FOREACH(nodes, i, presets) {
        const LilvNode* preset = lilv_nodes_get(presets, i);
        // The label may sit in the preset's own file, so that data has to be loaded before the
        // search below can find it.
        lilv_world_load_resource(world, preset);
        LilvNodes* labels = lilv_world_find_nodes(world, preset, labelUri, nullptr);
        const bool match = labels != nullptr && lilv_nodes_size(labels) > 0 &&
                           label == lilv_node_as_string(lilv_nodes_get_first(labels));
        lilv_nodes_free(labels);
        if (!match) continue;
        LilvState* state = lilv_state_new_from_world(world, host_.map(), preset);
        // A preset that matches but yields no state ends the search, and the result stays false.
        if (state == nullptr) break;
        RestoreState(state);
        lilv_state_free(state);
        applied = true;
        break;
    }
    // preset points into this collection, so it is freed only after the loop; each way out of the
    // loop leads here.
    lilv_nodes_free(presets);
    lilv_node_free(labelUri);
    lilv_node_free(presetClass);
    return applied;
}

} // namespace kymata::testing
