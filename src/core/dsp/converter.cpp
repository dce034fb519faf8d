// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/dsp/converter.h"

#include <cmath>

namespace kymata {

// Turns converter settings into gain and control words and sends them to the DSP. The first rate
// switch equal to 1 wins, in the order tested here, with 6000 Hz when none is set. Its code
// becomes part of the control word, while volume and balance become one gain word per side.
// Balance is centred on 60 both for the gains and for the text shown.
ConverterRate ConverterRateOf(const ConverterSettings& s) {
    if (s.rate44100 == 1) return {44100.0, 7};
    if (s.rate22050 == 1) return {22050.0, 5};
    if (s.rate11025 == 1) return {11025.0, 3};
    if (s.rate5512 == 1) return {5512.5, 1};
    if (s.rate48000 == 1) return {48000.0, 6};
    if (s.rate24000 == 1) return {24000.0, 4};
    if (s.rate12000 == 1) return {12000.0, 2};
    return {6000.0, 0};
}

std::uint8_t ConverterControlByte(const ConverterSettings& s) {
    // The rate code, 0 to 7, fills the low three bits and each switch adds a bit of its own, so
    // nothing carries. The last two add theirs when 0: 48000 Hz with all four switches at 1 gives
    // 6 + 64 + 32 = 102.
    int byte = ConverterRateOf(s).code;
    if (s.gainLeft == 1) byte += 64;
    if (s.gainRight == 1) byte += 32;
    if (s.spareSwitch == 0) byte += 16;
    if (s.digitalInput == 0) byte += 8;
    return static_cast<std::uint8_t>(byte);
}

std::uint32_t ConverterControlWord(const ConverterSettings& s) {
    return static_cast<std::uint32_t>(ConverterControlByte(s)) << 16;
}

std::uint32_t GainWord(double dB) {
    // 0 dB gives 4194303, -20 dB gives 419430.
    double word = std::nearbyint(std::pow(10.0, dB / 20.0) * 4194303.0);
    if (!(word >= 0)) return 0;
    // Reached a little above 12 dB; capping before the cast keeps huge or infinite values out of
    // the conversion.
    if (word > 16777215.0) return 16777215u;
    return static_cast<std::uint32_t>(word);
}

OutputGains OutputGainWords(std::int32_t volume, std::int32_t balance) {
    // In 64 bits: a stored file may hold any int32.
    std::int64_t left = volume;
    std::int64_t right = volume;
    // Balance only lowers the opposite side, 1 dB a step: volume 0 with balance 50 gives left 0,
    // right -10.
    if (balance < 60) right -= 60 - static_cast<std::int64_t>(balance);
    if (balance > 60) left -= static_cast<std::int64_t>(balance) - 60;
    return {GainWord(static_cast<double>(left)), GainWord(static_cast<double>(right))};
}

void SendConverterSettings(DspHost& host, std::int32_t volume, std::int32_t balance,
                           std::uint32_t controlWord, const NotReadyHandler& notReady) {
    if (!host.present()) return;
    OutputGains gains = OutputGainWords(volume, balance);
    host.sendHostCommand(CmdConverter);
    host.writeWord(gains.left);
    host.writeWord(gains.right);
    if (host.sendWord(controlWord, DspHost::kWordPollLimit) && notReady) notReady();
}

void ApplyConverterSettings(DspHost& host, const ConverterSettings& s,
                            const NotReadyHandler& notReady) {
    SendConverterSettings(host, s.volume, s.balance, ConverterControlWord(s), notReady);
}

std::string VolumeText(std::int32_t volume) {
    return (volume > 0 ? "+" : "") + std::to_string(volume) + "dB";
}

std::string BalanceText(std::int32_t balance) {
    if (balance == 60) return "-0-";
    // Widened so that extreme stored values cannot overflow; 72 reads "12R", 50 reads "L10".
    if (balance > 60) return std::to_string(static_cast<std::int64_t>(balance) - 60) + "R";
    return "L" + std::to_string(60 - static_cast<std::int64_t>(balance));
}

} // namespace kymata
