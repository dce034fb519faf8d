// SPDX-License-Identifier: GPL-3.0-or-later
// File > Export as Faust...: asks for the program's name beside the document,
// asks whether to write an instrument, writes it, and says why when it cannot.
#include "core/model/model_file.h"
#include "gui/app/message_box.h"
#include "gui/audio/file_dialog.h"
#include "gui/dialogs/faust_export_command.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace kymata {
namespace {

// Runs the export command against a real example model with the file dialog and the message boxes
// replaced by callbacks. The file callback notes the suggested path and answers with a fixed
// target; the box callback gives the answer currently set and keeps the complaints. Changing that
// answer between calls leads through a plain program, an instrument, a cancelled export and a
// model that cannot be exported. The target file on disk shows the outcome each time.
TEST(FaustExportCommand, WritesTheProgramAsAskedOrSaysWhyNot) {
    QTemporaryDir dir;
    const QString target = dir.path() + QStringLiteral("/string.dsp");
    std::vector<std::pair<int, QString>> asked;
    const FileDialogRunner previousDialog =
        SetFileDialogRunner([&](QWidget*, int templ, QString& path) {
            // The path arrives holding the suggested pattern, so it has to be noted before the
            // chosen name replaces it.
            asked.emplace_back(templ, path);
            path = target;
            return 1;
        });
    QMessageBox::StandardButton answer = QMessageBox::No;
    std::vector<QString> boxes;
    const MessageBoxHandler previousBox =
        SetMessageBoxHandler([&](QWidget*, const QString& text, const QString& caption,
                                 QMessageBox::Icon icon, QMessageBox::StandardButtons) {
            // The instrument question is expected and left out, so boxes holds nothing but
            // complaints.
            if (icon != QMessageBox::Question)
                boxes.push_back(caption + QStringLiteral(": ") + text);
            return answer;
        });
    // Reads the file anew on each call and gives an empty string if it cannot be opened, so a
    // missing program fails the contains checks.
    auto program = [&] {
        QFile file(target);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };

    const QString examples = QStringLiteral(KYMATA_SOURCE_DIR "/examples");
    const QString document = examples + QStringLiteral("/plucked-string.kym");
    Model model;
    SettingsBlock settings;
    ASSERT_TRUE(LoadModelFile(document.toStdString(), model, settings));
    ExportDocumentAsFaust(nullptr, model, settings, document);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].first, kFileSaveTemplate);
    EXPECT_EQ(asked[0].second, examples + QStringLiteral("/*.dsp"));
    // The declared name comes from the document, not from the chosen file name string.dsp.
    EXPECT_TRUE(program().contains(QStringLiteral("declare name \"plucked-string\";")));
    EXPECT_FALSE(program().contains(QStringLiteral("hslider(\"freq")));

    answer = QMessageBox::Yes;
    ExportDocumentAsFaust(nullptr, model, settings, document);
    EXPECT_TRUE(program().contains(QStringLiteral("hslider(\"freq")));

    // The earlier program must go first, or the check after Cancel would find that one.
    QFile::remove(target);
    answer = QMessageBox::Cancel;
    ExportDocumentAsFaust(nullptr, model, settings, document);
    EXPECT_FALSE(QFile::exists(target));
    EXPECT_TRUE(boxes.empty());

    answer = QMessageBox::No;
    ExportDocumentAsFaust(nullptr, Model{}, SettingsBlock{}, QStringLiteral("Untitled"));
    // An untitled document has no folder, so the pattern stands alone. The name is asked for even
    // though the model turns out to be empty.
    EXPECT_EQ(asked.back().second, QStringLiteral("*.dsp"));
    EXPECT_FALSE(QFile::exists(target));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], QStringLiteral("Export as Faust: The model cannot be exported: the model "
                                       "has no masses to export"));

    // Both callbacks refer to locals of this test, so the former handlers must be back before it
    // returns.
    SetMessageBoxHandler(previousBox);
    SetFileDialogRunner(previousDialog);
}

} // namespace
} // namespace kymata
