// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Sound window: what a render sounds like. Both channels' waveform (zoom and
// scroll with the wheel, a cursor that follows playback) over the spectrum,
// which marks every mode the model is predicted to ring at. One per document,
// refreshed by each render of it.
#include "gui/app/child_window.h"
#include "gui/instrument/min_max_pyramid.h"
#include "gui/instrument/sound_data.h"

#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <span>
#include <vector>

class QLabel;
class QPushButton;
class QScrollBar;
class QTimer;

namespace kymata {

class EditorWindow;
class FrequencyView;
class WaveformView;

class SoundWindow : public QWidget, public ChildWindow {
    Q_OBJECT
public:
    static inline const QString kTitlePrefix = QStringLiteral("Sound - ");

    // A window for doc's renders (doc may be null: a file of its own); the
    // title names documentName without its folder.
    SoundWindow(EditorWindow* doc, const QString& documentName, QWidget* parent = nullptr);
    ~SoundWindow() override;

    // Reads the sound from path and shows it; the spectrum follows when it
    // has been computed. False, the window saying why, when it cannot be read.
    bool loadFile(const QString& path);
    // The predicted modes in Hz (ascending) and the line that names the
    // fundamental; shown as markers on the spectrum, those a listener hears
    // (heardWeights, as AnalyseHeardModes weighs them; empty: all) stronger.
    void setModes(std::vector<double> modesHz, const QString& fundamentalText,
                  std::vector<double> heardWeights = {});

    const SoundData& sound() const { return *sound_; }
    WaveformView* waveform() const { return waveform_; }
    FrequencyView* spectrum() const { return spectrum_; }
    // The document whose renders this shows; null once it is gone.
    EditorWindow* document() const;
    QString infoText() const;

    // Render to RAM and to Disk and the Instrument go to the document.
    bool handleCommand(int number) override;
    bool canClose() override { return true; }
    void childActivated() override;
    void approveClose() override {}

    // The commands it passes to its document (Render to RAM and to Disk, Instrument).
    static std::span<const int> documentCommands();

signals:
    // The spectrum of the last loaded sound is on show.
    void spectrumReady();
    // The window became the active one: the menus show only the commands it
    // passes on.
    void activated();

private:
    void startSpectrum();
    void followPlayback();
    void updateScrollBar();
    void play();

    QPointer<EditorWindow> doc_;
    QString path_;
    QDateTime loadedStamp_;
    // Shared with the spectrum's worker, which may outlive a newer load.
    std::shared_ptr<const SoundData> sound_ = std::make_shared<SoundData>();
    std::unique_ptr<MinMaxPyramid> pyramids_[2];
    int generation_ = 0;
    QString modesText_;
    QString error_;

    QLabel* info_ = nullptr;
    WaveformView* waveform_ = nullptr;
    QScrollBar* scroll_ = nullptr;
    FrequencyView* spectrum_ = nullptr;
    QPushButton* playButton_ = nullptr;
    QPushButton* allButton_ = nullptr;
    QTimer* playTimer_ = nullptr;
};

} // namespace kymata
