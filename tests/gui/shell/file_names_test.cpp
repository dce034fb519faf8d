// SPDX-License-Identifier: GPL-3.0-or-later
// File names that are not UTF-8 (made on a system of another encoding) open,
// save and travel to the running copy under their own bytes.
#include "gui/app/file_names.h"

#include "core/model/model_file.h"
#include "gui/app/instance_channel.h"
#include "gui/editor/editor_window.h"
#include "tests/gui/shell/shell_fixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

namespace kymata {
namespace {

// Checks that a file name keeps its exact bytes on its way through Qt strings, which hold UTF-16
// and cannot take arbitrary bytes as they are. The first test sends valid and invalid UTF-8
// through PathFromBytes and back through PathBytes and LocalPath. The others use such a name for
// real: one opens and saves a document under it, one passes it over a socket to an InstanceServer.
TEST(FileNamesTest, EveryByteStringSurvivesTheTrip) {
    // The literals are split after the hex escapes because an escape takes in every hex digit that
    // follows, and the "c" of "ckchen" is one.
    const QByteArray cases[] = {
        "plain/plate.kym",
        "Gl\xC3\xB6"
        "ckchen.kym", // UTF-8
        "Gl\xF6"
        "ckchen.kym",                                      // Latin-1: no UTF-8
        "\xF0\x9F\x8E\xBB cello.kym",                      // a character beyond 16 bits
        "\xC0\xAF \xED\xA0\x80 \xF4\x90\x80\x80 \xE2\x82", // overlong, surrogate, too high, cut
        QByteArray("\x80\xFF\xDC\x80", 4),
    };
    for (const QByteArray& bytes : cases) {
        const QString text = PathFromBytes(bytes);
        EXPECT_EQ(PathBytes(text), bytes) << bytes.toHex().constData();
        EXPECT_EQ(LocalPath(text), bytes.toStdString());
    }
    // Valid UTF-8 has to become ordinary text, not just something that can be turned back, or the
    // user would see a garbled name.
    EXPECT_EQ(PathFromBytes("Gl\xC3\xB6"
                            "ckchen.kym"),
              QString::fromUtf8("Gl\u00f6ckchen.kym"));
    EXPECT_EQ(PathBytes(QString::fromUtf8("\u00e9t\u00e9")), QByteArray("\xC3\xA9t\xC3\xA9"));
}

using testing::ShellTest;

TEST_F(ShellTest, ADocumentWhoseNameIsNotUtf8OpensAndSaves) {
    Model model;
    model.masses.insert(NewMass(200, 100, false));
    // The byte is added after the conversion to a std::string; written as ö in a QString, it would
    // come out as the two bytes C3 B6.
    const std::string bytes = LocalPath(path("Gl")) + "\xF6"
                                                      "ckchen.kym";
    std::string error;
    ASSERT_TRUE(SaveModelFile(bytes, model, SettingsBlock{}, &error)) << error;
    frame->show();
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    frame->openHandedFiles({PathFromBytes(QByteArray::fromStdString(bytes))});
    ASSERT_EQ(windows().size(), 1);
    ASSERT_EQ(activeDocument()->model().masses.count(), 1);
    // Changes the model so that the saved file can be told from the first one: 2 masses instead of
    // 1.
    activeDocument()->model().masses.insert(NewMass(300, 100, false));
    ASSERT_TRUE(activeDocument()->save());
    Model again;
    SettingsBlock settings;
    // Loads through the original bytes, so finding both masses shows that save() wrote to the very
    // file that was opened.
    ASSERT_EQ(LoadModelFile(bytes, again, settings).message, "");
    EXPECT_EQ(again.masses.count(), 2);
    // Nothing was written under other bytes.
    int files = 0;
    for ([[maybe_unused]] const auto& e :
         std::filesystem::directory_iterator(LocalPath(path("")))) {
        ++files;
    }
    // A name converted wrongly on saving would have left a second file beside the first.
    EXPECT_EQ(files, 1);
}

TEST(FileNamesTest, ANameThatIsNotUtf8IsHandedOverWhole) {
    QTemporaryDir dir;
    // A socket in a temporary folder, so the test cannot reach a copy of the program that is
    // really running.
    const QString socket = dir.filePath(QStringLiteral("kymata.socket"));
    InstanceServer server;
    ASSERT_TRUE(server.listen(socket));
    QStringList received;
    QObject::connect(&server, &InstanceServer::filesReceived,
                     [&](const QStringList& files) { received = files; });
    const QString name = PathFromBytes("/home/someone/Gl\xF6"
                                       "ckchen.kym");
    std::atomic<int> result{-1};
    // The sender gets a thread of its own because it waits for the server, and the server can only
    // answer while this thread handles events. The result stays -1 until the sender is done, then
    // turns 1 or 0.
    std::thread later([&] { result = HandFilesToRunningInstance(socket, {name}, 5000) ? 1 : 0; });
    QElapsedTimer clock;
    clock.start();
    // The limit of 15000 ms is well above the 5000 given to the sender, so the sender should give
    // up first.
    while (result < 0 && clock.elapsed() < 15000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // A std::thread must be joined before it is destroyed, or the program is terminated.
    later.join();
    EXPECT_EQ(result, 1);
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(PathBytes(received[0]), QByteArray("/home/someone/Gl\xF6"
                                                 "ckchen.kym"));
}

} // namespace
} // namespace kymata
