// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/model/settings_block.h"

#include <algorithm>

namespace kymata {

// Converts stored fields to handier forms and back: the fixed path field to a string, the six
// markers to an array. A path field without a NUL is read to its full 92 bytes.
std::string RenderOptions::inputFileString() const {
    auto end = std::find(inputFile.begin(), inputFile.end(), '\0');
    return std::string(inputFile.begin(), end);
}

bool RenderOptions::setInputFile(std::string_view path) {
    if (path.size() >= inputFile.size()) return false;
    // Clearing first supplies the terminator and leaves no tail of a longer old path in the stored
    // bytes.
    inputFile.fill('\0');
    std::copy(path.begin(), path.end(), inputFile.begin());
    return true;
}

std::array<std::int32_t, 6> SettingsBlock::markerIndices() const {
    return {inputLeft, inputRight, outputLeft, outputRight, faderLeft, faderRight};
}

void SettingsBlock::setMarkerIndices(const std::array<std::int32_t, 6>& i) {
    inputLeft = i[0];
    inputRight = i[1];
    outputLeft = i[2];
    outputRight = i[3];
    faderLeft = i[4];
    faderRight = i[5];
}

} // namespace kymata
