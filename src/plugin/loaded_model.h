// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "core/instrument/instrument_model.h"
#include "plugin/file_stamp.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kymata::plugin {

// A model ready to play, the file it came from and the bytes it was made of
// (saved with a project, so that it plays where the file is gone). Made and
// deleted on the worker thread; between the two, the audio thread only passes
// it around.
struct LoadedModel {
    std::unique_ptr<InstrumentModel> model;
    std::string path;                     // as the host or the user named it
    std::vector<std::uint8_t> bytes;      // the model file's contents
    FileStamp stamp;                      // of path when it was read
    std::string inputPath;                // the input file played ("" for none)
    std::vector<std::uint8_t> inputBytes; // its contents
    FileStamp inputStamp;                 // of inputPath when it was read
    bool chosen = true;                   // false for the plucked string a new track plays
};

} // namespace kymata::plugin
