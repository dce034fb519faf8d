// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio_qt/qt_wave_device.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QCoreApplication>
#include <QIODevice>
#include <QList>
#include <QMediaDevices>

#include <algorithm>

namespace kymata {

namespace {

struct FlagRow {
    int rate;
    int channels;
    QAudioFormat::SampleFormat sampleFormat;
    std::uint32_t flag;
};

constexpr FlagRow kFlagRows[] = {
    {11025, 1, QAudioFormat::UInt8, kWaveFormat1M08},
    {11025, 2, QAudioFormat::UInt8, kWaveFormat1S08},
    {11025, 1, QAudioFormat::Int16, kWaveFormat1M16},
    {11025, 2, QAudioFormat::Int16, kWaveFormat1S16},
    {22050, 1, QAudioFormat::UInt8, kWaveFormat2M08},
    {22050, 2, QAudioFormat::UInt8, kWaveFormat2S08},
    {22050, 1, QAudioFormat::Int16, kWaveFormat2M16},
    {22050, 2, QAudioFormat::Int16, kWaveFormat2S16},
    {44100, 1, QAudioFormat::UInt8, kWaveFormat4M08},
    {44100, 2, QAudioFormat::UInt8, kWaveFormat4S08},
    {44100, 1, QAudioFormat::Int16, kWaveFormat4M16},
    {44100, 2, QAudioFormat::Int16, kWaveFormat4S16},
};

QAudioFormat::SampleFormat SampleFormatOf(std::uint16_t bits) {
    switch (bits) {
    case 8:
        return QAudioFormat::UInt8;
    case 16:
        return QAudioFormat::Int16;
    case 32:
        return QAudioFormat::Int32;
    default:
        return QAudioFormat::Unknown;
    }
}

QAudioFormat MakeFormat(int rate, int channels, QAudioFormat::SampleFormat sampleFormat) {
    QAudioFormat f;
    f.setSampleRate(rate);
    f.setChannelCount(channels);
    f.setSampleFormat(sampleFormat);
    return f;
}

// The sink's buffer, at most one player buffer: long enough that a busy event handler
// in the desktop program does not starve the output (the server may grant less).
constexpr qint64 kSinkBufferUSecs = 500000;
// The server stops reading only when a stream stalls (e.g. a short sound that does not
// reach the start threshold); after the sink's buffer time plus kStallExtraMs without
// progress the device tops the stream up with silence, and after kGiveUpMs it counts
// the output as lost.
constexpr qint64 kStallExtraMs = 150;
constexpr qint64 kGiveUpMs = 10000;

char* ArgvName() {
    static char name[] = "kymata";
    return name;
}

} // namespace

QtWaveDevice::QtWaveDevice() {
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char* argv[] = {ArgvName(), nullptr};
        ownApp_ = std::make_unique<QCoreApplication>(argc, argv);
    }
}

QtWaveDevice::~QtWaveDevice() {
    close();
    ownApp_.reset();
}

unsigned QtWaveDevice::deviceCount() {
    return static_cast<unsigned>(QMediaDevices::audioOutputs().size());
}

std::uint32_t QtWaveDevice::formatFlags(unsigned id) {
    const QList<QAudioDevice> outputs = QMediaDevices::audioOutputs();
    if (id >= static_cast<unsigned>(outputs.size())) return 0;
    const QAudioDevice& device = outputs[static_cast<qsizetype>(id)];
    std::uint32_t flags = 0;
    for (const FlagRow& row : kFlagRows) {
        if (device.isFormatSupported(MakeFormat(row.rate, row.channels, row.sampleFormat)))
            flags |= row.flag;
    }
    return flags;
}

bool QtWaveDevice::open(const PcmFormat& format) {
    close();
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    const QAudioFormat::SampleFormat sampleFormat = SampleFormatOf(format.bitsPerSample);
    if (device.isNull() || sampleFormat == QAudioFormat::Unknown || format.channels == 0)
        return false;
    const QAudioFormat qtFormat =
        MakeFormat(static_cast<int>(format.samplesPerSec), format.channels, sampleFormat);
    if (!device.isFormatSupported(qtFormat)) return false;

    sink_ = std::make_unique<QAudioSink>(device, qtFormat);
    frameBytes_ = qtFormat.bytesPerFrame();
    sampleRate_ = qtFormat.sampleRate();
    qint64 wanted = qtFormat.bytesForDuration(kSinkBufferUSecs);
    wanted = std::clamp<qint64>(wanted - wanted % frameBytes_, frameBytes_, 64000);
    sink_->setBufferSize(wanted);
    io_ = sink_->start();
    if (!io_ || sink_->error() != QAudio::NoError) {
        sink_.reset();
        io_ = nullptr;
        return false;
    }
    serverBuffer_ = sink_->bufferSize();
    silence_ = sampleFormat == QAudioFormat::UInt8 ? char(0x80) : char(0);
    pending_.clear();
    queuedEnd_ = handed_ = consumed_ = dataWritten_ = 0;
    padding_.clear();
    paddedSinceProgress_ = false;
    failed_ = false;
    started_ = false;
    sinceProgress_.start();
    return true;
}

void QtWaveDevice::setVolume(std::uint16_t left, std::uint16_t right) {
    // Only this stream's gain: the system mixer is the user's.
    if (sink_) sink_->setVolume((qreal(left) + qreal(right)) / (2.0 * 0xFFFF));
}

void QtWaveDevice::prepare(WaveBuffer&) {}

void QtWaveDevice::write(WaveBuffer& buffer) {
    pending_.append(reinterpret_cast<const char*>(buffer.data),
                    static_cast<qsizetype>(buffer.bufferLength));
    queuedEnd_ += buffer.bufferLength;
    dataWritten_ += buffer.bufferLength;
    buffer.deviceUse = queuedEnd_;
    feed();
}

void QtWaveDevice::feed() {
    if (!io_) return;
    // Never more than the server asks for, so that its free space tells how much of
    // what we handed over it has read; whole frames only, as the server requires.
    qint64 n = std::min<qint64>(pending_.size(), sink_->bytesFree());
    n -= n % frameBytes_;
    if (n <= 0) return;
    const qint64 taken = io_->write(pending_.constData(), n);
    if (taken <= 0) return;
    pending_.remove(0, taken);
    handed_ += static_cast<std::uint64_t>(taken);
}

std::uint64_t QtWaveDevice::consumed() {
    if (!sink_) return consumed_;
    const qint64 inServer = std::max<qint64>(0, serverBuffer_ - sink_->bytesFree());
    const std::uint64_t read =
        handed_ > static_cast<std::uint64_t>(inServer) ? handed_ - inServer : 0;
    consumed_ = std::max(consumed_, read);
    return consumed_;
}

bool QtWaveDevice::playedPast(std::uint64_t streamBytes) const {
    // The server reads ahead of what is heard, by as much as its latency, which it
    // does not report reliably. An output plays in real time, so no byte can have
    // been heard before the time it takes to play everything up to it has passed
    // since the first byte was taken.
    if (!started_) return false;
    const std::uint64_t frames = streamBytes / static_cast<std::uint64_t>(frameBytes_);
    const std::uint64_t usecs = frames * 1000000u / static_cast<std::uint64_t>(sampleRate_);
    return static_cast<std::uint64_t>(sinceFirstRead_.nsecsElapsed() / 1000) >= usecs;
}

void QtWaveDevice::padWithSilence() {
    const qint64 partial = pending_.size() % frameBytes_;
    const qint64 completion = partial == 0 ? 0 : frameBytes_ - partial;
    qint64 room = std::max<qint64>(0, sink_->bytesFree() - pending_.size() - completion);
    room -= room % frameBytes_;
    const qint64 bytes = completion + room;
    if (bytes == 0) return;
    padding_.emplace_back(queuedEnd_, static_cast<std::uint64_t>(bytes));
    pending_.append(QByteArray(bytes, silence_));
    queuedEnd_ += static_cast<std::uint64_t>(bytes);
    feed();
}

bool QtWaveDevice::done(const WaveBuffer& buffer) {
    if (!sink_ || failed_) return true;
    const QAudio::Error error = sink_->error();
    if (error == QAudio::OpenError || error == QAudio::IOError || error == QAudio::FatalError ||
        sink_->state() == QAudio::StoppedState) {
        failed_ = true; // the output is gone; nothing more will be played
        return true;
    }
    feed();
    const std::uint64_t before = consumed_;
    const std::uint64_t now = consumed();
    if (!started_ && now > 0) {
        started_ = true;
        sinceFirstRead_.start();
    }
    if (now != before) {
        sinceProgress_.restart();
        paddedSinceProgress_ = false;
    }
    // A buffer ending in part of a frame ends, for the output, with that whole frame.
    const std::uint64_t frame = static_cast<std::uint64_t>(frameBytes_);
    const std::uint64_t end = (buffer.deviceUse + frame - 1) / frame * frame;
    if (now >= end && playedPast(end)) return true;

    const bool allHanded = pending_.size() < frameBytes_;
    const qint64 bufferMs = serverBuffer_ * 1000 / (static_cast<qint64>(frameBytes_) * sampleRate_);
    // A stream that has all our data and never started waits for more than there is:
    // with the sink buffer no larger than one player buffer, this only happens once
    // the whole sound is written, so the silence only trails it.
    const bool neverStarted = now == 0 && serverBuffer_ <= 64000 &&
                              handed_ < static_cast<std::uint64_t>(serverBuffer_) &&
                              !paddedSinceProgress_;
    const qint64 stallMs = bufferMs + kStallExtraMs;
    const bool stalled = sinceProgress_.elapsed() > stallMs &&
                         (!paddedSinceProgress_ || sinceLastPad_.elapsed() > stallMs);
    if (sinceProgress_.elapsed() > kGiveUpMs) {
        // An output that takes nothing for this long will not play the rest; the
        // player must not wait for it forever.
        failed_ = true;
        return true;
    }
    if (allHanded && (neverStarted || stalled)) {
        padWithSilence();
        sinceLastPad_.start();
        paddedSinceProgress_ = true;
    }
    return false;
}

void QtWaveDevice::unprepare(WaveBuffer&) {}

void QtWaveDevice::reset() {
    if (sink_) {
        consumed();
        sink_->reset();
    }
    pending_.clear();
}

void QtWaveDevice::close() {
    io_ = nullptr;
    sink_.reset();
    pending_.clear();
}

std::uint64_t QtWaveDevice::dataBytesConsumed() const {
    std::uint64_t silence = 0;
    for (const auto& [start, length] : padding_) {
        if (consumed_ > start) silence += std::min(length, consumed_ - start);
    }
    return std::min(consumed_ - silence, dataWritten_);
}

} // namespace kymata
