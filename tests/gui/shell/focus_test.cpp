// SPDX-License-Identifier: GPL-3.0-or-later
// After any modal dialog or message box closes, the keys work on the document
// at once: the focus is back on it.
#include "tests/gui/shell/shell_fixture.h"

#include "gui/model/info_dialog.h"

#include <QDialog>
#include <QMenuBar>
#include <QTimer>

namespace kymata {
namespace {

using namespace testing;

void CloseModalSoon() {
    QTimer::singleShot(0, [] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->done(QDialog::Accepted);
            else
                modal->close();
        }
    });
}

TEST_F(ShellTest, FocusReturnsToTheDocumentAfterEveryModalWindow) {
    frame->show();
    QApplication::setActiveWindow(frame.get());
    EditorWindow* doc = frame->newDocument();
    settle();
    struct Case {
        const char* what;
        std::function<void()> run;
    };
    const Case cases[] = {
        {"message box",
         [this] {
             SetMessageBoxHandler({});
             CloseModalSoon();
             ShowMessageBox(frame.get(), "Hello", "Kymata", QMessageBox::Warning);
         }},
        {"Info (Tab)",
         [this] {
             CloseModalSoon();
             frame->dispatchCommand(904);
         }},
        {"a dialog owned by the document",
         [doc] {
             QDialog dialog(doc);
             CloseModalSoon();
             dialog.exec();
         }},
    };
    for (const Case& c : cases) {
        // Somewhere else first, as a click on a menu or a panel leaves it.
        frame->menuBar()->setFocus();
        c.run();
        settle();
        EXPECT_EQ(QApplication::focusWidget(), doc) << c.what;
        EXPECT_EQ(QApplication::activeWindow(), frame.get()) << c.what;
    }
}

} // namespace
} // namespace kymata
