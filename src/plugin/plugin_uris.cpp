// SPDX-License-Identifier: GPL-3.0-or-later
#include "plugin/plugin_uris.h"

#include <lv2/atom/atom.h>
#include <lv2/midi/midi.h>
#include <lv2/patch/patch.h>

namespace kymata::plugin {

// Asks the host for the number of each URI and stores it in the field of that meaning, so that
// types and keys can be compared as integers. Until this has run the fields hold 0, which LV2
// never gives to a mapped URI.
void PluginUris::Map(const LV2_URID_Map& map) {
    auto m = [&map](const char* uri) { return map.map(map.handle, uri); };
    atomChunk = m(LV2_ATOM__Chunk);
    atomPath = m(LV2_ATOM__Path);
    atomUrid = m(LV2_ATOM__URID);
    atomObject = m(LV2_ATOM__Object);
    atomBlank = m(LV2_ATOM__Blank);
    atomSequence = m(LV2_ATOM__Sequence);
    midiEvent = m(LV2_MIDI__MidiEvent);
    patchGet = m(LV2_PATCH__Get);
    patchSet = m(LV2_PATCH__Set);
    patchProperty = m(LV2_PATCH__property);
    patchValue = m(LV2_PATCH__value);
    model = m(kModelUri);
    modelContents = m(kModelContentsUri);
    inputContents = m(kInputContentsUri);
}

} // namespace kymata::plugin
