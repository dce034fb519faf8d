// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The sound output on Qt Multimedia, behind the core's wave device interface.
#include "core/audio/wave_device.h"

#include <QByteArray>
#include <QElapsedTimer>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class QAudioSink;
class QCoreApplication;
class QIODevice;

namespace kymata {

// A WaveDevice on a QAudioSink of the system's default output, fed in push mode.
// A buffer is done once the sound server has taken all of its bytes and, counted
// from the first byte it took, the time to play up to the buffer's end has passed. The device needs
// no running event loop: done() feeds the sink itself, so a caller that merely sleeps between polls
// works; if the program has no QCoreApplication yet, the device makes one for its own lifetime.
// Waiting is the caller's business (the player's wait hook); nothing here spins.
class QtWaveDevice final : public WaveDevice {
public:
    QtWaveDevice();
    ~QtWaveDevice() override;
    QtWaveDevice(const QtWaveDevice&) = delete;
    QtWaveDevice& operator=(const QtWaveDevice&) = delete;

    unsigned deviceCount() override;
    // Asks the output whether it supports each rate/channels/size of the flag table.
    std::uint32_t formatFlags(unsigned id) override;
    bool open(const PcmFormat& format) override;
    void setVolume(std::uint16_t left, std::uint16_t right) override;
    void prepare(WaveBuffer& buffer) override;
    void write(WaveBuffer& buffer) override;
    bool done(const WaveBuffer& buffer) override;
    void unprepare(WaveBuffer& buffer) override;
    void reset() override;
    void close() override;
    // The output failed, stopped, or took nothing for 10 s while open.
    bool lost() override { return failed_; }

    // Bytes of sound data written since open, and how many of them the output has
    // consumed so far (the silence the device adds to get a stalled stream going is
    // not counted). Both stay readable after close.
    std::uint64_t dataBytesWritten() const { return dataWritten_; }
    std::uint64_t dataBytesConsumed() const;

private:
    void feed();
    std::uint64_t consumed();
    bool playedPast(std::uint64_t streamBytes) const;
    void padWithSilence();

    std::unique_ptr<QCoreApplication> ownApp_;
    std::unique_ptr<QAudioSink> sink_;
    QIODevice* io_ = nullptr; // owned by sink_
    QByteArray pending_;      // written by the player, not yet taken by the sink
    int frameBytes_ = 1;
    int sampleRate_ = 1;
    char silence_ = 0;
    qint64 serverBuffer_ = 0;     // the sink's buffer in bytes, as the server granted it
    std::uint64_t queuedEnd_ = 0; // stream bytes: handed to the sink plus pending
    std::uint64_t handed_ = 0;    // stream bytes the sink has accepted
    std::uint64_t consumed_ = 0;  // stream bytes the server has read, never decreasing
    std::uint64_t dataWritten_ = 0;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> padding_; // (start, length)
    QElapsedTimer sinceProgress_;
    QElapsedTimer sinceLastPad_;
    QElapsedTimer sinceFirstRead_; // started when the server first took data
    bool started_ = false;
    bool paddedSinceProgress_ = false;
    bool failed_ = false;
};

} // namespace kymata
