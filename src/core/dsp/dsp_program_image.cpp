// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/dsp/dsp_program_image.h"

#include "core/dsp/dsp_download.h"
#include "core/dsp/port_io.h"

namespace kymata {
namespace {

// Builds the image that names the host commands served and checks loaded words against the same
// rules. Both directions share kServed and Checksum, so a change to the table alters both the
// image written and what the check demands. An entry packs the command number from bit 16 up and
// its word count in the low 16 bits.
struct Served {
    int command;
    std::uint32_t words;
};
constexpr Served kServed[] = {
    {CmdConverter, 3}, {CmdModel, 0},  {CmdCurveTable, kCurveTableSize},
    {CmdFader1, 1},    {CmdFader2, 1},
};

std::uint32_t Checksum(const std::vector<std::uint32_t>& words, std::size_t count) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < count; ++i)
        sum = (sum + (words[i] & 0xFFFFFF)) & 0xFFFFFF;
    return sum;
}

} // namespace

std::vector<std::uint32_t> KymataProgramImage() {
    std::vector<std::uint32_t> w = {kProgramSignature0, kProgramSignature1, kProgramVersion,
                                    static_cast<std::uint32_t>(std::size(kServed))};
    for (const Served& s : kServed)
        w.push_back(static_cast<std::uint32_t>(s.command) << 16 | s.words);
    w.push_back(Checksum(w, w.size()));
    return w;
}

bool VerifyProgramImage(const std::vector<std::uint32_t>& words) {
    if (words.size() < 4) return false;
    if (words[0] != kProgramSignature0 || words[1] != kProgramSignature1) return false;
    // Only the major version counts: 0x020001 passes, 0x030000 fails.
    if ((words[2] >> 16) != (kProgramVersion >> 16)) return false;
    std::size_t n = words[3];
    // Four header words, n entries and the checksum: 10 words when n is 5. Words beyond them are
    // ignored.
    if (words.size() < 5 + n) return false;
    if (words[4 + n] != Checksum(words, 4 + n)) return false;
    for (const Served& s : kServed) {
        bool found = false;
        for (std::size_t i = 0; i < n; ++i) {
            std::uint32_t entry = words[4 + i];
            if (static_cast<int>(entry >> 16) == s.command && (entry & 0xFFFF) == s.words)
                found = true;
        }
        if (!found) return false;
    }
    return true;
}

} // namespace kymata
