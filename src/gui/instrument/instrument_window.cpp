// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/instrument/instrument_window.h"

#include "core/analysis/notes.h"
#include "core/instrument/instrument_model.h"
#include "core/instrument/instrument_parameters.h"
#include "gui/app/command_ids.h"
#include "gui/editor/editor_window.h"
#include "gui/instrument/document_commands.h"
#include "gui/instrument/keyboard_strip.h"
#include "gui/instrument/live_player.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace kymata {

namespace {

using namespace cmd;

// The commands the window passes to the document it plays.
constexpr int kDocumentCommands[] = {kRenderRam, kRenderDisk};

// An edit waits this long for the next one before the model is prepared: a
// drag is one rebuild, not one per mouse move.
constexpr int kRebuildDelayMs = 150;
// The tick counts below are in refreshes of this length: 4 x 50 ms is the 200 ms of the activity
// light, 20 x 50 ms the second of the clip light and of the latency.
constexpr int kRefreshMs = 50;
constexpr int kActivityTicks = 4; // the light stays on 200 ms after a message
// Serves as the lower end of the meter's range and as the reading for silence, so the two cannot
// drift apart.
constexpr int kMeterFloorDb = -60;
constexpr int kLatencyEvery = 20; // refreshes
constexpr int kClipTicks = 20;    // the clip light stays on a second
// Must contain LivePlayer::kBlockFrames: the constructor looks that size up here to select it, and
// a size not found would leave the box with nothing selected.
constexpr int kBlocks[] = {64, 128, 256, 512, 1024, 2048};

// A spin box's range, default and unit from the parameter table.
void FromTable(QDoubleSpinBox* box, InstrumentParameter p) {
    // Call this after setDecimals: the box rounds its range and its value to the decimals it has
    // at the time.
    const ParameterInfo& info = InfoOf(p);
    // The range goes in before the value. A fresh QDoubleSpinBox ends at 99.99, so a value such as
    // 440 set first would be cut down to that.
    box->setRange(info.minimum, info.maximum);
    box->setValue(info.defaultValue);
    // The names and units are string views, which need not end in a zero byte, so their lengths
    // are passed along.
    box->setToolTip(QStringLiteral("%1: %2 to %3 %4 (default %5)")
                        .arg(QString::fromUtf8(info.name.data(), qsizetype(info.name.size())))
                        .arg(info.minimum)
                        .arg(info.maximum)
                        .arg(QString::fromUtf8(info.unit.data(), qsizetype(info.unit.size())))
                        .arg(info.defaultValue));
}

QString Text(std::string_view text) {
    // The length is given because a string_view need not end in a zero byte.
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

QString NoteText(int note) {
    return QString::fromStdString(NoteName(note));
}

// The core's reasons are pieces of a sentence ("the model has no masses to
// play"); on a line of their own they read as one.
QString Sentence(QString text) {
    // An empty reason stays empty. It has no first character to raise, and a lone full stop would
    // look like a message.
    if (text.isEmpty()) return text;
    text[0] = text[0].toUpper();
    if (!text.endsWith(QLatin1Char('.')) && !text.endsWith(QLatin1Char('!')) &&
        !text.endsWith(QLatin1Char('?')))
        text += QLatin1Char('.');
    return text;
}

// What a port has taken in, once it is open or has had any.
QString CountText(bool open, std::uint32_t received) {
    // A closed port that never received anything adds nothing to its line, an open one shows " (0
    // messages)", and one that closed after some traffic keeps its count.
    if (!open && received == 0) return QString();
    return received == 1 ? QStringLiteral(" (1 message)")
                         : QStringLiteral(" (%1 messages)").arg(received);
}

// Makes the label for a line of status text: it wraps, so a long reason does not widen the window,
// and it can be selected with the mouse for copying. The parent owns it.
QLabel* Line(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setWordWrap(true);
    return label;
}

} // namespace

// Builds everything in a fixed order: the player first, since boxes read its options; then the
// widgets with their starting values; then the connections; then the timers and the player's
// start. Because values are set before anything is connected, filling the boxes sends nothing to
// the player. For the same reason the lines that depend on the player are filled by hand at the
// end, through portsChanged() and modelChanged(). A control added here should keep to that order.
InstrumentWindow::InstrumentWindow(bool soundOutput, QWidget* parent) : QWidget(parent) {
    setWindowTitle(kTitle);
    player_ = new LivePlayer(this);

    document_ = Line(this);
    midi_ = Line(this);
    activity_ = new QLabel(this);
    activity_->setFixedWidth(16);
    jack_ = Line(this);
    output_ = Line(this);
    root_ = Line(this);
    highest_ = Line(this);
    status_ = Line(this);
    status_->setStyleSheet(QStringLiteral("color: #a03010"));
    using P = InstrumentParameter;
    voices_ = new QSpinBox(this);
    const ParameterInfo& polyphony = InfoOf(P::kPolyphony);
    voices_->setRange(int(polyphony.minimum), int(polyphony.maximum));
    // Taken from the player's options and not from the table's default, so the box shows what the
    // player really uses when the window opens.
    voices_->setValue(player_->options().voices);
    voices_->setSuffix(QStringLiteral(" voices"));
    sounding_ = new QLabel(this);
    tuning_ = new QDoubleSpinBox(this);
    tuning_->setDecimals(1);
    tuning_->setSingleStep(0.5);
    FromTable(tuning_, P::kTuning);
    tuning_->setPrefix(QStringLiteral("A4 = "));
    tuning_->setSuffix(QStringLiteral(" Hz"));
    release_ = new QDoubleSpinBox(this);
    release_->setDecimals(2);
    release_->setSingleStep(0.05);
    FromTable(release_, P::kRelease);
    release_->setSuffix(QStringLiteral(" s"));
    level_ = new QSlider(Qt::Horizontal, this);
    const ParameterInfo& gain = InfoOf(P::kGain);
    level_->setRange(int(gain.minimum), int(gain.maximum));
    // The slider holds whole dB only, so a default with a fraction is rounded to the nearest step.
    level_->setValue(int(std::lround(gain.defaultValue)));
    mpe_ = new QCheckBox(QStringLiteral("MPE: member channels carry each note's bend, pressure "
                                        "and CC 74"),
                         this);
    mpe_->setChecked(InfoOf(P::kMpe).defaultValue != 0.0);
    velocity_ = new QComboBox(this);
    for (std::string_view choice : InfoOf(P::kVelocityCurve).choices)
        velocity_->addItem(Text(choice));
    // The default is an index into the table's choices, so the items must be added in the table's
    // order. The handler below sends the same index back as the parameter's value.
    velocity_->setCurrentIndex(int(InfoOf(P::kVelocityCurve).defaultValue));
    expression_ = Line(this);
    expression_->setText(QStringLiteral(
        "Pressure (channel or polyphonic aftertouch) and CC 74 shape each note while it "
        "sounds: they push that note's left and right fader masses (its output masses on a "
        "model without them), as CC 1 and CC 11 do for all notes."));
    // Left empty here: listInputs() fills it, first by way of the portsChanged() call at the end
    // of the constructor.
    input_ = new QComboBox(this);
    input_->setToolTip(QStringLiteral("Where notes come from: every MIDI device (and whatever "
                                      "connects itself), or one source alone"));
    channel_ = new QComboBox(this);
    // The item's data is what the player gets: -1 for all channels, otherwise the channel counted
    // from 0, so "Channel 1" carries 0 and "Channel 16" carries 15.
    channel_->addItem(QStringLiteral("All channels"), -1);
    for (int ch = 1; ch <= 16; ++ch)
        channel_->addItem(QStringLiteral("Channel %1").arg(ch), ch - 1);
    outputChoice_ = new QComboBox(this);
    // Each item carries its LiveSession::Output value as an int, which the handler casts back. The
    // order of the items is therefore free to change.
    outputChoice_->addItem(QStringLiteral("JACK when a server runs, else the sound server"),
                           int(LiveSession::Output::kAutomatic));
    outputChoice_->addItem(QStringLiteral("Sound server"), int(LiveSession::Output::kSoundServer));
    outputChoice_->addItem(QStringLiteral("JACK"), int(LiveSession::Output::kJack));
    block_ = new QComboBox(this);
    for (int frames : kBlocks)
        block_->addItem(QStringLiteral("%1 frames").arg(frames), frames);
    // Selected by the frame count in the item's data, not by position, so kBlocks can grow without
    // touching this line.
    block_->setCurrentIndex(block_->findData(LivePlayer::kBlockFrames));
    block_->setToolTip(QStringLiteral("The block asked of the sound server: a larger one drops "
                                      "out less on a busy machine, and is heard later. JACK "
                                      "keeps its own period."));
    underruns_ = new QLabel(this);
    priority_ = Line(this);
    typing_ = Line(this);
    clip_ = new QLabel(QStringLiteral("CLIP"), this);
    clip_->setAlignment(Qt::AlignCenter);
    clip_->setFixedWidth(40);
    clip_->setToolTip(QStringLiteral("Lit when the output was limited (chords past full scale): "
                                     "lower the output level"));
    levelText_ = new QLabel(this);
    levelText_->setMinimumWidth(56);
    meter_ = new QProgressBar(this);
    // QProgressBar ignores a value outside its range, so refresh() has to bring each reading
    // within these limits first.
    meter_->setRange(kMeterFloorDb, 0);
    meter_->setTextVisible(false);
    meter_->setMaximumHeight(10);
    keyboard_ = new KeyboardStrip(this);
    auto* down = new QPushButton(QStringLiteral("<"), this);
    auto* up = new QPushButton(QStringLiteral(">"), this);
    down->setToolTip(QStringLiteral("An octave down"));
    up->setToolTip(QStringLiteral("An octave up"));
    for (QPushButton* b : {down, up}) {
        b->setFixedWidth(28);
        // The octave buttons must not take the focus. The strip lets go of all typed notes when it
        // loses the focus, so a click here would cut them off and stop the typing.
        b->setFocusPolicy(Qt::NoFocus);
    }

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Document:"), document_);
    auto* midiRow = new QHBoxLayout;
    midiRow->addWidget(activity_);
    midiRow->addWidget(midi_, 1);
    form->addRow(QStringLiteral("MIDI:"), midiRow);
    form->addRow(QStringLiteral("JACK:"), jack_);
    form->addRow(QStringLiteral("MIDI input:"), input_);
    form->addRow(QStringLiteral("MIDI channel:"), channel_);
    form->addRow(QStringLiteral("Sound output:"), outputChoice_);
    form->addRow(QString(), output_);
    auto* blockRow = new QHBoxLayout;
    blockRow->addWidget(block_);
    blockRow->addWidget(underruns_, 1);
    form->addRow(QStringLiteral("Block:"), blockRow);
    form->addRow(QStringLiteral("Priority:"), priority_);
    form->addRow(QStringLiteral("Root note:"), root_);
    form->addRow(QStringLiteral("Notes:"), highest_);
    auto* voicesRow = new QHBoxLayout;
    voicesRow->addWidget(voices_);
    voicesRow->addWidget(sounding_, 1);
    form->addRow(QStringLiteral("Polyphony:"), voicesRow);
    form->addRow(QStringLiteral("Tuning:"), tuning_);
    form->addRow(QStringLiteral("Release:"), release_);
    form->addRow(QStringLiteral("Velocity curve:"), velocity_);
    form->addRow(QString(), mpe_);
    form->addRow(QString(), expression_);
    auto* levelRow = new QHBoxLayout;
    levelRow->addWidget(level_, 1);
    levelRow->addWidget(levelText_);
    form->addRow(QStringLiteral("Output level:"), levelRow);
    auto* meterRow = new QHBoxLayout;
    meterRow->addWidget(meter_, 1);
    meterRow->addWidget(clip_);
    form->addRow(QString(), meterRow);
    auto* keys = new QHBoxLayout;
    keys->addWidget(down);
    keys->addWidget(keyboard_, 1);
    keys->addWidget(up);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(status_);
    layout->addLayout(keys);
    layout->addWidget(typing_);
    layout->addStretch(1);

    connect(voices_, &QSpinBox::valueChanged, player_, &LivePlayer::setVoices);
    connect(tuning_, &QDoubleSpinBox::valueChanged, player_, &LivePlayer::setTuning);
    connect(release_, &QDoubleSpinBox::valueChanged, player_, &LivePlayer::setRelease);
    // The slider's whole dB go to the player as they are, and the text beside it follows in the
    // same step.
    connect(level_, &QSlider::valueChanged, this, [this](int dB) {
        player_->setGainDb(dB);
        levelText_->setText(QStringLiteral("%1 dB").arg(dB));
    });
    // The slider got its value before the handler was connected, so the first text is set by hand.
    levelText_->setText(QStringLiteral("%1 dB").arg(level_->value()));
    connect(mpe_, &QCheckBox::toggled, this,
            [this](bool on) { player_->setParameter(InstrumentParameter::kMpe, on ? 1.0 : 0.0); });
    connect(velocity_, &QComboBox::currentIndexChanged, this, [this](int index) {
        player_->setParameter(InstrumentParameter::kVelocityCurve, index);
    });
    // Uses activated, which fires only when the user picks an item. listInputs() refills the box
    // whenever the ports change, and that must not be taken for a new choice.
    connect(input_, &QComboBox::activated, this, [this](int index) {
        player_->session().setMidiInput(input_->itemData(index).toString().toStdString());
        midi_->setText(midiText());
    });
    connect(channel_, &QComboBox::currentIndexChanged, this,
            [this](int index) { player_->setChannel(channel_->itemData(index).toInt()); });
    // The lines are read again at once, so that the output, the priority and whether the block can
    // be chosen match the new output.
    connect(outputChoice_, &QComboBox::currentIndexChanged, this, [this](int index) {
        player_->setOutput(LiveSession::Output(outputChoice_->itemData(index).toInt()));
        portsChanged();
    });
    connect(block_, &QComboBox::currentIndexChanged, this, [this](int index) {
        player_->setBlockFrames(block_->itemData(index).toInt());
        portsChanged();
    });
    connect(keyboard_, &KeyboardStrip::typingChanged, this,
            [this] { typing_->setText(typingText()); });
    connect(player_, &LivePlayer::portsChanged, this, &InstrumentWindow::portsChanged);
    connect(keyboard_, &KeyboardStrip::noteOn, player_, &LivePlayer::noteOn);
    connect(keyboard_, &KeyboardStrip::noteOff, player_, &LivePlayer::noteOff);
    // Moves by 12 semitones, and the strip keeps the result within the MIDI range. setFirstNote()
    // emits no typingChanged, so the line naming the first key is renewed here.
    connect(down, &QPushButton::clicked, this, [this] {
        keyboard_->setFirstNote(keyboard_->firstNote() - 12);
        typing_->setText(typingText());
    });
    connect(up, &QPushButton::clicked, this, [this] {
        keyboard_->setFirstNote(keyboard_->firstNote() + 12);
        typing_->setText(typingText());
    });
    connect(player_, &LivePlayer::modelChanged, this, &InstrumentWindow::modelChanged);

    rebuildTimer_ = new QTimer(this);
    // With a single shot, each start() during a drag begins the wait again and one timeout follows
    // the last edit.
    rebuildTimer_->setSingleShot(true);
    rebuildTimer_->setInterval(kRebuildDelayMs);
    connect(rebuildTimer_, &QTimer::timeout, this, &InstrumentWindow::rebuild);
    refreshTimer_ = new QTimer(this);
    refreshTimer_->setInterval(kRefreshMs);
    connect(refreshTimer_, &QTimer::timeout, this, &InstrumentWindow::refresh);

    // Comes after the connections, so whatever the player signals while it starts already reaches
    // this window.
    player_->start(soundOutput);
    portsChanged();
    modelChanged();
    refreshTimer_->start();
}

// The focus is asked for from the event loop, not from within the event. With keyboard_ as the
// timer's context, the call is dropped if the strip is destroyed before it runs.
void InstrumentWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Once the window is in place (an MDI child is shown before it is active).
    QTimer::singleShot(0, keyboard_, [this] { keyboard_->setFocus(Qt::OtherFocusReason); });
}

InstrumentWindow::~InstrumentWindow() {
    // The player stops its output and ports before anything else goes.
    delete player_;
}

// Null when nothing is followed, and also once the document is destroyed, since doc_ is a
// QPointer.
EditorWindow* InstrumentWindow::document() const {
    return doc_;
}

// Moves the window from one document to another, or to none. Following the same document again
// does nothing, so activating it repeatedly does not rebuild the model.
void InstrumentWindow::follow(EditorWindow* doc) {
    // The test lets null through even when doc_ is null already. QObject clears its QPointers
    // before it emits destroyed, so doc_ is null by the time docGone_ calls follow(nullptr);
    // comparing the two alone would skip the clean-up below.
    if (doc && doc == doc_) return;
    // Both connections to the old document go before doc_ changes, or its edits would go on
    // scheduling rebuilds here. On the first call there is nothing to disconnect, which does no
    // harm.
    disconnect(docChanged_);
    disconnect(docGone_);
    doc_ = doc;
    if (doc) {
        docChanged_ =
            connect(doc, &EditorWindow::soundChanged, this, &InstrumentWindow::scheduleRebuild);
        // A document that closes takes its instrument along (its notes ring out).
        docGone_ = connect(doc, &QObject::destroyed, this, [this] { follow(nullptr); });
        const QString name = QFileInfo(doc->fileName()).fileName();
        setWindowTitle(kTitle + QStringLiteral(" - ") + name);
        document_->setText(name);
        // A rebuild still waiting from the old document is dropped: the new one is prepared at
        // once, and a late timeout would only prepare it again.
        rebuildTimer_->stop();
        rebuild();
    } else {
        rebuildTimer_->stop();
        setWindowTitle(kTitle);
        document_->setText(QStringLiteral("none"));
        player_->clearModel();
        // Must come after doc_ is set to null, as statusText() looks at it first to choose the
        // line about having no document.
        status_->setText(statusText());
    }
}

void InstrumentWindow::scheduleRebuild() {
    // Starting a running timer restarts it. Edits at 0, 100 and 200 ms give a single rebuild at
    // 350 ms, made from the document as it stands then.
    rebuildTimer_->start();
}

void InstrumentWindow::rebuild() {
    // The document may have gone, as doc_ turns null by itself when it is destroyed.
    if (!doc_) return;
    // The model and settings are read at this moment, so all edits made during the wait are in
    // them. An untitled document passes an empty file name.
    player_->setModel(doc_->model(), doc_->settings(),
                      doc_->isUntitled() ? QString() : doc_->fileName());
    // Shows the preparing line if the player is still at work; modelChanged() replaces it when the
    // player reports.
    status_->setText(statusText());
}

// Brings the lines and the strip up to date with the player's model, or with its absence. It runs
// on the player's signal and once from the constructor, so it has to cope with a null model.
void InstrumentWindow::modelChanged() {
    root_->setText(rootText());
    highest_->setText(highestText());
    status_->setText(statusText());
    if (const InstrumentModel* m = player_->model()) {
        // The marks change with each model, but the strip moves only if the root lies outside the
        // keys on show. An edit that leaves the root in view does not shift the octave under the
        // player's hands.
        keyboard_->setMarks(m->rootNote(), m->highestPlayableNote());
        // The keys start at the C below the root, so the root is on them.
        if (m->rootNote() < keyboard_->firstNote() ||
            m->rootNote() >= keyboard_->firstNote() + KeyboardStrip::kKeys)
            keyboard_->setFirstNote(m->rootNote());
    } else {
        // The strip reads negative notes as no root mark and no highest key.
        keyboard_->setMarks(-1, -1);
    }
    // Last, because setFirstNote() above may have changed the note this line names.
    typing_->setText(typingText());
}

// Rebuilds the list of sources while keeping the session's choice selected. The choice is read
// from the session, not from the box, which is about to be emptied.
void InstrumentWindow::listInputs() {
    const QString chosen = QString::fromStdString(player_->session().midiInput());
    // Clearing and refilling changes the current item several times; the blocker keeps the box
    // quiet until the function returns.
    QSignalBlocker quiet(input_);
    input_->clear();
    input_->addItem(QStringLiteral("Every MIDI device"), QString());
    for (const MidiSource& s : player_->session().midiInputs())
        input_->addItem(QString::fromStdString(s.name), QString::fromStdString(s.id));
    int index = input_->findData(chosen);
    if (index < 0) {
        // The one chosen has gone: it stays on the list, marked.
        input_->addItem(chosen + QStringLiteral(" (not there)"), chosen);
        // The item just added is the last one, hence count - 1. The session's own choice is not
        // altered.
        index = input_->count() - 1;
    }
    input_->setCurrentIndex(index);
}

// Reads everything about the ports and the output again instead of tracking what changed. It is
// called at the start, on the player's signal, and after the user changes the output or the block.
void InstrumentWindow::portsChanged() {
    listInputs();
    midi_->setText(midiText());
    jack_->setText(jackText());
    output_->setText(outputText());
    priority_->setText(player_->priorityStatus());
    underruns_->setText(underrunText());
    // Under JACK audio the period is the server's, so a choice made here would have no effect.
    block_->setEnabled(!player_->session().jackAudio());
}

QString InstrumentWindow::outputText() const {
    return player_->outputStatus();
}

QString InstrumentWindow::underrunText() const {
    const std::uint32_t n = player_->session().underruns();
    return n == 1 ? QStringLiteral("1 underrun") : QStringLiteral("%1 underruns").arg(n);
}

// Built from the strip's present first note and velocity, so it must be set again after either
// changes: typingChanged covers the keys, and the octave buttons and modelChanged() do it
// themselves.
QString InstrumentWindow::typingText() const {
    const int first = keyboard_->firstNote();
    return QStringLiteral("Computer keys: A S D F G H J K L ; play the white keys from %1, "
                          "W E T Y U O P the black ones; Z X octave, C V velocity (%2). "
                          "Ctrl+click holds a key for chords; Escape lets all go.")
        .arg(NoteText(first))
        .arg(keyboard_->typingVelocity());
}

QString InstrumentWindow::midiText() const {
    // Joins the port's status, its message count and, if there is one, the reason the chosen input
    // failed.
    QString text = player_->alsaStatus() + CountText(player_->alsaOpen(), player_->alsaReceived());
    const std::string& why = player_->session().inputError();
    if (!why.empty()) text += QStringLiteral("; MIDI input: %1").arg(QString::fromStdString(why));
    return text;
}

QString InstrumentWindow::jackText() const {
    return player_->jackStatus() + CountText(player_->jackOpen(), player_->jackReceived());
}

// Gives a dash without a model, the root note with an explanation where there is no linear
// fundamental, and otherwise the note with its frequency and its distance in cents.
QString InstrumentWindow::rootText() const {
    const InstrumentModel* m = player_->model();
    if (!m) return QStringLiteral("-");
    if (!m->hasLinearFundamental())
        return QStringLiteral("%1 (no linear fundamental: the model plays at its own pace there)")
            .arg(NoteText(m->rootNote()));
    const double cents = m->rootCents();
    return QStringLiteral("%1, fundamental %2 Hz, %3%4 cents")
        .arg(NoteText(m->rootNote()))
        .arg(m->fundamentalHz(), 0, 'f', 2)
        .arg(cents >= 0 ? QStringLiteral("+") : QString())
        .arg(std::lround(cents));
}

QString InstrumentWindow::highestText() const {
    const InstrumentModel* m = player_->model();
    if (!m) return QStringLiteral("-");
    // What the keys cost, now that every key plays.
    return QString::fromStdString(NoteCostText(*m, player_->options().tuningA4));
}

// The first case that applies wins, so the order counts: no document, then preparing, then an
// error, then the note on stability. While a model is being prepared no error is shown. An empty
// result means there is nothing to report.
QString InstrumentWindow::statusText() const {
    if (!doc_) return QStringLiteral("No document to play: open or make one.");
    if (player_->preparing()) return QStringLiteral("Preparing the model...");
    if (!player_->modelError().isEmpty()) return Sentence(player_->modelError());
    const InstrumentModel* m = player_->model();
    // Not an error: the model plays, and the line only explains the rate its notes run at and what
    // they cost.
    if (m && !m->modes().stable)
        return QStringLiteral("At its own pitch the network is unstable at %1 Hz: its notes run "
                              "at a multiple of that rate, so every key plays (%2).")
            .arg(std::lround(m->sampleRate()))
            .arg(highestText());
    return QString();
}

// Polls the player and its engine every kRefreshMs and updates the lights, the meter and the
// counts. The lights are timed by counting calls, so extra direct calls make them go out sooner.
void InstrumentWindow::refresh() {
    LivePlayer& p = *player_;
    p.reclaim();
    const std::uint32_t midi = p.midiReceived();
    // Tests for a difference, not for a larger number, so a counter that wraps round still lights
    // the dot.
    if (midi != lastMidi_) {
        lastMidi_ = midi;
        // Each new message starts the count afresh. After the last one, four quiet refreshes take
        // it from 4 to 0 and the light goes dark.
        activityTicks_ = kActivityTicks;
        midi_->setText(midiText());
        jack_->setText(jackText());
    } else if (activityTicks_ > 0) {
        --activityTicks_;
    }
    const QString dot = QStringLiteral("\u25CF");
    // The dot itself stays the same; its colour tells the state: grey with neither port open,
    // bright green after a message, dark green when open and idle.
    activity_->setText(dot);
    // Lit by either port: notes may come in at JACK with the sequencer missing.
    activity_->setStyleSheet(!p.alsaOpen() && !p.jackOpen() ? QStringLiteral("color: #c0c0c0")
                             : activityTicks_ > 0           ? QStringLiteral("color: #20c020")
                                                            : QStringLiteral("color: #305030"));
    activity_->setToolTip(QStringLiteral("MIDI activity"));
    const int dropped = p.engine().droppedNotes();
    QString sounding = QStringLiteral("%1 sounding").arg(p.engine().activeVoices());
    if (dropped > 0)
        sounding +=
            QStringLiteral("; %1 notes above the highest playable one left out").arg(dropped);
    sounding_->setText(sounding);
    const float peak = p.engine().takePeak();
    // Silence is handled apart, as the logarithm of 0 has no finite value. A peak of 0.5 gives -6
    // dB, and one of 0.0001 gives -80, which is raised to the floor of -60.
    const int db = peak > 0.0f ? std::max(kMeterFloorDb, int(std::lround(20.0 * std::log10(peak))))
                               : kMeterFloorDb;
    // A peak of 2.0 gives +6 dB and is shown as 0. Passed on unchanged, it would be ignored by the
    // bar, which would stay at its previous reading.
    meter_->setValue(std::min(0, db));
    // Cheap to call every time, since the strip repaints only when the set of held notes differs.
    keyboard_->setHeld(p.heldNotes());
    if (p.engine().takeLimited())
        clipTicks_ = kClipTicks;
    else if (clipTicks_ > 0)
        --clipTicks_;
    clip_->setStyleSheet(
        clipTicks_ > 0 ? QStringLiteral("background: #e02020; color: white; font-weight: bold")
                       : QStringLiteral("background: #f0e0e0; color: #b09090"));
    underruns_->setText(underrunText());
    // The latency is asked of the server about once a second: asking takes
    // the lock its audio thread runs under.
    if (p.session().outputOpen() && ++refreshes_ % kLatencyEvery == 0) {
        // The counter advances only while the output is open, so a closed one is not queried. 20
        // refreshes of 50 ms make the second.
        output_->setText(outputText());
        priority_->setText(p.priorityStatus());
    }
}

bool InstrumentWindow::handleCommand(int number) {
    // Reported as handled with nothing to do, because this window being there is what the command
    // asks for.
    if (number == kInstrument) return true;
    // Uses the same list that documentCommands() reports, so what the menus offer and what is
    // passed on agree.
    return PassToDocument(doc_, kDocumentCommands, number);
}

void InstrumentWindow::childActivated() {
    // Turns the call from the ChildWindow interface into a Qt signal that others can connect to.
    emit activated();
}

std::span<const int> InstrumentWindow::documentCommands() {
    // The span points at a constant array that lives as long as the program, so callers may keep
    // it.
    return kDocumentCommands;
}

} // namespace kymata
