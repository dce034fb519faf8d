// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The AD/DA converter's settings as the DSP program receives them with host
// command 26: the output gains from volume and balance and the control word
// carrying rate code, input gains and input selection.
#include "core/dsp/dsp_host.h"
#include "core/model/settings_block.h"

#include <cstdint>
#include <functional>
#include <string>

namespace kymata {

// A flag counts as set only when it equals 1.
struct ConverterRate {
    double hertz;
    int code; // bits 0-2 of the control byte
};

// The first set rate flag in the order 44100, 22050, 11025, 5512.5, 48000,
// 24000, 12000, 6000; 6000 Hz (code 0) when none is set.
ConverterRate ConverterRateOf(const ConverterSettings& settings);

// Rate code + 64 (gainLeft) + 32 (gainRight) + 16 (spareSwitch 0) + 8
// (digitalInput 0).
std::uint8_t ConverterControlByte(const ConverterSettings& settings);
// The control byte in bits 16-23.
std::uint32_t ConverterControlWord(const ConverterSettings& settings);

struct OutputGains {
    std::uint32_t left;
    std::uint32_t right;
};
// Both start at volume dB; the balance lowers the far side by its distance
// from 60. Each becomes 10^(dB/20) x 4194303, rounded.
OutputGains OutputGainWords(std::int32_t volume, std::int32_t balance);
// dB as a gain word (0 dB is 4194303); the word saturates at 0xFFFFFF.
std::uint32_t GainWord(double dB);

// Called when the board did not take the control word in time; the desktop
// shows "DSP not ready".
using NotReadyHandler = std::function<void()>;

// Does nothing while the DSP-present flag is clear; else command 26, the two
// gain words without waiting and the control word with the handshake.
void SendConverterSettings(DspHost& host, std::int32_t volume, std::int32_t balance,
                           std::uint32_t controlWord, const NotReadyHandler& notReady);
// SendConverterSettings with the settings' volume, balance and control word.
void ApplyConverterSettings(DspHost& host, const ConverterSettings& settings,
                            const NotReadyHandler& notReady);

// "+6dB", "0dB", "-24dB".
std::string VolumeText(std::int32_t volume);
// "-0-" at 60, "12R" above, "L12" below.
std::string BalanceText(std::int32_t balance);

inline constexpr const char* kDspNotReadyText = "DSP not ready";
inline constexpr const char* kDspNotReadyCaption = "Error";

} // namespace kymata
