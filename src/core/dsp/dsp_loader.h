// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Loading a DSP program file (.LOD) into the board: reset, the program words of
// every program-space record in file order, then the start write.
#include "core/dsp/dsp_host.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kymata {

// Reads the file at path, resets the board through host, writes the words of
// the program space without waiting and starts the program. Once the file is
// open the start write happens whatever failed. True when the file (a plain
// file) opened, the reset succeeded, every record field was valid and the
// program words fit the board's memory (dspport::kProgramMemoryWords; the record
// that would pass it is refused, and nothing after it is read). Shows no message.
bool LoadDspProgram(DspHost& host, const std::string& path);

// The same on text already in memory (lines end in LF, CR LF or CR).
bool LoadDspProgramText(DspHost& host, std::string_view text);

// Resets the board, writes words without waiting and starts them: the same
// load as a file whose program space holds exactly these words.
bool LoadDspWords(DspHost& host, const std::vector<std::uint32_t>& words);

// A hexadecimal field of a record line: columns first..first+width-1 (1-based),
// shorter if the line ends earlier. Empty, or holding anything but 0-9 A-F a-f,
// is invalid.
std::optional<std::uint32_t> HexField(std::string_view line, int firstColumn, int width);

} // namespace kymata
