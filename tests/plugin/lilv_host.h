// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A small LV2 host on lilv for the plugin's tests: finds bundles through
// LV2_PATH the way every lilv host does, and offers the host features a
// plugin asks for (URID map and unmap, a log that keeps what was said).
#include <lilv/lilv.h>
#include <lv2/log/log.h>
#include <lv2/urid/urid.h>

#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace kymata::testing {

class LilvHost {
public:
    // Sets LV2_PATH to lv2Path (a list of folders, ':' between them) and loads
    // every bundle found there.
    explicit LilvHost(const std::string& lv2Path);
    ~LilvHost();
    LilvHost(const LilvHost&) = delete;
    LilvHost& operator=(const LilvHost&) = delete;

    LilvWorld* world() const { return world_; }
    // The plugin with this URI, or nullptr when no bundle declares it.
    const LilvPlugin* Find(const char* uri) const;

    LV2_URID Map(const char* uri);
    const char* Unmap(LV2_URID urid);
    LV2_URID_Map* map() { return &map_; }
    LV2_URID_Unmap* unmap() { return &unmap_; }
    LV2_Log_Log* log() { return &log_; }

    // What plugins wrote to the log so far ("error: ..." and the like);
    // thread-safe, as the worker logs too.
    std::vector<std::string> LogLines() const;
    void ClearLog();

private:
    static LV2_URID MapUri(LV2_URID_Map_Handle handle, const char* uri);
    static const char* UnmapUrid(LV2_URID_Unmap_Handle handle, LV2_URID urid);
    static int LogPrintf(LV2_Log_Handle handle, LV2_URID type, const char* fmt, ...);
    static int LogVprintf(LV2_Log_Handle handle, LV2_URID type, const char* fmt, va_list ap);

    LilvWorld* world_ = nullptr;
    mutable std::mutex mutex_;
    std::unordered_map<std::string, LV2_URID> ids_;
    std::vector<const std::string*> uris_; // urid - 1 -> the key in ids_ (nodes stay put)
    std::vector<std::string> log_lines_;
    LV2_URID_Map map_{};
    LV2_URID_Unmap unmap_{};
    LV2_Log_Log log_{};
};

} // namespace kymata::testing
