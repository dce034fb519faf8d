// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/audio/wave_player.h"

#include <chrono>
#include <fstream>
#include <memory>
#include <new>
#include <thread>

namespace kymata {

namespace {

bool g_soundPlaying = false;
// Asked for by StopPlaying; the output has been reset for it once it is set.
bool g_stopRequested = false;
bool g_resetForStop = false;

// Rates, channel counts and sample sizes a file may have, and the device flag each
// needs. At 22.05 and 44.1 kHz any sample size passes on the 16-bit flag.
struct DeviceRow {
    std::uint32_t rate;
    std::uint16_t channels;
    std::uint16_t bits; // 0: not compared
    std::uint32_t flag;
};

constexpr DeviceRow kDeviceRows[] = {
    {11025, 1, 8, kWaveFormat1M08},  {11025, 2, 8, kWaveFormat1S08},
    {11025, 1, 16, kWaveFormat1M16}, {11025, 2, 16, kWaveFormat1S16},
    {22050, 1, 0, kWaveFormat2M16},  {22050, 2, 0, kWaveFormat2S16},
    {44100, 1, 0, kWaveFormat4M16},  {44100, 2, 0, kWaveFormat4S16},
};

PlayResult CheckDevice(const WaveHeader& header, WaveDevice& device) {
    const unsigned count = device.deviceCount();
    if (count == 0) return kPlayNotSupported;
    const std::uint32_t flags = device.formatFlags(count - 1);
    for (const DeviceRow& row : kDeviceRows) {
        if (header.samplesPerSec() == row.rate && header.channels() == row.channels &&
            (row.bits == 0 || header.bitsPerSample() == row.bits))
            return (flags & row.flag) != 0 ? kPlayOk : kPlayNotSupported;
    }
    return kPlayNotSupported;
}

struct PlayBuffer {
    std::unique_ptr<std::uint8_t[]> bytes;
    WaveBuffer header;
    bool inUse = false;
};

// Clears the flag however the playback ends.
struct PlayingFlag {
    PlayingFlag() { g_soundPlaying = true; }
    ~PlayingFlag() { g_soundPlaying = false; }
    PlayingFlag(const PlayingFlag&) = delete;
    PlayingFlag& operator=(const PlayingFlag&) = delete;
};

void WaitUntilDone(WaveDevice& device, const WaveBuffer& buffer, const PlayWaitHook& wait) {
    while (!device.done(buffer)) {
        // A stop drops what is queued, so that the buffers come back at once.
        if (g_stopRequested && !g_resetForStop) {
            g_resetForStop = true;
            device.reset();
            continue;
        }
        if (wait)
            wait();
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void Release(WaveDevice& device, PlayBuffer& buffer, const PlayWaitHook& wait) {
    if (!buffer.inUse) return;
    WaitUntilDone(device, buffer.header, wait);
    device.unprepare(buffer.header);
    buffer.inUse = false;
}

// Refills a free buffer with the next chunk and hands it to the device.
void Fill(WaveDevice& device, PlayBuffer& buffer, std::istream& file, std::int64_t& remaining,
          const PlayWaitHook& wait) {
    Release(device, buffer, wait);
    if (device.lost() || g_stopRequested) return; // nothing more would be played
    const std::int64_t chunk = remaining > kWaveBufferBytes ? kWaveBufferBytes : remaining;
    remaining -= chunk;
    if (chunk <= 0) return;
    file.read(reinterpret_cast<char*>(buffer.bytes.get()), static_cast<std::streamsize>(chunk));
    const std::streamsize got = file.gcount();
    // Past the end of a file shorter than its data chunk claims, nothing is sent.
    if (got <= 0) return;
    buffer.header.bufferLength = static_cast<std::uint32_t>(got);
    device.prepare(buffer.header);
    device.write(buffer.header);
    buffer.inUse = true;
}

} // namespace

const char* PlayResultMessage(PlayResult code) {
    switch (code) {
    case kPlayNoMemory:
        return "Not enough memory available !";
    case kPlayDeviceInUse:
        return "Output device is in use !";
    case kPlayFileNotFound:
        return "File not found!";
    case kPlayNotSupported:
        return "Output device didn\u00B4t feature this sound !";
    case kPlayNotPcm:
        return "File isn\u00B4t a PCM coded WAV-File !";
    case kPlayBusy:
        return "Sound is playing, try again later !";
    default:
        return "";
    }
}

bool SoundPlaying() {
    return g_soundPlaying;
}

void StopPlaying() {
    if (g_soundPlaying) g_stopRequested = true;
}

PlayResult PlayWaveFile(const std::string& path, WaveDevice& device, const PlayWaitHook& wait) {
    if (g_soundPlaying) return kPlayBusy;
    PlayingFlag playing;
    g_stopRequested = false;
    g_resetForStop = false;

    PlayBuffer buffers[2];
    for (PlayBuffer& b : buffers) {
        b.bytes.reset(new (std::nothrow) std::uint8_t[kWaveBufferBytes]);
        if (!b.bytes) return kPlayNoMemory;
        b.header.data = b.bytes.get();
        b.header.bufferLength = kWaveBufferBytes;
        b.header.bytesRecorded = kWaveBufferBytes;
        b.header.flags = 0;
        b.header.loops = 1;
    }

    std::ifstream file;
    if (!OpenWaveFile(path, file)) return kPlayFileNotFound;
    WaveHeader header;
    std::uint32_t dataBytes = 0;
    if (const PlayResult code = ReadStreamWaveHeader(file, header, dataBytes); code != kPlayOk)
        return code;

    if (const PlayResult code = CheckDevice(header, device); code != kPlayOk) return code;

    PcmFormat format;
    format.formatTag = 1;
    format.channels = header.channels();
    format.samplesPerSec = header.samplesPerSec();
    format.avgBytesPerSec = header.avgBytesPerSec();
    format.blockAlign = header.blockAlign();
    format.bitsPerSample = header.bitsPerSample();
    if (!device.open(format)) return kPlayDeviceInUse;
    device.setVolume(0xFFFF, 0xFFFF);

    // The byte count is unsigned in the file; counting it down in 64 bits lets data
    // chunks of 2 GiB and more play instead of being taken for empty.
    std::int64_t remaining = dataBytes;
    while (remaining > 0 && !device.lost() && !g_stopRequested) {
        Fill(device, buffers[0], file, remaining, wait);
        Fill(device, buffers[1], file, remaining, wait);
    }
    Release(device, buffers[0], wait);
    Release(device, buffers[1], wait);
    // An output lost on the way did not play the sound: it is no longer to be
    // had, the code of an output that cannot be used.
    const PlayResult code = device.lost() && !g_stopRequested ? kPlayDeviceInUse : kPlayOk;
    g_stopRequested = false;
    device.reset();
    device.close();
    return code;
}

} // namespace kymata
