// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/audio/wave_player.h"
#include "gui/audio/show_play_error.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <vector>

namespace kymata {
namespace {

// Checks that a failed play result brings up one critical message box owned by the given window,
// and that success brings up none. BoxAnswerer polls from a timer that keeps firing inside the
// box's modal loop, notes what the box shows and closes it, which lets the blocking ShowPlayError
// return. The tests then compare what was noted.
struct SeenBox {
    QString title;
    QString text;
    QMessageBox::Icon icon;
    QWidget* parent;
};

// Records and closes every message box that comes up while it lives.
class BoxAnswerer {
public:
    BoxAnswerer() {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                seen.push_back({box->windowTitle(), box->text(), box->icon(), box->parentWidget()});
                // Ends the box's modal loop; without it ShowPlayError would wait for a click that
                // never comes.
                box->done(QMessageBox::Ok);
            }
        });
        timer_.start();
    }
    std::vector<SeenBox> seen;

private:
    QTimer timer_;
};

TEST(ShowPlayError, EachFailureShowsItsMessageAsAStopBoxOwnedByTheWindow) {
    QWidget window;
    // Indexed by result code. Entry 0 belongs to success, which has no text, so the loop below
    // starts at 1.
    const char* const texts[] = {
        nullptr,
        "Not enough memory available !",
        "Output device is in use !",
        "File not found!",
        "Output device didn\u00B4t feature this sound !",
        "File isn\u00B4t a PCM coded WAV-File !",
        "Sound is playing, try again later !",
    };
    for (int code = 1; code <= 6; ++code) {
        // A fresh recorder for each code, so the count of one covers this code's box alone.
        BoxAnswerer answer;
        EXPECT_EQ(ShowPlayError(&window, static_cast<PlayResult>(code)), code);
        ASSERT_EQ(answer.seen.size(), 1u) << code;
        EXPECT_EQ(answer.seen[0].title, "Play File");
        EXPECT_EQ(answer.seen[0].text, QString::fromUtf8(texts[code]));
        EXPECT_EQ(answer.seen[0].icon, QMessageBox::Critical);
        EXPECT_EQ(answer.seen[0].parent, &window);
    }
    // The accent is the acute accent character, not an apostrophe.
    EXPECT_EQ(QString::fromUtf8(PlayResultMessage(kPlayNotPcm)).at(8), QChar(0x00B4));
}

TEST(ShowPlayError, SuccessShowsNothing) {
    BoxAnswerer answer;
    EXPECT_EQ(ShowPlayError(nullptr, kPlayOk), kPlayOk);
    QApplication::processEvents();
    EXPECT_TRUE(answer.seen.empty());
}

} // namespace
} // namespace kymata
