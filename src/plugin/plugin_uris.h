// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The URIs the plugin speaks, mapped once when it is created. The plugin's own
// URIs are the ones kymata.ttl declares.
#include <lv2/urid/urid.h>

namespace kymata::plugin {

inline constexpr const char* kPluginUri = "urn:kymata:instrument";
inline constexpr const char* kModelUri = "urn:kymata:instrument#model";
// The saved copies of the model file and of its input file (atom:Chunk).
inline constexpr const char* kModelContentsUri = "urn:kymata:instrument#modelContents";
inline constexpr const char* kInputContentsUri = "urn:kymata:instrument#inputContents";

// The mapped URIDs; filled by Map (not real-time: the host's map may allocate).
struct PluginUris {
    LV2_URID atomChunk = 0;
    LV2_URID atomPath = 0;
    LV2_URID atomUrid = 0;
    LV2_URID atomObject = 0;
    LV2_URID atomBlank = 0;
    LV2_URID atomSequence = 0;
    LV2_URID midiEvent = 0;
    LV2_URID patchGet = 0;
    LV2_URID patchSet = 0;
    LV2_URID patchProperty = 0;
    LV2_URID patchValue = 0;
    LV2_URID model = 0;
    LV2_URID modelContents = 0;
    LV2_URID inputContents = 0;

    void Map(const LV2_URID_Map& map);
};

} // namespace kymata::plugin
