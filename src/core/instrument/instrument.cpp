// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/instrument/instrument.h"

#include "core/instrument/fader_scale.h"

#include <algorithm>
#include <cmath>

namespace kymata {

namespace {

// A released voice ends when its envelope reaches -90 dB (-60 dB at the
// release time), and a voice counts as quiet after this long below -90 dBFS.
const double kEndLevel = std::pow(10.0, -90.0 / 20.0);
constexpr double kQuietSeconds = 0.05;

// Linear up to the knee, then bending smoothly towards full scale: loud chords
// are rounded off instead of wrapping or clipping hard. A sample that is not a
// number leaves as silence: nothing non-finite may reach a host's bus.
inline double SoftClip(double x) {
    constexpr double kKnee = 0.75;
    const double a = std::abs(x);
    if (a <= kKnee) return x;
    if (std::isnan(a)) return 0.0;
    const double y = kKnee + (1.0 - kKnee) * std::tanh((a - kKnee) / (1.0 - kKnee));
    return x < 0 ? -y : y;
}

} // namespace

Instrument::Instrument(double sampleRate, const InstrumentOptions& options)
    : fs_(sampleRate), polyphony_(std::clamp(options.voices, 1, InstrumentOptions::kMaxVoices)),
      options_(options),
      fadeSamples_(std::max(1, static_cast<int>(std::lround(kFadeSeconds * sampleRate)))) {
    options_.voices = polyphony_;
    // One block more than the voices need: room for fades and for a new model
    // while the old one still rings.
    const int blocks = (polyphony_ + LaneBlock::kLanes - 1) / LaneBlock::kLanes + 1;
    for (int b = 0; b < blocks; ++b)
        blocks_.push_back(std::make_unique<LaneBlock>());
    voices_.resize(static_cast<std::size_t>(blocks * LaneBlock::kLanes));
    for (int c = 0; c < 128; ++c)
        controllerFader_[static_cast<std::size_t>(c)] = FaderValueAt(FaderPositionOfController(c));
    laneLeft_.resize(kChunk * LaneBlock::kLanes);
    laneRight_.resize(kChunk * LaneBlock::kLanes);
    mixLeft_.resize(kChunk);
    mixRight_.resize(kChunk);
    for (const ParameterInfo& info : InstrumentParameters())
        parameters_[static_cast<std::size_t>(info.id)] = info.defaultValue;
    parameters_[static_cast<std::size_t>(InstrumentParameter::kPolyphony)] = polyphony_;
    options_.tuningA4 = 440.0;
    options_.pitchBendRange = 2.0;
    options_.releaseSeconds = 0.3;
    setTuning(options.tuningA4);
    setPitchBendRange(options.pitchBendRange);
    setGainDb(options.gainDb);
    setRelease(options.releaseSeconds);
}

Instrument::~Instrument() = default;

void Instrument::setModel(const InstrumentModel* model) {
    if (model == current_) return;
    current_ = model;
    if (model != nullptr && std::find(ringing_.begin(), ringing_.end(), model) == ringing_.end()) {
        auto slot = std::find(ringing_.begin(), ringing_.end(), nullptr);
        if (slot == ringing_.end()) {
            // Too many models still ringing: the oldest is cut, and handed back
            // like any other, so that its owner can free it.
            slot = ringing_.begin();
            for (Voice& v : voices_)
                if (v.model == *slot) v.state = VoiceState::kFree;
            if (retiredCount_ < static_cast<int>(retired_.size()))
                retired_[static_cast<std::size_t>(retiredCount_++)] = *slot;
        }
        *slot = model;
    }
    RetireUnused();
}

const InstrumentModel* Instrument::takeRetiredModel() {
    if (retiredCount_ == 0) return nullptr;
    return retired_[static_cast<std::size_t>(--retiredCount_)];
}

void Instrument::RetireUnused() {
    for (const InstrumentModel*& m : ringing_) {
        if (m == nullptr || m == current_) continue;
        bool used = false;
        for (const Voice& v : voices_)
            if (Sounding(v) && v.model == m) used = true;
        // A model waits in its slot while the caller has not taken the ones
        // handed back before: it is never dropped without being handed back.
        if (used || retiredCount_ >= static_cast<int>(retired_.size())) continue;
        retired_[static_cast<std::size_t>(retiredCount_++)] = m;
        m = nullptr;
    }
}

void Instrument::handleMidi(const std::uint8_t* bytes, std::size_t size) {
    if (bytes == nullptr || size == 0) return;
    const int status = bytes[0] & 0xF0;
    const int d1 = size > 1 ? bytes[1] & 0x7F : 0;
    const int d2 = size > 2 ? bytes[2] & 0x7F : 0;
    switch (status) {
    case 0x80:
        if (size >= 3) noteOff(d1);
        break;
    case 0x90:
        if (size >= 3) noteOn(d1, d2);
        break;
    case 0xB0:
        if (size < 3) break;
        if (d1 == 1 || d1 == 11) {
            setFader(d1 == 1 ? 0 : 1, controllerFader_[static_cast<std::size_t>(d2)]);
        } else if (d1 == 64) {
            setSustain(d2 >= 64);
        } else if (d1 == 120) {
            allSoundOff();
        } else if (d1 == 121) {
            setSustain(false);
            setPitchBend(0);
        } else if (d1 >= 123) {
            allNotesOff();
        }
        break;
    case 0xE0:
        if (size >= 3) setPitchBend(((d2 << 7) | d1) - 8192);
        break;
    default:
        break;
    }
}

double Instrument::RateFor(const InstrumentModel& m, int note) const {
    const double bent = note + bend_ / 8192.0 * options_.pitchBendRange;
    const double rate = m.voiceRate(bent, options_.tuningA4);
    // A bend past the stable range leaves the note unbent.
    return rate > 0.0 ? rate : m.voiceRate(note, options_.tuningA4);
}

void Instrument::StartFade(Voice& v) {
    if (!Sounding(v)) return;
    if (v.state != VoiceState::kFading) v.fadeLeft = fadeSamples_;
    v.state = VoiceState::kFading;
}

void Instrument::Release(Voice& v) {
    v.state = VoiceState::kReleased;
    v.sustained = false;
    v.envStep = envStep_;
}

int Instrument::Allocate() {
    const int pool = static_cast<int>(voices_.size());
    int playing = 0;
    for (const Voice& v : voices_)
        if (v.state == VoiceState::kHeld || v.state == VoiceState::kReleased) ++playing;
    if (playing >= polyphony_) {
        // The oldest released voice makes room, else the oldest held one.
        Voice* victim = nullptr;
        for (VoiceState wanted : {VoiceState::kReleased, VoiceState::kHeld}) {
            for (Voice& v : voices_)
                if (v.state == wanted && (victim == nullptr || v.age < victim->age)) victim = &v;
            if (victim != nullptr) break;
        }
        if (victim != nullptr) StartFade(*victim);
    }
    const VoiceNetwork* net = &current_->network();
    auto blockSounding = [&](int b) {
        for (int l = 0; l < LaneBlock::kLanes; ++l)
            if (Sounding(voices_[static_cast<std::size_t>(b * LaneBlock::kLanes + l)])) return true;
        return false;
    };
    const int blocks = static_cast<int>(blocks_.size());
    // A free lane beside voices of the same model, then an empty block.
    for (int b = 0; b < blocks; ++b) {
        if (blocks_[static_cast<std::size_t>(b)]->network() != net || !blockSounding(b)) continue;
        for (int l = 0; l < LaneBlock::kLanes; ++l)
            if (!Sounding(voices_[static_cast<std::size_t>(b * LaneBlock::kLanes + l)]))
                return b * LaneBlock::kLanes + l;
    }
    for (int b = 0; b < blocks; ++b)
        if (!blockSounding(b)) {
            blocks_[static_cast<std::size_t>(b)]->SetNetwork(net);
            return b * LaneBlock::kLanes;
        }
    // Everything busy with fades: cut the one nearest its end.
    int best = -1;
    for (int v = 0; v < pool; ++v) {
        const Voice& voice = voices_[static_cast<std::size_t>(v)];
        if (voice.state != VoiceState::kFading || BlockOf(v).network() != net) continue;
        if (best < 0 || voice.fadeLeft < voices_[static_cast<std::size_t>(best)].fadeLeft) best = v;
    }
    return best;
}

void Instrument::noteOn(int note, int velocity) {
    if (velocity <= 0) {
        noteOff(note);
        return;
    }
    if (note < 0 || note > 127 || current_ == nullptr) return;
    if (current_->voiceRate(note, options_.tuningA4) <= 0.0) {
        ++dropped_;
        return;
    }
    for (Voice& v : voices_)
        if (v.note == note && (v.state == VoiceState::kHeld || v.state == VoiceState::kReleased))
            StartFade(v); // a repeated note starts afresh
    const int index = Allocate();
    if (index < 0) return;
    Voice& v = voices_[static_cast<std::size_t>(index)];
    v.state = VoiceState::kHeld;
    v.sustained = false;
    v.note = note;
    v.age = nextAge_++;
    v.env = 1.0;
    v.envStep = 1.0;
    v.fadeLeft = 0;
    v.quietSamples = 0;
    v.input = current_->newInput();
    v.model = current_;
    LaneBlock& block = BlockOf(index);
    const int lane = index % LaneBlock::kLanes;
    block.StartLane(lane, RateFor(*current_, note), std::min(velocity, 127) / 127.0);
    const VoiceNetwork& net = current_->network();
    for (int side = 0; side < 2; ++side) {
        const int mass = net.io()[static_cast<std::size_t>(EngineArrays::kFaderLeft + side)];
        if (faderSet_[static_cast<std::size_t>(side)] && net.FaderMovable(mass))
            block.SetLanePosition(lane, mass, fader_[static_cast<std::size_t>(side)]);
    }
}

void Instrument::noteOff(int note) {
    for (Voice& v : voices_) {
        if (v.state != VoiceState::kHeld || v.note != note) continue;
        if (sustain_)
            v.sustained = true;
        else
            Release(v);
    }
}

void Instrument::setSustain(bool down) {
    sustain_ = down;
    if (down) return;
    for (Voice& v : voices_)
        if (v.state == VoiceState::kHeld && v.sustained) Release(v);
}

void Instrument::allNotesOff() {
    for (Voice& v : voices_)
        if (v.state == VoiceState::kHeld) {
            if (sustain_)
                v.sustained = true;
            else
                Release(v);
        }
}

void Instrument::allSoundOff() {
    for (Voice& v : voices_)
        StartFade(v);
}

void Instrument::Retune(int index) {
    Voice& v = voices_[static_cast<std::size_t>(index)];
    if (!Sounding(v)) return;
    const double rate = RateFor(*v.model, v.note);
    // A new tuning can take a note past the stable range: it stops instead.
    if (rate > 0.0)
        BlockOf(index).SetLaneRate(index % LaneBlock::kLanes, rate);
    else
        StartFade(v);
}

void Instrument::setPitchBend(int bend) {
    bend = std::clamp(bend, -8192, 8191);
    if (bend == bend_) return;
    bend_ = bend;
    for (int v = 0; v < static_cast<int>(voices_.size()); ++v)
        Retune(v);
}

void Instrument::setTuning(double a4) {
    if (!(a4 > 0.0) || !std::isfinite(a4)) return;
    options_.tuningA4 = a4;
    parameters_[static_cast<std::size_t>(InstrumentParameter::kTuning)] = a4;
    for (int v = 0; v < static_cast<int>(voices_.size()); ++v)
        Retune(v);
}

void Instrument::setPitchBendRange(double semitones) {
    if (!std::isfinite(semitones)) return;
    options_.pitchBendRange = std::clamp(semitones, 0.0, 48.0);
    parameters_[static_cast<std::size_t>(InstrumentParameter::kBendRange)] =
        options_.pitchBendRange;
    for (int v = 0; v < static_cast<int>(voices_.size()); ++v)
        Retune(v);
}

void Instrument::setRelease(double seconds) {
    if (!std::isfinite(seconds)) return;
    // At least the fade, so that a release never clicks.
    options_.releaseSeconds = std::max(seconds, kFadeSeconds);
    parameters_[static_cast<std::size_t>(InstrumentParameter::kRelease)] = options_.releaseSeconds;
    envStep_ = std::pow(10.0, -3.0 / (options_.releaseSeconds * fs_));
}

void Instrument::setGainDb(double dB) {
    if (!std::isfinite(dB)) return;
    options_.gainDb = dB;
    parameters_[static_cast<std::size_t>(InstrumentParameter::kGain)] = dB;
    gain_ = std::pow(10.0, dB / 20.0);
}

void Instrument::setFader(int side, double v) {
    if (side < 0 || side > 1 || !std::isfinite(v)) return;
    faderSet_[static_cast<std::size_t>(side)] = true;
    fader_[static_cast<std::size_t>(side)] = v;
    for (int index = 0; index < static_cast<int>(voices_.size()); ++index) {
        const Voice& voice = voices_[static_cast<std::size_t>(index)];
        if (!Sounding(voice)) continue;
        const VoiceNetwork& net = voice.model->network();
        const int mass = net.io()[static_cast<std::size_t>(EngineArrays::kFaderLeft + side)];
        if (net.FaderMovable(mass))
            BlockOf(index).SetLanePosition(index % LaneBlock::kLanes, mass, v);
    }
}

void Instrument::setParameter(InstrumentParameter p, double value) {
    using P = InstrumentParameter;
    value = ClampParameter(p, value);
    parameters_[static_cast<std::size_t>(p)] = value;
    switch (p) {
    case P::kGain:
        setGainDb(value);
        break;
    case P::kRelease:
        setRelease(value);
        break;
    case P::kBendRange:
        setPitchBendRange(value);
        break;
    case P::kTuning:
        setTuning(value);
        break;
    case P::kFaderLeft:
    case P::kFaderRight:
    case P::kPolyphony:
    case P::kMpe:
    case P::kMpeBendRange:
    case P::kVelocityCurve:
    case P::kInputFollowsPitch:
        break;
    }
}

int Instrument::activeVoices() const {
    int n = 0;
    for (const Voice& v : voices_)
        if (Sounding(v)) ++n;
    return n;
}

bool Instrument::quiet() const {
    const int quietSamples = static_cast<int>(std::lround(kQuietSeconds * fs_));
    for (const Voice& v : voices_)
        if (Sounding(v) && v.quietSamples < quietSamples) return false;
    return true;
}

void Instrument::process(float* left, float* right, int frames) {
    for (int done = 0; done < frames;) {
        const int n = std::min(kChunk, frames - done);
        ProcessChunk(left + done, right + done, n);
        done += n;
    }
    RetireUnused();
}

void Instrument::ProcessChunk(float* left, float* right, int frames) {
    std::fill(mixLeft_.begin(), mixLeft_.begin() + frames, 0.0);
    std::fill(mixRight_.begin(), mixRight_.begin() + frames, 0.0);
    const double fade = 1.0 / fadeSamples_;
    const int blocks = static_cast<int>(blocks_.size());
    for (int b = 0; b < blocks; ++b) {
        VoiceInput inputs[LaneBlock::kLanes];
        bool any = false;
        for (int l = 0; l < LaneBlock::kLanes; ++l) {
            const Voice& v = voices_[static_cast<std::size_t>(b * LaneBlock::kLanes + l)];
            if (!Sounding(v)) continue;
            inputs[l] = v.input;
            any = true;
        }
        if (!any) continue;
        blocks_[static_cast<std::size_t>(b)]->Run(frames, inputs, laneLeft_.data(),
                                                  laneRight_.data());
        for (int l = 0; l < LaneBlock::kLanes; ++l) {
            Voice& v = voices_[static_cast<std::size_t>(b * LaneBlock::kLanes + l)];
            if (!Sounding(v)) continue;
            v.input = inputs[l];
            const double level = gain_ * v.model->level();
            for (int n = 0; n < frames; ++n) {
                double g = level * v.env;
                if (v.state == VoiceState::kFading) g *= v.fadeLeft * fade;
                const double outL =
                    laneLeft_[static_cast<std::size_t>(LaneBlock::kLanes * n + l)] * g;
                const double outR =
                    laneRight_[static_cast<std::size_t>(LaneBlock::kLanes * n + l)] * g;
                mixLeft_[static_cast<std::size_t>(n)] += outL;
                mixRight_[static_cast<std::size_t>(n)] += outR;
                if (std::abs(outL) < kEndLevel && std::abs(outR) < kEndLevel)
                    ++v.quietSamples;
                else
                    v.quietSamples = 0;
                v.env *= v.envStep;
                if ((v.state == VoiceState::kFading && --v.fadeLeft <= 0) || v.env < kEndLevel) {
                    v.state = VoiceState::kFree;
                    break;
                }
            }
        }
    }
    for (int n = 0; n < frames; ++n) {
        left[n] = static_cast<float>(SoftClip(mixLeft_[static_cast<std::size_t>(n)]));
        right[n] = static_cast<float>(SoftClip(mixRight_[static_cast<std::size_t>(n)]));
    }
}

} // namespace kymata
