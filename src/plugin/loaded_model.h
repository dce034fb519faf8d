// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "core/instrument/instrument_model.h"

#include <memory>
#include <string>

namespace kymata::plugin {

// A model ready to play and the file it came from. Made and deleted on the
// worker thread; between the two, the audio thread only passes it around.
struct LoadedModel {
    std::unique_ptr<InstrumentModel> model;
    std::string path;
};

} // namespace kymata::plugin
