// SPDX-License-Identifier: GPL-3.0-or-later
// The plugin's C face: the descriptor and the extension interfaces a host asks
// for. Everything forwards to KymataPlugin; nothing else is exported.
#include "plugin/kymata_plugin.h"
#include "plugin/plugin_uris.h"

#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/worker/worker.h>

#include <cstring>

namespace kymata::plugin {
namespace {

// Turns the host's C calls into calls on one KymataPlugin, whose address is the opaque handle that
// the callbacks receive. A host fetches the descriptor by index, instantiates through it, asks
// ExtensionData for the worker and state tables, and ends with Cleanup, after which the handle is
// dead. Creation, Work, Save and Restore turn an exception into null or an error status.
KymataPlugin* Self(LV2_Handle instance) {
    return static_cast<KymataPlugin*>(instance);
}

// No exception may cross into the host: running out of memory is a refusal.
LV2_Handle Instantiate(const LV2_Descriptor* /*descriptor*/, double rate, const char* bundlePath,
                       const LV2_Feature* const* features) {
    try {
        // Ownership passes to the host as a bare pointer, and the delete in Cleanup is its
        // matching end. A null from Create goes through unchanged and tells the host that
        // instantiation failed.
        return KymataPlugin::Create(rate, bundlePath, features).release();
    } catch (...) {
        return nullptr;
    }
}

void ConnectPort(LV2_Handle instance, uint32_t port, void* data) {
    Self(instance)->ConnectPort(port, data);
}

void Run(LV2_Handle instance, uint32_t frames) {
    Self(instance)->Run(frames);
}

void Cleanup(LV2_Handle instance) {
    delete Self(instance);
}

LV2_Worker_Status Work(LV2_Handle instance, LV2_Worker_Respond_Function respond,
                       LV2_Worker_Respond_Handle handle, uint32_t size, const void* data) {
    try {
        return Self(instance)->Work(respond, handle, size, data);
    } catch (...) {
        return LV2_WORKER_ERR_UNKNOWN;
    }
}

LV2_Worker_Status WorkResponse(LV2_Handle instance, uint32_t size, const void* data) {
    return Self(instance)->WorkResponse(size, data);
}

LV2_State_Status Save(LV2_Handle instance, LV2_State_Store_Function store, LV2_State_Handle handle,
                      uint32_t flags, const LV2_Feature* const* features) {
    try {
        return Self(instance)->Save(store, handle, flags, features);
    } catch (...) {
        return LV2_STATE_ERR_UNKNOWN;
    }
}

LV2_State_Status Restore(LV2_Handle instance, LV2_State_Retrieve_Function retrieve,
                         LV2_State_Handle handle, uint32_t flags,
                         const LV2_Feature* const* features) {
    try {
        return Self(instance)->Restore(retrieve, handle, flags, features);
    } catch (...) {
        return LV2_STATE_ERR_UNKNOWN;
    }
}

const void* ExtensionData(const char* uri) {
    // Static because the host goes on using the returned table after this call. The null entry is
    // the optional end_run.
    static const LV2_Worker_Interface worker = {Work, WorkResponse, nullptr};
    static const LV2_State_Interface state = {Save, Restore};
    if (std::strcmp(uri, LV2_WORKER__interface) == 0) return &worker;
    if (std::strcmp(uri, LV2_STATE__interface) == 0) return &state;
    return nullptr;
}

// The two nulls are activate and deactivate, which LV2 lets a plugin leave out.
const LV2_Descriptor kDescriptor = {
    kPluginUri, Instantiate, ConnectPort, nullptr, Run, nullptr, Cleanup, ExtensionData,
};

} // namespace
} // namespace kymata::plugin

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index) {
    // Hosts count up from 0 until they get null, so index 1 ends the list.
    return index == 0 ? &kymata::plugin::kDescriptor : nullptr;
}
