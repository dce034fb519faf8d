// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Instrument window: the active document played live. It shows the MIDI
// ports and their activity, the sound output (JACK's ports while a JACK server
// runs, else the sound server) with its latency, underruns and priority, the
// root note with its fundamental and cents, what the notes cost and a clip
// light; it chooses the MIDI channel, the output and the block, and sets
// the polyphony, tuning, release, output level, MPE and velocity curve (ranges
// and defaults from the instrument's parameter table). Its keyboard strip
// plays with the mouse and the computer's keys. An edit of the document
// rebuilds the instrument for the next notes while the sounding ones ring on
// with the model they began with.
#include "gui/app/child_window.h"

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <span>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QProgressBar;
class QSlider;
class QSpinBox;
class QTimer;

namespace kymata {

class EditorWindow;
class KeyboardStrip;
class LivePlayer;

class InstrumentWindow : public QWidget, public ChildWindow {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("Instrument");

    // soundOutput false leaves the output closed (tests drive the engine).
    explicit InstrumentWindow(bool soundOutput = true, QWidget* parent = nullptr);
    ~InstrumentWindow() override;

    // Plays doc from now on (null: nothing); its edits rebuild the instrument.
    void follow(EditorWindow* doc);
    EditorWindow* document() const;

    LivePlayer& player() { return *player_; }
    KeyboardStrip* keyboard() const { return keyboard_; }
    // The lines on show (tests and screenshots).
    QString midiText() const;
    QString jackText() const;
    QString rootText() const;
    QString highestText() const;
    QString statusText() const;
    QSpinBox* voicesBox() const { return voices_; }
    QDoubleSpinBox* tuningBox() const { return tuning_; }
    QDoubleSpinBox* releaseBox() const { return release_; }
    QSlider* levelSlider() const { return level_; }
    QComboBox* channelBox() const { return channel_; }
    QComboBox* inputBox() const { return input_; }
    QComboBox* outputBox() const { return outputChoice_; }
    QComboBox* blockBox() const { return block_; }
    QCheckBox* mpeBox() const { return mpe_; }
    QComboBox* velocityBox() const { return velocity_; }
    QString outputText() const;
    QString underrunText() const;
    QString typingText() const;
    // Whether the clip light is lit (a sample was limited in the last second).
    bool clipLit() const { return clipTicks_ > 0; }
    // Refreshes the figures of the audio thread now (a timer does it too).
    void refresh();

    // Render to RAM and to Disk go to the document played; the Instrument
    // command finds this window open.
    bool handleCommand(int number) override;
    bool canClose() override { return true; }
    void childActivated() override;
    void approveClose() override {}
    // The commands it passes to the document it plays (Render to RAM and to Disk).
    static std::span<const int> documentCommands();

protected:
    // The computer's keys play as soon as the window shows.
    void showEvent(QShowEvent* event) override;

signals:
    // The window became the active one: the menus show only the commands it
    // takes or passes on.
    void activated();

private:
    void scheduleRebuild();
    void rebuild();
    void modelChanged();
    void portsChanged();
    void listInputs();

    LivePlayer* player_ = nullptr;
    QPointer<EditorWindow> doc_;
    QMetaObject::Connection docChanged_;
    QMetaObject::Connection docGone_;
    QTimer* rebuildTimer_ = nullptr;
    QTimer* refreshTimer_ = nullptr;
    std::uint32_t lastMidi_ = 0;
    int activityTicks_ = 0;
    int refreshes_ = 0;
    int clipTicks_ = 0;

    QLabel* document_ = nullptr;
    QLabel* midi_ = nullptr;
    QLabel* activity_ = nullptr;
    QLabel* jack_ = nullptr;
    QLabel* output_ = nullptr;
    QLabel* root_ = nullptr;
    QLabel* highest_ = nullptr;
    QLabel* sounding_ = nullptr;
    QLabel* status_ = nullptr;
    QSpinBox* voices_ = nullptr;
    QDoubleSpinBox* tuning_ = nullptr;
    QDoubleSpinBox* release_ = nullptr;
    QSlider* level_ = nullptr;
    QLabel* levelText_ = nullptr;
    QProgressBar* meter_ = nullptr;
    QLabel* clip_ = nullptr;
    QLabel* underruns_ = nullptr;
    QLabel* priority_ = nullptr;
    QLabel* typing_ = nullptr;
    QLabel* expression_ = nullptr;
    QComboBox* channel_ = nullptr;
    QComboBox* input_ = nullptr;
    QComboBox* outputChoice_ = nullptr;
    QComboBox* block_ = nullptr;
    QCheckBox* mpe_ = nullptr;
    QComboBox* velocity_ = nullptr;
    KeyboardStrip* keyboard_ = nullptr;
};

} // namespace kymata
