// SPDX-License-Identifier: GPL-3.0-or-later
// The Sound window on files of known content: what it reads, the waveform's
// zoom and scroll by the wheel, the spectrum and its mode markers, a file it
// cannot read.
#include "audio_qt/qt_wave_device_play.h"
#include "gui/instrument/frequency_view.h"
#include "gui/instrument/sound_window.h"
#include "gui/instrument/waveform_view.h"
#include "tests/gui/audio/sound_server.h"
#include "tests/gui/instrument/sound_fixture.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <memory>

namespace kymata {
namespace {

constexpr int kRate = 48000;

class SoundWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        window = new SoundWindow(nullptr, QStringLiteral("/some/folder/demo.kym"));
        window->resize(800, 600);
        window->show();
    }
    void TearDown() override { delete window; }

    // Two seconds: 440 Hz left, 440 Hz and 3150 Hz right.
    // (Or frames long at rate.)
    QString WriteTones(int rate = kRate, std::int64_t frames = 2 * kRate) {
        const QString path = dir.filePath(QStringLiteral("tones.wav"));
        const auto left = testing::Tone({{440.0, 0.5}}, rate, frames);
        const auto right = testing::Tone({{440.0, 0.25}, {3150.0, 0.25}}, rate, frames);
        EXPECT_TRUE(testing::WriteStereoWav(path.toStdString(), rate, left, right));
        return path;
    }

    static void Wheel(QWidget* w, QPoint at, QPoint delta, Qt::KeyboardModifiers mods) {
        QWheelEvent event(at, w->mapToGlobal(at), QPoint(), delta, Qt::NoButton, mods,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(w, &event);
    }

    QTemporaryDir dir;
    SoundWindow* window = nullptr;
};

TEST_F(SoundWindowTest, ShowsTheSoundItsSpectrumAndTheModes) {
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Sound - demo.kym"));
    QSignalSpy ready(window, &SoundWindow::spectrumReady);
    ASSERT_TRUE(window->loadFile(WriteTones()));
    EXPECT_EQ(window->sound().frames(), 2 * kRate);
    EXPECT_TRUE(window->infoText().contains(QStringLiteral("48000 Hz, 2.000 s")))
        << window->infoText().toStdString();
    EXPECT_TRUE(window->infoText().contains(QStringLiteral("peak L -6.0 dB")))
        << window->infoText().toStdString();
    ASSERT_TRUE(ready.wait(10000));
    FrequencyView* spectrum = window->spectrum();
    EXPECT_TRUE(spectrum->hasSpectra());

    window->setModes({440.0, 3150.0, 30000.0},
                     QStringLiteral("Fundamental: 440.00 Hz, A4 +0 cents"));
    EXPECT_TRUE(window->infoText().endsWith(QStringLiteral("Fundamental: 440.00 Hz, A4 +0 cents")));
    // 30 kHz lies past Nyquist: two markers, where the axis puts those frequencies.
    const std::vector<int> markers = spectrum->markerPixels();
    ASSERT_EQ(markers.size(), 2u);
    EXPECT_NEAR(spectrum->frequencyAt(spectrum->rect(), markers[0]), 440.0, 440.0 * 0.01);
    EXPECT_NEAR(spectrum->frequencyAt(spectrum->rect(), markers[1]), 3150.0, 3150.0 * 0.01);
    EXPECT_LT(markers[0], markers[1]);
    // Without weights every mode is heard; with them, those below the mark are not.
    EXPECT_TRUE(spectrum->modeHeard(1));
    window->setModes({440.0, 3150.0}, QString(), {1.0, 0.01});
    EXPECT_TRUE(spectrum->modeHeard(0));
    EXPECT_FALSE(spectrum->modeHeard(1));
}

// The spectrum's axis labels stay legible in any font size and width: each
// inside the view, none over another (at the corner, "10 kHz" at the edge).
TEST_F(SoundWindowTest, SpectrumLabelsNeitherOverlapNorLeaveTheView) {
    FrequencyView view;
    view.setSampleRate(22050);
    for (int pixelSize : {11, 22, 30}) {
        QFont font = view.font();
        font.setPixelSize(pixelSize); // 200 % and more
        view.setFont(font);
        for (int width : {300, 640, 1200}) {
            const QRect rect(0, 0, width, 200 + 4 * pixelSize);
            const auto labels = view.axisLabels(rect);
            ASSERT_GE(labels.size(), 4u) << pixelSize << " " << width;
            const QFontMetrics fm(font);
            for (std::size_t i = 0; i < labels.size(); ++i) {
                const auto& a = labels[i];
                EXPECT_TRUE(rect.contains(a.box)) << a.text.toStdString() << " " << width;
                EXPECT_GE(a.box.width(), fm.horizontalAdvance(a.text))
                    << a.text.toStdString() << " " << pixelSize;
                for (std::size_t j = i + 1; j < labels.size(); ++j)
                    EXPECT_FALSE(a.box.intersects(labels[j].box))
                        << a.text.toStdString() << " / " << labels[j].text.toStdString() << " at "
                        << pixelSize << " px, " << width;
            }
        }
    }
}

TEST_F(SoundWindowTest, WheelZoomsAroundThePointerAndShiftWheelScrolls) {
    ASSERT_TRUE(window->loadFile(WriteTones()));
    WaveformView* wave = window->waveform();
    ASSERT_GT(wave->width(), 100);
    const double all = wave->visibleFrames();
    EXPECT_NEAR(all, 2 * kRate, wave->framesPerPixel());
    // Zoom in three notches at x = 200: the frame under the pointer stays there.
    const QPoint at(200, wave->height() / 2);
    const double anchor = wave->startFrame() + at.x() * wave->framesPerPixel();
    Wheel(wave, at, QPoint(0, 360), Qt::NoModifier);
    EXPECT_NEAR(wave->visibleFrames(), all / (1.25 * 1.25 * 1.25), 1.0);
    EXPECT_NEAR(wave->startFrame() + at.x() * wave->framesPerPixel(), anchor, 1.0);
    // The scroll bar follows; Shift+wheel moves an eighth of the view a notch.
    QScrollBar* bar = window->findChild<QScrollBar*>();
    ASSERT_NE(bar, nullptr);
    EXPECT_GT(bar->maximum(), 0);
    const double start = wave->startFrame();
    Wheel(wave, at, QPoint(0, -120), Qt::ShiftModifier);
    EXPECT_NEAR(wave->startFrame(), start + wave->visibleFrames() / 8.0, 1.0);
    EXPECT_EQ(bar->value(), int(wave->startFrame() / 16.0));
    // Moving the bar scrolls the view.
    bar->setValue(0);
    EXPECT_EQ(wave->startFrame(), 0.0);
    // Zooming out never shows more than the sound; "Whole sound" goes back.
    Wheel(wave, at, QPoint(0, -120 * 40), Qt::NoModifier);
    EXPECT_NEAR(wave->visibleFrames(), all, wave->framesPerPixel());
    Wheel(wave, at, QPoint(0, 120 * 60), Qt::NoModifier);
    EXPECT_NEAR(wave->framesPerPixel(), 1.0 / 16.0, 1e-9);
    wave->zoomAll();
    EXPECT_EQ(wave->startFrame(), 0.0);
    EXPECT_NEAR(wave->visibleFrames(), all, wave->framesPerPixel());
}

// The rows of column x painted in the wave's colour in [top, bottom): first and
// last, or {-1, -1} when none is.
std::pair<int, int> WaveRows(const QImage& image, int x, int top, int bottom) {
    const QRgb wave = qRgb(30, 80, 160);
    int first = -1, last = -1;
    for (int y = top; y < bottom; ++y) {
        if (image.pixel(x, y) != wave) continue;
        if (first < 0) first = y;
        last = y;
    }
    return {first, last};
}

TEST_F(SoundWindowTest, TheWaveIsOneUnbrokenTraceAtEveryZoom) {
    // A sine drawn as a column per pixel must join each column to the next,
    // whether a pixel holds a few samples (steep slopes) or a sample spans
    // many pixels (steps); otherwise the wave falls apart into dashes.
    ASSERT_TRUE(window->loadFile(WriteTones()));
    WaveformView* wave = window->waveform();
    const QRect rect(0, 0, 600, 300);
    const int laneHeight = (rect.height() - 18) / 2;
    for (const double framesPerPixel : {6.0, 1.0, 0.25, 1.0 / 16.0}) {
        wave->zoomAt(wave->framesPerPixel() / framesPerPixel, 0);
        wave->scrollTo(kRate / 2.0);
        ASSERT_NEAR(wave->framesPerPixel(), framesPerPixel, 1e-9);
        QImage image(rect.size(), QImage::Format_RGB32);
        QPainter painter(&image);
        wave->paintWaveform(painter, rect);
        painter.end();
        // Past the channel's name, across the left lane.
        std::pair<int, int> previous = WaveRows(image, 20, 0, laneHeight);
        ASSERT_GE(previous.first, 0) << framesPerPixel;
        for (int x = 21; x < rect.width(); ++x) {
            const std::pair<int, int> rows = WaveRows(image, x, 0, laneHeight);
            ASSERT_GE(rows.first, 0) << "column " << x << " at " << framesPerPixel;
            EXPECT_TRUE(rows.first <= previous.second + 1 && rows.second >= previous.first - 1)
                << "column " << x << " (rows " << rows.first << ".." << rows.second
                << ") does not meet the one before (" << previous.first << ".." << previous.second
                << ") at " << framesPerPixel << " frames a pixel";
            previous = rows;
        }
    }
}

TEST_F(SoundWindowTest, CursorTurnsThePageWhenPlaybackLeavesTheView) {
    ASSERT_TRUE(window->loadFile(WriteTones()));
    WaveformView* wave = window->waveform();
    wave->zoomAt(10.0, 0);
    const double visible = wave->visibleFrames();
    wave->setCursorFrame(std::int64_t(visible / 2));
    EXPECT_EQ(wave->startFrame(), 0.0);
    wave->setCursorFrame(std::int64_t(visible * 1.5));
    EXPECT_NEAR(wave->startFrame(), visible * 1.5, 1.0);
    wave->setCursorFrame(-1);
    EXPECT_EQ(wave->cursorFrame(), -1);
}

TEST_F(SoundWindowTest, TheCursorFollowsPlaybackThroughTheSoundServer) {
    KYMATA_REQUIRE_SOUND_SERVER();
    // Half a second at a rate the program's player takes (as Return plays a
    // render: the player, not the window's Play button, which would show a
    // failure in a box of its own).
    const QString path = WriteTones(44100, 22050);
    ASSERT_TRUE(window->loadFile(path));
    // Where the cursor stands while the player runs the events, looked at
    // every few milliseconds.
    std::vector<std::int64_t> seen;
    QTimer look;
    look.setInterval(5);
    QObject::connect(&look, &QTimer::timeout, [&] {
        const std::int64_t at = window->waveform()->cursorFrame();
        if (at >= 0 && (seen.empty() || seen.back() != at)) seen.push_back(at);
    });
    look.start();
    ASSERT_EQ(PlayWaveFile(QFile::encodeName(path).toStdString()), 0);
    look.stop();
    ASSERT_GE(seen.size(), 2u) << "the cursor never moved while the sound played";
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_LE(seen.back(), window->sound().frames());
    // Played out, the cursor goes.
    QElapsedTimer clock;
    clock.start();
    while (window->waveform()->cursorFrame() >= 0 && clock.elapsed() < 20000)
        QTest::qWait(5);
    EXPECT_EQ(window->waveform()->cursorFrame(), -1);
}

TEST_F(SoundWindowTest, AFileThatCannotBeReadIsSaidSo) {
    const QString path = dir.filePath(QStringLiteral("bad.wav"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("RIFF\x10\0\0\0WAVEjunk", 16);
    }
    EXPECT_FALSE(window->loadFile(path));
    EXPECT_TRUE(window->infoText().startsWith(QStringLiteral("The sound cannot be read: ")))
        << window->infoText().toStdString();
    EXPECT_EQ(window->waveform()->frames(), 0);
    // A good file afterwards shows again.
    EXPECT_TRUE(window->loadFile(WriteTones()));
    EXPECT_TRUE(window->infoText().startsWith(QStringLiteral("48000 Hz")));
}

} // namespace
} // namespace kymata
