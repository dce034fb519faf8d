// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The sound output as the player sees it: a wave output device in the manner of the
// classic wave-out services. Backends: Qt Multimedia (gui/audio) and the tests' double.
#include <cstdint>

namespace kymata {

// Format flags a device reports, one bit per rate, channel count and sample size.
enum WaveFormatFlag : std::uint32_t {
    kWaveFormat1M08 = 0x0001, // 11.025 kHz mono 8-bit
    kWaveFormat1S08 = 0x0002, // 11.025 kHz stereo 8-bit
    kWaveFormat1M16 = 0x0004, // 11.025 kHz mono 16-bit
    kWaveFormat1S16 = 0x0008, // 11.025 kHz stereo 16-bit
    kWaveFormat2M08 = 0x0010, // 22.05 kHz mono 8-bit
    kWaveFormat2S08 = 0x0020, // 22.05 kHz stereo 8-bit
    kWaveFormat2M16 = 0x0040, // 22.05 kHz mono 16-bit
    kWaveFormat2S16 = 0x0080, // 22.05 kHz stereo 16-bit
    kWaveFormat4M08 = 0x0100, // 44.1 kHz mono 8-bit
    kWaveFormat4S08 = 0x0200, // 44.1 kHz stereo 8-bit
    kWaveFormat4M16 = 0x0400, // 44.1 kHz mono 16-bit
    kWaveFormat4S16 = 0x0800, // 44.1 kHz stereo 16-bit
};

// The PCM format record a device is opened with, as the WAV header gives it.
struct PcmFormat {
    std::uint16_t formatTag = 1;
    std::uint16_t channels = 0;
    std::uint32_t samplesPerSec = 0;
    std::uint32_t avgBytesPerSec = 0;
    std::uint16_t blockAlign = 0;
    std::uint16_t bitsPerSample = 0;
};

// One buffer handed to the device. The player owns it and its data; from write()
// until done() answers true the device may read data and must not be given the
// buffer again.
struct WaveBuffer {
    const std::uint8_t* data = nullptr;
    std::uint32_t bufferLength = 0;  // bytes to play
    std::uint32_t bytesRecorded = 0; // as set up by the player; not used for output
    std::uint32_t flags = 0;
    std::uint32_t loops = 1;
    std::uint64_t deviceUse = 0; // the device's own bookkeeping between write and done
};

// A wave output. Calls come from one thread, in the player's order: count and
// capabilities, open, volume, then prepare/write/done/unprepare per buffer, reset, close.
class WaveDevice {
public:
    virtual ~WaveDevice() = default;

    // Number of output devices in the system (0: none).
    virtual unsigned deviceCount() = 0;
    // WaveFormatFlag bits of device id (0 .. deviceCount() - 1).
    virtual std::uint32_t formatFlags(unsigned id) = 0;
    // Opens the system's default output with format; false when it cannot be had.
    virtual bool open(const PcmFormat& format) = 0;
    // 0xFFFF is full volume; applies to this output only, not to the system mixer.
    virtual void setVolume(std::uint16_t left, std::uint16_t right) = 0;
    // Readies buffer for write(); undone by unprepare() once done() said true.
    virtual void prepare(WaveBuffer& buffer) = 0;
    // Queues buffer.bufferLength bytes of buffer.data after everything written before.
    virtual void write(WaveBuffer& buffer) = 0;
    // True once the output has finished with the buffer (played it, or failed for good).
    // Polled by the player; a backend may do its own upkeep here.
    virtual bool done(const WaveBuffer& buffer) = 0;
    // Releases what prepare() set up; the player may then refill the buffer.
    virtual void unprepare(WaveBuffer& buffer) = 0;
    // Stops output and drops whatever is still queued.
    virtual void reset() = 0;
    // Closes what open() opened; the device may be opened again afterwards.
    virtual void close() = 0;
    // True once the output has gone for good while open (the sound server went
    // away, or took nothing for so long that it never will): done() then answers
    // true for every buffer, and nothing more is played.
    virtual bool lost() { return false; }
};

} // namespace kymata
