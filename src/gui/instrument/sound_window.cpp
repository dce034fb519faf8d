// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/instrument/sound_window.h"

#include "audio_qt/qt_wave_device_play.h"
#include "core/audio/wave_player.h"
#include "gui/app/command_ids.h"
#include "gui/app/file_names.h"
#include "gui/audio/show_play_error.h"
#include "gui/editor/editor_window.h"
#include "gui/editor/render_services.h"
#include "gui/instrument/document_commands.h"
#include "gui/instrument/frequency_levels.h"
#include "gui/instrument/frequency_view.h"
#include "gui/instrument/waveform_view.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>

namespace kymata {

namespace {

using namespace cmd;

// The commands a Sound window passes to its document.
constexpr int kDocumentCommands[] = {kRenderRam, kRenderDisk, kInstrument};

// Scroll bar steps are frames / kScrollScale, so that an hour fits an int.
constexpr double kScrollScale = 16.0;
constexpr int kPlaybackPollMs = 30;

// Samples are widened to int before abs, because -32768 has no positive 16-bit counterpart. Its
// magnitude 32768 is then capped at 32767, so it reads as 0 dB and never above. A peak of 16384
// gives 20 * log10(16384 / 32767), about -6.0 dB. An empty or all-zero channel gives -INFINITY,
// which DbText shows as "silent".
double PeakDb(const std::vector<std::int16_t>& samples) {
    int peak = 0;
    for (std::int16_t s : samples)
        peak = std::max(peak, std::abs(int(s)));
    // Full scale is the largest sample a render writes: 32767 is 0 dB.
    return peak > 0 ? 20.0 * std::log10(std::min(peak, 32767) / 32767.0) : -INFINITY;
}

QString DbText(double db) {
    return std::isfinite(db) ? QStringLiteral("%1 dB").arg(db, 0, 'f', 1)
                             : QStringLiteral("silent");
}

} // namespace

SoundWindow::SoundWindow(EditorWindow* doc, const QString& documentName, QWidget* parent)
    : QWidget(parent), doc_(doc) {
    setWindowTitle(kTitlePrefix + QFileInfo(documentName).fileName());
    info_ = new QLabel(this);
    info_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    waveform_ = new WaveformView(this);
    scroll_ = new QScrollBar(Qt::Horizontal, this);
    spectrum_ = new FrequencyView(this);
    playButton_ = new QPushButton(QStringLiteral("&Play"), this);
    allButton_ = new QPushButton(QStringLiteral("&Whole sound"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(playButton_);
    buttons->addWidget(allButton_);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(info_);
    layout->addWidget(waveform_, 3);
    layout->addWidget(scroll_);
    layout->addWidget(spectrum_, 2);
    layout->addLayout(buttons);

    connect(waveform_, &WaveformView::viewChanged, this, &SoundWindow::updateScrollBar);
    // updateScrollBar blocks this signal, so it arrives when the bar itself is moved. The
    // comparison skips a value that already matches the view: at start frame 1000 the bar stands
    // at 62, and scrolling to 62 * 16 = 992 would shift the view by 8 frames for nothing.
    connect(scroll_, &QScrollBar::valueChanged, this, [this](int value) {
        if (scroll_->isSliderDown() || value != int(waveform_->startFrame() / kScrollScale))
            waveform_->scrollTo(value * kScrollScale);
    });
    connect(allButton_, &QPushButton::clicked, waveform_, &WaveformView::zoomAll);
    connect(playButton_, &QPushButton::clicked, this, &SoundWindow::play);
    playTimer_ = new QTimer(this);
    playTimer_->setInterval(kPlaybackPollMs);
    connect(playTimer_, &QTimer::timeout, this, &SoundWindow::followPlayback);
    // The timer runs for the window's whole life and not just during play(), since followPlayback
    // also shows the cursor when the same file is played from elsewhere.
    playTimer_->start();
    resize(720, 520);
}

SoundWindow::~SoundWindow() {
    // A spectrum still being computed finds the window gone (its generation
    // check runs on this thread) and is dropped.
    ++generation_;
}

bool SoundWindow::loadFile(const QString& path) {
    // Raised before anything can fail, so a spectrum still being computed for the previous sound
    // is dropped even when the new file cannot be read.
    ++generation_;
    // The view holds raw pointers into pyramids_, so it must let go of them before the resets
    // below free them.
    waveform_->setSound(nullptr, nullptr, 0, 0);
    spectrum_->clearSpectra();
    pyramids_[0].reset();
    pyramids_[1].reset();
    path_ = path;
    std::string error;
    auto sound = std::make_shared<SoundData>();
    const bool loaded = LoadSound(LocalPath(path), *sound, &error);
    // Assigned after a failed read too: sound_ is never null, and sound() and followPlayback
    // dereference it without a check.
    sound_ = sound;
    if (!loaded) {
        error_ = QStringLiteral("The sound cannot be read: %1").arg(QString::fromStdString(error));
        spectrum_->setSampleRate(0);
        info_->setText(infoText());
        return false;
    }
    error_.clear();
    // followPlayback compares this time with that of the file being played, to tell whether the
    // samples held here are still the ones heard.
    loadedStamp_ = QFileInfo(path).lastModified();
    pyramids_[0] = std::make_unique<MinMaxPyramid>(sound_->left);
    pyramids_[1] = std::make_unique<MinMaxPyramid>(sound_->right);
    waveform_->setSound(pyramids_[0].get(), pyramids_[1].get(), sound_->frames(),
                        sound_->sampleRate);
    spectrum_->setSampleRate(sound_->sampleRate);
    info_->setText(infoText());
    startSpectrum();
    return true;
}

void SoundWindow::startSpectrum() {
    // The worker keeps its own reference, so a loadFile that replaces sound_ meanwhile does not
    // free the samples it is reading.
    std::shared_ptr<const SoundData> sound = sound_;
    const int generation = generation_;
    QPointer<SoundWindow> self(this);
    QThreadPool::globalInstance()->start([self, sound, generation] {
        auto spectra = std::make_shared<std::pair<FrequencyLevels, FrequencyLevels>>(
            ComputeSpectrum(sound->left, sound->sampleRate),
            ComputeSpectrum(sound->right, sound->sampleRate));
        // The result goes through qApp's event queue, because the window may be touched on the
        // interface thread alone. With the window as the context object, the worker would have to
        // dereference a pointer that may just be dying.
        QMetaObject::invokeMethod(
            qApp,
            [self, spectra, generation] {
                // self covers a destroyed window, the generation a newer load. If one file starts
                // generation 1 and another is loaded before its spectrum is ready, the late result
                // carries 1, finds 2 and is discarded without a signal.
                if (!self || self->generation_ != generation) return;
                self->spectrum_->setSpectra(std::move(spectra->first), std::move(spectra->second));
                emit self->spectrumReady();
            },
            Qt::QueuedConnection);
    });
}

void SoundWindow::setModes(std::vector<double> modesHz, const QString& fundamentalText,
                           std::vector<double> heardWeights) {
    spectrum_->setModes(std::move(modesHz), std::move(heardWeights));
    modesText_ = fundamentalText;
    info_->setText(infoText());
}

// A read error replaces the whole line, the fundamental included. Otherwise the line reads like
// "44100 Hz, 2.000 s; peak L -6.0 dB, R silent", followed by the text from setModes if there is
// one. Each call scans both channels for their peaks.
QString SoundWindow::infoText() const {
    if (!error_.isEmpty()) return error_;
    QString text = QStringLiteral("%1 Hz, %2 s; peak L %3, R %4")
                       .arg(sound_->sampleRate)
                       .arg(sound_->seconds(), 0, 'f', 3)
                       .arg(DbText(PeakDb(sound_->left)), DbText(PeakDb(sound_->right)));
    if (!modesText_.isEmpty()) text += QStringLiteral("; ") + modesText_;
    return text;
}

void SoundWindow::updateScrollBar() {
    const double visible = waveform_->visibleFrames();
    const double frames = double(waveform_->frames());
    // Without the blocker setRange and setValue would emit valueChanged and could send the view
    // back to a position rounded to 16 frames. With 160000 frames of which 16000 are visible, the
    // range is 0 to 9000, a page 1000 and a single step 125. Zoomed in to fewer than 16 frames the
    // steps would be 0, hence the minimum of 1.
    const QSignalBlocker block(scroll_);
    scroll_->setRange(0, int(std::max(0.0, frames - visible) / kScrollScale));
    scroll_->setPageStep(std::max(1, int(visible / kScrollScale)));
    scroll_->setSingleStep(std::max(1, int(visible / kScrollScale / 8)));
    scroll_->setValue(int(waveform_->startFrame() / kScrollScale));
}

void SoundWindow::followPlayback() {
    std::string playing;
    double seconds = 0.0;
    std::int64_t frame = -1;
    if (!path_.isEmpty() && CurrentPlayback(&playing, &seconds)) {
        // The same file, not rendered anew since it was read here.
        const QFileInfo file(PathFromBytes(playing.c_str()));
        const QFileInfo mine(path_);
        if (file.canonicalFilePath() == mine.canonicalFilePath() &&
            file.lastModified() == loadedStamp_)
            frame = std::min<std::int64_t>(std::llround(seconds * sound_->sampleRate),
                                           sound_->frames());
    }
    // Frame -1 hides the cursor when nothing plays or another file does. Passing it at every poll
    // costs little, as setCursorFrame returns at once for an unchanged frame.
    waveform_->setCursorFrame(frame);
}

void SoundWindow::play() {
    // While it plays, the button stops it (as Escape does).
    if (SoundPlaying()) {
        StopPlaying();
        return;
    }
    if (path_.isEmpty() || !error_.isEmpty()) return;
    QPointer<SoundWindow> self(this);
    playButton_->setText(QStringLiteral("&Stop"));
    const std::string path = LocalPath(path_);
    // doc_ turns null when the document is destroyed, and the file is then played without it. This
    // window too may be gone by the time the call returns, so self is tested before any member is
    // used, and again after the error message.
    const PlayResult code = doc_ ? doc_->playSound(path) : PlayRenderedFile(path);
    if (!self) return;
    playButton_->setText(QStringLiteral("&Play"));
    ShowPlayError(self, code);
    if (self) waveform_->setCursorFrame(-1);
}

EditorWindow* SoundWindow::document() const {
    return doc_;
}

bool SoundWindow::handleCommand(int number) {
    return PassToDocument(doc_, kDocumentCommands, number);
}

void SoundWindow::childActivated() {
    emit activated();
}

// The same table serves handleCommand, so the commands announced here and those passed on cannot
// drift apart.
std::span<const int> SoundWindow::documentCommands() {
    return kDocumentCommands;
}

} // namespace kymata
