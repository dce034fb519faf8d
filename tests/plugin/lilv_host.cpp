// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/plugin/lilv_host.h"

#include <lv2/log/log.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace kymata::testing {

// Loads the LV2 bundles on a given path into a lilv world and supplies the map, unmap and log
// callbacks handed to plugins. LV2_PATH is set first because lilv consults it when loading. The
// callback structs carry this object as their handle, and static functions cast it back, so it
// must outlive the plugins using them. One mutex guards the URID tables and the stored log lines.
LilvHost::LilvHost(const std::string& lv2Path) {
    setenv("LV2_PATH", lv2Path.c_str(), 1);
    map_ = {this, &LilvHost::MapUri};
    unmap_ = {this, &LilvHost::UnmapUrid};
    log_ = {this, &LilvHost::LogPrintf, &LilvHost::LogVprintf};
    world_ = lilv_world_new();
    lilv_world_load_all(world_);
}

LilvHost::~LilvHost() {
    lilv_world_free(world_);
}

const LilvPlugin* LilvHost::Find(const char* uri) const {
    LilvNode* node = lilv_new_uri(world_, uri);
    const LilvPlugin* plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world_), node);
    lilv_node_free(node);
    return plugin;
}

LV2_URID LilvHost::Map(const char* uri) {
    const std::lock_guard<std::mutex> lock(mutex_);
    // Ids start at 1, as 0 is no valid URID: the first URI gets 1, the second 2, and a repeated
    // one keeps its id.
    auto [it, added] = ids_.try_emplace(uri, static_cast<LV2_URID>(uris_.size() + 1));
    if (added) uris_.push_back(&it->first);
    return it->second;
}

const char* LilvHost::Unmap(LV2_URID urid) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (urid == 0 || urid > uris_.size()) return nullptr;
    return uris_[urid - 1]->c_str();
}

std::vector<std::string> LilvHost::LogLines() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return log_lines_;
}

void LilvHost::ClearLog() {
    const std::lock_guard<std::mutex> lock(mutex_);
    log_lines_.clear();
}

LV2_URID LilvHost::MapUri(LV2_URID_Map_Handle handle, const char* uri) {
    return static_cast<LilvHost*>(handle)->Map(uri);
}

const char* LilvHost::UnmapUrid(LV2_URID_Unmap_Handle handle, LV2_URID urid) {
    return static_cast<LilvHost*>(handle)->Unmap(urid);
}

int LilvHost::LogPrintf(LV2_Log_Handle handle, LV2_URID type, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    const int n = LogVprintf(handle, type, fmt, ap);
    va_end(ap);
    return n;
}

int LilvHost::LogVprintf(LV2_Log_Handle handle, LV2_URID type, const char* fmt, va_list ap) {
    auto* self = static_cast<LilvHost*>(handle);
    char text[8192];
    // Longer messages are cut to 8191 characters, though n still gives the full length.
    const int n = std::vsnprintf(text, sizeof text, fmt, ap);
    // Unmap locks the same non-recursive mutex, so it must run before the lock below is taken.
    const char* kind = self->Unmap(type);
    std::string line = std::string(kind != nullptr ? kind : "?") + ": " + text;
    std::cerr << "[plugin log] " << line;
    const std::lock_guard<std::mutex> lock(self->mutex_);
    self->log_lines_.push_back(std::move(line));
    return n;
}

} // namespace kymata::testing
