// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program the emulated board runs. The board cannot execute real DSP code,
// so KYMATA.LOD carries a small image that identifies our program: the board
// checks it when it is started and serves the host commands only when it
// matches. The layout of the image:
//
//   word 0   0x4B594D   "KYM"
//   word 1   0x415441   "ATA"
//   word 2   0x020000   version 2.0 (major in bits 16-23)
//   word 3   n          number of host commands served (5)
//   word 4.. n words    command number in bits 16-23, words that follow it in
//                       bits 0-15 (0 for the model stream, whose length it
//                       carries itself)
//   last     checksum   sum of all words before it, modulo 2^24
#include <cstdint>
#include <vector>

namespace kymata {

inline constexpr std::uint32_t kProgramSignature0 = 0x4B594D;
inline constexpr std::uint32_t kProgramSignature1 = 0x415441;
inline constexpr std::uint32_t kProgramVersion = 0x020000;

// The image shipped in KYMATA.LOD.
std::vector<std::uint32_t> KymataProgramImage();

// True when words begin with a complete image of major version 2 whose
// checksum matches and which serves commands 26 to 30 with their word counts.
bool VerifyProgramImage(const std::vector<std::uint32_t>& words);

} // namespace kymata
