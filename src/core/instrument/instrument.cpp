// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/instrument/instrument.h"

#include <algorithm>
#include <cmath>

namespace kymata {

namespace {

// A released voice ends when its envelope reaches -90 dB (-60 dB at the
// release time), and a voice counts as quiet after this long below -90 dBFS.
const double kEndLevel = std::pow(10.0, -90.0 / 20.0);
constexpr double kQuietSeconds = 0.05;
// Below -120 dBFS for this long, with nothing that can drive it, a voice is
// parked: not stepped until something moves it again.
const double kStillLevel = std::pow(10.0, -120.0 / 20.0);
constexpr double kParkSeconds = 0.05;
// A note may bend this far up before its factor no longer keeps it stable
// (past that it plays at its lowest stable rate, a little flat).
constexpr double kFactorHeadroom = 1.0;
constexpr int kNoRpn = 0x3FFF;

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

std::size_t At(int i) {
    return static_cast<std::size_t>(i);
}

} // namespace

Instrument::Instrument(double sampleRate, const InstrumentOptions& options)
    : fs_(sampleRate), polyphony_(std::clamp(options.voices, 1, InstrumentOptions::kMaxVoices)),
      options_(options),
      fadeSamples_(std::max(1, static_cast<int>(std::lround(kFadeSeconds * sampleRate)))),
      glideTicks_(
          std::max(1, static_cast<int>(std::lround(kGlideSeconds * sampleRate / kControlTick)))),
      glideSamples_(std::max(1, static_cast<int>(std::lround(kGlideSeconds * sampleRate)))),
      parkSamples_(static_cast<int>(std::lround(kParkSeconds * sampleRate))), blocks_(kBlocks) {
    options_.voices = polyphony_;
    // Lanes for the most voices there may be, and a block more: room for
    // fades and for a new model while the old one still rings.
    for (Block& b : blocks_)
        b.lanes = std::make_unique<LaneBlock>();
    voices_.resize(static_cast<std::size_t>(kBlocks * LaneBlock::kLanes));
    laneLeft_.resize(kScratch * LaneBlock::kLanes);
    laneRight_.resize(kScratch * LaneBlock::kLanes);
    laneInput_.resize(2 * kScratch * LaneBlock::kLanes);
    channelBendRange_.fill(-1.0);
    channelTimbre_.fill(0.5);
    rpn_.fill(kNoRpn);
    for (const ParameterInfo& info : InstrumentParameters())
        parameters_[At(static_cast<int>(info.id))] = info.defaultValue;
    parameters_[At(static_cast<int>(InstrumentParameter::kPolyphony))] = polyphony_;
    zones_[0].memberBendRange = zones_[1].memberBendRange =
        InfoOf(InstrumentParameter::kMpeBendRange).defaultValue;
    options_.tuningA4 = 440.0;
    options_.pitchBendRange = 2.0;
    options_.releaseSeconds = 0.3;
    setTuning(options.tuningA4);
    setPitchBendRange(options.pitchBendRange);
    setGainDb(options.gainDb);
    gain_ = gainTarget_;
    gainLeft_ = 0;
    setRelease(options.releaseSeconds);
    if (options.mpe) setParameter(InstrumentParameter::kMpe, 1.0);
    setParameter(InstrumentParameter::kVelocityCurve, options.velocityCurve);
    setParameter(InstrumentParameter::kInputFollowsPitch, options.inputFollowsPitch ? 1.0 : 0.0);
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
                retired_[At(retiredCount_++)] = *slot;
        }
        *slot = model;
    }
    retireUnused();
}

const InstrumentModel* Instrument::takeRetiredModel() {
    if (retiredCount_ == 0) return nullptr;
    return retired_[At(--retiredCount_)];
}

void Instrument::retireUnused() {
    for (const InstrumentModel*& m : ringing_) {
        if (m == nullptr || m == current_) continue;
        bool used = false;
        for (const Voice& v : voices_)
            if (sounding(v) && v.model == m) used = true;
        // A model waits in its slot while the caller has not taken the ones
        // handed back before: it is never dropped without being handed back.
        if (used || retiredCount_ >= static_cast<int>(retired_.size())) continue;
        retired_[At(retiredCount_++)] = m;
        m = nullptr;
    }
}

// --- MIDI ---

void Instrument::handleMidi(const std::uint8_t* bytes, std::size_t size) {
    if (bytes == nullptr || size == 0) return;
    const int status = bytes[0] & 0xF0;
    const int channel = bytes[0] & 0x0F;
    const int d1 = size > 1 ? bytes[1] & 0x7F : 0;
    const int d2 = size > 2 ? bytes[2] & 0x7F : 0;
    switch (status) {
    case 0x80:
        if (size >= 3) noteOff(d1, channel);
        break;
    case 0x90:
        if (size >= 3) noteOn(d1, d2, channel);
        break;
    case 0xA0:
        if (size >= 3) setNotePressure(d1, d2 / 127.0, channel);
        break;
    case 0xB0:
        if (size < 3) break;
        if (d1 == 1 || d1 == 11) {
            setFader(d1 == 1 ? 0 : 1, d2 / 127.0);
        } else if (d1 == 74) {
            setTimbre(d2 / 127.0, channel);
        } else if (d1 == 101) {
            rpn_[At(channel)] = (d2 << 7) | (rpn_[At(channel)] & 0x7F);
        } else if (d1 == 100) {
            rpn_[At(channel)] = (rpn_[At(channel)] & ~0x7F) | d2;
        } else if (d1 == 6) {
            dataMsb_[At(channel)] = d2;
            handleRpn(channel);
        } else if (d1 == 38) {
            // The fine part of a bend range, in cents.
            if (rpn_[At(channel)] == 0 && memberZone(channel) < 0)
                channelBendRange_[At(channel)] = dataMsb_[At(channel)] + d2 / 100.0;
            else if (rpn_[At(channel)] == 0)
                zones_[At(memberZone(channel))].memberBendRange =
                    dataMsb_[At(channel)] + d2 / 100.0;
        } else if (d1 == 64) {
            setSustain(d2 >= 64);
        } else if (d1 == 120) {
            allSoundOff();
        } else if (d1 == 121) {
            setSustain(false);
            setPitchBend(0, channel);
            setChannelPressure(0.0, channel);
            setTimbre(0.5, channel);
        } else if (d1 >= 123) {
            allNotesOff();
        }
        break;
    case 0xD0:
        if (size >= 2) setChannelPressure(d1 / 127.0, channel);
        break;
    case 0xE0:
        if (size >= 3) setPitchBend(((d2 << 7) | d1) - 8192, channel);
        break;
    default:
        break;
    }
}

void Instrument::handleRpn(int channel) {
    const int rpn = rpn_[At(channel)];
    const int value = dataMsb_[At(channel)];
    if (rpn == 0) {
        // Pitch-bend range: a member channel's sets its zone's members.
        const int zone = memberZone(channel);
        if (zone >= 0)
            zones_[At(zone)].memberBendRange = value;
        else
            channelBendRange_[At(channel)] = value;
    } else if (rpn == 6) {
        // The MPE Configuration Message: on channel 1 the lower zone, on 16 the
        // upper one, with this many member channels (0: the zone goes).
        if (channel == 0) setZone(0, value);
        if (channel == 15) setZone(1, value);
    }
}

void Instrument::setZone(int zone, int members) {
    members = std::clamp(members, 0, 15);
    zones_[At(zone)].members = members;
    zones_[At(zone)].memberBendRange = parameter(InstrumentParameter::kMpeBendRange);
    // The zones share the fifteen channels between them; the newer one wins.
    Zone& other = zones_[At(1 - zone)];
    if (other.members > 0 && members + other.members > 14)
        other.members = std::max(0, 14 - members);
    parameters_[At(static_cast<int>(InstrumentParameter::kMpe))] =
        zones_[0].members > 0 || zones_[1].members > 0 ? 1.0 : 0.0;
}

int Instrument::memberZone(int channel) const {
    if (zones_[0].members > 0 && channel >= 1 && channel <= zones_[0].members) return 0;
    if (zones_[1].members > 0 && channel <= 14 && channel >= 15 - zones_[1].members) return 1;
    return -1;
}

int Instrument::masterZone(int channel) const {
    if (channel == 0 && zones_[0].members > 0) return 0;
    if (channel == 15 && zones_[1].members > 0) return 1;
    return -1;
}

double Instrument::bendSemitones(int channel) const {
    const int zone = memberZone(channel);
    double range = channelBendRange_[At(channel)];
    if (zone >= 0)
        range = zones_[At(zone)].memberBendRange;
    else if (range < 0.0)
        range = options_.pitchBendRange;
    return channelBend_[At(channel)] / 8192.0 * range;
}

double Instrument::pitchTarget(const Voice& v) const {
    double pitch = v.note + v.bend + v.model->tuningOffset(options_.tuningA4);
    if (v.channel >= 0) {
        const int zone = memberZone(v.channel);
        // The master channel bends the whole zone, by its own range.
        if (zone >= 0) {
            const int master = zone == 0 ? 0 : 15;
            const double range =
                channelBendRange_[At(master)] < 0.0 ? 2.0 : channelBendRange_[At(master)];
            pitch += zones_[At(zone)].bend / 8192.0 * range;
        }
    }
    return pitch;
}

double Instrument::pushTarget(const Voice& v, int side) const {
    double amount = fader_[At(side)];
    const int zone = v.channel >= 0 ? memberZone(v.channel) : -1;
    if (side == 0) {
        double p = v.pressure + (zone >= 0 ? zones_[At(zone)].pressure : 0.0);
        amount += std::clamp(p, 0.0, 1.0);
    } else {
        double t = v.timbre - 0.5 + (zone >= 0 ? zones_[At(zone)].timbre - 0.5 : 0.0);
        amount += std::clamp(2.0 * t, -1.0, 1.0);
    }
    return amount * v.model->travel();
}

double Instrument::rateFor(const Voice& v, double pitch, int factor) const {
    const InstrumentModel& m = *v.model;
    double rate = m.voiceRate(pitch, 440.0, factor);
    if (rate > 0.0) return rate;
    // Past what this factor keeps stable: as high as it stays stable.
    rate = m.minimumVoiceRate();
    if (m.hasLinearFundamental())
        rate = std::max(rate, std::sqrt(m.modes().fundamentalLambda) / 2.0 * 1.0001);
    return rate > 0.0 ? rate : fs_ * factor;
}

// --- voices ---

void Instrument::startFade(Voice& v) {
    if (!sounding(v)) return;
    if (v.state != VoiceState::kFading) v.fadeLeft = fadeSamples_;
    v.state = VoiceState::kFading;
    v.parked = false;
}

void Instrument::release(Voice& v) {
    v.state = VoiceState::kReleased;
    v.sustained = false;
    v.envStep = envStep_;
}

bool Instrument::blockSounding(int b) const {
    for (int l = 0; l < LaneBlock::kLanes; ++l)
        if (sounding(voices_[At(b * LaneBlock::kLanes + l)])) return true;
    return false;
}

int Instrument::allocate(int factor) {
    const int pool = static_cast<int>(voices_.size());
    for (;;) {
        int playing = 0;
        for (const Voice& v : voices_)
            if (v.state == VoiceState::kHeld || v.state == VoiceState::kReleased) ++playing;
        if (playing < polyphony_) break;
        // The oldest released voice makes room, else the oldest held one.
        Voice* victim = nullptr;
        for (VoiceState wanted : {VoiceState::kReleased, VoiceState::kHeld}) {
            for (Voice& v : voices_)
                if (v.state == wanted && (victim == nullptr || v.age < victim->age)) victim = &v;
            if (victim != nullptr) break;
        }
        if (victim == nullptr) break;
        startFade(*victim);
    }
    const VoiceNetwork* net = &current_->network();
    const int blocks = static_cast<int>(blocks_.size());
    // A free lane beside voices of the same model stepped as often (or up to
    // twice as often: a little more exact, at no extra cost), the fullest
    // such block first; then an empty block.
    int best = -1, bestCount = 0;
    for (int b = 0; b < blocks; ++b) {
        const Block& block = blocks_[At(b)];
        if (block.lanes->network() != net || block.factor < factor || block.factor > 2 * factor)
            continue;
        int count = 0, free = -1;
        for (int l = 0; l < LaneBlock::kLanes; ++l) {
            if (sounding(voices_[At(b * LaneBlock::kLanes + l)]))
                ++count;
            else if (free < 0)
                free = l;
        }
        if (count > 0 && free >= 0 && count > bestCount) {
            best = b * LaneBlock::kLanes + free;
            bestCount = count;
        }
    }
    if (best >= 0) return best;
    for (int b = 0; b < blocks; ++b)
        if (!blockSounding(b)) {
            Block& block = blocks_[At(b)];
            block.lanes->setNetwork(net);
            block.factor = factor;
            block.decimator.reset(factor);
            return b * LaneBlock::kLanes;
        }
    // Everything busy with fades: cut the one nearest its end.
    for (int v = 0; v < pool; ++v) {
        const Voice& voice = voices_[At(v)];
        const Block& block = blockOf(v);
        if (voice.state != VoiceState::kFading || block.lanes->network() != net ||
            block.factor < factor)
            continue;
        if (best < 0 || voice.fadeLeft < voices_[At(best)].fadeLeft) best = v;
    }
    return best;
}

void Instrument::noteOn(int note, int velocity, int channel) {
    if (velocity <= 0) {
        noteOff(note, channel);
        return;
    }
    if (note < 0 || note > 127 || current_ == nullptr) return;
    channel &= 0x0F;
    for (Voice& v : voices_) {
        if (v.state != VoiceState::kHeld && v.state != VoiceState::kReleased) continue;
        // A repeated note starts afresh.
        if (v.note == note && v.noteChannel == channel) startFade(v);
        // A second note on a member channel takes the channel over.
        if (v.channel == channel && memberZone(channel) >= 0) v.channel = -1;
    }
    Voice probe;
    probe.note = note;
    probe.channel = channel;
    probe.bend = bendSemitones(channel);
    probe.pressure = channelPressure_[At(channel)];
    probe.timbre = channelTimbre_[At(channel)];
    probe.model = current_;
    const double pitch = pitchTarget(probe);
    // A fundamental past the host's Nyquist cannot sound at its pitch.
    if (!current_->soundsAt(pitch, 440.0)) return;
    const int factor = current_->oversampling(pitch + kFactorHeadroom, 440.0);
    const int index = allocate(factor);
    if (index < 0) return;
    Voice& v = voices_[At(index)];
    v = probe;
    v.state = VoiceState::kHeld;
    v.noteChannel = channel;
    v.age = nextAge_++;
    Block& block = blockOf(index);
    const int lane = index % LaneBlock::kLanes;
    const double rate = rateFor(v, pitch, block.factor);
    v.pitch.jump(pitch);
    const double strength = std::pow(std::min(velocity, 127) / 127.0, velocityExponent_);
    block.lanes->startLane(lane, rate, strength);
    // The input file plays in the note's time (or in its own, at the host rate).
    v.inputPosition = 0.0;
    v.inputStep = inputFollowsPitch_ ? fs_ / rate : 1.0 / block.factor;
    if (std::abs(v.inputStep - 1.0) < 1e-12) v.inputStep = 1.0;
    const VoiceNetwork& net = current_->network();
    for (int side = 0; side < 2; ++side) {
        int mass = net.io()[At(EngineArrays::kFaderLeft + side)];
        // Without a fader mass that can move, the output mass of its side.
        if (!net.faderMovable(mass)) mass = net.io()[At(EngineArrays::kOutputLeft + side)];
        v.pushMass[At(side)] = net.faderMovable(mass) ? mass : -1;
        const double push = pushTarget(v, side);
        v.push[At(side)].jump(push);
        v.pushed[At(side)] = 0.0;
        if (v.pushMass[At(side)] >= 0 && push != 0.0) {
            block.lanes->shiftLaneMass(lane, v.pushMass[At(side)], push);
            v.pushed[At(side)] = push;
        }
    }
}

void Instrument::noteOff(int note, int channel) {
    channel &= 0x0F;
    for (Voice& v : voices_) {
        if (v.state != VoiceState::kHeld || v.note != note || v.noteChannel != channel) continue;
        if (sustain_)
            v.sustained = true;
        else
            release(v);
    }
}

void Instrument::setSustain(bool down) {
    sustain_ = down;
    if (down) return;
    for (Voice& v : voices_)
        if (v.state == VoiceState::kHeld && v.sustained) release(v);
}

void Instrument::allNotesOff() {
    for (Voice& v : voices_)
        if (v.state == VoiceState::kHeld) {
            if (sustain_)
                v.sustained = true;
            else
                release(v);
        }
}

void Instrument::allSoundOff() {
    for (Voice& v : voices_)
        startFade(v);
}

void Instrument::setPitchBend(int bend, int channel) {
    channel &= 0x0F;
    bend = std::clamp(bend, -8192, 8191);
    const int zone = masterZone(channel);
    if (zone >= 0) zones_[At(zone)].bend = bend;
    channelBend_[At(channel)] = bend;
    const double semitones = bendSemitones(channel);
    for (Voice& v : voices_)
        if (sounding(v) && v.channel == channel) v.bend = semitones;
}

void Instrument::setChannelPressure(double pressure, int channel) {
    if (!std::isfinite(pressure)) return;
    channel &= 0x0F;
    pressure = std::clamp(pressure, 0.0, 1.0);
    const int zone = masterZone(channel);
    if (zone >= 0) zones_[At(zone)].pressure = pressure;
    channelPressure_[At(channel)] = pressure;
    for (Voice& v : voices_)
        if (sounding(v) && v.channel == channel) v.pressure = pressure;
}

void Instrument::setNotePressure(int note, double pressure, int channel) {
    if (!std::isfinite(pressure)) return;
    channel &= 0x0F;
    for (Voice& v : voices_)
        if (sounding(v) && v.channel == channel && v.note == note)
            v.pressure = std::clamp(pressure, 0.0, 1.0);
}

void Instrument::setTimbre(double value, int channel) {
    if (!std::isfinite(value)) return;
    channel &= 0x0F;
    value = std::clamp(value, 0.0, 1.0);
    const int zone = masterZone(channel);
    if (zone >= 0) zones_[At(zone)].timbre = value;
    channelTimbre_[At(channel)] = value;
    for (Voice& v : voices_)
        if (sounding(v) && v.channel == channel) v.timbre = value;
}

void Instrument::setTuning(double a4) {
    if (!(a4 > 0.0) || !std::isfinite(a4)) return;
    options_.tuningA4 = a4;
    parameters_[At(static_cast<int>(InstrumentParameter::kTuning))] = a4;
}

void Instrument::setPitchBendRange(double semitones) {
    if (!std::isfinite(semitones)) return;
    options_.pitchBendRange = std::clamp(semitones, 0.0, 48.0);
    parameters_[At(static_cast<int>(InstrumentParameter::kBendRange))] = options_.pitchBendRange;
    for (int c = 0; c < kChannels; ++c) {
        const double semis = bendSemitones(c);
        for (Voice& v : voices_)
            if (sounding(v) && v.channel == c) v.bend = semis;
    }
}

void Instrument::setRelease(double seconds) {
    if (!std::isfinite(seconds)) return;
    // At least the fade, so that a release never clicks.
    options_.releaseSeconds = std::max(seconds, kFadeSeconds);
    parameters_[At(static_cast<int>(InstrumentParameter::kRelease))] = options_.releaseSeconds;
    envStep_ = std::pow(10.0, -3.0 / (options_.releaseSeconds * fs_));
}

void Instrument::setGainDb(double dB) {
    if (!std::isfinite(dB)) return;
    options_.gainDb = dB;
    parameters_[At(static_cast<int>(InstrumentParameter::kGain))] = dB;
    gainTarget_ = std::pow(10.0, dB / 20.0);
    // Only a sounding voice could click: in silence the level is there at once.
    gainLeft_ = activeVoices() > 0 ? glideSamples_ : 0;
    if (gainLeft_ == 0) gain_ = gainTarget_;
    gainStep_ = (gainTarget_ - gain_) / glideSamples_;
}

void Instrument::setFader(int side, double v) {
    if (side < 0 || side > 1 || !std::isfinite(v)) return;
    fader_[At(side)] = std::clamp(v, -1.0, 1.0);
}

void Instrument::setParameter(InstrumentParameter p, double value) {
    using P = InstrumentParameter;
    value = ClampParameter(p, value);
    parameters_[At(static_cast<int>(p))] = value;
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
        setFader(0, value);
        break;
    case P::kFaderRight:
        setFader(1, value);
        break;
    case P::kPolyphony:
        // Sounding notes ring on; new ones make room down to the new count.
        polyphony_ = static_cast<int>(value);
        options_.voices = polyphony_;
        break;
    case P::kMpe:
        // On: the lower zone with every other channel as a member.
        setZone(0, value > 0.0 ? 15 : 0);
        if (value <= 0.0) setZone(1, 0);
        break;
    case P::kMpeBendRange:
        for (Zone& z : zones_)
            z.memberBendRange = value;
        break;
    case P::kVelocityCurve: {
        constexpr double kExponents[] = {0.5, 1.0, 2.0};
        velocityExponent_ = kExponents[static_cast<int>(value)];
        break;
    }
    case P::kInputFollowsPitch:
        inputFollowsPitch_ = value > 0.0;
        break;
    }
}

int Instrument::activeVoices() const {
    int n = 0;
    for (const Voice& v : voices_)
        if (sounding(v)) ++n;
    return n;
}

bool Instrument::quiet() const {
    const int quietSamples = static_cast<int>(std::lround(kQuietSeconds * fs_));
    for (const Voice& v : voices_)
        if (sounding(v) && v.quietSamples < quietSamples) return false;
    return true;
}

// --- rendering ---

void Instrument::exchangeModels() {
    // A new model only while the one it replaces could be given back.
    Offered offered{};
    while (handoff_.room() > static_cast<std::size_t>(kMaxModels) && handoff_.receive(offered)) {
        offered_ = true;
        setModel(offered.model);
    }
    if (!offered_) return;
    handoff_.flush();
    while (retiredCount_ > 0 && handoff_.room() > 0)
        handoff_.giveBack({retired_[At(--retiredCount_)]});
}

void Instrument::process(float* left, float* right, int frames) {
    exchangeModels();
    for (int done = 0; done < frames;) {
        const int phase = static_cast<int>(clock_ % kControlTick);
        if (phase == 0) controlTick();
        const int n = std::min(kControlTick - phase, frames - done);
        processChunk(left + done, right + done, n);
        done += n;
        clock_ += n;
    }
    retireUnused();
    if (offered_) exchangeModels();
}

void Instrument::compactBlocks() {
    // Two blocks of one model at the host rate whose voices fit in one: the
    // emptier one's voices move into the other, which steps them bit for bit
    // as before (a fade that opened a block for a new note leaves it so).
    const int blocks = static_cast<int>(blocks_.size());
    auto count = [&](int b) {
        int n = 0;
        for (int l = 0; l < LaneBlock::kLanes; ++l)
            if (sounding(voices_[At(b * LaneBlock::kLanes + l)])) ++n;
        return n;
    };
    for (int from = 0; from < blocks; ++from) {
        Block& source = blocks_[At(from)];
        const int moving = count(from);
        if (moving == 0 || source.factor != 1) continue;
        for (int to = 0; to < blocks; ++to) {
            Block& target = blocks_[At(to)];
            const int there = to == from ? 0 : count(to);
            if (there == 0 || target.factor != 1 ||
                target.lanes->network() != source.lanes->network() ||
                there + moving > LaneBlock::kLanes || there < moving)
                continue;
            int free = 0;
            for (int l = 0; l < LaneBlock::kLanes; ++l) {
                Voice& v = voices_[At(from * LaneBlock::kLanes + l)];
                if (!sounding(v)) continue;
                while (sounding(voices_[At(to * LaneBlock::kLanes + free)]))
                    ++free;
                target.lanes->copyLane(*source.lanes, l, free);
                voices_[At(to * LaneBlock::kLanes + free)] = v;
                v = Voice{};
            }
            break;
        }
    }
}

void Instrument::controlTick() {
    compactBlocks();
    for (int index = 0; index < static_cast<int>(voices_.size()); ++index) {
        Voice& v = voices_[At(index)];
        if (!sounding(v)) continue;
        Block& block = blockOf(index);
        const int lane = index % LaneBlock::kLanes;
        v.pitch.to(pitchTarget(v), glideTicks_);
        bool moving = v.pitch.moving();
        if (moving) {
            v.pitch.tick();
            block.lanes->setLaneRate(lane, rateFor(v, v.pitch.value, block.factor));
        }
        for (int side = 0; side < 2; ++side) {
            if (v.pushMass[At(side)] < 0) continue;
            Glide& push = v.push[At(side)];
            push.to(pushTarget(v, side), glideTicks_);
            if (!push.moving()) continue;
            moving = true;
            push.tick();
            block.lanes->shiftLaneMass(lane, v.pushMass[At(side)], push.value - v.pushed[At(side)]);
            v.pushed[At(side)] = push.value;
        }
        if (moving) {
            v.parked = false;
            v.stillSamples = 0;
        } else if (!v.parked && v.stillSamples >= parkSamples_ && !v.model->drivesItself() &&
                   (!v.model->hasInput() ||
                    v.inputPosition >= static_cast<double>(v.model->inputFrames()))) {
            v.parked = true;
        }
    }
}

void Instrument::processChunk(float* left, float* right, int frames) {
    std::fill(mixLeft_.begin(), mixLeft_.begin() + frames, 0.0);
    std::fill(mixRight_.begin(), mixRight_.begin() + frames, 0.0);
    const double fade = 1.0 / fadeSamples_;
    // Full scale of one voice before the output level.
    const double fullScale = 1.0 / std::max(gain_, gainTarget_);
    const int blocks = static_cast<int>(blocks_.size());
    for (int b = 0; b < blocks; ++b) {
        Block& block = blocks_[At(b)];
        bool any = false;
        for (int l = 0; l < LaneBlock::kLanes; ++l) {
            const Voice& v = voices_[At(b * LaneBlock::kLanes + l)];
            if (sounding(v) && !v.parked) any = true;
        }
        if (!any) continue;
        const int steps = frames * block.factor;
        VoiceInput inputs[LaneBlock::kLanes];
        for (int l = 0; l < LaneBlock::kLanes; ++l) {
            Voice& v = voices_[At(b * LaneBlock::kLanes + l)];
            if (!sounding(v) || !v.model->hasInput()) continue;
            if (v.inputStep == 1.0) {
                // At its own speed, frame by frame: as the file holds it.
                inputs[l] = v.model->newInput();
                inputs[l].position = static_cast<std::int64_t>(v.inputPosition);
                v.inputPosition += steps;
                continue;
            }
            std::int16_t* frames16 = laneInput_.data() + At(2 * kScratch * l);
            v.model->fillInput(v.inputPosition, v.inputStep, steps, frames16);
            inputs[l] = {frames16, steps, 0};
        }
        block.lanes->run(steps, inputs, laneLeft_.data(), laneRight_.data());
        blockSteps_ += steps;
        block.decimator.run(frames, laneLeft_.data(), laneRight_.data(), laneLeft_.data(),
                            laneRight_.data());
        for (int l = 0; l < LaneBlock::kLanes; ++l) {
            Voice& v = voices_[At(b * LaneBlock::kLanes + l)];
            if (!sounding(v) || v.parked) continue;
            const double level = v.model->level();
            for (int n = 0; n < frames; ++n) {
                double g = level * v.env;
                if (v.state == VoiceState::kFading) g *= v.fadeLeft * fade;
                double outL = laneLeft_[At(LaneBlock::kLanes * n + l)] * g;
                double outR = laneRight_[At(LaneBlock::kLanes * n + l)] * g;
                // The last guard: a voice that leaves full scale or stops being
                // a number fades out (counted), and nothing non-finite is mixed.
                if (!(std::abs(outL) <= fullScale && std::abs(outR) <= fullScale)) {
                    if (v.state != VoiceState::kFading) {
                        startFade(v);
                        ++silenced_;
                    }
                    if (!std::isfinite(outL)) outL = 0.0;
                    if (!std::isfinite(outR)) outR = 0.0;
                }
                mixLeft_[At(n)] += outL;
                mixRight_[At(n)] += outR;
                const double loud = std::max(std::abs(outL), std::abs(outR));
                v.quietSamples = loud < kEndLevel ? v.quietSamples + 1 : 0;
                v.stillSamples = loud < kStillLevel ? v.stillSamples + 1 : 0;
                v.env *= v.envStep;
                if ((v.state == VoiceState::kFading && --v.fadeLeft <= 0) || v.env < kEndLevel) {
                    v.state = VoiceState::kFree;
                    v.parked = false;
                    break;
                }
            }
        }
    }
    // Parked voices still release: their envelope runs on without a sound.
    for (Voice& v : voices_)
        if (sounding(v) && v.parked) {
            for (int n = 0; n < frames; ++n)
                v.env *= v.envStep;
            v.quietSamples += frames;
            if (v.state == VoiceState::kFading) v.fadeLeft -= frames;
            if (v.env < kEndLevel || (v.state == VoiceState::kFading && v.fadeLeft <= 0)) {
                v.state = VoiceState::kFree;
                v.parked = false;
            }
        }
    for (int n = 0; n < frames; ++n) {
        if (gainLeft_ > 0) gain_ = --gainLeft_ == 0 ? gainTarget_ : gain_ + gainStep_;
        const double l = mixLeft_[At(n)] * gain_, r = mixRight_[At(n)] * gain_;
        const double loud = std::max(std::abs(l), std::abs(r));
        if (loud > 1.0) ++limited_;
        if (loud > mixPeak_) mixPeak_ = loud;
        left[n] = static_cast<float>(SoftClip(l));
        right[n] = static_cast<float>(SoftClip(r));
    }
}

} // namespace kymata
