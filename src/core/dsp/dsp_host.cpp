// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/dsp/dsp_host.h"

#include <chrono>
#include <cmath>
#include <thread>

namespace kymata {

using namespace dspport;

DspHost::DspHost(PortIo& ports)
    : ports_(ports),
      wait_([](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }) {}

void DspHost::findBoard() {
    base_ = kFirstBase;
    // The condition probes the last base too before the loop gives up there, so stopping does not
    // mean a board answered; the probe below decides that.
    while (!probeBoard() && base_ < kLastBase)
        base_ = static_cast<std::uint16_t>(base_ + 0x10);
    present_ = probeBoard();
}

bool DspHost::probeBoard() {
    bool ok = true;
    // Every port is read even after a miss: the board sees the same bus
    // traffic whatever it answers.
    for (std::uint16_t p = kSignatureFirst; p <= kSignatureLast; ++p) {
        std::uint8_t v = read(p);
        // 0xBF passes; 0xFF fails on bit 6 and 0x00 on bit 7.
        if ((v & 0x80) == 0 || (v & 0x40) != 0) ok = false;
    }
    return ok;
}

bool DspHost::resetDsp() {
    if (!probeBoard()) return false;
    write(kReset, 0);
    int reads = 0;
    bool ready = false;
    while (reads < kResetPollCount) {
        // The wait comes before each read, so a DSP that never gets ready holds the caller for
        // about 4 seconds (200 x 20 ms) with the default wait.
        if (wait_) wait_(kResetWaitMs);
        ++reads;
        if (read(kReset) & kResetReady) {
            ready = true;
            break;
        }
    }
    for (int i = 0; i < kResetDrainReads; ++i)
        (void)read(kReset);
    // Readiness seen only on the last poll counts as a time-out.
    if (!ready || reads >= kResetPollCount) return false;
    return read(kAux) == 0 && read(kVector) == 15;
}

void DspHost::sendHostCommand(int number) {
    // Only seven bits are kept, so 128 would go out as command 0.
    write(kCommand, static_cast<std::uint8_t>((number & 0x7F) + kCommandFlag));
}

void DspHost::writeWord(std::uint32_t value) {
    write(kDataHigh, static_cast<std::uint8_t>(value >> 16));
    write(kDataMid, static_cast<std::uint8_t>(value >> 8));
    write(kDataLow, static_cast<std::uint8_t>(value));
}

bool DspHost::sendWord(std::uint32_t value, std::uint32_t limit) {
    // 64 bits let the counter pass even a limit of 0xFFFFFFFF, so the loop still ends.
    std::uint64_t counter = 0;
    for (;;) {
        ++counter;
        if (read(kStatus) & kStatusReady) break;
        if (counter > limit) break;
    }
    bool timedOut = counter > limit;
    writeWord(value);
    return timedOut;
}

void DspHost::sendWordOrBeep(std::uint32_t value) {
    // sendWord stands first so that the word goes out whether or not a beep is set.
    if (sendWord(value, kWordPollLimit) && beep_) beep_();
}

std::uint32_t ToDspFraction(double v) {
    // Not-a-number fails both comparisons below, so it has to leave before the cast to an integer.
    if (std::isnan(v)) return 0;
    if (v > 1.0) v = 1.0;
    if (v < -1.0) v = -1.0;
    // nearbyint rounds halves to even in the default rounding mode.
    if (v >= 0) return static_cast<std::uint32_t>(std::nearbyint(v * 8388607.0));
    // -0.5 gives 16777215 - 4194304 = 0xBFFFFF, the bitwise inverse of the 0x400000 that 0.5
    // gives.
    return 16777215u - static_cast<std::uint32_t>(std::nearbyint(-v * 8388607.0));
}

double FromDspFraction(std::uint32_t word) {
    word &= 0xFFFFFF;
    if (word & 0x800000) return -static_cast<double>(16777215u - word) / 8388607.0;
    return static_cast<double>(word) / 8388607.0;
}

} // namespace kymata
