// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reading a model and its input file for the plugin, off the audio thread:
// from the disk when the files are there, else from the copies a project
// saved, with what went wrong said in the user's own paths (not the links a
// host keeps in its state folder).
#include "plugin/loaded_model.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kymata {
struct InstrumentOptions;
}

namespace kymata::plugin {

// Past this a model file or an input file is refused, before it is read.
inline constexpr std::uintmax_t kMaxPluginFileBytes = 64u * 1024u * 1024u;

// The end of path's chain of symbolic links, also when that end is gone: the
// file a user chose, where a host has put a link to it.
std::string UserPath(const std::string& path);

// Reads a whole plain file of at most maxBytes; false with why ("there is no
// file there", "it is a folder, not a file", "it is a FIFO, not a file", "it is
// a device, not a file", "it is too large (...)", ...).
bool ReadPlainFile(const std::string& path, std::uintmax_t maxBytes,
                   std::vector<std::uint8_t>& bytes, std::string& why);

// Copies a project saved, used when the files themselves cannot be read.
struct StoredCopies {
    const std::vector<std::uint8_t>* model = nullptr;
    const std::vector<std::uint8_t>* input = nullptr;
};

struct LoadOutcome {
    std::unique_ptr<LoadedModel> loaded; // null when nothing can play
    std::string error;                   // a whole log line when loaded is null
    std::vector<std::string> notes;      // log lines about copies that play
};

// The model at path made playable at sampleRate. Its input file is looked for
// beside the model's real file.
LoadOutcome LoadPluginModel(const std::string& path, const StoredCopies& copies, double sampleRate,
                            const InstrumentOptions& options);

} // namespace kymata::plugin
