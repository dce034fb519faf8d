// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/dsp/dsp_realtime.h"

#include <algorithm>
#include <cmath>

namespace kymata {
namespace {

double RateOfCode(int code) {
    static constexpr double kRates[8] = {6000, 5512.5, 12000, 11025, 24000, 22050, 48000, 44100};
    return kRates[code & 7];
}

constexpr int kGainGlide = 64;

float Saturate(double v) {
    if (!(v > -1.0)) return std::isnan(v) ? 0.0f : -1.0f;
    if (v > 1.0) return 1.0f;
    return static_cast<float>(v);
}

} // namespace

DspRealtime::DspRealtime(double crossfadeSeconds) : crossfadeSeconds_(crossfadeSeconds) {}

DspRealtime::~DspRealtime() {
    collect();
    // The audio side has stopped: what it never took is the host's again.
    Handed item;
    while (handoff_.receive(item))
        delete item.object;
    delete current_;
    delete fading_;
    delete table_;
}

void DspRealtime::publishNetwork(std::unique_ptr<DspNetwork> network) {
    if (network) hasModel_.store(true);
    waitingNetwork_ = std::move(network);
    collect();
}

void DspRealtime::publishCurveTable(std::unique_ptr<DspCurveTable> table) {
    waitingTable_ = std::move(table);
    collect();
}

void DspRealtime::setConverter(double gainLeft, double gainRight, std::uint8_t control) {
    gainLeft_.store(static_cast<float>(gainLeft));
    gainRight_.store(static_cast<float>(gainRight));
    control_.store(control);
    rate_.store(RateOfCode(control));
}

void DspRealtime::setFader(int fader, double v) {
    if (fader < 0 || fader > 1) return;
    faderValue_[static_cast<std::size_t>(fader)].store(v);
    faderSerial_[static_cast<std::size_t>(fader)].fetch_add(1);
}

void DspRealtime::setRunning(bool running) {
    running_.store(running);
    if (!running) {
        hasModel_.store(false);
        // A network not sent yet never plays; one on its way is dropped by
        // the stop behind it.
        waitingNetwork_.reset();
        waitingStop_ = true;
    }
    collect();
}

void DspRealtime::collect() {
    Handed item;
    while (handoff_.takeBack(item))
        delete item.object;
    sendWaiting();
}

void DspRealtime::sendWaiting() {
    if (waitingStop_ && handoff_.send({nullptr, Item::kStop})) waitingStop_ = false;
    if (waitingStop_) return;
    if (waitingTable_ && handoff_.send({waitingTable_.get(), Item::kTable}))
        (void)waitingTable_.release();
    if (waitingNetwork_ && handoff_.send({waitingNetwork_.get(), Item::kNetwork}))
        (void)waitingNetwork_.release();
}

bool DspRealtime::retire(DspShared* object) {
    if (!object) return true;
    return handoff_.giveBack({object, Item::kStop});
}

void DspRealtime::takeHandoffs() {
    // Take new objects only while the way back has room for what they
    // replace: the audio side never frees memory itself. Of the networks sent
    // since the last block only the newest plays; a stop drops those before it.
    constexpr std::size_t kRoomForTheSwitches = 4;
    bool stop = false;
    DspNetwork* newest = nullptr;
    Handed item;
    while (handoff_.room() >= kRoomForTheSwitches && handoff_.receive(item)) {
        switch (item.kind) {
        case Item::kTable:
            retire(table_);
            table_ = static_cast<DspCurveTable*>(item.object);
            break;
        case Item::kNetwork:
            retire(newest);
            newest = static_cast<DspNetwork*>(item.object);
            break;
        case Item::kStop:
            retire(newest);
            newest = nullptr;
            stop = true;
            break;
        }
    }
    // A stop fades the network out; a network sent after it fades in.
    if (stop) switchTo(nullptr);
    if (newest) switchTo(newest);
}

void DspRealtime::switchTo(DspNetwork* network) {
    if (current_ || !fading_) {
        // A network still fading out makes way for the one leaving now.
        retire(fading_);
        fading_ = current_;
    }
    // Else the network fading out after a stop keeps fading under the new one.
    current_ = network;
    // Without a fade the new network is heard from its first sample.
    fadeLength_ = std::max<long>(0, std::lround(crossfadeSeconds_ * rate_.load()));
    fadePos_ = 0;
    // Fader moves from before apply to the network they were meant for.
    for (std::size_t k = 0; k < 2; ++k)
        faderSeen_[k] = faderSerial_[k].load();
}

void DspRealtime::process(const float* in, float* out, int frames) {
    takeHandoffs();
    for (std::size_t k = 0; k < 2; ++k) {
        unsigned serial = faderSerial_[k].load();
        if (serial != faderSeen_[k]) {
            faderSeen_[k] = serial;
            if (current_) current_->moveFader(static_cast<int>(k), faderValue_[k].load());
        }
    }
    if (!audible_.load()) {
        std::fill(out, out + 2 * static_cast<std::ptrdiff_t>(frames), 0.0f);
        frames_.fetch_add(frames);
        return;
    }
    int control = control_.load();
    // Bit 3 clear selects the digital input, which the emulation has not got.
    // Bit 4 (the spare switch) does nothing here; bits 5 and 6 are the
    // input gains.
    bool analogue = (control & 8) != 0;
    double inGainLeft = (control & 64) ? 100.0 : 1.0;
    double inGainRight = (control & 32) ? 100.0 : 1.0;
    float targetLeft = gainLeft_.load();
    float targetRight = gainRight_.load();
    const DspCurveTable& table = table_ ? *table_ : silentTable_;
    for (int i = 0; i < frames; ++i) {
        double inL = 0.0, inR = 0.0;
        if (in && analogue) {
            inL = in[2 * i] * inGainLeft;
            inR = in[2 * i + 1] * inGainRight;
        }
        double l = 0.0, r = 0.0;
        if (current_) {
            current_->advance(inL, inR, table, l, r);
            if (autoLevel_) current_->level(l, r);
        }
        if (fadePos_ < fadeLength_) {
            double t = static_cast<double>(fadePos_) / static_cast<double>(fadeLength_);
            double fl = 0.0, fr = 0.0;
            if (fading_) {
                fading_->advance(inL, inR, table, fl, fr);
                if (autoLevel_) fading_->level(fl, fr);
            }
            l = l * t + fl * (1.0 - t);
            r = r * t + fr * (1.0 - t);
            ++fadePos_;
        }
        // Gains glide over the first frames of a block instead of jumping.
        double g = i >= kGainGlide ? 1.0 : static_cast<double>(i + 1) / kGainGlide;
        double gl = appliedGainLeft_ + (targetLeft - appliedGainLeft_) * g;
        double gr = appliedGainRight_ + (targetRight - appliedGainRight_) * g;
        out[2 * i] = Saturate(l * gl);
        out[2 * i + 1] = Saturate(r * gr);
    }
    appliedGainLeft_ = targetLeft;
    appliedGainRight_ = targetRight;
    if (fading_ && fadePos_ >= fadeLength_ && retire(fading_)) fading_ = nullptr;
    frames_.fetch_add(frames);
}

} // namespace kymata
